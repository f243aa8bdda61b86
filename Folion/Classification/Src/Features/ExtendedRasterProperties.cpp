/*
 * Gathers the size and stroke figures of a rectangle, a word or a whole line into one record that
 * the raster and geometric features read. A line is merged from its words: counts are added up and
 * maxima are compared.
 */
#include <Folion/Features/ExtendedRasterProperties.h>

namespace Folion {

namespace {

void setSize(CExtendedRasterProperties& properties, const CSRect& rect)
{
    properties.Width = rect.Right - rect.Left;
    properties.Height = rect.Bottom - rect.Top;
}

// Keeps the low 16 bits, so a larger value wraps instead of saturating: 40000 becomes -25536.
std::int16_t low16(int value)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

} // namespace

CExtendedRasterProperties::CExtendedRasterProperties(
    const CSRect& rect, const CRasterProperties& properties, int rcc, int maxHorzWhiteStrokeLength) :
    MaxHorzWhiteStrokeLength(low16(maxHorzWhiteStrokeLength)), Rcc(low16(rcc))
{
    setSize(*this, rect);
    SetRasterProperties(properties);
}

CExtendedRasterProperties::CExtendedRasterProperties(const CWordFragment& fragment)
{
    setSize(*this, fragment.Rect);
    // A word without raster information gets its size alone; the other fields keep their initial
    // values.
    if (fragment.RasterInfo != nullptr) {
        SetRasterProperties(fragment.RasterInfo->Properties);
        Rcc = low16(fragment.RasterInfo->Components.Size());
    }
}

CExtendedRasterProperties::CExtendedRasterProperties(const CLineFragment& fragment)
{
    setSize(*this, fragment.Rect);
    for (const auto& word : fragment.Words) {
        if (word->RasterInfo == nullptr) {
            continue;
        }
        const CRasterProperties& properties = word->RasterInfo->Properties;
        BlackCount += properties.BlackCount;
        WhiteHolesCount += properties.WhiteHolesCount;
        HorzStrokesCount += properties.HorzStrokesCount;
        VertStrokesCount += properties.VertStrokesCount;
        MaxHorzStrokeLength = std::max(MaxHorzStrokeLength, properties.MaxHorzStrokeLength);
        SecondMaximum = std::max(SecondMaximum, properties.SecondMaximum);
        // Wraps at each addition, which ends in the same low 16 bits as wrapping the full sum
        // once.
        Rcc = low16(Rcc + word->RasterInfo->Components.Size());
    }
}

// Leaves the size, Rcc and MaxHorzWhiteStrokeLength alone, so a caller has to set those itself.
void CExtendedRasterProperties::SetRasterProperties(const CRasterProperties& properties)
{
    BlackCount = properties.BlackCount;
    WhiteHolesCount = properties.WhiteHolesCount;
    HorzStrokesCount = properties.HorzStrokesCount;
    VertStrokesCount = properties.VertStrokesCount;
    MaxHorzStrokeLength = properties.MaxHorzStrokeLength;
    SecondMaximum = properties.SecondMaximum;
}

} // namespace Folion
