#include <Basalt/Conversions.h>
#include <Folion/ImageModels/RleImageWithPadding.h>
#include <Toolset/ImageWrapper.h>

namespace Folion {

namespace {

int checkedPadding(const char* side, int padding, int added)
{
    const std::int64_t sum = std::int64_t{padding} + added;
    Require(sum >= 0, "the {} padding {} is negative", side, sum);
    return CheckedInt(sum);
}

} // namespace

CRleImageWithPadding::CRleImageWithPadding(const CRLEImage& image, int left, int top, int right, int bottom) :
    CRleImageWithPadding(CRleImageWithPadding(image), left, top, right, bottom)
{}

CRleImageWithPadding::CRleImageWithPadding(
    const CRleImageWithPadding& other, int left, int top, int right, int bottom) :
    image(other.image),
    left(checkedPadding("left", other.left, left)),
    top(checkedPadding("top", other.top, top)),
    right(checkedPadding("right", other.right, right)),
    bottom(checkedPadding("bottom", other.bottom, bottom))
{}

CSize CRleImageWithPadding::GetPaddedImageSize() const
{
    const std::int64_t width = std::int64_t{left} + image.Width() + right;
    const std::int64_t height = std::int64_t{top} + image.Height() + bottom;
    Image::RequireImageSize(width, height);
    return {static_cast<int>(width), static_cast<int>(height)};
}

CPtr<const Image::IImage> CRleImageWithPadding::CreatePaddedImage(int resolution) const
{
    const CPtr<Image::IImage> content = CreateImageServices()->CreateBwImage(image, resolution);
    return PadImage(content, left, top, right, bottom, Image::WhiteColor, nullptr);
}

} // namespace Folion
