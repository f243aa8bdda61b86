/*
 * Checks the conversion of network values to bytes, integers and qualities, and the cutting of an
 * image into tiles, mostly at the edges of their ranges.
 */
#include "Dnn/NetworkTools.h"
#include "ModelSupport.h"
#include "TestSupport.h"

#include <limits>

namespace Testing {

using namespace Folion;

namespace {

TEST(NetworkTools, TurnsNetworkValuesIntoBytesAndCoordinatesSafely)
{
    struct CCase {
        float Value;
        int Byte;
    };
    // Half gives 127.5, rounded up to 128. Values outside 0 to 1, infinity included, are clamped,
    // and NaN becomes 0.
    const CCase cases[] = {{0.5F, 128}, {1, 255}, {0, 0}, {-0.2F, 0}, {1.5F, 255}, {1e30F, 255},
        {std::numeric_limits<float>::infinity(), 255}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const CCase& test : cases) {
        EXPECT_EQ(NetworkTools::ToGrayByte(test.Value), test.Byte) << test.Value;
    }
    // Halves round away from zero; 3e9 does not fit an int.
    EXPECT_EQ(NetworkTools::RoundToInt(2.5), 3);
    EXPECT_EQ(NetworkTools::RoundToInt(-2.5), -3);
    EXPECT_INTERNAL_ERROR(NetworkTools::RoundToInt(3e9));
    EXPECT_INTERNAL_ERROR(NetworkTools::RoundToInt(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_INTERNAL_ERROR(NetworkTools::ToQuality(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(NetworkTools::ToQuality(0.9999), CQuality(1023));
}

TEST(NetworkTools, TilesEndAtTheBorder)
{
    const CArray<CRect> tiles = NetworkTools::CreateTileGrid({1200, 1000}, {512, 512});
    ASSERT_EQ(tiles.Size(), 6);
    // The last tiles are moved back to end at the border: 1200 - 512 = 688 and 1000 - 512 = 488.
    // Tiles run row by row.
    EXPECT_EQ(tiles[2], (CRect{688, 0, 1200, 512}));
    EXPECT_EQ(tiles[3], (CRect{0, 488, 512, 1000}));
    EXPECT_EQ(NetworkTools::CreateTileGrid({513, 512}, {512, 512})[1], (CRect{1, 0, 513, 512}));
    EXPECT_INTERNAL_ERROR(NetworkTools::CreateTileGrid({511, 512}, {512, 512}));
}

} // namespace

} // namespace Testing
