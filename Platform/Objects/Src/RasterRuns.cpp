#include "RasterRuns.h"

namespace Folion {

using namespace Image;

CRasterRuns::CRasterRuns(const CRLEImage& raster)
{
    if (raster.IsEmpty()) {
        return;
    }
    width = raster.Width();
    strokes.SetBufferSize(raster.GetData()->Capacity() - raster.Height());
    rowStarts.SetBufferSize(raster.Height() + 1);
    const CRleStroke* entry = raster.FirstLine();
    for (int y = 0; y < raster.Height(); ++y, ++entry) {
        for (; !entry->IsLineEnd(); ++entry) {
            strokes.Add(*entry);
        }
        rowStarts.Add(strokes.Size());
    }
}

CRasterRuns::CRasterRuns(const IImage& image) : width(image.GetInfo().Width)
{
    const CPtr<const IRLEImageReader> reader = image.GetRleReader();
    const int height = image.GetInfo().Height;
    rowStarts.SetBufferSize(height + 1);
    for (int y = 0; y < height; ++y) {
        strokes.Append(reader->GetStrokes(y));
        rowStarts.Add(strokes.Size());
    }
}

CRasterRuns::CRasterRuns(std::span<const std::pair<int, CRleStroke>> objectStrokes, const CRect& rect) :
    width(rect.Width()), strokes(static_cast<int>(objectStrokes.size()))
{
    rowStarts.SetSize(rect.Height() + 1);
    int y = 0;
    for (std::size_t index = 0; index < objectStrokes.size(); ++index) {
        const auto& [row, stroke] = objectStrokes[index];
        for (; y <= row - rect.Top; ++y) {
            rowStarts[y] = static_cast<int>(index);
        }
        strokes[static_cast<int>(index)] = {stroke.Start - rect.Left, stroke.End - rect.Left};
    }
    for (; y <= rect.Height(); ++y) {
        rowStarts[y] = Count();
    }
}

CArray<int> CRasterRuns::LabelComponents(int& count) const
{
    CDisjointSets sets(Count());
    for (int y = 0; y < Height(); ++y) {
        if (y > 0) {
            JoinRows(Row(y - 1), First(y - 1), Row(y), First(y), 1, [&](int i, int j) { sets.Join(i, j); });
        }
    }
    CArray<int> labels(Count());
    count = 0;
    for (int index = 0; index < Count(); ++index) {
        const int root = sets.Find(index);
        labels[index] = root == index ? count++ : labels[root];
    }
    return labels;
}

CRasterProperties CRasterRuns::Measure(int componentsCount) const
{
    CRasterProperties properties;
    // For each column, the row where its last vertical stroke started and the last row where it was black.
    struct CColumn {
        int StrokeTop = 0;
        int LastBlack = -2;
    };
    CArray<CColumn> columns(width);
    int longestVertical = 0;
    int longestHorizontal = 0;
    int contacts = 0;
    int blackBelowBlack = 0;
    for (int y = 0; y < Height(); ++y) {
        for (const CRleStroke stroke : Row(y)) {
            properties.BlackCount += stroke.Length();
            longestHorizontal = std::max(longestHorizontal, stroke.Length());
            // Without a branch, so that the compiler can take several columns at once.
            for (CColumn& column : std::span(columns.GetPtr() + stroke.Start, columns.GetPtr() + stroke.End)) {
                column.StrokeTop = column.LastBlack == y - 1 ? column.StrokeTop : y;
                column.LastBlack = y;
                longestVertical = std::max(longestVertical, y - column.StrokeTop + 1);
            }
        }
        if (y > 0) {
            JoinRows(Row(y - 1), First(y - 1), Row(y), First(y), 1, [&](int below, int above) {
                ++contacts;
                blackBelowBlack += std::max(0,
                    std::min(strokes[below].End, strokes[above].End)
                        - std::max(strokes[below].Start, strokes[above].Start));
            });
        }
    }
    properties.HorzStrokesCount = Count();
    // A vertical stroke starts at every black pixel but those under a black one.
    properties.VertStrokesCount = properties.BlackCount - blackBelowBlack;
    // Strokes are contractible, and so is the meeting of two that touch in neighbouring rows, while no three meet:
    // the black area's Euler number is strokes - contacts. With black 8-connected and white 4-connected, it is also
    // components - holes, a white area that reaches the edge being open to the white outside.
    properties.WhiteHolesCount = contacts - Count() + componentsCount;
    properties.MaxHorzStrokeLength = static_cast<std::int16_t>(longestHorizontal);
    properties.SecondMaximum = static_cast<std::int16_t>(longestVertical);
    return properties;
}

void CRasterRuns::WriteLines(CArray<CRleStroke>& lines) const
{
    lines.SetSize(Count() + Height());
    CRleStroke* to = lines.GetPtr();
    for (int y = 0; y < Height(); ++y) {
        to = std::ranges::copy(Row(y), to).out;
        *to++ = RleLineEnd;
    }
}

} // namespace Folion
