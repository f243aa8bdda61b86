#pragma once

#include <Basalt/UnicodeString.h>
#include <Image/CoordinatesConverter.h>
#include <Image/Image.h>
#include <Image/Region.h>

namespace Image {

// The settings of a transformer.
struct BSL_EXPORT IParams : virtual IObject {};

// Makes a new image of a given one, of the same format and resolution unless its purpose is to change them.
// The converter, unless null, is told of a change of coordinates. A null image or the wrong parameters are an
// internal error. "Image.TranspositionImageTransformer", for every format, and "Image.BWImageTransposingTransformer",
// for bilevel images, take no parameters; the others are named with theirs below. A transformer keeps no state, so
// any number of threads may use one; parameters are for one thread while they are set.
struct BSL_EXPORT IImageTransformer : virtual IObject {
    virtual CPtr<IImage> Transform(
        const IImage* image, const IParams* params, ICompoundCoordinatesConverter* converter) const = 0;
};

// The class name of a transformer together with its parameters: "Image.AlgorithmClass".
struct BSL_EXPORT IAlgorithm : virtual IObject {
    virtual void SetClassName(std::wstring_view name) = 0;
    virtual const CUnicodeString& GetClassName() const = 0;
    virtual void SetParams(const IParams* params) = 0;
    virtual const IParams* GetParams() const = 0;
};

// "Image.CutParams" for "Image.CutTransformer". The result covers the region's bounding rectangle; what is outside
// the region or the image takes the fill colour, white unless set.
struct BSL_EXPORT ICutParams : IParams {
    virtual void SetRegion(const IRegion* region) = 0;
    virtual void SetFillColor(const CColorValue& color) = 0;
};

// "Image.CutRectParams" for "Image.CutRectTransformer". The rectangle must lie inside the image.
struct BSL_EXPORT ICutRectParams : IParams {
    virtual void SetRect(const CRect& rect) = 0;
};

// "Image.StretchParams" for "Image.StretchTransformer". A side that shrinks is averaged by area, and one that grows
// is interpolated between pixel centres. A bilevel pixel is black when at least half of it is.
struct BSL_EXPORT IStretchParams : IParams {
    virtual void SetTarget(CSize size, int xResolution, int yResolution) = 0;
};

// "Image.ScaleDownTwiceParams" for "Image.ScaleDownTwiceTransformer", which averages squares of four pixels.
// Sides and resolutions are halved, rounding up.
struct BSL_EXPORT IScaleDownTwiceParams : IParams {};

// "Image.ColorityConversionParams" for "Image.ColorityConversionToGrayTransformer", which has no use for the
// threshold, and "Image.ColorityConversionToRLETransformer", which makes black what is darker than it.
struct BSL_EXPORT IColorityConversionParams : IParams {
    // 127 unless set.
    virtual void SetThreshold(std::uint8_t threshold) = 0;
};

} // namespace Image
