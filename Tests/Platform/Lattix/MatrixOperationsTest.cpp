/*
 * Checks batched matrix products and row-wise log-sum-exp on the CPU engine. Each case goes
 * through onEngine, which copies the input to engine memory, runs the operation and copies the
 * result back.
 */
#include "TestSupport.h"

#include <Lattix/MathEngine.h>

#include <cmath>
#include <limits>

namespace Testing {

using namespace Lattix;
using testing::ElementsAre;
using testing::FloatNear;
using testing::Pointwise;

namespace {

// The result buffer has resultSize elements, whatever size the operation itself is told.
std::vector<float> onEngine(const std::vector<float>& input, int resultSize,
    const std::function<void(IMathEngine&, CFloatHandle input, CFloatHandle result)>& operation)
{
    IMathEngine& engine = GetDefaultCpuMathEngine();
    const CFloatBuffer in(engine, input.size());
    const CFloatBuffer out(engine, resultSize);
    engine.CopyFromHost(in.Handle(), input);
    operation(engine, in.Handle(), out.Handle());
    std::vector<float> result(resultSize);
    engine.CopyToHost(result, out.Handle());
    return result;
}

} // namespace

TEST(MathEngine, MultipliesABatchOfMatrices)
{
    // Two items: a 2 x 3 matrix by a 3 x 1 column each, the columns after the matrices.
    const std::vector<float> input{1, 2, 3, 4, 5, 6, -1, 0, 2, 0.5, 1, 1, 1, 2, 3, 1, 0, -1};
    const auto products = onEngine(input, 4, [](IMathEngine& engine, CFloatHandle in, CFloatHandle out) {
        // The matrices take 2 * 2 * 3 = 12 elements, so the columns start at in + 12. The result
        // needs 2 * 2 * 1 = 4.
        engine.MultiplyMatrixByMatrix(2, in, 2, 3, in + 12, 1, out, 4);
    });
    // 1 2 3 / 4 5 6 times (1 2 3), then -1 0 2 / 0.5 1 1 times (1 0 -1).
    EXPECT_THAT(products, ElementsAre(14, 32, -3, -0.5));
    // Rows by columns of a single item: (1 2 3) x (1 2 3)' = 14.
    const auto row = onEngine({1, 2, 3}, 1, [](IMathEngine& engine, CFloatHandle in, CFloatHandle out) {
        engine.MultiplyMatrixByMatrix(1, in, 1, 3, in, 1, out, 1);
    });
    EXPECT_THAT(row, ElementsAre(14));
    // The buffer holds 4, but the call declares 3: the declared size must be checked.
    EXPECT_ANY_THROW(onEngine(input, 4, [](IMathEngine& engine, CFloatHandle in, CFloatHandle out) {
        engine.MultiplyMatrixByMatrix(2, in, 2, 3, in + 12, 1, out, 3);
    }));
}

TEST(MathEngine, TakesTheLogSumExpOfEachRow)
{
    constexpr float infinity = std::numeric_limits<float>::infinity();
    // In the second row exp(1000) overflows a float, so a direct sum would be infinite; the right
    // result is 1000 + log 2.
    const std::vector<float> input{0, 0, 0, 1000, 1000, -infinity, -infinity, -infinity, -infinity, -3, 2, -1};
    const auto sums = onEngine(input, 4,
        [](IMathEngine& engine, CFloatHandle in, CFloatHandle out) { engine.MatrixLogSumExpByRows(in, 4, 3, out, 4); });
    const std::vector<float> expected{std::log(3.0F), 1000 + std::log(2.0F), -infinity,
        static_cast<float>(std::log(std::exp(-3.0) + std::exp(2.0) + std::exp(-1.0)))};
    EXPECT_THAT(std::vector(sums.begin(), sums.begin() + 2),
        Pointwise(FloatNear(1e-5F), std::vector(expected.begin(), expected.begin() + 2)));
    // A row of -infinity alone has the sum 0, whose log is -infinity. Subtracting the row's
    // maximum first would give NaN here.
    EXPECT_EQ(sums[2], -infinity);
    EXPECT_NEAR(sums[3], expected[3], 1e-5);
    // Four rows need four results, not two.
    EXPECT_ANY_THROW(onEngine(input, 2, [](IMathEngine& engine, CFloatHandle in, CFloatHandle out) {
        engine.MatrixLogSumExpByRows(in, 4, 3, out, 2);
    }));
}

} // namespace Testing
