/*
 * Brings a main image to destBWResolution and its one gray layer to destBWResolution /
 * grayDivisor. The gray layer may come at the main image's resolution, and is then stretched along
 * with it, or already at the final gray resolution, and is then passed on as it is. Any other
 * resolution is refused before either result is set. Archives hold only the main resolution, from
 * which loading works out the divisor.
 */
#include "PreprocessorTools.h"

#include <Folion/ImageModels/ImagePreprocessor.h>
#include <Toolset/ImageWrapper.h>

#include <ModelXml.h>

namespace Folion {

namespace {

// The gray layer's resolution in archives is DestBWResolution divided by this.
constexpr int GrayResolutionStep = 50;

} // namespace

const int CAdjustTwoLayersPreprocessor::currentVersion = 0;
const CClassRegistration CAdjustTwoLayersPreprocessor::registrar =
    RegisterClass<CAdjustTwoLayersPreprocessor>(L"Folion.Adjust2LayersPreprocessor");

// Takes any values; Preprocess checks them when it uses them.
void CAdjustTwoLayersPreprocessor::SetDestResolution(int destBWResolution, int grayDivisor)
{
    this->destBWResolution = destBWResolution;
    this->grayDivisor = grayDivisor;
}

void CAdjustTwoLayersPreprocessor::Preprocess(const Image::IImage* mainImage,
    const CArray<const Image::IImage*>& additionalImages, CPtr<const Image::IImage>& mainResult,
    CArray<CPtr<const Image::IImage>>& additionalResults, Image::ICompoundCoordinatesConverter* converter) const
{
    Require(mainImage != nullptr, "the main image is null");
    Require(additionalImages.Size() == 1, "{} additional images come instead of one", additionalImages.Size());
    // The result array may come back from an earlier call, and must end with exactly one image.
    additionalResults.DeleteAll();
    // The divisor is tested before it divides. The quotient is rounded down, so 300 and 6 give 50,
    // while 5 and 6 give 0 and are refused.
    Require(destBWResolution >= 1 && grayDivisor >= 1 && destBWResolution / grayDivisor >= 1,
        "the resolution {} and the divisor {} give no gray resolution", destBWResolution, grayDivisor);
    const int grayResolution = destBWResolution / grayDivisor;
    const CPtr<const Image::IImage> gray = GrayImageOf(additionalImages[0]);
    const int mainResolution = RequireResolution(mainImage);
    const int givenGrayResolution = gray->GetInfo().Resolution();
    Require(givenGrayResolution == mainResolution || givenGrayResolution == grayResolution,
        "the gray layer at {} dpi is neither at the main image's {} nor at {}", givenGrayResolution, mainResolution,
        grayResolution);
    const CSize size{ScaledSide(mainImage->GetInfo().Width, destBWResolution, mainResolution),
        ScaledSide(mainImage->GetInfo().Height, destBWResolution, mainResolution)};
    mainResult = StretchImage(mainImage, size, destBWResolution, destBWResolution, converter);
    // Tested first, so a gray layer that meets both accepted resolutions is not stretched.
    if (givenGrayResolution == grayResolution) {
        additionalResults.Add(gray);
    } else {
        // The size comes from the stretched main image, not from the gray layer, which keeps the
        // two results in the ratio of grayDivisor, rounded down. The converter went with the main
        // image's stretch and is not given this one.
        const CSize graySize{size.Width / grayDivisor, size.Height / grayDivisor};
        additionalResults.Add(StretchImage(gray, graySize, grayResolution, grayResolution, nullptr));
    }
}

void CAdjustTwoLayersPreprocessor::Serialize(CArchive& archive)
{
    archive.SerializeVersion(currentVersion, currentVersion);
    archive.Serialize(destBWResolution);
    if (archive.IsLoading()) {
        Require(destBWResolution % GrayResolutionStep == 0, "the resolution {} is no multiple of {}", destBWResolution,
            GrayResolutionStep);
        // A stored 300 gives a divisor of 6, hence a gray layer at 50. A stored 0 passes the check
        // above but leaves a divisor of 0, which Preprocess refuses.
        grayDivisor = destBWResolution / GrayResolutionStep;
    }
}

void CAdjustTwoLayersPreprocessor::DoStore(CXMLElement& element) const
{
    SetAttributeValue(element, L"DestBWResolution", destBWResolution);
}

void CAdjustTwoLayersPreprocessor::DoLoad(const CXMLElement& element)
{
    destBWResolution = OptionalAttribute(element, L"DestBWResolution", destBWResolution);
}

} // namespace Folion
