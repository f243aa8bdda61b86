#pragma once

#include "FeatureThreshold.h"

#include <Folion/Statistical/RegressionTreeNode.h>

namespace Folion {

class CRegressionTreeBranchingNode : public IRegressionTreeNode {
public:
    CRegressionTreeBranchingNode() = default;
    // Both children must exist, and the tree must nest no deeper than an archive may. A byte type keeps the low
    // byte of the integer below the threshold.
    CRegressionTreeBranchingNode(
        int featureIndex, double threshold, TFeatureType type, IRegressionTreeNode* left, IRegressionTreeNode* right);

    using IRegressionTreeNode::Predict;
    double Predict(const CRawFeaturesValues& values) const override;
    void GetNodeInfo(CRegressionNodeInfo& info) const override;
    CPtr<IRegressionTreeNode> GetLeftChild() const override { return left; }
    CPtr<IRegressionTreeNode> GetRightChild() const override { return right; }
    int GetDepth() const override { return depth; }

    void Serialize(CArchive& archive) override;
    void DoStore(CXMLElement& element) const override;
    void DoLoad(const CXMLElement& element) override;

private:
    int featureIndex = -1;
    CFeatureThreshold threshold;
    CPtr<IRegressionTreeNode> left;
    CPtr<IRegressionTreeNode> right;
    int depth = 1;

    void updateDepth();
};

class CRegressionTreeLeaf : public IRegressionTreeNode {
public:
    explicit CRegressionTreeLeaf(double value = 0) : value(value) {}

    using IRegressionTreeNode::Predict;
    double Predict(const CRawFeaturesValues&) const override { return value; }
    void GetNodeInfo(CRegressionNodeInfo& info) const override;
    CPtr<IRegressionTreeNode> GetLeftChild() const override { return nullptr; }
    CPtr<IRegressionTreeNode> GetRightChild() const override { return nullptr; }
    int GetDepth() const override { return 1; }

    void Serialize(CArchive& archive) override;
    void DoStore(CXMLElement& element) const override;
    void DoLoad(const CXMLElement& element) override;

private:
    double value = 0;
};

} // namespace Folion
