#include <Folion/ImageModels/ImageSourceBlobFiller.h>

namespace Folion {

namespace {

CSize sizeOf(const Image::IImage* image)
{
    Require(image != nullptr, "the image is null");
    return image->GetInfo().Size();
}

CSize sizeOf(const CRleImageWithPadding& image)
{
    return image.GetPaddedImageSize();
}

// Each image into its object, then background of the first image's size into the rest.
template<class Images, class FillObject, class FillEmpty>
void fillBuffer(
    const Images& images, int channels, Lattix::CDnnBatchBuffer& buffer, FillObject fill, FillEmpty fillEmpty)
{
    Require(!images.IsEmpty(), "no image is given for a batch");
    Require(images.Size() <= buffer.GetObjectCount(), "{} images are given for a batch of {}", images.Size(),
        buffer.GetObjectCount());
    for (int index = 0; index < images.Size(); ++index) {
        const CSize size = sizeOf(images[index]);
        CImageSourceBlobFillerBase::RequireObjectSize(buffer, size.Height, size.Width, channels);
        fill(images[index], index);
    }
    const CSize size = sizeOf(images.First());
    for (int index = images.Size(); index < buffer.GetObjectCount(); ++index) {
        fillEmpty(size.Height, size.Width, index);
    }
}

} // namespace

void CImageSourceBlobFillerBase::RequireObjectSize(
    const Lattix::CDnnBatchBuffer& buffer, int height, int width, int channels)
{
    const std::int64_t size = std::int64_t{height} * width * channels;
    Require(height >= 0 && width >= 0 && channels >= 0 && size == buffer.GetObjectSize(),
        "an object of {} x {} x {} does not fill one of {} floats", height, width, channels, buffer.GetObjectSize());
}

void CImageSourceBlobFillerBase::FillBuffer(
    const CArray<CPtr<const Image::IImage>>& images, int channels, Lattix::CDnnBatchBuffer& buffer) const
{
    fillBuffer(
        images, channels, buffer,
        [&](const CPtr<const Image::IImage>& image, int index) { FillObject(image, channels, buffer, index); },
        [&](int height, int width, int index) { FillEmptyObject(height, width, channels, buffer, index); });
}

void CImageSourceBlobFillerBase::FillBuffer(
    const CArray<CRleImageWithPadding>& images, int channels, Lattix::CDnnBatchBuffer& buffer) const
{
    fillBuffer(
        images, channels, buffer,
        [&](const CRleImageWithPadding& image, int index) { FillObject(image, channels, buffer, index); },
        [&](int height, int width, int index) { FillEmptyObject(height, width, channels, buffer, index); });
}

bool CImageSourceBlobFillerBase::isCompatible(
    const CSize& size, Image::TInternalImageFormat format, const Lattix::CBlobDesc& desc)
{
    return desc.Depth() == 1 && desc.Width() == size.Width && desc.Height() == size.Height
        && ((desc.Channels() == 1 && format != Image::TInternalImageFormat::Color) || desc.Channels() == 3);
}

void CImageSourceBlobFillerBase::copyObject(const Lattix::CDnnBatchBuffer& buffer, Lattix::CDnnBlob& blob, int index)
{
    blob.GetMathEngine().CopyFromHost(blob.GetObjectData(index), buffer.GetData());
}

void CImageSourceBlobFillerBase::FillBlob(const Image::IImage* image, Lattix::CDnnBlob& blob, int index) const
{
    Require(image != nullptr, "the image is null");
    RequireIndex(index, blob.GetObjectCount());
    const Lattix::CBlobDesc& desc = blob.GetDesc();
    Require(isCompatible(image->GetInfo().Size(), image->GetFormat(), desc),
        "an image of {} x {} in format {} does not suit a blob of {} x {} x {} with {} channels",
        image->GetInfo().Width, image->GetInfo().Height, static_cast<int>(image->GetFormat()), desc.Width(),
        desc.Height(), desc.Depth(), desc.Channels());
    Lattix::CDnnBatchBuffer buffer(1, desc.GetDataType(), desc.ObjectSize());
    FillObject(image, desc.Channels(), buffer, 0);
    copyObject(buffer, blob, index);
}

void CImageSourceBlobFillerBase::FillBlob(const CRleImageWithPadding& image, Lattix::CDnnBlob& blob, int index) const
{
    RequireIndex(index, blob.GetObjectCount());
    const Lattix::CBlobDesc& desc = blob.GetDesc();
    const CSize size = image.GetPaddedImageSize();
    Require(isCompatible(size, Image::TInternalImageFormat::Bilevel, desc),
        "a padded image of {} x {} does not suit a blob of {} x {} x {} with {} channels", size.Width, size.Height,
        desc.Width(), desc.Height(), desc.Depth(), desc.Channels());
    Lattix::CDnnBatchBuffer buffer(1, desc.GetDataType(), desc.ObjectSize());
    FillObject(image, desc.Channels(), buffer, 0);
    copyObject(buffer, blob, index);
}

void CImageSourceBlobFillerBase::FillBlobWithEmptyImage(Lattix::CDnnBlob& blob, int index) const
{
    RequireIndex(index, blob.GetObjectCount());
    const Lattix::CBlobDesc& desc = blob.GetDesc();
    Lattix::CDnnBatchBuffer buffer(1, desc.GetDataType(), desc.ObjectSize());
    FillEmptyObject(desc.Height(), desc.Width(), desc.Channels(), buffer, 0);
    copyObject(buffer, blob, index);
}

void CImageSourceBlobFillerBase::FillBlob(const CArray<CPtr<const Image::IImage>>& images, Lattix::CDnnBlob& blob) const
{
    const Lattix::CBlobDesc& desc = blob.GetDesc();
    Lattix::CDnnBatchBuffer buffer(desc.ObjectCount(), desc.GetDataType(), desc.ObjectSize());
    FillBuffer(images, desc.Channels(), buffer);
    blob.CopyFrom(buffer.GetData());
}

void CImageSourceBlobFillerBase::FillBlob(const CArray<CRleImageWithPadding>& images, Lattix::CDnnBlob& blob) const
{
    const Lattix::CBlobDesc& desc = blob.GetDesc();
    Lattix::CDnnBatchBuffer buffer(desc.ObjectCount(), desc.GetDataType(), desc.ObjectSize());
    FillBuffer(images, desc.Channels(), buffer);
    blob.CopyFrom(buffer.GetData());
}

} // namespace Folion
