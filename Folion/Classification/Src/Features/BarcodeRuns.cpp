#include "BarcodeFeaturesCalculator.h"

#include <Image/Lines.h>

// The histograms of the runs that a neighbouring row confirms.
namespace Folion {

using namespace Image;

namespace {

using C = CBarcodeFeaturesCalculator;

constexpr int Tolerance = C::Tolerance;
constexpr CStrokes NoStrokes(&RleLineEnd, std::size_t{0});

// Runs shorter than this are never counted.
constexpr int MinRunLength = 3;

// A row's strokes from the first that starts right of `left` on, up to the line end, which closes them.
const CRleStroke* firstUsed(CStrokes line, int left)
{
    const auto used = std::partition_point(line.begin(), line.end(), [=](CRleStroke s) { return s.Start <= left; });
    return line.data() + (used - line.begin());
}

// A cursor into a neighbouring row, which only moves forward and stops at the line end.
class CNeighbourCursor {
public:
    explicit CNeighbourCursor(const CRleStroke* first) : at(first) {}

    // The white run [end, start) between the stroke that ends near runStart and the next one.
    bool HasWhite(int runStart, int runEnd)
    {
        advance([=](CRleStroke stroke) { return stroke.End >= runStart - Tolerance; });
        if (at->IsLineEnd() || at[1].IsLineEnd()) {
            return false;
        }
        const int end = at->End;
        const int start = at[1].Start;
        return start - end == runEnd - runStart && std::abs(end - runStart) <= Tolerance
            && std::abs(start - runEnd) <= Tolerance;
    }
    bool HasBlack(CRleStroke stroke)
    {
        advance([=](CRleStroke other) { return other.Start >= stroke.Start - Tolerance; });
        return !at->IsLineEnd() && at->Length() == stroke.Length() && std::abs(at->Start - stroke.Start) <= Tolerance
            && std::abs(at->End - stroke.End) <= Tolerance;
    }

private:
    const CRleStroke* at;

    template<class Reached>
    void advance(Reached reached)
    {
        while (!at->IsLineEnd() && !reached(*at)) {
            ++at;
        }
    }
};

// The previous, the current and the next row of a rectangle, each lent from the reader while it is one of them.
class CRowWindow {
public:
    CRowWindow(const IRLEImageReader& reader, int top, int bottom) : reader(reader), bottom(bottom), current(top - 1)
    {
        lines[2] = lend(top);
    }

    void Next()
    {
        ++current;
        std::rotate(std::begin(lines), std::begin(lines) + 1, std::end(lines));
        lines[2] = lend(current + 1);
    }
    CStrokes Previous() const { return get(0); }
    CStrokes Current() const { return get(1); }
    CStrokes Following() const { return get(2); }

private:
    const IRLEImageReader& reader;
    int bottom;
    int current;
    std::unique_ptr<CRleLine> lines[3];

    std::unique_ptr<CRleLine> lend(int y) const { return y < bottom ? std::make_unique<CRleLine>(reader, y) : nullptr; }
    CStrokes get(int index) const { return lines[index] != nullptr ? lines[index]->Get() : NoStrokes; }
};

} // namespace

void C::fillStrokeLengthHistograms(
    const IRLEImageReader& reader, const CRect& rect, CArray<int>& blackHistogram, CArray<int>& whiteHistogram)
{
    const int width = std::max(rect.Width(), 0);
    blackHistogram.DeleteAll();
    blackHistogram.SetSize(width + 1);
    whiteHistogram.DeleteAll();
    whiteHistogram.SetSize(width + 1);
    if (rect.Bottom <= rect.Top) {
        return;
    }
    CRowWindow rows(reader, rect.Top, rect.Bottom);
    for (int y = rect.Top; y < rect.Bottom; ++y) {
        rows.Next();
        CNeighbourCursor above(firstUsed(rows.Previous(), rect.Left));
        CNeighbourCursor below(firstUsed(rows.Following(), rect.Left));
        const CRleStroke* first = firstUsed(rows.Current(), rect.Left);
        for (const CRleStroke* stroke = first; !stroke->IsLineEnd() && stroke->End <= rect.Right; ++stroke) {
            const bool hasBefore = stroke != first;
            const CRleStroke before = hasBefore ? stroke[-1] : CRleStroke{};
            const int gap = stroke->Start - before.End;
            if (hasBefore && gap >= MinRunLength && before.Length() >= MinRunLength && stroke->Length() >= MinRunLength
                && (above.HasWhite(before.End, stroke->Start) || below.HasWhite(before.End, stroke->Start))) {
                ++whiteHistogram[gap];
            }
            const CRleStroke after = stroke[1];
            const bool isSpacedAfter =
                after.IsLineEnd() || after.End > rect.Right || after.Start - stroke->End >= MinRunLength;
            if (stroke->Length() >= MinRunLength && (!hasBefore || gap >= MinRunLength) && isSpacedAfter
                && (above.HasBlack(*stroke) || below.HasBlack(*stroke))) {
                ++blackHistogram[stroke->Length()];
            }
        }
    }
}

} // namespace Folion
