/*
 * Classifies an object by walking a binary tree from the root to one leaf, comparing a single
 * feature with a threshold at each branching node. The leaf's target is the answer, and its
 * probability is all or nothing. The tree object checks the feature set, the root and the target
 * number around that walk, while the nodes check their index, type and children as they go. Nodes
 * are stored recursively, each writing its own fields and then its left and right subtrees. Older
 * archive layouts are still read, so the order of the reads in each version is fixed.
 */
#include "ClassificationTree.h"

namespace Folion {

namespace {

const auto treeRegistration = RegisterClass<CClassificationTree>(L"Folion.ClassificationTree");
const auto branchingNodeRegistration =
    RegisterClass<CClassificationTreeBranchingNode>(L"Folion.ClassificationTreeBranchingNode");
const auto leafRegistration = RegisterClass<CClassificationTreeLeaf>(L"Folion.ClassificationTreeLeaf");

constexpr int BranchingNodeVersion = 2;
constexpr int LeafVersion = 3;
constexpr int TreeVersion = 2;

// Relies on Double being the lowest enumerator and Char the highest. A new type needs a place in
// this range and a case in each switch over the type.
void requireKnownType(TFeatureType type)
{
    Require(type >= TFeatureType::Double && type <= TFeatureType::Char, "the feature type {} is unknown",
        static_cast<int>(type));
}

// The element that a node compares, checked against the container.
template<FeatureValue T>
T valueAt(const CRawFeaturesValues& values, int index)
{
    // Loading a node does not compare its index with any feature count, so the index is checked at
    // each read.
    RequireIndex(index, values.Size);
    return ValuesAs<T>(values)[index];
}

} // namespace

void StoreTreeNode(CXMLElement& element, std::wstring_view name, const CPtr<IClassificationTreeNode>& node)
{
    // A missing node is refused here, before it is dereferenced, for the root and for both
    // branches alike.
    Require(node != nullptr, "the tree node {} is missing", name);
    AppendRecord(element, name, *node);
}

CPtr<IClassificationTreeNode> LoadTreeNode(const CXMLElement& element, std::wstring_view name)
{
    return IClassificationTreeNode::Load(RequireChild(element, name));
}

// The comparison is strict for all types, so a value equal to the threshold goes right: with a
// threshold of 2.5, 2.4 goes left and 2.5 goes right.
bool CClassificationTreeBranchingNode::goesLeft(const CRawFeaturesValues& values) const
{
    switch (featureType) {
        case TFeatureType::Double:
            // So that a value that is not a number goes right.
            return threshold > valueAt<double>(values, featureIndex);
        case TFeatureType::UChar:
            return valueAt<unsigned char>(values, featureIndex) < byteThreshold;
        case TFeatureType::Char:
            // Both byte types share one threshold byte, and the feature type decides how it is
            // read: 246 is -10 here. The casts are needed because the sign of a plain char depends
            // on the platform. Compared as unsigned, a value of 5 would go left of 246, while as
            // signed it goes right of -10.
            return static_cast<signed char>(valueAt<char>(values, featureIndex))
                < static_cast<signed char>(byteThreshold);
    }
    // Reached only for a type without a case above, which is then reported as an error.
    requireKnownType(featureType);
    return false;
}

// Recurses one level per node until a leaf ends the walk. Only the branch taken has to exist here,
// whereas the depth and the node count need both.
const CClassificationTreeLeaf& CClassificationTreeBranchingNode::FindLeaf(const CRawFeaturesValues& values) const
{
    const CPtr<IClassificationTreeNode>& child = goesLeft(values) ? left : right;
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
    return 1 + std::max(left->GetDepth(), right->GetDepth());
}

int CClassificationTreeBranchingNode::GetNodesCount() const
{
    requireChildren();
    return left->GetNodesCount() + 1 + right->GetNodesCount();
}

// Versions 0 and 1 kept the byte threshold in an int32.
void CClassificationTreeBranchingNode::loadOldThreshold(CArchive& archive)
{
    // The feature type must be known by now, as it selects what is read. Version 0 is always
    // UChar, so the double serves version 1 alone.
    if (featureType == TFeatureType::Double) {
        archive.Serialize(threshold);
    } else {
        Require(featureType == TFeatureType::UChar, "an old node cannot have the feature type {}",
            static_cast<int>(featureType));
        byteThreshold = static_cast<std::uint8_t>(archive.Read<int>());
    }
}

// Version 0 has an index and a threshold, version 1 puts the type before them, and version 2 packs
// the index and keeps a byte threshold in one byte. The type is read first because the form of the
// threshold depends on it. The children come last in every version.
void CClassificationTreeBranchingNode::Serialize(CArchive& archive)
{
    const int version = archive.SerializeAnyVersion(BranchingNodeVersion);
    archive.Check(version >= 0, "the version {} is negative", version);
    if (version == 0) {
        featureType = TFeatureType::UChar;
        archive.Serialize(featureIndex);
        loadOldThreshold(archive);
    } else {
        archive.SerializeSmallValue(featureType);
        requireKnownType(featureType);
        if (version == 1) {
            archive.Serialize(featureIndex);
            loadOldThreshold(archive);
        } else if (featureType == TFeatureType::Double) {
            archive.SerializeSmallValue(featureIndex);
            archive.Serialize(threshold);
        } else {
            archive.SerializeSmallValue(featureIndex);
            archive.Serialize(byteThreshold);
        }
    }
    archive.Serialize(left, right);
}

void CClassificationTreeBranchingNode::DoStore(CXMLElement& element) const
{
    StoreVersion(element, BranchingNodeVersion);
    SetAttributeValue(element, L"FeatureType", featureType);
    SetAttributeValue(element, L"FeatureIndex", featureIndex);
    switch (featureType) {
        case TFeatureType::Double:
            SetAttributeValue(element, L"Threshold", threshold);
            break;
        case TFeatureType::UChar:
            SetAttributeValue(element, L"Threshold", static_cast<int>(byteThreshold));
            break;
        case TFeatureType::Char:
            // Written with its sign, as goesLeft reads it: the byte 246 is stored as -10, and
            // DoLoad casts -10 back to 246.
            SetAttributeValue(element, L"Threshold", static_cast<int>(static_cast<signed char>(byteThreshold)));
            break;
    }
    StoreTreeNode(element, L"Left", left);
    StoreTreeNode(element, L"Right", right);
}

void CClassificationTreeBranchingNode::DoLoad(const CXMLElement& element)
{
    const int version = RequireVersion(element);
    // As in the archive, version 0 has no type and means UChar.
    featureType = version == 0 ? TFeatureType::UChar : RequireAttribute<TFeatureType>(element, L"FeatureType");
    featureIndex = RequireAttribute<int>(element, L"FeatureIndex");
    if (featureType == TFeatureType::Double) {
        threshold = RequireAttribute<double>(element, L"Threshold");
    } else if (featureType == TFeatureType::UChar) {
        byteThreshold = RequireAttribute<unsigned char>(element, L"Threshold");
    } else {
        byteThreshold = static_cast<std::uint8_t>(RequireAttribute<char>(element, L"Threshold"));
    }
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
    // Version 0 holds the target as a plain integer; later versions pack it.
    if (version == 0) {
        archive.Serialize(Target);
        return;
    }
    archive.SerializeSmallValue(Target);
    // Only version 2 has this number. It must be consumed so that the archive stands at the next
    // record.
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
    Require(features.GetFeaturesSet() == params.FeaturesSet, "the features are not those of \"{}\"", params.Name);
    Require(root != nullptr, "the tree \"{}\" has no root", params.Name);
    return *root;
}

int CClassificationTree::Classify(const CObjectFeatures& features) const
{
    const int target = requireRoot(features).Classify(*features.GetFeaturesValues());
    // The number comes from a stored leaf, and loading does not compare it with the targets, so it
    // is checked before a caller uses it as an index.
    RequireIndex(target, targets.Size());
    return target;
}

CQuality CClassificationTree::EstimateProbability(const CObjectFeatures& features, int target) const
{
    const IClassificationTreeNode& start = requireRoot(features);
    // Without this check, a number outside the list would get the worst quality from the leaf
    // instead of an error.
    RequireIndex(target, targets.Size());
    return start.EstimateProbability(*features.GetFeaturesValues(), target);
}

void CClassificationTree::Serialize(CArchive& archive)
{
    const int version = archive.SerializeVersion(TreeVersion);
    // The setting lies before the parameters and is read just to get past it.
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
