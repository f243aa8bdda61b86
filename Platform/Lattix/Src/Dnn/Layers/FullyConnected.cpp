/*
 * Treats each object of the input as one flat vector, multiplies it by the weights, adds the
 * optional free terms and applies the activation, all through the packed convolution kernel. The
 * plain weights and free terms are the lasting state; `packed` is a form derived from them, built
 * by RunOnce when it is missing. Code that changes the weights, free terms, element count or
 * activation must therefore reset `packed`, or the next run would still use the old values. The
 * setters do not compare sizes with each other; Reshape does that once the input is known.
 */
#include "../Kernels/Convolution.h"
#include "LayerTools.h"

#include <Lattix/DnnConv.h>

namespace Lattix {

using namespace Bsl;
using Layers::Values;

namespace {

const auto registration = RegisterLayer<CFullyConnectedLayer>("Lattix.FullyConnected");

} // namespace

CFullyConnectedLayer::CFullyConnectedLayer(IMathEngine& engine) : CBaseLayer(engine, "FullyConnected", true) {}

CFullyConnectedLayer::~CFullyConnectedLayer() = default;

void CFullyConnectedLayer::SetNumberOfElements(int value)
{
    Layers::RequireAtLeast(value, 1, "number of elements");
    elementsCount = value;
    packed.reset();
    ForceReshape();
}

void CFullyConnectedLayer::SetWeightsData(CArray<float> values)
{
    weights = std::move(values);
    packed.reset();
    ForceReshape();
}

void CFullyConnectedLayer::SetFreeTermData(CArray<float> values)
{
    freeTerm = std::move(values);
    packed.reset();
    ForceReshape();
}

void CFullyConnectedLayer::SetActivation(const CActivationDesc& value)
{
    activation = value;
    // The activation is baked into the packed form, but the output shape does not depend on it, so
    // no reshape is forced.
    packed.reset();
}

void CFullyConnectedLayer::ApplyBatchNormalization(const CBatchNormalizationLayer& normalization)
{
    // Folding rests on scale * (w * x + b) + shift = (scale * w) * x + (scale * b + shift), which
    // fails once an activation stands in between.
    Require(activation.Type == TActivationFunction::None, "the layer \"{}\" applies an activation already", GetName());
    const CArray<float>& scale = normalization.GetScale();
    Require(scale.Size() == elementsCount && weights.Size() % elementsCount == 0,
        "the batch normalization of {} channels follows the layer \"{}\" of {} elements", scale.Size(), GetName(),
        elementsCount);
    // The shifts need free terms to be added to, so absent ones become zeros first.
    if (freeTerm.IsEmpty()) {
        freeTerm = CArray<float>(elementsCount, 0.F);
    }
    // Weights lie element after element: 6 weights for 2 elements give 3 per element, so indices 0
    // to 2 take scale[0] and 3 to 5 take scale[1].
    const int perElement = weights.Size() / elementsCount;
    for (int index = 0; index < weights.Size(); ++index) {
        weights[index] *= scale[index / perElement];
    }
    for (int element = 0; element < elementsCount; ++element) {
        freeTerm[element] = freeTerm[element] * scale[element] + normalization.GetShift()[element];
    }
    packed.reset();
}

void CFullyConnectedLayer::Reshape()
{
    CheckSingleInput();
    const CBlobDesc& input = inputDescs[0];
    // Computed in 64 bits, since the product of two ints may not fit an int.
    const std::int64_t expected = static_cast<std::int64_t>(input.ObjectSize()) * elementsCount;
    Require(weights.Size() == expected, "the layer \"{}\" holds {} weights where objects of {} need {}", GetName(),
        weights.Size(), input.ObjectSize(), expected);
    Require(freeTerm.IsEmpty() || freeTerm.Size() == elementsCount,
        "the layer \"{}\" has {} free terms for {} elements", GetName(), freeTerm.Size(), elementsCount);
    CBlobDesc output = input;
    for (const TBlobDim dim : {BD_Height, BD_Width, BD_Depth}) {
        output.SetDimSize(dim, 1);
    }
    output.SetDimSize(BD_Channels, elementsCount);
    outputDescs.Add(output);
}

void CFullyConnectedLayer::RunOnce()
{
    const CBlobDesc& input = inputDescs[0];
    if (packed == nullptr || packed->Params().InputChannels != input.ObjectSize()) {
        // A 1 x 1 convolution whose pixels are the objects.
        Kernels::CConvParams params;
        params.InputChannels = input.ObjectSize();
        params.FilterCount = elementsCount;
        params.Activation = activation;
        packed = std::make_unique<Kernels::CPackedConv>(
            params, weights.GetPtr(), freeTerm.IsEmpty() ? nullptr : freeTerm.GetPtr());
    }
    packed->Run(MathEngine(), Values(*inputBlobs[0]), 1, input.ObjectCount(), nullptr, Values(*outputBlobs[0]));
}

void CFullyConnectedLayer::Serialize(CArchive& archive)
{
    archive.SerializeVersion(0);
    CBaseLayer::Serialize(archive);
    archive.Serialize(elementsCount, weights, freeTerm);
    Layers::SerializeActivation(archive, activation);
    if (archive.IsLoading()) {
        // Must come before the next check, whose remainder divides by the count.
        Layers::CheckAtLeast(archive, elementsCount, 1, "number of elements");
        archive.Check(weights.Size() % elementsCount == 0 && (freeTerm.IsEmpty() || freeTerm.Size() == elementsCount),
            "the layer \"{}\" holds {} weights and {} free terms for {} elements", GetName(), weights.Size(),
            freeTerm.Size(), elementsCount);
        packed.reset();
    }
}

} // namespace Lattix
