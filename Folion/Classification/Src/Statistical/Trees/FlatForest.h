#pragma once

#include "ClassificationTree.h"

#include <Basalt/FloatingPoint.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

namespace Folion {

// The trees of a forest in one array, each level by level: a branching node keeps how far its two children lie, side
// by side; a leaf keeps its target. The walk answers as the nodes' own FindLeaf does, comparison for comparison,
// without a virtual call or a check per node. It serves only values of the type that every node reads, with every
// index that the nodes read; for others, for damaged trees and for nodes of other classes the trees themselves must
// answer, and raise their errors. Nothing is kept between walks: each walk keeps its state on the stack.
// The host's floating-point mode decides the trees' comparisons of doubles, which read subnormal doubles as zeros when
// it says so; the walk gives their answers in every mode, and is made alike in every mode.
class CFlatForest {
public:
    CFlatForest() = default;
    explicit CFlatForest(std::span<const CPtr<IClassificationTreeNode>> trees);

    bool Serves(const CRawFeaturesValues& values) const
    {
        return isUsable && values.Type == type && values.Size >= featuresNeeded;
    }
    // One more than the highest target of a leaf, 0 for no leaf.
    int TargetsNeeded() const { return targetsNeeded; }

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
    // Eight bytes where every threshold is a float and the features and targets are few enough, so that twice as
    // many nodes stay in the cache; sixteen otherwise. The children lie side by side, ChildrenOffset nodes after the
    // node, the left one first. A narrow node compares integers that keep the order of the floats (see orderOf): no
    // mode of the host changes how they compare. It keeps the integer below its threshold's (see goesRight). A leaf
    // leads to itself whatever the value: its offset is -1, and the value goes right, since its threshold is not a
    // number, or for a narrow leaf an integer below every value's; the low bits of that threshold hold the target.
    struct CNarrowNode {
        using TBits = std::uint32_t;
        static constexpr TBits LeafBits = 0;
        static constexpr TBits TargetMask = (1U << 22) - 1;
        std::uint32_t Threshold = 0;
        std::uint16_t Feature = 0;
        std::int16_t ChildrenOffset = 0;
    };
    struct CWideNode {
        using TBits = std::uint64_t;
        static constexpr TBits LeafBits = 0x7ff8000000000000;
        static constexpr TBits TargetMask = (TBits{1} << 51) - 1;
        double Threshold = 0;
        int Feature = 0;
        int ChildrenOffset = 0;
    };
    // Trees walked side by side, so that the processor waits for the nodes of several trees at once.
    static constexpr int Group = 10;
    // Steps that a group takes before the trees that stand on a leaf leave the walk and the others close up, so that
    // no tree waits long for the deepest of its group. On a forest of a hundred trees of up to twelve levels, groups
    // of ten and four steps were faster than groups of eight, twelve or sixteen, and than three or five steps.
    static constexpr int Steps = 4;
    // Up to this many trees walk in their groups to the end: they are too few to fill new groups. The page's forest
    // of fifteen deep trees was slower when its trees left the walk.
    static constexpr int FewTrees = 2 * Group;
    // Trees walked at once, as many as the walk keeps on the stack; a place of the walk is one byte.
    static constexpr int Chunk = 128;
    static_assert(Chunk < 256);
    // The narrow nodes compare the integers of floats: the values' go to the stack first.
    static constexpr int MaxNarrowFeatures = 1024;
    // Of a value that is not a number, above every other. Every value's is above the integer of a leaf, and the
    // integer of a threshold that is not a number, 0.
    static constexpr std::uint32_t NotANumberOrder = ~0U;

    // Each tree level by level, so that its first levels share a few cache lines, after node 0: a leaf on which the
    // places of a group that no tree takes stand. One of the two is filled.
    std::vector<CNarrowNode> narrowNodes;
    std::vector<CWideNode> wideNodes;
    std::vector<int> roots;
    TFeatureType type = TFeatureType::Double;
    int featuresNeeded = 0;
    int targetsNeeded = 0;
    bool isUsable = false;

    // False when the tree cannot be flattened. Collects the types of the branching nodes.
    bool add(const IClassificationTreeNode* root, std::vector<TFeatureType>& types);
    // The nodes in eight bytes, when they fit.
    void narrow();
    // The integer that a narrow node keeps for a threshold that is a float: one below the threshold's own, 0 for a
    // threshold that is not a number.
    static std::uint32_t narrowThreshold(double threshold);

