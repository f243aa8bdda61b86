/*
 * Writes an image into one object of a batch buffer in one of three layouts: signed floats, a
 * run-length record, or floats from 0 to 1. Each filler checks the object's size before it touches
 * the object's memory. The two pixel fillers choose a path by image format and share the helpers
 * that walk strokes and pixel lines, painting bilevel images as black runs over a white
 * background. The run-length filler takes bilevel images alone and counts its entries before it
 * writes, because the count stands in the header and decides whether the record fits.
 */
#include "RecordVersion.h"
#include "SourceBlobFillers.h"

#include <cstring>

namespace Folion {

namespace {

const auto simpleRegistration = RegisterClass<CSimpleImageSourceBlobFiller>(L"Folion.ImageSourceBlobFiller");
const auto rleRegistration = RegisterClass<CRleSourceBlobFiller>(L"Folion.RleSourceBlobFiller");
const auto darknetRegistration = RegisterClass<CDarknetDetectorDataFiller>(L"Folion.DarknetDetectorSourceBlobFiller");

using Image::TInternalImageFormat;

const Image::IImage& requireImage(const Image::IImage* image, TInternalImageFormat format)
{
    Require(image != nullptr, "the image is null");
    Require(image->GetFormat() == format, "an image of format {} stands where format {} is expected",
        static_cast<int>(image->GetFormat()), static_cast<int>(format));
    return *image;
}

// Calls the visitor with each line's strokes, line ends left out, each clipped to the image's width.
template<class Visitor>
void forEachStroke(const Image::IImage& image, Visitor visit)
{
    const CPtr<const Image::IRLEImageReader> reader = image.GetRleReader();
    const int width = image.GetInfo().Width;
    for (int y = 0; y < image.GetInfo().Height; ++y) {
        for (const Image::CRleStroke& stroke : reader->GetStrokes(y)) {
            // In an image 100 wide a stroke from 95 to 120 is visited as 95 to 100, and one that
            // starts at 100 or later is dropped. Without the clipping a run would spill into the
            // next line of the object.
            const int end = std::min<int>(stroke.End, width);
            if (stroke.Start < end) {
                visit(y, std::max<int>(stroke.Start, 0), end);
            }
        }
        // The line is released only after the visitor has seen all its strokes, so a visitor must
        // not keep references to them.
        reader->ReleaseLine(y);
    }
}

template<class Visitor>
void forEachPixelLine(const Image::IPixelImageReader& reader, int height, Visitor visit)
{
    for (int y = 0; y < height; ++y) {
        visit(y, reader.GetLine(y));
        reader.ReleaseLine(y);
    }
}

// Writes the value over pixels start to end of line y of an object of the width.
void fillRun(float* object, int width, int channels, int y, int start, int end, float value)
{
    const std::ptrdiff_t first = (std::ptrdiff_t{y} * width + start) * channels;
    std::fill_n(object + first, (end - start) * channels, value);
}

void requireChannels(int channels, bool isOneAllowed)
{
    Require(channels == 3 || (isOneAllowed && channels == 1), "{} channels cannot be filled", channels);
}

// A detector's pixels take 1 or 3 channels; an image without pixels writes nothing and takes any count.
void requirePixelChannels(const Image::CImageInfo& info, int channels)
{
    if (info.Width > 0 && info.Height > 0) {
        requireChannels(channels, true);
    }
}

// Each gray byte, a darkness, as the value of every channel of its pixel.
template<class Value>
void fillFromGray(const Image::IImage& image, int channels, float* object, Value valueOf)
{
    const int width = image.GetInfo().Width;
    forEachPixelLine(*image.GetGrayReader(), image.GetInfo().Height, [&](int y, const std::uint8_t* line) {
        for (int x = 0; x < width; ++x) {
            // The value is computed once per pixel and repeated, so a gray image fits any channel
            // count.
            std::fill_n(object + (std::ptrdiff_t{y} * width + x) * channels, channels, valueOf(line[x]));
        }
    });
}

void fillWithStrokes(
    const Image::IImage& image, int channels, float* object, std::ptrdiff_t size, float white, float black)
{
    // The whole object becomes white first, so the strokes need to paint only black and nothing
    // left in the buffer from an earlier use remains.
    std::fill_n(object, size, white);
    const int width = image.GetInfo().Width;
    forEachStroke(image, [&](int y, int start, int end) { fillRun(object, width, channels, y, start, end, black); });
}

} // namespace

void CSimpleImageSourceBlobFiller::FillObject(
    const Image::IImage* image, int channels, Lattix::CDnnBatchBuffer& buffer, int index) const
{
    Require(image != nullptr, "the image is null");
    const Image::CImageInfo& info = image->GetInfo();
    RequireObjectSize(buffer, info.Height, info.Width, channels);
    float* const object = buffer.GetObjectFloatPtr(index);
    const float sign = isWhitePositive ? 1.F : -1.F;
    switch (image->GetFormat()) {
        case TInternalImageFormat::Bilevel:
            fillWithStrokes(*image, channels, object, buffer.GetObjectSize(), white(), -white());
            return;
        case TInternalImageFormat::Gray:
            fillFromGray(*image, channels, object, [&](std::uint8_t darkness) {
                // The sum of two bytes is an int, so 510 does not wrap. With white positive,
                // darkness 0 gives 1, 51 gives 1 - 0.4 = 0.6 and 255 gives -1; with the flag clear
                // the signs are reversed.
                const float twice = static_cast<float>(darkness + darkness) / 255.F;
                return isWhitePositive ? 1.F - twice : twice - 1.F;
            });
            return;
        case TInternalImageFormat::Color:
            requireChannels(channels, false);
            forEachPixelLine(*image->GetRgbReader(), info.Height, [&](int y, const std::uint8_t* line) {
                float* pixel = object + std::ptrdiff_t{y} * info.Width * 3;
                for (int x = 0; x < info.Width; ++x, line += 3, pixel += 3) {
                    for (int channel = 0; channel < 3; ++channel) {
                        // The three bytes are taken in reverse, so channel 0 comes from byte 2.
                        // Light is turned into darkness to use the same formula as gray: a byte of
                        // 204 is darkness 51 and gives 0.6 times the sign.
                        const int darkness = 255 - line[2 - channel];
                        pixel[channel] = sign * (1.F - static_cast<float>(darkness + darkness) / 255.F);
                    }
                }
            });
            return;
    }
    // Each handled format returns from its case, so only a value outside them gets here.
    Require(false, "the image format {} is unknown", static_cast<int>(image->GetFormat()));
}

void CSimpleImageSourceBlobFiller::FillObject(
    const CRleImageWithPadding& image, int channels, Lattix::CDnnBatchBuffer& buffer, int index) const
{
    const CSize size = image.GetPaddedImageSize();
    RequireObjectSize(buffer, size.Height, size.Width, channels);
    float* const object = buffer.GetObjectFloatPtr(index);
    // This also paints the padding, which no stroke below touches.
    std::fill_n(object, buffer.GetObjectSize(), white());
    const CRLEImage& rle = image.GetImage();
    const Image::CRleStroke* stroke = rle.FirstLine();
    // One pointer runs through the strokes of all lines. The inner loop stops at a line end and
    // the outer step moves past it, so an empty line costs just its line end.
    for (int y = 0; y < rle.Height(); ++y, ++stroke) {
        for (; !stroke->IsLineEnd(); ++stroke) {
            // Strokes are relative to the unpadded image. With a left padding of 3, a stroke from
            // 5 to 9 is painted from 8 to 12.
            fillRun(object, size.Width, channels, image.GetTopPadding() + y, image.GetLeftPadding() + stroke->Start,
                image.GetLeftPadding() + stroke->End, -white());
        }
    }
}

void CSimpleImageSourceBlobFiller::FillEmptyObject(
    int height, int width, int channels, Lattix::CDnnBatchBuffer& buffer, int index) const
{
    RequireObjectSize(buffer, height, width, channels);
    std::fill_n(buffer.GetObjectFloatPtr(index), buffer.GetObjectSize(), white());
}

void CSimpleImageSourceBlobFiller::Serialize(CArchive& archive)
{
    if (SerializeVersionUpTo(archive, 1) >= 1) {
        archive.Serialize(isWhitePositive);
    } else {
        // A record of version 0 has no flag, and means white +1.
        isWhitePositive = true;
    }
}

namespace {

// Words from the object's start: the header, then the entries. `entries` is called with a writer of one entry.
class CRleRecord {
public:
    CRleRecord(Lattix::CDnnBatchBuffer& buffer, int index) :
        words(buffer.GetObjectFloatPtr(index)), capacity(buffer.GetObjectSize())
    {}

