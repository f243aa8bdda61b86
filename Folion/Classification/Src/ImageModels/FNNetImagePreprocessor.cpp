/*
 * Prepares an image for a network in three steps, each measured from the result of the one before:
 * a gray image, a stretch worked out from its resolution, and a white margin worked out from the
 * stretched size. The stretch and the padding both receive the converter, in the order in which
 * they change the coordinates.
 */
#include "PreprocessorTools.h"

#include <Folion/ImageModels/ImagePreprocessor.h>
#include <Toolset/ImageWrapper.h>

namespace Folion {

namespace {

constexpr int Resolution = 50;
// The network takes sides that are multiples of this.
constexpr int SideStep = 64;

int paddingTo(int side)
{
    // Adding 63 before the division rounds up: a side of 413 gives 476 / 64 * 64 = 448, so 35
    // pixels are added, while a side of 448 gets none.
    const int padded = (side + SideStep - 1) / SideStep * SideStep;
    return std::max(padded - side, 0);
}

} // namespace

// Gray at 50 dpi, padded white on the right and at the bottom to multiples of 64.
class CFNNetImagePreprocessor : public IImagePreprocessor {
public:
    int GetDestResolution() const override { return Resolution; }

    CPtr<const Image::IImage> Preprocess(
        const Image::IImage* image, Image::ICompoundCoordinatesConverter* converter) const override
    {
        const CPtr<const Image::IImage> gray = GrayImageOf(image);
        const Image::CImageInfo& info = gray->GetInfo();
        const CSize size{ScaledSide(info.Width, Resolution, info.Resolution()),
            ScaledSide(info.Height, Resolution, info.Resolution())};
        const CPtr<Image::IImage> stretched = StretchImage(gray, size, Resolution, Resolution, converter);
        // The size is read back from the stretched image, so the margins fit what was really
        // produced.
        const CSize stretchedSize = stretched->GetInfo().Size();
        return PadImage(stretched, 0, 0, paddingTo(stretchedSize.Width), paddingTo(stretchedSize.Height),
            Image::WhiteColor, converter);
    }

    // The class has no fields, so the version is the whole record.
    void Serialize(CArchive& archive) override { archive.SerializeVersion(0); }
    void DoStore(CXMLElement&) const override {}
    void DoLoad(const CXMLElement&) override {}
};

namespace {

const auto registration = RegisterClass<CFNNetImagePreprocessor>(L"Folion.FNNetImagePreprocessor");

} // namespace

} // namespace Folion
