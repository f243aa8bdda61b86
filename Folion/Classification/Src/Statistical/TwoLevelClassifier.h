#pragma once

#include "Validity.h"

#include <Folion/Statistical/ClusterBasedClassifier.h>
#include <Folion/Statistical/TwoClassesClassifier.h>

#include <functional>

namespace Folion {

// IClassifier::GetParams and IClusterBasedClassifier::GetParams of a class that answers them differently: one
// override would serve both, so each is defined in a base of its own.
class CClassifierWithParams : public IClassifier {
public:
    const CClassifierParams& GetParams() const override { return params; }

protected:
    CClassifierParams params;

    CClassifierWithParams() = default;
    explicit CClassifierWithParams(const CClassifierParams& params) : params(params) {}
};

class CClusterBasedClassifierView : public IClusterBasedClassifier {
public:
    const CClassifierParams& GetParams() const final { return getClusteringParams(); }

protected:
    virtual const CClassifierParams& getClusteringParams() const = 0;
};

// Refines a cluster-based first level with a two-class classifier for each of its clusters and one as a fallback.
// The first level's quality q1 stands when it is above the threshold, FirstLevelExcellentQuality. Otherwise the second
// level of the nearest cluster, or the fallback when there is none or it is absent, gives q2, and the answer is the
// larger of q1 and q2 scaled down by the threshold. Target 0 is the first level's target, target 1 its rest.
class CTwoLevelClassifier : public CClassifierWithParams, public CClusterBasedClassifierView {
public:
    CTwoLevelClassifier() = default;
    // Takes a duplicate of the first level, named after the model, and shares the second levels. The first level must
    // be a classifier, and the model valid: otherwise an internal error.
    CTwoLevelClassifier(const CClassifierParams& params, const IClusterBasedClassifier* firstLevel,
        const CArray<CPtr<ITwoClassesClassifier>>& secondLevels, CQuality firstLevelExcellentQuality);

    // The second level's parameters with the first level's bases added. The first level's features must be among
    // the second level's, and their tags equal: otherwise an internal error.
    static CClassifierParams CreateParams(
        const CClassifierParams& firstLevelParams, const CClassifierParams& secondLevelParams);

    // 1 when target 0 has a quality below 512.
    int Classify(const CObjectFeatures& features) const override;
    CQuality EstimateProbability(const CObjectFeatures& features, int target) const override;
    void GetTargets(CClassificationTargets& targets) const override;

    int GetClustersCount() const override { return firstLevel->GetClustersCount(); }
    const CClassificationTarget& GetTarget() const override { return target; }
    CQuality EstimateClusterProbability(
        const CObjectFeatures& features, int& clusterIndex, CQuality& distanceQuality, int& distance) const override;
    // An internal error when no second level is present.
    CUnicodeString GetSecondLevelClassName() const override;

    void Serialize(CArchive& archive) override;
    void DoStore(CXMLElement& element) const override;
    void DoLoad(const CXMLElement& element) override;

protected:
    const CClassifierParams& getClusteringParams() const override { return firstLevel->GetParams(); }

private:
    CPtr<IClusterBasedClassifier> firstLevel;
    // One for each cluster, then the fallback; any may be null.
    CArray<CPtr<ITwoClassesClassifier>> secondLevels;
    CClassificationTarget target;
    CClassificationTarget negativeTarget;
    CQuality firstLevelExcellentQuality{-CQuality::Scale};
    struct CSecondLevel {
        const IClassifier* Classifier = nullptr;
        int PositiveTarget = 0;
    };

    // Where the first level's features stand among the model's.
    CArray<int> firstLevelIndices;
    // The second level that answers for each cluster, the fallback for an absent one, and last the fallback itself.
    CArray<CSecondLevel> answeringSecondLevels;

    CFault findFault() const;
    CFault findSecondLevelFault(int index, CUnicodeString& className) const;
    void prepare();
    CObjectFeatures mapToFirstLevel(const CObjectFeatures& features) const;
    // Null entries for each cluster and the fallback; then a body for each index that is not in the set.
    void createSecondLevels(const CDynamicBitSet& absent, const CUnicodeString& className,
        const std::function<void(ITwoClassesClassifier&, int)>& loadBody);
    CDynamicBitSet findAbsentSecondLevels() const;
};

} // namespace Folion
