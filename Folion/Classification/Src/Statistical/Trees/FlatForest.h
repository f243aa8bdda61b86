#pragma once

#include "ClassificationTree.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace Folion {

// The trees of a forest in one array, each level by level: a branching node keeps how far its two children lie, side
// by side; a leaf keeps its target. The walk answers as the nodes' own FindLeaf does, comparison for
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
    // Eight bytes where every threshold is a float and the features and trees are few enough, so that twice as many
    // nodes stay in the cache; sixteen otherwise. The children lie side by side, ChildrenOffset nodes after the node,
    // the left one first. A leaf leads to itself whatever the value: its offset is -1, and the value goes right, since
    // its threshold is below every number and a value that is not a number goes right as well.
    struct CNarrowNode {
        float Threshold = 0;
        std::uint16_t Feature = 0;
        std::int16_t ChildrenOffset = 0;
    };
    struct CWideNode {
        double Threshold = 0;
        int Feature = 0;
        int ChildrenOffset = 0;
    };
    // Trees walked side by side, so that the processor waits for the nodes of several trees at once. Ten were faster
    // than eight or twelve on a forest of a hundred trees.
    static constexpr int Group = 10;

    // Each tree level by level, so that its first levels share a few cache lines, after node 0: a leaf on which the
    // trees of a group that the count leaves out stand. One of the two is filled.
    std::vector<CNarrowNode> narrowNodes;
    std::vector<CWideNode> wideNodes;
    // For each node, the target of its leaf; -1 for a branching node.
    std::vector<int> targets;
    std::vector<int> roots;
    // Enough steps for the deepest leaf: a walk takes as many in every tree, with no branch to foresee.
    int stepsCount = 0;
    TFeatureType type = TFeatureType::Double;
    int featuresNeeded = 0;
    bool isUsable = false;

    // False when the tree cannot be flattened. Collects the types of the branching nodes.
    bool add(const IClassificationTreeNode* root, std::vector<TFeatureType>& types);
    // The nodes in eight bytes, when they fit.
    void narrow();

    // An element of a byte type as the threshold reads it.
    static double asCompared(double value) { return value; }
    static double asCompared(unsigned char value) { return value; }
    static double asCompared(char value) { return static_cast<signed char>(value); }

    template<class Sink>
    void forEachTarget(const auto* values, int count, Sink& sink) const
    {
        if (!narrowNodes.empty()) {
            forEachTarget(narrowNodes, values, count, sink);
        } else {
            forEachTarget(wideNodes, values, count, sink);
        }
    }

    // Goes left where the threshold is above the value, as the nodes do; a value that is not a number goes right.
    template<class Node, class T, class Sink>
    void forEachTarget(const std::vector<Node>& nodes, const T* values, int count, Sink& sink) const
    {
        for (int first = 0; first < count; first += Group) {
            const int size = std::min(Group, count - first);
            const Node* at[Group];
            for (int tree = 0; tree < Group; ++tree) {
                at[tree] = nodes.data() + (tree < size ? roots[first + tree] : 0);
            }
            // Until every tree of the group stands on its leaf, or as deep as the deepest leaf.
            int isMoving = 1;
            for (int step = 0; step < stepsCount && isMoving != 0; ++step) {
                isMoving = 0;
                for (const Node*& node : at) {
                    // Only a leaf has the offset -1.
                    isMoving |= node->ChildrenOffset + 1;
                    node +=
                        node->ChildrenOffset + static_cast<int>(!(node->Threshold > asCompared(values[node->Feature])));
                }
            }
            for (int tree = 0; tree < size; ++tree) {
                sink(targets[at[tree] - nodes.data()]);
            }
        }
    }
};

} // namespace Folion
