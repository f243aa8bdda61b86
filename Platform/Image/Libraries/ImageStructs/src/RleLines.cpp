/*
 * Clips, intersects and unites run-length lines in single passes that use the line end as a
 * sentinel. Its Start of 32767 exceeds every coordinate, so the clipping scan stops there by
 * itself, and the union takes nothing from a finished line while the other still has strokes.
 */
#include <Image/Lines.h>

using namespace Image;

namespace {

// Read as unsigned, the line end lies beyond every stroke and stops any scan.
int unsignedEnd(CRleStroke stroke)
{
    return static_cast<std::uint16_t>(stroke.End);
}

// Leaves `from` somewhere in its line.
CRleStroke* copyLineClipped(const CRleStroke*& from, int left, int right, CRleStroke* to, int shift)
{
    const CRleStroke* stroke = from;
    while (unsignedEnd(*stroke) <= left) {
        ++stroke;
    }
    for (; stroke->Start < right; ++stroke) {
        *to++ = {std::max<int>(stroke->Start, left) + shift, std::min<int>(stroke->End, right) + shift};
    }
    from = stroke;
    return EndLine(to);
}

} // namespace

CRleStroke* CopyRleLinesClipped(const CRleStroke* from, int left, int right, CRleStroke* to, int shift, int count)
{
    // With a bound above 32767 the line end itself would pass for a stroke that starts inside.
    right = std::min(right, MaxImageSide);
    if (left >= right) {
        return std::fill_n(to, count, RleLineEnd);
    }
    for (int line = 0; line < count; ++line) {
        if (line > 0) {
            // Skipping only between lines keeps the walk from reading past the last one.
            from = SkipLine(from);
        }
        to = copyLineClipped(from, left, right, to, shift);
    }
    return to;
}

CRleStroke* IntersectRleLines(const CRleStroke* a, const CRleStroke* b, CRleStroke* to)
{
    while (!a->IsLineEnd() && !b->IsLineEnd()) {
        const CRleStroke common{std::max(a->Start, b->Start), std::min(a->End, b->End)};
        if (common.Length() > 0) {
            *to++ = common;
        }
        // The stroke that ends first can meet nothing more, while the other may still overlap its
        // successor.
        ++(a->End < b->End ? a : b);
    }
    return EndLine(to);
}

CRleStroke* UniteRleLines(const CRleStroke* a, const CRleStroke* b, CRleStroke* to)
{
    const auto takeFirst = [&] { return *(a->Start < b->Start ? a : b)++; };
    while (!a->IsLineEnd() || !b->IsLineEnd()) {
        CRleStroke united = takeFirst();
        // Touching strokes are joined too, since a line needs a white pixel between any two: (2,
        // 5) and (5, 8) become (2, 8).
        while (std::min(a->Start, b->Start) <= united.End) {
            united.End = std::max(united.End, takeFirst().End);
        }
        *to++ = united;
    }
    return EndLine(to);
}
