#pragma once

#include <cmath>
#include <cstddef>

namespace Lattix::Kernels {

// The logistic function as the layers define it: float arithmetic and the C library's exponential.
inline float Sigmoid(float value)
{
    return 1 / (1 + std::exp(-value));
}

// Sigmoid of each of count values, with exactly its bits for every float, NaN included, on every instruction set.
// The output may be the input itself.
void ApplySigmoid(const float* from, float* to, std::size_t count);

} // namespace Lattix::Kernels
