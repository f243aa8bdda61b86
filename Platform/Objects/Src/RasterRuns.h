#pragma once

#include <Folion/Objects/RasterObjects.h>
#include <Image/Image.h>

#include <algorithm>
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

// Disjoint sets of numbers, added one after another; the least member of a set stands for it. The members are
// trusted: a page's strokes pass through here.
class CDisjointSets {
public:
    int Size() const { return static_cast<int>(parents.size()); }
    // A new member, alone; returns it.
    int Add()
    {
        parents.push_back(Size());
        return Size() - 1;
    }

    int Find(int member)
    {
        while (parents[member] != member) {
            parents[member] = parents[parents[member]];
            member = parents[member];
        }
        return member;
    }
    // Joins two sets by the members that stand for them; returns the one that stands for both.
    int JoinRoots(int first, int second)
    {
        const auto [least, other] = std::minmax(first, second);
        parents[other] = least;
        return least;
    }

private:
    std::vector<int> parents;
};

} // namespace Folion
