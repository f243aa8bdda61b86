/*
 * Packs the shape of a fragment into one-byte features. The constructor takes the counts out of
 * the raster properties and derives the sides and area once; the static functions named in the
 * table then only read those members, so their order does not matter. Each function scales a ratio
 * by a constant, lets MulDiv round it to the nearest integer, and ends in clamped or lowByte. The
 * constant fixes the range: with 32, a ratio of 1 is stored as 32 and ratios from about 8 up share
 * 255.
 */
#include "HieroglyphicWordFragmentsFeaturesCalculator.h"

#include <Folion/Core/FeatureInfo.h>

namespace Folion {

namespace {

using C = CHieroglyphicWordFragmentsUCharFeaturesCalculator;

constexpr const wchar_t* Group = L"HieroglyphicWordFragmentUChar";

const CFeatureInfo entries[] = {
    {Group, L"E", L"Elongation", &C::CalculateE},
    {Group, L"ASW", L"Average stroke width", &C::CalculateASW},
    {Group, L"RASW", L"Relative average stroke width", &C::CalculateRASW},
    {Group, L"RBC", L"Relative black count", &C::CalculateRBC},
    {Group, L"RSC", L"Relative stroke count", &C::CalculateRSC},
    {Group, L"SIL", L"Strokes in letter", &C::CalculateSIL},
    {Group, L"SPL", L"Strokes per line", &C::CalculateSPL},
    {Group, L"SPS", L"Strokes per size", &C::CalculateSPS},
    {Group, L"BPS", L"Black per size", &C::CalculateBPS},
    {Group, L"RAWSW", L"Relative average white stroke width", &C::CalculateRAWSW},
    {Group, L"RVSC", L"Relative vertical stroke count", &C::CalculateRVSC},
    {Group, L"SR", L"Stroke ratio", &C::CalculateSR},
    {Group, L"RAVSW", L"Relative average vert stroke width", &C::CalculateRAVSW},
    {Group, L"RMSL", L"Relative max stroke length", &C::CalculateRMSL},
    {Group, L"SLR", L"Stroke length ratio", &C::CalculateSLR},
    {Group, L"RP", L"Relative perimeter", &C::CalculateRP},
    {Group, L"RHC", L"Relative hole count", &C::CalculateRHC},
    {Group, L"RHCExt", L"Relative hole count ext", &C::CalculateRHCExt},
    {Group, L"RHToSC", L"Relative hole to stroke count", &C::CalculateRHToSC},
    {Group, L"RHToSCExt", L"Relative hole to stroke count ext", &C::CalculateRHToSCExt},
    {Group, L"HToSR", L"Hole to stroke ratio (deprecated, resolution dependent)", &C::CalculateHToSR},
    {Group, L"HToSRv1", L"Hole to stroke ratio", &C::CalculateHToSRv1},
    {Group, L"HToBR", L"Hole to black ratio (deprecated, resolution dependent)", &C::CalculateHToBR},
    {Group, L"HToBRv1", L"Hole to black ratio", &C::CalculateHToBRv1},
    {Group, L"ACHSW", L"Average VH stroke width (deprecated, resolution dependent)", &C::CalculateACHSW},
    {Group, L"ACHSWv1", L"Average VH stroke width", &C::CalculateACHSWv1},
    {Group, L"W", L"Width", &C::CalculateW},
    {Group, L"H", L"Height", &C::CalculateH},
};

// 32-bit arithmetic that wraps.
int mul(int a, int b)
{
    // Unsigned arithmetic makes overflow defined, where a signed product would be undefined
    // behaviour. A product that wraps to 0, such as 65536 * 65536, then reaches MulDiv as a zero
    // divisor.
    return static_cast<int>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

int add(int a, int b)
{
    return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

int sub(int a, int b)
{
    return static_cast<int>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

unsigned char lowByte(int r)
{
    // MulDiv reports failure as -1, whose low byte is 255, so a failure looks the same as a
    // saturated feature. There is no cap here: 256 would become 0.
    return static_cast<unsigned char>(r & 0xFF);
}

// Above 255 is 255; anything else, -1 included, keeps its low byte.
unsigned char clamped(int r)
{
    return r > 255 ? 255 : lowByte(r);
}

} // namespace

// The area is computed from the members w and h, which works because the class declares them
// before A; members are initialised in declaration order, not in the order of this list.
C::CHieroglyphicWordFragmentsUCharFeaturesCalculator(
    const CSRect& rect, const CRasterProperties& properties, int resolution) :
    R(resolution),
    B(properties.BlackCount),
    HSC(properties.HorzStrokesCount),
    VSC(properties.VertStrokesCount),
    WHC(properties.WhiteHolesCount),
    MSL(properties.MaxHorzStrokeLength),
    w(rect.Right - rect.Left),
    h(rect.Bottom - rect.Top),
    A(mul(w, h))
{
    Require(B >= 1, "the black count {} is below 1", B);
    // The check sees the wrapped product, so sides whose product wraps to zero or below are
    // rejected too.
    Require(A > 0, "the area {} is not positive", A);
}

// Divides by HSC, so callers must test hasStrokes first. Adding half the divisor before the
// truncating division does the rounding: with h = 20, B = 25 and HSC = 10 the mean stroke is (25 +
// 5) / 10 = 3 and the result 17. The sum is 64-bit and cannot overflow.
int C::heightLessMeanStroke() const
{
    const std::int64_t half = HSC / 2;
    const std::int64_t meanStroke = (B > 0 ? B + half : B - half) / HSC;
    return sub(h, static_cast<int>(meanStroke));
}

unsigned char C::CalculateE(const C& c)
{
    // Stored in quarters: a 30 by 20 rectangle gives 6, a square gives 4.
    return clamped(MulDiv(c.w, 4, c.h));
}

unsigned char C::CalculateASW(const C& c)
{
    // The mean stroke length in pixels is B / HSC, and dividing by R as well removes the
    // resolution: B = 900, HSC = 300 and R = 300 give 540000 / 90000 = 6.
    return clamped(MulDiv(c.B, 600, mul(c.HSC, c.R)));
}

unsigned char C::CalculateRASW(const C& c)
{
    return clamped(MulDiv(c.B, 128, mul(c.h, c.HSC)));
}

unsigned char C::CalculateRBC(const C& c)
{
    // Needs no cap as long as the black pixels fit in the rectangle: B = A gives exactly 255.
    return lowByte(MulDiv(c.B, 255, c.A));
}

unsigned char C::CalculateRSC(const C& c)
{
    return clamped(MulDiv(c.HSC, c.R, c.A));
}

unsigned char C::CalculateSIL(const C& c)
{
    return clamped(MulDiv(c.HSC, 32, c.w));
}

unsigned char C::CalculateSPL(const C& c)
{
    return clamped(MulDiv(c.HSC, 4, c.h));
}

unsigned char C::CalculateSPS(const C& c)
{
    return clamped(MulDiv(c.HSC, 32, c.maxSide()));
}

unsigned char C::CalculateBPS(const C& c)
{
    // The square on the longer side is at least as large as the rectangle, so here too the share
    // stays within a byte.
    return lowByte(MulDiv(c.B, 255, mul(c.maxSide(), c.maxSide())));
}

unsigned char C::CalculateRAWSW(const C& c)
{
    // A row with n black strokes has at most n + 1 white ones, so HSC + h bounds the number of
    // white strokes in h rows. With A = 400, B = 100, HSC = 30 and h = 20 this is 300 * 128 /
    // 1000, rounded to 38.
    return clamped(MulDiv(sub(c.A, c.B), 128, mul(add(c.HSC, c.h), c.h)));
}

unsigned char C::CalculateRVSC(const C& c)
{
    return clamped(MulDiv(c.VSC, 32, c.w));
}

unsigned char C::CalculateSR(const C& c)
{
    return clamped(MulDiv(c.VSC, 32, c.HSC));
}

unsigned char C::CalculateRAVSW(const C& c)
{
    // A vertical stroke is at most h long, so with consistent counts B does not exceed h * VSC and
    // the byte does not wrap. B = 100, h = 20 and VSC = 10 give 127.5, rounded to 128.
    return lowByte(MulDiv(c.B, 255, mul(c.h, c.VSC)));
}

unsigned char C::CalculateRMSL(const C& c)
{
    return clamped(MulDiv(c.MSL, 32, c.h));
}

unsigned char C::CalculateSLR(const C& c)
{
    // Compares the black count with what it would be if each stroke had the maximum length: HSC =
    // 30, VSC = 25, MSL = 10 and B = 150 give 300 * 4 / 150 = 8.
    return clamped(MulDiv(mul(std::max(c.HSC, c.VSC), c.MSL), 4, c.B));
}

unsigned char C::CalculateRP(const C& c)
{
    return clamped(MulDiv(add(c.HSC, c.VSC), 32, c.maxSide()));
}

unsigned char C::CalculateRHC(const C& c)
{
    return clamped(MulDiv(mul(c.h, c.WHC), 32, c.w));
}

unsigned char C::CalculateRHCExt(const C& c)
{
    // The test must come before the call, since heightLessMeanStroke divides by HSC; MulDiv's own
    // handling of a zero divisor would come too late.
    return c.hasStrokes() ? clamped(MulDiv(mul(c.heightLessMeanStroke(), c.WHC), 32, c.w)) : 255;
}

unsigned char C::CalculateRHToSC(const C& c)
{
    // If either stroke count is 0 the divisor is 0 and the feature is 255, even when there are no
    // holes.
    return clamped(MulDiv(mul(c.h, c.WHC), 64, c.minStrokes()));
}

unsigned char C::CalculateRHToSCExt(const C& c)
{
    return c.hasStrokes() ? clamped(MulDiv(mul(c.heightLessMeanStroke(), c.WHC), 128, c.minStrokes())) : 255;
}

unsigned char C::CalculateHToSR(const C& c)
{
    return clamped(MulDiv(c.WHC, 255, c.minStrokes()));
}

unsigned char C::CalculateHToSRv1(const C& c)
{
    // R takes the place of the fixed 255: doubling the resolution doubles both the stroke counts
    // and R, so the ratio stays about the same.
    return clamped(MulDiv(c.WHC, c.R, c.minStrokes()));
}

unsigned char C::CalculateHToBR(const C& c)
{
    return clamped(MulDiv(c.WHC, 255, c.B));
}

unsigned char C::CalculateHToBRv1(const C& c)
{
    return clamped(MulDiv(c.WHC, c.R, c.B));
}

unsigned char C::CalculateACHSW(const C& c)
{
    return clamped(MulDiv(c.B, 32, add(c.VSC, c.HSC)));
}

unsigned char C::CalculateACHSWv1(const C& c)
{
    return clamped(MulDiv(mul(8, c.B), c.R, add(c.VSC, c.HSC)));
}

unsigned char C::CalculateW(const C& c)
{
    // In 75ths of the resolution: w = 60 at R = 300 gives 15, and widths from 3.4 times the
    // resolution up give 255.
    return clamped(MulDiv(c.w, 75, c.R));
}

unsigned char C::CalculateH(const C& c)
{
    return clamped(MulDiv(c.h, 75, c.R));
}

} // namespace Folion
