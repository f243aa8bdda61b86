/*
 * Holds a bilevel image as a table of lines and converts lines between strokes, bytes and
 * CRLEImage. Lines from callers pass CheckLine before they enter the table, in takeLines on
 * creation or in SetLine on commit, so reading and cutting can rely on their form;
 * CreateImageFromTable leaves that duty to its caller. A writer gathers one line at a time in its
 * own buffer, and the image changes only at CommitLine.
 */
#include "BwImage.h"
#include "LineChecks.h"

#include <Image/Lines.h>

namespace Image {

namespace {

// The image is its own reader, so that reading allocates nothing.
class CBwImage final : public IImage, public IRLEImageReader {
public:
    CBwImage(const CImageInfo& info, CLineTable&& lines) : info(info), lines(std::move(lines)) {}

    const CImageInfo& GetInfo() const override { return info; }
    TInternalImageFormat GetFormat() const override { return TInternalImageFormat::Bilevel; }
    CPtr<const IRLEImageReader> GetRleReader() const override { return this; }
    CPtr<IRLEImageWriter> GetRleWriter() override;

    CStrokes GetStrokes(int y) const override { return lines[y]; }
    void ReleaseLine(int) const noexcept override {}

    void SetLine(int y, std::span<const CRleStroke> entries)
    {
        const CStrokes strokes = CheckLine(entries, y, 0, info.Width);
        RequireNoMoreEntries(entries.subspan(strokes.size() + 1));
        lines.SetLine(y, strokes);
    }

private:
    CImageInfo info;
    CLineTable lines;
};

// One buffer serves all lines, so a line must be committed before the next is begun. The buffer is
// not loaded with the line's present strokes: whoever writes must supply the whole line.
class CBwImageWriter final : public IRLEImageWriter {
public:
    explicit CBwImageWriter(CBwImage* image) : image(image), buffer(MaxLineEntries(image->GetInfo().Width)) {}

