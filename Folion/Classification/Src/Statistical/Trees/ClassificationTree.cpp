/*
 * Sends an object's values down a binary tree to one leaf, whose target is the answer.
 * CClassificationTree checks that the features are its own and hands the values to the root; a
 * branching node takes the raw values out of their container once and then recurses through
 * FindLeaf, one call per level. The archive methods also read older layouts. In archives and XML
 * alike a node's feature type is settled before its threshold, which is read according to that
 * type.
 */
#include "ClassificationTree.h"
#include "RecordVersion.h"

namespace Folion {

namespace {

// Stored nodes are found again by their class names, so changing one of these strings makes models
// stored earlier unreadable.
const auto treeRegistration = RegisterClass<CClassificationTree>(L"Folion.ClassificationTree");
const auto branchingNodeRegistration =
    RegisterClass<CClassificationTreeBranchingNode>(L"Folion.ClassificationTreeBranchingNode");
const auto leafRegistration = RegisterClass<CClassificationTreeLeaf>(L"Folion.ClassificationTreeLeaf");

constexpr int BranchingNodeVersion = 2;
constexpr int LeafVersion = 3;
constexpr int TreeVersion = 2;

} // namespace

void StoreTreeNode(CXMLElement& element, std::wstring_view name, const CPtr<IClassificationTreeNode>& node)
{
    Require(node != nullptr, "the tree node {} is missing", name);
    AppendRecord(element, name, *node);
}

CPtr<IClassificationTreeNode> LoadTreeNode(const CXMLElement& element, std::wstring_view name)
{
    return IClassificationTreeNode::Load(RequireChild(element, name));
}

const CClassificationTreeLeaf& CClassificationTreeBranchingNode::FindLeaf(const CRawFeaturesValues& values) const
{
    // The comparison is strict: a value below the threshold goes left, while an equal one, or a
    // double that is not a number, goes right. With the threshold 2.5, 2.4 goes left and 2.5 goes
    // right.
    const CPtr<IClassificationTreeNode>& child = threshold.IsPassedBy<false>(values, featureIndex) ? left : right;
    Require(child != nullptr, "a branch of the tree is missing");
    return child->FindLeaf(values);
}

int CClassificationTreeBranchingNode::Classify(const IFeaturesValues& values) const
{
    return FindLeaf(values.GetRawValues()).Target;
}

CQuality CClassificationTreeBranchingNode::EstimateProbability(const IFeaturesValues& values, int target) const
{
    return FindLeaf(values.GetRawValues()).EstimateProbability(values, target);
}

void CClassificationTreeBranchingNode::requireChildren() const
{
    Require(left != nullptr && right != nullptr, "a branch of the tree is missing");
}

int CClassificationTreeBranchingNode::GetDepth() const
{
    requireChildren();
    // Depth counts nodes, not edges: a leaf is 1, so a branching node over two leaves is 2.
    return 1 + std::max(left->GetDepth(), right->GetDepth());
}

int CClassificationTreeBranchingNode::GetNodesCount() const
{
    requireChildren();
    return left->GetNodesCount() + 1 + right->GetNodesCount();
}

// Versions 0 and 1 kept a byte threshold in an int32.
void CClassificationTreeBranchingNode::loadOldThreshold(CArchive& archive)
{
    // The index is a full int here, while version 2 keeps it as a small value, so the two layouts
    // cannot share this read.
    archive.Serialize(featureIndex);
    if (threshold.Type == TFeatureType::Double) {
        threshold.Serialize(archive);
    } else {
        // Only unsigned bytes and doubles are accepted in the old layouts; a signed byte type is
        // refused here.
        Require(threshold.Type == TFeatureType::UChar, "an old node cannot have the feature type {}",
            static_cast<int>(threshold.Type));
        threshold.LoadOldByte(archive);
    }
}

void CClassificationTreeBranchingNode::Serialize(CArchive& archive)
{
    // Version 0 has no type and means unsigned bytes; version 1 puts the type before the old index
    // and threshold; version 2 also packs the index and keeps a byte threshold in one byte. The
    // children come last in all three.
    const int version = SerializeRecordVersion(archive, BranchingNodeVersion);
    if (version == 0) {
        threshold.Type = TFeatureType::UChar;
        loadOldThreshold(archive);
    } else {
        archive.SerializeSmallValue(threshold.Type);
        CFeatureThreshold::RequireKnownType(threshold.Type);
        if (version == 1) {
            loadOldThreshold(archive);
        } else {
            archive.SerializeSmallValue(featureIndex);
            threshold.Serialize(archive);
        }
    }
    archive.Serialize(left, right);
}

void CClassificationTreeBranchingNode::DoStore(CXMLElement& element) const
{
    StoreVersion(element, BranchingNodeVersion);
    SetAttributeValue(element, L"FeatureType", threshold.Type);
    SetAttributeValue(element, L"FeatureIndex", featureIndex);
    threshold.Store(element);
    StoreTreeNode(element, L"Left", left);
    StoreTreeNode(element, L"Right", right);
}

void CClassificationTreeBranchingNode::DoLoad(const CXMLElement& element)
{
    const int version = RequireVersion(element);
    // The type has to be set before threshold.Load, which picks the attribute's type by it.
    // Version 0 has no such attribute and means unsigned bytes.
    threshold.Type = version == 0 ? TFeatureType::UChar : RequireAttribute<TFeatureType>(element, L"FeatureType");
    featureIndex = RequireAttribute<int>(element, L"FeatureIndex");
    threshold.Load(element);
    left = LoadTreeNode(element, L"Left");
    right = LoadTreeNode(element, L"Right");
}

CQuality CClassificationTreeLeaf::EstimateProbability(const IFeaturesValues&, int target) const
{
    return target == Target ? CQuality::BestQuality : CQuality::WorstQuality;
}

void CClassificationTreeLeaf::Serialize(CArchive& archive)
{
    const int version = archive.SerializeVersion(LeafVersion);
    if (version == 0) {
        archive.Serialize(Target);
        return;
    }
    // Version 0 kept the target as a full int; later versions keep it as a small value.
    archive.SerializeSmallValue(Target);
    // Only version 2 has this double after the target. It must be consumed, or whatever follows
    // the leaf would be read from the wrong place.
    if (version == 2) {
        archive.Read<double>(); // an obsolete setting
    }
}

void CClassificationTreeLeaf::DoStore(CXMLElement& element) const
{
    SetAttributeValue(element, L"Target", Target);
}

void CClassificationTreeLeaf::DoLoad(const CXMLElement& element)
{
    Target = RequireAttribute<int>(element, L"Target");
}

const IClassificationTreeNode& CClassificationTree::requireRoot(const CObjectFeatures& features) const
{
    // The nodes know features only by index, so a set with other names or another order would make
    // them compare the wrong values.
    Require(features.GetFeaturesSet() == params.FeaturesSet, "the features are not those of \"{}\"", params.Name);
    Require(root != nullptr, "the tree \"{}\" has no root", params.Name);
    return *root;
}

int CClassificationTree::Classify(const CObjectFeatures& features) const
{
    const int target = requireRoot(features).Classify(*features.GetFeaturesValues());
    // The target comes from a leaf, which does not know how many targets the tree has. A leaf left
    // at its default of -1 is caught here.
    RequireIndex(target, targets.Size());
    return target;
}

CQuality CClassificationTree::EstimateProbability(const CObjectFeatures& features, int target) const
{
    const IClassificationTreeNode& start = requireRoot(features);
    // Checked before the walk, because a leaf would answer an index outside the targets with the
    // worst quality instead of an error.
    RequireIndex(target, targets.Size());
    return start.EstimateProbability(*features.GetFeaturesValues(), target);
}

void CClassificationTree::Serialize(CArchive& archive)
{
    const int version = archive.SerializeVersion(TreeVersion);
    // Version 1 alone holds this value, and it has to be read past to reach the params.
    if (version == 1) {
        archive.ReadSmallValue(); // an obsolete setting
    }
    archive.Serialize(params, targets, root);
}

void CClassificationTree::DoStore(CXMLElement& element) const
{
    StoreVersion(element, TreeVersion);
    AppendRecords(element, L"Targets", L"Target", targets);
    StoreTreeNode(element, L"Root", root);
}

void CClassificationTree::DoLoad(const CXMLElement& element)
{
    RequireVersion(element);
    LoadRecords(RequireChild(element, L"Targets"), targets);
    root = LoadTreeNode(element, L"Root");
}

} // namespace Folion
