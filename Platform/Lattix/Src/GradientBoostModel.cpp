#include "CompleteTrees.h"

#include <Lattix/GradientBoostModel.h>

#include <optional>
#include <vector>

namespace Lattix {

using namespace Bsl;

namespace {

constexpr int CurrentVersion = 0;
// A node's record: feature, value, left and right.
constexpr std::size_t NodeRecordSize = 4 + 8 + 4 + 4;

// What is wrong with the tree, if anything: each node but the root is the child of exactly one node, a leaf has no
// children, and every node is reached from the root. Then a walk from the root ends, whatever the input.
std::optional<std::string> findTreeFault(const CGradientBoostTree& tree)
{
    const int size = tree.Size();
    if (size == 0) {
        return "a tree has no nodes";
    }
    std::vector<int> parents(size, 0);
    for (const CGradientBoostNode& node : tree) {
        if (node.IsLeaf()) {
            if (node.Left != -1 || node.Right != -1) {
                return Format("a leaf has the children {} and {}", {node.Left, node.Right});
            }
            continue;
        }
        for (const int child : {node.Left, node.Right}) {
            if (child <= 0 || child >= size) {
                return Format("the child {} lies outside the {} nodes, or is the root", {child, size});
            }
            if (++parents[child] > 1) {
                return Format("the node {} is reached twice", {child});
            }
        }
    }
    // With one parent at most, the nodes that the root reaches form a tree.
    int reached = 0;
    std::vector<int> pending{0};
    while (!pending.empty()) {
        const CGradientBoostNode& node = tree[pending.back()];
        pending.pop_back();
        ++reached;
        if (!node.IsLeaf()) {
            pending.insert(pending.end(), {node.Right, node.Left});
        }
    }
    if (reached != size) {
        return Format("{} of the {} nodes cannot be reached", {size - reached, size});
    }
    return std::nullopt;
}

class CGradientBoostModel : public IGradientBoostRegressionModel {
public:
    CGradientBoostModel() = default;
    explicit CGradientBoostModel(const CArray<CGradientBoostTree>& trees);

    using IRegressionModel::Predict;
    double Predict(std::span<const float> data) const override;
    void CalcFeatureStatistics(int featuresCount, CArray<int>& counts) const override;
    void ReorderForPrediction() override;
    int GetTreesCount() const override { return trees.Size(); }
    const CGradientBoostTree& GetTree(int index) const override { return trees[index]; }

    void Serialize(CArchive& archive) override;

private:
    CArray<CGradientBoostTree> trees;
    // The trees once more, laid out for a fast walk, when they are made or read.
    CCompleteTrees completeTrees;

    void serializeTree(CArchive& archive, CGradientBoostTree& tree) const;
};

const auto registration = RegisterModel<CGradientBoostModel>("GradientBoostModel");

CGradientBoostModel::CGradientBoostModel(const CArray<CGradientBoostTree>& trees) : trees(trees)
{
    for (const CGradientBoostTree& tree : trees) {
        if (const auto fault = findTreeFault(tree)) {
            ThrowInternalError({"{}"}, {*fault});
        }
    }
    completeTrees = CCompleteTrees(trees);
}

double CGradientBoostModel::Predict(std::span<const float> data) const
{
    if (completeTrees.Serves(data)) {
        return completeTrees.Sum(data);
    }
    double sum = 0;
    for (const CGradientBoostTree& tree : trees) {
        sum += WalkTree(tree, data);
    }
    return sum;
}

void CGradientBoostModel::CalcFeatureStatistics(int featuresCount, CArray<int>& counts) const
{
    Require(counts.Size() == featuresCount, "{} counts for {} features", counts.Size(), featuresCount);
    for (const CGradientBoostTree& tree : trees) {
        for (const CGradientBoostNode& node : tree) {
            if (!node.IsLeaf() && node.FeatureIndex < featuresCount) {
                ++counts[node.FeatureIndex];
            }
        }
    }
}

void CGradientBoostModel::ReorderForPrediction()
{
    for (CGradientBoostTree& tree : trees) {
        // The old indices in depth-first order, left before right.
        std::vector<int> order;
        order.reserve(tree.Size());
        for (std::vector<int> pending{0}; !pending.empty();) {
            const int old = pending.back();
            pending.pop_back();
            order.push_back(old);
            if (!tree[old].IsLeaf()) {
                pending.insert(pending.end(), {tree[old].Right, tree[old].Left});
            }
        }
        // A tree in order stays untouched, so that a model that others read may be asked again.
        bool inOrder = true;
        for (std::size_t index = 0; index < order.size() && inOrder; ++index) {
            inOrder = order[index] == static_cast<int>(index);
        }
        if (inOrder) {
            continue;
        }
        std::vector<int> newIndex(order.size());
        for (std::size_t index = 0; index < order.size(); ++index) {
            newIndex[order[index]] = static_cast<int>(index);
        }
        CGradientBoostTree ordered;
        ordered.SetBufferSize(tree.Size());
        for (const int old : order) {
            CGradientBoostNode node = tree[old];
            if (!node.IsLeaf()) {
                node.Left = newIndex[node.Left];
                node.Right = newIndex[node.Right];
            }
            ordered.Add(node);
        }
        tree = std::move(ordered);
    }
}

void CGradientBoostModel::serializeTree(CArchive& archive, CGradientBoostTree& tree) const
{
    if (archive.IsLoading()) {
        tree.SetSize(archive.ReadCount(NodeRecordSize));
    } else {
        archive << tree.Size();
    }
    for (CGradientBoostNode& node : tree) {
        archive.Serialize(node.FeatureIndex, node.Value, node.Left, node.Right);
    }
    if (archive.IsLoading()) {
        const auto fault = findTreeFault(tree);
        archive.Check(!fault, "{}", fault.value_or(""));
    }
}

void CGradientBoostModel::Serialize(CArchive& archive)
{
    archive.SerializeVersion(CurrentVersion);
    if (archive.IsLoading()) {
        completeTrees = {};
        trees.SetSize(archive.ReadCount(sizeof(int)));
    } else {
        archive << trees.Size();
    }
    for (CGradientBoostTree& tree : trees) {
        serializeTree(archive, tree);
    }
    if (archive.IsLoading()) {
        completeTrees = CCompleteTrees(trees);
    }
}

} // namespace

CPtr<IGradientBoostRegressionModel> CreateGradientBoostModel(const CArray<CGradientBoostTree>& trees)
{
    return New<CGradientBoostModel>(trees);
}

} // namespace Lattix
