#include "CnnConvolutionsCalculator.h"

#include <xmmintrin.h>

namespace Folion::CNN {

namespace {

int kernelSizeOf(const CArray<CMatrix3>& kernels)
{
    Require(!kernels.IsEmpty(), {"CNNConvolutionsCalculator", 30, "there are no kernels"});
    return kernels.First().Rows();
}

CMatrix3 rotated(const CMatrix3& kernel)
{
    CMatrix3 result(kernel.Rows(), kernel.Columns(), kernel.Channels(), kernel.Stride() != kernel.Channels());
    float* values = result.GetPtrRW();
    const int cells = kernel.CellsCount();
    for (int cell = 0; cell < cells; ++cell) {
        std::copy_n(
            kernel.GetPtr() + cell * kernel.Stride(), kernel.Stride(), values + (cells - 1 - cell) * kernel.Stride());
    }
    return result;
}

float dotProduct(const float* input, const float* kernel, int count)
{
    float sum = 0;
    for (int index = 0; index < count; ++index) {
        sum += input[index] * kernel[index];
    }
    return sum;
}

// Four running sums, one per lane, joined as (0 + 2) + (1 + 3).
float vectorDotProduct(const float* input, const float* kernel, int count)
{
    __m128 sums = _mm_setzero_ps();
    for (int index = 0; index < count; index += 4) {
        sums = _mm_add_ps(sums, _mm_mul_ps(_mm_loadu_ps(input + index), _mm_loadu_ps(kernel + index)));
    }
    const __m128 pairs = _mm_add_ps(sums, _mm_movehl_ps(sums, sums));
    return _mm_cvtss_f32(_mm_add_ss(pairs, _mm_shuffle_ps(pairs, pairs, 1)));
}

} // namespace

CConvolutionsCalculator::CConvolutionsCalculator(
    const CArray<CMatrix3>& kernels, int inputRows, int inputColumns, bool isSseProhibited) :
    inputRows(inputRows),
    inputColumns(inputColumns),
    isSseProhibited(isSseProhibited),
    output(0, 0, 0, !isSseProhibited)
{
    const int k = kernelSizeOf(kernels);
    alignedKernels.SetBufferSize(kernels.Size());
    for (const CMatrix3& kernel : kernels) {
        alignedKernels.Add(rotated(kernel));
    }
    Require(inputColumns >= k, {"CNNConvolutionsCalculator", 37, "{} columns are fewer than the kernel's {}"},
        inputColumns, k);
    Require(inputRows >= k, {"CNNConvolutionsCalculator", 38, "{} rows are fewer than the kernel's {}"}, inputRows, k);
    output = CMatrix3(inputRows - k + 1, inputColumns - k + 1, kernels.Size(), !isSseProhibited);
}

CMatrix3 CConvolutionsCalculator::Calculate(const CMatrix3& input)
{
    const CMatrix3& first = alignedKernels.First();
    Require(input.Rows() == inputRows, {"CNNConvolutionsCalculator", 51, "{} rows are not the {} expected"},
        input.Rows(), inputRows);
    Require(input.Columns() == inputColumns, {"CNNConvolutionsCalculator", 52, "{} columns are not the {} expected"},
        input.Columns(), inputColumns);
    Require(input.Stride() == first.Stride(),
        {"CNNConvolutionsCalculator", 53, "{} values per cell meet kernels of {}"}, input.Stride(), first.Stride());
    Require(first.Channels() <= input.Channels(), "kernels of {} channels meet an input of {}", first.Channels(),
        input.Channels());
    float* values = output.GetPtrRW();
    for (int row = 0; row < output.Rows(); ++row) {
        for (int column = 0; column < output.Columns(); ++column) {
            float* cell = values + (row * output.Columns() + column) * output.Stride();
            for (int kernel = 0; kernel < alignedKernels.Size(); ++kernel) {
                cell[kernel] = convolve(input, row, column, alignedKernels[kernel]);
            }
        }
    }
    return output;
}

float CConvolutionsCalculator::convolve(const CMatrix3& input, int row, int column, const CMatrix3& kernel) const
{
    const int k = kernel.Rows();
    const int runLength = k * input.Stride();
    float total = 0;
    for (int r = 0; r < k; ++r) {
        const float* inputRun = input.Cell(row + r, column);
        const float* kernelRun = kernel.Cell(r, 0);
        total += isSseProhibited ? dotProduct(inputRun, kernelRun, runLength)
                                 : vectorDotProduct(inputRun, kernelRun, runLength);
    }
    return total;
}

} // namespace Folion::CNN
