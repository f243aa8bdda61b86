/*
 * Turns the rows and connected components of one bilevel object image into numeric features,
 * listed in a table that pairs names with static functions. The feature functions are thin: they
 * pick an axis, a third or a row distance and hand over to shared helpers that do the counting and
 * scaling. Component features read the rectangles in ObjectInfo, while stroke and black features
 * read three arrays that one pass over the image fills on first demand. Divisors come from the
 * object's counters, the image size or the resolutions, and a zero counter gives the feature 0.
 */
#include "RleStatisticsFeaturesCalculator.h"

#include <Folion/Core/FeatureInfo.h>
#include <Image/Lines.h>

namespace Folion {

using namespace Image;

namespace {

using C = CRleStatisticsFeaturesCalculator;

const CFeatureInfo entries[] = {
    {L"RLEStatistics", L"MeanCCW", L"Mean conn component width", &C::CalculateMeanCCW},
    {L"RLEStatistics", L"VarCCW", L"Variance conn component width", &C::CalculateVarCCW},
    {L"RLEStatistics", L"MeanCCH", L"Mean conn component height", &C::CalculateMeanCCH},
    {L"RLEStatistics", L"VarCCH", L"Variance conn component height", &C::CalculateVarCCH},
    {L"RLEStatistics", L"OverlapCCArea", L"Total overlap area of conn components", &C::CalculateOverlapCCArea},
    {L"RLEStatistics", L"HStrokes1Bin", L"Horz RleStrokes 1 Bin", &C::CalculateHStrokes1Bin},
    {L"RLEStatistics", L"HStrokes2Bin", L"Horz RleStrokes 2 Bin", &C::CalculateHStrokes2Bin},
    {L"RLEStatistics", L"HStrokes3Bin", L"Horz RleStrokes 3 Bin", &C::CalculateHStrokes3Bin},
    {L"RLEStatistics", L"StrokesProfile1Bin", L"RleStrokes profile, 1 Bin", &C::CalculateStrokesProfile1Bin},
    {L"RLEStatistics", L"StrokesProfile2Bin", L"RleStrokes profile, 2 Bin", &C::CalculateStrokesProfile2Bin},
    {L"RLEStatistics", L"StrokesProfile3Bin", L"RleStrokes profile, 3 Bin", &C::CalculateStrokesProfile3Bin},
    {L"RLEStatistics", L"Black1Deviation", L"Sum (black(y) - black(y-1))^2", &C::CalculateBlack1Deviation},
    {L"RLEStatistics", L"Black2Deviation", L"Sum (black(y) - black(y-2))^2", &C::CalculateBlack2Deviation},
    {L"RLEStatistics", L"Strokes1Deviation", L"Sum (strokes(y) - strokes(y-1))^2", &C::CalculateStrokes1Deviation},
    {L"RLEStatistics", L"Strokes2Deviation", L"Sum (strokes(y) - strokes(y-2))^2", &C::CalculateStrokes2Deviation},
    {L"RLEStatistics", L"ChessSquares", L"Sum of 2*2 \"chess\" (1001 or 0110) painted squares",
        &C::CalculateChessSquares},
};

} // namespace

C::CRleStatisticsFeaturesCalculator(const IImage* image, const CRasterObjectInfo* objectInfo) :
    ObjectImage(image), ObjectInfo(objectInfo)
{
    // These checks come before any feature can run, so the methods use both pointers without
    // testing them again.
    Require(image != nullptr, "the image is null");
    // meanSize and sizeVariance divide by the resolutions, so a zero must be stopped here.
    Require(image->GetInfo().XResolution >= 1, "the horizontal resolution {} is below 1", image->GetInfo().XResolution);
    Require(image->GetInfo().YResolution >= 1, "the vertical resolution {} is below 1", image->GetInfo().YResolution);
    Require(objectInfo != nullptr, "the raster object information is null");
}

// Only gaps between neighbouring strokes count, not the white margins at either end of a row. End
// is exclusive, so the difference is the gap itself: strokes 2 to 5 and 9 to 12 leave 9 - 5 = 4.
int C::GetMaxHorzWhiteStrokeLength() const
{
    const CPtr<const IRLEImageReader> reader = ObjectImage->GetRleReader();
    int longest = 0;
    for (int y = 0, height = ObjectImage->GetInfo().Height; y < height; ++y) {
        const CRleLine line(*reader, y);
        const CStrokes strokes = line.Get();
        for (std::size_t index = 1; index < strokes.size(); ++index) {
            longest = std::max(longest, strokes[index].Start - strokes[index - 1].End);
        }
    }
    return longest;
}

// Fills all three row arrays in one pass, which is why the accessors can share a single test for
// whether it has run.
void C::buildRowStatistics() const
{
    const CImageInfo& info = ObjectImage->GetInfo();
    // Strokes of half the width or more share the last entry: with a width of 9 the cap is 4, and
    // lengths 4 to 9 all land in entry 4.
    const int cap = info.Width / 2;
    StrokeLengthHistogram.SetSize(cap + 1);
    RowStrokeCounts.SetSize(info.Height);
    RowBlackCounts.SetSize(info.Height);
    const CPtr<const IRLEImageReader> reader = ObjectImage->GetRleReader();
    int longest = 0;
    for (int y = 0; y < info.Height; ++y) {
        const CRleLine line(*reader, y);
        for (const CRleStroke stroke : line.Get()) {
            const int length = std::min(stroke.Length(), cap);
            longest = std::max(longest, length);
            ++StrokeLengthHistogram[length];
            ++RowStrokeCounts[y];
            // The full length is added here, not the capped one, because this is a count of
            // pixels.
            RowBlackCounts[y] += stroke.Length();
        }
    }
    // Cutting the unused tail matters to histogramPart, which splits the array into thirds: they
    // then divide the lengths that occur, not the range up to the cap.
    StrokeLengthHistogram.SetSize(longest + 1);
}

// The emptiness of this one array stands for all three. An image without rows leaves it empty, so
// each call builds again, with the same result.
const CArray<int>& C::rowBlackCounts() const
{
    if (RowBlackCounts.IsEmpty()) {
        buildRowStatistics();
    }
    return RowBlackCounts;
}

const CArray<int>& C::rowStrokeCounts() const
{
    // Called for its side effect: it makes sure the shared pass has run.
    rowBlackCounts();
    return RowStrokeCounts;
}

const CArray<int>& C::strokeLengthHistogram() const
{
    rowBlackCounts();
    return StrokeLengthHistogram;
}

// Walks each pair of adjacent rows as a merge of two sorted stroke lists. A contact is an upper
// stroke that ends where a lower one starts (1001) or starts where a lower one ends (0110). With 0
// to 3 and 6 to 9 above 3 to 6, both cases occur and the count is 2. The upper pointer only moves
// forward and stops at the line-end mark that follows the last stroke.
int C::countChessSquares() const
{
    const int height = ObjectImage->GetInfo().Height;
    Require(height >= 1, "the image has no rows");
    const CPtr<const IRLEImageReader> reader = ObjectImage->GetRleReader();
    int count = 0;
    for (int y = 1; y < height; ++y) {
        const CRleLine above(*reader, y - 1);
        const CRleLine line(*reader, y);
        const CRleStroke* previous = above.Get().data();
        for (const CRleStroke stroke : line.Get()) {
            while (!previous->IsLineEnd() && previous->End < stroke.Start) {
                ++previous;
            }
            count += !previous->IsLineEnd() && previous->End == stroke.Start ? 1 : 0;
            // A stroke skipped here ends no later than the current lower stroke, so it cannot
            // touch the next one. The stroke it stops at is kept, since it may touch both.
            while (!previous->IsLineEnd() && previous->End <= stroke.End) {
                ++previous;
            }
            count += !previous->IsLineEnd() && previous->Start == stroke.End ? 1 : 0;
        }
    }
    return count;
}

// Population variance, as the mean of the squares less the square of the mean: 30 and 90 give 4500
// - 3600 = 900.
double C::calculateVariance(const CArray<int>& values)
{
    Require(!values.IsEmpty(), "the variance of no values");
    double sum = 0;
    double squares = 0;
    for (const int value : values) {
        sum += value;
        squares += static_cast<double>(value) * value;
    }
    const double mean = sum / values.Size();
    // Rounding can leave a tiny negative difference when the values are nearly equal, hence the
    // floor at 0.
    return std::max(squares / values.Size() - mean * mean, 0.0);
}

namespace {

// The far edge is taken as exclusive: Left 10 and Right 25 make a width of 15.
int sideOf(const CConnectedComponent& component, bool isHeight)
{
    return isHeight ? component.Rect.Bottom - component.Rect.Top : component.Rect.Right - component.Rect.Left;
}

} // namespace

// Dividing by the resolution of the same axis makes the mean independent of the scan density:
// widths 30 and 90 at a resolution of 300 give 120 / 300 / 2 = 0.2.
double C::meanSize(bool isHeight) const
{
    const CArray<CConnectedComponent>& components = ObjectInfo->Components;
    if (components.IsEmpty()) {
        return 0;
    }
    std::int64_t sum = 0;
    for (const CConnectedComponent& component : components) {
        sum += sideOf(component, isHeight);
    }
    const int resolution = isHeight ? ObjectImage->GetInfo().YResolution : ObjectImage->GetInfo().XResolution;
    return static_cast<double>(sum) / resolution / components.Size();
}

double C::sizeVariance(bool isHeight) const
{
    const CArray<CConnectedComponent>& components = ObjectInfo->Components;
    if (components.Size() < 2) {
        return 0;
    }
    CArray<int> sides;
    for (const CConnectedComponent& component : components) {
        sides.Add(sideOf(component, isHeight));
    }
    const int resolution = isHeight ? ObjectImage->GetInfo().YResolution : ObjectImage->GetInfo().XResolution;
    // A variance grows with the square of the scale, so the resolution divides twice: 900 at a
    // resolution of 300 becomes 0.01.
    return calculateVariance(sides) / resolution / resolution;
}

// The share of strokes whose capped length falls in one third of the histogram; part must be 0, 1
// or 2. The divisor is the object's own stroke counter, not the histogram's total, so the parts
// add up to 1 only if the two agree.
double C::histogramPart(int part) const
{
    const int strokes = ObjectInfo->Properties.HorzStrokesCount;
    if (strokes == 0) {
        return 0;
    }
    const CArray<int>& histogram = strokeLengthHistogram();
    const int size = histogram.Size();
    // Integer division puts the remainder in the later parts: size 11 gives the bounds 0, 3, 7,
    // 11, and size 2 gives 0, 0, 1, 2, which leaves the first part empty.
    const int bounds[] = {0, size / 3, 2 * size / 3, size};
    std::int64_t sum = 0;
    for (int length = bounds[part]; length < bounds[part + 1]; ++length) {
        sum += histogram[length];
    }
    return static_cast<double>(sum) / strokes;
}

double C::profileBand(int band) const
{
    const CArray<int>& counts = rowStrokeCounts();
    const int height = ObjectImage->GetInfo().Height;
    Require(height >= 1, "the image has no rows");
    const int most = counts.IsEmpty() ? 0 : *std::max_element(counts.begin(), counts.end());
    // Bands are relative to the busiest row, upper limits included: with a maximum of 9 they are 0
    // to 3, 4 to 6 and 7 to 9. With a maximum of 1 the middle band is empty, and with 0 every row
    // falls in band 0.
    const auto bandOf = [&](int count) { return count <= most / 3 ? 0 : (count <= 2 * most / 3 ? 1 : 2); };
    const auto rows = std::count_if(counts.begin(), counts.end(), [&](int count) { return bandOf(count) == band; });
    return static_cast<double>(rows) / height;
}

// The first lag rows have no partner and add nothing, so too few rows give 0. The divisor must not
// be 0, which the callers check. Values 3, 5, 5 with lag 1 and divisor 13 give 4 / 169.
double C::deviation(const CArray<int>& values, int lag, int divisor)
{
    std::int64_t sum = 0;
    for (int y = lag; y < values.Size(); ++y) {
        const std::int64_t difference = std::int64_t{values[y]} - values[y - lag];
        sum += difference * difference;
    }
    return static_cast<double>(sum) / divisor / divisor;
}

double C::CalculateMeanCCW(const C& c)
{
    return c.meanSize(false);
}

double C::CalculateVarCCW(const C& c)
{
    return c.sizeVariance(false);
}

double C::CalculateMeanCCH(const C& c)
{
    return c.meanSize(true);
}

double C::CalculateVarCCH(const C& c)
{
    return c.sizeVariance(true);
}

// Sums the overlaps of the bounding rectangles pair by pair. An area shared by three components
// counts three times, so the ratio can exceed 1.
double C::CalculateOverlapCCArea(const C& c)
{
    const CImageInfo& info = c.ObjectImage->GetInfo();
    const std::int64_t area = std::int64_t{info.Width} * info.Height;
    Require(area > 0, "the image of {} x {} has no area", info.Width, info.Height);
    const CArray<CConnectedComponent>& components = c.ObjectInfo->Components;
    std::int64_t overlap = 0;
    for (int i = 1; i < components.Size(); ++i) {
        const CSRect& a = components[i].Rect;
        for (int j = 0; j < i; ++j) {
            const CSRect& b = components[j].Rect;
            const int dx = std::min(a.Right, b.Right) - std::max(a.Left, b.Left);
            const int dy = std::min(a.Bottom, b.Bottom) - std::max(a.Top, b.Top);
            // Both extents must be positive: rectangles apart on both axes have two negative ones,
            // whose product would pass for an overlap.
            overlap += dx > 0 && dy > 0 ? std::int64_t{dx} * dy : 0;
        }
    }
    return static_cast<double>(overlap) / static_cast<double>(area);
}

double C::CalculateHStrokes1Bin(const C& c)
{
    return c.histogramPart(0);
}

double C::CalculateHStrokes2Bin(const C& c)
{
    return c.histogramPart(1);
}

double C::CalculateHStrokes3Bin(const C& c)
{
    return c.histogramPart(2);
}

double C::CalculateStrokesProfile1Bin(const C& c)
{
    return c.profileBand(0);
}

double C::CalculateStrokesProfile2Bin(const C& c)
{
    return c.profileBand(1);
}

double C::CalculateStrokesProfile3Bin(const C& c)
{
    return c.profileBand(2);
}

double C::CalculateBlack1Deviation(const C& c)
{
    const int black = c.ObjectInfo->Properties.BlackCount;
    return black == 0 ? 0 : deviation(c.rowBlackCounts(), 1, black);
}

double C::CalculateBlack2Deviation(const C& c)
{
    const int black = c.ObjectInfo->Properties.BlackCount;
    return black == 0 ? 0 : deviation(c.rowBlackCounts(), 2, black);
}

double C::CalculateStrokes1Deviation(const C& c)
{
    const int strokes = c.ObjectInfo->Properties.HorzStrokesCount;
    return strokes == 0 ? 0 : deviation(c.rowStrokeCounts(), 1, strokes);
}

double C::CalculateStrokes2Deviation(const C& c)
{
    const int strokes = c.ObjectInfo->Properties.HorzStrokesCount;
    return strokes == 0 ? 0 : deviation(c.rowStrokeCounts(), 2, strokes);
}

double C::CalculateChessSquares(const C& c)
{
    const int black = c.ObjectInfo->Properties.BlackCount;
    if (black == 0) {
        return 0;
    }
    // A negative count means not counted yet, since 0 is a valid result.
    if (c.ChessSquaresCount < 0) {
        c.ChessSquaresCount = c.countChessSquares();
    }
    // Contacts can outnumber black pixels: a 4 x 4 checkerboard has 9 such squares and 8 black
    // pixels, which the limit turns into 1.
    return std::min(1.0, static_cast<double>(c.ChessSquaresCount) / black);
}

} // namespace Folion
