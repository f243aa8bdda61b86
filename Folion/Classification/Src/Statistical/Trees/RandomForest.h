#pragma once

#include "BinaryClassifier.h"
#include "ClassificationTree.h"
#include "FlatForest.h"

namespace Folion {

// Classification trees that vote: the target with the most votes wins, the lowest index on ties, and a target's
// quality is its share of the votes. GetTargets replaces the array it is given.
// Kept as stored models rely on it: a share is of all the trees, even when only the first few voted.
class CRandomForestClassifier : public IClassifier, public IEnsembleClassifier {
public:
    int Classify(const CObjectFeatures& features) const override { return Classify(features, GetMembersCount()); }
    CQuality EstimateProbability(const CObjectFeatures& features, int target) const override
    {
        return EstimateProbability(features, target, GetMembersCount());
    }
    const CClassifierParams& GetParams() const override { return params; }
    void GetTargets(CClassificationTargets& out) const override { out = targets; }

    int GetMembersCount() const override { return trees.Size(); }
    int Classify(const CObjectFeatures& features, int membersCount) const override;
    CQuality EstimateProbability(const CObjectFeatures& features, int target, int membersCount) const override;

    void Serialize(CArchive& archive) override;
    void DoStore(CXMLElement& element) const override;
    void DoLoad(const CXMLElement& element) override;

protected:
    CClassifierParams params;
    CClassificationTargets targets;
    CArray<CPtr<IClassificationTreeNode>> trees;

    // Valid parameters, two targets or more and a tree at least.
    CFault findFault() const;
    // Flattens the trees once they are read.
    void prepare() { flatForest = CFlatForest(trees); }
    void serializeTrees(CArchive& archive);

private:
    // Up to this many targets are counted without an allocation.
    static constexpr int InlineTargets = 32;
    using CVotes = CFastArray<int, InlineTargets>;

    CFlatForest flatForest;

    void countVotes(const CObjectFeatures& features, int membersCount, CVotes& votes) const;
};

// The forest as a two-class model: its first target is the positive one, its last the negative one.
class CRandomForestDiffClassifier : public CRandomForestClassifier, public ITwoClassesClassifier {
public:
    const CClassificationTarget& GetPositiveTarget() const override { return targets.First(); }
    const CClassificationTarget& GetNegativeTarget() const override { return targets.Last(); }
    void SetTargets(const CClassificationTarget& positive, const CClassificationTarget& negative) override;
    void SetParams(const CClassifierParams& newParams) override { params = newParams; }
    int GetPositiveTargetIndex() const override { return 0; }

    void SerializeBody(CArchive& archive) override;
    void StoreBody(CXMLElement& element) const override;
    void LoadBody(const CXMLElement& element) override;
};

} // namespace Folion
