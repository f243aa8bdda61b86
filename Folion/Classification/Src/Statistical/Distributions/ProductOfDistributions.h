#pragma once

#include <Folion/Statistical/ProbabilityDistribution.h>

namespace Folion {

// The joint density of independent blocks of coordinates: a point is the factors' points one after another, and its
// log-probability the sum of theirs.
class CProductOfDistributions : public IProbabilityDistribution {
public:
    double CalcLogProbability(const float* point, int size) const override { return calc(point, size); }
    double CalcLogProbability(const double* point, int size) const override { return calc(point, size); }
    // The sum of the factors' dimensions.
    int GetDimension() const override;

    void Serialize(CArchive& archive) override;

protected:
    void DoStore(CXMLElement& element) const override;
    void DoLoad(const CXMLElement& element) override;

private:
    CArray<CPtr<const IProbabilityDistribution>> factors;

    template<class T>
    double calc(const T* point, int size) const;
};

} // namespace Folion
