#pragma once

#include <Folion/ImageModels/ImageSourceBlobFiller.h>

namespace Folion {

// Every pixel as one float per channel in [-1, 1]. With the flag set white is +1 and black -1; clear, the reverse.
// Gray bytes count darkness and colour bytes light, so white is the same value in every format.
class CSimpleImageSourceBlobFiller : public CImageSourceBlobFillerBase {
public:
    bool IsWhitePositive() const { return isWhitePositive; }
    void SetWhitePositive(bool value) { isWhitePositive = value; }

    bool IsFormatSupported(Image::TInternalImageFormat) const override { return true; }
    // A colour image needs 3 channels.
    void FillObject(
        const Image::IImage* image, int channels, Lattix::CDnnBatchBuffer& buffer, int index) const override;
    void FillObject(
        const CRleImageWithPadding& image, int channels, Lattix::CDnnBatchBuffer& buffer, int index) const override;
    void FillEmptyObject(
        int height, int width, int channels, Lattix::CDnnBatchBuffer& buffer, int index) const override;

    void Serialize(CArchive& archive) override;

private:
    bool isWhitePositive = false;

    float white() const { return isWhitePositive ? 1.F : -1.F; }
};

// For networks that read bilevel images in run-length form: a header of four words (entries count, height, width,
// 0), then every stroke and line end as one 32-bit word, start in the low half. Always one channel. A record that
// does not fit its object is an internal error.
class CRleSourceBlobFiller : public CImageSourceBlobFillerBase {
public:
    static constexpr std::uint32_t LineEndWord = 0xFFFF7FFF;

    bool IsFormatSupported(Image::TInternalImageFormat format) const override
    {
        return format == Image::TInternalImageFormat::Bilevel;
    }
    void FillObject(
        const Image::IImage* image, int channels, Lattix::CDnnBatchBuffer& buffer, int index) const override;
    void FillObject(
        const CRleImageWithPadding& image, int channels, Lattix::CDnnBatchBuffer& buffer, int index) const override;
    void FillEmptyObject(
        int height, int width, int channels, Lattix::CDnnBatchBuffer& buffer, int index) const override;

    void Serialize(CArchive& archive) override;
};

// For detectors of the darknet kind: floats in 0..1, white 1 and black 0. Padded RLE images are not taken.
class CDarknetDetectorDataFiller : public CImageSourceBlobFillerBase {
public:
    bool IsFormatSupported(Image::TInternalImageFormat format) const override
    {
        return static_cast<unsigned>(format) <= static_cast<unsigned>(Image::TInternalImageFormat::Color);
    }
    void FillObject(
        const Image::IImage* image, int channels, Lattix::CDnnBatchBuffer& buffer, int index) const override;
    void FillObject(
        const CRleImageWithPadding& image, int channels, Lattix::CDnnBatchBuffer& buffer, int index) const override;
    void FillEmptyObject(
        int height, int width, int channels, Lattix::CDnnBatchBuffer& buffer, int index) const override;

    void Serialize(CArchive& archive) override;
};

} // namespace Folion
