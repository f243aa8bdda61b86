/*
 * Fills, shifts, rounds and encloses polygons whose points lie in a counted body. The constructors
 * write straight into their own fresh body, while a later change must go through pointsRW. The
 * convex hull comes from sorting the points around a pivot and scanning them once, with the sign
 * of CLine::Side deciding both steps.
 */
#include <Corbel/Geometry.h>

#include <algorithm>
#include <cmath>

namespace Corbel::Geometry {

namespace {

// The line through a and b, where side(p) is the cross product of (b - a) and (p - a).
struct CLine {
    std::int64_t A;
    std::int64_t B;
    std::int64_t C;

    // Widening before the subtraction keeps the difference of two int coordinates from
    // overflowing.
    CLine(const CPoint& a, const CPoint& b) :
        A(std::int64_t{a.Y} - b.Y), B(std::int64_t{b.X} - a.X), C(std::int64_t{a.X} * b.Y - std::int64_t{b.X} * a.Y)
    {
        Require(!(a == b), "two equal points ({}, {}) give no line", a.X, a.Y);
    }

    std::int64_t Side(const CPoint& p) const { return A * p.X + B * p.Y + C; }
};

std::int64_t squaredDistance(const CPoint& a, const CPoint& b)
{
    const std::int64_t dx = std::int64_t{a.X} - b.X;
    const std::int64_t dy = std::int64_t{a.Y} - b.Y;
    return dx * dx + dy * dy;
}

int nearestInteger(double value)
{
    // Truncating after the half is added takes -2.5 through -3.0 to -3. The range is tested before
    // the cast, which is undefined for a double outside int; a NaN fails the test too.
    const double rounded = std::trunc(value > 0 ? value + 0.5 : value - 0.5);
    Require(rounded >= std::numeric_limits<int>::min() && rounded <= std::numeric_limits<int>::max(),
        "the coordinate {} does not fit an int", value);
    return static_cast<int>(rounded);
}

} // namespace

CFPolygon::CFPolygon(const CFPoint* first, int count)
{
    for (int index = 0; index < count; ++index) {
        points->Points.Add(first[index]);
    }
    bounds.IsUpToDate = false;
}

CFastArray<CFPoint, 4>& CFPolygon::pointsRW()
{
    // A count above 1 means that another polygon still reads this body.
    if (points->RefCount() != 1) {
        CPtr<CBody> copy = New<CBody>();
        copy->Points = points->Points;
        points = copy;
    }
    return points->Points;
}

void CFPolygon::Shift(double dx, double dy)
{
    for (CFPoint& point : pointsRW()) {
        point.X += dx;
        point.Y += dy;
    }
    bounds.Bounds.Left += dx;
    bounds.Bounds.Right += dx;
    bounds.Bounds.Top += dy;
    bounds.Bounds.Bottom += dy;
    bounds.IsUpToDate = false;
}

CPolygon::CPolygon(const CFPolygon& polygon)
{
    for (int index = 0; index < polygon.GetPointsCount(); ++index) {
        const CFPoint& point = polygon.GetPoint(index);
        points->Points.Add(CPoint{nearestInteger(point.X), nearestInteger(point.Y)});
    }
    bounds.IsUpToDate = polygon.GetPointsCount() == 0;
}

CConvexPolygon::CConvexPolygon(const CPoint* first, int count)
{
    bounds.IsUpToDate = count == 0;
    if (count <= 0) {
        return;
    }
    std::vector<CPoint> sorted(first, first + count);
    const CPoint pivot = *std::ranges::min_element(
        sorted, [](const CPoint& a, const CPoint& b) { return a.Y != b.Y ? a.Y < b.Y : a.X < b.X; });
    // By angle around the pivot, and along one ray by distance; the pivot comes first.
    std::sort(sorted.begin(), sorted.end(), [&](const CPoint& a, const CPoint& b) {
        // Nothing sorts before the pivot, and CLine refuses two equal points.
        if (b == pivot) {
            return false;
        }
        // A negative side puts the point a clockwise of b, so it comes first: with the pivot (0,
        // 0), a = (2, 0) and b = (0, 2) the side is -4.
        const std::int64_t side = CLine(pivot, b).Side(a);
        return side != 0 ? side < 0 : squaredDistance(a, pivot) < squaredDistance(b, pivot);
    });
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    while (sorted.size() > 1 && sorted.back() == sorted.front()) {
        sorted.pop_back();
    }
    std::vector<CPoint> hull;
    if (sorted.size() < 3) {
        hull = sorted;
    } else {
        hull = {sorted[0], sorted[1]};
        for (std::size_t index = 2; index < sorted.size(); ++index) {
            // A side of 0 or less is no left turn, so the last corner goes: after (0, 0) and (2,
            // 0), the point (4, 0) gives 0 and replaces (2, 0).
            while (hull.size() >= 2 && CLine(hull[hull.size() - 2], hull.back()).Side(sorted[index]) <= 0) {
                hull.pop_back();
            }
            hull.push_back(sorted[index]);
        }
    }
    for (const CPoint& point : hull) {
        points->Points.Add(point);
    }
}

} // namespace Corbel::Geometry
