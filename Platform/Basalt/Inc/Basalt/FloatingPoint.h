#pragma once

#include <bit>
#include <cstdint>

#include <xmmintrin.h>

namespace Bsl {

// A host calls in its own floating-point mode, which the libraries leave as it is. Code that gives a plain form's
// bits in another way must give them in that mode too; what these functions give depends on the bits alone.

// Whether the calling thread reads subnormal operands as zeros (bit 6 of MXCSR), in comparisons and conversions as
// in arithmetic.
inline bool AreDenormalsZero()
{
    return (_mm_getcsr() & 0x0040U) != 0;
}

// Whether the calling thread reads subnormal operands as zeros or flushes subnormal results to zero (bit 15).
inline bool AreSubnormalsZeroOrFlushed()
{
    return (_mm_getcsr() & 0x8040U) != 0;
}

// The bits of the calling thread's mode that decide the float a double narrows to: its rounding (bits 13 and 14), its
// flushing of subnormal results and its reading of subnormal operands as zeros.
inline unsigned NarrowingMode()
{
    return _mm_getcsr() & 0xe040U;
}

inline bool IsSubnormal(double value)
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    return (bits & 0x7ff0000000000000) == 0 && (bits & 0x000fffffffffffff) != 0;
}
inline bool IsSubnormal(float value)
{
    const auto bits = std::bit_cast<std::uint32_t>(value);
    return (bits & 0x7f800000U) == 0 && (bits & 0x007fffffU) != 0;
}

struct CFloatBits {
    std::uint32_t Bits;
    // Whether the float is the value itself.
    bool IsExact;
};

// The bits of the largest float that is not above the value, the magnitude cut to a float's bits and raised by one
// below zero where bits were lost; a quiet NaN for a value that is not a number. Neither the rounding nor the flushing
// of a mode moves it.
inline CFloatBits FloatBitsBelow(double value)
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const std::uint32_t sign = static_cast<std::uint32_t>(bits >> 32) & 0x80000000U;
    const std::uint64_t magnitude = bits & 0x7fffffffffffffff;
    constexpr std::uint64_t mantissaBits = (std::uint64_t{1} << 52) - 1;
    if (magnitude >= 0x7ff0000000000000) {
        return {sign | (magnitude == 0x7ff0000000000000 ? 0x7f800000U : 0x7fc00000U), true};
    }
    // The float's biased exponent.
    const int exponent = static_cast<int>(magnitude >> 52) - (1023 - 127);
    std::uint32_t cut = 0x7f7fffff;
    std::uint64_t lost = 1;
    if (exponent >= 1 && exponent < 255) {
        cut = static_cast<std::uint32_t>(exponent) << 23 | static_cast<std::uint32_t>((magnitude & mantissaBits) >> 29);
        lost = magnitude & ((std::uint64_t{1} << 29) - 1);
    } else if (exponent < 1) {
        // A subnormal float, or 0: the significand in units of the least float.
        const std::uint64_t significand = (magnitude & mantissaBits) | (magnitude >> 52 != 0 ? mantissaBits + 1 : 0);
        const int shift = 30 - exponent;
        cut = shift < 64 ? static_cast<std::uint32_t>(significand >> shift) : 0;
        lost = shift < 64 ? significand & ((std::uint64_t{1} << shift) - 1) : significand;
    }
    return {sign | (cut + static_cast<std::uint32_t>(sign != 0 && lost != 0)), lost == 0};
}

// The largest float that is not above the value, so that a float is above the value exactly when it is above that
// float. A value that is not a number stays one.
inline float FloatBelow(double value)
{
    return std::bit_cast<float>(FloatBitsBelow(value).Bits);
}

} // namespace Bsl
