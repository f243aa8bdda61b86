/*
 * Implements a network layer that replaces each object's probabilities with zeros and ones chosen
 * by a graph-cut binarizer. Lambda arrives from the settings or an archive, and both the reshape
 * and the run refuse a negative one. A run copies the input to host memory, binarizes object after
 * object in place and copies the whole batch to the output blob.
 */
#include "SplitModelPredictionsBinarizationLayer.h"

#include <Basalt/Archive.h>
#include <Toolset/GraphCutBinarizer.h>
#include <Toolset/XmlTools.h>

#include <cmath>

namespace Folion {

using namespace Lattix;

namespace {

constexpr const char* Source = "SplitModelPredictionsBinarizationLayer";
constexpr int WindowLength = 128;

const auto registration =
    RegisterLayer<CBinarizeSplitModelPredictionsLayer>("Folion.BinarizeSplitModelPredictionsLayer");

} // namespace

CBinarizeSplitModelPredictionsLayer::CBinarizeSplitModelPredictionsLayer(IMathEngine& engine) :
    CBaseLayer(engine, "BinarizeSplitModelPredictionsLayer", false)
{}

void CBinarizeSplitModelPredictionsLayer::InitializeFromSettings(
    const CUnicodeString& layerName, const CDnnSettingsReader& reader)
{
    Require(reader.HasNetworkLayerParam(layerName, L"Params", L"Lambda"),
        {Source, 88, "the layer \"{}\" has no setting Lambda"}, layerName);
    const CUnicodeString text = reader.GetNetworkLayerParamString(layerName, L"Params", L"Lambda", L"");
    double number = 0;
    int value = 0;
    if (!Value(text, number) || std::isnan(number) || !StringToQuality(text, value)) {
        ThrowCheckError(ERR_INVALID_STRING_VALUE, text, "the Lambda \"{}\" is not a number", {text});
    }
    // The check is made on the local value, so a refused setting leaves the layer's lambda as it
    // was.
    Require(value >= 0, {Source, 90, "the Lambda {} is negative"}, value);
    lambda = value;
}

void CBinarizeSplitModelPredictionsLayer::Reshape()
{
    // The initial lambda is negative, so a layer that was never given one stops here.
    Require(lambda >= 0, {Source, 31, "the Lambda {} is negative"}, lambda);
    CheckInputs();
    CheckOutputs();
    Require(GetInputCount() == 1 && GetOutputCount() == 1, {Source, 35, "the layer has {} inputs and {} outputs"},
        GetInputCount(), GetOutputCount());
    outputDescs.Add(inputDescs[0]);
}

void CBinarizeSplitModelPredictionsLayer::RunOnce()
{
    Require(lambda >= 0, {Source, 42, "the Lambda {} is negative"}, lambda);
    const CDnnBlob& input = *inputBlobs[0];
    const int size = input.GetObjectSize();
    const CGraphCutBinarizer binarizer(lambda, WindowLength);
    std::vector<float> values(input.GetDataSize());
    input.CopyTo(values);
    CArray<int> scores(size);
    for (int object = 0; object < input.GetObjectCount(); ++object) {
        // Objects lie one after another, and each is binarized alone, so smoothing does not cross
        // from one to the next.
        float* objectValues = values.data() + static_cast<std::ptrdiff_t>(object) * size;
        for (int index = 0; index < size; ++index) {
            // A value far outside 0..1 gives a score that the binarizer refuses, never an undefined conversion.
            scores[index] = SaturateToInt(static_cast<double>(objectValues[index]) * 1024);
        }
        const CDynamicBitSet on = binarizer.Binarize(scores);
        for (int index = 0; index < size; ++index) {
            objectValues[index] = on.Has(index) ? 1.F : 0.F;
        }
    }
    outputBlobs[0]->CopyFrom(values);
}

void CBinarizeSplitModelPredictionsLayer::Serialize(CArchive& archive)
{
    // Storing an unset lambda is refused, while loading may start from one because the value is
    // replaced below.
    Require(archive.IsLoading() || lambda >= 0, {Source, 76, "the Lambda {} is negative"}, lambda);
    archive.SerializeAnyVersion(1001);
    CBaseLayer::Serialize(archive);
    archive.Serialize(lambda);
}

} // namespace Folion
