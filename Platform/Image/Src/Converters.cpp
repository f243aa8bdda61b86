/*
 * Maps points and rectangles between the coordinates of a source image and those of an image made
 * from it. A linear converter holds one CLinearMap and applies it in whole numbers; a compound one
 * keeps a list of steps and sends a shape through them, forwards to the target and backwards to
 * the source. Points round down, while rectangles round outwards so that they still cover what
 * they covered. AppendMap is how the image operations add their own step to a caller's compound
 * converter.
 */
#include "Converters.h"

#include <Basalt/Archive.h>
#include <Basalt/ObjectFactory.h>

namespace Image {

namespace {

enum class TRounding { Down, Up };

// value x to / from, exactly. The product of a 33-bit and a 31-bit number fits.
std::int64_t scale(std::int64_t value, int from, int to, TRounding rounding)
{
    // Integer division truncates towards zero, so the sign of the remainder tells whether the
    // quotient needs a correction. For the value -3 from 2 to 1 the quotient is -1 and the
    // remainder -1: Down gives -2 and Up gives -1. The divisor must be positive for this test to
    // hold.
    const std::int64_t product = value * to;
    const std::int64_t remainder = product % from;
    return product / from + (rounding == TRounding::Up ? remainder > 0 : -(remainder < 0));
}

int saturate(std::int64_t value)
{
    constexpr int limit = ICoordinatesConverter::MaxCoordinate;
    // A result beyond the range sticks at its edge instead of wrapping in the cast, so a point
    // that far out does not map back to where it came from.
    return static_cast<int>(std::clamp<std::int64_t>(value, -limit, limit));
}

CRect rectOf(CPoint topLeft, CPoint bottomRight)
{
    return {topLeft.X, topLeft.Y, bottomRight.X, bottomRight.Y};
}

class CLinearConverter final : public ICoordinatesConverter {
public:
    explicit CLinearConverter(const CLinearMap& map = {}) : map(map) {}

    CPoint ToTarget(CPoint point) const override { return toTarget(point, TRounding::Down); }
    CRect ToTarget(const CRect& rect) const override
    {
        // The near corner rounds down and the far one up. With From 3 and To 1, the columns 1 to 4
        // become 0 to 2, as 1/3 goes down to 0 and 4/3 up to 2.
        return rectOf(ToTarget(rect.TopLeft()), toTarget({rect.Right, rect.Bottom}, TRounding::Up));
    }
    CPoint ToSource(CPoint point) const override { return toSource(point, TRounding::Down); }
    CRect ToSource(const CRect& rect) const override
    {
        return rectOf(ToSource(rect.TopLeft()), toSource({rect.Right, rect.Bottom}, TRounding::Up));
    }

    void Serialize(CArchive& archive) override
    {
        archive.SerializeVersion(0);
        archive.Serialize(map.Offset.X, map.Offset.Y, map.From.Width, map.From.Height, map.To.Width, map.To.Height,
            map.IsTransposing);
        const int least = std::min({map.From.Width, map.From.Height, map.To.Width, map.To.Height});
        // From divides on the way to the target and To on the way back, so a zero in either would
        // stop one of the directions.
        archive.Check(least > 0, "the term {} of a converter's scale is not positive", least);
    }

private:
    CLinearMap map;

    CPoint turned(CPoint point) const { return map.IsTransposing ? CPoint{point.Y, point.X} : point; }

