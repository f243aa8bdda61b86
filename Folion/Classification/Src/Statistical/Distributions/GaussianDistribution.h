#pragma once

#include "Validity.h"

#include <Folion/Statistical/ProbabilityDistribution.h>

namespace Folion {

// The multivariate normal density with a full matrix: Normalization x exp(-(x - Mean)' A (x - Mean) / 2), where A is
// the inverse of the covariance, used as stored (no symmetry is assumed). It comes only from model files.
class CGaussianDistribution : public IProbabilityDistribution {
public:
    double CalcLogProbability(const float* point, int size) const override { return calc(point, size); }
    double CalcLogProbability(const double* point, int size) const override { return calc(point, size); }
    int GetDimension() const override { return mean.Size(); }

    const CFloatVector& GetMean() const { return mean; }
    const CFloatMatrix& GetInverseCovariation() const { return inverseCovariation; }
    double GetNormalization() const { return normalization; }

    void Serialize(CArchive& archive) override;

protected:
    void DoStore(CXMLElement& element) const override;
    void DoLoad(const CXMLElement& element) override;

private:
    CFloatVector mean;
    CFloatMatrix inverseCovariation;
    // The factor itself, not its logarithm.
    double normalization = 0;

    CFault findFault() const;
    template<class T>
    double calc(const T* point, int size) const;
};

} // namespace Folion
