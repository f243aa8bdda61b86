#pragma once

#include "Converters.h"

#include <Basalt/ObjectFactory.h>
#include <Image/Lines.h>
#include <Image/Transformers.h>

namespace Image {

// A transformer made of a function of the image, its parameters and the converter. With IParams for Params it takes
// any parameters or none, and the function does without them.
template<class Params, auto Function>
class CTransformer final : public IImageTransformer {
public:
    CPtr<IImage> Transform(const IImage* image, [[maybe_unused]] const IParams* params,
        ICompoundCoordinatesConverter* converter) const override
    {
        Require(image != nullptr, "the image to transform is null");
        if constexpr (std::is_same_v<Params, IParams>) {
            return Function(*image, converter);
        } else {
            return Function(*image, *CheckCast<const Params>(params), converter);
        }
    }
};

// A white image of another size, with the format and the resolutions of the given one.
inline CPtr<IImage> CreateImageLike(const IImage& image, CSize size)
{
    const CImageInfo& info = image.GetInfo();
    return CreateBlankImage(image.GetFormat(), {size.Width, size.Height, info.XResolution, info.YResolution});
}

// Fills the target with the source's pixels from `origin` on. The source has them, and is of the target's format.
void CopyPixels(const IImage& source, CPoint origin, IImage& target);

} // namespace Image
