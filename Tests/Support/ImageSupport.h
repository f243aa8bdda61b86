/*
 * Converts bilevel, gray and colour pictures to and from one vector of ints, stored row by row, so
 * that a test can compare two pictures with plain equality. Draw and the Of overloads read into
 * that form, while ToRle, ToImage and ToRegion write out of it, with Entries supplying the strokes
 * for the run-length outputs. Seeded random pictures and rectangles provide the input, and a
 * wrapper around a bilevel image records which lines a reader takes and gives back.
 */
#pragma once

// Images as plain pixel arrays, the model against which the run-length code is checked. For programs that link Image.

#include "TestSupport.h"

#include <Image/Services.h>

#include <random>

namespace Image {

// Stands in the namespace of its argument because GoogleTest finds PrintTo by argument-dependent
// lookup.
inline void PrintTo(CRleStroke stroke, std::ostream* stream)
{
    *stream << '(' << stroke.Start << ", " << stroke.End << ')';
}

} // namespace Image

namespace Testing {

using TFormat = Image::TInternalImageFormat;
using CEntries = std::vector<Image::CRleStroke>;

inline constexpr TFormat AllFormats[] = {TFormat::Bilevel, TFormat::Gray, TFormat::Color};

// A pixel is 0 or 1 (black) when bilevel, its byte when gray, and its three bytes, the first one lowest, in colour.
struct CPixels {
    int Width = 0;
    int Height = 0;
    std::vector<int> Values;

    // Of pixel(x, y).
    template<class Pixel>
    static CPixels Make(int width, int height, Pixel pixel)
    {
        // Values is filled in reading order, which the indexing by y * Width + x relies on: at
        // width 5, index 7 is x 2, y 1. With a width of 0 the loop does not run, so nothing is
        // divided by zero.
        CPixels pixels{width, height, {}};
        for (int index = 0; index < width * height; ++index) {
            pixels.Values.push_back(pixel(index % width, index / width));
        }
        return pixels;
    }

    // Bilevel, with '#' for black.
    static CPixels Draw(const std::vector<std::string>& rows)
    {
        // Needs at least one row, and the first sets the width. A shorter row makes at() throw;
        // the tail of a longer one is ignored.
        return Make(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()),
            [&](int x, int y) { return rows[y].at(x) == '#'; });
    }

    // Expects exactly `height` well-formed lines.
    static CPixels Of(const Image::CRleStroke* entry, int width, int height)
    {
        CPixels pixels{width, height, std::vector<int>(width * height)};
        const Image::CRleStroke* first = entry;
        // The inner loop stops at a line end and this increment steps over it, so entry finishes
        // one past the last line end.
        for (int y = 0; y < height; ++y, ++entry) {
            for (; !entry->IsLineEnd(); ++entry) {
                for (int x = entry->Start; x < entry->End; ++x) {
                    pixels.Values.at(y * width + x) = 1;
                }
            }
        }
        // Strokes rebuilt from the pixels have a single form, so a round trip exposes bad input.
        // The touching strokes (0, 2) and (2, 4) draw four black pixels, which come back as (0, 4)
        // and differ. A stroke that spills into the next row is caught likewise.
        EXPECT_EQ(CEntries(first, entry), pixels.Entries()) << "the lines are ill formed";
        return pixels;
    }

    static CPixels Of(const CRLEImage& image) { return Of(image.FirstLine(), image.Width(), image.Height()); }

    static CPixels Of(const Image::IImage* image)
    {
        const std::vector<std::uint8_t> bytes = Image::GetPixels(*image);
        const int width = image->GetInfo().Width;
        return Make(width, image->GetInfo().Height, [&](int x, int y) {
            const int at = y * width + x;
            if (image->GetFormat() == TFormat::Color) {
                // Bytes 0x10, 0x20, 0x30 give 0x302010, the packing that ToImage undoes.
                return bytes[3 * at] | bytes[3 * at + 1] << 8 | bytes[3 * at + 2] << 16;
            }
            // The division turns a bilevel byte of 255 into 1 and anything lower into 0.
            return image->GetFormat() == TFormat::Gray ? int{bytes[at]} : bytes[at] / 255;
        });
    }

    CRect Rect() const { return {0, 0, Width, Height}; }
    int At(int x, int y, int outside = 0) const
    {
        // Coordinates outside the picture are allowed, and Cut, Transposed and Entries can
        // therefore ask without checking.
        return x >= 0 && x < Width && y >= 0 && y < Height ? Values[y * Width + x] : outside;
    }
    // The rectangle may reach outside, so this pads as well.
    CPixels Cut(const CRect& rect, int outside = 0) const
    {
        return Make(
            rect.Width(), rect.Height(), [&](int x, int y) { return At(rect.Left + x, rect.Top + y, outside); });
    }
    CPixels Transposed() const
    {
        return Make(Height, Width, [&](int x, int y) { return At(y, x); });
    }

