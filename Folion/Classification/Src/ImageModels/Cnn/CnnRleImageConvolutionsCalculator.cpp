#include "CnnRleImageConvolutionsCalculator.h"
#include "FloatArrays.h"
#include "InstructionSets.h"

#include <immintrin.h>

namespace Folion::CNN {

CRleImageConvolutionsCalculator::CRleImageConvolutionsCalculator(
    const CMatrix3& kernels, CSize imageSize, bool isSseProhibited) :
    kernels(kernels), imageSize(imageSize), isSseProhibited(isSseProhibited), output(0, 0, 0, !isSseProhibited)
{
    const int k = kernels.Rows();
    Require(k == kernels.Columns(), {"CNNRleImageConvolutionsCalculator", 41, "the kernels of {} x {} are not square"},
        k, kernels.Columns());
    Require(imageSize.Height >= k, {"CNNRleImageConvolutionsCalculator", 42, "the height {} is below the kernel's {}"},
        imageSize.Height, k);
    Require(imageSize.Width >= k, {"CNNRleImageConvolutionsCalculator", 43, "the width {} is below the kernel's {}"},
        imageSize.Width, k);
    Require(isSseProhibited || kernels.Stride() % 4 == 0,
        {"CNNRleImageConvolutionsCalculator", 47, "the kernels' stride {} is no multiple of 4"}, kernels.Stride());
    output = CMatrix3(imageSize.Height - k + 1, imageSize.Width - k + 1, kernels.Channels(), !isSseProhibited);
    isWide = !isSseProhibited && output.Stride() % 8 == 0 && CanUseInstructionSet(TInstructionSet::Avx2);
}

CMatrix3 CRleImageConvolutionsCalculator::Calculate(const Image::IImage* image)
{
    const Image::CImageInfo& info = image->GetInfo();
    Require(info.Size() == imageSize,
        {"CNNRleImageConvolutionsCalculator", 62, "the image of {} x {} is not of {} x {}"}, info.Width, info.Height,
        imageSize.Width, imageSize.Height);
    float* values = startImage();
    const CPtr<const Image::IRLEImageReader> reader = CheckCast<const Image::IRLEImageReader>(image->GetRleReader());
    for (int y = 0; y < info.Height; ++y) {
        for (const Image::CRleStroke stroke : reader->GetStrokes(y)) {
            addStroke(values, y, stroke.Start, stroke.End);
        }
        reader->ReleaseLine(y);
    }
    return finishImage();
}

CMatrix3 CRleImageConvolutionsCalculator::Calculate(const CRleImageWithPadding& image)
{
    const CRLEImage& rle = image.GetImage();
    Require(rle.Width() + image.GetLeftPadding() + image.GetRightPadding() == imageSize.Width
            && rle.Height() + image.GetTopPadding() + image.GetBottomPadding() == imageSize.Height,
        {"CNNRleImageConvolutionsCalculator", 84, "the padded image of {} x {} is not of {} x {}"},
        std::int64_t{rle.Width()} + image.GetLeftPadding() + image.GetRightPadding(),
        std::int64_t{rle.Height()} + image.GetTopPadding() + image.GetBottomPadding(), imageSize.Width,
        imageSize.Height);
    float* values = startImage();
    const Image::CRleStroke* stroke = rle.FirstLine();
    for (int row = 0; row < rle.Height(); ++row, ++stroke) {
        for (; !stroke->IsLineEnd(); ++stroke) {
            addStroke(values, image.GetTopPadding() + row, stroke->Start + image.GetLeftPadding(),
                stroke->End + image.GetLeftPadding());
        }
    }
    return finishImage();
}

float* CRleImageConvolutionsCalculator::startImage()
{
    float* values = output.GetPtrRW();
    std::fill_n(values, output.ValuesCount(), 0.f);
    return values;
}

namespace {

// Where the stroke [start, end) changes an output row that a kernel row lays over it: from column X0 on, the
// window first meets a black pixel with kernel columns Lo to Mid - 1 (the first cell gains each of their weights) and
// Mid to Hi - 1 (the cells from X0 on gain one column's weights each); from column end + 1 - k + Lo on, windows stop
// meeting one with kernel columns Lo to Last - 1 (those cells lose them).
struct CStrokeSpan {
    int Lo;
    int Mid;
    int Hi;
    int X0;
    int Last;