    // An integer for each float that is a number, in their order, the same for both zeros.
    static std::uint32_t orderOf(std::uint32_t floatBits)
    {
        if ((floatBits & 0x7fffffffU) == 0) {
            return 0x80000000U;
        }
        return (floatBits >> 31) != 0 ? ~floatBits : floatBits | 0x80000000U;
    }
    // The bits of the float below a value, by the nearest float, stepped down where it is above. A mode's rounding
    // only changes which float the step starts from; where the mode flushes subnormals or reads them as zeros, only
    // the values that are not tiny get their bits. A loop of them is made into vector code.
    static std::uint32_t normalFloatBitsBelow(double value)
    {
        const float nearest = static_cast<float>(value);
        const auto bits = std::bit_cast<std::uint32_t>(nearest);
        // One step down makes a magnitude grow below zero and shrink above it.
        const std::uint32_t down = (bits >> 31) != 0 ? 1U : ~0U;
        return bits + (static_cast<double>(nearest) > value ? down : 0U);
    }
    // Not 0, and nearer to it than the least normal float: the first magnitudes wrap to the end.
    static bool isTiny(double value)
    {
        return (std::bit_cast<std::uint64_t>(value) & 0x7fffffffffffffff) - 1 < 0x3810000000000000 - 1;
    }
    static std::uint32_t valueOrder(std::uint32_t floatBits)
    {
        return (floatBits & 0x7fffffffU) > 0x7f800000U ? NotANumberOrder : orderOf(floatBits);
    }

    template<class Node>
    static Node leaf(int target)
    {
        return {std::bit_cast<decltype(Node::Threshold)>(Node::LeafBits | static_cast<typename Node::TBits>(target)), 0,
            -1};
    }
    template<class Node>
    static int targetOf(const Node& node)
    {
        return static_cast<int>(std::bit_cast<typename Node::TBits>(node.Threshold) & Node::TargetMask);
    }

    // An element as the threshold reads it.
    static double asCompared(double value) { return value; }
    static double asCompared(unsigned char value) { return value; }
    static double asCompared(char value) { return static_cast<signed char>(value); }

    template<class Sink>
    void forEachTarget(const auto* values, int count, Sink& sink) const
    {
        if (narrowNodes.empty()) {
            forEachTarget(wideNodes, values, count, sink);
            return;
        }
        // Every byte is a float, and every double is brought down to the float below it; the trees read a subnormal
        // double as 0 where the host's mode says so.
        std::uint32_t orders[MaxNarrowFeatures];
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(*values)>, double>) {
            for (int index = 0; index < featuresNeeded; ++index) {
                orders[index] = valueOrder(normalFloatBitsBelow(values[index]));
            }
            // Where the mode flushes subnormals or reads them as zeros, the few tiny values from their bits.
            if (Bsl::AreSubnormalsZeroOrFlushed()) {
                const bool areDenormalsZero = Bsl::AreDenormalsZero();
                for (int index = 0; index < featuresNeeded; ++index) {
                    if (isTiny(values[index])) {
                        const double value = areDenormalsZero && Bsl::IsSubnormal(values[index]) ? 0.0 : values[index];
                        orders[index] = valueOrder(Bsl::FloatBitsBelow(value).Bits);
                    }
                }
            }
        } else {
            // Exact in every mode: a byte is neither subnormal nor rounded.
            for (int index = 0; index < featuresNeeded; ++index) {
                orders[index] = orderOf(std::bit_cast<std::uint32_t>(static_cast<float>(asCompared(values[index]))));
            }
        }
        forEachTarget(narrowNodes, static_cast<const std::uint32_t*>(orders), count, sink);
    }

    // Each tree of a chunk keeps its place, and the node it stands on.
    template<class Node, class T, class Sink>
    void forEachTarget(const std::vector<Node>& nodes, const T* values, int count, Sink& sink) const
    {
        for (int first = 0; first < count; first += Chunk) {
            const int size = std::min(Chunk, count - first);
            // After the trees, places on the leaf of node 0 for the places of a group that no tree takes.
            std::uint32_t at[Chunk + Group];
            for (int tree = 0; tree < size; ++tree) {
                at[tree] = static_cast<std::uint32_t>(roots[first + tree]);
            }
            std::fill_n(at + size, Group, 0U);
            if (size <= FewTrees) {
                walkFew(nodes.data(), values, at, size);
            } else {
                walkMany(nodes.data(), values, at, size);
            }
            for (int tree = 0; tree < size; ++tree) {
                sink(targetOf(nodes[at[tree]]));
            }
        }
    }

