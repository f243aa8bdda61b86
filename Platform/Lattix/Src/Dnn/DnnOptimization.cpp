#include <Lattix/DnnConv.h>
#include <Lattix/DnnOptimization.h>

namespace Lattix {

using namespace Bsl;

namespace {

struct CReader {
    CBaseLayer* Layer;
    int InputNumber;
    int OutputNumber;
};

// Every input of the network that reads an output of the named layer, whichever output it reads: a layer that is
// replaced must leave no reader behind, not even one of an output that it lacks.
std::vector<CReader> readersOf(const CDnn& dnn, const char* name)
{
    CArray<const char*> names;
    dnn.GetLayerList(names);
    std::vector<CReader> readers;
    for (const char* readerName : names) {
        CBaseLayer* reader = dnn.GetLayer(readerName);
        for (int number = 0; number < reader->GetInputCount(); ++number) {
            if (std::string_view(reader->GetInputName(number)) == name) {
                readers.push_back({reader, number, reader->GetInputOutputNumber(number)});
            }
        }
    }
    return readers;
}

bool readFirstOutput(const std::vector<CReader>& readers)
{
    return std::ranges::all_of(readers, [](const CReader& reader) { return reader.OutputNumber == 0; });
}

// The one layer that reads the single output of the producer, and that through one input.
CBaseLayer* soleReader(const CDnn& dnn, const CBaseLayer& producer)
{
    const std::vector<CReader> readers = readersOf(dnn, producer.GetName());
    return producer.GetOutputCount() == 1 && readers.size() == 1 && readFirstOutput(readers) ? readers[0].Layer
                                                                                             : nullptr;
}

// The layer that the single input of the layer reads, when that input is its only reader.
template<class Producer>
Producer* soleProducer(const CDnn& dnn, const CBaseLayer& layer)
{
    if (layer.GetInputCount() != 1 || layer.GetInputOutputNumber(0) != 0 || !dnn.HasLayer(layer.GetInputName(0))) {
        return nullptr;
    }
    auto* producer = dynamic_cast<Producer*>(dnn.GetLayer(layer.GetInputName(0)).Ptr());
    return producer != nullptr && soleReader(dnn, *producer) == &layer ? producer : nullptr;
}

CActivationDesc activationOf(const CBaseLayer& layer)
{
    if (const auto* relu = dynamic_cast<const CReLULayer*>(&layer)) {
        return {TActivationFunction::ReLU, relu->GetUpperThreshold()};
    }
    if (const auto* leaky = dynamic_cast<const CLeakyReLULayer*>(&layer)) {
        return {TActivationFunction::LeakyReLU, leaky->GetAlpha()};
    }
    return {};
}

// Takes the activation into the layer before it, which must apply none yet.
bool fuseActivation(CDnn& dnn, CBaseLayer& activationLayer)
{
    const CActivationDesc activation = activationOf(activationLayer);
    const std::vector<CReader> readers = readersOf(dnn, activationLayer.GetName());
    if (activation.Type == TActivationFunction::None || !readFirstOutput(readers)) {
        return false;
    }
    if (auto* conv = soleProducer<CBaseConvLayer>(dnn, activationLayer);
        conv != nullptr && conv->GetActivation().Type == TActivationFunction::None) {
        conv->SetActivation(activation);
    } else if (auto* full = soleProducer<CFullyConnectedLayer>(dnn, activationLayer);
               full != nullptr && full->GetActivation().Type == TActivationFunction::None) {
        full->SetActivation(activation);
    } else {
        return false;
    }
    const CPtr<CBaseLayer> producer = dnn.GetLayer(activationLayer.GetInputName(0));
    for (const CReader& reader : readers) {
        reader.Layer->Connect(reader.InputNumber, *producer, 0);
    }
    dnn.DeleteLayer(activationLayer);
    return true;
}

bool isPointwise(const CBaseConvLayer& conv)
{
    return dynamic_cast<const CConvLayer*>(&conv) != nullptr && conv.GetFilterHeight() == 1
        && conv.GetFilterWidth() == 1 && conv.GetStrideHeight() == 1 && conv.GetStrideWidth() == 1
        && conv.GetPaddingHeight() == 0 && conv.GetPaddingWidth() == 0;
}

bool hasReLU(const CBaseConvLayer& conv)
{
    return conv.GetActivation().Type == TActivationFunction::ReLU;
}

// Whether the three convolutions hold the weights that a block of their sizes needs: a network is read before its
// weights meet its shapes, and a block that took unfitting parts would store what no block reads.
bool partsFit(const CConvLayer& expansion, const CChannelwiseConvLayer& channelwise, const CConvLayer& projection)
{
    const auto hasFreeTerms = [](const CBaseConvLayer& conv) {
        return conv.GetFreeTermData().IsEmpty() || conv.GetFreeTermData().Size() == conv.GetFilterCount();
    };
    const int wide = expansion.GetFilterCount();
    const std::int64_t window = std::int64_t{channelwise.GetFilterHeight()} * channelwise.GetFilterWidth();
    return wide > 0 && !expansion.GetFilterData().IsEmpty() && expansion.GetFilterData().Size() % wide == 0
        && channelwise.GetFilterCount() == wide && channelwise.GetFilterData().Size() == window * wide
        && projection.GetFilterData().Size() == std::int64_t{projection.GetFilterCount()} * wide
        && hasFreeTerms(expansion) && hasFreeTerms(channelwise) && hasFreeTerms(projection);
}

// Whether the sum adds the projection to the block's input.
bool addsTheInput(const CEltwiseSumLayer& sum, const CBaseLayer& projection, const std::string& input, int inputNumber)
{
    if (sum.GetInputCount() != 2) {
        return false;
    }
    const int other = std::string_view(sum.GetInputName(0)) == projection.GetName() ? 1 : 0;
    return sum.GetInputName(other) == input && sum.GetInputOutputNumber(other) == inputNumber;
}

// Replaces expansion, channel-wise convolution, projection and, when there is one, the residual sum by one block
// named as the last of them, so that its readers need not change. Returns whether it found a block.
bool fuseMobileNetV2(CDnn& dnn, CChannelwiseConvLayer& channelwise, CDnnOptimizationReport& report)
{
    auto* expansion = soleProducer<CConvLayer>(dnn, channelwise);
    auto* projection = dynamic_cast<CConvLayer*>(soleReader(dnn, channelwise));
    if (expansion == nullptr || projection == nullptr || !isPointwise(*expansion) || !isPointwise(*projection)
        || !hasReLU(*expansion) || !hasReLU(channelwise)
        || projection->GetActivation().Type != TActivationFunction::None || expansion->GetInputCount() != 1
        || projection->GetInputCount() != 1 || !partsFit(*expansion, channelwise, *projection)) {
        return false;
    }
    const std::string input = expansion->GetInputName(0);
    const int inputNumber = expansion->GetInputOutputNumber(0);
    const int inputChannels = expansion->GetFilterData().Size() / expansion->GetFilterCount();
    auto* sum = dynamic_cast<CEltwiseSumLayer*>(soleReader(dnn, *projection));
    const bool isStrideOne = channelwise.GetStrideHeight() == 1 && channelwise.GetStrideWidth() == 1;
    const bool hasResidual = sum != nullptr && isStrideOne && inputChannels == projection->GetFilterCount()
        && addsTheInput(*sum, *projection, input, inputNumber);

    const CPtr<CMobileNetV2BlockLayer> block = New<CMobileNetV2BlockLayer>(dnn.GetMathEngine());
    block->SetParts(*expansion, channelwise, *projection, hasResidual);
    std::vector<CPtr<CBaseLayer>> replaced{expansion, &channelwise, projection};
    if (hasResidual) {
        replaced.push_back(sum);
    }
    const std::string name = replaced.back()->GetName();
    for (const CPtr<CBaseLayer>& layer : replaced) {
        dnn.DeleteLayer(*layer);
    }
    block->SetName(name.c_str());
    block->Connect(0, input.c_str(), inputNumber);
    dnn.AddLayer(*block);
    ++(hasResidual ? report.MobileNetV2ResidualBlocks : report.MobileNetV2NonResidualBlocks);
    return true;
}

} // namespace

CDnnOptimizationReport OptimizeDnn(CDnn& dnn, const CDnnOptimizationSettings& settings)
{
    CDnnOptimizationReport report;
    if (!settings.AllowFusion) {
        return report;
    }
    CArray<const char*> list;
    dnn.GetLayerList(list);
    const std::vector<std::string> names(list.begin(), list.end());
    for (const std::string& name : names) {
        if (dnn.HasLayer(name.c_str()) && fuseActivation(dnn, *dnn.GetLayer(name.c_str()))) {
            ++report.FusedActivations;
        }
    }
    for (const std::string& name : names) {
        if (!dnn.HasLayer(name.c_str())) {
            continue;
        }
        if (auto* channelwise = dynamic_cast<CChannelwiseConvLayer*>(dnn.GetLayer(name.c_str()).Ptr())) {
            fuseMobileNetV2(dnn, *channelwise, report);
        }
    }
    dnn.ForceRebuild();
    return report;
}

} // namespace Lattix
