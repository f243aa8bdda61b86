#include "Dnn/Kernels/Sigmoid.h"
#include "FloatingPointModes.h"
#include "InstructionSets.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <hwy/targets.h>

namespace Testing {

using namespace Lattix::Kernels;

namespace {

// Every float of the magnitudes that give neither 0.5, 0 nor 1 takes a few seconds in a release build; the others
// take every 61st of them.
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
constexpr std::uint32_t SweepStep = 1;
#else
constexpr std::uint32_t SweepStep = 61;
#endif

// The scalar form's results for some values, taken once, against the vector form's, bit for bit, for each instruction
// set that the kernels are built for and this processor runs. The kernels' choice goes back to the widest at the end.
class CComparison {
public:
    ~CComparison() { hwy::SetSupportedTargetsForTest(0); }

    void Expect(const std::vector<float>& values, bool isInPlaceToo)
    {
        expected.resize(values.size());
        std::transform(values.begin(), values.end(), expected.begin(), Sigmoid);
        for (const std::int64_t set : RunnableInstructionSets()) {
            hwy::SetSupportedTargetsForTest(set);
            actual.resize(values.size());
            ApplySigmoid(values.data(), actual.data(), values.size());
            expectSameBits(values, set, "out of place");
            if (isInPlaceToo) {
                actual = values;
                ApplySigmoid(actual.data(), actual.data(), actual.size());
                expectSameBits(values, set, "in place");
            }
        }
    }

private:
    std::vector<float> expected;
    std::vector<float> actual;

    // The first value whose result differs in any bit, as a failure.
    void expectSameBits(const std::vector<float>& values, std::int64_t set, const char* form) const
    {
        if (std::memcmp(actual.data(), expected.data(), actual.size() * sizeof(float)) == 0) {
            return;
        }
        for (std::size_t index = 0; index < values.size(); ++index) {
            const auto bits = std::bit_cast<std::uint32_t>(values[index]);
            ASSERT_EQ(std::bit_cast<std::uint32_t>(actual[index]), std::bit_cast<std::uint32_t>(expected[index]))
                << hwy::TargetName(set) << ", " << form << ", at " << values[index] << " (" << std::hex << bits << ")";
        }
    }
};

} // namespace

// Both signs of every magnitude from 2^-25, below which exp(-x) is 1 in floats, to 2^7, beyond which it is 0 or
// infinite: the values where the sum 1 + exp(-x) depends on every bit of the exponential.
TEST(SigmoidKernel, GivesTheScalarBitsForEveryFloatOfTheCurve)
{
    constexpr std::uint32_t First = 0x33000000; // 2^-25
    constexpr std::uint32_t Last = 0x43000000;  // 2^7
    constexpr std::uint32_t Sign = 0x80000000;
    constexpr std::uint64_t Chunk = std::uint64_t{1} << 16;
    std::vector<float> values;
    CComparison comparison;
    for (std::uint64_t start = First; start < Last; start += Chunk * SweepStep) {
        values.clear();
        for (std::uint64_t bits = start; bits < start + Chunk * SweepStep && bits < Last; bits += SweepStep) {
            values.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
            values.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(bits) | Sign));
        }
        comparison.Expect(values, false);
        if (HasFatalFailure()) {
            return;
        }
    }
}

// The ends of the curve, where the vector form clamps and the scalar form overflows or vanishes; NaN of both signs
// and other payloads, which the scalar form keeps; and random bit patterns, in counts that leave a tail.
TEST(SigmoidKernel, GivesTheScalarBitsAtTheEndsAndForRandomPatterns)
{
    using Limits = std::numeric_limits<float>;
    std::vector<float> values{0.F, -0.F, Limits::infinity(), -Limits::infinity(), Limits::quiet_NaN(),
        -Limits::quiet_NaN(), std::bit_cast<float>(0x7F800001U), std::bit_cast<float>(0xFFC12345U), Limits::max(),
        -Limits::max(), Limits::min(), -Limits::min(), Limits::denorm_min(), -Limits::denorm_min(), 17, -17, 20, -20,
        89, -89, 104, -104, 88.7228394F, -88.7228394F, 88.7228317F, -88.7228317F, -87.3365479F, -103.972076F,
        -103.972084F};
    std::mt19937 random(11);
    while (values.size() < (1 << 20) + 5) {
        values.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(random())));
    }
    CComparison comparison;
    comparison.Expect(values, true);
    for (std::size_t count = 0; count < 40 && !HasFatalFailure(); ++count) {
        comparison.Expect({values.begin(), values.begin() + static_cast<std::ptrdiff_t>(count)}, true);
    }
}

// A host calls in its own floating-point mode, which both forms then follow: a sparser sweep of the curve, its ends
// and random patterns, in each mode a host may set.
TEST(SigmoidKernel, GivesTheScalarBitsInEveryFloatingPointMode)
{
    constexpr std::uint32_t First = 0x33000000; // 2^-25
    constexpr std::uint32_t Last = 0x43000000;  // 2^7
    using Limits = std::numeric_limits<float>;
    std::vector<float> values{0.F, -0.F, Limits::infinity(), -Limits::infinity(), Limits::quiet_NaN(), Limits::max(),
        -Limits::max(), Limits::min(), -Limits::min(), Limits::denorm_min(), -Limits::denorm_min(), 3e-39F, -3e-39F, 20,
        -20, 89, -89, 88.7228394F, -88.7228394F, -87.3365479F, -103.972076F, -103.972084F};
    for (std::uint32_t bits = First; bits < Last; bits += 389) {
        values.push_back(std::bit_cast<float>(bits));
        values.push_back(-std::bit_cast<float>(bits));
    }
    std::mt19937 random(5);
    for (int index = 0; index < (1 << 18); ++index) {
        values.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(random())));
    }
    CComparison comparison;
    ForEachFloatingPointMode([&](const CFloatingPointMode& mode) {
        SCOPED_TRACE(mode.Name);
        comparison.Expect(values, true);
    });
}

} // namespace Testing
