#pragma once

#include <Basalt/FastArray.h>
#include <Image/RleStroke.h>

namespace Image {

// Run-length lines with an index: the storage of bilevel images and of regions. It trusts the lines it is given.
// A character's worth of lines fits without an allocation.
class CLineTable {
public:
    // All lines are empty.
    explicit CLineTable(int count = 0) : places(count) {}

    int Count() const { return places.Size(); }
    CStrokes operator[](int y) const
    {
        const CPlace place = places[y];
        return {entries.GetPtr() + place.First, static_cast<std::size_t>(place.StrokesCount)};
    }

    // The strokes must not be this table's own. Lines that were handed out before are no longer valid.
    void SetLine(int y, CStrokes strokes);
    void Shift(int dx);
    // The columns of a table that covers the rectangle, its line 0 being the top row.
    CLineTable Transposed(const CRect& rect) const;

private:
    struct CPlace {
        int First;
        int StrokesCount;
    };

    // The first entry serves every empty line.
    CFastArray<CRleStroke, 96> entries{RleLineEnd};
    CFastArray<CPlace, 40> places;

    CRleStroke* allocateLine(int y, int strokesCount);
};

inline constexpr CStrokes EmptyLine(&RleLineEnd, std::size_t{0});

} // namespace Image