    CRleStroke* GetLineBuffer(int y) override
    {
        RequireIndex(y, image->GetInfo().Height);
        return buffer.GetPtr();
    }
    CRleStroke* GetLineBuffer(int y, int strokesCount) override
    {
        Require(strokesCount >= 0 && strokesCount <= MaxImageSide, "no line has {} strokes", strokesCount);
        // The buffer only grows, so it keeps the room for any line of the width. Growing may move
        // it, which ends the use of pointers handed out before.
        buffer.SetSize(std::max(buffer.Size(), strokesCount + 1));
        return GetLineBuffer(y);
    }
    void CommitLine(int y, const CRleStroke* end) override
    {
        // Unlike the built-in operator, std::less_equal orders pointers even when `end` lies
        // outside the buffer. An `end` equal to the beginning passes here but fails in CheckLine,
        // as the line then has no end.
        const std::less_equal<const CRleStroke*> isUpTo;
        Require(isUpTo(buffer.begin(), end) && isUpTo(end, buffer.end()), "line {} ends outside its buffer", y);
        image->SetLine(y, {std::as_const(buffer).begin(), end});
    }

private:
    CPtr<CBwImage> image;
    CFastArray<CRleStroke, 64> buffer;
};

CPtr<IRLEImageWriter> CBwImage::GetRleWriter()
{
    return New<CBwImageWriter>(this);
}

// The rest of the line from the first stroke that ends after x, found by bisection.
CStrokes strokesFrom(CStrokes line, int x)
{
    // Ends ascend along a line, which makes bisection valid. A stroke that ends at x has no pixel
    // there: of (0, 3), (5, 9) and (12, 15), x = 9 leaves only (12, 15).
    return {
        std::partition_point(line.begin(), line.end(), [=](CRleStroke stroke) { return stroke.End <= x; }), line.end()};
}

int countStrokesBetween(CStrokes line, int left, int right)
{
    const CStrokes rest = strokesFrom(line, left);
    const auto isBeyond = [=](CRleStroke stroke) { return stroke.Start >= right; };
    return static_cast<int>(std::find_if(rest.begin(), rest.end(), isBeyond) - rest.begin());
}

// Takes the image's lines off the front of the entries.
CPtr<IImage> takeLines(const CImageInfo& info, std::span<const CRleStroke>& entries)
{
    RequireImageSize(info.Width, info.Height);
    CLineTable lines(info.Height);
    // What follows the last line goes back to the caller through `entries`, and each caller
    // decides whether a remainder is allowed.
    entries = CheckLines(entries, info.Height, 0, info.Width, [&](int y, CStrokes line) { lines.SetLine(y, line); });
    return CreateImageFromTable(info, std::move(lines));
}

} // namespace

CPtr<IImage> CreateImageFromTable(const CImageInfo& info, CLineTable&& lines)
{
    return New<CBwImage>(info, std::move(lines));
}

CPtr<IImage> CreateImageFromStrokes(const CImageInfo& info, std::span<const CRleStroke> lines)
{
    CPtr<IImage> image = takeLines(info, lines);
    RequireNoMoreEntries(lines);
    return image;
}

CPtr<IImage> CreateImageFromRle(const CRLEImage& image, int resolution)
{
    const CImageInfo info{image.Width(), image.Height(), resolution, resolution};
    // The capacity counts the room and not the entries in use, so a remainder after the last line
    // is normal here and is not rejected.
    std::span<const CRleStroke> entries(image.FirstLine(), image.GetData()->Capacity());
    return takeLines(info, entries);
}

CRLEImage GetRleImage(const IImage& image, const CRect& rect)
{
    RequireRectInside(rect, image.GetInfo().Size());
    const CPtr<const IRLEImageReader> reader = image.GetRleReader();
    // The first pass counts one line end for each row and the strokes that touch the rectangle.
    // These are just the strokes that CutLine writes in the second pass, so the block is filled
    // exactly.
    int capacity = rect.Height();
    for (int y = rect.Top; y < rect.Bottom; ++y) {
        capacity += countStrokesBetween(CRleLine(*reader, y).Get(), rect.Left, rect.Right);
    }
    CPtr<CRLEImageData> data = CRLEImageData::Create(capacity, rect.Height(), rect.Width());
    CRleStroke* to = data->Entries();
    for (int y = rect.Top; y < rect.Bottom; ++y) {
        to = CutLine(CRleLine(*reader, y).Get(), rect.Left, rect.Right, rect.Left, to);
    }
    return CRLEImage(std::move(data));
}

CRleStroke* ThresholdLine(const std::uint8_t* pixels, int width, std::uint8_t threshold, CRleStroke* to)
{
    // The comparison is strict: at 127 a byte of 128 is black and 127 is white, and at 255 nothing
    // is black.
    const auto isBlack = [=](std::uint8_t pixel) { return pixel > threshold; };
    const std::uint8_t* const lineEnd = pixels + width;
    // Each run is followed to its full length, so the strokes never touch. With threshold 127 the
    // bytes 0, 200, 200, 0, 200 give (1, 3), (4, 5) and the line end.
    for (const std::uint8_t* start = std::find_if(pixels, lineEnd, isBlack); start != lineEnd;) {
        const std::uint8_t* end = std::find_if_not(start, lineEnd, isBlack);
        *to++ = {static_cast<int>(start - pixels), static_cast<int>(end - pixels)};
        start = std::find_if(end, lineEnd, isBlack);
    }
    return EndLine(to);
}

void PaintLine(CStrokes strokes, std::uint8_t* to)
{
    for (const CRleStroke stroke : strokes) {
        std::fill_n(to + stroke.Start, stroke.Length(), BlackColor.Gray);
    }
}

CRleStroke* CutLine(CStrokes line, int left, int right, int origin, CRleStroke* to)
{
    // The copy stops at the line end and not at a count, so `line` must still have its end behind
    // it in memory. Starting at the first stroke that matters spares a scan from the left edge.
    return CopyRleLinesClipped(strokesFrom(line, left).data(), left, right, to, -origin, 1);
}

} // namespace Image
