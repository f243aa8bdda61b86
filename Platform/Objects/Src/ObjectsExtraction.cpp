#include "RasterRuns.h"

#include <Folion/Objects/ObjectsExtraction.h>
#include <Image/Lines.h>

#include <numeric>

namespace Folion {

using namespace Image;

CExtractionContext::CExtractionContext(int resolution) : resolution(resolution)
{
    Require(resolution >= 0, "the resolution {} is negative", resolution);
}

namespace {

// The image's pixels inside the area.
CRLEImage maskedRaster(const IImage& image, const IRegion& area)
{
    const CRLEImage whole = GetRleImage(image, image.GetInfo().Rect());
    const int width = whole.Width();
    const int height = whole.Height();
    CArray<CRleStroke> entries;
    CArray<CRleStroke> line(MaxLineEntries(width));
    const CRleStroke* from = whole.FirstLine();
    for (int y = 0; y < height; ++y, from = SkipLine(from)) {
        CArray<CRleStroke> inside;
        for (const CRleStroke interval : area.GetStrokes(y)) {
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

using CRowStroke = std::pair<int, CRleStroke>;

// One component's image from its strokes, in reading order. The lines are the caller's, for reuse.
CPtr<IImage> makeImage(
    std::span<const CRowStroke> strokes, const CRect& rect, int resolution, CArray<CRleStroke>& lines)
{
    lines.SetSize(static_cast<int>(strokes.size()) + rect.Height());
    CRleStroke* to = lines.GetPtr();
    int y = rect.Top;
    for (const auto& [row, stroke] : strokes) {
        for (; y < row; ++y) {
            *to++ = RleLineEnd;
        }
        *to++ = {stroke.Start - rect.Left, stroke.End - rect.Left};
    }
    for (; y < rect.Bottom; ++y) {
        *to++ = RleLineEnd;
    }
    return CreateImageFromStrokes({rect.Width(), rect.Height(), resolution, resolution}, lines);
}

class CObjectsExtractor final : public IObjectsExtractor {
public:
    explicit CObjectsExtractor(int resolution) : resolution(resolution) {}

    CPtr<const CExtractedObjects> Extract(const IImage* image, const IRegion* area) const override
    {
        Require(image != nullptr, "the image to extract objects from is null");
        const CRasterRuns runs = area == nullptr ? CRasterRuns(*image) : CRasterRuns(maskedRaster(*image, *area));
        CArray<CRasterComponent> components;
        const CArray<int> labels = runs.LabelComponents(components);
        const int count = components.Size();
        // The strokes of all objects in one array, each object's together and in reading order: a counting sort by
        // label, which reading order numbers by their first strokes.
        CArray<int> starts(count + 1, 0);
        for (const int label : labels) {
            ++starts[label + 1];
        }
        std::partial_sum(starts.begin(), starts.end(), starts.begin());
        CArray<int> next(starts);
        CArray<CRowStroke> strokes(runs.Count());
        for (int y = 0; y < runs.Height(); ++y) {
            for (int index = runs.First(y); index < runs.First(y + 1); ++index) {
                strokes[next[labels[index]]++] = {y, runs[index]};
            }
        }
        CPtr<CExtractedObjects> objects = New<CExtractedObjects>();
        objects->Objects.SetBufferSize(count);
        CArray<CRleStroke> lines;
        for (int label = 0; label < count; ++label) {
            const std::span<const CRowStroke> own(
                strokes.GetPtr() + starts[label], strokes.GetPtr() + starts[label + 1]);
            const auto& [rect, properties] = components[label];
            objects->Objects.Add({rect, makeImage(own, rect, resolution, lines), properties});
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
