#include "PreprocessorTools.h"

#include <Toolset/ImageWrapper.h>

namespace Folion {

int RequireResolution(const Image::IImage* image)
{
    Require(image != nullptr, "the image is null");
    const int resolution = image->GetInfo().Resolution();
    Require(resolution >= 1, "the resolution {} is below 1", resolution);
    return resolution;
}

CPtr<const Image::IImage> GrayImageOf(const Image::IImage* image)
{
    Require(image != nullptr, "the image is null");
    CPtr<const Image::IImage> gray = image->GetFormat() == Image::TInternalImageFormat::Gray
        ? CPtr<const Image::IImage>(image)
        : ConvertToGray(image);
    RequireResolution(gray);
    return gray;
}

std::int64_t CheckedProduct(std::int64_t first, std::int64_t second)
{
    std::int64_t product = 0;
    Require(!__builtin_mul_overflow(first, second, &product), "{} x {} does not fit 64 bits", first, second);
    return product;
}

int ScaledSide(int value, int target, int resolution)
{
    Require(value >= 0 && target >= 0 && resolution >= 1, "{} x {} / {} is no size", value, target, resolution);
    const std::int64_t side = (CheckedProduct(value, target) + resolution - 1) / resolution;
    Require(side <= Image::MaxImageSide, "the side {} is above {}", side, Image::MaxImageSide);
    return static_cast<int>(side);
}

} // namespace Folion
