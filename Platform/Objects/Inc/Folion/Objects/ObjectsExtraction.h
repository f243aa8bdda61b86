#pragma once

#include <Folion/Objects/RasterObjects.h>
#include <Image/Region.h>

namespace Folion {

// What a page tells the extraction about itself.
class BSL_EXPORT CExtractionContext : public IObject {
public:
    // The resolution of the objects' images; not negative.
    explicit CExtractionContext(int resolution);

    int Resolution() const { return resolution; }

private:
    int resolution;
};

// One 8-connected part of a bilevel image.
struct BSL_EXPORT CExtractedObject {
    // In the image's coordinates.
    CRect Rect;
    // The object's own pixels, of the rectangle's size. Read-only, as the objects are: the images of one extraction
    // read their lines in place from one block, which lives as long as any of them.
    CPtr<const Image::IImage> Image;
    CRasterProperties Properties;

    // The number of holes in the object alone.
    int HolesCount() const { return Properties.WhiteHolesCount; }
};

// The objects, ordered by the first pixel of their top rows. Read-only once made.
class BSL_EXPORT CExtractedObjects final : public IObject {
public:
    CArray<CExtractedObject> Objects;
};

// Finds the objects of bilevel images. Any number of threads may use one extractor.
struct BSL_EXPORT IObjectsExtractor : virtual IObject {
    // The objects of the image's black pixels inside the area, or of all of them when the area is null.
    // A null image, or one that is not bilevel, is an internal error.
    virtual CPtr<const CExtractedObjects> Extract(const Image::IImage* image, const Image::IRegion* area) const = 0;
};

// The service, "Folion.ObjectsExtraction".
struct BSL_EXPORT IObjectsExtraction : virtual IObject {
    // A null context is an internal error.
    virtual CPtr<const IObjectsExtractor> CreateExtractor(const CExtractionContext* context) const = 0;
};

} // namespace Folion
