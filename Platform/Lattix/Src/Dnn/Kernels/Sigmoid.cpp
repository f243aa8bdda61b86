#include "Sigmoid.h"

#include <array>
#include <cstdint>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "Dnn/Kernels/Sigmoid.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

// The exponential is computed in doubles, within 2^-36 of the exact value, and rounded to a float. The C library's
// float exponential lies within 0.502 of a unit of the exact value, so wherever the exact value is more than 1/500 of
// a unit from a tie between two floats, both give the nearest float. The lanes whose double lies within 1/256 of a
// unit of a tie (0.8% of them) are left to the scalar form. The addition and the division are the scalar form's own.
// The tests hold this against the library at hand for every float where the exponential matters.
HWY_BEFORE_NAMESPACE();
namespace Lattix::Kernels::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;
using DF = hn::ScalableTag<float>;
using DH = hn::Half<DF>;
using DD = hn::Repartition<double, DF>;
using DI = hn::RebindToSigned<DD>;
using VF = hn::Vec<DF>;
using VD = hn::Vec<DD>;
using MD = hn::Mask<DD>;

// Below -20 the exponential is under 2^-28, so that 1 + exp is 1 whatever its bits; e^-20 itself lies far from a tie.
// Above 89 it is infinite in floats. Within these bounds 2^k is a normal double.
constexpr float Lowest = -20;
constexpr float Highest = 89;

// Adding 1.5 * 2^52 rounds a double of magnitude below 2^51 to an integer k and leaves k in the low bits.
constexpr double Shifter = 0x1.8p52;
constexpr std::int64_t ShifterBits = 0x4338000000000000;
constexpr double Ln2 = 0.693147180559945309417232121458176568;
constexpr double Log2E = 1.44269504088896340735992468100189214;

// A float's significand is 24 bits of a double's 53. Below it lie 29 bits, where 1 followed by zeros is a tie: the
// double is within 2^21 of a tie, 1/256 of a float's unit, where those bits plus 2^21 begin with 1000000.
constexpr std::int64_t HalfMargin = std::int64_t{1} << 21;
constexpr std::int64_t LeadingBits = std::int64_t{0x7F} << 22;
constexpr std::int64_t NearTie = std::int64_t{0x40} << 22;

// The Taylor series of e^r to r^9 / 9!; for |r| <= ln 2 / 2 the rest is below 2^-36 of e^r.
HWY_INLINE VD expSeries(DD dd, VD r)
{
    constexpr int Degree = 9;
    static constexpr auto coefficients = [] {
        std::array<double, Degree + 1> reciprocals{};
        double factorial = 1;
        for (int power = 0; power <= Degree; ++power) {
            factorial *= power > 0 ? power : 1;
            reciprocals[power] = 1 / factorial;
        }
        return reciprocals;
    }();
    VD sum = hn::Set(dd, coefficients[Degree]);
    for (int power = Degree - 1; power >= 0; --power) {
        sum = hn::MulAdd(sum, r, hn::Set(dd, coefficients[power]));
    }
    return sum;
}

// e^t = 2^k e^r with k the integer nearest t / ln 2 and r = t - k ln 2.
HWY_INLINE VD exp(DD dd, VD t)
{
    const DI di;
    const VD shifted = hn::MulAdd(t, hn::Set(dd, Log2E), hn::Set(dd, Shifter));
    const VD k = hn::Sub(shifted, hn::Set(dd, Shifter));
    const VD r = hn::NegMulAdd(k, hn::Set(dd, Ln2), t);
    const auto exponent = hn::Add(hn::BitCast(di, shifted), hn::Set(di, 1023 - ShifterBits));
    return hn::Mul(expSeries(dd, r), hn::BitCast(dd, hn::ShiftLeft<52>(exponent)));
}

// The exponential of half of the lanes, in floats, and the lanes where it is too near a tie to be trusted.
HWY_INLINE hn::Vec<DH> expHalf(DD dd, hn::Vec<DH> t, MD& isNearTie)
{
    const DI di;
    const VD power = exp(dd, hn::PromoteTo(dd, t));
    const auto bits = hn::Add(hn::BitCast(di, power), hn::Set(di, HalfMargin));
    isNearTie = hn::RebindMask(dd, hn::Eq(hn::And(bits, hn::Set(di, LeadingBits)), hn::Set(di, NearTie)));
    return hn::DemoteTo(DH(), power);
}

// The lanes of a vector that the scalar form redoes, from its input as loaded: the output may have overwritten it.
HWY_INLINE void redo(DD dd, MD isNearTie, const float* from, float* to)
{
    std::uint8_t bits[8] = {};
    hn::StoreMaskBits(dd, isNearTie, bits);
    for (std::size_t lane = 0; lane < hn::Lanes(dd); ++lane) {
        if ((bits[lane / 8] >> (lane % 8) & 1) != 0) {
            to[lane] = Sigmoid(from[lane]);
        }
    }
}

#if HWY_TARGET == HWY_SCALAR
// One lane has no halves to widen: the scalar form itself.
void ApplySigmoidImpl(const float* from, float* to, std::size_t count)
{
    for (std::size_t index = 0; index < count; ++index) {
        to[index] = Sigmoid(from[index]);
    }
}
#else
void ApplySigmoidImpl(const float* from, float* to, std::size_t count)
{
    const DF df;
    const DH dh;
    const DD dd;
    const std::size_t lanes = hn::Lanes(df);
    const std::size_t half = hn::Lanes(dd);
    const VF one = hn::Set(df, 1.F);
    std::size_t index = 0;
    for (; index + lanes <= count; index += lanes) {
        const VF value = hn::LoadU(df, from + index);
        const VF negated = hn::Neg(value);
        const VF t = hn::Min(hn::Max(negated, hn::Set(df, Lowest)), hn::Set(df, Highest));
        MD isLowNearTie;
        MD isHighNearTie;
        const auto low = expHalf(dd, hn::LowerHalf(dh, t), isLowNearTie);
        const auto high = expHalf(dd, hn::UpperHalf(dh, t), isHighNearTie);
        // The C library gives a NaN back quieted, which the addition does as well.
        const VF power = hn::IfThenElse(hn::IsNaN(negated), negated, hn::Combine(df, high, low));
        hn::StoreU(hn::Div(one, hn::Add(one, power)), df, to + index);
        if (!hn::AllFalse(dd, hn::Or(isLowNearTie, isHighNearTie))) {
            HWY_ALIGN float input[hn::MaxLanes(df)];
            hn::Store(value, df, input);
            redo(dd, isLowNearTie, input, to + index);
            redo(dd, isHighNearTie, input + half, to + index + half);
        }
    }
    for (; index < count; ++index) {
        to[index] = Sigmoid(from[index]);
    }
}
#endif

} // namespace Lattix::Kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Lattix::Kernels {

HWY_EXPORT(ApplySigmoidImpl);

void ApplySigmoid(const float* from, float* to, std::size_t count)
{
    HWY_DYNAMIC_DISPATCH(ApplySigmoidImpl)(from, to, count);
}

} // namespace Lattix::Kernels
#endif
