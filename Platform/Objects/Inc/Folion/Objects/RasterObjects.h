#pragma once

#include <Folion/Objects/Foundation.h>
#include <Image/Image.h>

// What the page analysis knows of an object's raster. The records are plain: their fields are read directly.
namespace Folion {

// A rectangle in 16-bit page coordinates, right and bottom exclusive.
struct BSL_EXPORT CSRect {
    std::int16_t Left = 0;
    std::int16_t Top = 0;
    std::int16_t Right = 0;
    std::int16_t Bottom = 0;

    CSRect() = default;
    // The coordinates must fit 16 bits.
    explicit CSRect(const CRect& rect);

    CRect ToRect() const { return {Left, Top, Right, Bottom}; }
    bool operator==(const CSRect&) const = default;
};

// The counters of a bilevel raster. Holes are the 4-connected white areas that do not reach the raster's edge;
// strokes are the maximal black runs along rows (horizontal) and along columns (vertical).
struct BSL_EXPORT CRasterProperties {
    std::int32_t BlackCount = 0;
    std::int32_t WhiteHolesCount = 0;
    std::int32_t HorzStrokesCount = 0;
    std::int32_t VertStrokesCount = 0;
    std::int16_t MaxHorzStrokeLength = 0;
    // The longest vertical stroke.
    std::int16_t SecondMaximum = 0;

    bool operator==(const CRasterProperties&) const = default;
};

// An 8-connected part of a raster.
struct BSL_EXPORT CConnectedComponent {
    CSRect Rect;
    std::int32_t BlackCount = 0;

    bool operator==(const CConnectedComponent&) const = default;
};

// A raster's properties and its components, ordered by the first pixel of their top rows. The count is plain, so an
// object and its pointers stay on one thread.
class BSL_EXPORT CRasterObjectInfo : public CFastObject {
public:
    CRasterProperties Properties;
    CArray<CConnectedComponent> Components;
};

// Measures the raster. The rectangles of the components are in the raster's coordinates, shifted by the offset.
BSL_EXPORT CPtr<CRasterObjectInfo> MeasureRaster(const CRLEImage& raster, CPoint offset = {});
// Measures the rectangle, which must lie in the bilevel image, in the image's coordinates.
BSL_EXPORT CPtr<CRasterObjectInfo> MeasureRaster(const Image::IImage& image, const CRect& rect);

// A word of a text line. The raster is optional.
struct BSL_EXPORT CWordFragment {
    CSRect Rect;
    CPtr<CRasterObjectInfo> RasterInfo;
};

// A text line and its words, which it owns.
struct BSL_EXPORT CLineFragment {
    CSRect Rect;
    CPointerArray<CWordFragment> Words;
};

} // namespace Folion
