#include "FloatArrays.h"

#include <functional>

#include <xmmintrin.h>

namespace Folion {

namespace {

template<class Operation, class VectorOperation>
void combine(const float* a, const float* b, int count, float* result, bool isSseProhibited, Operation operation,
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

} // namespace

void AddFloatArrays(const float* a, const float* b, int count, float* result, bool isSseProhibited)
{
    combine(
        a, b, count, result, isSseProhibited, std::plus<float>(), [](__m128 x, __m128 y) { return _mm_add_ps(x, y); });
}

void SubtractFloatArrays(const float* a, const float* b, int count, float* result, bool isSseProhibited)
{
    combine(
        a, b, count, result, isSseProhibited, std::minus<float>(), [](__m128 x, __m128 y) { return _mm_sub_ps(x, y); });
}

void MultiplyFloatArray(float* values, int count, float factor, bool isSseProhibited)
{
    if (isSseProhibited) {
        for (int index = 0; index < count; ++index) {
            values[index] *= factor;
        }
        return;
    }
    const __m128 factors = _mm_set1_ps(factor);
    for (int index = 0; index < count; index += 4) {
        _mm_storeu_ps(values + index, _mm_mul_ps(_mm_loadu_ps(values + index), factors));
    }
}

void AccumulateCells(float* row, int cellsCount, int stride, bool isSseProhibited)
{
    // Each sum needs the one before it, so the cells go strictly one after the other.
    for (int cell = 1; cell < cellsCount; ++cell) {
        float* current = row + cell * stride;
        AddFloatArrays(current, current - stride, stride, current, isSseProhibited);
    }
}

} // namespace Folion
