#pragma once

#include <Basalt/Errors.h>
#include <Basalt/Geometry.h>

#include <span>

namespace Image {

using namespace Bsl;

// Coordinates have 16 bits, and the greatest value is taken by the line end.
inline constexpr int MaxImageSide = 32766;

// A run of black pixels, Start <= x < End. A line is its strokes in ascending order, with at least one white pixel
// between any two, closed by RleLineEnd.
struct BSL_EXPORT CRleStroke {
    std::int16_t Start;
    std::int16_t End;

    CRleStroke() = default;
    // The coordinates must fit 16 bits.
    constexpr CRleStroke(int start, int end) :
        Start(static_cast<std::int16_t>(start)), End(static_cast<std::int16_t>(end))
    {}

    constexpr bool IsLineEnd() const { return Start == MaxImageSide + 1; }
    constexpr int Length() const { return End - Start; }

    bool operator==(const CRleStroke&) const = default;
};

inline constexpr CRleStroke RleLineEnd{MaxImageSide + 1, -1};

// The strokes of one line without its end, which follows them in memory: data() is the whole line.
using CStrokes = std::span<const CRleStroke>;

// The room for any line of the width, its end included.
constexpr int MaxLineEntries(int width)
{
    return (width + 3) / 2;
}

// The entry after the line's end, where the next line starts.
constexpr const CRleStroke* SkipLine(const CRleStroke* line)
{
    while (!line->IsLineEnd()) {
        ++line;
    }
    return line + 1;
}

// An internal error unless both sides lie between 0 and MaxImageSide.
inline void RequireImageSize(std::int64_t width, std::int64_t height)
{
    Require(width >= 0 && width <= MaxImageSide && height >= 0 && height <= MaxImageSide,
        "the size {} x {} has a side outside 0 to {}", width, height, MaxImageSide);
}

} // namespace Image
