#pragma once

#include <Folion/Objects/Foundation.h>
#include <Image/Image.h>

namespace Folion {

// What a gradient stroke carries: the sum of the gradient's magnitudes over its pixels.
struct BSL_EXPORT CGradientRleImageStrokeData {
    std::int32_t Value = 0;

    bool operator==(const CGradientRleImageStrokeData&) const = default;
};

// One record for each stroke of a gradient image, row by row in stroke order. Read-only once made.
class BSL_EXPORT CGradientRleImageData final : public IObject {
public:
    int Height() const { return lineStarts.Size() - 1; }
    // A row outside the image is an internal error.
    std::span<const CGradientRleImageStrokeData> GetLine(int y) const;

private:
    friend class CGradientRleImage;

    CArray<CGradientRleImageStrokeData> records;
    CArray<int> lineStarts{0};
};

enum class TGradientDirection { Horizontal, Vertical };

// The strong edges of a gray image along one direction. The gradient of a pixel is the difference of its two
// neighbours along the direction (the image's edge repeats its last pixel), and a stroke is a maximal run of pixels
// along a row whose gradients have a magnitude of at least GradientThreshold. Copies share the image and the records;
// any number of threads may read them.
class BSL_EXPORT CGradientRleImage {
public:
    static constexpr int GradientThreshold = 32;

    CGradientRleImage() = default;
    // A gray image, of its size and resolution; another format is an internal error.
    CGradientRleImage(const Image::IImage& grayImage, TGradientDirection direction);

    // Bilevel: the gradient strokes are black. Null for a default object.
    const CPtr<Image::IImage>& GetImage() const { return image; }
    const CGradientRleImageData& GetGradientRleImageData() const { return *data; }

private:
    CPtr<Image::IImage> image;
    CPtr<CGradientRleImageData> data;
};

} // namespace Folion
