/*
 * Converts images of the three formats to gray or to bilevel and keeps their size and resolutions.
 * Gray is painted from strokes or computed from colours; bilevel comes from gray bytes put through
 * ThresholdLine, so a colour image first becomes a whole gray one. An image already in the target
 * format is copied.
 */
#include "BwImage.h"
#include "Transformer.h"

namespace Image {

namespace {

struct CColorityConversionParams final : IColorityConversionParams {
    std::uint8_t Threshold = 127;

    void SetThreshold(std::uint8_t threshold) override { Threshold = threshold; }
};

// The opposite of the luma with the weights 0.299, 0.587 and 0.114, rounded.
void darknessOfColors(const std::uint8_t* from, int width, std::uint8_t* to)
{
    for (int x = 0; x < width; ++x, from += 3) {
        // The weights add up to 32768, so the shift by 15 divides by their sum and 16384 rounds to
        // nearest. White gives 255 - 255 = 0, and pure red gives 255 - 76 = 179; the result always
        // fits a byte.
        to[x] = static_cast<std::uint8_t>(255 - ((9798 * from[2] + 19235 * from[1] + 3735 * from[0] + 16384) >> 15));
    }
}

CPtr<IImage> toGray(const IImage& image, const CColorityConversionParams&, ICompoundCoordinatesConverter*)
{
    const CImageInfo& info = image.GetInfo();
    CPtr<IImage> gray = CreateBlankImage(TInternalImageFormat::Gray, info);
    if (image.GetFormat() == TInternalImageFormat::Bilevel) {
        const CPtr<const IRLEImageReader> reader = image.GetRleReader();
        // PaintLine touches only black pixels; the white ones are the zeros that the blank image
        // already put into the line buffer.
        WritePixelLines(*gray, [&](int y, std::uint8_t* to) { PaintLine(CRleLine(*reader, y).Get(), to); });
    } else if (image.GetFormat() == TInternalImageFormat::Color) {
        const CPtr<const IRGBImageReader> reader = image.GetRgbReader();
        WritePixelLines(
            *gray, [&](int y, std::uint8_t* to) { darknessOfColors(CPixelLine(*reader, y).Get(), info.Width, to); });
    } else {
        CopyPixels(image, {}, *gray);
    }
    return gray;
}

CPtr<IImage> toBilevel(const IImage& image, const CColorityConversionParams& params, ICompoundCoordinatesConverter*)
{
    const CImageInfo& info = image.GetInfo();
    CPtr<IImage> bilevel = CreateBlankImage(TInternalImageFormat::Bilevel, info);
    // The threshold plays no part here, as the pixels are already black or white.
    if (image.GetFormat() == TInternalImageFormat::Bilevel) {
        CopyPixels(image, {}, *bilevel);
        return bilevel;
    }
    // The gray image made from colours is a temporary, and the reader alone keeps it alive while
    // the lines are written.
    const CPtr<const IGrayImageReader> reader = image.GetFormat() == TInternalImageFormat::Gray
        ? image.GetGrayReader()
        : toGray(image, params, nullptr)->GetGrayReader();
    WriteRleLines(*bilevel, [&](int y, CRleStroke* to) {
        return ThresholdLine(CPixelLine(*reader, y).Get(), info.Width, params.Threshold, to);
    });
    return bilevel;
}

const CClassRegistration registrations[] = {
    RegisterClass<CColorityConversionParams>(L"Image.ColorityConversionParams"),
    RegisterClass<CTransformer<CColorityConversionParams, toGray>>(L"Image.ColorityConversionToGrayTransformer"),
    RegisterClass<CTransformer<CColorityConversionParams, toBilevel>>(L"Image.ColorityConversionToRLETransformer"),
};

} // namespace

} // namespace Image
