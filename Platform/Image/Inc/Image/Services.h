#pragma once

// The whole interface of the image services. Start with Image.h.
#include <Image/Lines.h>
#include <Image/Transformers.h>

namespace Image {

// The functions of Image.h for those who reach the library by class name: "Image.ImageServices". New images are
// white. The lines of a gray or colour image start at multiples of `alignment` bytes: 1, 2, 4, 8 or 16.
struct BSL_EXPORT IImageServices : virtual IObject {
    virtual CPtr<IImage> CreateBwImage(const CImageInfo& info) const = 0;
    virtual CPtr<IImage> CreateBwImage(const CRLEImage& image, int resolution) const = 0;
    virtual CPtr<IImage> CreateGrayImage(const CImageInfo& info, int alignment) const = 0;
    virtual CPtr<IImage> CreateColorImage(const CImageInfo& info, int alignment) const = 0;
    virtual CRLEImage GetRleImage(const IImage& image) const = 0;
};

} // namespace Image
