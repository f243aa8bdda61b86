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
    // The rows are counted first, so that the strokes are copied once, into an array of their size.
    rowStarts.SetBufferSize(height + 1);
    for (int y = 0; y < height; ++y) {
        rowStarts.Add(rowStarts.Last() + static_cast<int>(reader->GetStrokes(y).size()));
    }
    strokes.SetBufferSize(rowStarts.Last());
    for (int y = 0; y < height; ++y) {
        strokes.Append(reader->GetStrokes(y));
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

// What a part of a component adds up to as the rows pass.
struct CTally {
    CRect Rect;
    int BlackCount = 0;
    int StrokesCount = 0;
    // Pairs of strokes in neighbouring rows that touch, and the black pixels under black ones.
    int Contacts = 0;
    int BlackBelowBlack = 0;
    int LongestHorizontal = 0;
    // The longest vertical strokes in the columns of each place of a block, the longest of them in the end.
    CBlock LongestVertical{};

    // A part that starts with a stroke of row y.
    CTally(CRleStroke stroke, int y) : Rect{stroke.Start, y, stroke.End, y + 1} {}

    void Add(CRleStroke stroke, int y)
    {
        Rect = {std::min<int>(Rect.Left, stroke.Start), Rect.Top, std::max<int>(Rect.Right, stroke.End), y + 1};
        BlackCount += stroke.Length();
        ++StrokesCount;
        LongestHorizontal = std::max(LongestHorizontal, stroke.Length());
    }
    // The other part joins this one, which started no later.
    void Absorb(const CTally& other)
    {
        Rect = {std::min(Rect.Left, other.Rect.Left), Rect.Top, std::max(Rect.Right, other.Rect.Right),
            std::max(Rect.Bottom, other.Rect.Bottom)};
        BlackCount += other.BlackCount;
        StrokesCount += other.StrokesCount;
        Contacts += other.Contacts;
        BlackBelowBlack += other.BlackBelowBlack;
        LongestHorizontal = std::max(LongestHorizontal, other.LongestHorizontal);
        LongestVertical = blockMax(LongestVertical, other.LongestVertical);
    }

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

// The vertical strokes of the columns as the rows pass, top to bottom: for each column, the last row where it was
// black and the length of its vertical stroke down to that row. Most strokes are shorter than eight pixels, so the
// columns are taken in blocks of eight, which may pass the stroke's end: the arrays have room for that, and a mask
// keeps the columns after the end as they were. The blocks go two at a time, so that the branch that a stroke's
// length decides is foreseen for strokes of up to sixteen pixels, which are nearly all of a page's.
class CColumnStrokes {
public:
    explicit CColumnStrokes(int width) : lastBlack(width + 2 * Block, -2), lengths(width + 2 * Block) {}

    // A stroke of row y: its columns go on with their vertical strokes, or start them. Returns, for each place of a
    // block, the longest vertical stroke through the stroke's columns there, down to this row.
    CBlock Add(CRleStroke stroke, int y)
    {
        const auto row = static_cast<std::int16_t>(y);
        const auto rowAbove = static_cast<std::int16_t>(y - 1);
        CBlock longest{};
        for (int start = stroke.Start; start < stroke.End; start += 2 * Block) {
            longest = blockMax(longest, addBlock(start, stroke.End, row, rowAbove));
            longest = blockMax(longest, addBlock(start + Block, stroke.End, row, rowAbove));
        }
        return longest;
    }

private:
    std::vector<std::int16_t> lastBlack;
    std::vector<std::int16_t> lengths;

    CBlock addBlock(int start, int end, std::int16_t row, std::int16_t rowAbove)
    {
        constexpr CBlock places{0, 1, 2, 3, 4, 5, 6, 7};
        const CBlock inside = places < static_cast<std::int16_t>(end - start);
        const CBlock last = load(lastBlack, start);
        const CBlock length = load(lengths, start);
        // A column black in the row above goes on.
        const CBlock grown = ((last == rowAbove) & length) + 1;
        store(lengths, start, (grown & inside) | (length & ~inside));
        store(lastBlack, start, (row & inside) | (last & ~inside));
        return grown & inside;
    }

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
    // One pass in reading order. A stroke that touches none in the row above starts a part; one that does joins the
    // part of the first it touches, and the parts of the others join that one. Parts are numbered as they start, so
    // the least of a component's, for which its set stands, is the one that its first stroke started.
    const std::span<const CRleStroke> all(strokes.GetPtr(), static_cast<std::size_t>(Count()));
    CArray<int> labels(Count());
    // Until the parts are numbered, the labels are the strokes' parts.
    const std::span<int> partOf(labels.GetPtr(), all.size());
    CDisjointSets parts;
    std::vector<CTally> tallies;
    CColumnStrokes columns(width);
    for (int y = 0; y < Height(); ++y) {
        const auto end = static_cast<std::size_t>(First(y + 1));
        const auto aboveEnd = static_cast<std::size_t>(First(y));
        auto passed = static_cast<std::size_t>(y > 0 ? First(y - 1) : First(y));
        for (auto index = aboveEnd; index < end; ++index) {
            const CRleStroke stroke = all[index];
            // Strokes touch when they share a column or their ends lie diagonally.
            while (passed < aboveEnd && all[passed].End < stroke.Start) {
                ++passed;
            }
            int part = -1;
            int contacts = 0;
            int blackBelowBlack = 0;
            for (std::size_t other = passed; other < aboveEnd && all[other].Start <= stroke.End; ++other) {
                ++contacts;
                blackBelowBlack +=
                    std::max(0, std::min(stroke.End, all[other].End) - std::max(stroke.Start, all[other].Start));
                const int touched = parts.Find(partOf[other]);
                if (part < 0) {
                    part = touched;
                } else if (touched != part) {
                    const int joined = parts.JoinRoots(part, touched);
                    tallies[static_cast<std::size_t>(joined)].Absorb(
                        tallies[static_cast<std::size_t>(joined == part ? touched : part)]);
                    part = joined;
                }
            }
            if (part < 0) {
                part = parts.Add();
                tallies.emplace_back(stroke, y);
            }
            partOf[index] = part;
            CTally& own = tallies[static_cast<std::size_t>(part)];
            own.Add(stroke, y);
            own.Contacts += contacts;
            own.BlackBelowBlack += blackBelowBlack;
            own.LongestVertical = blockMax(own.LongestVertical, columns.Add(stroke, y));
        }
    }
    // Each part's label, that of the part for which its set stands, which came before it.
    std::vector<int> labelOf(tallies.size());
    components.DeleteAll();
    for (int part = 0; part < parts.Size(); ++part) {
        const int root = parts.Find(part);
        if (root == part) {
            labelOf[static_cast<std::size_t>(part)] = components.Size();
            const CTally& tally = tallies[static_cast<std::size_t>(part)];
            components.Add({tally.Rect, tally.Properties()});
        } else {
            labelOf[static_cast<std::size_t>(part)] = labelOf[static_cast<std::size_t>(root)];
        }
    }
    for (int& label : partOf) {
        label = labelOf[static_cast<std::size_t>(label)];
    }
    return labels;
}

} // namespace Folion
