/*
 * Converts an image to run-length form, has PreprocessRleImage prepare it with the converter, and
 * returns the padded image at the source's resolution.
 */
#include <Folion/ImageModels/ImagePreprocessor.h>
#include <Toolset/ImageWrapper.h>

namespace Folion {

CPtr<const Image::IImage> IImageToRleImageWithPaddingPreprocessor::Preprocess(
    const Image::IImage* image, Image::ICompoundCoordinatesConverter* converter) const
{
    Require(image != nullptr, "the image is null");
    const CRleImageWithPadding prepared = PreprocessRleImage(ExtractRleImage(image), converter);
    return prepared.CreatePaddedImage(image->GetInfo().Resolution());
}

} // namespace Folion
