/*
 * Checks the gradient boost model and its complete-tree layout against plain walks of the same
 * random trees, then the archive format and the registry of models by name. Trees come from a
 * seeded generator, so a failure repeats on the next run. The expected prediction is a sum of leaf
 * values from 0 in the order of the trees, compared exactly, because another order of adding could
 * round differently. Malformed trees go in both through the factory and as hand-written bytes,
 * which treeBytes and modelFromBytes turn into a model.
 */
#include "CompleteTrees.h"
#include "FloatingPointModes.h"
#include "TestSupport.h"

#include <Basalt/FloatingPoint.h>
#include <Lattix/GradientBoostModel.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace Testing {

using namespace Lattix;

namespace {

using CNode = CGradientBoostNode;

CNode branch(int feature, double threshold, int left, int right)
{
    return {feature, threshold, left, right};
}

CNode leaf(double value)
{
    return {-1, value, -1, -1};
}

// A random tree in breadth-first order, as a trainer may give it.
CGradientBoostTree randomTree(std::mt19937& random, int featuresCount, int depth)
{
    // Node 0 starts as a placeholder leaf, as does each child added below. A node gets its final
    // content when the loop reaches its entry in level, which pairs the node's index with its
    // depth.
    CGradientBoostTree tree{leaf(0)};
    std::vector<std::pair<int, int>> level{{0, 0}};
    for (std::size_t next = 0; next < level.size(); ++next) {
        // A copy, not a reference: the push_back calls below may move the elements of level.
        const auto [index, nodeDepth] = level[next];
        // With depth 0 the root meets the first condition at once, so the tree is a single leaf.
        // Above the limit about one node in four ends early, which makes the trees uneven.
        if (nodeDepth == depth || random() % 4 == 0) {
            tree[index] = leaf(std::uniform_real_distribution(-1.0, 1.0)(random));
            continue;
        }
        tree[index] = branch(static_cast<int>(random() % featuresCount),
            std::uniform_real_distribution(-1.0, 1.0)(random), tree.Size(), tree.Size() + 1);
        // The two indices are taken before the nodes exist, so both pushes must precede both Adds.
        // With 5 nodes in the tree, the children get 5 and 6, the same numbers that the branch
        // above stores.
        level.push_back({tree.Size(), nodeDepth + 1});
        level.push_back({tree.Size() + 1, nodeDepth + 1});
        tree.Add(leaf(0));
        tree.Add(leaf(0));
    }
    return tree;
}

// The prediction done plainly, by recursion over the nodes.
double naiveWalk(const CGradientBoostTree& tree, int index, const CFloatVector& data)
{
    const CNode& node = tree[index];
    if (node.FeatureIndex < 0) {
        return node.Value;
    }
    // A value equal to the threshold goes left. NaN fails the comparison and goes right. The float
    // is widened to double, so the threshold is not rounded.
    return naiveWalk(tree, data[node.FeatureIndex] <= node.Value ? node.Left : node.Right, data);
}

// Writes one tree as the archive holds it: the count of nodes, then feature, value, left and right
// of each. The caller puts the leading Small and the count of trees before it.
CBytes treeBytes(std::initializer_list<CNode> nodes)
{
    CBytes bytes;
    bytes.Int(static_cast<int>(nodes.size()));
    for (const CNode& node : nodes) {
        bytes.Int(node.FeatureIndex).Double(node.Value).Int(node.Left).Int(node.Right);
    }
    return bytes;
}

CPtr<IModel> modelFromBytes(const std::string& record)
{
    CPtr<IModel> model = CreateModel("GradientBoostModel");
    LoadBytes(record, [&](CArchive& archive) { model->Serialize(archive); });
    return model;
}

} // namespace

