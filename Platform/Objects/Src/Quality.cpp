/*
 * Averages two qualities by integer weights, on their whole units.
 */
#include <Folion/Objects/Quality.h>

namespace Folion {

CQuality CQuality::CombineQualities(CQuality first, int firstWeight, CQuality second, int secondWeight)
{
    const std::int64_t weights = std::int64_t{firstWeight} + secondWeight;
    Require(
        firstWeight >= 0 && secondWeight >= 0 && weights > 0, "{} and {} are not weights", firstWeight, secondWeight);
    // Summed in 64 bits, as a product of two ints may not fit one.
    const std::int64_t sum = std::int64_t{first.units} * firstWeight + std::int64_t{second.units} * secondWeight;
    // The division drops the fraction: units 10 and 5 with weights 1 and 2 give 20 / 3 = 6.
    return CQuality(static_cast<int>(sum / weights));
}

} // namespace Folion

Bsl::CUnicodeString Bsl::UnicodeStr(const Folion::CQuality& quality)
{
    return UnicodeStr(quality.ToDouble());
}
