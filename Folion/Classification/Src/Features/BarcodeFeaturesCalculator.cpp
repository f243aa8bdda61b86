#include "BarcodeFeaturesCalculator.h"

#include <Folion/Core/FeatureInfo.h>
#include <Image/Lines.h>
#include <Toolset/Histogram.h>
#include <Toolset/ImageWrapper.h>

namespace Folion {

using namespace Image;

namespace {

using C = CBarcodeFeaturesCalculator;

const CFeatureInfo entries[] = {
    {L"Barcode", L"HB_DP_Disp", L"Horizontal black decreasing peaks dispersion", &C::CalculateHB_DP_Disp},
    {L"Barcode", L"HB_B3_DP_Disp", L"Horizontal black best three decreasing peaks dispersion",
        &C::CalculateHB_B3_DP_Disp},
    {L"Barcode", L"HB_DP_C", L"Horizontal black decreasing peaks count", &C::CalculateHB_DP_C},
    {L"Barcode", L"HB_FP_Disp", L"Horizontal black filtered peaks dispersion", &C::CalculateHB_FP_Disp},
    {L"Barcode", L"HB_B3_FP_Disp", L"Horizontal black best 3 filtered peaks dispersion", &C::CalculateHB_B3_FP_Disp},
    {L"Barcode", L"HB_FP_C", L"Horizontal black filtered peaks count", &C::CalculateHB_FP_C},
    {L"Barcode", L"HW_DP_Disp", L"Horizontal white decreasing peaks dispersion", &C::CalculateHW_DP_Disp},
    {L"Barcode", L"HW_B3_DP_Disp", L"Horizontal white best 3 decreasing peaks dispersion", &C::CalculateHW_B3_DP_Disp},
    {L"Barcode", L"HW_DP_C", L"Horizontal white decreasing peaks count", &C::CalculateHW_DP_C},
    {L"Barcode", L"HW_FP_Disp", L"Horizontal white filtered peaks dispersion", &C::CalculateHW_FP_Disp},
    {L"Barcode", L"HW_B3_FP_Disp", L"Horizontal white best 3 filtered peaks dispersion", &C::CalculateHW_B3_FP_Disp},
    {L"Barcode", L"HW_FP_C", L"Horizontal white filtered peaks count", &C::CalculateHW_FP_C},
    {L"Barcode", L"H_DP_Disp", L"Horizontal decreasing peaks dispersion", &C::CalculateH_DP_Disp},
    {L"Barcode", L"H_B5_DP_Disp", L"Horizontal best 5 decreasing peaks dispersion", &C::CalculateH_B5_DP_Disp},
    {L"Barcode", L"H_FP_Disp", L"Horizontal filtered peaks dispersion", &C::CalculateH_FP_Disp},
    {L"Barcode", L"H_B5_FP_Disp", L"Horizontal best 5 filtered peaks dispersion", &C::CalculateH_B5_FP_Disp},
    {L"Barcode", L"VB_DP_Disp", L"Vertical black decreasing peaks dispersion", &C::CalculateVB_DP_Disp},
    {L"Barcode", L"VB_B3_DP_Disp", L"Vertical black best 3 decreasing peaks dispersion", &C::CalculateVB_B3_DP_Disp},
    {L"Barcode", L"VB_DP_C", L"Vertical black decreasing peaks count", &C::CalculateVB_DP_C},
    {L"Barcode", L"VB_FP_Disp", L"Vertical black filtered peaks dispersion", &C::CalculateVB_FP_Disp},
    {L"Barcode", L"VB_B3_FP_Disp", L"Vertical black best 3 filtered peaks dispersion", &C::CalculateVB_B3_FP_Disp},
    {L"Barcode", L"VB_FP_C", L"Vertical black filtered peaks count", &C::CalculateVB_FP_C},
    {L"Barcode", L"VW_DP_Disp", L"Vertical white decreasing peaks dispersion", &C::CalculateVW_DP_Disp},
    {L"Barcode", L"VW_B3_DP_Disp", L"Vertical white best 3 decreasing peaks dispersion", &C::CalculateVW_B3_DP_Disp},
    {L"Barcode", L"VW_DP_C", L"Vertical white decreasing peaks count", &C::CalculateVW_DP_C},
    {L"Barcode", L"VW_FP_Disp", L"Vertical white filtered peaks dispersion", &C::CalculateVW_FP_Disp},
    {L"Barcode", L"VW_B3_FP_Disp", L"Vertical white best 3 filtered peaks dispersion", &C::CalculateVW_B3_FP_Disp},
    {L"Barcode", L"VW_FP_C", L"Vertical white filtered peaks count", &C::CalculateVW_FP_C},
    {L"Barcode", L"V_DP_Disp", L"Vertical decreasing peaks dispersion", &C::CalculateV_DP_Disp},
    {L"Barcode", L"V_B5_DP_Disp", L"Vertical best 5 decreasing peaks dispersion", &C::CalculateV_B5_DP_Disp},
    {L"Barcode", L"V_FP_Disp", L"Vertical filtered peaks dispersion", &C::CalculateV_FP_Disp},
    {L"Barcode", L"V_B5_FP_Disp", L"Vertical best 5 filtered peaks dispersion", &C::CalculateV_B5_FP_Disp},
};

constexpr CStrokes NoStrokes(&RleLineEnd, std::size_t{0});

// Runs shorter than this are never counted.
constexpr int MinRunLength = 3;
// A neighbouring row confirms a run that it repeats within this many pixels at either end.
constexpr int Tolerance = 1;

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

C::CBarcodeFeaturesCalculator(const IImage* pageImage, const IRegion* region) : PageImage(pageImage), Region(region)
{
    Require(region != nullptr, "the region is null");
    Require(pageImage != nullptr, "the page has no image");
}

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

void C::findPeaks(const CArray<int>& histogram, CArray<int>& peaks)
{
    Require(peaks.IsEmpty(), "the peaks are not empty");
    if (histogram.IsEmpty()) {
        return;
    }
    const int top = static_cast<int>(std::max_element(histogram.begin(), histogram.end()) - histogram.begin());
    const std::int64_t highest = histogram[top];
    if (top >= 2 && top <= 7) {
        int half = top / 2;
        if (histogram[half] < histogram[half + 1]) {
            ++half;
        }
        const std::int64_t threshold = 3 * highest / 4 + 3;
        // The valley is looked for only between the two, which may be neighbours.
        const auto hasValley = [&] {
            return std::any_of(
                histogram.begin() + half + 1, histogram.begin() + top, [&](int bin) { return bin < threshold / 2; });
        };
        if (histogram[half] > threshold && half + 1 < top && hasValley()) {
            peaks.Add(half);
        }
    }
    // Rounded eighths, halves up.
    const auto eighth = [](std::int64_t value) { return (value + 4) / 8; };
    int peak = top;
    std::int64_t peakHeight = highest;
    std::int64_t valley = 0;
    bool isFalling = true;
    for (int j = top + 1; j < histogram.Size(); ++j) {
        const std::int64_t bin = histogram[j];
        if (isFalling) {
            if (bin > peakHeight) {
                peak = j;
                peakHeight = bin;
            } else if (bin < eighth(peakHeight)) {
                peaks.Add(peak);
                valley = bin;
                isFalling = false;
            }
        } else if (bin < valley) {
            valley = bin;
        } else if (bin > std::max(2 * valley, eighth(peakHeight))) {
            peak = j;
            peakHeight = bin;
            isFalling = true;
        }
    }
}

void C::removeWeakPeaks(CArray<int>& peaks, const CArray<int>& histogram)
{
    const auto height = [&](int index) { return std::int64_t{histogram[peaks[index]]}; };
    for (int k = peaks.Size() - 2; k >= 1; --k) {
        if (3 * height(k) < height(k - 1) && 3 * height(k) < height(k + 1)) {
            peaks.DeleteAt(k);
        }
    }
}

void C::findDecreasingPeaks(const CArray<int>& peaks, const CArray<int>& histogram, CArray<int>& decreasing)
{
    Require(decreasing.IsEmpty(), "the decreasing peaks are not empty");
    std::span<const int> rest = peaks;
    while (!rest.empty()) {
        std::size_t chosen = 0;
        for (std::size_t i = 1; i < rest.size(); ++i) {
            if (2 * std::int64_t{histogram[rest[i]]} >= 3 * std::int64_t{histogram[rest[chosen]]}) {
                chosen = i;
            }
        }
        decreasing.Add(rest[chosen]);
        rest = rest.subspan(chosen + 1);
    }
}

void C::findFilteredPeaks(const CArray<int>& decreasingPeaks, CArray<int>& filteredPeaks)
{
    Require(std::is_sorted(decreasingPeaks.begin(), decreasingPeaks.end()), "the decreasing peaks are not sorted");
    if (decreasingPeaks.IsEmpty() || decreasingPeaks.First() >= decreasingPeaks.Last()) {
        return;
    }
    const int first = decreasingPeaks.First();
    const int last = decreasingPeaks.Last();
    for (int target = first;; target += first) {
        const int* above = std::upper_bound(decreasingPeaks.begin(), decreasingPeaks.end(), target);
        int nearest = 0;
        if (above == decreasingPeaks.begin()) {
            nearest = *above;
        } else if (above == decreasingPeaks.end()) {
            nearest = last;
        } else {
            nearest = target - above[-1] < *above - target ? above[-1] : *above;
        }
        if (std::abs(nearest - target) < first && (filteredPeaks.IsEmpty() || nearest > filteredPeaks.Last())) {
            filteredPeaks.Add(nearest);
        }
        if (target + first >= last) {
            break;
        }
    }
}

void C::calculateDistances(const CArray<int>& positions, CArray<int>& distances)
{
    for (int i = 1; i < positions.Size(); ++i) {
        distances.Add(positions[i] - positions[i - 1]);
    }
}

void C::selectBestDistances(CArray<int>& distances, int count)
{
    if (distances.Size() <= count) {
        return;
    }
    Require(count > 0, "the number of best distances {} is not positive", count);
    Require(distances.First() != 0, "a distance is 0");
    std::sort(distances.begin(), distances.end());
    int best = count - 1;
    for (int i = count; i < distances.Size(); ++i) {
        // last / first against the best's, crosswise.
        const std::int64_t ratio = std::int64_t{distances[i]} * distances[best - count + 1];
        if (ratio < std::int64_t{distances[best]} * distances[i - count + 1]) {
            best = i;
        }
    }
    CArray<int> chosen(distances.begin() + best - count + 1, distances.begin() + best + 1);
    distances = std::move(chosen);
}

double C::calculateDispersion(const CArray<int>& distances, int bestCount)
{
    if (distances.IsEmpty() || (bestCount != -1 && distances.Size() < bestCount)) {
        return -1;
    }
    CArray<int> best = distances;
    if (bestCount != -1) {
        selectBestDistances(best, bestCount);
    }
    return CHistogram(best).GetDispersion();
}

void C::calculateDirectionData(bool isVertical) const
{
    const CRect bounds = Region->GetBoundingRect();
    CPtr<const IImage> image = PageImage;
    CRect rect = bounds;
    if (isVertical) {
        // The columns of the rectangle as rows, and only they: the rows below it that a neighbour may reach beyond
        // the rectangle's edge come along.
        const int height = PageImage->GetInfo().Height;
        const int top = std::clamp(bounds.Top, 0, height);
        const int bottom = std::clamp(bounds.Bottom + Tolerance + 1, top, height);
        const CPtr<IImage> columns = CutImageRect(PageImage, {bounds.Left, top, bounds.Right, bottom}, nullptr);
        image = ApplyImageTransformer(columns, L"Image.TranspositionImageTransformer", nullptr, nullptr);
        rect = {bounds.Top - top, 0, bounds.Bottom - top, bounds.Width()};
    }
    auto black = std::make_unique<CStrokeHistogramData>();
    auto white = std::make_unique<CStrokeHistogramData>();
    fillStrokeLengthHistograms(*image->GetRleReader(), rect, black->Histogram, white->Histogram);
    for (CStrokeHistogramData* data : {black.get(), white.get()}) {
        findPeaks(data->Histogram, data->Peaks);
        removeWeakPeaks(data->Peaks, data->Histogram);
        findDecreasingPeaks(data->Peaks, data->Histogram, data->DecreasingPeaks);
        calculateDistances(data->DecreasingPeaks, data->DecreasingPeaksDistances);
        findFilteredPeaks(data->DecreasingPeaks, data->FilteredPeaks);
        calculateDistances(data->FilteredPeaks, data->FilteredPeaksDistances);
    }
    records[isVertical ? VerticalBlack : HorizontalBlack] = std::move(black);
    records[isVertical ? VerticalWhite : HorizontalWhite] = std::move(white);
}

const C::CStrokeHistogramData& C::record(TRecord which) const
{
    if (records[which] == nullptr) {
        calculateDirectionData(which == VerticalBlack || which == VerticalWhite);
    }
    return *records[which];
}

double C::combinedDispersion(
    const CStrokeHistogramData& black, const CStrokeHistogramData& white, bool isFiltered, int bestCount)
{
    const auto distancesOf = [=](const CStrokeHistogramData& data) -> const CArray<int>& {
        return isFiltered ? data.FilteredPeaksDistances : data.DecreasingPeaksDistances;
    };
    CArray<int> distances = distancesOf(black);
    distances.Append(distancesOf(white));
    return calculateDispersion(distances, bestCount);
}

double C::combined(bool isVertical, bool isFiltered, int bestCount) const
{
    const CStrokeHistogramData& black = record(isVertical ? VerticalBlack : HorizontalBlack);
    const CStrokeHistogramData& white = record(isVertical ? VerticalWhite : HorizontalWhite);
    return combinedDispersion(black, white, isFiltered, bestCount);
}

double C::CalculateHB_DP_Disp(const C& c)
{
    return calculateDispersion(c.record(HorizontalBlack).DecreasingPeaksDistances, -1);
}

double C::CalculateHB_B3_DP_Disp(const C& c)
{
    return calculateDispersion(c.record(HorizontalBlack).DecreasingPeaksDistances, 3);
}

double C::CalculateHB_DP_C(const C& c)
{
    return c.record(HorizontalBlack).DecreasingPeaks.Size();
}

double C::CalculateHB_FP_Disp(const C& c)
{
    return calculateDispersion(c.record(HorizontalBlack).FilteredPeaksDistances, -1);
}

double C::CalculateHB_B3_FP_Disp(const C& c)
{
    return calculateDispersion(c.record(HorizontalBlack).FilteredPeaksDistances, 3);
}

double C::CalculateHB_FP_C(const C& c)
{
    return c.record(HorizontalBlack).FilteredPeaks.Size();
}

double C::CalculateHW_DP_Disp(const C& c)
{
    return calculateDispersion(c.record(HorizontalWhite).DecreasingPeaksDistances, -1);
}

double C::CalculateHW_B3_DP_Disp(const C& c)
{
    return calculateDispersion(c.record(HorizontalWhite).DecreasingPeaksDistances, 3);
}

double C::CalculateHW_DP_C(const C& c)
{
    return c.record(HorizontalWhite).DecreasingPeaks.Size();
}

double C::CalculateHW_FP_Disp(const C& c)
{
    return calculateDispersion(c.record(HorizontalWhite).FilteredPeaksDistances, -1);
}

double C::CalculateHW_B3_FP_Disp(const C& c)
{
    return calculateDispersion(c.record(HorizontalWhite).FilteredPeaksDistances, 3);
}

double C::CalculateHW_FP_C(const C& c)
{
    return c.record(HorizontalWhite).FilteredPeaks.Size();
}

double C::CalculateVB_DP_Disp(const C& c)
{
    return calculateDispersion(c.record(VerticalBlack).DecreasingPeaksDistances, -1);
}

double C::CalculateVB_B3_DP_Disp(const C& c)
{
    return calculateDispersion(c.record(VerticalBlack).DecreasingPeaksDistances, 3);
}

double C::CalculateVB_DP_C(const C& c)
{
    return c.record(VerticalBlack).DecreasingPeaks.Size();
}

double C::CalculateVB_FP_Disp(const C& c)
{
    return calculateDispersion(c.record(VerticalBlack).FilteredPeaksDistances, -1);
}

double C::CalculateVB_B3_FP_Disp(const C& c)
{
    return calculateDispersion(c.record(VerticalBlack).FilteredPeaksDistances, 3);
}

double C::CalculateVB_FP_C(const C& c)
{
    return c.record(VerticalBlack).FilteredPeaks.Size();
}

double C::CalculateVW_DP_Disp(const C& c)
{
    return calculateDispersion(c.record(VerticalWhite).DecreasingPeaksDistances, -1);
}

double C::CalculateVW_B3_DP_Disp(const C& c)
{
    return calculateDispersion(c.record(VerticalWhite).DecreasingPeaksDistances, 3);
}

double C::CalculateVW_DP_C(const C& c)
{
    return c.record(VerticalWhite).DecreasingPeaks.Size();
}

double C::CalculateVW_FP_Disp(const C& c)
{
    return calculateDispersion(c.record(VerticalWhite).FilteredPeaksDistances, -1);
}

double C::CalculateVW_B3_FP_Disp(const C& c)
{
    return calculateDispersion(c.record(VerticalWhite).FilteredPeaksDistances, 3);
}

double C::CalculateVW_FP_C(const C& c)
{
    return c.record(VerticalWhite).FilteredPeaks.Size();
}

double C::CalculateH_DP_Disp(const C& c)
{
    return c.combined(false, false, -1);
}

double C::CalculateH_B5_DP_Disp(const C& c)
{
    return c.combined(false, false, 5);
}

double C::CalculateH_FP_Disp(const C& c)
{
    return c.combined(false, true, -1);
}

double C::CalculateH_B5_FP_Disp(const C& c)
{
    return c.combined(false, true, 5);
}

double C::CalculateV_DP_Disp(const C& c)
{
    return c.combined(true, false, -1);
}

double C::CalculateV_B5_DP_Disp(const C& c)
{
    return c.combined(true, false, 5);
}

double C::CalculateV_FP_Disp(const C& c)
{
    return c.combined(true, true, -1);
}

double C::CalculateV_B5_FP_Disp(const C& c)
{
    return c.combined(true, true, 5);
}

} // namespace Folion
