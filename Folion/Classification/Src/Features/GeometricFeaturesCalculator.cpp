/*
 * Turns an object's pixel size and the two resolutions into six floating-point features. The
 * constructor checks all four numbers once, so the static functions listed in the table can divide
 * without testing for zero. They read only the object passed in and can run in any order. A 600 by
 * 300 object at 300 in both directions gives W 2, H 1, HP 3, Area 2 and E 2.
 */
#include "GeometricFeaturesCalculator.h"

#include <Folion/Core/FeatureInfo.h>

#include <cmath>

namespace Folion {

namespace {

using C = CGeometricFeaturesCalculator;

const CFeatureInfo entries[] = {
    {L"Geometric", L"W", L"Width / resolution", &C::CalculateW},
    {L"Geometric", L"H", L"Height / resolution", &C::CalculateH},
    {L"Geometric", L"E", L"Elongation", &C::CalculateE},
    {L"Geometric", L"LnE", L"Ln( elongation )", &C::CalculateLnE},
    {L"Geometric", L"HP", L"Half perimeter / resolution", &C::CalculateHP},
    {L"Geometric", L"Area", L"Area / resolution^2", &C::CalculateArea},
};

double ratio(int numerator, int denominator)
{
    // Both operands are converted before dividing; integer division would turn 3 / 2 into 1
    // instead of 1.5.
    return static_cast<double>(numerator) / static_cast<double>(denominator);
}

} // namespace

CGeometricFeaturesCalculator::CGeometricFeaturesCalculator(
    int horzResolution, int vertResolution, int width, int height) :
    HorzResolution(horzResolution), VertResolution(vertResolution), Width(width), Height(height)
{
    // These minimums keep each divisor below from being zero and the elongation above zero, which
    // the logarithm needs.
    Require(HorzResolution >= 1, "the horizontal resolution {} is below 1", HorzResolution);
    Require(VertResolution >= 1, "the vertical resolution {} is below 1", VertResolution);
    Require(Width >= 1, "the width {} is below 1", Width);
    Require(Height >= 1, "the height {} is below 1", Height);
}

double C::CalculateW(const C& c)
{
    return ratio(c.Width, c.HorzResolution);
}

double C::CalculateH(const C& c)
{
    return ratio(c.Height, c.VertResolution);
}

double C::CalculateE(const C& c)
{
    // Takes the sides in pixels, so unequal horizontal and vertical resolutions are not evened out
    // here.
    return ratio(c.Width, c.Height);
}

double C::CalculateLnE(const C& c)
{
    const double elongation = ratio(c.Width, c.Height);
    Require(elongation > 0, "the elongation {} is not positive", elongation);
    // A square gives 0, and swapping width and height only changes the sign: 2 gives about 0.693
    // and 0.5 about -0.693.
    return std::log(elongation);
}

double C::CalculateHP(const C& c)
{
    return ratio(c.Height, c.VertResolution) + ratio(c.Width, c.HorzResolution);
}

double C::CalculateArea(const C& c)
{
    return ratio(c.Height, c.VertResolution) * ratio(c.Width, c.HorzResolution);
}

} // namespace Folion
