#pragma once

#include <Folion/Core/Classifier.h>
#include <Folion/Statistical/ProbabilityDistribution.h>

namespace Folion {

// One target described by its density alone: an object belongs to it when the density exceeds the Threshold, with
// the probability density / (density + Threshold). Index 0 is everything but the target, index 1 the target. It reads
// double values only. Whether it is ready to answer is checked at each answer, not when it is read.
class COneClassClassifier : public IClassifier {
public:
    int Classify(const CObjectFeatures& features) const override;
    CQuality EstimateProbability(const CObjectFeatures& features, int target) const override;
    const CClassifierParams& GetParams() const override { return params; }
    // Replaces the contents.
    void GetTargets(CClassificationTargets& result) const override;

    void Serialize(CArchive& archive) override;
    void DoStore(CXMLElement& element) const override;
    void DoLoad(const CXMLElement& element) override;

private:
    CClassifierParams params;
    CClassificationTarget target;
    CPtr<const IProbabilityDistribution> distribution;
    double threshold = 0;

    double calcDensity(const CObjectFeatures& features) const;
};

} // namespace Folion
