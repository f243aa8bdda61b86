#include "RasterRuns.h"

namespace Folion {

CSRect::CSRect(const CRect& rect)
{
    const auto narrow = [](int value) {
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
    const CRasterRuns runs(raster);
    CPtr<CRasterObjectInfo> info = New<CRasterObjectInfo>();
    int count = 0;
    const CArray<int> labels = runs.LabelComponents(count);
    info->Properties = runs.Measure(count);
    CArray<CRect> rects(count);
    CArray<int> blackCounts(count);
    for (int y = 0; y < runs.Height(); ++y) {
        for (int index = runs.First(y); index < runs.First(y + 1); ++index) {
            const CRect strokeRect{runs[index].Start, y, runs[index].End, y + 1};
            rects[labels[index]] = rects[labels[index]].UnionRect(strokeRect.Shifted(offset.X, offset.Y));
            blackCounts[labels[index]] += runs[index].Length();
        }
    }
    for (int index = 0; index < count; ++index) {
        info->Components.Add({CSRect(rects[index]), blackCounts[index]});
    }
    return info;
}

CPtr<CRasterObjectInfo> MeasureRaster(const Image::IImage& image, const CRect& rect)
{
    return MeasureRaster(Image::GetRleImage(image, rect), rect.TopLeft());
}

} // namespace Folion
