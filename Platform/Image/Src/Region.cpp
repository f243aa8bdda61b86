/*
 * Keeps a set of pixels as run-length rows together with its bounding rectangle, and can move it,
 * transpose it and split it into connected parts. The x of a stroke is in the region's own
 * coordinates, while the rows of the table are counted from the top of the bounds, so each change
 * has to keep the two in step. New contents are built and checked aside and then put in place, so
 * a refused input leaves the region as it was. Splitting numbers the strokes in reading order,
 * joins those that touch and gathers each set into a new region.
 */
#include "LineChecks.h"
#include "LineTable.h"

#include <Basalt/Conversions.h>
#include <Basalt/ObjectFactory.h>
#include <Image/Region.h>

namespace Image {

namespace {

// The rectangle moved, if it fits a region there.
CRect checkedBounds(const CRect& rect, std::int64_t dx, std::int64_t dy)
{
    // The shifts are 64 bits wide, so the sums cannot wrap before CheckedInt sees them.
    const CRect moved{CheckedInt(rect.Left + dx), CheckedInt(rect.Top + dy), CheckedInt(rect.Right + dx),
        CheckedInt(rect.Bottom + dy)};
    Require(CRect{-MaxImageSide, -MaxImageSide, MaxImageSide, MaxImageSide}.Includes(moved),
        "the region ({}, {}, {}, {}) reaches beyond {}", moved.Left, moved.Top, moved.Right, moved.Bottom,
        MaxImageSide);
    // A rectangle within these limits can still be twice MaxImageSide wide or high, so its size is
    // checked as well.
    RequireImageSize(moved.Width(), moved.Height());
    return moved;
}

CRect boundsOf(CStrokes line, int y)
{
    // The strokes ascend, so the first and the last one give the extent of the line.
    return line.empty() ? CRect{} : CRect{line.front().Start, y, line.back().End, y + 1};
}

// Numbers the strokes in reading order and finds out which are connected.
class CStrokeSets {
public:
    explicit CStrokeSets(const CLineTable& lines)
    {
        for (int y = 0; y < lines.Count(); ++y) {
            addLine(y == 0 ? EmptyLine : lines[y - 1], lines[y]);
        }
    }

    int Count() const { return parents.Size(); }
    // The first stroke of the set.
    int FindRoot(int stroke)
    {
        // Each step also links a stroke to its grandparent, which shortens the path for later
        // searches. This is why a search changes the sets.
        while (parents[stroke] != stroke) {
            parents[stroke] = parents[parents[stroke]];
            stroke = parents[stroke];
        }
        return stroke;
    }

private:
    CArray<int> parents;

    void addLine(CStrokes above, CStrokes line)
    {
        // The strokes of the line above were the last to be numbered, so this must be computed
        // before the new line adds its own.
        const int firstAbove = Count() - static_cast<int>(above.size());
        int passed = 0;
        for (const CRleStroke stroke : line) {
            // The value added is the stroke's own number, which makes it a set of its own at
            // first.
            const int index = parents.Add(Count());
            // Both lines ascend, so a stroke above that ends before this one cannot touch a later
            // one either and is passed for good.
            while (passed < std::ssize(above) && above[passed].End < stroke.Start) {
                ++passed;
            }
            // Ends are exclusive, so equality means that the pixels touch at a corner, which
            // counts as connected. The strokes 2 to 5 above and 5 to 8 below are joined; 2 to 4
            // and 5 to 8 are not.
            for (int other = passed; other < std::ssize(above) && above[other].Start <= stroke.End; ++other) {
                join(firstAbove + other, index);
            }
        }
    }

    void join(int first, int second)
    {
        first = FindRoot(first);
        second = FindRoot(second);
        // The smaller root stays the root, so the root of a set is its first stroke in reading
        // order. AppendParts relies on this.
        parents[std::max(first, second)] = std::min(first, second);
    }
};

// A connected part, gathered in reading order. None of its rows is empty.
struct CPart {
    int Top = 0;
    int LinesCount = 0;
    CArray<CRleStroke> Entries;

