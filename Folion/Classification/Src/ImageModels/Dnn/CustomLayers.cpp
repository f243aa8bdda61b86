#include "CustomLayers.h"

#include <Basalt/Archive.h>

namespace Folion {

using namespace Lattix;

namespace {

const auto convertRegistration =
    RegisterLayer<CConvertSplitModelPredictionsToImageLayer>("Folion.ConvertSplitModelPredictionsToImageLayer");
const auto logitRegistration =
    RegisterLayer<CDifferentiableBinarizationLogitLayer>("Folion.DifferentiableBinarizationLogit");

constexpr float LogitFactor = 50;

} // namespace

CConvertSplitModelPredictionsToImageLayer::CConvertSplitModelPredictionsToImageLayer(IMathEngine& engine) :
    CBaseLayer(engine, "ConvertSplitModelPredictionsToImageLayer", false)
{}

void CConvertSplitModelPredictionsToImageLayer::Reshape()
{
    CheckInputs();
    CheckOutputs();
    Require(GetInputCount() == 4 && GetOutputCount() == 1, "the layer \"{}\" has {} inputs and {} outputs, not 4 and 1",
        GetName(), GetInputCount(), GetOutputCount());
    const int height = inputDescs[0].ObjectSize();
    const int width = inputDescs[1].ObjectSize();
    Require(inputDescs[2].ObjectSize() == height && inputDescs[3].ObjectSize() == width,
        "the layer \"{}\" reads rows of {} and {} and columns of {} and {}", GetName(), height,
        inputDescs[2].ObjectSize(), width, inputDescs[3].ObjectSize());
    for (const CBlobDesc& input : inputDescs) {
        Require(input.ObjectCount() == inputDescs[0].ObjectCount(), "the inputs of \"{}\" hold {} and {} objects",
            GetName(), inputDescs[0].ObjectCount(), input.ObjectCount());
    }
    CBlobDesc output = inputDescs[0];
    output.SetDimSize(Lattix::BD_Height, height);
    output.SetDimSize(Lattix::BD_Width, width);
    output.SetDimSize(Lattix::BD_Channels, 4);
    outputDescs.Add(output);
}

void CConvertSplitModelPredictionsToImageLayer::RunOnce()
{
    const int height = inputDescs[0].ObjectSize();
    const int width = inputDescs[1].ObjectSize();
    const int objects = inputDescs[0].ObjectCount();
    std::vector<float> inputs[4];
    for (int index = 0; index < 4; ++index) {
        inputs[index].resize(inputBlobs[index]->GetDataSize());
        inputBlobs[index]->CopyTo(inputs[index]);
    }
    std::vector<float> image(outputBlobs[0]->GetDataSize());
    auto pixel = image.begin();
    for (int object = 0; object < objects; ++object) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                *pixel++ = inputs[0][object * height + y];
                *pixel++ = inputs[1][object * width + x];
                *pixel++ = inputs[2][object * height + y];
                *pixel++ = inputs[3][object * width + x];
            }
        }
    }
    outputBlobs[0]->CopyFrom(image);
}

void CConvertSplitModelPredictionsToImageLayer::Serialize(CArchive& archive)
{
    CBaseLayer::Serialize(archive);
}

CDifferentiableBinarizationLogitLayer::CDifferentiableBinarizationLogitLayer(IMathEngine& engine) :
    CEltwiseBaseLayer(engine, "DifferentiableBinarizationLogit"), factor(engine, 1)
{}

void CDifferentiableBinarizationLogitLayer::initialize()
{
    MathEngine().VectorFill(factor.Handle(), LogitFactor, 1);
    isInitialized = true;
}

void CDifferentiableBinarizationLogitLayer::InitializeFromSettings(const CUnicodeString&, const CDnnSettingsReader&)
{
    Require(!isInitialized, "the layer \"{}\" is initialized already", GetName());
    initialize();
}

void CDifferentiableBinarizationLogitLayer::Serialize(CArchive& archive)
{
    Require(archive.IsLoading() || isInitialized, "the layer \"{}\" is stored before it is initialized", GetName());
    CEltwiseBaseLayer::Serialize(archive);
    initialize();
}

void CDifferentiableBinarizationLogitLayer::RunOnce()
{
    Require(isInitialized, "the layer \"{}\" runs before it is initialized", GetName());
    Require(GetInputCount() == 2, "the layer \"{}\" has {} inputs, not 2", GetName(), GetInputCount());
    const int size = outputBlobs[0]->GetDataSize();
    const CFloatHandle output = outputBlobs[0]->GetData();
    MathEngine().VectorSub(inputBlobs[0]->GetData(), inputBlobs[1]->GetData(), output, size);
    MathEngine().VectorMultiply(output, output, size, factor.Handle());
}

void CDifferentiableBinarizationLogitLayer::BackwardOnce()
{
    const int size = outputBlobs[0]->GetDataSize();
    Require(outputDiffBlobs.Size() == 1 && inputDiffBlobs.Size() == 2 && inputBlobs.Size() == 2,
        "the layer \"{}\" has {} output and {} input gradients", GetName(), outputDiffBlobs.Size(),
        inputDiffBlobs.Size());
    for (const CPtr<CDnnBlob>& blob :
        {inputBlobs[0], inputBlobs[1], inputDiffBlobs[0], inputDiffBlobs[1], outputDiffBlobs[0]}) {
        Require(blob->GetDataSize() == size, "the layer \"{}\" has a blob of {} values where {} are needed", GetName(),
            blob->GetDataSize(), size);
    }
    MathEngine().VectorMultiply(outputDiffBlobs[0]->GetData(), inputDiffBlobs[0]->GetData(), size, factor.Handle());
    MathEngine().VectorFill(inputDiffBlobs[1]->GetData(), 0, size);
    MathEngine().VectorSub(
        inputDiffBlobs[1]->GetData(), inputDiffBlobs[0]->GetData(), inputDiffBlobs[1]->GetData(), size);
}

} // namespace Folion
