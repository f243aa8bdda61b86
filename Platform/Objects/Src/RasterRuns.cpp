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

// The vertical strokes of the columns as the rows pass, top to bottom: for each column, the last row where it was
// black and the length of its vertical stroke down to that row. Rows fit 16 bits, as image sides do, and the arrays
// lie apart, so that the compiler takes eight columns at a time.
class CColumnStrokes {
public:
    explicit CColumnStrokes(int width) : lastBlack(width, -2), lengths(width) {}

    // A stroke of row y: its columns go on with their vertical strokes, or start them. Returns the longest vertical
    // stroke through it, down to this row.
    int Add(CRleStroke stroke, int y)
    {
        static_assert(MaxImageSide < INT16_MAX);
        const auto row = static_cast<std::int16_t>(y);
        const auto rowAbove = static_cast<std::int16_t>(y - 1);
        std::int16_t longest = 0;
        for (int x = stroke.Start; x < stroke.End; ++x) {
            lengths[x] = static_cast<std::int16_t>(lastBlack[x] == rowAbove ? lengths[x] + 1 : 1);
            lastBlack[x] = row;
            longest = std::max(longest, lengths[x]);
        }
        return longest;
    }

private:
    std::vector<std::int16_t> lastBlack;
    std::vector<std::int16_t> lengths;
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
            own.LongestVertical = std::max(own.LongestVertical, columns.Add(stroke, y));
        }
    }
    for (int label = 0; label < count; ++label) {
        componentOf[label].Properties = tallyOf[label].Properties();
    }
    return labels;
}

} // namespace Folion
