#pragma once

#include <Image/Image.h>

// The recurring ways to read and write an image line by line.
namespace Image {

// A reader's line, given back at the end of the scope.
template<class Line>
class CBorrowedLine {
public:
    CBorrowedLine(const IRLEImageReader& reader, int y) : reader(reader), y(y), line(reader.GetStrokes(y)) {}
    CBorrowedLine(const IPixelImageReader& reader, int y) : reader(reader), y(y), line(reader.GetLine(y)) {}
    CBorrowedLine(const CBorrowedLine&) = delete;
    CBorrowedLine& operator=(const CBorrowedLine&) = delete;
    ~CBorrowedLine() { reader.ReleaseLine(y); }

    Line Get() const { return line; }

private:
    const IImageReader& reader;
    int y;
    Line line;
};

using CRleLine = CBorrowedLine<CStrokes>;
using CPixelLine = CBorrowedLine<const std::uint8_t*>;

// Writes every line of a bilevel image: write(y, to) writes the strokes and the line end, and returns the position
// after it.
template<class Write>
void WriteRleLines(IImage& image, Write write)
{
    const CPtr<IRLEImageWriter> writer = image.GetRleWriter();
    for (int y = 0, height = image.GetInfo().Height; y < height; ++y) {
        writer->CommitLine(y, write(y, writer->GetLineBuffer(y)));
    }
}

// Writes every line of a gray or colour image with write(y, to).
template<class Write>
void WritePixelLines(IImage& image, Write write)
{
    const CPtr<IPixelImageWriter> writer = image.GetPixelWriter();
    for (int y = 0, height = image.GetInfo().Height; y < height; ++y) {
        write(y, writer->GetLineBuffer(y));
        writer->CommitLine(y);
    }
}

// Closes a line and returns the position after it.
inline CRleStroke* EndLine(CRleStroke* to)
{
    *to = RleLineEnd;
    return to + 1;
}

// Paints `count` pixels of a gray or colour line and returns the position after them.
inline std::uint8_t* FillPixels(std::uint8_t* to, int count, TInternalImageFormat format, const CColorValue& color)
{
    if (format != TInternalImageFormat::Color) {
        return std::fill_n(to, count, color.Gray);
    }
    for (int x = 0; x < count; ++x) {
        to = std::copy(color.Color.begin(), color.Color.end(), to);
    }
    return to;
}

} // namespace Image
