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

// The lines of all objects of a page, in the objects' own coordinates: each object's rows one after another, each
// row closed by its line end.
struct CObjectsLines final : IObject {
    CArray<CRleStroke> Entries;
    // Where each row starts in the entries, and after the last row the end of the entries.
    CArray<int> RowStarts{0};

    // Appends an object's rows, given its strokes in reading order, each with its row in the page.
    void AddObject(std::span<const CRowStroke> strokes, const CRect& rect)
    {
        int y = rect.Top;
        for (const auto& [row, stroke] : strokes) {
            for (; y < row; ++y) {
                endRow();
            }
            Entries.Add({stroke.Start - rect.Left, stroke.End - rect.Left});
        }
        for (; y < rect.Bottom; ++y) {
            endRow();
        }
    }

private:
    void endRow()
    {
        Entries.Add(RleLineEnd);
        RowStarts.Add(Entries.Size());
    }
};

// An object's image, read in place from the lines of the page's objects, which were well-formed as the page's lines
// were. It is read-only, as the objects are.
class CObjectImage final : public IImage, public IRLEImageReader {
public:
    CObjectImage(const CImageInfo& info, CPtr<const CObjectsLines> lines, int firstRow) :
        info(info), lines(std::move(lines)), firstRow(firstRow)
    {}

    const CImageInfo& GetInfo() const override { return info; }
    TInternalImageFormat GetFormat() const override { return TInternalImageFormat::Bilevel; }
    CPtr<const IRLEImageReader> GetRleReader() const override { return this; }

    CStrokes GetStrokes(int y) const override
    {
        RequireIndex(y, info.Height);
        const int start = lines->RowStarts[firstRow + y];
        const int lineEnd = lines->RowStarts[firstRow + y + 1] - 1;
        return {lines->Entries.GetPtr() + start, static_cast<std::size_t>(lineEnd - start)};
    }
    void ReleaseLine(int) const noexcept override {}

private:
    CImageInfo info;
    CPtr<const CObjectsLines> lines;
    int firstRow;
};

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
        // The objects' images share their lines.
        const int rowsCount = std::transform_reduce(
            components.begin(), components.end(), 0, std::plus(), [](auto& own) { return own.Rect.Height(); });
        const CPtr<CObjectsLines> lines = New<CObjectsLines>();
        lines->Entries.SetBufferSize(runs.Count() + rowsCount);
        lines->RowStarts.SetBufferSize(rowsCount + 1);
        CPtr<CExtractedObjects> objects = New<CExtractedObjects>();
        objects->Objects.SetBufferSize(count);
        for (int label = 0; label < count; ++label) {
            const auto& [rect, properties] = components[label];
            const int firstRow = lines->RowStarts.Size() - 1;
            lines->AddObject({strokes.GetPtr() + starts[label], strokes.GetPtr() + starts[label + 1]}, rect);
            const CImageInfo info{rect.Width(), rect.Height(), resolution, resolution};
            objects->Objects.Add({rect, New<CObjectImage>(info, lines, firstRow), properties});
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
