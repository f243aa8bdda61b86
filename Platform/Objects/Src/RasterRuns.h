#pragma once

#include <Folion/Objects/RasterObjects.h>
#include <Image/Image.h>

#include <numeric>
#include <vector>

// The strokes of a raster numbered in reading order, and the ways in which they connect.
namespace Folion {

// An 8-connected component of a raster: its rectangle, in the raster's coordinates, and its properties as if it were
// alone.
struct CRasterComponent {
    CRect Rect;
    CRasterProperties Properties;
};

class CRasterRuns {
public:
    // An empty raster has no rows.
    explicit CRasterRuns(const CRLEImage& raster);
    // A bilevel image's strokes, read in place.
    explicit CRasterRuns(const Image::IImage& image);

    int Width() const { return width; }
    int Height() const { return rowStarts.Size() - 1; }
    int Count() const { return strokes.Size(); }
    const Image::CRleStroke& operator[](int index) const { return strokes[index]; }
    // The strokes of row y are those from First(y) to First(y + 1).
    int First(int y) const { return rowStarts[y]; }
    std::span<const Image::CRleStroke> Row(int y) const
    {
        return {strokes.GetPtr() + rowStarts[y], static_cast<std::size_t>(rowStarts[y + 1] - rowStarts[y])};
    }

    // For each stroke, the index of its 8-connected component; the components, numbered by their first strokes, in
    // place of what the array held.
    CArray<int> LabelComponents(CArray<CRasterComponent>& components) const;

private:
    int width = 0;
    CArray<Image::CRleStroke> strokes;
    CArray<int> rowStarts{0};
};

// Disjoint sets of numbers; the least member of a set stands for it. The members are trusted: a page's strokes pass
// through here several times.
class CDisjointSets {
public:
    // Each of 0 to count - 1 alone.
    explicit CDisjointSets(int count) : parents(count) { std::iota(parents.begin(), parents.end(), 0); }

    int Find(int member)
    {
        while (parents[member] != member) {
            parents[member] = parents[parents[member]];
            member = parents[member];
        }
        return member;
    }
    void Join(int first, int second)
    {
        first = Find(first);
        second = Find(second);
        parents[std::max(first, second)] = std::min(first, second);
    }

private:
    std::vector<int> parents;
};

// Calls join(i, j) for every stroke i of one row and stroke j of the row above that touch; `reach` is 1 for
// 8-connection, 0 for 4-connection.
template<class Join>
void JoinRows(std::span<const Image::CRleStroke> above, int firstAbove, std::span<const Image::CRleStroke> row,
    int firstOfRow, int reach, Join join)
{
    std::size_t passed = 0;
    for (std::size_t index = 0; index < row.size(); ++index) {
        const Image::CRleStroke stroke = row[index];
        while (passed < above.size() && above[passed].End + reach <= stroke.Start) {
            ++passed;
        }
        for (std::size_t other = passed; other < above.size() && above[other].Start < stroke.End + reach; ++other) {
            join(firstOfRow + static_cast<int>(index), firstAbove + static_cast<int>(other));
        }
    }
}

} // namespace Folion
