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

namespace {

// What a component adds up to as the rows pass.
struct CTally {
    int BlackCount = 0;
    int StrokesCount = 0;
    // Pairs of strokes in neighbouring rows that touch, and the black pixels under black ones.
    int Contacts = 0;
    int BlackBelowBlack = 0;
    int LongestHorizontal = 0;
    int LongestVertical = 0;

    CRasterProperties Properties() const
    {
        CRasterProperties properties;
        properties.BlackCount = BlackCount;
        properties.HorzStrokesCount = StrokesCount;
        // A vertical stroke starts at every black pixel but those under a black one.
        properties.VertStrokesCount = BlackCount - BlackBelowBlack;
        // Strokes are contractible, and so is the meeting of two that touch in neighbouring rows, while no three
        // meet: the black area's Euler number is strokes - contacts. With black 8-connected and white 4-connected,
        // it is also components - holes, a white area that reaches the edge being open to the white outside.
        properties.WhiteHolesCount = Contacts - StrokesCount + 1;
        properties.MaxHorzStrokeLength = static_cast<std::int16_t>(LongestHorizontal);
        properties.SecondMaximum = static_cast<std::int16_t>(LongestVertical);
        return properties;
    }
};

// How a stroke touches the row above it.
struct CContacts {
    int Count = 0;
    int BlackBelowBlack = 0;
};

// The vertical strokes of the columns as the rows pass, top to bottom and each row left to right: for each column
// black in the row before, the row where its stroke began. The work is per horizontal stroke and a fill and a minimum
// over its columns, which the compiler takes several at a time.
class CColumnStrokes {
public:
    explicit CColumnStrokes(int width) : tops(width) {}

    // Row y begins; the row above has the strokes.
    void StartRow(int row, std::span<const CRleStroke> rowAbove)
    {
        y = row;
        above = rowAbove;
        passed = 0;
    }
    // The next stroke of the row: its columns go on with the strokes above them or start their own. Returns the
    // longest vertical stroke through it, down to this row.
    int Add(CRleStroke stroke)
    {
        while (passed < above.size() && above[passed].End <= stroke.Start) {
            ++passed;
        }
        // Columns under no stroke above start here.
        int x = stroke.Start;
        for (std::size_t other = passed; other < above.size() && above[other].Start < stroke.End; ++other) {
            std::fill(tops.GetPtr() + x, tops.GetPtr() + std::max<int>(x, above[other].Start), y);
            x = std::min<int>(above[other].End, stroke.End);
        }
        std::fill(tops.GetPtr() + x, tops.GetPtr() + stroke.End, y);
        // The least value rather than its place, which the compiler finds several columns at a time.
        int highestTop = y;
        for (const int top : std::span(tops.GetPtr() + stroke.Start, tops.GetPtr() + stroke.End)) {
            highestTop = std::min(highestTop, top);
        }
        return y + 1 - highestTop;
    }

private:
    CArray<int> tops;
    std::span<const CRleStroke> above;
    std::size_t passed = 0;
    int y = 0;
};

} // namespace

CArray<int> CRasterRuns::LabelComponents(CArray<CRasterComponent>& components) const
{
    // Strokes that touch join one set, whose least stroke is its component's first.
    CDisjointSets sets(Count());
    CArray<CContacts> contacts(Count());
    for (int y = 1; y < Height(); ++y) {
        JoinRows(Row(y - 1), First(y - 1), Row(y), First(y), 1, [&](int below, int above) {
            sets.Join(below, above);
            ++contacts[below].Count;
            contacts[below].BlackBelowBlack += std::max(0,
                std::min(strokes[below].End, strokes[above].End)
                    - std::max(strokes[below].Start, strokes[above].Start));
        });
    }
    CArray<int> labels(Count());
    int count = 0;
    for (int index = 0; index < Count(); ++index) {
        const int root = sets.Find(index);
        labels[index] = root == index ? count++ : labels[root];
    }
    // Indexed by the labels just made, without a check per stroke.
    CArray<CTally> tallies(count);
    components.DeleteAll();
    components.SetSize(count);
    const std::span<CTally> tallyOf(tallies.GetPtr(), static_cast<std::size_t>(count));
    const std::span<CRasterComponent> componentOf(components.GetPtr(), static_cast<std::size_t>(count));
    CColumnStrokes columns(width);
    for (int y = 0; y < Height(); ++y) {
        columns.StartRow(y, y > 0 ? Row(y - 1) : std::span<const CRleStroke>());
        for (int index = First(y); index < First(y + 1); ++index) {
            const CRleStroke stroke = strokes[index];
            const int label = labels[index];
            CTally& own = tallyOf[label];
            CRect& rect = componentOf[label].Rect;
            rect = own.StrokesCount == 0
                ? CRect{stroke.Start, y, stroke.End, y + 1}
                : CRect{std::min<int>(rect.Left, stroke.Start), rect.Top, std::max<int>(rect.Right, stroke.End), y + 1};
            own.BlackCount += stroke.Length();
            ++own.StrokesCount;
            own.LongestHorizontal = std::max(own.LongestHorizontal, stroke.Length());
            own.Contacts += contacts[index].Count;
            own.BlackBelowBlack += contacts[index].BlackBelowBlack;
            own.LongestVertical = std::max(own.LongestVertical, columns.Add(stroke));
        }
    }
    for (int label = 0; label < count; ++label) {
        componentOf[label].Properties = tallyOf[label].Properties();
    }
    return labels;
}

} // namespace Folion
