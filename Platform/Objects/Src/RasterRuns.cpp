#include "RasterRuns.h"

#include <cstring>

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

// Eight columns' 16-bit values in one vector; comparisons give masks of 0 or -1. Rows fit 16 bits, as image sides do.
constexpr int Block = 8;
using CBlock = std::int16_t __attribute__((vector_size(2 * Block)));
static_assert(MaxImageSide < INT16_MAX);

CBlock blockMax(const CBlock& first, const CBlock& second)
{
    const CBlock isGreater = first > second;
    return (first & isGreater) | (second & ~isGreater);
}

// What a component adds up to as the rows pass.
struct CTally {
    int BlackCount = 0;
    int StrokesCount = 0;
    // Pairs of strokes in neighbouring rows that touch, and the black pixels under black ones.
    int Contacts = 0;
    int BlackBelowBlack = 0;
    int LongestHorizontal = 0;
    // The longest vertical strokes in the columns of each place of a block, the longest of them in the end.
    CBlock LongestVertical{};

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
        for (int place = 0; place < Block; ++place) {
            properties.SecondMaximum = std::max(properties.SecondMaximum, LongestVertical[place]);
        }
        return properties;
    }
};

// How a stroke touches the row above it.
struct CContacts {
    int Count = 0;
    int BlackBelowBlack = 0;
};

// The vertical strokes of the columns as the rows pass, top to bottom: for each column, the last row where it was
// black and the length of its vertical stroke down to that row. Most strokes are shorter than eight pixels, so the
// columns are taken in blocks of eight, which may pass the stroke's end: the arrays have room for that, and a mask
// keeps the columns after the end as they were.
class CColumnStrokes {
public:
    explicit CColumnStrokes(int width) : lastBlack(width + Block, -2), lengths(width + Block) {}

    // A stroke of row y: its columns go on with their vertical strokes, or start them. Returns, for each place of a
    // block, the longest vertical stroke through the stroke's columns there, down to this row.
    CBlock Add(CRleStroke stroke, int y)
    {
        const auto row = static_cast<std::int16_t>(y);
        const auto rowAbove = static_cast<std::int16_t>(y - 1);
        constexpr CBlock places{0, 1, 2, 3, 4, 5, 6, 7};
        CBlock longest{};
        for (int start = stroke.Start; start < stroke.End; start += Block) {
            const CBlock inside = places < static_cast<std::int16_t>(stroke.End - start);
            const CBlock last = load(lastBlack, start);
            const CBlock length = load(lengths, start);
            // A column black in the row above goes on.
            const CBlock grown = ((last == rowAbove) & length) + 1;
            store(lengths, start, (grown & inside) | (length & ~inside));
            store(lastBlack, start, (row & inside) | (last & ~inside));
            longest = blockMax(longest, grown & inside);
        }
        return longest;
    }

private:
    std::vector<std::int16_t> lastBlack;
    std::vector<std::int16_t> lengths;

    static CBlock load(const std::vector<std::int16_t>& columns, int start)
    {
        CBlock block;
        std::memcpy(&block, columns.data() + start, sizeof(block));
        return block;
    }
    static void store(std::vector<std::int16_t>& columns, int start, const CBlock& block)
    {
        std::memcpy(columns.data() + start, &block, sizeof(block));
    }
};

} // namespace

CArray<int> CRasterRuns::LabelComponents(CArray<CRasterComponent>& components) const
{
    // The strokes pass three times, through spans: every index below is one of theirs, or a label made from them.
    const std::span<const CRleStroke> all(strokes.GetPtr(), static_cast<std::size_t>(Count()));
    // Strokes that touch join one set, whose least stroke is its component's first.
    CDisjointSets sets(Count());
    std::vector<CContacts> contacts(all.size());
    for (int y = 1; y < Height(); ++y) {
        JoinRows(Row(y - 1), First(y - 1), Row(y), First(y), 1, [&](int below, int above) {
            sets.Join(below, above);
            ++contacts[below].Count;
            contacts[below].BlackBelowBlack +=
                std::max(0, std::min(all[below].End, all[above].End) - std::max(all[below].Start, all[above].Start));
        });
    }
    CArray<int> labels(Count());
    const std::span<int> labelOf(labels.GetPtr(), all.size());
    int count = 0;
    for (std::size_t index = 0; index < all.size(); ++index) {
        const auto root = static_cast<std::size_t>(sets.Find(static_cast<int>(index)));
        labelOf[index] = root == index ? count++ : labelOf[root];
    }
    std::vector<CTally> tallies(static_cast<std::size_t>(count));
    components.DeleteAll();
    components.SetSize(count);
    const std::span<CRasterComponent> componentOf(components.GetPtr(), tallies.size());
    CColumnStrokes columns(width);
    for (int y = 0; y < Height(); ++y) {
        for (auto index = static_cast<std::size_t>(First(y)); index < static_cast<std::size_t>(First(y + 1)); ++index) {
            const CRleStroke stroke = all[index];
            const auto label = static_cast<std::size_t>(labelOf[index]);
            CTally& own = tallies[label];
            CRect& rect = componentOf[label].Rect;
            rect = own.StrokesCount == 0
                ? CRect{stroke.Start, y, stroke.End, y + 1}
                : CRect{std::min<int>(rect.Left, stroke.Start), rect.Top, std::max<int>(rect.Right, stroke.End), y + 1};
            own.BlackCount += stroke.Length();
            ++own.StrokesCount;
            own.LongestHorizontal = std::max(own.LongestHorizontal, stroke.Length());
            own.Contacts += contacts[index].Count;
            own.BlackBelowBlack += contacts[index].BlackBelowBlack;
            own.LongestVertical = blockMax(own.LongestVertical, columns.Add(stroke, y));
        }
    }
    for (std::size_t label = 0; label < tallies.size(); ++label) {
        componentOf[label].Properties = tallies[label].Properties();
    }
    return labels;
}

} // namespace Folion