    // Few trees do not fill the groups once the first of them have reached their leaves: each group walks until all
    // of its trees stand on their leaves.
    template<class Node, class T>
    static void walkFew(const Node* nodes, const T* values, std::uint32_t* at, int size)
    {
        for (int group = 0; group < size; group += Group) {
            const Node* nodeOf[Group];
            for (int index = 0; index < Group; ++index) {
                nodeOf[index] = nodes + at[group + index];
            }
            for (int isMoving = 1; isMoving != 0;) {
                isMoving = 0;
                for (const Node*& node : nodeOf) {
                    // Only a leaf has the offset -1.
                    isMoving |= node->ChildrenOffset + 1;
                    node += node->ChildrenOffset + static_cast<int>(goesRight(*node, values));
                }
            }
            for (int index = 0; index < Group; ++index) {
                at[group + index] = static_cast<std::uint32_t>(nodeOf[index] - nodes);
            }
        }
    }

    // Many trees walk in groups, Steps nodes down, and then those that stand on a leaf leave the walk: the others go
    // on in fuller groups.
    template<class Node, class T>
    static void walkMany(const Node* nodes, const T* values, std::uint32_t* at, int size)
    {
        // The places that walk on, the place Chunk standing for none; each pass reads one list and writes the other.
        std::uint8_t walking[2][Chunk + Group];
        for (int tree = 0; tree < size; ++tree) {
            walking[0][tree] = static_cast<std::uint8_t>(tree);
        }
        at[Chunk] = 0;
        int list = 0;
        for (int walkingCount = size; walkingCount > 0; list ^= 1) {
            std::uint8_t* const places = walking[list];
            std::uint8_t* const walkingOn = walking[list ^ 1];
            int group = 0;
            int stillWalking = 0;
            for (; group + Group <= walkingCount; group += Group) {
                stillWalking = step<Group>(nodes, values, places + group, at, walkingOn, stillWalking);
            }
            // The rest in a group of its own, half as wide where they fit.
            const int rest = walkingCount - group;
            std::fill_n(places + walkingCount, Group, static_cast<std::uint8_t>(Chunk));
            if (rest > 0 && rest <= Group / 2) {
                stillWalking = step<Group / 2>(nodes, values, places + group, at, walkingOn, stillWalking);
            } else if (rest > 0) {
                stillWalking = step<Group>(nodes, values, places + group, at, walkingOn, stillWalking);
            }
            walkingCount = stillWalking;
        }
    }

    // Moves the Width trees of a group Steps nodes down, or to their leaves, and adds those not on a leaf to the list
    // that walks on. Returns the new size of that list.
    template<int Width, class Node, class T>
    static int step(const Node* nodes, const T* values, const std::uint8_t* group, std::uint32_t* at,
        std::uint8_t* walkingOn, int walkingOnCount)
    {
        std::size_t nodeOf[Width];
        for (int index = 0; index < Width; ++index) {
            nodeOf[index] = at[group[index]];
        }
        for (int round = 0; round < Steps; ++round) {
            for (std::size_t& node : nodeOf) {
                node = next(nodes, values, node);
            }
        }
        for (int index = 0; index < Width; ++index) {
            at[group[index]] = static_cast<std::uint32_t>(nodeOf[index]);
            walkingOn[walkingOnCount] = group[index];
            walkingOnCount += static_cast<int>(nodes[nodeOf[index]].ChildrenOffset >= 0);
        }
        return walkingOnCount;
    }

    // The child that the value leads to, or the leaf itself. A place of the register's width needs no widening.
    template<class Node, class T>
    static std::size_t next(const Node* nodes, const T* values, std::size_t node)
    {
        const Node& current = nodes[node];
        return node + static_cast<std::size_t>(static_cast<std::ptrdiff_t>(current.ChildrenOffset))
            + goesRight(current, values);
    }

    // A narrow node keeps the integer below its threshold's, which a value's is above exactly when the threshold is
    // not above the value: the comparison then leaves its answer in the carry flag alone.
    static std::uint32_t goesRight(const CNarrowNode& node, const std::uint32_t* values)
    {
        return static_cast<std::uint32_t>(node.Threshold < values[node.Feature]);
    }
    template<class T>
    static std::uint32_t goesRight(const CWideNode& node, const T* values)
    {
        return static_cast<std::uint32_t>(!(node.Threshold > asCompared(values[node.Feature])));
    }
};

} // namespace Folion