    void Add(int y, CRleStroke stroke)
    {
        // A stroke in a new row is appended, while one in the current row replaces the line end,
        // which is then written again behind it. So the entries form complete lines after each
        // call.
        if (y == Top + LinesCount) {
            ++LinesCount;
            Entries.Add(stroke);
        } else {
            Entries.Last() = stroke;
        }
        Entries.Add(RleLineEnd);
    }
};

class CRegion final : public IRegion {
public:
    void SetStrokes(std::span<const CRleStroke> entries, int linesCount, CPoint offset) override;
    void SetRect(const CRect& rect) override;
    void Offset(int dx, int dy) override;
    void Transpose() override;
    void Compact() override { lines = CLineTable(lines); }

    CPtr<IRegion> Copy() const override { return New<CRegion>(*this); }
    CRect GetBoundingRect() const override { return bounds; }
    CStrokes GetStrokes(int y) const override
    {
        return y >= bounds.Top && y < bounds.Bottom ? lines[y - bounds.Top] : EmptyLine;
    }
    void AppendParts(CArray<CPtr<IRegion>>& parts) const override;

private:
    // The smallest rectangle around the strokes. An empty region has an empty one and no rows.
    CRect bounds;
    // The rows of the bounds.
    CLineTable lines;
};

void CRegion::SetStrokes(std::span<const CRleStroke> entries, int linesCount, CPoint offset)
{
    Require(linesCount >= 0, "the number of lines {} is negative", linesCount);
    const auto forEachLine = [&](auto visit) {
        RequireNoMoreEntries(CheckLines(entries, linesCount, -MaxImageSide, MaxImageSide, visit));
    };
    CRect used;
    // The first pass checks the entries and finds the rows and columns in use, the second copies
    // the lines. Empty rows at the top and bottom are dropped: an empty line, a stroke from 3 to 5
    // and another empty line at the offset (10, 20) leave one row, 13 to 15, at y = 21.
    forEachLine([&](int y, CStrokes line) { used = used.UnionRect(boundsOf(line, y)); });
    const CRect newBounds = used.IsEmpty() ? CRect{} : checkedBounds(used, offset.X, offset.Y);

    CLineTable newLines(used.Height());
    forEachLine([&](int y, CStrokes line) {
        if (!line.empty()) {
            newLines.SetLine(y - used.Top, line);
        }
    });
    newLines.Shift(offset.X);
    lines = std::move(newLines);
    bounds = newBounds;
}

void CRegion::SetRect(const CRect& rect)
{
    const CRect newBounds = rect.IsEmpty() ? CRect{} : checkedBounds(rect, 0, 0);
    const CRleStroke row{newBounds.Left, newBounds.Right};
    CLineTable newLines(newBounds.Height());
    for (int y = 0; y < newLines.Count(); ++y) {
        newLines.SetLine(y, {&row, 1});
    }
    lines = std::move(newLines);
    bounds = newBounds;
}

void CRegion::Offset(int dx, int dy)
{
    if (!bounds.IsEmpty()) {
        // The new bounds are checked before the strokes move, so a refused shift changes nothing.
        bounds = checkedBounds(bounds, dx, dy);
        lines.Shift(dx);
    }
}

void CRegion::Transpose()
{
    // The table needs the old bounds, so they are exchanged afterwards. The limits are the same on
    // all sides, so the result needs no new check.
    lines = lines.Transposed(bounds);
    bounds = bounds.Transposed();
}

void CRegion::AppendParts(CArray<CPtr<IRegion>>& parts) const
{
    CStrokeSets sets(lines);
    CArray<int> partOfRoot(sets.Count());
    CArray<CPart> found;
    int index = 0;
    for (int y = bounds.Top; y < bounds.Bottom; ++y) {
        for (const CRleStroke stroke : GetStrokes(y)) {
            const int root = sets.FindRoot(index);
            // The index counts strokes in the order in which the sets numbered them. A part is
            // first met at its root, so its entry in partOfRoot is set before any other stroke of
            // it looks there.
            if (root == index++) {
                partOfRoot[root] = found.Size();
                found.Add({y, 0, {}});
            }
            found[partOfRoot[root]].Add(y, stroke);
        }
    }
    for (const CPart& part : found) {
        // The columns are already the region's own, but the rows of a part count from 0, so only
        // its top is added. The parts go behind what the array already holds.
        parts.Add(New<CRegion>())->SetStrokes(part.Entries, part.LinesCount, {0, part.Top});
    }
}

const auto registration = RegisterClass<CRegion>(L"Image.Region");

} // namespace

CPtr<IRegion> CreateRegion(const CRect& rect)
{
    CPtr<IRegion> region = New<CRegion>();
    region->SetRect(rect);
    return region;
}

} // namespace Image
