#pragma once

#include "ClassificationTree.h"

#include <algorithm>
#include <span>
#include <vector>

namespace Folion {

// The trees of a forest in one array, each in preorder: a branching node's left child follows it, and it keeps the
// index of its right child; a leaf keeps its target. The walk answers as the nodes' own FindLeaf does, comparison for
// comparison, without a virtual call or a check per node. It serves only values of the type that every node reads,
// with every index that the nodes read; for others, for damaged trees and for nodes of other classes the trees
// themselves must answer, and raise their errors.
class CFlatForest {
public:
    CFlatForest() = default;
    explicit CFlatForest(std::span<const CPtr<IClassificationTreeNode>> trees);

    bool Serves(const CRawFeaturesValues& values) const
    {
        return isUsable && values.Type == type && values.Size >= featuresNeeded;
    }

    // Calls sink(target) for each of the first count trees, in order. The values must be served.
    template<class Sink>
    void ForEachTarget(const CRawFeaturesValues& values, int count, Sink&& sink) const
    {
        switch (type) {
            case TFeatureType::Double:
                return forEachTarget(static_cast<const double*>(values.Buffer), count, sink);
            case TFeatureType::UChar:
                return forEachTarget(static_cast<const unsigned char*>(values.Buffer), count, sink);
            case TFeatureType::Char:
                return forEachTarget(static_cast<const char*>(values.Buffer), count, sink);
        }
    }

private:
    // Sixteen bytes, so that more of the forest stays in the cache. A leaf leads to itself, whatever the value: its
    // threshold is below every number, and a value that is not a number goes right as well.
    struct CNode {
        // What the values are compared with, as a double.
        double Threshold = 0;
        int Feature = 0;
        // The right child; the left one follows the node.
        int Next = 0;
    };
    // Trees walked side by side, so that the processor waits for the nodes of several trees at once.
    static constexpr int Group = 8;

    std::vector<CNode> nodes;
    // For each node, the target of its leaf; -1 for a branching node.
    std::vector<int> targets;
    std::vector<int> roots;
    // Enough steps for the deepest leaf: a walk takes as many in every tree, with no branch to foresee.
    int stepsCount = 0;
    TFeatureType type = TFeatureType::Double;
    int featuresNeeded = 0;
    bool isUsable = false;

    // False when the node cannot be flattened. Collects the types of the branching nodes.
    bool add(const IClassificationTreeNode* node, int depth, std::vector<TFeatureType>& types);

    // An element of a byte type as the threshold reads it.
    static double asCompared(double value) { return value; }
    static double asCompared(unsigned char value) { return value; }
    static double asCompared(char value) { return static_cast<signed char>(value); }

    // Goes left where the threshold is above the value, as the nodes do; a value that is not a number goes right.
    template<class T, class Sink>
    void forEachTarget(const T* values, int count, Sink& sink) const
    {
        for (int first = 0; first < count; first += Group) {
            const int size = std::min(Group, count - first);
            int at[Group];
            for (int tree = 0; tree < size; ++tree) {
                at[tree] = roots[first + tree];
            }
            // Until every tree of the group stands on its leaf, or as deep as the deepest leaf.
            bool isMoving = true;
            for (int step = 0; step < stepsCount && isMoving; ++step) {
                isMoving = false;
                for (int tree = 0; tree < size; ++tree) {
                    const int from = at[tree];
                    const CNode& node = nodes[from];
                    // Left or right by a mask, not by a branch that no predictor could foresee.
                    const int goesLeft = -static_cast<int>(node.Threshold > asCompared(values[node.Feature]));
                    at[tree] = node.Next ^ (((from + 1) ^ node.Next) & goesLeft);
                    // Only a leaf leads to itself.
                    isMoving |= node.Next != from;
                }
            }
            for (int tree = 0; tree < size; ++tree) {
                sink(targets[at[tree]]);
            }
        }
    }
};

} // namespace Folion
