#pragma once

#include <Basalt/Basalt.h>
#include <Basalt/FastArray.h>

// Polygons as values: a copy shares the points, and a change copies them first. A polygon and its copies stay on one
// thread.
namespace Corbel::Geometry {

using namespace Bsl;

// A point of the plane in doubles.
struct CFPoint {
    double X = 0;
    double Y = 0;

    bool operator==(const CFPoint&) const = default;
};

// A bounding rectangle that the operations only mark as out of date; a reader computes it from the points then.
template<class Rect>
struct CCachedBounds {
    Rect Bounds{};
    bool IsUpToDate = true;
};

// A polygon of points in doubles, in the order given.
class CFPolygon {
public:
    CFPolygon() = default;
    CFPolygon(const CFPoint* points, int count);

    int GetPointsCount() const { return points->Points.Size(); }
    const CFPoint& GetPoint(int index) const { return points->Points[index]; }

    void Shift(double dx, double dy);

private:
    struct CBody : CFastObject {
        CFastArray<CFPoint, 4> Points;
    };
    CPtr<CBody> points = New<CBody>();
    struct CRectF {
        double Left = 0;
        double Top = 0;
        double Right = 0;
        double Bottom = 0;
    };
    CCachedBounds<CRectF> bounds;

    CFastArray<CFPoint, 4>& pointsRW();
};

// A polygon of integer points, in the order given.
class CPolygon {
public:
    CPolygon() = default;
    // Each coordinate to the nearest integer, halves away from zero.
    explicit CPolygon(const CFPolygon& polygon);

    int GetPointsCount() const { return points->Points.Size(); }
    const CPoint& GetPoint(int index) const { return points->Points[index]; }

protected:
    struct CBody : CFastObject {
        CFastArray<CPoint, 4> Points;
    };
    CPtr<CBody> points = New<CBody>();
    CCachedBounds<CRect> bounds;
};

// The convex hull of integer points: its corners from the lowest point on, counter-clockwise with the y axis up,
// without repeated or collinear corners. Points all on one line give the two farthest apart.
class CConvexPolygon : public CPolygon {
public:
    CConvexPolygon() = default;
    CConvexPolygon(const CPoint* points, int count);
};

} // namespace Corbel::Geometry
