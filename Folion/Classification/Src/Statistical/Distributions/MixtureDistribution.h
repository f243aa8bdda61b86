#pragma once

#include "Validity.h"

#include <Folion/Statistical/ProbabilityDistribution.h>

#include <memory>

namespace Folion {

class CGaussianMixtureDistributionFastEstimator;

// A weighted sum of distributions of any kind. A mixture of CGaussianDistribution alone evaluates on the math engine,
// in single precision; any other sums its components' log-terms in double precision. The choice is made at the first
// evaluation and kept. Evaluation fills caches, so a mixture belongs to one thread.
class CMixtureDistribution : public IProbabilityDistribution {
public:
    struct CComponent {
        double Weight = 0;
        CPtr<const IProbabilityDistribution> Distribution;

        CComponent() = default;
        // A trained component: a weight that is not above 0, or a null distribution, is an internal error.
        CComponent(double weight, CPtr<const IProbabilityDistribution> distribution);
    };

    CMixtureDistribution();
    // Scales the weights to a sum of 1. No component at all is an internal error.
    explicit CMixtureDistribution(const CArray<CComponent>& components);
    ~CMixtureDistribution() override;

    double CalcLogProbability(const float* point, int size) const override;
    double CalcLogProbability(const double* point, int size) const override;
    // The first component's; no component is an internal error.
    int GetDimension() const override;

    const CArray<CComponent>& GetComponents() const { return components; }

    void Serialize(CArchive& archive) override;

protected:
    void DoStore(CXMLElement& element) const override;
    void DoLoad(const CXMLElement& element) override;

private:
    CArray<CComponent> components;
    // One log-term per component, rewritten by every evaluation on the plain path.
    mutable CFloatVector logTerms;
    mutable std::unique_ptr<CGaussianMixtureDistributionFastEstimator> evaluator;
    mutable bool hasNoEvaluator = false;

    CFault findFault() const;
    double calcPlain(const double* point, int size) const;
};

} // namespace Folion
