#include "FeaturesSupport.h"

namespace Testing {

namespace {

constexpr const wchar_t* Group = L"HieroglyphicWordFragmentUChar";

std::vector<double> bytes(
    const std::vector<std::wstring>& names, const CRect& rect, const CRasterProperties& raster, int resolution)
{
    return ValuesOf(CFeaturesCalculator().CalculateCjkWordForWordFragmentsClassifierFeatures(
        SetOf(Group, names), CSRect(rect), raster, resolution));
}

// Black count, holes, horizontal and vertical strokes, the longest stroke.
CRasterProperties raster(int black, int holes, int horizontal, int vertical, int longest)
{
    return {black, holes, horizontal, vertical, static_cast<std::int16_t>(longest), 0};
}

} // namespace

TEST(HieroglyphicFeatures, AreScaledBytes)
{
    EXPECT_THAT(bytes({L"E", L"W", L"H", L"ASW", L"RBC", L"RASW", L"SR", L"RHC", L"ACHSW", L"SLR", L"RP", L"RHCExt",
                          L"RHToSCExt", L"HToSRv1", L"ACHSWv1"},
                    {0, 0, 40, 20}, raster(200, 2, 20, 25, 15), 300),
        testing::ElementsAre(8, 10, 5, 20, 64, 64, 40, 32, 142, 8, 36, 16, 128, 30, 255));
    // The mean stroke rounds half away from zero: 30 / 4 is 8 and 29 / 4 is 7, so (20 - q) * 32 / 10.
    EXPECT_THAT(bytes({L"RHCExt"}, {0, 0, 10, 20}, raster(30, 1, 4, 4, 1), 300), testing::ElementsAre(38));
    EXPECT_THAT(bytes({L"RHCExt"}, {0, 0, 10, 20}, raster(29, 1, 4, 4, 1), 300), testing::ElementsAre(42));
}

TEST(HieroglyphicFeatures, AbsorbZeroDivisorsAndLargeResults)
{
    EXPECT_THAT(bytes({L"W", L"H", L"ASW", L"RSC", L"HToSRv1", L"HToBRv1", L"ACHSWv1"}, {0, 0, 40, 20},
                    raster(200, 2, 20, 25, 15), 0),
        testing::ElementsAre(255, 255, 255, 0, 0, 0, 0));
    // Clamped above 255, or only the low byte kept.
    EXPECT_THAT(
        bytes({L"SPL", L"RBC"}, {0, 0, 100, 2}, raster(300, 0, 200, 1, 1), 300), testing::ElementsAre(255, 127));
    // Without horizontal strokes there is no mean stroke.
    EXPECT_THAT(bytes({L"RHCExt", L"RHToSCExt", L"SR"}, {0, 0, 10, 20}, raster(30, 1, 0, 4, 1), 300),
        testing::ElementsAre(255, 255, 255));
    // A negative result keeps its low byte: -1 * 128 / 8 is -16.
    EXPECT_THAT(bytes({L"RAWSW"}, {0, 0, 2, 2}, raster(5, 0, 2, 1, 1), 300), testing::ElementsAre(240));
}

TEST(HieroglyphicFeatures, NeedBlackPixelsAndAnArea)
{
    EXPECT_INTERNAL_ERROR(bytes({L"E"}, {0, 0, 4, 4}, raster(0, 0, 1, 1, 1), 300));
    EXPECT_INTERNAL_ERROR(bytes({L"E"}, {0, 0, 0, 4}, raster(1, 0, 1, 1, 1), 300));
    // The area's product wraps to a negative number.
    EXPECT_INTERNAL_ERROR(bytes({L"E"}, {-23000, -23000, 23341, 23341}, raster(1, 0, 1, 1, 1), 300));
}

} // namespace Testing
