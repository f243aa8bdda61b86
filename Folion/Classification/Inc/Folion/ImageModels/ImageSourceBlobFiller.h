#pragma once

#include <Folion/ImageModels/RleImageWithPadding.h>
#include <Lattix/DnnWrapper.h>

namespace Folion {

// The base of the module's source-blob fillers, which networks keep with them. A filler writes one image, one padded
// RLE image or a background object into one object of a batch: height x width x channels floats, row by row, the
// channels of a pixel next to each other. Which values stand for white and black is the derived filler's. Fillers
// hold no state that a fill changes, so any number of threads may fill different buffers at once. Every broken
// contract below is an internal error, and nothing is written out of the object.
class BSL_EXPORT CImageSourceBlobFillerBase : public Lattix::IDnnSourceBlobFiller {
public:
    virtual bool IsFormatSupported(Image::TInternalImageFormat format) const = 0;

    // 1 to GetObjectCount images, each of the buffer's object size; the places after the images take background of
    // the first image's size.
    void FillBuffer(
        const CArray<CPtr<const Image::IImage>>& images, int channels, Lattix::CDnnBatchBuffer& buffer) const;
    void FillBuffer(const CArray<CRleImageWithPadding>& images, int channels, Lattix::CDnnBatchBuffer& buffer) const;

    // Object `index` of the blob, whose depth is 1, whose size is the image's and which has 1 channel (not for colour
    // images) or 3.
    void FillBlob(const Image::IImage* image, Lattix::CDnnBlob& blob, int index) const;
    void FillBlob(const CRleImageWithPadding& image, Lattix::CDnnBlob& blob, int index) const;
    void FillBlobWithEmptyImage(Lattix::CDnnBlob& blob, int index) const;
    // The whole blob, from as many images as it has objects or fewer.
    void FillBlob(const CArray<CPtr<const Image::IImage>>& images, Lattix::CDnnBlob& blob) const;
    void FillBlob(const CArray<CRleImageWithPadding>& images, Lattix::CDnnBlob& blob) const;

    // An internal error unless the object holds exactly height x width x channels floats.
    static void RequireObjectSize(const Lattix::CDnnBatchBuffer& buffer, int height, int width, int channels);

protected:
    // The object must hold the image's (padded) width x height x channels floats: FillBlob makes sure of it, and so
    // must any other caller.
    virtual void FillObject(
        const CRleImageWithPadding& image, int channels, Lattix::CDnnBatchBuffer& buffer, int index) const = 0;
    virtual void FillObject(
        const Image::IImage* image, int channels, Lattix::CDnnBatchBuffer& buffer, int index) const = 0;
    virtual void FillEmptyObject(
        int height, int width, int channels, Lattix::CDnnBatchBuffer& buffer, int index) const = 0;

private:
    static bool isCompatible(const CSize& size, Image::TInternalImageFormat format, const Lattix::CBlobDesc& desc);
    static void copyObject(const Lattix::CDnnBatchBuffer& buffer, Lattix::CDnnBlob& blob, int index);
};

} // namespace Folion