    CStrokeSpan(int k, int outputColumns, int start, int end) :
        Lo(std::max(k - end, 0)),
        Mid(std::max(Lo, k - start - 1)),
        Hi(std::min(k, outputColumns - start + k - 1)),
        X0(std::max(start + 1 + Lo - k, 0)),
        Last(std::min(Hi, outputColumns - end + k - 1))
    {}
};

// addStroke's vector form eight lanes at a time, where the processor has them and the stride holds whole groups of
// eight: the same additions and subtractions, value by value, so the same values.
__attribute__((target("avx2"))) void addStrokeWide(
    float* values, const float* kernels, int k, int stride, int rows, int columns, int y, int start, int end)
{
    const CStrokeSpan span(k, columns, start, end);
    for (int outputRow = std::max(y - k + 1, 0); outputRow < std::min(y + 1, rows); ++outputRow) {
        const float* weights = kernels + (k - 1 - (y - outputRow)) * k * stride;
        float* row = values + outputRow * columns * stride;
        float* first = row + span.X0 * stride;
        for (int group = 0; span.Mid > span.Lo && group < stride; group += 8) {
            __m256 sum = _mm256_loadu_ps(first + group);
            for (int s = span.Lo; s < span.Mid; ++s) {
                sum = _mm256_add_ps(sum, _mm256_loadu_ps(weights + s * stride + group));
            }
            _mm256_storeu_ps(first + group, sum);
        }
        for (int index = 0; index < (span.Hi - span.Mid) * stride; index += 8) {
            const __m256 sum =
                _mm256_add_ps(_mm256_loadu_ps(first + index), _mm256_loadu_ps(weights + span.Mid * stride + index));
            _mm256_storeu_ps(first + index, sum);
        }
        if (span.Last > span.Lo) {
            float* leaving = row + (end + 1 - k + span.Lo) * stride;
            for (int index = 0; index < (span.Last - span.Lo) * stride; index += 8) {
                const __m256 difference = _mm256_sub_ps(
                    _mm256_loadu_ps(leaving + index), _mm256_loadu_ps(weights + span.Lo * stride + index));
                _mm256_storeu_ps(leaving + index, difference);
            }
        }
    }
}

} // namespace

// The stroke [start, end) on image row y, for each output row that a kernel row lays over it.
void CRleImageConvolutionsCalculator::addStroke(float* values, int y, int start, int end) const
{
    const int k = kernels.Rows();
    const int stride = output.Stride();
    const int outputColumns = output.Columns();
    if (isWide) {
        return addStrokeWide(values, kernels.GetPtr(), k, stride, output.Rows(), outputColumns, y, start, end);
    }
    const CStrokeSpan span(k, outputColumns, start, end);
    const int lo = span.Lo;
    const int mid = span.Mid;
    const int hi = span.Hi;
    const int last = span.Last;
    for (int outputRow = std::max(y - k + 1, 0); outputRow < std::min(y + 1, output.Rows()); ++outputRow) {
        const float* weights = kernels.Cell(k - 1 - (y - outputRow), 0);
        float* row = values + outputRow * outputColumns * stride;
        float* first = row + span.X0 * stride;
        if (isSseProhibited) {
            for (int s = lo; s < mid; ++s) {
                AddFloatArrays(first, weights + s * stride, stride, first, isSseProhibited);
            }
        } else {
            // The same additions into the first cell, in their order, four lanes at a time in a register.
            for (int group = 0; mid > lo && group < stride; group += 4) {
                __m128 sum = _mm_loadu_ps(first + group);
                for (int s = lo; s < mid; ++s) {
                    sum = _mm_add_ps(sum, _mm_loadu_ps(weights + s * stride + group));
                }
                _mm_storeu_ps(first + group, sum);
            }
        }
        if (hi > mid) {
            AddFloatArrays(first, weights + mid * stride, (hi - mid) * stride, first, isSseProhibited);
        }
        if (last > lo) {
            float* leaving = row + (end + 1 - k + lo) * stride;
            SubtractFloatArrays(leaving, weights + lo * stride, (last - lo) * stride, leaving, isSseProhibited);
        }
    }
}

CMatrix3 CRleImageConvolutionsCalculator::finishImage()
{
    float* values = output.GetPtrRW();
    const int rowLength = output.Columns() * output.Stride();
    for (int row = 0; row < output.Rows(); ++row) {
        AccumulateCells(values + row * rowLength, output.Columns(), output.Stride(), isSseProhibited);
    }
    return output;
}

} // namespace Folion::CNN
