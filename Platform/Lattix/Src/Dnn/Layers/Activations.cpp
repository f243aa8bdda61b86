/*
 * Implements the layers that keep the shape of their single input and compute new values for it:
 * batch normalization with fixed parameters, three activations and softmax. Reshape checks the
 * input and passes its description on, and RunOnce then relies on those checks while it fills the
 * output blob. Parameters arrive through setters or from an archive, and both ways apply the same
 * conditions to them. All but softmax compute each output value from the input value at the same
 * place, whereas softmax ties together the values of a group.
 */
#include "LayerTools.h"

#include <algorithm>

namespace Lattix {

using namespace Bsl;
using Layers::Values;

namespace {

const auto normalizationRegistration = RegisterLayer<CBatchNormalizationLayer>("Lattix.BatchNormalization");
const auto reluRegistration = RegisterLayer<CReLULayer>("Lattix.ReLU");
const auto leakyReluRegistration = RegisterLayer<CLeakyReLULayer>("Lattix.LeakyReLU");
const auto sigmoidRegistration = RegisterLayer<CSigmoidLayer>("Lattix.Sigmoid");
const auto softmaxRegistration = RegisterLayer<CSoftmaxLayer>("Lattix.Softmax");

// Applies the function to every value of the single input.
template<class Function>
void transform(const CDnnBlob& input, const CDnnBlob& output, Function function)
{
    const float* from = Values(input);
    std::transform(from, from + input.GetDataSize(), Values(output), function);
}

} // namespace

CBatchNormalizationLayer::CBatchNormalizationLayer(IMathEngine& engine) :
    CBaseLayer(engine, "BatchNormalization", false)
{}

void CBatchNormalizationLayer::SetFinalParams(CArray<float> newScale, CArray<float> newShift)
{
    // Checked before either array is moved, so a mismatch leaves the old pair in place. RunOnce
    // indexes both arrays with the same channel number.
    Require(newScale.Size() == newShift.Size(), "the batch normalization has {} scales and {} shifts", newScale.Size(),
        newShift.Size());
    scale = std::move(newScale);
    shift = std::move(newShift);
}

void CBatchNormalizationLayer::Reshape()
{
    CheckSingleInput();
    Require(inputDescs[0].Channels() == scale.Size(), "the batch normalization \"{}\" of {} channels reads {}",
        GetName(), scale.Size(), inputDescs[0].Channels());
    outputDescs.Add(inputDescs[0]);
}

void CBatchNormalizationLayer::RunOnce()
{
    const float* from = Values(*inputBlobs[0]);
    float* to = Values(*outputBlobs[0]);
    const int channels = scale.Size();
    for (int index = 0; index < inputBlobs[0]->GetDataSize(); ++index) {
        // Channels vary fastest in a blob, so the remainder is the channel: with 3 channels, index
        // 7 is channel 1 of the third pixel. Reshape has made sure that the scales are as many as
        // the channels.
        const int channel = index % channels;
        to[index] = from[index] * scale[channel] + shift[channel];
    }
}

// One function both reads and writes, so the order of the calls is the archive's format: version,
// base class, own fields. Changing it would make stored layers unreadable.
void CBatchNormalizationLayer::Serialize(CArchive& archive)
{
    archive.SerializeVersion(0);
    CBaseLayer::Serialize(archive);
    archive.Serialize(scale, shift);
    // Loading fills the arrays without SetFinalParams, so its condition is tested again here.
    archive.Check(scale.Size() == shift.Size(), "the batch normalization has {} scales and {} shifts", scale.Size(),
        shift.Size());
}

CReLULayer::CReLULayer(IMathEngine& engine) : CBaseLayer(engine, "ReLU", false) {}

void CReLULayer::SetUpperThreshold(float threshold)
{
    // NaN fails this comparison too and is refused, while zero is accepted.
    Require(threshold >= 0, "the upper threshold {} of ReLU is negative", threshold);
    upperThreshold = threshold;
}

void CReLULayer::Reshape()
{
    CheckSingleInput();
    outputDescs.Add(inputDescs[0]);
}

void CReLULayer::RunOnce()
{
    // Built anew on each run, so a changed threshold takes effect without a reshape; the output's
    // shape does not depend on it.
    const CActivationDesc activation{TActivationFunction::ReLU, upperThreshold};
    transform(*inputBlobs[0], *outputBlobs[0], [&](float x) { return Layers::Activate(activation, x); });
}

void CReLULayer::Serialize(CArchive& archive)
{
    archive.SerializeVersion(0);
    CBaseLayer::Serialize(archive);
    archive.Serialize(upperThreshold);
    archive.Check(upperThreshold >= 0, "the upper threshold {} of ReLU is negative", upperThreshold);
}

CLeakyReLULayer::CLeakyReLULayer(IMathEngine& engine) : CBaseLayer(engine, "LeakyReLU", false) {}

void CLeakyReLULayer::Reshape()
{
    CheckSingleInput();
    outputDescs.Add(inputDescs[0]);
}

void CLeakyReLULayer::RunOnce()
{
    const CActivationDesc activation{TActivationFunction::LeakyReLU, alpha};
    transform(*inputBlobs[0], *outputBlobs[0], [&](float x) { return Layers::Activate(activation, x); });
}

void CLeakyReLULayer::Serialize(CArchive& archive)
{
    archive.SerializeVersion(0);
    CBaseLayer::Serialize(archive);
    archive.Serialize(alpha);
}

CSigmoidLayer::CSigmoidLayer(IMathEngine& engine) : CBaseLayer(engine, "Sigmoid", false) {}

void CSigmoidLayer::Reshape()
{
    CheckSingleInput();
    outputDescs.Add(inputDescs[0]);
}

void CSigmoidLayer::RunOnce()
{
    const CDnnBlob& input = *inputBlobs[0];
    Kernels::ApplySigmoid(Values(input), Values(*outputBlobs[0]), static_cast<std::size_t>(input.GetDataSize()));
}

void CSigmoidLayer::Serialize(CArchive& archive)
{
    archive.SerializeVersion(0);
    CBaseLayer::Serialize(archive);
}

CSoftmaxLayer::CSoftmaxLayer(IMathEngine& engine) : CBaseLayer(engine, "Softmax", false) {}

void CSoftmaxLayer::Reshape()
{
    CheckSingleInput();
    outputDescs.Add(inputDescs[0]);
}

void CSoftmaxLayer::RunOnce()
{
    const CDnnBlob& input = *inputBlobs[0];
    // The number of neighbouring values that will sum to one. For an object of 2 x 2 pixels and 3
    // channels it is 3 by channel, giving four groups, or 12 for the whole object.
    const int group = area == NA_Channel ? input.DimSize(BD_Channels) : input.GetObjectSize();
    const float* from = Values(input);
    float* to = Values(*outputBlobs[0]);
    for (int start = 0; start < input.GetDataSize(); start += group) {
        // The largest value goes first, so that no exponent overflows.
        const float largest = *std::max_element(from + start, from + start + group);
        // For finite inputs the largest value contributes exp(0) = 1, so the sum is at least 1 and
        // the division below is never by zero. Inputs 1, 2, 3 become about 0.135, 0.368, 1 with
        // the sum 1.503, and then 0.090, 0.245, 0.665.
        float sum = 0;
        for (int index = start; index < start + group; ++index) {
            to[index] = std::exp(from[index] - largest);
            sum += to[index];
        }
        for (int index = start; index < start + group; ++index) {
            to[index] /= sum;
        }
    }
}

void CSoftmaxLayer::Serialize(CArchive& archive)
{
    archive.SerializeVersion(0);
    CBaseLayer::Serialize(archive);
    // Read as a number first: a value outside the enumeration must not become one.
    int areaValue = area;
    archive.SerializeSmallValue(areaValue);
    archive.Check(areaValue == NA_ObjectSize || areaValue == NA_Channel, "the softmax area {} is unknown", areaValue);
    // Cast only after the check. When storing, this puts back the value that area already had.
    area = static_cast<TNormalizationArea>(areaValue);
}

} // namespace Lattix
