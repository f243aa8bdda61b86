#pragma once

#include <Basalt/Array.h>
#include <Image/RLEImage.h>

namespace Image {

// The three forms of an image in memory. The numbers are fixed.
enum class TInternalImageFormat {
    // Run-length lines.
    Bilevel = 0,
    // A byte for each pixel, counting darkness: 0 is white, 255 black.
    Gray = 1,
    // Three bytes for each pixel, counting light: blue, green, red.
    Color = 2
};

// What a pixel takes in an array of bytes.
constexpr int BytesPerPixel(TInternalImageFormat format)
{
    return format == TInternalImageFormat::Color ? 3 : 1;
}

// An image's size in pixels and its resolutions in dots per inch.
struct BSL_EXPORT CImageInfo {
    int Width = 0;
    int Height = 0;
    int XResolution = 0;
    int YResolution = 0;

    CSize Size() const { return {Width, Height}; }
    CRect Rect() const { return {0, 0, Width, Height}; }
    // An internal error unless the two are equal.
    int Resolution() const
    {
        Require(XResolution == YResolution, "the resolutions {} and {} differ", XResolution, YResolution);
        return XResolution;
    }

    bool operator==(const CImageInfo&) const = default;
};

// One colour in the terms of every format.
struct BSL_EXPORT CColorValue {
    std::array<std::uint8_t, 3> Color;
    std::uint8_t Gray;
    // 0 is black, any other value white.
    std::int32_t Bilevel;
    std::uint32_t Packed;
};

inline constexpr CColorValue WhiteColor{{255, 255, 255}, 0, 1, 0xFFFFFF};
inline constexpr CColorValue BlackColor{{0, 0, 0}, 255, 0, 0};

// Readers lend lines by index, in any order and several at once, at a constant cost. A line outside the image is an
// internal error. A reader keeps its image alive.
struct BSL_EXPORT IImageReader : virtual IObject {
    // The line is no longer used.
    virtual void ReleaseLine(int y) const noexcept = 0;
};

// The lines of a bilevel image as strokes, each closed by RleLineEnd.
struct BSL_EXPORT IRLEImageReader : IImageReader {
    virtual CStrokes GetStrokes(int y) const = 0;
    // The same line, to be walked up to its end.
    const CRleStroke* GetLine(int y) const { return GetStrokes(y).data(); }
};

// The lines of a gray or colour image as bytes, BytesPerPixel for each pixel.
struct BSL_EXPORT IPixelImageReader : IImageReader {
    virtual const std::uint8_t* GetLine(int y) const = 0;
};

struct BSL_EXPORT IGrayImageReader : IPixelImageReader {};
struct BSL_EXPORT IRGBImageReader : IPixelImageReader {};

// Writes lines one at a time, in any order.
struct BSL_EXPORT IRLEImageWriter : virtual IObject {
    // Room for any line of the image's width.
    virtual CRleStroke* GetLineBuffer(int y) = 0;
    // Room for at least so many strokes and the line end.
    virtual CRleStroke* GetLineBuffer(int y, int strokesCount) = 0;
    // Takes the buffer up to `end`, the position after the line end. An ill-formed line is an internal error.
    virtual void CommitLine(int y, const CRleStroke* end) = 0;
};

// Writes the lines of a gray or colour image, one at a time, in any order.
struct BSL_EXPORT IPixelImageWriter : virtual IObject {
    // The buffer holds the line's present pixels, so a line may be written piece by piece.
    virtual std::uint8_t* GetLineBuffer(int y) = 0;
    virtual void CommitLine(int y) = 0;
};

struct BSL_EXPORT IGrayImageWriter : IPixelImageWriter {};
struct BSL_EXPORT IRGBImageWriter : IPixelImageWriter {};

// An image with sides of 0 to MaxImageSide. One thread writes it; after that any number of threads may read it.
// Asking for the reader or the writer of another format is an internal error.
struct BSL_EXPORT IImage : virtual IObject {
    virtual const CImageInfo& GetInfo() const = 0;
    virtual TInternalImageFormat GetFormat() const = 0;

    virtual CPtr<const IRLEImageReader> GetRleReader() const;
    virtual CPtr<const IGrayImageReader> GetGrayReader() const;
    virtual CPtr<const IRGBImageReader> GetRgbReader() const;
    virtual CPtr<IRLEImageWriter> GetRleWriter();
    virtual CPtr<IGrayImageWriter> GetGrayWriter();
    virtual CPtr<IRGBImageWriter> GetRgbWriter();

    // The gray or the colour one, by the format.
    CPtr<const IPixelImageReader> GetPixelReader() const;
    CPtr<IPixelImageWriter> GetPixelWriter();
};

// A white image.
BSL_EXPORT CPtr<IImage> CreateBlankImage(TInternalImageFormat format, const CImageInfo& info);
// An image of the caller's rows, which start `stride` bytes apart; 0 stands for rows without gaps.
// A bilevel pixel is a byte too, black unless it is 0.
BSL_EXPORT CPtr<IImage> CreateImageFromPixels(
    TInternalImageFormat format, const CImageInfo& info, std::span<const std::uint8_t> pixels, std::size_t stride = 0);
// A bilevel image of exactly info.Height well-formed lines.
BSL_EXPORT CPtr<IImage> CreateImageFromStrokes(const CImageInfo& info, std::span<const CRleStroke> lines);
BSL_EXPORT CPtr<IImage> CreateImageFromRle(const CRLEImage& image, int resolution);

// All rows without gaps. A bilevel pixel is 0 or, when black, 255.
BSL_EXPORT std::vector<std::uint8_t> GetPixels(const IImage& image);
// The RLE form of a rectangle inside a bilevel image. Only the strokes in the rectangle are visited.
BSL_EXPORT CRLEImage GetRleImage(const IImage& image, const CRect& rect);

} // namespace Image
