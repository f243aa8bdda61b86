#include "CnnRleImageConvolutionsCalculator.h"
#include "FloatArrays.h"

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

// The stroke [start, end) on image row y. For each output row that a kernel row lays over it, the columns where the
// window first meets a black pixel with kernel column s gain that column's weights, and those where it stops lose them.
void CRleImageConvolutionsCalculator::addStroke(float* values, int y, int start, int end) const
{
    const int k = kernels.Rows();
    const int stride = output.Stride();
    const int outputColumns = output.Columns();
    const int lo = std::max(k - end, 0);
    const int mid = std::max(lo, k - start - 1);
    const int hi = std::min(k, outputColumns - start + k - 1);
    const int x0 = std::max(start + 1 + lo - k, 0);
    const int last = std::min(hi, outputColumns - end + k - 1);
    for (int outputRow = std::max(y - k + 1, 0); outputRow < std::min(y + 1, output.Rows()); ++outputRow) {
        const float* weights = kernels.Cell(k - 1 - (y - outputRow), 0);
        float* row = values + outputRow * outputColumns * stride;
        float* first = row + x0 * stride;
        if (isSseProhibited) {
            for (int s = lo; s < mid; ++s) {
                AddFloatArrays(first, weights + s * stride, stride, first, isSseProhibited);
            }
        } else {
            // The same additions into the first cell, in their order, four lanes at a time in a register.
            for (int group = 0; group < stride; group += 4) {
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
