#pragma once

#include "Validity.h"

#include <Folion/Statistical/ProbabilityDistribution.h>
#include <Lattix/ClusterCentre.h>

namespace Folion {

// The normal density with independent coordinates: the mean, the reciprocal of each coordinate's variance and the
// logarithm of the constant factor.
class CNaiveGaussianDistribution : public IProbabilityDistribution {
public:
    // Empty, for loading.
    CNaiveGaussianDistribution() = default;
    // The normal density of a trained cluster. An empty mean, a dispersion of another size than the mean and a
    // dispersion that is not above 0 are internal errors.
    explicit CNaiveGaussianDistribution(const Lattix::CClusterCenter& center);

    double CalcLogProbability(const float* point, int size) const override { return calc(point, size); }
    double CalcLogProbability(const double* point, int size) const override { return calc(point, size); }
    int GetDimension() const override { return mean.Size(); }

    void Serialize(CArchive& archive) override;

protected:
    void DoStore(CXMLElement& element) const override;
    void DoLoad(const CXMLElement& element) override;

private:
    CFloatVector mean;
    CFloatVector invertedDispersions;
    double logNormalization = 0;

    CFault findFault() const;
    template<class T>
    double calc(const T* point, int size) const;
};

} // namespace Folion
