/*
 * Checks the rounding of doubles down to floats and the detection of subnormals, both in each
 * floating-point mode that ForEachFloatingPointMode sets. Expected values are worked out
 * beforehand in the default mode, because the modes change the very arithmetic that would produce
 * them.
 */
#include "FloatingPointModes.h"
#include "TestSupport.h"

#include <Basalt/FloatingPoint.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace Testing {

using namespace Bsl;

// A float is above a double exactly when it is above the float below the double.
TEST(FloatingPoint, BringsADoubleDownToTheFloatBelowIt)
{
    const double tiny = std::numeric_limits<double>::denorm_min();
    const float least = std::numeric_limits<float>::denorm_min();
    const float largest = std::numeric_limits<float>::max();
    // Down means towards minus infinity: a double just above 1 gives 1, one just below -1 gives
    // the next float beyond -1. Thus 1e300 gives the largest float, while -1e300 has only minus
    // infinity below it.
    const std::pair<double, float> cases[] = {{1.0, 1.0F}, {std::nextafter(1.0, 0.0), std::nextafter(1.0F, 0.0F)},
        {std::nextafter(1.0, 2.0), 1.0F}, {-std::nextafter(1.0, 2.0), std::nextafter(-1.0F, -2.0F)}, {tiny, 0.0F},
        {-tiny, -least}, {-0.0, -0.0F}, {1e300, largest}, {-1e300, -INFINITY}, {INFINITY, INFINITY},
        {-INFINITY, -INFINITY}};
    for (const auto& [value, below] : cases) {
        EXPECT_EQ(FloatBelow(value), below) << value;
        // 0.0 and -0.0 compare equal, so the sign needs a check of its own.
        EXPECT_EQ(std::signbit(FloatBelow(value)), std::signbit(below)) << value;
    }
    EXPECT_TRUE(std::isnan(FloatBelow(NAN)));

    // Doubles of every magnitude, the floats' subnormals and the ends of their range among them, against the
    // nearest float stepped down where it is above, in the default mode; the same bits in every mode.
    std::mt19937_64 generator(3);
    std::vector<std::pair<double, float>> expected;
    for (int index = 0; index < 20000; ++index) {
        // The exponents reach past both ends of the floats, whose least subnormal is 2^-149 and
        // whose finite values stay below 2^128.
        const double magnitude = std::ldexp(
            std::uniform_real_distribution(1.0, 2.0)(generator), std::uniform_int_distribution(-160, 130)(generator));
        const double value = index % 2 == 0 ? magnitude : -magnitude;
        float nearest = static_cast<float>(value);
        if (static_cast<double>(nearest) > value) {
            nearest = std::nextafter(nearest, -INFINITY);
        }
        expected.emplace_back(value, nearest);
    }
    ForEachFloatingPointMode([&](const CFloatingPointMode& mode) {
        // Bits are compared because a mode that treats subnormals as zero would let a subnormal
        // equal 0.
        const auto wrong = std::ranges::find_if(expected, [](const auto& pair) {
            return std::bit_cast<std::uint32_t>(FloatBelow(pair.first)) != std::bit_cast<std::uint32_t>(pair.second);
        });
        // The message is evaluated only on failure, so the end iterator is not dereferenced.
        EXPECT_EQ(wrong, expected.end()) << mode.Name << ": " << wrong->first;
    });
}

TEST(FloatingPoint, TellsSubnormalsFromTheBitsInEveryMode)
{
    ForEachFloatingPointMode([](const CFloatingPointMode& mode) {
        EXPECT_TRUE(IsSubnormal(std::numeric_limits<double>::denorm_min())) << mode.Name;
        EXPECT_TRUE(IsSubnormal(-std::numeric_limits<float>::denorm_min())) << mode.Name;
        // As a double, 2^-149 is a normal number.
        EXPECT_FALSE(IsSubnormal(static_cast<double>(std::numeric_limits<float>::denorm_min()))) << mode.Name;
        EXPECT_FALSE(IsSubnormal(0.0F)) << mode.Name;
        EXPECT_FALSE(IsSubnormal(std::numeric_limits<float>::min())) << mode.Name;
        // The first query answers for one flag alone, the second for either.
        EXPECT_EQ(AreDenormalsZero(), (mode.Flags & DenormalsAreZero) != 0) << mode.Name;
        EXPECT_EQ(AreSubnormalsZeroOrFlushed(), mode.Flags != 0) << mode.Name;
    });
}

} // namespace Testing
