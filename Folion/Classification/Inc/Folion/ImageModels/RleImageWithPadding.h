#pragma once

#include <Folion/Objects/Foundation.h>
#include <Image/Image.h>

namespace Folion {

// An RLE image inside white margins that are never stored. A value: copies share the image's storage.
// A negative padding is an internal error.
class BSL_EXPORT CRleImageWithPadding {
public:
    explicit CRleImageWithPadding(const CRLEImage& image) : image(image) {}
    CRleImageWithPadding(const CRLEImage& image, int left, int top, int right, int bottom);
    // Adds the amounts, which may be negative, to the other's paddings.
    CRleImageWithPadding(const CRleImageWithPadding& other, int left, int top, int right, int bottom);

    const CRLEImage& GetImage() const { return image; }
    int GetLeftPadding() const { return left; }
    int GetTopPadding() const { return top; }
    int GetRightPadding() const { return right; }
    int GetBottomPadding() const { return bottom; }

    // For both, the empty image and a padded side above Image::MaxImageSide are internal errors.
    CSize GetPaddedImageSize() const;
    CPtr<const Image::IImage> CreatePaddedImage(int resolution) const;

private:
    CRLEImage image;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

} // namespace Folion
