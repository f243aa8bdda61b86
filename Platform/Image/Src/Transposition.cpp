/*
 * Transposes an image, so that row y of the source becomes column y of the result, and registers
 * two transformers for it. The general one chooses by format: bilevel images go through a table of
 * RLE lines, others are copied in bands of rows. Either way the converter gets the transposition
 * after the result is filled.
 */
#include "BwImage.h"
#include "Transformer.h"

namespace Image {

namespace {

CImageInfo transposed(const CImageInfo& info)
{
    // The resolutions swap with the sides: 300 x 200 at 100 by 50 becomes 200 x 300 at 50 by 100.
    return {info.Height, info.Width, info.YResolution, info.XResolution};
}

CPtr<IImage> transposeBilevel(const IImage& image, ICompoundCoordinatesConverter* converter)
{
    const CImageInfo& info = image.GetInfo();
    const CPtr<const IRLEImageReader> reader = image.GetRleReader();
    CLineTable lines(info.Height);
    for (int y = 0; y < info.Height; ++y) {
        lines.SetLine(y, CRleLine(*reader, y).Get());
    }
    CPtr<IImage> result = CreateImageFromTable(transposed(info), lines.Transposed(info.Rect()));
    AppendMap(converter, {.IsTransposing = true});
    return result;
}

// A band of rows at a time, which stays in the cache while its columns are written.
template<int Depth>
void transposePixels(const IImage& image, IImage& result)
{
    constexpr int bandHeight = 64;
    const CImageInfo& info = image.GetInfo();
    const CPtr<const IPixelImageReader> reader = image.GetPixelReader();
    const int lineSize = info.Width * Depth;
    CArray<std::uint8_t> band(std::min(bandHeight, info.Height) * lineSize);
    for (int top = 0; top < info.Height; top += bandHeight) {
        // The last band may be shorter: 150 rows go as 64, 64 and 22.
        const int height = std::min(bandHeight, info.Height - top);
        std::uint8_t* const rows = band.GetPtr();
        for (int y = 0; y < height; ++y) {
            std::copy_n(CPixelLine(*reader, top + y).Get(), lineSize, rows + y * lineSize);
        }
        // Each band fills just pixels top to top + height - 1 of result row x, so what earlier
        // bands wrote there must survive. With Depth 3, top 64 and y 2, the pixel starts at byte
        // 198.
        WritePixelLines(result, [=](int x, std::uint8_t* to) {
            for (int y = 0; y < height; ++y) {
                std::copy_n(rows + y * lineSize + x * Depth, Depth, to + (top + y) * Depth);
            }
        });
    }
}

CPtr<IImage> transpose(const IImage& image, ICompoundCoordinatesConverter* converter)
{
    if (image.GetFormat() == TInternalImageFormat::Bilevel) {
        return transposeBilevel(image, converter);
    }
    CPtr<IImage> result = CreateBlankImage(image.GetFormat(), transposed(image.GetInfo()));
    (image.GetFormat() == TInternalImageFormat::Gray ? transposePixels<1> : transposePixels<3>)(image, *result);
    AppendMap(converter, {.IsTransposing = true});
    return result;
}

const CClassRegistration registrations[] = {
    RegisterClass<CTransformer<IParams, transpose>>(L"Image.TranspositionImageTransformer"),
    RegisterClass<CTransformer<IParams, transposeBilevel>>(L"Image.BWImageTransposingTransformer"),
};

} // namespace

} // namespace Image