TEST(GradientBoostModel, PredictsWhatANaiveWalkOfItsTreesGives)
{
    std::mt19937 random(7);
    constexpr int featuresCount = 6;
    CArray<CGradientBoostTree> trees;
    for (int index = 0; index < 40; ++index) {
        // The depth limits cycle through 1 to 8, and the last tree, index 39, gets 1 + 39 % 8 = 8.
        trees.Add(randomTree(random, featuresCount, 1 + index % 8));
    }
    const auto model = CreateGradientBoostModel(trees);
    const std::string bytes = StoreBytes([&](CArchive& archive) { model->Serialize(archive); });
    const auto reordered = CheckCast<IGradientBoostRegressionModel>(modelFromBytes(bytes));
    reordered->ReorderForPrediction();
    ASSERT_EQ(reordered->GetTreesCount(), trees.Size());
    // Proves that the reordering changed something. Otherwise the comparisons below would hold
    // just as well for a call that did nothing.
    EXPECT_NE(reordered->GetTree(39), trees[39]);

    for (int sample = 0; sample < 500; ++sample) {
        CFloatVector data(featuresCount);
        for (int feature = 0; feature < featuresCount; ++feature) {
            // Some values on a threshold, to test the side that they go to.
            const float value = std::uniform_real_distribution(-1.2f, 1.2f)(random);
            data.SetAt(feature, sample % 10 == 0 ? static_cast<float>(trees[0][0].Value) : value);
        }
        double expected = 0;
        for (const CGradientBoostTree& tree : trees) {
            expected += naiveWalk(tree, 0, data);
        }
        ASSERT_EQ(model->Predict(data), expected) << sample;
        ASSERT_EQ(reordered->Predict(data), expected) << sample;
    }
    // With five values, feature 5 has none, and the model must report this.
    EXPECT_INTERNAL_ERROR(model->Predict(CFloatVector(featuresCount - 1)));
}

// The complete layout against the walk of each tree, on values at, just below and just above the thresholds as floats
// (most thresholds lie between two floats), and on values that are not numbers or infinite.
TEST(GradientBoostModel, CompleteTreesSumWhatTheWalksOfTheTreesGive)
{
    std::mt19937 random(11);
    constexpr int featuresCount = 5;
    // Returns a copy of a random element. The range must not be empty, since the index is a
    // remainder by its size.
    const auto anyOf = [&](const auto& range) { return range[random() % std::size(range)]; };
    for (const int depth : {0, 1, 3, 6, CCompleteTrees::MaxLevels}) {
        SCOPED_TRACE(depth);
        // A count of trees off the width of the walk's groups.
        CArray<CGradientBoostTree> trees;
        // The initial 0 keeps the list from being empty at depth 0, where the trees have no
        // branches to take thresholds from.
        std::vector<double> thresholds{0};
        for (int index = 0; index < 13; ++index) {
            // The first tree is a lone leaf at every depth, so that trees of unequal height are
            // summed together.
            trees.Add(randomTree(random, featuresCount, index == 0 ? 0 : depth));
            for (const CNode& node : trees.Last()) {
                if (!node.IsLeaf()) {
                    thresholds.push_back(node.Value);
                }
            }
        }
        const CCompleteTrees completeTrees(trees);
        for (int sample = 0; sample < 300; ++sample) {
            std::vector<float> data(featuresCount);
            for (float& value : data) {
                const float near = static_cast<float>(anyOf(thresholds));
                const float values[] = {near, std::nextafter(near, -INFINITY), std::nextafter(near, INFINITY), NAN,
                    INFINITY, -INFINITY, std::uniform_real_distribution(-1.2F, 1.2F)(random)};
                // Each feature draws its own threshold and its own variant, so one sample can mix
                // NaN, infinities and near misses.
                value = anyOf(values);
            }
            double expected = 0;
            for (const CGradientBoostTree& tree : trees) {
                expected += WalkTree(tree, data);
            }
            ASSERT_TRUE(completeTrees.Serves(data));
            ASSERT_EQ(completeTrees.Sum(data), expected) << sample;
        }
        // One value too few must be refused once a tree branches on the last feature. At depth 0
        // no tree reads a value, so even a short input is served.
        EXPECT_EQ(completeTrees.Serves(std::vector<float>(featuresCount - 1)), depth == 0);
    }
    // One level more is left to the walks.
    CGradientBoostTree chain;
    // Builds a chain with one branch per level, MaxLevels + 1 in all. The branch of a level sits
    // at 2 * level, its leaf at 2 * level + 1, and the right child is the next branch: level 1 is
    // node 2, with children 3 and 4. The leaf added after the loop closes the last right link.
    for (int level = 0; level <= CCompleteTrees::MaxLevels; ++level) {
        chain.Add(branch(0, level, 2 * level + 1, 2 * level + 2));
        chain.Add(leaf(level));
    }
    chain.Add(leaf(-1));
    EXPECT_FALSE(CCompleteTrees(std::vector{chain}).Serves(std::vector<float>(featuresCount)));
}

