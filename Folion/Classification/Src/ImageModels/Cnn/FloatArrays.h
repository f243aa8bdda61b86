#pragma once

#include <functional>

#include <xmmintrin.h>

// The row arithmetic of the module's own network, in two forms. The scalar form computes exactly `count` values in
// ascending order. The vector form computes ceil(count / 4) groups of four values, reading and writing whole groups,
// so the arrays must hold that many; the network's matrices do when they are made for it. A result may be the first
// operand; otherwise the arrays must not overlap. The layers call these once per cell, on a few values: they are
// inline, so that the call costs no more than the arithmetic.
namespace Folion {

namespace FloatArrays {

template<class Operation, class VectorOperation>
inline void Combine(const float* a, const float* b, int count, float* result, bool isSseProhibited, Operation operation,
    VectorOperation vectorOperation)
{
    if (isSseProhibited) {
        for (int index = 0; index < count; ++index) {
            result[index] = operation(a[index], b[index]);
        }
        return;
    }
    for (int index = 0; index < count; index += 4) {
        _mm_storeu_ps(result + index, vectorOperation(_mm_loadu_ps(a + index), _mm_loadu_ps(b + index)));
    }
}

} // namespace FloatArrays

inline void AddFloatArrays(const float* a, const float* b, int count, float* result, bool isSseProhibited)
{
    FloatArrays::Combine(
        a, b, count, result, isSseProhibited, std::plus<float>(), [](__m128 x, __m128 y) { return _mm_add_ps(x, y); });
}

inline void SubtractFloatArrays(const float* a, const float* b, int count, float* result, bool isSseProhibited)
{
    FloatArrays::Combine(
        a, b, count, result, isSseProhibited, std::minus<float>(), [](__m128 x, __m128 y) { return _mm_sub_ps(x, y); });
}

void MultiplyFloatArray(float* values, int count, float factor, bool isSseProhibited);

// Turns the cells of a row into running sums: cell x += cell x - 1, for x from 1 up. A cell is `stride` values,
// which the vector form needs to be a multiple of four.
void AccumulateCells(float* row, int cellsCount, int stride, bool isSseProhibited);

} // namespace Folion
