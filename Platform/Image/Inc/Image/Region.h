#pragma once

#include <Basalt/Array.h>
#include <Basalt/Object.h>
#include <Image/RleStroke.h>

namespace Image {

// A set of pixels, held as intervals row by row: "Image.Region", empty at first. Coordinates may be negative, but
// neither they nor the region's sides may pass MaxImageSide: that is an internal error and changes nothing.
// Any number of threads may read a region that nobody changes.
struct BSL_EXPORT IRegion : virtual IObject {
    // The entries are exactly `linesCount` well-formed lines. Pixel x of line y becomes (x, y) + offset.
    virtual void SetStrokes(std::span<const CRleStroke> lines, int linesCount, CPoint offset) = 0;
    virtual void SetRect(const CRect& rect) = 0;
    virtual void Offset(int dx, int dy) = 0;
    // Exchanges x and y.
    virtual void Transpose() = 0;
    // Gives back the memory that the intervals do not need.
    virtual void Compact() = 0;

    virtual CPtr<IRegion> Copy() const = 0;
    // The smallest rectangle around the pixels; all zeros when there are none.
    virtual CRect GetBoundingRect() const = 0;
    // The intervals of any row, valid until the region changes.
    virtual CStrokes GetStrokes(int y) const = 0;
    // The same row, to be walked up to its line end.
    const CRleStroke* GetLine(int y) const { return GetStrokes(y).data(); }
    // Appends the 8-connected parts, ordered by the first pixel of their top rows.
    virtual void AppendParts(CArray<CPtr<IRegion>>& parts) const = 0;
};

// A new region of the rectangle's pixels, without a visit to the object factory.
BSL_EXPORT CPtr<IRegion> CreateRegion(const CRect& rect = {});

} // namespace Image
