#include "CpuMathEngine.h"

#include <algorithm>
#include <cmath>

namespace Lattix {

void CCpuMathEngine::MultiplyMatrixByMatrix(int batchSize, CFloatHandle first, int firstHeight, int firstWidth,
    CFloatHandle second, int secondWidth, CFloatHandle result, int resultBufferSize)
{
    Bsl::Require(batchSize >= 0 && firstHeight >= 0 && firstWidth >= 0 && secondWidth >= 0,
        "a batch of {} products of {} x {} by {} columns", batchSize, firstHeight, firstWidth, secondWidth);
    const std::size_t resultSize = static_cast<std::size_t>(batchSize) * firstHeight * secondWidth;
    Bsl::Require(resultSize <= static_cast<std::size_t>(resultBufferSize), "{} products need {} floats, not {}",
        batchSize, resultSize, resultBufferSize);
    const float* left = first.Address();
    const float* right = second.Address();
    float* out = result.Address();
    for (int item = 0; item < batchSize; ++item) {
        for (int row = 0; row < firstHeight; ++row) {
            const float* leftRow = left + static_cast<std::ptrdiff_t>(row) * firstWidth;
            for (int column = 0; column < secondWidth; ++column) {
                float sum = 0;
                for (int k = 0; k < firstWidth; ++k) {
                    sum += leftRow[k] * right[static_cast<std::ptrdiff_t>(k) * secondWidth + column];
                }
                *out++ = sum;
            }
        }
        left += static_cast<std::ptrdiff_t>(firstHeight) * firstWidth;
        right += static_cast<std::ptrdiff_t>(firstWidth) * secondWidth;
    }
}

void CCpuMathEngine::MatrixLogSumExpByRows(
    CFloatHandle matrix, int height, int width, CFloatHandle result, int resultSize)
{
    Bsl::Require(height >= 0 && width > 0 && height <= resultSize, "the log-sum-exp of a {} x {} matrix into {} floats",
        height, width, resultSize);
    for (int row = 0; row < height; ++row) {
        const float* values = matrix.Address() + static_cast<std::ptrdiff_t>(row) * width;
        // Shifted by the largest value, so that no exponent is positive.
        const float largest = *std::max_element(values, values + width);
        if (std::isinf(largest)) {
            result.Address()[row] = largest;
            continue;
        }
        float sum = 0;
        for (int column = 0; column < width; ++column) {
            sum += std::exp(values[column] - largest);
        }
        result.Address()[row] = largest + std::log(sum);
    }
}

} // namespace Lattix
