/*
 * Builds a network one layer at a time inside the wrapper. Each step that makes a layer others can
 * read returns its name, and the caller passes that name on as the input of a later step. Inputs
 * must therefore be built before the layers that read them, and a sink ends the chain.
 */
#include "Networks.h"

namespace Testing {

namespace {

Lattix::IMathEngine& engine()
{
    return Lattix::GetDefaultCpuMathEngine();
}

} // namespace

std::string CPublicNetwork::Source(const char* name, int height, int width, const wchar_t* filler)
{
    auto source = New<Lattix::CSourceLayer>(engine());
    source->SetName(name);
    source->SetBlob(Lattix::CDnnBlob::Create2DImageBlob(engine(), Lattix::CT_Float, 1, 1, height, width, 1));
    Wrapper.GetNet().AddLayer(*source);
    // The list of fillers is read, extended and set back as a whole, so the fillers stand in the
    // order of the calls to Source.
    CArray<CPtr<Lattix::IDnnSourceBlobFiller>> fillers = Wrapper.GetSourceBlobsFillers();
    fillers.Add(CreateObject<Lattix::IDnnSourceBlobFiller>(filler));
    Wrapper.SetSourceBlobsFillers(fillers);
    return name;
}

std::string CPublicNetwork::Conv(
    const std::string& input, int filters, int size, int stride, float weight, float freeTerm)
{
    // The weights suffice for an input of one channel: 2 filters of size 3 take 2 x 3 x 3 = 18
    // weights and 2 free terms. For more channels, pass the weights to the other overload.
    return Conv(input, filters, size, stride, std::vector<float>(filters * size * size, weight),
        std::vector<float>(filters, freeTerm));
}

std::string CPublicNetwork::Conv(const std::string& input, int filters, int size, int stride,
    const std::vector<float>& weights, const std::vector<float>& freeTerms)
{
    auto conv = New<Lattix::CConvLayer>(engine());
    conv->SetFilterCount(filters);
    conv->SetFilterHeight(size);
    conv->SetFilterWidth(size);
    conv->SetStrideHeight(stride);
    conv->SetStrideWidth(stride);
    conv->SetFilterData(CArray<float>(weights.begin(), weights.end()));
    conv->SetFreeTermData(CArray<float>(freeTerms.begin(), freeTerms.end()));
    return Then(conv, input);
}

std::string CPublicNetwork::FullyConnected(const std::string& input, int outputs, int inputs, float weight)
{
    auto layer = New<Lattix::CFullyConnectedLayer>(engine());
    layer->SetNumberOfElements(outputs);
    CArray<float> weights;
    for (int output = 0; output < outputs; ++output) {
        for (int i = 0; i < inputs; ++i) {
            // The weights go output by output: 2 outputs, 3 inputs and a weight of 0.5 give 0.5
            // three times, then 1 three times.
            weights.Add(weight * static_cast<float>(output + 1));
        }
    }
    layer->SetWeightsData(weights);
    layer->SetFreeTermData(CArray<float>(outputs, 0.F));
    return Then(layer, input);
}

std::string CPublicNetwork::Then(const CPtr<Lattix::CBaseLayer>& layer, const std::string& input)
{
    // The counter alone makes the names unique: layer0, layer1 and so on. Sources and sinks carry
    // the caller's names and do not advance it, so a caller must not use a name of this form.
    layer->SetName(("layer" + std::to_string(count++)).c_str());
    layer->Connect(0, input.c_str());
    Wrapper.GetNet().AddLayer(*layer);
    return layer->GetName();
}

std::string CPublicNetwork::Concat(const std::string& first, const std::string& second)
{
    auto concat = New<Lattix::CConcatChannelsLayer>(engine());
    // Only the second input is connected here; Then connects input 0, names the layer and adds it.
    concat->Connect(1, second.c_str());
    return Then(concat, first);
}

void CPublicNetwork::Sink(const std::string& input, const char* name)
{
    auto sink = New<Lattix::CSinkLayer>(engine());
    sink->SetName(name);
    sink->Connect(0, input.c_str());
    Wrapper.GetNet().AddLayer(*sink);
}

} // namespace Testing
