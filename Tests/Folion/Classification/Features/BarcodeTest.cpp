#include "BarcodeFeaturesCalculator.h"
#include "FeaturesSupport.h"

#include <Toolset/Histogram.h>
#include <Toolset/ImageWrapper.h>

namespace Testing {

namespace {

using C = CBarcodeFeaturesCalculator;

CArray<int> peaksOf(const CArray<int>& histogram)
{
    CArray<int> peaks;
    C::findPeaks(histogram, peaks);
    return peaks;
}

CArray<int> decreasingOf(const CArray<int>& peaks, const CArray<int>& histogram)
{
    CArray<int> decreasing;
    C::findDecreasingPeaks(peaks, histogram, decreasing);
    return decreasing;
}

CArray<int> filteredOf(const CArray<int>& decreasing)
{
    CArray<int> filtered;
    C::findFilteredPeaks(decreasing, filtered);
    return filtered;
}

CArray<int> best(CArray<int> distances, int count)
{
    C::selectBestDistances(distances, count);
    return distances;
}

// The black and the white histogram of the rectangle of the drawn rows.
std::pair<CArray<int>, CArray<int>> histogramsOf(const std::vector<std::string>& rows, const CRect& rect)
{
    std::pair<CArray<int>, CArray<int>> histograms;
    C::fillStrokeLengthHistograms(
        *CPixels::Draw(rows).ToImage()->GetRleReader(), rect, histograms.first, histograms.second);
    return histograms;
}

CArray<int> bins(std::initializer_list<std::pair<int, int>> counts, int size)
{
    CArray<int> histogram(size);
    for (const auto& [length, count] : counts) {
        histogram[length] = count;
    }
    return histogram;
}

} // namespace

TEST(BarcodeFeatures, CountRunsThatANeighbourRepeats)
{
    const std::vector<std::string> bars{
        ".###...###..",
        ".###...###..",
    };
    EXPECT_EQ(histogramsOf(bars, {0, 0, 12, 2}), std::pair(bins({{3, 4}}, 13), bins({{3, 2}}, 13)));
    // Strokes at or left of the left edge are skipped, and a stroke beyond the right edge ends the row.
    EXPECT_EQ(histogramsOf(bars, {1, 0, 9, 2}), std::pair(bins({}, 9), bins({}, 9)));
    EXPECT_EQ(histogramsOf(bars, {0, 0, 10, 2}), std::pair(bins({{3, 4}}, 11), bins({{3, 2}}, 11)));
    // One row has no neighbour; a shifted one confirms within a pixel.
    EXPECT_EQ(histogramsOf(bars, {0, 0, 12, 1}), std::pair(bins({}, 13), bins({}, 13)));
    EXPECT_EQ(histogramsOf({".###...###..", "..###...###."}, {0, 0, 12, 2}),
        std::pair(bins({{3, 4}}, 13), bins({{3, 2}}, 13)));
    // Runs of 2 do not count, nor do strokes too close to the next one.
    EXPECT_EQ(histogramsOf({".##..###.###", ".##..###.###"}, {0, 0, 12, 2}), std::pair(bins({}, 13), bins({}, 13)));
    // A neighbour whose strokes all end before the white run, and one that ends in a short stroke.
    EXPECT_EQ(histogramsOf({".###...###..", ".#..........", ".###...#...."}, {0, 0, 12, 3}),
        std::pair(bins({}, 13), bins({}, 13)));
    EXPECT_EQ(histogramsOf(bars, {0, 2, 12, 2}), std::pair(bins({}, 13), bins({}, 13)));
    EXPECT_EQ(histogramsOf(bars, {5, 0, 5, 2}), std::pair(bins({}, 1), bins({}, 1)));
}

TEST(BarcodeFeatures, FindPeaks)
{
    EXPECT_EQ(peaksOf({0, 0, 0, 0, 0, 10, 1, 0, 8, 1, 0}), (CArray<int>{5, 8}));
    // A peak at about half the maximum's length before it, unless it is too low or the maximum lies too far.
    EXPECT_EQ(peaksOf({0, 0, 0, 22, 2, 1, 0, 25, 0}), (CArray<int>{3, 7}));
    EXPECT_EQ(peaksOf({0, 0, 0, 20, 2, 1, 0, 25, 0}), (CArray<int>{7}));
    EXPECT_EQ(peaksOf({0, 0, 0, 22, 2, 1, 0, 0, 25, 0}), (CArray<int>{8}));
    EXPECT_EQ(peaksOf({0, 0, 0, 5, 5, 5}), CArray<int>{});
    EXPECT_EQ(peaksOf({0, 0, 0}), CArray<int>{});
    // The half-length peak would be the maximum itself, with nothing between the two to search.
    EXPECT_EQ(peaksOf({0, 1, 20}), CArray<int>{});
    CArray<int> used{1};
    EXPECT_INTERNAL_ERROR(C::findPeaks({1, 2}, used));

    CArray<int> weak{3, 5, 7};
    C::removeWeakPeaks(weak, bins({{3, 10}, {5, 3}, {7, 10}}, 8));
    EXPECT_EQ(weak, (CArray<int>{3, 7}));
    CArray<int> kept{3, 5, 7};
    C::removeWeakPeaks(kept, bins({{3, 10}, {5, 4}, {7, 10}}, 8));
    EXPECT_EQ(kept, (CArray<int>{3, 5, 7}));
}

TEST(BarcodeFeatures, ThinThePeaks)
{
    EXPECT_EQ(decreasingOf({3, 5, 7, 9}, bins({{3, 10}, {5, 20}, {7, 12}, {9, 30}}, 10)), (CArray<int>{9}));
    EXPECT_EQ(decreasingOf({3, 5, 7, 9}, bins({{3, 30}, {5, 10}, {7, 25}, {9, 5}}, 10)), (CArray<int>{3, 7, 9}));
    // The multiples of the first peak stop before the last one.
    EXPECT_EQ(filteredOf({4, 9, 12}), (CArray<int>{4, 9}));
    EXPECT_EQ(filteredOf({4, 6, 10}), (CArray<int>{4, 10}));
    EXPECT_EQ(filteredOf({5}), CArray<int>{});
    EXPECT_EQ(filteredOf({}), CArray<int>{});
    EXPECT_INTERNAL_ERROR(filteredOf({5, 3}));
}

TEST(BarcodeFeatures, MeasureTheSpreadOfDistances)
{
    EXPECT_EQ(best({9, 2, 4, 3, 8}, 3), (CArray<int>{2, 3, 4}));
    EXPECT_EQ(best({2, 3, 6, 9}, 2), (CArray<int>{2, 3}));
    EXPECT_EQ(best({5, 1}, 3), (CArray<int>{5, 1}));
    EXPECT_INTERNAL_ERROR(best({1, 2}, 0));
    EXPECT_INTERNAL_ERROR(best({0, 2, 3}, 2));

    EXPECT_EQ(C::calculateDispersion({}, -1), -1);
    EXPECT_EQ(C::calculateDispersion({2, 2}, -1), 0.25);
    EXPECT_EQ(C::calculateDispersion({7}, -1), 0);
    EXPECT_EQ(C::calculateDispersion({1, 2}, 3), -1);
    // 1 * 3 + 4 * 6 over 11 less the square of 15 / 11.
    EXPECT_DOUBLE_EQ(C::calculateDispersion({2, 3, 6}, 3), 27.0 / 11 - 225.0 / 121);
    EXPECT_INTERNAL_ERROR(CHistogram({}));
    EXPECT_INTERNAL_ERROR(CHistogram({1, -1}));
    EXPECT_EQ(CHistogram({0, 0}).GetDispersion(), 0);
}

namespace {

// Bars along rows or columns, of a few widths, with some noise.
CPixels barcodePage(CRandomImages& random, bool isAlongRows)
{
    const int width = random.Int(20, 60);
    const int height = random.Int(20, 60);
    std::vector<int> bars;
    for (int color = 0; std::ssize(bars) < std::max(width, height); color = 1 - color) {
        bars.insert(bars.end(), 3 * random.Int(1, 3) + random.Int(0, 1), color);
    }
    return CPixels::Make(width, height, [&](int x, int y) {
        const int bar = bars[static_cast<std::size_t>(isAlongRows ? x : y)];
        return random.Int(0, 40) == 0 ? 1 - bar : bar;
    });
}

} // namespace

TEST(BarcodeFeatures, SeeColumnsAsTheRowsOfTheTransposedPage)
{
    const std::pair<double (*)(const C&), double (*)(const C&)> pairs[] = {
        {C::CalculateVB_DP_Disp, C::CalculateHB_DP_Disp},
        {C::CalculateVB_B3_DP_Disp, C::CalculateHB_B3_DP_Disp},
        {C::CalculateVB_DP_C, C::CalculateHB_DP_C},
        {C::CalculateVB_FP_C, C::CalculateHB_FP_C},
        {C::CalculateVW_DP_C, C::CalculateHW_DP_C},
        {C::CalculateVW_FP_Disp, C::CalculateHW_FP_Disp},
        {C::CalculateVW_B3_FP_Disp, C::CalculateHW_B3_FP_Disp},
        {C::CalculateV_DP_Disp, C::CalculateH_DP_Disp},
        {C::CalculateV_B5_FP_Disp, C::CalculateH_B5_FP_Disp},
    };
    CRandomImages random(7);
    int withPeaks = 0;
    for (int trial = 0; trial < 80; ++trial) {
        const CPixels page = barcodePage(random, trial % 2 == 0);
        const CRect rect{
            random.Int(0, 5), random.Int(0, 5), page.Width - random.Int(0, 5), page.Height - random.Int(0, 5)};
        SCOPED_TRACE(testing::PrintToString(page) + "\nin " + testing::PrintToString(rect));
        const CPtr<Image::IRegion> region = Image::CreateRegion(rect);
        const CPtr<Image::IRegion> transposedRegion = Image::CreateRegion(rect.Transposed());
        const C columns(page.ToImage(), region);
        const C rows(page.Transposed().ToImage(), transposedRegion);
        for (const auto& [vertical, horizontal] : pairs) {
            EXPECT_EQ(vertical(columns), horizontal(rows));
        }
        withPeaks += C::CalculateVB_DP_C(columns) + C::CalculateVW_DP_C(columns) >= 2 ? 1 : 0;
    }
    EXPECT_GT(withPeaks, 30);
}

} // namespace Testing
