#pragma once

#include <Basalt/FloatingPoint.h>
#include <Lattix/GradientBoostModel.h>

#include <algorithm>
#include <span>
#include <vector>

namespace Lattix {

// A tree's walk as its nodes give it: left where the value is at most the node's, right otherwise and for a value that
// is not a number, and the leaf's value at the end. The walk of the trees that CCompleteTrees does not serve, and the
// oracle of its tests.
inline double WalkTree(const CGradientBoostTree& tree, std::span<const float> data)
{
    const CGradientBoostNode* nodes = tree.GetPtr();
    const CGradientBoostNode* node = nodes;
    while (!node->IsLeaf()) {
        Bsl::RequireIndex(node->FeatureIndex, static_cast<int>(data.size()));
        node = nodes + (data[node->FeatureIndex] <= node->Value ? node->Left : node->Right);
    }
    return node->Value;
}

// Trees of a few levels, each laid out as the complete binary tree of the deepest one: the children of the split at i
// are at 2i + 1 and 2i + 2, and a leaf above the last level fills every leaf beneath it, so that the splits under it,
// whichever way they go, lead to its value. A walk then takes as many steps in every tree, without a branch to
// foresee or a check per node, and the walks of several trees overlap.
//
// The values are floats, so a comparison with a threshold gives what the comparison with the largest float not
// above it gives: the thresholds are kept as floats, and the answers stay those of the nodes, in every floating-point
// mode that the trees serve. The leaves are summed
// in tree order, in doubles, as the walk of the trees sums them.
class CCompleteTrees {
public:
    // Deeper trees would take more memory than their walk saves: a tree takes 16 bytes a leaf of the last level.
    static constexpr int MaxLevels = 8;

    CCompleteTrees() = default;
    explicit CCompleteTrees(std::span<const CGradientBoostTree> trees);

    // Trees of MaxLevels or fewer, with every feature that they read among the values. Not where the calling thread
    // reads subnormal operands as zeros and a threshold's float is subnormal: the nodes' threshold, a double, is then
    // none, and a value of 0 would be at most the float where it is above the threshold.
    bool Serves(std::span<const float> data) const
    {
        return isUsable && std::ssize(data) >= featuresNeeded && !(hasSubnormalThresholds && Bsl::AreDenormalsZero());
    }

    // The sum of what each tree's leaf gives. The values must be served.
    double Sum(std::span<const float> data) const
    {
        double sum = 0;
        for (int first = 0; first < treesCount; first += Group) {
            const int size = std::min(Group, treesCount - first);
            const CSplit* treeSplits = splits.data() + first * splitsPerTree;
            int at[Group] = {};
            for (int level = 0; level < levelsCount; ++level) {
                for (int tree = 0; tree < size; ++tree) {
                    const CSplit& split = treeSplits[tree * splitsPerTree + at[tree]];
                    at[tree] = 2 * at[tree] + 2 - static_cast<int>(data[split.Feature] <= split.Threshold);
                }
            }
            // The nodes of the last level follow the splits.
            const double* treeLeaves = leaves.data() + first * leavesPerTree;
            for (int tree = 0; tree < size; ++tree) {
                sum += treeLeaves[tree * leavesPerTree + at[tree] - splitsPerTree];
            }
        }
        return sum;
    }

private:
    struct CSplit {
        float Threshold = 0;
        int Feature = 0;
    };
    // Trees walked side by side, so that the processor waits for the nodes of several at once.
    static constexpr int Group = 8;

    // For each tree, its splits and then its leaves in the order of the last level.
    std::vector<CSplit> splits;
    std::vector<double> leaves;
    int treesCount = 0;
    int levelsCount = 0;
    int splitsPerTree = 0;
    int leavesPerTree = 1;
    int featuresNeeded = 0;
    bool isUsable = false;
    bool hasSubnormalThresholds = false;

    static int levelsOf(const CGradientBoostTree& tree);
    void place(const CGradientBoostTree& tree, int node, int slot, int level, CSplit* treeSplits, double* treeLeaves);
};

inline CCompleteTrees::CCompleteTrees(std::span<const CGradientBoostTree> trees) :
    treesCount(static_cast<int>(trees.size()))
{
    for (const CGradientBoostTree& tree : trees) {
        levelsCount = std::max(levelsCount, levelsOf(tree));
    }
    isUsable = levelsCount <= MaxLevels;
    if (!isUsable) {
        return;
    }
    leavesPerTree = 1 << levelsCount;
    splitsPerTree = leavesPerTree - 1;
    splits.resize(static_cast<std::size_t>(treesCount) * splitsPerTree);
    leaves.resize(static_cast<std::size_t>(treesCount) * leavesPerTree);
    for (int tree = 0; tree < treesCount; ++tree) {
        place(trees[tree], 0, 0, 0, splits.data() + tree * splitsPerTree, leaves.data() + tree * leavesPerTree);
    }
}

// Without recursion, since a tree that a file gives may be a chain of any length. The trees are checked when they are
// made or read: every walk from the root ends.
inline int CCompleteTrees::levelsOf(const CGradientBoostTree& tree)
{
    int levels = 0;
    std::vector<std::pair<int, int>> pending{{0, 0}};
    while (!pending.empty()) {
        const auto [node, level] = pending.back();
        pending.pop_back();
        if (tree[node].IsLeaf()) {
            levels = std::max(levels, level);
        } else {
            pending.insert(pending.end(), {{tree[node].Left, level + 1}, {tree[node].Right, level + 1}});
        }
    }
    return levels;
}

inline void CCompleteTrees::place(
    const CGradientBoostTree& tree, int node, int slot, int level, CSplit* treeSplits, double* treeLeaves)
{
    const CGradientBoostNode& source = tree[node];
    if (source.IsLeaf()) {
        const int width = 1 << (levelsCount - level);
        const int firstLeaf = (slot + 1) * width - 1 - splitsPerTree;
        std::fill_n(treeLeaves + firstLeaf, width, source.Value);
        return;
    }
    // From the bits, whatever the mode of the thread that makes the trees.
    treeSplits[slot] = {Bsl::FloatBelow(source.Value), source.FeatureIndex};
    hasSubnormalThresholds = hasSubnormalThresholds || Bsl::IsSubnormal(treeSplits[slot].Threshold);
    featuresNeeded = std::max(featuresNeeded, source.FeatureIndex + 1);
    place(tree, source.Left, 2 * slot + 1, level + 1, treeSplits, treeLeaves);
    place(tree, source.Right, 2 * slot + 2, level + 1, treeSplits, treeLeaves);
}

} // namespace Lattix
