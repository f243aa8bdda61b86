/*
 * Serves a page's image together with the bilevel, gray and gradient images derived from it, each
 * made on first request and then kept. The gradients are built from the gray image, so asking for
 * one also makes the gray image if it is not there yet. Several threads may ask at once, as each
 * derived image has its own once-flag.
 */
#include <Basalt/ObjectFactory.h>
#include <Folion/Objects/PageObjects.h>
#include <Image/Transformers.h>

#include <mutex>

namespace Scrivant {

using namespace Image;
using Folion::CGradientRleImage;
using Folion::TGradientDirection;

namespace {

CPtr<IImage> transform(const IImage& image, std::wstring_view transformerName)
{
    const CPtr<IColorityConversionParams> params =
        CreateObject<IColorityConversionParams>(L"Image.ColorityConversionParams");
    return CreateObject<IImageTransformer>(transformerName)->Transform(&image, params, nullptr);
}

// A value made once, by whichever thread asks first.
template<class T>
class CLazy {
public:
    template<class Make>
    const T& Get(Make make) const
    {
        // If make throws, the flag stays unset and the exception reaches the caller, so the next
        // request tries again. Other threads that ask meanwhile wait here.
        std::call_once(once, [&] { value = make(); });
        return value;
    }

private:
    mutable std::once_flag once;
    mutable T value{};
};

class CPageObjects final : public IPageObjects, private IDerivedPageImages {
public:
    // The horizontal resolution alone goes to the context, which raises an error when it is
    // negative.
    explicit CPageObjects(const IImage& image) :
        pageImage(&image), context(New<Folion::CExtractionContext>(image.GetInfo().XResolution))
    {}

    const IImage* GetPageImage() const override { return pageImage; }
    int GetResolution() const override { return pageImage->GetInfo().XResolution; }
    const IDerivedPageImages& GetDerivedImages() const override { return *this; }
    const Folion::CExtractionContext* GetExtractionContext() const override { return context; }

private:
    CPtr<const IImage> pageImage;
    CPtr<const Folion::CExtractionContext> context;
    CLazy<CPtr<const IImage>> bwImage;
    CLazy<CPtr<const IImage>> grayImage;
    CLazy<CGradientRleImage> horizontalGradient;
    CLazy<CGradientRleImage> verticalGradient;

    const IImage* GetBwImage() const override
    {
        return bwImage.Get([&]() -> CPtr<const IImage> {
            // A page that is already bilevel is shared, not converted. The return type is spelled
            // out because the two returns differ in type.
            if (pageImage->GetFormat() == TInternalImageFormat::Bilevel) {
                return pageImage;
            }
            return transform(*pageImage, L"Image.ColorityConversionToRLETransformer");
        });
    }
    const IImage& gray() const
    {
        return *grayImage.Get([&]() -> CPtr<const IImage> {
            if (pageImage->GetFormat() == TInternalImageFormat::Gray) {
                return pageImage;
            }
            return transform(*pageImage, L"Image.ColorityConversionToGrayTransformer");
        });
    }
    const CGradientRleImage& GetHorizontalGradientImage() const override
    {
        // Calling gray() inside this call is no deadlock, because the gray image waits on a flag
        // of its own.
        return horizontalGradient.Get([&] { return CGradientRleImage(gray(), TGradientDirection::Horizontal); });
    }
    const CGradientRleImage& GetVerticalGradientImage() const override
    {
        return verticalGradient.Get([&] { return CGradientRleImage(gray(), TGradientDirection::Vertical); });
    }
};

} // namespace

CPtr<IPageObjects> CreatePageObjects(const IImage* pageImage)
{
    // Checked before the constructor takes a reference to the image.
    Require(pageImage != nullptr, "the page has no image");
    return New<CPageObjects>(*pageImage);
}

} // namespace Scrivant
