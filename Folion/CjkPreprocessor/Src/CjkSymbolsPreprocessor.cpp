#include <Folion/ImageModels/ImagePreprocessor.h>
#include <Image/Services.h>

namespace Folion {

namespace {

// The side of the square that the old word-fragment classifiers take.
constexpr int Side = 20;
// The stretch keeps no trace of it.
constexpr int Resolution = 300;

CSize fittedSize(CSize size)
{
    const int longest = std::max(size.Width, size.Height);
    const auto fitted = [longest](int side) {
        return std::clamp(static_cast<int>((std::int64_t{side} * Side + longest / 2) / longest), 1, Side);
    };
    return {fitted(size.Width), fitted(size.Height)};
}

CRLEImage stretched(const CRLEImage& image, CSize size, Image::ICompoundCoordinatesConverter* converter)
{
    const CPtr<Image::IStretchParams> params = CreateObject<Image::IStretchParams>(L"Image.StretchParams");
    params->SetTarget(size, Resolution, Resolution);
    const CPtr<Image::IImage> result = CreateObject<Image::IImageTransformer>(L"Image.StretchTransformer")
                                           ->Transform(Image::CreateImageFromRle(image, Resolution), params, converter);
    return Image::GetRleImage(*result, result->GetInfo().Rect());
}

} // namespace

// Fits a glyph into 20 x 20 pixels: the longer side becomes 20, the shorter one keeps the proportion, and white
// margins centre it. An image without pixels becomes a white square.
class CCjkSymbolsForWordFragmentsClassifierImagePreprocessor : public IImageToRleImageWithPaddingPreprocessor {
public:
    CRleImageWithPadding PreprocessRleImage(
        const CRLEImage& image, Image::ICompoundCoordinatesConverter* converter) const override
    {
        Require(!image.IsEmpty(), "the RLE image is empty");
        if (image.Width() == 0 || image.Height() == 0) {
            return CRleImageWithPadding(CRLEImage(1, 1, std::vector{Image::RleLineEnd}), 0, 0, Side - 1, Side - 1);
        }
        const CSize size = fittedSize(image.Size());
        const CRLEImage glyph = stretched(image, size, converter);
        const int left = (Side - size.Width) / 2;
        const int top = (Side - size.Height) / 2;
        if (converter != nullptr) {
            const auto creator =
                CreateObject<Image::ICoordinatesConvertersCreator>(L"Image.CoordinatesConvertersCreator");
            converter->Append(creator->CreateShiftConverter(size, {Side, Side}, {-left, -top}));
        }
        return CRleImageWithPadding(glyph, left, top, Side - size.Width - left, Side - size.Height - top);
    }

    void Serialize(CArchive& archive) override { archive.SerializeVersion(0); }
    void DoStore(CXMLElement&) const override {}
    void DoLoad(const CXMLElement&) override {}
};

namespace {

const auto registration = RegisterClass<CCjkSymbolsForWordFragmentsClassifierImagePreprocessor>(
    L"Folion.CjkSymbolsForWordFragmentsClassifierImagePreprocessor");

} // namespace

} // namespace Folion
