#include "RasterRuns.h"

#include <Folion/Objects/ObjectsExtraction.h>
#include <Image/Lines.h>

namespace Folion {

using namespace Image;

CExtractionContext::CExtractionContext(int resolution) : resolution(resolution)
{
    Require(resolution >= 0, "the resolution {} is negative", resolution);
}

namespace {

// The image's pixels inside the area.
CRLEImage maskedRaster(const IImage& image, const IRegion* area)
{
    const CRLEImage whole = GetRleImage(image, image.GetInfo().Rect());
    if (area == nullptr) {
        return whole;
    }
    const int width = whole.Width();
    const int height = whole.Height();
    CArray<CRleStroke> entries;
    CArray<CRleStroke> line(MaxLineEntries(width));
    const CRleStroke* from = whole.FirstLine();
    for (int y = 0; y < height; ++y, from = SkipLine(from)) {
        CArray<CRleStroke> inside;
        for (const CRleStroke interval : area->GetStrokes(y)) {
            const CRleStroke clipped{
                std::clamp<int>(interval.Start, 0, width), std::clamp<int>(interval.End, 0, width)};
            if (clipped.Length() > 0) {
                inside.Add(clipped);
            }
        }
        inside.Add(RleLineEnd);
        const CRleStroke* end = IntersectRleLines(from, inside.GetPtr(), line.GetPtr());
        entries.Append({line.GetPtr(), static_cast<std::size_t>(end - line.GetPtr())});
    }
    return CRLEImage(width, height, entries);
}

CExtractedObject makeObject(std::span<const std::pair<int, CRleStroke>> strokes, const CRect& rect, int resolution)
{
    CArray<CRleStroke> entries;
    int y = rect.Top;
    for (const auto& [row, stroke] : strokes) {
        for (; y < row; ++y) {
            entries.Add(RleLineEnd);
        }
        entries.Add({stroke.Start - rect.Left, stroke.End - rect.Left});
    }
    for (; y < rect.Bottom; ++y) {
        entries.Add(RleLineEnd);
    }
    const CRLEImage raster(rect.Width(), rect.Height(), entries);
    return {rect, CreateImageFromRle(raster, resolution), CRasterRuns(raster).Measure()};
}

class CObjectsExtractor final : public IObjectsExtractor {
public:
    explicit CObjectsExtractor(int resolution) : resolution(resolution) {}

    CPtr<const CExtractedObjects> Extract(const IImage* image, const IRegion* area) const override
    {
        Require(image != nullptr, "the image to extract objects from is null");
        const CRasterRuns runs(maskedRaster(*image, area));
        int count = 0;
        const CArray<int> labels = runs.LabelComponents(count);
        // The strokes of each object in reading order, and its rectangle.
        CArray<CArray<std::pair<int, CRleStroke>>> strokes(count);
        CArray<CRect> rects(count);
        for (int y = 0; y < runs.Height(); ++y) {
            for (int index = runs.First(y); index < runs.First(y + 1); ++index) {
                strokes[labels[index]].Add({y, runs[index]});
                rects[labels[index]] = rects[labels[index]].UnionRect({runs[index].Start, y, runs[index].End, y + 1});
            }
        }
        CPtr<CExtractedObjects> objects = New<CExtractedObjects>();
        for (int index = 0; index < count; ++index) {
            objects->Objects.Add(makeObject(strokes[index], rects[index], resolution));
        }
        return objects;
    }

private:
    int resolution;
};

struct CObjectsExtraction final : IObjectsExtraction {
    CPtr<const IObjectsExtractor> CreateExtractor(const CExtractionContext* context) const override
    {
        Require(context != nullptr, "the extraction has no context");
        return New<CObjectsExtractor>(context->Resolution());
    }
};

const auto registration = RegisterClass<CObjectsExtraction>(L"Folion.ObjectsExtraction");

} // namespace

} // namespace Folion
