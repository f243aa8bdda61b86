#include "RasterRuns.h"

namespace Folion {

using namespace Image;

CRasterRuns::CRasterRuns(const CRLEImage& raster)
{
    if (raster.IsEmpty()) {
        return;
    }
    width = raster.Width();
    const CRleStroke* entry = raster.FirstLine();
    for (int y = 0; y < raster.Height(); ++y, ++entry) {
        for (; !entry->IsLineEnd(); ++entry) {
            strokes.Add(*entry);
        }
        rowStarts.Add(strokes.Size());
    }
}

CArray<int> CRasterRuns::LabelComponents(int& count) const
{
    CDisjointSets sets;
    for (int y = 0; y < Height(); ++y) {
        for (int index = First(y); index < First(y + 1); ++index) {
            sets.Add();
        }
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

int CRasterRuns::CountHoles() const
{
    // The white runs of each row, and whether the area of each reaches the edge.
    CArray<CRleStroke> runs;
    CArray<int> runStarts{0};
    CDisjointSets sets;
    CArray<std::uint8_t> isOpen;
    for (int y = 0; y < Height(); ++y) {
        int start = 0;
        const auto addRun = [&](int end) {
            if (start < end) {
                runs.Add({start, end});
                sets.Add();
                isOpen.Add(y == 0 || y == Height() - 1 || start == 0 || end == width);
            }
        };
        for (const CRleStroke stroke : Row(y)) {
            addRun(stroke.Start);
            start = stroke.End;
        }
        addRun(width);
        runStarts.Add(runs.Size());
        if (y > 0) {
            const auto rowOf = [&](int row) {
                return std::span<const CRleStroke>(
                    runs.GetPtr() + runStarts[row], static_cast<std::size_t>(runStarts[row + 1] - runStarts[row]));
            };
            JoinRows(rowOf(y - 1), runStarts[y - 1], rowOf(y), runStarts[y], 0, [&](int i, int j) {
                const bool open = isOpen[sets.Find(i)] || isOpen[sets.Find(j)];
                sets.Join(i, j);
                isOpen[sets.Find(i)] = open;
            });
        }
    }
    int holes = 0;
    for (int index = 0; index < runs.Size(); ++index) {
        holes += sets.Find(index) == index && !isOpen[index] ? 1 : 0;
    }
    return holes;
}

CRasterProperties CRasterRuns::Measure() const
{
    CRasterProperties properties;
    // For each column, the last row where it was black and the row where that vertical stroke started.
    CArray<int> lastBlack(width, -2);
    CArray<int> strokeTop(width, 0);
    int longestVertical = 0;
    int longestHorizontal = 0;
    for (int y = 0; y < Height(); ++y) {
        for (const CRleStroke stroke : Row(y)) {
            properties.BlackCount += stroke.Length();
            ++properties.HorzStrokesCount;
            longestHorizontal = std::max(longestHorizontal, stroke.Length());
            for (int x = stroke.Start; x < stroke.End; ++x) {
                if (lastBlack[x] != y - 1) {
                    ++properties.VertStrokesCount;
                    strokeTop[x] = y;
                }
                lastBlack[x] = y;
                longestVertical = std::max(longestVertical, y - strokeTop[x] + 1);
            }
        }
    }
    properties.WhiteHolesCount = CountHoles();
    properties.MaxHorzStrokeLength = static_cast<std::int16_t>(longestHorizontal);
    properties.SecondMaximum = static_cast<std::int16_t>(longestVertical);
    return properties;
}

} // namespace Folion
