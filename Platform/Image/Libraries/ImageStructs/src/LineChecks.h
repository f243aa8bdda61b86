#pragma once

#include <Image/RleStroke.h>

// Lines that come from a caller are checked once, on their way in; whatever reads them later trusts them.
namespace Image {

// The line with which the entries start. An internal error unless it is well formed and within left <= x < right.
inline CStrokes CheckLine(std::span<const CRleStroke> entries, int y, int left, int right)
{
    int leastStart = left;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const CRleStroke stroke = entries[index];
        if (stroke == RleLineEnd) {
            return entries.first(index);
        }
        Require(leastStart <= stroke.Start && stroke.Start < stroke.End && stroke.End <= right,
            "the stroke ({}, {}) of line {} is empty or not within {} to {}", stroke.Start, stroke.End, y, leastStart,
            right);
        leastStart = stroke.End + 1;
    }
    ThrowInternalError("line {} has no end", {y});
}

// Checks the first `count` lines, hands each to visit(y, strokes) and returns the entries after them.
template<class Visit>
std::span<const CRleStroke> CheckLines(std::span<const CRleStroke> entries, int count, int left, int right, Visit visit)
{
    for (int y = 0; y < count; ++y) {
        const CStrokes strokes = CheckLine(entries, y, left, right);
        visit(y, strokes);
        entries = entries.subspan(strokes.size() + 1);
    }
    return entries;
}

inline void RequireNoMoreEntries(std::span<const CRleStroke> rest)
{
    Require(rest.empty(), "{} entries follow the last line", rest.size());
}

// An internal error unless the rectangle, which may lack width or height, lies in an image of the size.
inline void RequireRectInside(const CRect& rect, CSize size)
{
    Require(rect.Left <= rect.Right && rect.Top <= rect.Bottom && CRect{0, 0, size.Width, size.Height}.Includes(rect),
        "the rectangle ({}, {}, {}, {}) is not inside the image of {} x {}", rect.Left, rect.Top, rect.Right,
        rect.Bottom, size.Width, size.Height);
}

} // namespace Image
