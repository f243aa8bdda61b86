#pragma once

#include "Validity.h"

#include <Folion/Statistical/ProbabilityDistribution.h>

namespace Folion {

// A histogram on the line: bins closed by increasing right bounds, the last one open to the right, each with a
// probability. Stored models rely on the answer being that probability as stored, not its logarithm.
class CDiscretizingDistribution : public IProbabilityDistribution {
public:
    double CalcLogProbability(const float* point, int size) const override;
    double CalcLogProbability(const double* point, int size) const override;
    int GetDimension() const override { return 1; }

    void Serialize(CArchive& archive) override;

protected:
    void DoStore(CXMLElement& element) const override;
    void DoLoad(const CXMLElement& element) override;

private:
    CFloatVector rightBounds;
    // One more than the bounds; plain probabilities despite the name.
    CFloatVector logProbabilities;

    CFault findFault() const;
};

} // namespace Folion
