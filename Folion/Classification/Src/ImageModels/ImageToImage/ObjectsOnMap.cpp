/*
 * Turns a gray map into the regions found on it: thresholding gives a bilevel image, thin strokes
 * may be removed, and its parts are filtered by size.
 */
#include "Dnn/NetworkTools.h"

#include <Folion/ImageModels/ObjectsOnMap.h>
#include <Toolset/ImageWrapper.h>

namespace Folion {

void LocateObjectsOnMap(
    const Image::IImage* map, const CObjectsLocationParams& params, CArray<CPtr<Image::IRegion>>& regions)
{
    const CPtr<Image::IColorityConversionParams> conversion =
        CreateObject<Image::IColorityConversionParams>(L"Image.ColorityConversionParams");
    // A threshold of 0.2 becomes 51.
    const double scaled = params.Threshold * 255;
    conversion->SetThreshold(static_cast<std::uint8_t>(NetworkTools::RoundToInt(scaled) & 0xFF));
    CPtr<Image::IImage> bilevel =
        ApplyImageTransformer(map, L"Image.ColorityConversionToRLETransformer", conversion, nullptr);
    if (params.CleanUp) {
        bilevel = RemoveOnePixelWideStrokes(bilevel);
        bilevel = RemoveOnePixelHighStrokes(bilevel);
    }
    CreateRegionFromRleImage(bilevel)->AppendParts(regions);
    // Going backwards, a deletion shifts only regions already checked.
    for (int index = regions.Size() - 1; index >= 0; --index) {
        const CRect rect = regions[index]->GetBoundingRect();
        // The longer side decides: with a MinSize of 10, 3 x 12 stays and 9 x 9 goes.
        if (std::max(rect.Width(), rect.Height()) >= params.MinSize) {
            regions[index]->Compact();
        } else {
            regions.DeleteAt(index);
        }
    }
}

} // namespace Folion
