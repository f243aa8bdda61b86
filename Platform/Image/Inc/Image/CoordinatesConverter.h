#pragma once

#include <Basalt/Geometry.h>
#include <Basalt/Object.h>

namespace Image {

using namespace Bsl;

// Relates the coordinates of a source image and of a target image made from it. A point goes to the pixel under its
// top left corner, a rectangle to the smallest one that covers it. Nothing is clipped to an image, but results stop
// at MaxCoordinate either way. Converters have an archive form, so DuplicateObject copies them.
struct BSL_EXPORT ICoordinatesConverter : virtual IObject {
    // Small enough for the width of any rectangle to fit an int.
    static constexpr int MaxCoordinate = (1 << 30) - 1;

    virtual CPoint ToTarget(CPoint point) const = 0;
    virtual CRect ToTarget(const CRect& rect) const = 0;
    virtual CPoint ToSource(CPoint point) const = 0;
    virtual CRect ToSource(const CRect& rect) const = 0;
};

// A chain of converters, the first one nearest to the source: "Image.CompoundCoordinatesConverter", empty at first.
// It shares the converters that it holds. One thread appends; a chain that no one changes any number may use.
struct BSL_EXPORT ICompoundCoordinatesConverter : ICoordinatesConverter {
    // A compound converter adds the converters that it holds now. A null converter is an internal error.
    virtual void Append(const ICoordinatesConverter* converter) = 0;
    virtual int GetCount() const = 0;
    virtual CPtr<const ICoordinatesConverter> GetConverter(int index) const = 0;
};

// "Image.CoordinatesConvertersCreator". Its converters never change.
struct BSL_EXPORT ICoordinatesConvertersCreator : virtual IObject {
    // The target is the whole source at another size. Along a side of 0 the coordinates stay as they are.
    virtual CPtr<ICoordinatesConverter> CreateScalingConverter(CSize source, CSize target) const = 0;
    // The target is a cut or a padding: its origin lies at `offset` in the source.
    virtual CPtr<ICoordinatesConverter> CreateShiftConverter(CSize source, CSize target, CPoint offset) const = 0;
};

} // namespace Image
