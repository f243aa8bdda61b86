#pragma once

#include "CnnInputLayer.h"
#include "CnnLayer.h"
#include "CnnOutputLayer.h"

#include <Folion/ImageModels/ImageClassifierBody.h>

namespace Folion {

// The body that runs the module's own network, one image at a time, on images of InputImageSize, margins included:
// the input layer over the image's strokes, the hidden layers in order, and the output layer.
class CCNNBasedRleImageClassifierBody : public IImageClassifierBody {
public:
    // Empty, and not valid until it is read.
    CCNNBasedRleImageClassifierBody();
    // Copies the layers' weights, shares the hidden layers. The network must be valid.
    CCNNBasedRleImageClassifierBody(CSize inputImageSize, const CNN::CInputLayer& inputLayer,
        const CArray<CPtr<CNN::ILayer>>& hiddenLayers, const CNN::COutputLayer& outputLayer);
    ~CCNNBasedRleImageClassifierBody() override;

    CSize GetInputImageSize() const { return inputImageSize; }

    // Exactly one sample of one image.
    void EstimateProbabilities(
        const CPointerArray<CArray<CPtr<const Image::IImage>>>& samples, CArray<CFloatVector>& result) const override;
    // Any number of images, one after the other.
    void EstimateProbabilities(const CArray<CRleImageWithPadding>& images, CArray<CFloatVector>& result) const override;
    bool IsValid() const override { return !findFault(); }
    int GetBatchSize() const override { return 1; }

    void Serialize(CArchive& archive) override;
    void DoStore(CXMLElement& element) const override;
    void DoLoad(const CXMLElement& element) override;

private:
    CSize inputImageSize;
    std::unique_ptr<CNN::CInputLayer> inputLayer;
    CArray<CPtr<CNN::ILayer>> hiddenLayers;
    std::unique_ptr<CNN::COutputLayer> outputLayer;

    CFault findFault() const;
    CFloatVector finish(CMatrix3 convolutions) const;
};

} // namespace Folion
