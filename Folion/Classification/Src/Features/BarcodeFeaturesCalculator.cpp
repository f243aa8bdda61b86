/*
 * Serves the "Barcode" features from four records, one per pairing of direction and colour. A
 * feature function asks record() for what it needs; the first request for a direction makes
 * calculateDirectionData run the whole chain, from histogram to distances, and store black and
 * white together. The function then returns a number of peaks or passes distances to
 * calculateDispersion, while features of both colours go through combined(). The const functions
 * write the mutable records without a lock, so calls on one object must not overlap in time.
 */
#include "BarcodeFeaturesCalculator.h"

#include <Folion/Core/FeatureInfo.h>
#include <Toolset/ImageWrapper.h>

namespace Folion {

using namespace Image;

namespace {

using C = CBarcodeFeaturesCalculator;

// A row binds a name to a static function that takes the calculator and returns double, the form
// in which CFeaturesCalculator calls it. The group text matters: a group that is neither
// "Geometric" nor "Raster" is sent there to the barcode calculator.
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

} // namespace

C::CBarcodeFeaturesCalculator(const IImage* pageImage, const IRegion* region) : PageImage(pageImage), Region(region)
{
    Require(region != nullptr, "the region is null");
    Require(pageImage != nullptr, "the page has no image");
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
        // A rectangle may stick out of the page; `top` as the lower limit of `bottom` keeps the
        // strip's height from being negative.
        const int top = std::clamp(bounds.Top, 0, height);
        // With Bottom 100 a neighbour's stroke may end at 101, and telling that end from a longer
        // stroke takes row 101 too, so the cut runs to 102 if the page does. Left and right need
        // no margin, as the scan reads no line outside the rectangle.
        const int bottom = std::clamp(bounds.Bottom + Tolerance + 1, top, height);
        const CPtr<IImage> columns = CutImageRect(PageImage, {bounds.Left, top, bounds.Right, bottom}, nullptr);
        image = ApplyImageTransformer(columns, L"Image.TranspositionImageTransformer", nullptr, nullptr);
        // Top and bottom become left and right, counted from the first row of the cut. Bounds of
        // left 10, top 20, right 40 and bottom 100 on a tall page give 30 transposed rows of 82
        // pixels and the rectangle {0, 0, 80, 30}. If the bounds begin above the page, the left
        // edge is negative.
        rect = {bounds.Top - top, 0, bounds.Bottom - top, bounds.Width()};
    }
    // Built aside and stored at the end, so a step that throws leaves the records empty and the
    // next request starts over.
    auto black = std::make_unique<CStrokeHistogramData>();
    auto white = std::make_unique<CStrokeHistogramData>();
    fillStrokeLengthHistograms(*image->GetRleReader(), rect, black->Histogram, white->Histogram);
    // The order is binding: weak peaks must go before the decreasing chain is built, and the
    // filtered peaks are picked from that chain, not from Peaks. The steps append to their outputs
    // or demand them empty, which fresh records satisfy.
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

// The reference stays good as long as the object lives: a direction is computed only while a
// record of it is null, and its two colours are set together. combined() relies on this when it
// holds black and asks for white.
const C::CStrokeHistogramData& C::record(TRecord which) const
{
    if (records[which] == nullptr) {
        calculateDirectionData(which == VerticalBlack || which == VerticalWhite);
    }
    return *records[which];
}

// Distances are joined, not positions, so no false distance arises between the last black and the
// first white peak. The count is tested on the joined list: 2 black and 3 white distances satisfy
// a bestCount of 5.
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

// The -1 passed in means no limit on the number of distances; a -1 returned means fewer than two
// peaks.
double C::CalculateHB_DP_Disp(const C& c)
{
    return calculateDispersion(c.record(HorizontalBlack).DecreasingPeaksDistances, -1);
}

// Three distances need four peaks: peaks at 3, 6 and 9 leave two distances, so the result is -1.
double C::CalculateHB_B3_DP_Disp(const C& c)
{
    return calculateDispersion(c.record(HorizontalBlack).DecreasingPeaksDistances, 3);
}

// No peaks give 0 here, where the dispersions give -1.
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

// Can be lower than the count of decreasing peaks: a single one gives 0 here, and peaks at 5 and 9
// give 1, because the next multiple, 10, is already past the last peak.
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

// The first vertical feature asked for pays for the cut and the transposition; later ones, white
// included, reuse the records.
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

// Each colour is filtered by the multiples of its own first peak before the joining, so the two
// lists may rest on different units.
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

// Five distances take six filtered peaks if one colour supplies them, and seven if both do.
double C::CalculateV_B5_FP_Disp(const C& c)
{
    return c.combined(true, true, 5);
}

} // namespace Folion
