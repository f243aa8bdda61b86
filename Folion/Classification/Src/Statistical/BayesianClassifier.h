#pragma once

#include "Validity.h"

#include <Folion/Core/Classifier.h>
#include <Folion/Statistical/ProbabilityDistribution.h>

namespace Folion {

// Bayes' rule over several targets: each has a density and a prior weight, and a target's probability is its weighted
// density over the sum of all of them. It reads double values only. Valid with valid parameters and at least two
// targets, each with its record.
class CBayesianClassifier : public IClassifier {
public:
    struct CTargetModelParams {
        double ProbabilityEstimate = 1.0;
        CPtr<const IProbabilityDistribution> Distribution;
    };

    CBayesianClassifier() = default;
    // Each target gets its distribution and the weight 1. A null distribution is an internal error.
    CBayesianClassifier(const CClassifierParams& params, const CClassificationTargets& targets,
        const CArray<CPtr<const IProbabilityDistribution>>& distributions);

    // An invalid classifier is an internal error in both.
    int Classify(const CObjectFeatures& features) const override;
    CQuality EstimateProbability(const CObjectFeatures& features, int target) const override;
    const CClassifierParams& GetParams() const override { return params; }
    // Replaces the contents.
    void GetTargets(CClassificationTargets& result) const override { result = targets; }

    void Serialize(CArchive& archive) override;
    void DoStore(CXMLElement& element) const override;
    void DoLoad(const CXMLElement& element) override;

private:
    CClassifierParams params;
    CClassificationTargets targets;
    CArray<CTargetModelParams> targetModelParams;

    CFault findFault() const;
    // The weighted density of each target into the buffer, and their sum.
    double calcWeightedDensities(const CObjectFeatures& features, std::span<double> densities) const;
    void loadOldRecords(CArchive& archive, int version);
    void loadRecordsByTarget(CArchive& archive);
    void addRecord(const CClassificationTarget& target, const CTargetModelParams& record);
};

} // namespace Folion
