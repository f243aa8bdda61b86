#pragma once

#include <Folion/ImageModels/ImagePreprocessor.h>

namespace Folion {

// Brings an image to gray at DestResolution. With a ReductionPercent above 0 it may take a lower resolution, down to
// that many percent below, at which one side becomes a whole number of network tiles of NetInputWidth x
// NetInputHeight. The tile size is no part of the stored forms: the model that holds the preprocessor sets it.
class CAdjustToCertainResolutionImagePreprocessor : public IImagePreprocessor {
public:
    int GetDestResolution() const override { return destResolution; }
    int GetReductionPercent() const { return reductionPercent; }
    void SetNetInputSize(CSize size) { netInputSize = size; }
    CSize GetNetInputSize() const { return netInputSize; }

    CPtr<const Image::IImage> Preprocess(
        const Image::IImage* image, Image::ICompoundCoordinatesConverter* converter) const override;

    void Serialize(CArchive& archive) override;
    void DoStore(CXMLElement& element) const override;
    void DoLoad(const CXMLElement& element) override;

private:
    int destResolution = 100;
    int reductionPercent = 25;
    CSize netInputSize{416, 416};

    struct CTarget {
        CSize Size;
        int Resolution;
    };
    CTarget findTarget(CSize size, int resolution) const;
};

} // namespace Folion