    CPoint toTarget(CPoint point, TRounding rounding) const
    {
        // The coordinate is widened before the subtraction, which could overflow an int. The axes
        // are exchanged last, so the offset and the scale are both given in the source's axes.
        return turned({saturate(scale(std::int64_t{point.X} - map.Offset.X, map.From.Width, map.To.Width, rounding)),
            saturate(scale(std::int64_t{point.Y} - map.Offset.Y, map.From.Height, map.To.Height, rounding))});
    }
    CPoint toSource(CPoint point, TRounding rounding) const
    {
        // Undoes toTarget in the opposite order: exchange, scale, then add the offset.
        point = turned(point);
        return {saturate(scale(point.X, map.To.Width, map.From.Width, rounding) + map.Offset.X),
            saturate(scale(point.Y, map.To.Height, map.From.Height, rounding) + map.Offset.Y)};
    }
};

// Holds no other compound converter, so it cannot come to hold itself.
class CCompoundConverter final : public ICompoundCoordinatesConverter {
public:
    CPoint ToTarget(CPoint point) const override { return toTarget(point); }
    CRect ToTarget(const CRect& rect) const override { return toTarget(rect); }
    CPoint ToSource(CPoint point) const override { return toSource(point); }
    CRect ToSource(const CRect& rect) const override { return toSource(rect); }

    void Append(const ICoordinatesConverter* converter) override
    {
        Require(converter != nullptr, "the converter to append is null");
        const auto* compound = dynamic_cast<const ICompoundCoordinatesConverter*>(converter);
        if (compound == nullptr) {
            steps.Add(converter);
            return;
        }
        // A compound is flattened into its present steps; what is appended to it later does not
        // arrive here. The count is read once, so appending a converter to itself doubles its
        // steps and ends.
        for (int index = 0, count = compound->GetCount(); index < count; ++index) {
            steps.Add(compound->GetConverter(index));
        }
    }
    int GetCount() const override { return steps.Size(); }
    CPtr<const ICoordinatesConverter> GetConverter(int index) const override { return steps[index]; }

    void Serialize(CArchive& archive) override
    {
        archive.SerializeVersion(0);
        archive.SerializeRequired(steps);
    }

private:
    CArray<CPtr<const ICoordinatesConverter>> steps;

    template<class Shape>
    Shape toTarget(Shape shape) const
    {
        for (const auto& step : steps) {
            shape = step->ToTarget(shape);
        }
        return shape;
    }
    template<class Shape>
    Shape toSource(Shape shape) const
    {
        // The last step made the target, so it has to be undone first. Without steps the shape
        // comes back unchanged.
        for (int index = steps.Size() - 1; index >= 0; --index) {
            shape = steps[index]->ToSource(shape);
        }
        return shape;
    }
};

void requireSizes(CSize source, CSize target)
{
    const int least = std::min({source.Width, source.Height, target.Width, target.Height});
    Require(least >= 0, "the side {} is negative", least);
}

class CConvertersCreator final : public ICoordinatesConvertersCreator {
public:
    CPtr<ICoordinatesConverter> CreateScalingConverter(CSize source, CSize target) const override
    {
        requireSizes(source, target);
        return New<CLinearConverter>(ScalingMap(source, target));
    }
    CPtr<ICoordinatesConverter> CreateShiftConverter(CSize source, CSize target, CPoint offset) const override
    {
        requireSizes(source, target);
        // The sizes are only checked and do not enter the map. With the offset (10, 5) the source
        // point (12, 9) becomes (2, 4).
        return New<CLinearConverter>(CLinearMap{.Offset = offset});
    }
};

const CClassRegistration registrations[] = {
    RegisterClass<CLinearConverter>(L"Image.LinearCoordinatesConverter"),
    RegisterClass<CCompoundConverter>(L"Image.CompoundCoordinatesConverter"),
    RegisterClass<CConvertersCreator>(L"Image.CoordinatesConvertersCreator"),
};

} // namespace

CLinearMap ScalingMap(CSize source, CSize target)
{
    // Each axis is handled by itself, and 1 to 1 keeps the divisors positive. From 0 x 10 to 50 x
    // 5, x stays as it is and y is halved.
    if (source.Width == 0 || target.Width == 0) {
        source.Width = target.Width = 1;
    }
    if (source.Height == 0 || target.Height == 0) {
        source.Height = target.Height = 1;
    }
    return {.From = source, .To = target};
}

void AppendMap(ICompoundCoordinatesConverter* converter, const CLinearMap& map)
{
    if (converter != nullptr) {
        converter->Append(New<CLinearConverter>(map));
    }
}

} // namespace Image
