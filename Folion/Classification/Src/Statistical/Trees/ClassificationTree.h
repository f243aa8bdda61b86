#pragma once

#include "FeatureThreshold.h"
#include "Validity.h"

#include <Folion/Core/Classifier.h>

namespace Folion {

struct CClassificationTreeLeaf;

// A node of a binary decision tree over one object's values, shared by the tree, the tree weak classifier and the
// forests. A container of another element type than a branching node reads, an index outside the values, and a
// missing child on the way are internal errors.
struct IClassificationTreeNode : IXmlSerializable<IClassificationTreeNode> {
    // The target index of the leaf that the values reach.
    virtual int Classify(const IFeaturesValues& values) const = 0;
    // The best quality for that leaf's target, the worst for any other.
    virtual CQuality EstimateProbability(const IFeaturesValues& values, int target) const = 0;
    virtual int GetDepth() const = 0;
    virtual int GetNodesCount() const = 0;

    // The leaf that the values reach, with the values already taken out of their container.
    virtual const CClassificationTreeLeaf& FindLeaf(const CRawFeaturesValues& values) const = 0;
};

class CClassificationTreeBranchingNode : public IClassificationTreeNode {
public:
    int Classify(const IFeaturesValues& values) const override;
    CQuality EstimateProbability(const IFeaturesValues& values, int target) const override;
    int GetDepth() const override;
    int GetNodesCount() const override;
    const CClassificationTreeLeaf& FindLeaf(const CRawFeaturesValues& values) const override;

    int FeatureIndex() const { return featureIndex; }
    const CFeatureThreshold& Threshold() const { return threshold; }
    // Null only in a damaged tree.
    const IClassificationTreeNode* Left() const { return left.Ptr(); }
    const IClassificationTreeNode* Right() const { return right.Ptr(); }

    void Serialize(CArchive& archive) override;
    void DoStore(CXMLElement& element) const override;
    void DoLoad(const CXMLElement& element) override;

private:
    int featureIndex = -1;
    CFeatureThreshold threshold;
    CPtr<IClassificationTreeNode> left;
    CPtr<IClassificationTreeNode> right;

    void loadOldThreshold(CArchive& archive);
    void requireChildren() const;
};

struct CClassificationTreeLeaf : IClassificationTreeNode {
    int Target = -1;

    int Classify(const IFeaturesValues&) const override { return Target; }
    CQuality EstimateProbability(const IFeaturesValues&, int target) const override;
    int GetDepth() const override { return 1; }
    int GetNodesCount() const override { return 1; }
    const CClassificationTreeLeaf& FindLeaf(const CRawFeaturesValues&) const override { return *this; }

    void Serialize(CArchive& archive) override;
    void DoStore(CXMLElement& element) const override;
    void DoLoad(const CXMLElement& element) override;
};

// A tree that serves as a classifier of its own. It replaces the array that GetTargets is given.
class CClassificationTree : public IClassifier {
public:
    int Classify(const CObjectFeatures& features) const override;
    CQuality EstimateProbability(const CObjectFeatures& features, int target) const override;
    const CClassifierParams& GetParams() const override { return params; }
    void GetTargets(CClassificationTargets& out) const override { out = targets; }

    void Serialize(CArchive& archive) override;
    void DoStore(CXMLElement& element) const override;
    void DoLoad(const CXMLElement& element) override;

private:
    CClassifierParams params;
    CClassificationTargets targets;
    CPtr<IClassificationTreeNode> root;

    const IClassificationTreeNode& requireRoot(const CObjectFeatures& features) const;
};

// A node in the child element of that name, by its class name. Storing a missing node is an internal error.
void StoreTreeNode(CXMLElement& element, std::wstring_view name, const CPtr<IClassificationTreeNode>& node);
CPtr<IClassificationTreeNode> LoadTreeNode(const CXMLElement& element, std::wstring_view name);

} // namespace Folion
