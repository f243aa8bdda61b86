#include "RasterRuns.h"

#include <Folion/Objects/ObjectsExtraction.h>
#include <Image/Lines.h>

#include <vector>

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

// The lines of all objects of a page, in the objects' own coordinates: each object's rows one after another, in the
// order of the objects, each row closed by its line end.
class CObjectsLines final : public IObject {
public:
    // Sorts the page's strokes to their objects in one pass, in reading order; the labels and components are those
    // of the strokes.
    CObjectsLines(const CRasterRuns& runs, std::span<const int> labels, std::span<const CRasterComponent> components);

    // Row y of the object whose first row is firstRow; its line end follows it.
    CStrokes Line(int firstRow, int y) const
    {
        const int start = rowStarts[firstRow + y];
        return {entries.GetPtr() + start, static_cast<std::size_t>(rowStarts[firstRow + y + 1] - 1 - start)};
    }
    // Where each object's rows begin.
    const CArray<int>& FirstRows() const { return firstRows; }

private:
    CArray<CRleStroke> entries;
    // Where each row starts in the entries, and after the last row the end of the entries.
    CArray<int> rowStarts;
    CArray<int> firstRows;
};

CObjectsLines::CObjectsLines(
    const CRasterRuns& runs, std::span<const int> labels, std::span<const CRasterComponent> components)
{
    // Where each object goes on: its next entry, its next row in the page and the place of that row's start.
    struct CCursor {
        int Entry = 0;
        int Row = 0;
        int RowStart = 0;
    };
    std::vector<CCursor> cursors(components.size());
    firstRows.SetBufferSize(static_cast<int>(components.size()));
    int entriesCount = 0;
    int rowsCount = 0;
    for (std::size_t label = 0; label < components.size(); ++label) {
        const auto& [rect, properties] = components[label];
        cursors[label] = {entriesCount, rect.Top, rowsCount};
        firstRows.Add(rowsCount);
        entriesCount += properties.HorzStrokesCount + rect.Height();
        rowsCount += rect.Height();
    }
    entries.SetSize(entriesCount);
    rowStarts.SetSize(rowsCount + 1);
    const std::span<CRleStroke> to(entries.GetPtr(), static_cast<std::size_t>(entriesCount));
    const std::span<int> starts(rowStarts.GetPtr(), static_cast<std::size_t>(rowsCount) + 1);
    starts[0] = 0;
    // Closes the object's rows above the given one.
    const auto closeRowsTo = [&](CCursor& cursor, int row) {
        for (; cursor.Row < row; ++cursor.Row) {
            to[static_cast<std::size_t>(cursor.Entry++)] = RleLineEnd;
            starts[static_cast<std::size_t>(++cursor.RowStart)] = cursor.Entry;
        }
    };
    for (int y = 0; y < runs.Height(); ++y) {
        for (int index = runs.First(y); index < runs.First(y + 1); ++index) {
            const auto label = static_cast<std::size_t>(labels[static_cast<std::size_t>(index)]);
            CCursor& cursor = cursors[label];
            closeRowsTo(cursor, y);
            const int left = components[label].Rect.Left;
            to[static_cast<std::size_t>(cursor.Entry++)] = {runs[index].Start - left, runs[index].End - left};
        }
    }
    for (std::size_t label = 0; label < components.size(); ++label) {
        closeRowsTo(cursors[label], components[label].Rect.Bottom);
    }
}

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
        return lines->Line(firstRow, y);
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
        // The objects' images share their lines.
        const CPtr<const CObjectsLines> lines = New<CObjectsLines>(runs, labels, components);
        CPtr<CExtractedObjects> objects = New<CExtractedObjects>();
        objects->Objects.SetBufferSize(components.Size());
        for (int label = 0; label < components.Size(); ++label) {
            const auto& [rect, properties] = components[label];
            const CImageInfo info{rect.Width(), rect.Height(), resolution, resolution};
            objects->Objects.Add({rect, New<CObjectImage>(info, lines, lines->FirstRows()[label]), properties});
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
