#pragma once

#include <Basalt/FastArray.h>
#include <Image/Image.h>

// Cuts many rectangles out of a bilevel image in one pass over its lines. A cutter is used by one thread; any number
// of cutters may work on one image at once.
class CRleImagesCutter {
public:
    // A null image and a rectangle that is empty or not inside the image are internal errors.
    CRleImagesCutter(Bsl::CPtr<const Image::IImage> source, const Bsl::CArray<Bsl::CRect>& rects);

    // Appends one image for each rectangle, in their order and in their own coordinates.
    void Cut(Bsl::CArray<CRLEImage>& images) const;

private:
    Bsl::CPtr<const Image::IImage> source;
    Bsl::CFastArray<Bsl::CRect, 32> rects;
    Bsl::CRect boundingRect;
    // The rectangles' indices in the order in which the pass meets them.
    Bsl::CFastArray<int, 32> indicesByTop;

    void createImages(Bsl::CArray<CRLEImage>& images) const;
};
