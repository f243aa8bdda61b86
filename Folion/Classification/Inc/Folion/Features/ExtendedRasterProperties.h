#pragma once

#include <Folion/Objects/RasterObjects.h>

namespace Folion {

// The size and the raster counters of one page object, as the geometric and raster features read them.
// The layout is part of the interface: the six fields from BlackCount to SecondMaximum are those of
// CRasterProperties, in its order.
struct BSL_EXPORT CExtendedRasterProperties {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t BlackCount = 0;
    std::int32_t WhiteHolesCount = 0;
    std::int32_t HorzStrokesCount = 0;
    std::int32_t VertStrokesCount = 0;
    std::int16_t MaxHorzStrokeLength = 1;
    // Carried along; no feature reads it.
    std::int16_t SecondMaximum = 1;
    // The longest white run between two black strokes of a row; -1 when it was not measured.
    std::int16_t MaxHorzWhiteStrokeLength = -1;
    // The number of connected components.
    std::int16_t Rcc = 0;

    CExtendedRasterProperties() = default;
    // The two counts are kept in their low 16 bits.
    CExtendedRasterProperties(
        const CSRect& rect, const CRasterProperties& properties, int rcc, int maxHorzWhiteStrokeLength);
    // The fragment's size, and its raster when it has one.
    explicit CExtendedRasterProperties(const CWordFragment& fragment);
    // The line's size and the sums of its words' rasters: the counts added, the maxima the largest.
    explicit CExtendedRasterProperties(const CLineFragment& fragment);

    void SetRasterProperties(const CRasterProperties& properties);
};

} // namespace Folion
