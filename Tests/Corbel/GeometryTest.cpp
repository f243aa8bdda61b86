/*
 * Checks convex hulls and the polygon classes on small point sets whose results can be worked out
 * by hand. Hull results are compared as ordered lists, so the starting corner and the direction
 * count as much as the set of corners.
 */
#include <Corbel/Geometry.h>

#include <vector>

#include <gtest/gtest.h>

namespace Testing {

using namespace Corbel::Geometry;

namespace {

std::vector<CPoint> hullOf(std::vector<CPoint> points)
{
    const CConvexPolygon hull(points.data(), static_cast<int>(points.size()));
    std::vector<CPoint> corners;
    for (int index = 0; index < hull.GetPointsCount(); ++index) {
        corners.push_back(hull.GetPoint(index));
    }
    return corners;
}

TEST(ConvexHull, KeepsCornersCounterClockwiseFromTheLowest)
{
    const std::vector<CPoint> square{{0, 0}, {8, 0}, {8, 8}, {0, 8}};
    // Shuffled corners, then midpoints of edges and an inner point, which must vanish. Equal
    // points shrink to one and points on a line to its two ends.
    EXPECT_EQ(hullOf({{8, 8}, {0, 8}, {8, 0}, {0, 0}}), square);
    EXPECT_EQ(hullOf({{4, 4}, {0, 0}, {4, 0}, {8, 0}, {8, 4}, {8, 8}, {4, 8}, {0, 8}, {0, 4}}), square);
    EXPECT_EQ(hullOf({{3, 3}, {3, 3}, {3, 3}}), (std::vector<CPoint>{{3, 3}}));
    EXPECT_EQ(hullOf({{4, 0}, {8, 0}, {0, 0}}), (std::vector<CPoint>{{0, 0}, {8, 0}}));
    EXPECT_TRUE(hullOf({}).empty());
    // Products of these coordinates pass 32 bits.
    EXPECT_EQ(hullOf({{46341, 0}, {0, 46341}, {46341, 46341}}),
        (std::vector<CPoint>{{46341, 0}, {46341, 46341}, {0, 46341}}));
}

TEST(Polygons, RoundHalvesAwayAndShiftTheirOwnPoints)
{
    // Halves go away from zero, 2.5 to 3 and -2.5 to -3, while -0.4 goes to 0.
    const CFPoint points[] = {{2.5, -2.5}, {0.0, -0.4}};
    CFPolygon first(points, 2);
    const CPolygon rounded(first);
    EXPECT_EQ(rounded.GetPoint(0), (CPoint{3, -3}));
    EXPECT_EQ(rounded.GetPoint(1), (CPoint{0, 0}));
    // The copy is made before Shift and must keep 2.5, -2.5 while first moves to 3.5, -0.5.
    const CFPolygon shared = first;
    first.Shift(1, 2);
    EXPECT_EQ(first.GetPoint(0), (CFPoint{3.5, -0.5}));
    EXPECT_EQ(shared.GetPoint(0), (CFPoint{2.5, -2.5}));
}

} // namespace

} // namespace Testing
