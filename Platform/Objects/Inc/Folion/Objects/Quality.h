#pragma once

#include <Folion/Objects/Foundation.h>

namespace Folion {

// A quality or probability as an integer in units of 1/1024. Every conversion truncates toward zero.
class BSL_EXPORT CQuality {
public:
    static constexpr int Scale = 1024;
    static const CQuality WorstQuality;
    static const CQuality BestQuality;

    constexpr CQuality() = default;
    constexpr explicit CQuality(int units) : units(units) {}

    // A probability outside 0 to 1, NaN included, is an internal error.
    static CQuality FromProbability(double probability)
    {
        Require(probability >= 0, {"Folion.Quality", 31, "the probability {} is not 0 or more"}, probability);
        Require(probability <= 1, {"Folion.Quality", 32, "the probability {} is above 1"}, probability);
        return CQuality(static_cast<int>(probability * Scale));
    }
    // The quality of part / whole, where 0 <= part <= whole and whole > 0. Infinity out of infinity is the best.
    static CQuality FromRatio(double part, double whole)
    {
        Require(part >= 0 && whole > 0, {"Folion.Quality", 23, "{} / {} is not a share"}, part, whole);
        Require(part <= whole, {"Folion.Quality", 24, "{} / {} is above 1"}, part, whole);
        return CQuality(part == whole ? Scale : static_cast<int>(part / whole * Scale));
    }
    // Any number: what does not fit an int stops at its end, and NaN gives 0.
    static constexpr CQuality FromDouble(double value) { return CQuality(SaturateToInt(value * Scale)); }

    // The weighted mean. The weights are not negative and not both 0.
    static CQuality CombineQualities(CQuality first, int firstWeight, CQuality second, int secondWeight);

    constexpr int Units() const { return units; }
    constexpr double ToDouble() const { return static_cast<double>(units) / Scale; }

    // As an int32.
    void Serialize(CArchive& archive) { archive.Serialize(units); }

    constexpr auto operator<=>(const CQuality&) const = default;

private:
    int units = 0;
};

inline constexpr CQuality CQuality::WorstQuality{0};
inline constexpr CQuality CQuality::BestQuality{CQuality::Scale};

} // namespace Folion

namespace Bsl {

// The quality as a fraction of 1: "0.5" for 512.
BSL_EXPORT CUnicodeString UnicodeStr(const Folion::CQuality& quality);

} // namespace Bsl
