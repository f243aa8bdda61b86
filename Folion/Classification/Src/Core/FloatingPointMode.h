#pragma once

#include <bit>
#include <cstdint>

#include <xmmintrin.h>

namespace Folion {

// A host calls in its own floating-point mode, which the module leaves as it is. Code that gives a plain form's bits
// in another way must give them in that mode too.

// Whether the calling thread reads subnormal operands as zeros (bit 6 of MXCSR), in comparisons and conversions as
// in arithmetic.
inline bool AreDenormalsZero()
{
    return (_mm_getcsr() & 0x0040U) != 0;
}

// From the bits alone, whatever the mode.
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

} // namespace Folion
