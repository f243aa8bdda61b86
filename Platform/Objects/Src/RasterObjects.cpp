/*
 * Measures rasters by labelling their connected components and adding up what each contributes,
 * and narrows rectangles to 16 bits with a check.
 */
#include "RasterRuns.h"

namespace Folion {

CSRect::CSRect(const CRect& rect)
{
    const auto narrow = [](int value) {
        // Both limits are allowed: 32767 passes, 32768 raises an error instead of wrapping to a
        // negative coordinate.
        Require(value >= INT16_MIN && value <= INT16_MAX, "the coordinate {} does not fit 16 bits", value);
        return static_cast<std::int16_t>(value);
    };
    Left = narrow(rect.Left);
    Top = narrow(rect.Top);
    Right = narrow(rect.Right);
    Bottom = narrow(rect.Bottom);
}

CPtr<CRasterObjectInfo> MeasureRaster(const CRLEImage& raster, CPoint offset)
{
    CArray<CRasterComponent> components;
    // The strokes' labels are dropped, only the components matter here. An empty raster yields
    // none, which leaves every counter at zero.
    CRasterRuns(raster).LabelComponents(components);
    CPtr<CRasterObjectInfo> info = New<CRasterObjectInfo>();
    // The raster's counts are the sums of its components' and its longest strokes the longest of theirs.
    CRasterProperties& whole = info->Properties;
    for (const auto& [rect, properties] : components) {
        whole.BlackCount += properties.BlackCount;
        whole.WhiteHolesCount += properties.WhiteHolesCount;
        whole.HorzStrokesCount += properties.HorzStrokesCount;
        whole.VertStrokesCount += properties.VertStrokesCount;
        whole.MaxHorzStrokeLength = std::max(whole.MaxHorzStrokeLength, properties.MaxHorzStrokeLength);
        whole.SecondMaximum = std::max(whole.SecondMaximum, properties.SecondMaximum);
        // The shift comes before the narrowing, so it is the shifted rectangle that must fit 16
        // bits.
        info->Components.Add({CSRect(rect.Shifted(offset.X, offset.Y)), properties.BlackCount});
    }
    return info;
}

CPtr<CRasterObjectInfo> MeasureRaster(const Image::IImage& image, const CRect& rect)
{
    // The cut-out raster starts at zero, so a component at column 5 of a rectangle with Left 100
    // is reported at 105.
    return MeasureRaster(Image::GetRleImage(image, rect), rect.TopLeft());
}

} // namespace Folion
