#pragma once

#include <Folion/Core/XmlSerializable.h>
#include <Folion/ImageModels/RleImageWithPadding.h>
#include <Image/CoordinatesConverter.h>

namespace Folion {

// Brings an image into the form that a model's network expects. A given converter learns every change of
// coordinates, so that what is found on the result maps back onto the caller's image. Preprocessors keep no state
// between calls; any number of threads may use one at once. A null image is an internal error.
struct BSL_EXPORT IImagePreprocessor : IXmlSerializable<IImagePreprocessor> {
    // The resolution that images are brought to, or -1.
    virtual int GetDestResolution() const { return -1; }
    virtual CPtr<const Image::IImage> Preprocess(
        const Image::IImage* image, Image::ICompoundCoordinatesConverter* converter) const = 0;
};

// A preprocessor of bilevel images that works on their run-length form and leaves the margins to the consumer. Other
// modules implement it and register it by class name.
struct BSL_EXPORT IImageToRleImageWithPaddingPreprocessor : IImagePreprocessor {
    // The image's run-length form through PreprocessRleImage, made into an image at the input's resolution.
    CPtr<const Image::IImage> Preprocess(
        const Image::IImage* image, Image::ICompoundCoordinatesConverter* converter) const override;
    virtual CRleImageWithPadding PreprocessRleImage(
        const CRLEImage& image, Image::ICompoundCoordinatesConverter* converter) const = 0;
};

// Prepares a main image together with its companions. As with IImagePreprocessor, it keeps no state between calls,
// any number of threads may use one at once, and a null image is an internal error.
struct BSL_EXPORT ISeveralLayersPreprocessor : IXmlSerializable<ISeveralLayersPreprocessor> {
    // The results are emptied first.
    virtual void Preprocess(const Image::IImage* mainImage, const CArray<const Image::IImage*>& additionalImages,
        CPtr<const Image::IImage>& mainResult, CArray<CPtr<const Image::IImage>>& additionalResults,
        Image::ICompoundCoordinatesConverter* converter) const = 0;
};

// For networks of two inputs: the main image at DestBWResolution, and one gray companion at DestBWResolution /
// GrayDivisor. DestBWResolution is a multiple of 50 in archives, which then set GrayDivisor to DestBWResolution / 50.
class BSL_EXPORT CAdjustTwoLayersPreprocessor : public ISeveralLayersPreprocessor {
public:
    static const int currentVersion;
    static const CClassRegistration registrar;

    // Without checks.
    void SetDestResolution(int destBWResolution, int grayDivisor);
    int GetDestBWResolution() const { return destBWResolution; }
    int GetGrayDivisor() const { return grayDivisor; }

    // Exactly one additional image, at the main image's resolution or at the gray resolution.
    void Preprocess(const Image::IImage* mainImage, const CArray<const Image::IImage*>& additionalImages,
        CPtr<const Image::IImage>& mainResult, CArray<CPtr<const Image::IImage>>& additionalResults,
        Image::ICompoundCoordinatesConverter* converter) const override;

    void Serialize(CArchive& archive) override;
    void DoStore(CXMLElement& element) const override;
    void DoLoad(const CXMLElement& element) override;

private:
    int destBWResolution = 100;
    int grayDivisor = 2;
};

} // namespace Folion
