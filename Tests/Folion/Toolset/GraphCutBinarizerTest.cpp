#include "TestSupport.h"

#include <Toolset/GraphCutBinarizer.h>

#include <random>

namespace Testing {

using Folion::CGraphCutBinarizer;

namespace {

std::vector<int> on(const CDynamicBitSet& set)
{
    const CArray<int> elements = set.Elements();
    return {elements.begin(), elements.end()};
}

// The smallest "on" set among all assignments of least energy: each position off costs its score, each one on
// costs 1024 minus its score, and each pair of neighbours that disagree costs lambda.
CDynamicBitSet exhaustiveWindow(const std::vector<int>& scores, int lambda)
{
    const int count = static_cast<int>(scores.size());
    std::int64_t best = INT64_MAX;
    unsigned int common = 0;
    for (unsigned int assignment = 0; assignment < 1U << count; ++assignment) {
        std::int64_t energy = 0;
        // The neighbour's bit is carried, not shifted out again: g++ 12.2 at -O1 with signed-overflow checks drops
        // the disagreement cost when the comparison reads (assignment >> (index - 1)) & 1, though nothing overflows.
        bool wasOn = false;
        for (int index = 0; index < count; ++index) {
            const bool isOn = ((assignment >> index) & 1U) != 0;
            energy += isOn ? 1024 - scores[index] : scores[index];
            if (index > 0 && isOn != wasOn) {
                energy += lambda;
            }
            wasOn = isOn;
        }
        if (energy < best) {
            best = energy;
            common = assignment;
        } else if (energy == best) {
            common &= assignment;
        }
    }
    CDynamicBitSet result;
    for (int index = 0; index < count; ++index) {
        if ((common >> index & 1) != 0) {
            result.Set(index);
        }
    }
    return result;
}

} // namespace

TEST(GraphCutBinarizer, EqualsExhaustiveMinimisation)
{
    std::mt19937 generator(11);
    // Coarse scores and lambdas make ties frequent; fine ones find the rest.
    const int coarse[] = {0, 256, 512, 768, 1024};
    for (int round = 0; round < 3000; ++round) {
        const int length = 1 + round % 11;
        const bool isCoarse = round % 2 == 0;
        const int lambdas[] = {1, 128, 256, 512, 700, 2048};
        const int lambda = isCoarse ? lambdas[round / 2 % 6] : static_cast<int>(generator() % 1500) + 1;
        std::vector<int> scores(length);
        for (int& score : scores) {
            score = isCoarse ? coarse[generator() % 5] : static_cast<int>(generator() % 1025);
        }
        const CDynamicBitSet expected = exhaustiveWindow(scores, lambda);
        const CDynamicBitSet actual =
            CGraphCutBinarizer(lambda, 16).Binarize(CArray<int>(scores.begin(), scores.end()));
        ASSERT_EQ(on(actual), on(expected)) << "lambda " << lambda << ", scores " << testing::PrintToString(scores);
    }
}

TEST(GraphCutBinarizer, WindowsAreSolvedAlone)
{
    std::mt19937 generator(5);
    std::vector<int> scores(23);
    for (int& score : scores) {
        score = static_cast<int>(generator() % 1025);
    }
    CDynamicBitSet expected;
    for (int start = 0; start < 23; start += 5) {
        const std::vector<int> window(scores.begin() + start, scores.begin() + std::min(start + 5, 23));
        for (const int element : exhaustiveWindow(window, 300).Elements()) {
            expected.Set(start + element);
        }
    }
    EXPECT_EQ(on(CGraphCutBinarizer(300, 5).Binarize(CArray<int>(scores.begin(), scores.end()))), on(expected));

    // Positions 127 and 128 lie in different windows: a strong neighbour across the border does not pull.
    CArray<int> border(300, 0);
    for (int index = 0; index < 128; ++index) {
        border[index] = 1024;
    }
    border[128] = 400;
    const CDynamicBitSet result = CGraphCutBinarizer(100000, 128).Binarize(border);
    EXPECT_EQ(result.ElementsCount(), 128);
    EXPECT_FALSE(result.Has(128));
}

TEST(GraphCutBinarizer, ThresholdsWithoutSmoothing)
{
    EXPECT_THAT(on(CGraphCutBinarizer(0, 128).Binarize({600, 512, 513, 2000, -5})), testing::ElementsAre(0, 2, 3));
    EXPECT_TRUE(CGraphCutBinarizer(0, 128).Binarize({}).IsEmpty());
    EXPECT_TRUE(CGraphCutBinarizer(5, 128).Binarize({}).IsEmpty());
    EXPECT_TRUE(CGraphCutBinarizer(5, 128).Binarize({512}).IsEmpty());
    EXPECT_ERROR("InternalError GraphCutBinarizer 66", CGraphCutBinarizer(1, 128).Binarize({2000}));
    EXPECT_ERROR("InternalError GraphCutBinarizer 66", CGraphCutBinarizer(1, 128).Binarize({-1}));
    EXPECT_ERROR("InternalError GraphCutBinarizer 86", CGraphCutBinarizer(-1, 128));
}

TEST(GraphCutBinarizer, LargeLambdasTakeOneSide)
{
    // Scores summing to more than 512 a position turn the window on; an exact tie leaves it off.
    for (const int lambda : {100000, INT_MAX}) {
        EXPECT_THAT(on(CGraphCutBinarizer(lambda, 128).Binarize({300, 900, 900})), testing::ElementsAre(0, 1, 2));
        EXPECT_TRUE(CGraphCutBinarizer(lambda, 128).Binarize({0, 256, 1024, 0, 1024}).IsEmpty());
        EXPECT_TRUE(CGraphCutBinarizer(lambda, 128).Binarize({1024, 0, 512, 512}).IsEmpty());
        EXPECT_THAT(
            on(CGraphCutBinarizer(lambda, 128).Binarize({1024, 0, 513, 512})), testing::ElementsAre(0, 1, 2, 3));
    }
    // An isolated high score is switched off by a large lambda and stays with a small one.
    EXPECT_TRUE(CGraphCutBinarizer(2000, 128).Binarize({0, 0, 1000, 0, 0}).IsEmpty());
    EXPECT_THAT(on(CGraphCutBinarizer(10, 128).Binarize({0, 0, 1000, 0, 0})), testing::ElementsAre(2));
}

} // namespace Testing
