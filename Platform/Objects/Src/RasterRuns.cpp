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

namespace {

// What a group of components adds up to as the rows pass.
struct CTally {
    int BlackCount = 0;
    int StrokesCount = 0;
    // Pairs of strokes in neighbouring rows that touch, and the black pixels under black ones.
    int Contacts = 0;
    int BlackBelowBlack = 0;
    int LongestHorizontal = 0;
    int LongestVertical = 0;

    CRasterProperties Properties(int componentsCount) const
    {
        CRasterProperties properties;
        properties.BlackCount = BlackCount;
        properties.HorzStrokesCount = StrokesCount;
        // A vertical stroke starts at every black pixel but those under a black one.
        properties.VertStrokesCount = BlackCount - BlackBelowBlack;
        // Strokes are contractible, and so is the meeting of two that touch in neighbouring rows, while no three
        // meet: the black area's Euler number is strokes - contacts. With black 8-connected and white 4-connected,
        // it is also components - holes, a white area that reaches the edge being open to the white outside.
        properties.WhiteHolesCount = Contacts - StrokesCount + componentsCount;
        properties.MaxHorzStrokeLength = static_cast<std::int16_t>(LongestHorizontal);
        properties.SecondMaximum = static_cast<std::int16_t>(LongestVertical);
        return properties;
    }
};

// Counts each stroke into the tally of its group, groupOf(index). Strokes that touch are of one group.
template<class GroupOf>
void tally(const CRasterRuns& runs, GroupOf groupOf, std::span<CTally> tallies)
{
    // For each column, the row where its last vertical stroke started and the last row where it was black.
    struct CColumn {
        int StrokeTop = 0;
        int LastBlack = -2;
    };
    CArray<CColumn> columns(runs.Width());
    for (int y = 0; y < runs.Height(); ++y) {
        for (int index = runs.First(y); index < runs.First(y + 1); ++index) {
            const CRleStroke stroke = runs[index];
            CTally& own = tallies[groupOf(index)];
            own.BlackCount += stroke.Length();
            ++own.StrokesCount;
            own.LongestHorizontal = std::max(own.LongestHorizontal, stroke.Length());
            // Without a branch, so that the compiler can take several columns at once.
            int longestVertical = 0;
            for (CColumn& column : std::span(columns.GetPtr() + stroke.Start, columns.GetPtr() + stroke.End)) {
                column.StrokeTop = column.LastBlack == y - 1 ? column.StrokeTop : y;
                column.LastBlack = y;
                longestVertical = std::max(longestVertical, y - column.StrokeTop + 1);
            }
            own.LongestVertical = std::max(own.LongestVertical, longestVertical);
        }
        if (y > 0) {
            JoinRows(runs.Row(y - 1), runs.First(y - 1), runs.Row(y), runs.First(y), 1, [&](int below, int above) {
                CTally& own = tallies[groupOf(below)];
                ++own.Contacts;
                own.BlackBelowBlack += std::max(
                    0, std::min(runs[below].End, runs[above].End) - std::max(runs[below].Start, runs[above].Start));
            });
        }
    }
}

} // namespace

CRasterProperties CRasterRuns::Measure(int componentsCount) const
{
    CTally whole;
    tally(*this, [](int) { return 0; }, {&whole, 1});
    return whole.Properties(componentsCount);
}

CArray<CRasterProperties> CRasterRuns::MeasureComponents(const CArray<int>& labels, int count) const
{
    CArray<CTally> tallies(count);
    tally(
        *this, [&](int index) { return labels[index]; }, tallies);
    CArray<CRasterProperties> properties(count);
    std::ranges::transform(tallies, properties.begin(), [](const CTally& own) { return own.Properties(1); });
    return properties;
}

} // namespace Folion
