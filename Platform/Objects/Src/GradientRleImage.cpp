/*
 * Turns a gray image into a bilevel one whose black strokes mark where the gradient in one
 * direction reaches GradientThreshold, and keeps the sum of gradients under each stroke. The
 * constructor writes a stroke and its record together, so the records of a row stand in the order
 * of its strokes. GetLine finds them through lineStarts.
 */
#include <Folion/Objects/GradientRleImage.h>
#include <Image/Lines.h>

namespace Folion {

using namespace Image;

std::span<const CGradientRleImageStrokeData> CGradientRleImageData::GetLine(int y) const
{
    RequireIndex(y, Height());
    // A row's records end where those of the next begin, so a row without strokes gives an empty
    // span.
    return {records.GetPtr() + lineStarts[y], static_cast<std::size_t>(lineStarts[y + 1] - lineStarts[y])};
}

namespace {

// The magnitudes of one row's gradients.
void rowGradients(const IGrayImageReader& reader, int y, int height, TGradientDirection direction, CArray<int>& to)
{
    const int width = to.Size();
    if (direction == TGradientDirection::Horizontal) {
        const CPixelLine line(reader, y);
        const std::uint8_t* pixels = line.Get();
        for (int x = 0; x < width; ++x) {
            // At either end the pixel itself replaces the missing neighbour: 10, 10, 200 gives 0,
            // 190, 190.
            to[x] = std::abs(pixels[std::min(x + 1, width - 1)] - pixels[std::max(x - 1, 0)]);
        }
        return;
    }
    const CPixelLine above(reader, std::max(y - 1, 0));
    const CPixelLine below(reader, std::min(y + 1, height - 1));
    for (int x = 0; x < width; ++x) {
        to[x] = std::abs(below.Get()[x] - above.Get()[x]);
    }
}

} // namespace

CGradientRleImage::CGradientRleImage(const IImage& grayImage, TGradientDirection direction) :
    image(CreateBlankImage(TInternalImageFormat::Bilevel, grayImage.GetInfo())), data(New<CGradientRleImageData>())
{
    const CImageInfo& info = grayImage.GetInfo();
    const CPtr<const IGrayImageReader> reader = grayImage.GetGrayReader();
    CArray<int> gradients(info.Width);
    WriteRleLines(*image, [&](int y, CRleStroke* to) {
        rowGradients(*reader, y, info.Height, direction, gradients);
        for (int x = 0; x < info.Width;) {
            if (gradients[x] < GradientThreshold) {
                ++x;
                continue;
            }
            const int start = x;
            int sum = 0;
            for (; x < info.Width && gradients[x] >= GradientThreshold; ++x) {
                sum += gradients[x];
            }
            *to++ = {start, x};
            data->records.Add({sum});
        }
        // Added for rows without strokes too, since GetLine reads entry y + 1 as the end of row y.
        data->lineStarts.Add(data->records.Size());
        return EndLine(to);
    });
}

} // namespace Folion
