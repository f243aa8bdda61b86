/*
 * Compares the calculator's values with hand-worked numbers and with naive counts over random
 * pixels. Most cases build a feature set with SetOf, pass it with measured properties, a region or
 * page objects to one entry method, and flatten the answer with ValuesOf. Others call a single
 * group's method, which writes into a caller's buffer at given positions. Arguments an entry
 * method cannot use, including features it does not compute, must end in an internal error. The
 * last test covers how word and line fragments become the raster properties that the features are
 * computed from.
 */
#include "FeaturesSupport.h"
#include "GeometricFeaturesCalculator.h"

#include <cmath>

namespace Testing {

namespace {

// One const instance serves all tests here, so the methods called on it must be const and no test
// can depend on state left by another.
const CFeaturesCalculator calculator;

CExtendedRasterProperties properties(int width, int height)
{
    // Only the size is set; the other fields keep their defaults, which later cases rely on, such
    // as a black count of 0.
    CExtendedRasterProperties properties;
    properties.Width = width;
    properties.Height = height;
    return properties;
}

} // namespace

TEST(FeaturesCalculator, GivesGeometricFeatures)
{
    const CFeaturesSet set = SetOf(L"Geometric", {L"W", L"H", L"E", L"LnE", L"HP", L"Area"});
    // With 300 by 150 pixels at resolution 300, the half perimeter is (300 + 150) / 300 = 1.5 and
    // the area is 1.0 * 0.5.
    EXPECT_THAT(ValuesOf(calculator.Calculate(set, properties(300, 150), 300)),
        testing::ElementsAre(1.0, 0.5, 2.0, std::log(2.0), 1.5, 0.5));
    const CGeometricFeaturesCalculator different(100, 400, 200, 200);
    EXPECT_EQ(CGeometricFeaturesCalculator::CalculateW(different), 2.0);
    EXPECT_EQ(CGeometricFeaturesCalculator::CalculateH(different), 0.5);
    // The area is the product of the two scaled sides, 2.0 * 0.5.
    EXPECT_EQ(CGeometricFeaturesCalculator::CalculateArea(different), 1.0);
    // The checks come before any feature.
    EXPECT_INTERNAL_ERROR(calculator.Calculate(SetOf(L"Raster", {L"BC"}), properties(0, 150), 300));
    // A black count involves no resolution, and CalculateRasterFeatures does not even take one,
    // yet Calculate refuses 0 whatever the set asks for.
    EXPECT_INTERNAL_ERROR(calculator.Calculate(SetOf(L"Raster", {L"BC"}), properties(10, 10), 0));
}

TEST(FeaturesCalculator, GivesRasterFeatures)
{
    CExtendedRasterProperties given = properties(40, 10);
    given.SetRasterProperties({100, 2, 20, 30, 8, 9});
    given.MaxHorzWhiteStrokeLength = 5;
    given.Rcc = 3;
    const CFeaturesSet set = SetOf(L"Raster",
        {L"HSCdivH", L"HSCdivW", L"BCdivA", L"LnBCdivA", L"WHCdivE", L"MaxHSLdivW", L"MaxHWSLdivW", L"RHSCdivRCC",
            L"RVSCdivRCC"});
    // For a 40 by 10 box: 20 strokes / 10 = 2.0, 100 black / 400 = 0.25, 2 holes / elongation 4 =
    // 0.5, white run 5 / 40 = 0.125. The last two divide by height * rcc + 1 = 10 * 3 + 1 = 31.
    EXPECT_THAT(ValuesOf(calculator.Calculate(set, given, 300)),
        testing::ElementsAre(2.0, 0.5, 0.25, std::log(0.25), 0.5, 0.2, 0.125, 20.0 / 31, 30.0 / 31));

    given.BlackCount = 0;
    EXPECT_THAT(ValuesOf(calculator.Calculate(SetOf(L"Raster", {L"BCdivA"}), given, 300)), testing::ElementsAre(0));
    // Without height the elongation is infinite, or not a number without width either.
    const CFeaturesCalculator::CFeatureInfoAndIndex holesPerElongation{
        *CFeatureInfo::GetMap().Lookup(L"Raster_WHCdivE"), 0};
    // The -1 is a marker that no expected result equals, so reading 0 afterwards proves that the
    // slot was written.
    CDoubleSimpleFeaturesValues values(std::vector<double>{-1});
    CExtendedRasterProperties flat = given;
    flat.Height = 0;
    // The group method is called directly because Calculate refuses a zero width before reaching
    // this arithmetic. Here 2 holes / infinity gives a plain 0, which is accepted.
    calculator.CalculateRasterFeatures(flat, {holesPerElongation}, values);
    EXPECT_EQ(values.GetBuffer()[0], 0);
    flat.Width = 0;
    EXPECT_INTERNAL_ERROR(calculator.CalculateRasterFeatures(flat, {holesPerElongation}, values));
    // With no black pixels the plain ratio is 0, but its logarithm is not finite, so only the
    // logarithmic feature fails.
    EXPECT_INTERNAL_ERROR(calculator.Calculate(SetOf(L"Raster", {L"LnBCdivA"}), given, 300));

    // A word without a raster has no measured white stroke; the length stays at -1, and both
    // features built on it must fail rather than return a negative number.
    const CExtendedRasterProperties word(CWordFragment{CSRect({0, 0, 5, 4}), nullptr});
    EXPECT_INTERNAL_ERROR(calculator.Calculate(SetOf(L"Raster", {L"MaxHWSL"}), word, 300));
    EXPECT_INTERNAL_ERROR(calculator.Calculate(SetOf(L"Raster", {L"MaxHWSLdivW"}), word, 300));
    // The + 1 in the divisor keeps this ratio defined when there are no components: the result is
    // 0, not a division by zero.
    EXPECT_THAT(ValuesOf(calculator.Calculate(SetOf(L"Raster", {L"RHSCdivRCC"}), word, 300)), testing::ElementsAre(0));
}

TEST(FeaturesCalculator, RefusesFeaturesOfOtherGroups)
{
    const CPtr<Image::IImage> page = CPixels::Draw({"#..#", "#..#"}).ToImage();
    const CFakePageObjects pageObjects(page, 300);
    const CPtr<Image::IRegion> region = Image::CreateRegion({0, 0, 4, 2});
    // The raster numbers match the page drawn above: 4 black pixels, no holes, 4 horizontal and 2
    // vertical strokes, with longest strokes of 1 and 2.
    const CExtendedRasterProperties given(CSRect({0, 0, 4, 2}), {4, 0, 4, 2, 1, 2}, 2, 2);
    CFeaturesSet mixed = SetOf(L"Geometric", {L"W"});
    mixed.Add(L"Barcode_HB_DP_C");
    EXPECT_INTERNAL_ERROR(calculator.Calculate(mixed, given, 300));
    EXPECT_INTERNAL_ERROR(calculator.Calculate(mixed, *region, pageObjects));
    EXPECT_INTERNAL_ERROR(calculator.CalculateCjkWordForWordFragmentsClassifierFeatures(
        SetOf(L"HieroglyphicWordFragmentUChar", {L"E", L"Geometric_W"}), CSRect({0, 0, 4, 2}), {4, 0, 4, 2, 1, 2},
        300));
    EXPECT_INTERNAL_ERROR(calculator.Calculate(CFeaturesSet{L"Geometric_Nothing"}, given, 300));
    // The barcode entry accepts the same mixed set that both Calculate overloads refuse, and
    // returns the geometric value 4 / 300 beside the peak count.
    EXPECT_THAT(ValuesOf(calculator.CalculateBarcodeFeatures(mixed, given, region, &pageObjects)),
        testing::ElementsAre(4.0 / 300, 0));
}

TEST(FeaturesCalculator, GivesEmptyValuesOfTheEntrysKind)
{
    // The size and resolution must still be valid, because they are checked even when the set is
    // empty.
    const CObjectFeatures doubles = calculator.Calculate(CFeaturesSet{}, properties(1, 1), 1);
    EXPECT_EQ(doubles.GetFeaturesValues()->GetRawValues().Type, TFeatureType::Double);
    EXPECT_EQ(doubles.GetFeaturesValues()->Size(), 0);
    const CObjectFeatures bytes = calculator.CalculateCjkWordForWordFragmentsClassifierFeatures(
        CFeaturesSet{}, CSRect({0, 0, 2, 2}), {1, 0, 1, 1, 1, 1}, 300);
    EXPECT_EQ(bytes.GetFeaturesValues()->GetRawValues().Type, TFeatureType::UChar);
    EXPECT_EQ(bytes.GetFeaturesValues()->Size(), 0);
}

TEST(FeaturesCalculator, ChecksItsArgumentsWhateverTheSet)
{
    // Width needs neither a region nor page objects, so the failures below come from argument
    // checks and not from computing the feature.
    const CFeaturesSet geometric = SetOf(L"Geometric", {L"W"});
    const CPtr<Image::IImage> page = CPixels::Draw({"#.", ".#"}).ToImage();
    const CPtr<Image::IRegion> region = Image::CreateRegion({0, 0, 2, 2});
    const CExtendedRasterProperties given = properties(2, 2);
    const CFakePageObjects pageObjects(page, 300);
    const CFakePageObjects noResolutionPage(page, 0);
    // This page has no real page objects behind it, so the missing image has to be noticed before
    // derived images are requested.
    const CFakePageObjects noImage(nullptr, 300);
    EXPECT_INTERNAL_ERROR(calculator.CalculateBarcodeFeatures(geometric, given, nullptr, &pageObjects));
    EXPECT_INTERNAL_ERROR(calculator.CalculateBarcodeFeatures(geometric, given, region, &noResolutionPage));
    EXPECT_INTERNAL_ERROR(calculator.CalculateBarcodeFeatures(geometric, given, region, nullptr));
    EXPECT_INTERNAL_ERROR(calculator.CalculateBarcodeFeatures(geometric, given, region, &noImage));

    const CPtr<CRasterObjectInfo> info = MeasureRaster(CPixels::Draw({"#.", ".#"}).ToRle());
    const CPtr<Image::IImage> noResolution = CPixels::Draw({"#.", ".#"}).ToImage(TFormat::Bilevel, 0);
    EXPECT_INTERNAL_ERROR(calculator.CalculateHandwritingFeatures(geometric, info, noResolution));
    EXPECT_INTERNAL_ERROR(calculator.CalculateHandwritingFeatures(geometric, info, nullptr));
    EXPECT_INTERNAL_ERROR(calculator.CalculateHandwritingFeatures(geometric, nullptr, page));
    // The two inputs differ on purpose of the check: the image has a longest white run of 2 and 3
    // black pixels, the measured info has 1 and 2. The result 2, 2 therefore takes the white run
    // from the image and the black count from the info.
    EXPECT_THAT(ValuesOf(calculator.CalculateHandwritingFeatures(
                    SetOf(L"Raster", {L"MaxHWSL", L"BC"}), info, CPixels::Draw({"#..#", ".#.."}).ToImage())),
        testing::ElementsAre(2, 2));
}

TEST(FeaturesCalculator, FillsOnlyTheListedPositions)
{
    CDoubleSimpleFeaturesValues values(std::vector<double>{-1, -1, -1, -1});
    // Lookup gives null for an unknown key and the result is dereferenced at once, so keys passed
    // here must be in the catalogue.
    const auto& info = [](const wchar_t* key) { return *CFeatureInfo::GetMap().Lookup(key); };
    const CExtendedRasterProperties given = properties(300, 150);
    // Each feature is paired with its slot: elongation 300 / 150 goes to 3 and width 300 / 300 to
    // 1, while slots 0 and 2 keep their -1.
    calculator.CalculateGeometricalFeatures(given, 300, {{info(L"Geometric_E"), 3}, {info(L"Geometric_W"), 1}}, values);
    EXPECT_THAT(std::span(values.GetBuffer(), 4), testing::ElementsAre(-1, 1.0, -1, 2.0));
    calculator.CalculateRasterFeatures(given, {{info(L"Raster_BC"), 0}}, values);
    EXPECT_EQ(values.GetBuffer()[0], 0);
    // Slot 4 is one past the end of the four values.
    EXPECT_INTERNAL_ERROR(calculator.CalculateRasterFeatures(given, {{info(L"Raster_BC"), 4}}, values));
    EXPECT_INTERNAL_ERROR(calculator.CalculateRasterFeatures(given, {{info(L"Geometric_W"), 2}}, values));
    // The refused geometric feature was aimed at slot 2, which must be left untouched.
    EXPECT_EQ(values.GetBuffer()[2], -1);

    const CPtr<Image::IImage> image = CPixels::Draw({"##.", "..#"}).ToImage(TFormat::Bilevel, 100);
    const CPtr<CRasterObjectInfo> objectInfo = MeasureRaster(CPixels::Draw({"##.", "..#"}).ToRle());
    calculator.CalculateRleStatisticsFeatures(image, objectInfo, {{info(L"RLEStatistics_MeanCCW"), 2}}, values);
    // The pixels touch only at a corner and still form one component, 3 wide: 3 / 100 = 0.03. Two
    // separate components would average 1.5 / 100.
    EXPECT_EQ(values.GetBuffer()[2], 0.03);
}

TEST(ExtendedRasterProperties, SumTheRastersOfFragments)
{
    CRandomImages random(11);
    CLineFragment line{CSRect({3, 4, 70, 30}), {}};
    CExtendedRasterProperties expected;
    // The line's size comes from its own rectangle, 70 - 3 and 30 - 4, and not from the words
    // added to it.
    expected.Width = 67;
    expected.Height = 26;
    for (int index = 0; index < 6; ++index) {
        const CPixels pixels = random.Pixels();
        const std::vector<int> rows = NaiveRuns(pixels);
        const std::vector<int> columns = NaiveRuns(pixels.Transposed());
        // The third word carries no raster and must add nothing to the line's sums.
        const bool hasRaster = index != 2;
        CWordFragment* word = line.Words.Add(new CWordFragment{CSRect({index, 0, index + pixels.Width, pixels.Height}),
            hasRaster ? MeasureRaster(pixels.ToRle()) : nullptr});
        const CExtendedRasterProperties fromWord(*word);
        EXPECT_EQ(fromWord.Width, pixels.Width);
        EXPECT_EQ(fromWord.Height, pixels.Height);
        EXPECT_EQ(fromWord.MaxHorzWhiteStrokeLength, -1);
        if (!hasRaster) {
            EXPECT_EQ(fromWord.BlackCount, 0);
            // An unmeasured word keeps a longest stroke of 1, while a measured raster without
            // black pixels gives 0.
            EXPECT_EQ(fromWord.MaxHorzStrokeLength, 1);
            continue;
        }
        const int black = static_cast<int>(std::ranges::count(pixels.Values, 1));
        const int longest = rows.empty() ? 0 : std::ranges::max(rows);
        const int tallest = columns.empty() ? 0 : std::ranges::max(columns);
        const int parts = static_cast<int>(NaiveParts(pixels, 1, true).size());
        EXPECT_EQ(fromWord.BlackCount, black);
        EXPECT_EQ(fromWord.WhiteHolesCount, NaiveHoles(pixels));
        EXPECT_EQ(fromWord.HorzStrokesCount, std::ssize(rows));
        EXPECT_EQ(fromWord.VertStrokesCount, std::ssize(columns));
        EXPECT_EQ(fromWord.MaxHorzStrokeLength, longest);
        EXPECT_EQ(fromWord.SecondMaximum, tallest);
        EXPECT_EQ(fromWord.Rcc, parts);
        expected.BlackCount += black;
        expected.WhiteHolesCount += NaiveHoles(pixels);
        expected.HorzStrokesCount += static_cast<int>(rows.size());
        expected.VertStrokesCount += static_cast<int>(columns.size());
        // Counts add up over the words, but the longest strokes combine by maximum, starting from
        // the default and not from 0.
        expected.MaxHorzStrokeLength = static_cast<std::int16_t>(std::max<int>(expected.MaxHorzStrokeLength, longest));
        expected.SecondMaximum = static_cast<std::int16_t>(std::max<int>(expected.SecondMaximum, tallest));
        expected.Rcc = static_cast<std::int16_t>(expected.Rcc + parts);
    }
    const CExtendedRasterProperties fromLine(line);
    // Comparing bytes also covers fields not summed above, which must keep their defaults. It
    // relies on the type having no padding with stray contents, so take care when adding fields.
    EXPECT_EQ(std::memcmp(&fromLine, &expected, sizeof(expected)), 0);

    const CExtendedRasterProperties empty(CLineFragment{CSRect({0, 0, 9, 8}), {}});
    EXPECT_EQ(std::tie(empty.Width, empty.Height, empty.BlackCount, empty.MaxHorzStrokeLength, empty.Rcc),
        std::tuple(9, 8, 0, 1, 0));
    // The component count is stored in 16 bits and wraps instead of saturating: 70000 - 65536 =
    // 4464.
    EXPECT_EQ(CExtendedRasterProperties(CSRect({0, 0, 1, 1}), {}, 70000, 5).Rcc, 4464);
}

} // namespace Testing
