#include "LineTable.h"

#include <Basalt/Conversions.h>

namespace Image {

namespace {

// A line as the ascending places where its colour changes. The line end follows as the greatest of them.
int boundary(const CRleStroke* line, int index)
{
    return index % 2 == 0 ? line[index / 2].Start : line[index / 2].End;
}

// Calls visit(start, end) for the runs in which exactly one of the lines is black. A run may be empty.
template<class Visit>
void forEachDifference(const CRleStroke* a, const CRleStroke* b, Visit visit)
{
    int inA = 0;
    int inB = 0;
    const auto next = [&] { return boundary(a, inA) < boundary(b, inB) ? boundary(a, inA++) : boundary(b, inB++); };
    for (int start = next(); start != RleLineEnd.Start; start = next()) {
        visit(start, next());
    }
}

// Calls visit(x, y) wherever a pixel differs from the one above it, top to bottom, with white around the table.
template<class Visit>
void forEachVerticalChange(const CLineTable& lines, Visit visit)
{
    CStrokes above = EmptyLine;
    for (int y = 0; y <= lines.Count(); ++y) {
        const CStrokes line = y < lines.Count() ? lines[y] : EmptyLine;
        forEachDifference(above.data(), line.data(), [&](int start, int end) {
            for (int x = start; x < end; ++x) {
                visit(x, y);
            }
        });
        above = line;
    }
}

} // namespace

void CLineTable::SetLine(int y, CStrokes strokes)
{
    std::copy(strokes.begin(), strokes.end(), allocateLine(y, static_cast<int>(strokes.size())));
}

void CLineTable::Shift(int dx)
{
    for (CRleStroke& stroke : entries) {
        if (!stroke.IsLineEnd()) {
            stroke = {stroke.Start + dx, stroke.End + dx};
        }
    }
}

// Each change of colour down a column is one end of a stroke of the result, so the cost is that of the strokes.
CLineTable CLineTable::Transposed(const CRect& rect) const
{
    CFastArray<int, 64> changes(rect.Width());
    forEachVerticalChange(*this, [&](int x, int) { ++changes[x - rect.Left]; });

    CLineTable columns(rect.Width());
    for (int column = 0; column < columns.Count(); ++column) {
        columns.allocateLine(column, std::exchange(changes[column], 0) / 2);
    }
    forEachVerticalChange(*this, [&](int x, int y) {
        const int change = changes[x - rect.Left]++;
        CRleStroke& stroke = columns.entries[columns.places[x - rect.Left].First + change / 2];
        (change % 2 == 0 ? stroke.Start : stroke.End) = static_cast<std::int16_t>(rect.Top + y);
    });
    return columns;
}

CRleStroke* CLineTable::allocateLine(int y, int strokesCount)
{
    CPlace& place = places[y];
    const int first = strokesCount == 0 ? 0 : entries.Size();
    if (strokesCount > 0) {
        entries.SetSize(CheckedInt(std::int64_t{first} + strokesCount + 1));
        entries.Last() = RleLineEnd;
    }
    place = {first, strokesCount};
    return &entries[first];
}

} // namespace Image
