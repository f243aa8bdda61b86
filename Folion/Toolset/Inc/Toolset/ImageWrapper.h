#pragma once

#include <Folion/Objects/Foundation.h>
#include <Image/Services.h>

// The module's way to the image services. A null image, an image of the wrong format and a result with a side above
// Image::MaxImageSide are internal errors. A converter may be null; otherwise it is told of the change of coordinates.
namespace Folion {

CPtr<Image::IImageServices> CreateImageServices();
CPtr<Image::ICompoundCoordinatesConverter> CreateCompoundConverter();
CPtr<Image::ICoordinatesConvertersCreator> CreateConvertersCreator();

// White images.
CPtr<Image::IImage> CreateImage(Image::TInternalImageFormat format, int width, int height, int resolution);
CPtr<Image::IImage> CreateBwImage(int width, int height, int resolution);

CPtr<Image::IAlgorithm> CreateImageAlgorithm(std::wstring_view transformerName, const Image::IParams* params);
CPtr<Image::IImageTransformer> CreateImageTransformer(std::wstring_view className);
CPtr<Image::IImage> ApplyImageTransformer(const Image::IImage* image, std::wstring_view transformerName,
    const Image::IParams* params, Image::ICompoundCoordinatesConverter* converter);

// The part under the region's bounding rectangle, with the fill colour outside the region.
CPtr<Image::IImage> CutImage(const Image::IImage* image, const Image::IRegion* region, const Image::CColorValue& fill);
CPtr<Image::IImage> CutImageRect(
    const Image::IImage* image, const CRect& rect, Image::ICompoundCoordinatesConverter* converter);
CPtr<Image::IImage> ConvertToGray(const Image::IImage* image);
CPtr<Image::IImage> ScaleDownTwice(const Image::IImage* image, Image::ICompoundCoordinatesConverter* converter);
CPtr<Image::IImage> StretchImage(const Image::IImage* image, CSize size, int xResolution, int yResolution,
    Image::ICompoundCoordinatesConverter* converter);
// No margin may be negative. Without any margin the result is the image itself, and the converter is left alone.
CPtr<const Image::IImage> PadImage(const Image::IImage* image, int left, int top, int right, int bottom,
    const Image::CColorValue& fill, Image::ICompoundCoordinatesConverter* converter);

// The rest is for bilevel images.

// Black wherever either image is. They must agree in size and resolution.
CPtr<Image::IImage> UniteBwImages(const Image::IImage* first, const Image::IImage* second);
// Keeps the pixels with a black neighbour to the left or right.
CPtr<Image::IImage> RemoveOnePixelWideStrokes(const Image::IImage* image);
// Keeps the pixels with a black neighbour above or below.
CPtr<Image::IImage> RemoveOnePixelHighStrokes(const Image::IImage* image);
// An empty rectangle stands for the whole image and is replaced by its rectangle.
CRLEImage ExtractRleImage(const Image::IImage* image, CRect& rect);
CRLEImage ExtractRleImage(const Image::IImage* image);
// The region of the black pixels.
CPtr<Image::IRegion> CreateRegionFromRleImage(const Image::IImage* image);

} // namespace Folion
