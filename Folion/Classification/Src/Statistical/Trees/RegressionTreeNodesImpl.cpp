#include "RecordVersion.h"
#include "RegressionTreeNodesImpl.h"

namespace Folion {

namespace {

const auto branchingNodeRegistration =
    RegisterClass<CRegressionTreeBranchingNode>(L"Folion.RegressionTreeBranchingNode");
const auto leafRegistration = RegisterClass<CRegressionTreeLeaf>(L"Folion.RegressionTreeLeaf");

constexpr int BranchingNodeVersion = 0;
constexpr int LeafVersion = 3;

int depthOf(const CPtr<IRegressionTreeNode>& node)
{
    return node == nullptr ? 0 : node->GetDepth();
}

} // namespace

CRegressionTreeBranchingNode::CRegressionTreeBranchingNode(
    int featureIndex, double threshold, TFeatureType type, IRegressionTreeNode* left, IRegressionTreeNode* right) :
    featureIndex(featureIndex), threshold(type, threshold), left(left), right(right)
{
    Require(left != nullptr && right != nullptr, "a branching node needs both children");
    updateDepth();
}

// Read trees are limited by their forms; a built one is limited here, so that no tree is too deep to walk.
void CRegressionTreeBranchingNode::updateDepth()
{
    depth = 1 + std::max(depthOf(left), depthOf(right));
    Require(depth <= MaxNestingDepth, "the tree nests deeper than {}", MaxNestingDepth);
}

double CRegressionTreeBranchingNode::Predict(const CRawFeaturesValues& values) const
{
    const CPtr<IRegressionTreeNode>& child = threshold.IsPassedBy<true>(values, featureIndex) ? left : right;
    Require(child != nullptr, "a branch of the regression tree is missing");
    return child->Predict(values);
}

void CRegressionTreeBranchingNode::GetNodeInfo(CRegressionNodeInfo& info) const
{
    info.FeatureIndex = featureIndex;
    info.Value = threshold.ToDouble();
    info.FeatureType = threshold.Type;
}

void CRegressionTreeBranchingNode::Serialize(CArchive& archive)
{
    SerializeRecordVersion(archive, BranchingNodeVersion);
    archive.SerializeSmallValue(threshold.Type);
    CFeatureThreshold::RequireKnownType(threshold.Type);
    archive.SerializeSmallValue(featureIndex);
    threshold.Serialize(archive);
    archive.Serialize(left, right);
    updateDepth();
}

void CRegressionTreeBranchingNode::DoStore(CXMLElement& element) const
{
    StoreVersion(element, BranchingNodeVersion);
    SetAttributeValue(element, L"FeatureType", threshold.Type);
    SetAttributeValue(element, L"FeatureIndex", featureIndex);
    threshold.Store(element);
    for (const auto& [name, child] : {std::pair{L"Left", &left}, {L"Right", &right}}) {
        Require(*child != nullptr, "the child {} is missing", name);
        AppendRecord(element, name, **child);
    }
}

void CRegressionTreeBranchingNode::DoLoad(const CXMLElement& element)
{
    RequireVersion(element);
    threshold.Type = RequireAttribute<TFeatureType>(element, L"FeatureType");
    featureIndex = RequireAttribute<int>(element, L"FeatureIndex");
    threshold.Load(element);
    left = IRegressionTreeNode::Load(RequireChild(element, L"Left"));
    right = IRegressionTreeNode::Load(RequireChild(element, L"Right"));
    updateDepth();
}

void CRegressionTreeLeaf::GetNodeInfo(CRegressionNodeInfo& info) const
{
    info.FeatureIndex = -1;
    info.Value = value;
}

void CRegressionTreeLeaf::Serialize(CArchive& archive)
{
    SerializeRecordVersion(archive, LeafVersion);
    archive.Serialize(value);
}

void CRegressionTreeLeaf::DoStore(CXMLElement& element) const
{
    SetAttributeValue(element, L"predictionValue", value);
}

void CRegressionTreeLeaf::DoLoad(const CXMLElement& element)
{
    value = RequireAttribute<double>(element, L"predictionValue");
}

} // namespace Folion
