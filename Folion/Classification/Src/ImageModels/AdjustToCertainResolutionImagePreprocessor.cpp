/*
 * Turns an image gray and stretches it to a target that findTarget picks from its size and
 * resolution. The target is either destResolution itself or a slightly lower resolution at which
 * one side fills whole network tiles. Preprocess does the work in that order and hands the
 * converter to the stretch. The archive form also carries the reduction percent from version 1 on.
 */
#include "AdjustToCertainResolutionImagePreprocessor.h"
#include "PreprocessorTools.h"

#include <Toolset/ImageWrapper.h>

#include <ModelXml.h>

namespace Folion {

namespace {

const auto registration =
    RegisterClass<CAdjustToCertainResolutionImagePreprocessor>(L"Folion.AdjustResolutionImagePreprocessor");

constexpr int CurrentVersion = 1;

// ceil(numerator / denominator) for a numerator of 0 or more and a positive denominator.
int ceilRatio(std::int64_t numerator, std::int64_t denominator)
{
    return CheckedInt((numerator + denominator - 1) / denominator);
}

} // namespace

// The resolutions r1 and r2 at which the height or the width would be whole tiles are the fractions adjH x r / h
// and adjW x r / w; they are compared exactly, in 64-bit products.
CAdjustToCertainResolutionImagePreprocessor::CTarget CAdjustToCertainResolutionImagePreprocessor::findTarget(
    CSize size, int resolution) const
{
    const int d = destResolution;
    const CSize scaled{ScaledSide(size.Width, d, resolution), ScaledSide(size.Height, d, resolution)};
    if (reductionPercent == 0) {
        return {scaled, d};
    }
    Require(netInputSize.Width >= 1 && netInputSize.Height >= 1, "the network input size {} x {} is not 1 x 1 or more",
        netInputSize.Width, netInputSize.Height);
    Require(size.Width >= 1 && size.Height >= 1, "an image of {} x {} has no resolution to adjust", size.Width,
        size.Height);
    // Whole tiles that fit at the full resolution, rounded down. Only the side with more tiles is
    // cut to whole tiles, or both sides on a tie. The cut values never exceed the scaled sides, so
    // the later casts to int lose nothing.
    const int columnTiles = scaled.Width / netInputSize.Width;
    const int rowTiles = scaled.Height / netInputSize.Height;
    const std::int64_t adjustedHeight = rowTiles >= columnTiles ? rowTiles * netInputSize.Height : scaled.Height;
    const std::int64_t adjustedWidth = columnTiles >= rowTiles ? columnTiles * netInputSize.Width : scaled.Width;
    // r x 100 > (100 - P) x D, for r = numerator / denominator.
    const auto isAboveMinimum = [&](std::int64_t numerator, std::int64_t denominator) {
        // Multiplied out so that no division rounds the comparison. The test is strict: a
        // resolution exactly P percent below D is not taken.
        return CheckedProduct(numerator, 100) > CheckedProduct(CheckedProduct(100 - reductionPercent, d), denominator);
    };
    CTarget target{scaled, d};
    // Takes the lower of the two resolutions. With tiles of 416 x 416, D = 100 and P = 25, an
    // image of 900 x 1800 at 200 dpi scales to 450 x 900, which is 1 by 2 tiles. The height
    // becomes 832, its ratio 832 x 200 / 1800 = 92.4 is above 75, and the target is 416 x 832 at
    // 93.
    if (adjustedHeight * size.Width < adjustedWidth * size.Height) {
        if (isAboveMinimum(CheckedProduct(adjustedHeight, resolution), size.Height)) {
            target = {{ceilRatio(adjustedHeight * size.Width, size.Height), static_cast<int>(adjustedHeight)},
                ceilRatio(CheckedProduct(adjustedHeight, resolution), size.Height)};
        }
    } else if (isAboveMinimum(CheckedProduct(adjustedWidth, resolution), size.Width)) {
        target = {{static_cast<int>(adjustedWidth), ceilRatio(adjustedWidth * size.Height, size.Width)},
            ceilRatio(CheckedProduct(adjustedWidth, resolution), size.Width)};
    }
    // Rounding the resolution up keeps an adjusted target above the minimum, and D itself meets it
    // for any percent above 0, so only a negative percent can fail here.
    Require(CheckedProduct(target.Resolution, 100) >= CheckedProduct(100 - reductionPercent, d),
        "the resolution {} is more than {} percent below {}", target.Resolution, reductionPercent, d);
    return target;
}

CPtr<const Image::IImage> CAdjustToCertainResolutionImagePreprocessor::Preprocess(
    const Image::IImage* image, Image::ICompoundCoordinatesConverter* converter) const
{
    Require(destResolution >= 1, "the resolution {} to bring images to is below 1", destResolution);
    const CPtr<const Image::IImage> gray = GrayImageOf(image);
    const CTarget target = findTarget(gray->GetInfo().Size(), gray->GetInfo().Resolution());
    return StretchImage(gray, target.Size, target.Resolution, target.Resolution, converter);
}

void CAdjustToCertainResolutionImagePreprocessor::Serialize(CArchive& archive)
{
    const int version = archive.SerializeVersion(CurrentVersion);
    archive.Serialize(destResolution);
    if (version >= 1) {
        archive.Serialize(reductionPercent);
    } else {
        // Version 0 has no percent. It is assigned here because the object being read into may
        // hold another value.
        reductionPercent = 25;
    }
}

void CAdjustToCertainResolutionImagePreprocessor::DoStore(CXMLElement& element) const
{
    SetAttributeValue(element, L"DestResolution", destResolution);
}

void CAdjustToCertainResolutionImagePreprocessor::DoLoad(const CXMLElement& element)
{
    // Without the attribute the present resolution stays.
    destResolution = OptionalAttribute(element, L"DestResolution", destResolution);
}

} // namespace Folion
