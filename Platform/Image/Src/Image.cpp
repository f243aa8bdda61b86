/*
 * Creates images, fills them from plain bytes and turns them back into bytes, and gives IImage its
 * default behaviour. The default readers and writers refuse with an error, so an image class
 * overrides just those of its own format. Code that treats gray and colour alike asks for a pixel
 * reader or writer, which is picked by the format. Bilevel images are kept as run-length lines and
 * the others as rows of pixels, so most functions here branch on the format.
 */
#include "BwImage.h"
#include "PixelImage.h"

#include <Basalt/ObjectFactory.h>
#include <Image/Services.h>

namespace Image {

namespace {

constexpr int DefaultAlignment = 4;

// Callers know this failure as that of a checked cast.
[[noreturn]] void refuseFormat(const IImage& image, const char* wanted)
{
    // This function does not return, which is why the readers and writers below can end with a
    // call to it and have no return statement.
    ThrowInternalError({"Errors", 154, "the image has the format {} and is not {}"}, {image.GetFormat(), wanted});
}

std::size_t bytesPerLine(TInternalImageFormat format, const CImageInfo& info)
{
    // The width is widened first, so that the product is formed in std::size_t and not in int.
    return static_cast<std::size_t>(info.Width) * BytesPerPixel(format);
}

bool holdsLines(std::size_t size, std::size_t lineSize, std::size_t stride, std::size_t count)
{
    // Every row but the last takes a full stride, and the last one only its own bytes. Three rows
    // of 10 bytes at a stride of 16 need 42: (42 - 10) / 2 is 16, which is enough, while 41 bytes
    // give 15. Dividing avoids the overflow that a product of stride and count could have, and a
    // count of 1 is settled before it would divide by zero.
    return count == 0 || (size >= lineSize && (count == 1 || (size - lineSize) / (count - 1) >= stride));
}

class CImageServices final : public IImageServices {
public:
    CPtr<IImage> CreateBwImage(const CImageInfo& info) const override
    {
        return CreateBlankImage(TInternalImageFormat::Bilevel, info);
    }
    CPtr<IImage> CreateBwImage(const CRLEImage& image, int resolution) const override
    {
        return CreateImageFromRle(image, resolution);
    }
    CPtr<IImage> CreateGrayImage(const CImageInfo& info, int alignment) const override
    {
        return CreatePixelImage(TInternalImageFormat::Gray, info, alignment);
    }
    CPtr<IImage> CreateColorImage(const CImageInfo& info, int alignment) const override
    {
        return CreatePixelImage(TInternalImageFormat::Color, info, alignment);
    }
    CRLEImage GetRleImage(const IImage& image) const override
    {
        // The qualified name is needed: inside the class the plain one would find this method and
        // not the function of the namespace.
        return Image::GetRleImage(image, image.GetInfo().Rect());
    }
};

const auto registration = RegisterClass<CImageServices>(L"Image.ImageServices");

} // namespace

CPtr<const IRLEImageReader> IImage::GetRleReader() const
{
    refuseFormat(*this, "bilevel");
}

CPtr<const IGrayImageReader> IImage::GetGrayReader() const
{
    refuseFormat(*this, "gray");
}

CPtr<const IRGBImageReader> IImage::GetRgbReader() const
{
    refuseFormat(*this, "in colour");
}

CPtr<IRLEImageWriter> IImage::GetRleWriter()
{
    refuseFormat(*this, "bilevel");
}

CPtr<IGrayImageWriter> IImage::GetGrayWriter()
{
    refuseFormat(*this, "gray");
}

CPtr<IRGBImageWriter> IImage::GetRgbWriter()
{
    refuseFormat(*this, "in colour");
}

CPtr<const IPixelImageReader> IImage::GetPixelReader() const
{
    if (GetFormat() == TInternalImageFormat::Color) {
        return GetRgbReader();
    }
    // Everything that is not colour goes this way, so an image without a gray reader of its own is
    // refused there as not gray.
    return GetGrayReader();
}

CPtr<IPixelImageWriter> IImage::GetPixelWriter()
{
    if (GetFormat() == TInternalImageFormat::Color) {
        return GetRgbWriter();
    }
    return GetGrayWriter();
}

CPtr<IImage> CreateBlankImage(TInternalImageFormat format, const CImageInfo& info)
{
    if (format != TInternalImageFormat::Bilevel) {
        return CreatePixelImage(format, info, DefaultAlignment);
    }
    // CreatePixelImage checks the size itself; here it has to be done before the height becomes
    // the length of the table. A table of empty lines is a white image.
    RequireImageSize(info.Width, info.Height);
    return CreateImageFromTable(info, CLineTable(info.Height));
}

CPtr<IImage> CreateImageFromPixels(
    TInternalImageFormat format, const CImageInfo& info, std::span<const std::uint8_t> pixels, std::size_t stride)
{
    // The sides are checked before they are converted to unsigned sizes, where a negative one
    // would turn into a huge number.
    RequireImageSize(info.Width, info.Height);
    const std::size_t lineSize = bytesPerLine(format, info);
    // A stride of 0 stands for rows that follow each other without a gap.
    stride = stride == 0 ? lineSize : stride;
    Require(stride >= lineSize && holdsLines(pixels.size(), lineSize, stride, info.Height),
        "{} bytes do not hold {} rows of {} bytes at a stride of {}", pixels.size(), info.Height, lineSize, stride);

    CPtr<IImage> image = CreateBlankImage(format, info);
    // Here y times the stride is computed in std::size_t, and the check above keeps each row
    // within the given bytes.
    const auto row = [&](int y) { return pixels.data() + y * stride; };
    if (format == TInternalImageFormat::Bilevel) {
        WriteRleLines(*image, [&](int y, CRleStroke* to) { return ThresholdLine(row(y), info.Width, 0, to); });
    } else {
        WritePixelLines(*image, [&](int y, std::uint8_t* to) { std::copy_n(row(y), lineSize, to); });
    }
    return image;
}

std::vector<std::uint8_t> GetPixels(const IImage& image)
{
    const int height = image.GetInfo().Height;
    const std::size_t lineSize = bytesPerLine(image.GetFormat(), image.GetInfo());
    std::vector<std::uint8_t> pixels(lineSize * height);
    if (image.GetFormat() == TInternalImageFormat::Bilevel) {
        const CPtr<const IRLEImageReader> reader = image.GetRleReader();
        for (int y = 0; y < height; ++y) {
            PaintLine(CRleLine(*reader, y).Get(), pixels.data() + y * lineSize);
        }
    } else {
        const CPtr<const IPixelImageReader> reader = image.GetPixelReader();
        for (int y = 0; y < height; ++y) {
            std::copy_n(CPixelLine(*reader, y).Get(), lineSize, pixels.data() + y * lineSize);
        }
    }
    return pixels;
}

} // namespace Image
