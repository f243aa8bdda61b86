/*
 * Draws small bilevel patterns and checks the features computed from their horizontal strokes and
 * connected components against numbers worked out by hand. Many cases measure the drawn pixels
 * through one fixture, so image and component data agree. Others pair an image with hand-made
 * component data, to reach overlaps, a raster without black and sums too large for a drawing. The
 * features are static functions that read what they need from a calculator.
 */
#include "FeaturesSupport.h"
#include "RleStatisticsFeaturesCalculator.h"

namespace Testing {

namespace {

using C = CRleStatisticsFeaturesCalculator;

// The statistics of the pixels, with their own raster.
struct CStatistics {
    CPtr<Image::IImage> Image;
    CPtr<CRasterObjectInfo> Info;
    // Declared last because members are initialised in the order of their declaration, and the
    // calculator is built from the two above it.
    C Calculator;

    CStatistics(const CPixels& pixels, int xResolution = 100, int yResolution = 100) :
        Image(Image::CreateImageFromPixels(TFormat::Bilevel, {pixels.Width, pixels.Height, xResolution, yResolution},
            std::vector<std::uint8_t>(pixels.Values.begin(), pixels.Values.end()))),
        Info(MeasureRaster(pixels.ToRle())),
        Calculator(Image, Info)
    {}
};

// The rectangles are taken as components as they are and need not match any pixels. The defaults
// of 1 claim some black and a stroke; zeros claim an empty raster.
CPtr<CRasterObjectInfo> infoOf(std::initializer_list<CRect> components, int black = 1, int strokes = 1)
{
    CPtr<CRasterObjectInfo> info = New<CRasterObjectInfo>();
    info->Properties.BlackCount = black;
    info->Properties.HorzStrokesCount = strokes;
    for (const CRect& rect : components) {
        info->Components.Add({CSRect(rect), 0});
    }
    return info;
}

} // namespace

TEST(RleStatisticsFeatures, DescribeTheComponents)
{
    // Unequal resolutions tell the axes apart: the width 3 is divided by the horizontal 200, the
    // height 2 by the vertical 50.
    const CStatistics one(CPixels::Draw({"..###", "..#.."}), 200, 50);
    EXPECT_EQ(C::CalculateMeanCCW(one.Calculator), 3.0 / 200);
    EXPECT_EQ(C::CalculateMeanCCH(one.Calculator), 2.0 / 50);
    EXPECT_EQ(C::CalculateVarCCW(one.Calculator), 0);

    const CStatistics two(CPixels::Draw({"#....", "#..##"}));
    // Widths 1 and 2, heights 2 and 1.
    EXPECT_DOUBLE_EQ(C::CalculateVarCCW(two.Calculator), 0.25 / 100 / 100);
    EXPECT_DOUBLE_EQ(C::CalculateMeanCCH(two.Calculator), 1.5 / 100);

    // Only the first two rectangles overlap, in 5 by 5 of the 400 pixels; the third merely touches
    // a corner of the second. Without components the mean is 0, but an image without area is
    // refused.
    const CPtr<Image::IImage> blank = CPixels::Make(20, 20, [](int, int) { return 0; }).ToImage();
    EXPECT_EQ(
        C::CalculateOverlapCCArea(C(blank, infoOf({{0, 0, 10, 10}, {5, 5, 15, 15}, {15, 0, 20, 5}}))), 25.0 / 400);
    EXPECT_EQ(C::CalculateMeanCCW(C(blank, infoOf({}))), 0);
    const CPtr<Image::IImage> empty = CPixels::Make(0, 3, [](int, int) { return 0; }).ToImage();
    EXPECT_INTERNAL_ERROR(C::CalculateOverlapCCArea(C(empty, infoOf({}))));
}

TEST(RleStatisticsFeatures, DescribeTheRows)
{
    // White counts only between two black strokes of a row. The first row has such a gap of 4; the
    // 9 white pixels that end the second row are left out.
    EXPECT_EQ(
        CStatistics(CPixels::Draw({"..###....#", "#.........", "#.#.#.#.#."})).Calculator.GetMaxHorzWhiteStrokeLength(),
        4);
    EXPECT_EQ(CStatistics(CPixels::Draw({"..###....."})).Calculator.GetMaxHorzWhiteStrokeLength(), 0);

    // A stroke of 8 in a width of 10 counts as 5, so the histogram has 6 entries, and it lies in the last third.
    const CStatistics capped(CPixels::Draw({".########.", "#........."}));
    EXPECT_EQ(C::CalculateHStrokes1Bin(capped.Calculator), 0.5);
    EXPECT_EQ(C::CalculateHStrokes2Bin(capped.Calculator), 0);
    EXPECT_EQ(C::CalculateHStrokes3Bin(capped.Calculator), 0.5);

    // The rows hold 0, 3 and 6 strokes, one row for each third of the profile. Each stroke is one
    // pixel long, so the deviations of black and of strokes agree.
    const CStatistics profile(CPixels::Draw({"...........", "#.#.#......", "#.#.#.#.#.#"}));
    EXPECT_EQ(C::CalculateStrokesProfile1Bin(profile.Calculator), 1.0 / 3);
    EXPECT_EQ(C::CalculateStrokesProfile2Bin(profile.Calculator), 1.0 / 3);
    EXPECT_EQ(C::CalculateStrokesProfile3Bin(profile.Calculator), 1.0 / 3);
    // Black 0, 3, 6: (9 + 9) / 81 and 36 / 81.
    EXPECT_EQ(C::CalculateBlack1Deviation(profile.Calculator), 18.0 / 9 / 9);
    EXPECT_EQ(C::CalculateBlack2Deviation(profile.Calculator), 36.0 / 9 / 9);
    EXPECT_EQ(C::CalculateStrokes1Deviation(profile.Calculator), 18.0 / 9 / 9);
}

TEST(RleStatisticsFeatures, CountDiagonalContacts)
{
    EXPECT_EQ(C::CalculateChessSquares(CStatistics(CPixels::Draw({"#.", ".#"})).Calculator), 0.5);
    EXPECT_EQ(C::CalculateChessSquares(CStatistics(CPixels::Draw({".#", "#."})).Calculator), 0.5);
    // Two contacts over 5 black pixels give 0.4. The board below has 9 contacts for 8 black
    // pixels, so its 1 shows that the ratio is capped.
    EXPECT_EQ(C::CalculateChessSquares(CStatistics(CPixels::Draw({"##.", "..#", "##."})).Calculator), 0.4);
    EXPECT_EQ(C::CalculateChessSquares(CStatistics(CPixels::Draw({"#.#.", ".#.#", "#.#.", ".#.#"})).Calculator), 1);
    EXPECT_EQ(C::CalculateChessSquares(CStatistics(CPixels::Draw({"##", "##"})).Calculator), 0);
}

TEST(RleStatisticsFeatures, NeedNoImageWithoutBlackPixels)
{
    // The image has black pixels while the counts handed over are 0, which shows that the counts
    // decide and the pixels are not asked for.
    const CPtr<CWatchedImage> image = New<CWatchedImage>(CPixels::Draw({"#.", ".#"}));
    const C calculator(image, infoOf({}, 0, 0));
    for (const auto feature : {C::CalculateChessSquares, C::CalculateBlack1Deviation, C::CalculateBlack2Deviation,
             C::CalculateStrokes1Deviation, C::CalculateHStrokes2Bin}) {
        EXPECT_EQ(feature(calculator), 0);
    }
    EXPECT_THAT(image->Lent, testing::IsEmpty());
    EXPECT_INTERNAL_ERROR(C(nullptr, infoOf({})));
    EXPECT_INTERNAL_ERROR(C(CPixels::Draw({"#"}).ToImage(TFormat::Bilevel, 0), infoOf({})));
    EXPECT_INTERNAL_ERROR(C(image, nullptr));
}

TEST(RleStatisticsFeatures, SumBeyondThirtyTwoBits)
{
    // Full and empty rows of 32000 pixels: three squared differences of 32000, and six overlaps of 20000 squared.
    const int width = 32000;
    // A line end without a stroke before it makes an empty row. The sums, 3,072,000,000 here and
    // 2,400,000,000 for the overlaps, both exceed the largest 32-bit int, 2,147,483,647.
    const std::vector<Image::CRleStroke> lines{
        {0, width}, Image::RleLineEnd, Image::RleLineEnd, {0, width}, Image::RleLineEnd, Image::RleLineEnd};
    const CPtr<Image::IImage> image = Image::CreateImageFromStrokes({width, 4, 300, 300}, lines);
    const C rows(image, infoOf({}, 2 * width));
    EXPECT_EQ(C::CalculateBlack1Deviation(rows), 3.0 * width * width / (2.0 * width) / (2.0 * width));
    const CRect big{0, 0, 20000, 20000};
    const C overlaps(image, infoOf({big, big, big, big}));
    EXPECT_EQ(C::CalculateOverlapCCArea(overlaps), 6.0 * 20000 * 20000 / (4.0 * width));
}

} // namespace Testing