    void Write(int entriesCount, int height, int width, const auto& writeEntries)
    {
        // The check precedes every write, and four words are kept for the header: an object of 32
        // words takes at most 28 entries.
        Require(entriesCount <= capacity - 4, "a record of {} entries does not fit an object of {} words", entriesCount,
            capacity);
        put(0, static_cast<std::uint32_t>(entriesCount));
        put(1, static_cast<std::uint32_t>(height));
        put(2, static_cast<std::uint32_t>(width));
        put(3, 0);
        int position = 4;
        // The callback must put exactly entriesCount entries, because the fit was checked for that
        // number and put does not look at the capacity.
        writeEntries([&](Image::CRleStroke entry) {
            std::uint32_t word = 0;
            // The bits of the stroke are copied as they are, which needs an entry of at least 32
            // bits in size.
            std::memcpy(&word, &entry, sizeof(word));
            put(position++, word);
        });
    }

private:
    float* words;
    int capacity;

    // The object is typed as floats but holds integer words here. Copying bytes keeps their bits,
    // where an assignment would convert the number to a float.
    void put(int position, std::uint32_t word) { std::memcpy(words + position, &word, sizeof(word)); }
};

void requireOneChannel(int channels)
{
    Require(channels == 1, "an RLE record has one channel, not {}", channels);
}

} // namespace

void CRleSourceBlobFiller::FillObject(
    const Image::IImage* image, int channels, Lattix::CDnnBatchBuffer& buffer, int index) const
{
    const Image::CImageInfo& info = requireImage(image, TInternalImageFormat::Bilevel).GetInfo();
    RequireObjectSize(buffer, info.Height, info.Width, 1);
    requireOneChannel(channels);
    const CPtr<const Image::IRLEImageReader> reader = image->GetRleReader();
    // The lines are read twice, first to count and then to write. Each line adds one entry for its
    // line end, so lines of 2, 0 and 1 strokes give 3 + 1 + 2 = 6 entries.
    int count = 0;
    for (int y = 0; y < info.Height; ++y) {
        count += static_cast<int>(reader->GetStrokes(y).size()) + 1;
        reader->ReleaseLine(y);
    }
    CRleRecord(buffer, index).Write(count, info.Height, info.Width, [&](const auto& put) {
        for (int y = 0; y < info.Height; ++y) {
            for (const Image::CRleStroke& stroke : reader->GetStrokes(y)) {
                put(stroke);
            }
            put(Image::RleLineEnd);
            reader->ReleaseLine(y);
        }
    });
}

void CRleSourceBlobFiller::FillObject(
    const CRleImageWithPadding& image, int channels, Lattix::CDnnBatchBuffer& buffer, int index) const
{
    const CSize size = image.GetPaddedImageSize();
    RequireObjectSize(buffer, size.Height, size.Width, 1);
    requireOneChannel(channels);
    const CRLEImage& rle = image.GetImage();
    const Image::CRleStroke* const first = rle.FirstLine();
    // After the loop `end` stands behind the last line's end, so end - first counts strokes and
    // line ends together.
    const Image::CRleStroke* end = first;
    for (int y = 0; y < rle.Height(); ++y) {
        end = Image::SkipLine(end);
    }
    const int top = image.GetTopPadding();
    const int bottom = image.GetBottomPadding();
    const int left = image.GetLeftPadding();
    // Each padding row above or below is an empty line and needs one entry: 2 rows on top, 10
    // entries and 3 rows below give 15. Padding at the sides adds no entries, as it only shifts
    // strokes or widens the size in the header.
    const int count = top + static_cast<int>(end - first) + bottom;
    CRleRecord(buffer, index).Write(count, size.Height, size.Width, [&](const auto& put) {
        for (int row = 0; row < top; ++row) {
            put(Image::RleLineEnd);
        }
        for (const Image::CRleStroke* entry = first; entry != end; ++entry) {
            // A line end is a marker and not a position, so it is copied unshifted; adding the
            // padding would change the word that ends the line.
            put(entry->IsLineEnd() ? *entry : Image::CRleStroke(entry->Start + left, entry->End + left));
        }
        for (int row = 0; row < bottom; ++row) {
            put(Image::RleLineEnd);
        }
    });
}

void CRleSourceBlobFiller::FillEmptyObject(
    int height, int width, int channels, Lattix::CDnnBatchBuffer& buffer, int index) const
{
    // The object must still match the given height and width, although the header holds zeros for
    // them. For a height of 32 the record is the words 32, 0, 0, 0 and then 32 line ends.
    RequireObjectSize(buffer, height, width, 1);
    requireOneChannel(channels);
    // The empty record counts its line ends in the place of the entries and gives no size.
    CRleRecord(buffer, index).Write(height, 0, 0, [&](const auto& put) {
        for (int row = 0; row < height; ++row) {
            put(Image::RleLineEnd);
        }
    });
}

void CRleSourceBlobFiller::Serialize(CArchive& archive)
{
    SerializeVersionUpTo(archive, 0);
}

void CDarknetDetectorDataFiller::FillObject(
    const Image::IImage* image, int channels, Lattix::CDnnBatchBuffer& buffer, int index) const
{
    Require(image != nullptr, "the image is null");
    const Image::CImageInfo& info = image->GetInfo();
    RequireObjectSize(buffer, info.Height, info.Width, channels);
    float* const object = buffer.GetObjectFloatPtr(index);
    switch (image->GetFormat()) {
        case TInternalImageFormat::Bilevel:
            // A run covers all channels of its pixels alike, so this path puts no limit of its own
            // on the channel count.
            fillWithStrokes(*image, channels, object, buffer.GetObjectSize(), 1.F, 0.F);
            return;
        case TInternalImageFormat::Gray:
            requirePixelChannels(info, channels);
            // Gray bytes count darkness and are inverted: 0 gives 1, and 51 gives 204 / 255 = 0.8.
            fillFromGray(*image, channels, object,
                [](std::uint8_t darkness) { return static_cast<float>(255 - darkness) / 255.F; });
            return;
        case TInternalImageFormat::Color: {
            const CPtr<const Image::IRGBImageReader> reader = image->GetRgbReader();
            requirePixelChannels(info, channels);
            forEachPixelLine(*reader, info.Height, [&](int y, const std::uint8_t* line) {
                // Input advances by 3 bytes per pixel and output by `channels` floats, which
                // differ when a colour image goes into one channel.
                float* pixel = object + std::ptrdiff_t{y} * info.Width * channels;
                for (int x = 0; x < info.Width; ++x, line += 3, pixel += channels) {
                    if (channels == 3) {
                        // Colour bytes already count light, so they are only scaled, with their
                        // order reversed.
                        pixel[0] = static_cast<float>(line[2]) / 255.F;
                        pixel[1] = static_cast<float>(line[1]) / 255.F;
                        pixel[2] = static_cast<float>(line[0]) / 255.F;
                    } else {
                        // The weights add up to 32768, which the shift by 15 divides out, and
                        // 16384 is half of that, so the result is rounded. Three bytes of 255 give
                        // exactly 255, and byte 2 alone at 255 gives 76.
                        const int luma = (9798 * line[2] + 19235 * line[1] + 3735 * line[0] + 16384) >> 15;
                        pixel[0] = static_cast<float>(luma) / 255.F;
                    }
                }
            });
            return;
        }
    }
    Require(false, "the image format {} is unknown", static_cast<int>(image->GetFormat()));
}

void CDarknetDetectorDataFiller::FillObject(const CRleImageWithPadding&, int, Lattix::CDnnBatchBuffer&, int) const
{
    // Reaching this overload is an error whatever the arguments, so padded images have to go to
    // another filler.
    Require(false, "a detector takes no padded RLE image");
}

void CDarknetDetectorDataFiller::FillEmptyObject(
    int height, int width, int channels, Lattix::CDnnBatchBuffer& buffer, int index) const
{
    RequireObjectSize(buffer, height, width, channels);
    // An empty object equals a fully white image, as white is 1 in this layout.
    std::fill_n(buffer.GetObjectFloatPtr(index), buffer.GetObjectSize(), 1.F);
}

void CDarknetDetectorDataFiller::Serialize(CArchive& archive)
{
    archive.SerializeAnyVersion(0);
}

} // namespace Folion
