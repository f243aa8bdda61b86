/*
 * Pins down the arithmetic under the network code: matrix storage, array sums and activation
 * functions, each of the latter two in a scalar and a vector form chosen by a flag. The vector
 * form works on whole groups of four floats, so it may write past the requested count, and
 * matrices can pad their cells to leave room for that. The tests run both forms on the same input
 * and state where results must match bit for bit and where they may differ. Input sizes are kept
 * to multiples of four wherever a buffer has no spare room.
 */
#include "Cnn/CnnActivationFunction.h"
#include "Cnn/FloatArrays.h"
#include "Cnn/MatrixNd.h"
#include "FloatingPointModes.h"
#include "TestSupport.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>
#include <random>

using namespace Folion;
using namespace Folion::CNN;

namespace {

// Values for the last argument of the array functions: true picks the scalar form, false the
// vector form.
constexpr bool Scalar = true;
constexpr bool Vector = false;

// With padding, the stride is the channel count rounded up to a multiple of 4: 1 becomes 4, 5
// becomes 8, and 8 and 0 stay. A padded 2 x 3 x 1 matrix thus holds 2 * 3 * 4 = 24 values. The
// padding has to be zero as well, since the vector code reads it along with the channels.
TEST(MatrixNd, PadsItsCellsToWholeGroupsForTheVectorCode)
{
    struct {
        int Rows, Columns, Channels;
        bool Pads;
        int Stride;
    } const cases[] = {{2, 3, 1, true, 4}, {2, 3, 1, false, 1}, {5, 5, 8, true, 8}, {5, 5, 8, false, 8},
        {1, 1, 0, true, 0}, {3, 1, 5, true, 8}};
    for (const auto& c : cases) {
        const CMatrix3 matrix(c.Rows, c.Columns, c.Channels, c.Pads);
        EXPECT_EQ(matrix.Stride(), c.Stride) << c.Channels << (c.Pads ? " padded" : "");
        EXPECT_EQ(matrix.ValuesCount(), c.Rows * c.Columns * c.Stride);
        if (matrix.ValuesCount() > 0) {
            EXPECT_TRUE(
                std::all_of(matrix.GetPtr(), matrix.GetPtr() + matrix.ValuesCount(), [](float v) { return v == 0; }));
        } else {
            // Without channels there are no values, and the pointer is null, so callers must go by
            // the count.
            EXPECT_EQ(matrix.GetPtr(), nullptr);
        }
    }
    // Refused before anything is allocated.
    EXPECT_INTERNAL_ERROR(CMatrix3(-2, 3, 1, true));
    EXPECT_INTERNAL_ERROR(CMatrix3(2, 3, -5, false));
}

TEST(MatrixNd, AWriterLeavesItsCopiesAsTheyWere)
{
    CMatrix3 first(2, 2, 3, true);
    first.GetPtrRW()[5] = 1;
    CMatrix3 second = first;
    // A copy shares the storage until someone asks for a writable pointer. Writing through
    // GetPtrRW first parts the two, so a pointer from GetPtr must not be used to change values.
    EXPECT_EQ(second.GetPtr(), first.GetPtr());
    second.GetPtrRW()[5] = 2;
    EXPECT_EQ(first.GetPtr()[5], 1);
    EXPECT_EQ(second.GetPtr()[5], 2);
    // Three channels are padded to a stride of 4, so cell (1, 0) starts after a row of 2 cells: 2
    // * 4 = 8.
    EXPECT_EQ(second.Cell(1, 0), second.GetPtr() + 8);
}

// Guards after the arrays show what each form writes.
TEST(FloatArrays, TheVectorFormWritesWholeGroups)
{
    for (const bool form : {Scalar, Vector}) {
        for (const int count : {5, 0, -3}) {
            // Twelve floats leave room for the two groups that a count of 5 touches and four
            // guards behind them.
            std::vector<float> a(12), b(12), out(12, -1.f);
            std::iota(a.begin(), a.end(), 1.f);
            std::fill(b.begin(), b.end(), 10.f);
            AddFloatArrays(a.data(), b.data(), count, out.data(), form);
            // A count of 5 writes 5 values in the scalar form and 8 in the vector form; zero or a
            // negative count writes none in either.
            const int written = count <= 0 ? 0 : form == Scalar ? count : 8;
            for (int index = 0; index < 12; ++index) {
                EXPECT_EQ(out[index], index < written ? a[index] + 10 : -1.f) << index << " of " << count;
            }
            // The output is also the first input, which both forms must allow. Element 7 starts as
            // 8 and becomes 8 - 10 = -2 where the vector form reaches it.
            SubtractFloatArrays(a.data(), b.data(), count, a.data(), form);
            EXPECT_EQ(a[0], count > 0 ? -9 : 1);
            EXPECT_EQ(a[7], count <= 0 || form == Scalar ? 8 : -2);
        }
    }
}

TEST(FloatArrays, RunningSumsOverCellsAreExactInBothForms)
{
    for (const bool form : {Scalar, Vector}) {
        // Five cells of four values: cell x holds x + 1, x + 2, ...
        std::vector<float> row(20);
        for (int index = 0; index < 20; ++index) {
            row[index] = static_cast<float>(index / 4 + 1 + index % 4);
        }
        std::vector<float> expected(row);
        // Each cell adds the one before it, already summed, so the first value of the cells runs
        // 1, 3, 6, 10, 15. Such small whole numbers are exact in float, which allows comparison
        // without a tolerance.
        for (int index = 4; index < 20; ++index) {
            expected[index] += expected[index - 4];
        }
        AccumulateCells(row.data(), 5, 4, form);
        EXPECT_EQ(row, expected);
        // A count of 3 leaves the fourth value alone in the scalar form, but the vector form
        // halves the whole group.
        MultiplyFloatArray(row.data(), 3, 0.5f, form);
        EXPECT_EQ(row[2], expected[2] / 2);
        EXPECT_EQ(row[3], form == Scalar ? expected[3] : expected[3] / 2);
    }
}

// The curve is made of two parabolas: (1 + x / 4)^2 / 2 from -4 to 0 and 1 - (1 - x / 4)^2 / 2
// from 0 to 4, with 0 and 1 beyond. For x = -2 that is 0.5^2 / 2 = 0.125.
TEST(Activations, SigmoidIsTheSameCurveInBothForms)
{
    const std::vector<float> input{-4, -2, -1, 0, 1, 2, 4, 100, -100, -0.f, 3.5f, -3.99f};
    const std::vector<float> expected{
        0, 0.125f, 0.28125f, 0.5f, 0.71875f, 0.875f, 1, 1, 0, 0.5f, 0.9921875f, (1 - 3.99f / 4) * (1 - 3.99f / 4) / 2};
    for (const bool form : {Scalar, Vector}) {
        std::vector<float> output(input.size());
        ApplyActivationFunction(
            TActivationFunctionType::Sigmoid, input.data(), static_cast<int>(input.size()), output.data(), form);
        for (std::size_t index = 0; index < input.size(); ++index) {
            EXPECT_FLOAT_EQ(output[index], expected[index]) << input[index];
        }
        // EXPECT_FLOAT_EQ allows a few units in the last place; at -4 and 4 the result must be
        // exact.
        EXPECT_EQ(output[0], 0);
        EXPECT_EQ(output[6], 1);
    }
}

// The vector form clamps where the scalar form branches: a sweep through the curve and its ends, and random finite
// values of every magnitude.
TEST(Activations, TheVectorSigmoidGivesTheScalarBitsForEveryFiniteValue)
{
    std::vector<float> input;
    for (int step = -50000; step <= 50000; ++step) {
        input.push_back(static_cast<float>(step) / 10000);
    }
    std::mt19937 random(3);
    // Filling up to a multiple of four keeps the vector form inside the output. Random bit
    // patterns reach every exponent, which evenly spread numbers would not, and the fixed seed
    // repeats the same values on each run.
    while (input.size() % 4 != 0 || input.size() < 300000) {
        const float value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        if (std::isfinite(value)) {
            input.push_back(value);
        }
    }
    const int count = static_cast<int>(input.size());
    std::vector<float> scalar(input.size()), vector(input.size());
    ApplySigmoid(input.data(), count, scalar.data(), Scalar);
    ApplySigmoid(input.data(), count, vector.data(), Vector);
    for (int index = 0; index < count; ++index) {
        // Comparing bits also tells 0 from -0, which compare equal as floats.
        ASSERT_EQ(std::bit_cast<std::uint32_t>(vector[index]), std::bit_cast<std::uint32_t>(scalar[index]))
            << input[index];
    }
}

// A host calls in its own floating-point mode. The sigmoid's forms give the same bits in each mode a host may set,
// subnormal values, zeros and the ends of the range included. The positive part's forms differ, beyond the signs of
// zeros, where subnormal operands are read as zeros: the vector form keeps a subnormal of either sign, which every
// later operation in that mode reads as the scalar form's 0.
TEST(Activations, BothFormsAgreeInEveryFloatingPointMode)
{
    using Limits = std::numeric_limits<float>;
    // The fixed values sit where the forms could part: both zeros, subnormals such as 3e-39, the
    // ends of the range, and 4 and -4 with their nearest neighbours inside the curve.
    std::vector<float> input{0.F, -0.F, Limits::denorm_min(), -Limits::denorm_min(), 3e-39F, -3e-39F, Limits::min(),
        -Limits::min(), Limits::max(), -Limits::max(), 4.F, -4.F, std::nextafter(4.F, 0.F), std::nextafter(-4.F, 0.F),
        1e-30F, -1e-30F};
    for (int step = -4100; step <= 4100; ++step) {
        input.push_back(static_cast<float>(step) / 1000);
    }
    std::mt19937 random(7);
    while (input.size() % 4 != 0 || input.size() < 100000) {
        const float value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        if (std::isfinite(value)) {
            input.push_back(value);
        }
    }
    const int count = static_cast<int>(input.size());
    Testing::ForEachFloatingPointMode([&](const Testing::CFloatingPointMode& mode) {
        std::vector<float> scalar(input.size()), vector(input.size());
        ApplySigmoid(input.data(), count, scalar.data(), Scalar);
        ApplySigmoid(input.data(), count, vector.data(), Vector);
        // Bytes are compared because a float comparison would itself run in the mode under test,
        // where subnormals may count as zeros.
        EXPECT_EQ(std::memcmp(scalar.data(), vector.data(), scalar.size() * sizeof(float)), 0) << mode.Name;
        ApplyPositivePart(input.data(), count, scalar.data(), Scalar);
        ApplyPositivePart(input.data(), count, vector.data(), Vector);
        const bool areDenormalsZero = (mode.Flags & Testing::DenormalsAreZero) != 0;
        for (int index = 0; index < count; ++index) {
            // From the bits, which the mode does not read as zeros.
            const float value = input[index];
            const auto bits = std::bit_cast<std::uint32_t>(value);
            // A subnormal has an exponent field of zero and a fraction that is not zero.
            const bool isSubnormal = (bits & 0x7f800000U) == 0 && (bits & 0x007fffffU) != 0;
            // The vector form hands back -0 as it is in every mode, and a subnormal where operands
            // are read as zeros. So -3e-39 is expected unchanged in such a mode, and as the scalar
            // result in the others.
            const float expected = bits == 0x80000000U || (areDenormalsZero && isSubnormal) ? value : scalar[index];
            ASSERT_EQ(std::bit_cast<std::uint32_t>(vector[index]), std::bit_cast<std::uint32_t>(expected))
                << mode.Name << ", at " << value;
        }
    });
}

TEST(Activations, PositivePartDiffersBetweenTheFormsOnlyInZeroSignsAndNaN)
{
    std::vector<float> values{-2, 3, -0.f, NAN};
    std::vector<float> scalar(4), vector(4);
    ApplyPositivePart(values.data(), 4, scalar.data(), Scalar);
    // Going through ApplyActivationFunction also checks that the kind leads to the same function.
    ApplyActivationFunction(TActivationFunctionType::PositivePart, values.data(), 4, vector.data(), Vector);
    EXPECT_EQ(scalar[0], 0);
    EXPECT_EQ(vector[0], 0);
    EXPECT_EQ(scalar[1], 3);
    EXPECT_EQ(vector[1], 3);
    // The sign is asked for directly, since -0 and 0 compare equal.
    EXPECT_FALSE(std::signbit(scalar[2]));
    EXPECT_TRUE(std::signbit(vector[2]));
    EXPECT_EQ(scalar[3], 0);
    EXPECT_TRUE(std::isnan(vector[3]));
}

TEST(Activations, KindsAreKnownByTheirTextsWithoutRegardToCase)
{
    // Starting from the other kind shows that the call sets the variable.
    TActivationFunctionType type = TActivationFunctionType::Sigmoid;
    EXPECT_TRUE(ActivationFunctionFromText(L"positivepart", type));
    EXPECT_EQ(type, TActivationFunctionType::PositivePart);
    EXPECT_FALSE(ActivationFunctionFromText(L"Tanh", type));
    EXPECT_EQ(ActivationFunctionText(TActivationFunctionType::Sigmoid), L"Sigmoid");
    float value = 0;
    // A value outside the enumeration is an error here, while an unknown text above just returns
    // false.
    EXPECT_ERROR("InternalError CNNActivationFunction 137",
        ApplyActivationFunction(static_cast<TActivationFunctionType>(2), &value, 1, &value, Scalar));
    EXPECT_INTERNAL_ERROR(ActivationFunctionText(static_cast<TActivationFunctionType>(2)));
}

} // namespace
