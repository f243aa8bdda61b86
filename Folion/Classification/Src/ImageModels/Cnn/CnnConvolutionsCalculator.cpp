#include "CnnConvolutionsCalculator.h"
#include "InstructionSets.h"

#include <algorithm>

#include <immintrin.h>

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

// The four lane sums of a run joined as (0 + 2) + (1 + 3).
float joinLanes(__m128 sums)
{
    const __m128 pairs = _mm_add_ps(sums, _mm_movehl_ps(sums, sums));
    return _mm_cvtss_f32(_mm_add_ss(pairs, _mm_shuffle_ps(pairs, pairs, 1)));
}

// Four running sums, one per lane.
float vectorDotProduct(const float* input, const float* kernel, int count)
{
    __m128 sums = _mm_setzero_ps();
    for (int index = 0; index < count; index += 4) {
        sums = _mm_add_ps(sums, _mm_mul_ps(_mm_loadu_ps(input + index), _mm_loadu_ps(kernel + index)));
    }
    return joinLanes(sums);
}

// The lane sums of four kernels, each joined as joinLanes joins it, into a vector of the four results.
__m128 joinLanes(__m128 first, __m128 second, __m128 third, __m128 fourth)
{
    // Lane n of each vector becomes vector n.
    _MM_TRANSPOSE4_PS(first, second, third, fourth);
    return _mm_add_ps(_mm_add_ps(first, third), _mm_add_ps(second, fourth));
}

// The vector form of 4 x Groups kernels of size k at one cell: the sums of vectorDotProduct, row by row, in the same
// order. Side by side, the kernels share the loads of the input, and their chains of additions overlap.
template<int Groups>
void vectorConvolutions(
    const float* input, std::ptrdiff_t inputPitch, const float* const* kernels, int k, int runLength, float* results)
{
    constexpr int Count = 4 * Groups;
    __m128 totals[Groups];
    std::fill_n(totals, Groups, _mm_setzero_ps());
    for (int r = 0; r < k; ++r) {
        const float* inputRun = input + r * inputPitch;
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(r) * runLength;
        __m128 sums[Count];
        std::fill_n(sums, Count, _mm_setzero_ps());
        for (int index = 0; index < runLength; index += 4) {
            const __m128 values = _mm_loadu_ps(inputRun + index);
            for (int q = 0; q < Count; ++q) {
                sums[q] = _mm_add_ps(sums[q], _mm_mul_ps(values, _mm_loadu_ps(kernels[q] + at + index)));
            }
        }
        for (int group = 0; group < Groups; ++group) {
            const __m128* four = sums + 4 * group;
            totals[group] = _mm_add_ps(totals[group], joinLanes(four[0], four[1], four[2], four[3]));
        }
    }
    for (int group = 0; group < Groups; ++group) {
        _mm_storeu_ps(results + 4 * group, totals[group]);
    }
}

// The vector form of 2 x Pairs kernels with twice the width where the processor has it, to the same bits as
// vectorConvolutions: the four lane sums of two kernels share a register, one kernel in each half, and the products
// and additions stay apart (no fused multiply-add). The kernels are laid out as pairKernels lays them out.
template<int Pairs>
__attribute__((target("avx2"))) void wideConvolutions(
    const float* input, std::ptrdiff_t inputPitch, const float* paired, int k, int runLength, float* results)
{
    __m128 totals[Pairs / 2];
    std::fill_n(totals, Pairs / 2, _mm_setzero_ps());
    for (int r = 0; r < k; ++r) {
        const float* inputRun = input + r * inputPitch;
        __m256 sums[Pairs];
        std::fill_n(sums, Pairs, _mm256_setzero_ps());
        for (int index = 0; index < runLength; index += 4, paired += 8 * Pairs) {
            const __m256 values = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(inputRun + index));
            for (int pair = 0; pair < Pairs; ++pair) {
                sums[pair] = _mm256_add_ps(sums[pair], _mm256_mul_ps(values, _mm256_loadu_ps(paired + 8 * pair)));
            }
        }
        for (int four = 0; four < Pairs / 2; ++four) {
            const __m256 first = sums[2 * four];
            const __m256 second = sums[2 * four + 1];
            totals[four] = _mm_add_ps(totals[four],
                joinLanes(_mm256_castps256_ps128(first), _mm256_extractf128_ps(first, 1),
                    _mm256_castps256_ps128(second), _mm256_extractf128_ps(second, 1)));
        }
    }
    for (int four = 0; four < Pairs / 2; ++four) {
        _mm_storeu_ps(results + 4 * four, totals[four]);
    }
}

// Blocks of sixteen kernels, then one of eight where eight are left, as wideConvolutions reads them: row by row and
// four-value group by group, the groups of the block's kernels one after another. A block of kernels from the n-th
// on starts at n x k x runLength.
CArray<float> pairKernels(const CArray<const float*>& kernels, int k, int runLength)
{
    CArray<float> paired;
    paired.SetBufferSize(kernels.Size() / 8 * 8 * k * runLength);
    for (int first = 0; first + 8 <= kernels.Size();) {
        const int last = first + (first + 16 <= kernels.Size() ? 16 : 8);
        for (int r = 0; r < k; ++r) {
            for (int index = 0; index < runLength; index += 4) {
                for (int kernel = first; kernel < last; ++kernel) {
                    const float* group = kernels[kernel] + r * runLength + index;
                    for (int lane = 0; lane < 4; ++lane) {
                        paired.Add(group[lane]);
                    }
                }
            }
        }
        first = last;
    }
    return paired;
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
    isUniform = std::ranges::all_of(alignedKernels, [&](const CMatrix3& kernel) { return kernel.Rows() == k; });
    kernelValues.SetBufferSize(alignedKernels.Size());
    for (const CMatrix3& kernel : alignedKernels) {
        kernelValues.Add(kernel.GetPtr());
    }
    if (!isSseProhibited && isUniform && CanUseInstructionSet(TInstructionSet::Avx2)) {
        pairedKernels = pairKernels(kernelValues, k, k * alignedKernels.First().Stride());
    }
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
    const int count = alignedKernels.Size();
    const int k = first.Rows();
    const int runLength = k * input.Stride();
    const std::ptrdiff_t pitch = static_cast<std::ptrdiff_t>(inputColumns) * input.Stride();
    const int inEights = isSseProhibited || !isUniform ? 0 : count / 8 * 8;
    const int inFours = isSseProhibited || !isUniform ? 0 : count / 4 * 4;
    for (int row = 0; row < output.Rows(); ++row) {
        for (int column = 0; column < output.Columns(); ++column) {
            float* cell = values + (row * output.Columns() + column) * output.Stride();
            const float* window = input.Cell(row, column);
            int kernel = 0;
            if (!pairedKernels.IsEmpty()) {
                const auto wide = [&](int from) { return pairedKernels.GetPtr() + from * k * runLength; };
                for (; kernel + 16 <= inEights; kernel += 16) {
                    wideConvolutions<8>(window, pitch, wide(kernel), k, runLength, cell + kernel);
                }
                for (; kernel < inEights; kernel += 8) {
                    wideConvolutions<4>(window, pitch, wide(kernel), k, runLength, cell + kernel);
                }
            }
            for (; kernel < inEights; kernel += 8) {
                vectorConvolutions<2>(window, pitch, kernelValues.GetPtr() + kernel, k, runLength, cell + kernel);
            }
            for (; kernel < inFours; kernel += 4) {
                vectorConvolutions<1>(window, pitch, kernelValues.GetPtr() + kernel, k, runLength, cell + kernel);
            }
            for (; kernel < count; ++kernel) {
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