    // The run-length lines of the pixels that are not 0.
    CEntries Entries() const
    {
        CEntries entries;
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                // At gives 0 left of the row, so a black first pixel opens a new stroke and back()
                // here is a stroke of this row, not a line end. The row 0110 yields (1, 2), then
                // widens it to (1, 3).
                if (At(x, y) != 0 && At(x - 1, y) != 0) {
                    ++entries.back().End;
                } else if (At(x, y) != 0) {
                    entries.emplace_back(x, x + 1);
                }
            }
            // A blank row still adds its line end, which keeps the number of line ends equal to
            // Height.
            entries.push_back(Image::RleLineEnd);
        }
        return entries;
    }
    CRLEImage ToRle() const { return CRLEImage(Width, Height, Entries()); }
    CPtr<Image::IImage> ToImage(TFormat format = TFormat::Bilevel, int resolution = 300) const
    {
        std::vector<std::uint8_t> bytes;
        for (const int value : Values) {
            for (int byte = 0; byte < Image::BytesPerPixel(format); ++byte) {
                bytes.push_back(static_cast<std::uint8_t>(value >> 8 * byte));
            }
        }
        return Image::CreateImageFromPixels(format, {Width, Height, resolution, resolution}, bytes);
    }
    CPtr<Image::IRegion> ToRegion(CPoint offset = {}) const
    {
        CPtr<Image::IRegion> region = Image::CreateRegion();
        region->SetStrokes(Entries(), Height, offset);
        return region;
    }

    // The sizes take part, so 2 x 3 and 3 x 2 pictures with the same values differ.
    bool operator==(const CPixels&) const = default;
};

inline void PrintTo(const CPixels& pixels, std::ostream* stream)
{
    *stream << pixels.Width << " x " << pixels.Height;
    for (std::size_t index = 0; index < pixels.Values.size(); ++index) {
        *stream << (index % pixels.Width == 0 ? '\n' : ' ') << pixels.Values[index];
    }
}

// The pixel value of a fill colour.
inline int PixelOf(const Image::CColorValue& color, TFormat format)
{
    if (format == TFormat::Color) {
        return color.Color[0] | color.Color[1] << 8 | color.Color[2] << 16;
    }
    // A fill colour has 0 for black when bilevel, the reverse of a pixel here.
    return format == TFormat::Gray ? color.Gray : color.Bilevel == 0;
}

// The same sequence on every run.
class CRandomImages {
public:
    explicit CRandomImages(unsigned seed = 1) : engine(seed) {}

    // Both ends included.
    int Int(int least, int most) { return least + static_cast<int>(engine() % (most - least + 1)); }

    // Bilevel rows are white, black, alternating or of a random density.
    CPixels Pixels(int width, int height, TFormat format = TFormat::Bilevel)
    {
        // Lives across the calls for one picture. Make starts each row at x = 0, where a new kind
        // is drawn: 0 is white, 8 is black, 9 alternates from black, and 1 to 7 make a pixel black
        // with a chance of kind in 8.
        int kind = 0;
        return CPixels::Make(width, height, [&](int x, int) {
            if (format != TFormat::Bilevel) {
                return Int(0, format == TFormat::Gray ? 0xFF : 0xFFFFFF);
            }
            kind = x == 0 ? Int(0, 9) : kind;
            return kind == 9 ? 1 - x % 2 : Int(0, 7) < kind ? 1 : 0;
        });
    }
    CPixels Pixels(TFormat format = TFormat::Bilevel)
    {
        const int width = Int(1, 24);
        return Pixels(width, Int(1, 16), format);
    }

    // Not empty, and inside the given one.
    CRect Rect(const CRect& within)
    {
        // The rectangle passed in must not be empty. Stopping at Right - 1 leaves room for a right
        // side of at least left + 1. The braces below evaluate from left to right, which fixes the
        // order of the draws.
        const int left = Int(within.Left, within.Right - 1);
        const int top = Int(within.Top, within.Bottom - 1);
        return {left, top, Int(left + 1, within.Right), Int(top + 1, within.Bottom)};
    }

private:
    std::mt19937 engine;
};

// A bilevel image that tells how it is read.
class CWatchedImage : public Image::IImage, public Image::IRLEImageReader {
public:
    // Mutable because the reader's methods are const.
    mutable std::vector<int> Lent;
    mutable std::vector<int> Released;

    explicit CWatchedImage(const CPixels& pixels) : image(pixels.ToImage()) {}

    const Image::CImageInfo& GetInfo() const override { return image->GetInfo(); }
    TFormat GetFormat() const override { return TFormat::Bilevel; }
    // The image is its own reader, so requests for lines pass through the two recording methods
    // below.
    CPtr<const Image::IRLEImageReader> GetRleReader() const override { return this; }
    // emplace_back returns the element just stored, so one expression records y and forwards it.
    Image::CStrokes GetStrokes(int y) const override { return image->GetRleReader()->GetStrokes(Lent.emplace_back(y)); }
    void ReleaseLine(int y) const noexcept override { Released.push_back(y); }

private:
    CPtr<const Image::IImage> image;
};

} // namespace Testing
