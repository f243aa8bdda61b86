#include "FloatArrays.h"

#include <xmmintrin.h>

namespace Folion {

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
    if (isSseProhibited) {
        for (int cell = 1; cell < cellsCount; ++cell) {
            float* current = row + cell * stride;
            AddFloatArrays(current, current - stride, stride, current, isSseProhibited);
        }
        return;
    }
    // The running sum of four lanes stays in a register rather than going through memory from cell to cell.
    for (int group = 0; group < stride; group += 4) {
        __m128 sum = _mm_loadu_ps(row + group);
        for (int cell = 1; cell < cellsCount; ++cell) {
            float* current = row + cell * stride + group;
            sum = _mm_add_ps(_mm_loadu_ps(current), sum);
            _mm_storeu_ps(current, sum);
        }
    }
}

} // namespace Folion
