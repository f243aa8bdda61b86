/*
 * Stores gray and colour images as one block of bytes with rows at a fixed, aligned distance. The
 * image hands itself out as reader and writer, and both work directly on that block, so a written
 * pixel can be read at once, before its line is committed. CreatePixelImage checks the size, the
 * alignment and the format before it constructs an image, and the constructor relies on that.
 */
#include "PixelImage.h"

#include <bit>
#include <cstring>

namespace Image {

namespace {

// What gray and colour images share. The image is its own reader and writer: lines are used where they lie.
template<TInternalImageFormat Format, class Reader, class Writer>
class CPixelImage : public IImage, public Reader, public Writer {
public:
    // The members are initialised in the order of their declaration, and the allocation uses the
    // stride, so that order must stay. The stride is the row's bytes rounded up to the alignment:
    // 5 colour pixels take 15 bytes, which an alignment of 4 makes 16.
    CPixelImage(const CImageInfo& info, int alignment) :
        info(info),
        stride((info.Width * BytesPerPixel(Format) + alignment - 1) / alignment * alignment),
        pixels(static_cast<std::uint8_t*>(Allocate(stride * info.Height)), Free)
    {
        // One byte value fills the whole block, padding included. For colour this relies on white
        // having the same value in each channel.
        const int white = Format == TInternalImageFormat::Gray ? WhiteColor.Gray : WhiteColor.Color[0];
        std::memset(pixels.get(), white, stride * info.Height);
    }

    const CImageInfo& GetInfo() const override { return info; }
    TInternalImageFormat GetFormat() const override { return Format; }

    const std::uint8_t* GetLine(int y) const override { return line(y); }
    void ReleaseLine(int) const noexcept override {}
    std::uint8_t* GetLineBuffer(int y) override { return line(y); }
    // The pixels are already in place, so only the index is left to check.
    void CommitLine(int y) override { RequireIndex(y, info.Height); }

private:
    CImageInfo info;
    std::size_t stride;
    std::unique_ptr<std::uint8_t, void (*)(void*)> pixels;

    std::uint8_t* line(int y) const
    {
        RequireIndex(y, info.Height);
        return pixels.get() + y * stride;
    }
};

class CGrayImage final : public CPixelImage<TInternalImageFormat::Gray, IGrayImageReader, IGrayImageWriter> {
public:
    using CPixelImage::CPixelImage;

    CPtr<const IGrayImageReader> GetGrayReader() const override { return this; }
    CPtr<IGrayImageWriter> GetGrayWriter() override { return this; }
};

class CColorImage final : public CPixelImage<TInternalImageFormat::Color, IRGBImageReader, IRGBImageWriter> {
public:
    using CPixelImage::CPixelImage;

    CPtr<const IRGBImageReader> GetRgbReader() const override { return this; }
    CPtr<IRGBImageWriter> GetRgbWriter() override { return this; }
};

} // namespace

CPtr<IImage> CreatePixelImage(TInternalImageFormat format, const CImageInfo& info, int alignment)
{
    RequireImageSize(info.Width, info.Height);
    // The sign needs its own test: the lowest int, seen as unsigned, also has a single bit. Zero
    // has none and fails the first test.
    Require(std::has_single_bit(static_cast<unsigned>(alignment)) && alignment > 0 && alignment <= 16,
        "the alignment {} is not 1, 2, 4, 8 or 16", alignment);
    if (format == TInternalImageFormat::Gray) {
        return New<CGrayImage>(info, alignment);
    }
    // A bilevel format is refused here too, as its images are not made of pixel rows.
    Require(format == TInternalImageFormat::Color, "the image format {} is unknown", format);
    return New<CColorImage>(info, alignment);
}

} // namespace Image