// A host calls in its own floating-point mode, in which the walks compare: wherever the complete layout, made in the
// default mode or in the host's, serves the values, it sums what the walks give there. Thresholds and values of both
// zeros, subnormal doubles and floats, the ends of the float range and doubles next to floats. Only where subnormal
// operands are read as zeros may it leave the values to the walks.
TEST(GradientBoostModel, CompleteTreesSumWhatTheWalksGiveInEveryFloatingPointMode)
{
    const double tiny = std::numeric_limits<float>::denorm_min();
    const double least = std::numeric_limits<float>::min();
    const double largest = std::numeric_limits<float>::max();
    std::vector<double> thresholds{0.0, -0.0, tiny, -tiny, 3 * tiny, -3 * tiny, least, -least, largest, -largest, 1,
        INFINITY, -INFINITY, 1e300, -1e300, std::numeric_limits<double>::denorm_min(), -3e-320};
    for (const double value : {tiny, -tiny, least, largest, 1.0}) {
        // The neighbours are taken in double, so they fall between two floats, where rounding a
        // threshold to float could move a value to the other side.
        thresholds.insert(thresholds.end(), {std::nextafter(value, -INFINITY), std::nextafter(value, INFINITY)});
    }
    std::vector<float> values{0.F, -0.F, 1.F, INFINITY, -INFINITY, NAN};
    for (const double threshold : thresholds) {
        const float below = Bsl::FloatBelow(threshold);
        values.insert(values.end(), {below, std::nextafter(below, -INFINITY), std::nextafter(below, INFINITY)});
    }
    std::mt19937 random(19);
    constexpr int featuresCount = 3;
    CArray<CGradientBoostTree> trees;
    for (int index = 0; index < 13; ++index) {
        CGradientBoostTree tree = randomTree(random, featuresCount, 5);
        for (CNode& node : tree) {
            // Only the thresholds are replaced. The shape of the tree and its leaf values stay
            // random.
            node.Value = node.IsLeaf() ? node.Value : thresholds[random() % thresholds.size()];
        }
        trees.Add(tree);
    }
    // The samples are drawn once, before any mode is set, so that each mode is tested on the same
    // inputs.
    std::vector<std::vector<float>> samples(400, std::vector<float>(featuresCount));
    for (auto& sample : samples) {
        std::ranges::generate(sample, [&] { return values[random() % values.size()]; });
    }
    const CCompleteTrees madeInDefaultMode(trees);
    ForEachFloatingPointMode([&](const CFloatingPointMode& mode) {
        const CCompleteTrees madeInMode(trees);
        // Differences are counted and checked once per mode, which keeps one fault from printing
        // hundreds of failures.
        int mismatches = 0;
        for (const auto& sample : samples) {
            double expected = 0;
            for (const CGradientBoostTree& tree : trees) {
                expected += WalkTree(tree, sample);
            }
            for (const CCompleteTrees* completeTrees : {&madeInDefaultMode, &madeInMode}) {
                if (!completeTrees->Serves(sample)) {
                    EXPECT_NE(mode.Flags & DenormalsAreZero, 0U) << mode.Name;
                    continue;
                }
                // Comparing bits as integers tells 0 from -0 and does not depend on the
                // floating-point mode, as a comparison of doubles would when subnormals are read
                // as zeros.
                mismatches += static_cast<int>(
                    std::bit_cast<std::uint64_t>(completeTrees->Sum(sample)) != std::bit_cast<std::uint64_t>(expected));
            }
        }
        EXPECT_EQ(mismatches, 0) << mode.Name;
    });
}

TEST(GradientBoostModel, CountsTheBranchesOnEachFeature)
{
    // The branches are on features 2 and 0 in the first tree, 2 and 7 in the second, and none in
    // the third.
    const CArray<CGradientBoostTree> trees{{branch(2, 0, 1, 2), leaf(1), branch(0, 1, 3, 4), leaf(2), leaf(3)},
        {branch(2, 5, 1, 2), leaf(1), branch(7, 0, 3, 4), leaf(2), leaf(3)}, {leaf(4)}};
    const auto model = CreateGradientBoostModel(trees);
    CArray<int> counts(4, 0);
    model->CalcFeatureStatistics(4, counts);
    // Feature 7 lies beyond the four that are counted and is left out without an error.
    EXPECT_EQ(counts, (CArray<int>{1, 0, 2, 0}));
    // The array must have as many elements as the count passed: 4 against 5 is refused.
    EXPECT_INTERNAL_ERROR(model->CalcFeatureStatistics(5, counts));
    // The first tree goes right on 9 > 0, then left on 0 <= 1, to 2. The second goes right on 9 >
    // 5 and again on 9 > 0, to 3. The third is the leaf 4.
    EXPECT_EQ(model->Predict(CFloatVector{0, 0, 9, 0, 0, 0, 0, 9}), 2 + 3 + 4);
}

