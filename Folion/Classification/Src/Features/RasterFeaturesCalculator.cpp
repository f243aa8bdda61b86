/*
 * Gives an object's raster counts as floating-point features, either as they are or divided by a
 * side, the area or the elongation. The plain counts are just converted, while most ratios go
 * through quotient, which rejects a zero divisor and names it in the message. The functions keep
 * no state and only read the object passed in, so they can be called in any order. The small
 * helpers hold the rules shared by several features: how the area wraps, when the white stroke
 * length is usable, and how the RCC divisor is formed.
 */
#include "RasterFeaturesCalculator.h"

#include <Folion/Core/FeatureInfo.h>

#include <cmath>

namespace Folion {

namespace {

using C = CRasterFeaturesCalculator;

const CFeatureInfo entries[] = {
    {L"Raster", L"HSC", L"Horz strokes count (Resolution dependent)", &C::CalculateHSC},
    {L"Raster", L"HSCdivH", L"Horz strokes count / height", &C::CalculateHSCdivH},
    {L"Raster", L"HSCdivW", L"Horz strokes count / width", &C::CalculateHSCdivW},
    {L"Raster", L"VSC", L"Vert strokes count (Resolution dependent)", &C::CalculateVSC},
    {L"Raster", L"VSCdivH", L"Vert strokes count / height", &C::CalculateVSCdivH},
    {L"Raster", L"VSCdivW", L"Vert strokes count / width", &C::CalculateVSCdivW},
    {L"Raster", L"BC", L"Black count (Resolution dependent)", &C::CalculateBC},
    {L"Raster", L"BCdivA", L"Black count / area", &C::CalculateBCdivA},
    {L"Raster", L"LnBCdivA", L"Ln( black count / area )", &C::CalculateLnBCdivA},
    {L"Raster", L"WHC", L"White holes count", &C::CalculateWHC},
    {L"Raster", L"WHCdivE", L"White holes count / elongation", &C::CalculateWHCdivE},
    {L"Raster", L"MaxHSL", L"Max horz stroke length (Resolution dependent)", &C::CalculateMaxHSL},
    {L"Raster", L"MaxHSLdivH", L"Max horz stroke length / height", &C::CalculateMaxHSLdivH},
    {L"Raster", L"MaxHSLdivW", L"Max horz stroke length / width", &C::CalculateMaxHSLdivW},
    {L"Raster", L"MaxHWSL", L"Max horz white stroke length (Resolution dependent)", &C::CalculateMaxHWSL},
    {L"Raster", L"MaxHWSLdivW", L"Max horz white stroke length / width", &C::CalculateMaxHWSLdivW},
    {L"Raster", L"RHSCdivRCC", L"Horz strokes count / ( height * rcc + 1 )", &C::CalculateRHSCdivRCC},
    {L"Raster", L"RVSCdivRCC", L"Vert strokes count / ( height * rcc + 1 )", &C::CalculateRVSCdivRCC},
};

// The 32-bit product and sum, which wrap.
int wrappedProduct(int a, int b)
{
    // Going through unsigned keeps overflow defined; a signed product that overflows would be
    // undefined behaviour.
    return static_cast<int>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// The numerator is a double, so the integer counts passed in are divided without truncation: 3
// strokes over a height of 2 give 1.5.
double quotient(double numerator, int denominator, const char* what)
{
    Require(denominator != 0, "the {} is 0", what);
    return numerator / denominator;
}

double area(const C& c)
{
    // 50 black pixels in a 20 by 10 rectangle give 0.25. The zero check applies to the wrapped
    // product, so it also rejects sides whose product wraps to exactly 0.
    return quotient(c.BlackCount, wrappedProduct(c.Width, c.Height), "area");
}

double whiteStroke(const C& c)
{
    // A negative length marks a value that was not measured, while 0 is a valid result and passes.
    Require(c.MaxHorzWhiteStrokeLength >= 0, "the longest white stroke was not measured");
    return c.MaxHorzWhiteStrokeLength;
}

double perComponentRow(int count, const C& c)
{
    // The added 1 keeps the divisor at 1 when Rcc or the height is 0, so the count itself comes
    // back. A count of 60 with Rcc 2 and height 10 gives 60 / 21, about 2.86. The sum is unsigned
    // so that it wraps like the product.
    const int denominator = static_cast<int>(static_cast<std::uint32_t>(wrappedProduct(c.Rcc, c.Height)) + 1U);
    return static_cast<double>(count) / denominator;
}

} // namespace

double C::CalculateHSC(const C& c)
{
    return c.HorzStrokesCount;
}

double C::CalculateHSCdivH(const C& c)
{
    return quotient(c.HorzStrokesCount, c.Height, "height");
}

double C::CalculateHSCdivW(const C& c)
{
    return quotient(c.HorzStrokesCount, c.Width, "width");
}

double C::CalculateVSC(const C& c)
{
    return c.VertStrokesCount;
}

double C::CalculateVSCdivH(const C& c)
{
    return quotient(c.VertStrokesCount, c.Height, "height");
}

double C::CalculateVSCdivW(const C& c)
{
    return quotient(c.VertStrokesCount, c.Width, "width");
}

double C::CalculateBC(const C& c)
{
    return c.BlackCount;
}

double C::CalculateBCdivA(const C& c)
{
    return area(c);
}

double C::CalculateLnBCdivA(const C& c)
{
    const double share = area(c);
    // The logarithm of 0 would be minus infinity, so an object without black pixels is refused
    // here, although CalculateBCdivA accepts it and returns 0.
    Require(share != 0, "there is no black pixel");
    return std::log(share);
}

double C::CalculateWHC(const C& c)
{
    return c.WhiteHolesCount;
}

double C::CalculateWHCdivE(const C& c)
{
    const double elongation = static_cast<double>(c.Width) / c.Height;
    // Rejects a zero width, which would otherwise be a zero divisor in the next line. With 3 holes
    // in a 40 by 20 object the elongation is 2 and the feature 1.5.
    Require(elongation > 0, "the elongation {} is not positive", elongation);
    return c.WhiteHolesCount / elongation;
}

double C::CalculateMaxHSL(const C& c)
{
    return c.MaxHorzStrokeLength;
}

double C::CalculateMaxHSLdivH(const C& c)
{
    return quotient(c.MaxHorzStrokeLength, c.Height, "height");
}

double C::CalculateMaxHSLdivW(const C& c)
{
    return quotient(c.MaxHorzStrokeLength, c.Width, "width");
}

double C::CalculateMaxHWSL(const C& c)
{
    return whiteStroke(c);
}

double C::CalculateMaxHWSLdivW(const C& c)
{
    // Checked before whiteStroke is called, so a zero width is reported first even if the length
    // was not measured either.
    Require(c.Width != 0, "the width is 0");
    return whiteStroke(c) / c.Width;
}

double C::CalculateRHSCdivRCC(const C& c)
{
    return perComponentRow(c.HorzStrokesCount, c);
}

double C::CalculateRVSCdivRCC(const C& c)
{
    // Divides by the same height-based divisor as the horizontal count, so the two features differ
    // only in their numerator.
    return perComponentRow(c.VertStrokesCount, c);
}

} // namespace Folion
