#pragma once

#include <Image/Image.h>

namespace Image {

// A white gray or colour image whose lines start at multiples of `alignment` bytes.
CPtr<IImage> CreatePixelImage(TInternalImageFormat format, const CImageInfo& info, int alignment);

} // namespace Image
