#pragma once

// Small networks of the engine whose weights are set by hand, so that what they answer is known from the picture.
// Built with the engine's public interface alone; layers are named in the order they are added.
#include "TestSupport.h"

#include <Basalt/ObjectFactory.h>
#include <Lattix/DnnConv.h>
#include <Lattix/DnnLayers.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Testing {

class CHandNetwork {
public:
    Lattix::CDnnWrapper Wrapper;

    // A source of objects x height x width x channels, and its filler.
    std::string Source(const char* name, int objects, int height, int width, int channels,
        const CPtr<Lattix::IDnnSourceBlobFiller>& filler)
    {
        auto source = New<Lattix::CSourceLayer>(engine());
        source->SetName(name);
        Lattix::CBlobDesc desc;
        desc.SetDimSize(Lattix::BD_BatchWidth, objects);
        desc.SetDimSize(Lattix::BD_Height, height);
        desc.SetDimSize(Lattix::BD_Width, width);
        desc.SetDimSize(Lattix::BD_Channels, channels);
        source->SetBlob(Lattix::CDnnBlob::CreateBlob(engine(), Lattix::CT_Float, desc));
        Wrapper.GetNet().AddLayer(*source);
        CArray<CPtr<Lattix::IDnnSourceBlobFiller>> fillers = Wrapper.GetSourceBlobsFillers();
        fillers.Add(filler);
        Wrapper.SetSourceBlobsFillers(fillers);
        return name;
    }

    // A source of one object of one channel, filled by the registered filler of that name.
    std::string Source(const char* name, int height, int width, const wchar_t* filler)
    {
        return Source(name, 1, height, width, 1, CreateObject<Lattix::IDnnSourceBlobFiller>(filler));
    }

    // A convolution of filter[out][y][x][channel] with "same" padding of an odd size.
    std::string Conv(const std::string& input, int filters, int size, const std::vector<float>& filter,
        const std::vector<float>& freeTerms, int stride = 1)
    {
        return conv(input, filters, size, stride, size / 2, filter, freeTerms);
    }

    // A convolution over cells of cell x cell pixels, one output for each cell.
    std::string Cells(const std::string& input, int filters, int cell, const std::vector<float>& filter,
        const std::vector<float>& freeTerms)
    {
        return conv(input, filters, cell, cell, 0, filter, freeTerms);
    }

    std::string FullyConnected(
        const std::string& input, const std::vector<float>& weights, const std::vector<float>& freeTerms)
    {
        auto layer = New<Lattix::CFullyConnectedLayer>(engine());
        layer->SetNumberOfElements(static_cast<int>(freeTerms.size()));
        layer->SetWeightsData(CArray<float>(weights.begin(), weights.end()));
        layer->SetFreeTermData(CArray<float>(freeTerms.begin(), freeTerms.end()));
        return Then(layer, input);
    }

    std::string Then(const CPtr<Lattix::CBaseLayer>& layer, const std::string& input)
    {
        layer->SetName(("layer" + std::to_string(count++)).c_str());
        layer->Connect(0, input.c_str());
        Wrapper.GetNet().AddLayer(*layer);
        return layer->GetName();
    }

    std::string Concat(const std::string& first, const std::string& second)
    {
        auto concat = New<Lattix::CConcatChannelsLayer>(engine());
        concat->Connect(1, second.c_str());
        return Then(concat, first);
    }

    void Sink(const std::string& input, const char* name = "sink")
    {
        auto sink = New<Lattix::CSinkLayer>(engine());
        sink->SetName(name);
        sink->Connect(0, input.c_str());
        Wrapper.GetNet().AddLayer(*sink);
    }

private:
    int count = 0;

    static Lattix::IMathEngine& engine() { return Lattix::GetDefaultCpuMathEngine(); }

    std::string conv(const std::string& input, int filters, int size, int stride, int padding,
        const std::vector<float>& filter, const std::vector<float>& freeTerms)
    {
        auto layer = New<Lattix::CConvLayer>(engine());
        layer->SetFilterCount(filters);
        layer->SetFilterHeight(size);
        layer->SetFilterWidth(size);
        layer->SetStrideHeight(stride);
        layer->SetStrideWidth(stride);
        layer->SetPaddingHeight(padding);
        layer->SetPaddingWidth(padding);
        layer->SetFilterData(CArray<float>(filter.begin(), filter.end()));
        layer->SetFreeTermData(CArray<float>(freeTerms.begin(), freeTerms.end()));
        return Then(layer, input);
    }
};

// A map of (1 - v) / 2 for each value v that the filler gives a pixel: with white +1 and black -1, 1 where the image
// is black and 0 where it is white.
inline void AddInkLayer(CHandNetwork& network, const std::string& source, const char* sink = "sink")
{
    network.Sink(network.Conv(source, 1, 1, {-0.5F}, {0.5F}), sink);
}

// Over tiles of 2 x 2 cells of `cell` pixels (16 x 16 in cells of 8), behind the detector's filler: each cell is a box
// of exactly that cell, whose objectness is sigmoid(cell^2 / 2 - its white pixels), 1 in single precision for a black
// cell and next to 0 for a white one, and whose class k scores sigmoid(classBiases[k] + whiteWeights[k] x its white
// pixels), the weights 0 when none are given.
inline void AddCellDetector(CHandNetwork& network, const std::string& source,
    const std::vector<float>& classBiases = {10}, int cell = 8, const std::vector<float>& whiteWeights = {})
{
    const int pixels = cell * cell;
    const int filters = 5 + static_cast<int>(classBiases.size());
    std::vector<float> filter(filters * pixels, 0.F);
    std::fill_n(filter.begin() + 4 * pixels, pixels, -1.F);
    for (std::size_t k = 0; k < whiteWeights.size(); ++k) {
        std::fill_n(filter.begin() + (5 + static_cast<int>(k)) * pixels, pixels, whiteWeights[k]);
    }
    std::vector<float> freeTerms{0, 0, 0, 0, static_cast<float>(pixels / 2)};
    freeTerms.insert(freeTerms.end(), classBiases.begin(), classBiases.end());
    auto region = New<Lattix::CCnnYOLORegionLayer>(network.Wrapper.GetMathEngine());
    region->SetAnchors({1, 1});
    network.Sink(network.Then(region, network.Cells(source, filters, cell, filter, freeTerms)));
}

// The heads of a text-segment network for one scale of cells of `cell` pixels, each flattened, joined in the order
// of the model's outputs: the text, 0.5 plus textWeight times each value of the cell; two heads of 0; the 8 links at
// 0.5; 4 heads of 0; and with cross links, 4 of them at 0.5.
inline std::string AddSegmentHeads(
    CHandNetwork& network, const std::string& source, int cell, float textWeight, bool hasCrossLinks)
{
    const auto head = [&](int filters, float weight, float freeTerm) {
        return network.Then(New<Lattix::CFlattenLayer>(network.Wrapper.GetMathEngine()),
            network.Cells(source, filters, cell, std::vector<float>(filters * cell * cell, weight),
                std::vector<float>(filters, freeTerm)));
    };
    std::string output = network.Concat(head(1, textWeight, 0.5F), head(1, 0, 0));
    output = network.Concat(output, head(1, 0, 0));
    output = network.Concat(output, head(8, 0, 0.5F));
    output = network.Concat(output, head(4, 0, 0));
    return hasCrossLinks ? network.Concat(output, head(4, 0, 0.5F)) : output;
}

} // namespace Testing
