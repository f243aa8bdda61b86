#pragma once

#include <Folion/Objects/Foundation.h>
#include <Image/Image.h>
#include <Image/Region.h>

namespace Folion {

// How LocateObjectsOnMap forms objects out of a map.
struct BSL_EXPORT CObjectsLocationParams {
    // A probability in 0..1: the pixels of the map above Threshold x 255 form the objects.
    double Threshold = 0.5;
    // An object is kept when the width or the height of its bounding rectangle reaches MinSize.
    int MinSize = 0;
    // Removes marks one pixel wide or high before the objects are formed.
    bool CleanUp = false;
};

// Appends the separate parts of a probability map's dark area, then drops every region of the array, those that it
// held before included, that is too small.
BSL_EXPORT void LocateObjectsOnMap(
    const Image::IImage* map, const CObjectsLocationParams& params, CArray<CPtr<Image::IRegion>>& regions);

} // namespace Folion
