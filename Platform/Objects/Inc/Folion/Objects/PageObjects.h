#pragma once

#include <Folion/Objects/GradientRleImage.h>
#include <Folion/Objects/ObjectsExtraction.h>

namespace Scrivant {

using namespace Bsl;

// The images derived from a page's image, each made on its first use and kept with the page.
struct BSL_EXPORT IDerivedPageImages {
    // Bilevel.
    virtual const Image::IImage* GetBwImage() const = 0;
    virtual const Folion::CGradientRleImage& GetHorizontalGradientImage() const = 0;
    virtual const Folion::CGradientRleImage& GetVerticalGradientImage() const = 0;

protected:
    ~IDerivedPageImages() = default;
};

// A page: its image and what the analysis of its objects derives from it. Any number of threads may use it.
struct BSL_EXPORT IPageObjects : virtual IObject {
    // Null when the page has no image.
    virtual const Image::IImage* GetPageImage() const = 0;
    // The page image's horizontal resolution.
    virtual int GetResolution() const = 0;
    virtual const IDerivedPageImages& GetDerivedImages() const = 0;
    // What the page hands to the objects-extraction service.
    virtual const Folion::CExtractionContext* GetExtractionContext() const = 0;
};

// The page of an image of any format; the bilevel image of a gray or colour page
// is black where it is darker than the middle gray, and the gradients are those of its gray form.
// A null image is an internal error.
BSL_EXPORT CPtr<IPageObjects> CreatePageObjects(const Image::IImage* pageImage);

} // namespace Scrivant