TEST(GradientBoostModel, AMalformedTreeIsRefusedWhenMadeAndWhenRead)
{
    const std::pair<const char*, std::initializer_list<CNode>> faults[] = {
        {"empty", {}},
        {"child outside", {branch(0, 0, 1, 3), leaf(1), leaf(2)}},
        {"child is the root", {branch(0, 0, 0, 1), leaf(1)}},
        {"reached twice", {branch(0, 0, 1, 1), leaf(1)}},
        {"cycle", {leaf(0), branch(0, 0, 2, 3), branch(0, 0, 1, 3), leaf(1)}},
        {"cycle below the root",
            {branch(0, 0, 1, 2), branch(0, 0, 3, 4), leaf(1), branch(0, 0, 1, 5), leaf(2), leaf(3)}},
        {"unreachable", {branch(0, 0, 1, 2), leaf(1), leaf(2), leaf(3)}},
        {"leaf with children", {{-1, 0, 1, 2}, leaf(1), leaf(2)}},
    };
    for (const auto& [name, nodes] : faults) {
        SCOPED_TRACE(name);
        // The same fault is an internal error when a caller passes the tree, but a bad archive
        // when it is read. In "cycle" the root is a leaf, so a walk from it would never meet nodes
        // 1 and 2, which name each other: such a fault shows only if the nodes not reached are
        // checked too.
        EXPECT_INTERNAL_ERROR(CreateGradientBoostModel({CGradientBoostTree(nodes)}));
        EXPECT_ERROR(BadArchive, modelFromBytes(CBytes().Small(0).Int(1).Raw(treeBytes(nodes).Get())));
    }

    const std::string valid = CBytes()
                                  .Small(0)
                                  .Int(2)
                                  .Raw(treeBytes({leaf(1)}).Get())
                                  .Raw(treeBytes({branch(1, 0.5, 1, 2), leaf(2), leaf(3)}).Get());
    // The first tree gives 1. In the second, 0.5 equals the threshold and goes left to 2, which
    // makes 3; going right would make 4.
    EXPECT_EQ(CheckCast<IRegressionModel>(modelFromBytes(valid))->Predict(CFloatVector{0, 0.5}), 3);
    // The leading Small must be 0 here, even when no trees follow.
    EXPECT_ERROR(BadArchive, modelFromBytes(CBytes().Small(1).Int(0)));
    // The tree claims 1000 nodes, but the bytes end after one more integer.
    EXPECT_ERROR(BadArchive, modelFromBytes(CBytes().Small(0).Int(1).Int(1000).Int(0)));
}

namespace {

// The using declaration keeps the base's other Predict overloads visible, which the override would
// otherwise hide.
struct CConstantModel : IRegressionModel {
    using IRegressionModel::Predict;
    double Predict(std::span<const float>) const override { return 5; }
};

// A distinct type, needed to try registering a second type under a name already taken.
struct COtherModel : CConstantModel {};

} // namespace

TEST(ModelRegistry, MakesModelsByName)
{
    EXPECT_EQ(GetModelName(CreateGradientBoostModel({}).Ptr()), "GradientBoostModel");
    // Names are matched with their case, and an unknown name gives null, not an error.
    EXPECT_EQ(CreateModel("gradientboostmodel"), nullptr);
    EXPECT_EQ(GetModelName(nullptr), "");
    const auto unnamed = New<CConstantModel>();
    EXPECT_EQ(GetModelName(unnamed.Ptr()), "");
    {
        // The registration lasts as long as this object. The name is looked up by type at the time
        // of the call, so a model made earlier gets it too.
        const auto registration = RegisterModel<CConstantModel>("Constant");
        EXPECT_EQ(GetModelName(unnamed.Ptr()), "Constant");
        EXPECT_EQ(CheckCast<IRegressionModel>(CreateModel("Constant"))->Predict(CFloatVector()), 5);
        // A type cannot have two names, nor a name two types.
        EXPECT_INTERNAL_ERROR(RegisterModel<CConstantModel>("Other"));
        EXPECT_INTERNAL_ERROR(RegisterModel<COtherModel>("Constant"));
    }
    EXPECT_EQ(CreateModel("Constant"), nullptr);
}

} // namespace Testing
