#pragma once

#include <Folion/Objects/Foundation.h>
#include <Image/Image.h>

// What the image preprocessors share.
namespace Folion {

// A gray form of the image: the image itself when it is gray. Its resolution is at least 1.
CPtr<const Image::IImage> GrayImageOf(const Image::IImage* image);
// An internal error unless the image exists and its resolution is at least 1.
int RequireResolution(const Image::IImage* image);

// ceil(value x target / resolution) for values and targets of 0 or more and a resolution of at least 1; a result
// that does not fit an image side is an internal error.
int ScaledSide(int value, int target, int resolution);

// The product of two numbers of 0 or more; an internal error when it does not fit 64 bits.
std::int64_t CheckedProduct(std::int64_t first, std::int64_t second);

} // namespace Folion
