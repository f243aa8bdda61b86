#pragma once

#include "Validity.h"

#include <Folion/Statistical/ProbabilityDistribution.h>

namespace Folion {

// A constant density over points of a dimension: every point, whatever its size, gets ln Threshold.
class CUniformDistribution : public IProbabilityDistribution {
public:
    // Not valid until loaded.
    CUniformDistribution() = default;
    // A dimension below 1 or a threshold that is not above 0 is an internal error.
    CUniformDistribution(int dimension, double threshold);

    // These three are internal errors while the distribution is not valid.
    double CalcLogProbability(const float*, int) const override { return calc(); }
    double CalcLogProbability(const double*, int) const override { return calc(); }
    int GetDimension() const override;

    void Serialize(CArchive& archive) override;

protected:
    void DoStore(CXMLElement& element) const override;
    void DoLoad(const CXMLElement& element) override;

private:
    int dimension = -1;
    double threshold = 0;

    CFault findFault() const;
    double calc() const;
};

} // namespace Folion
