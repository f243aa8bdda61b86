/*
 * Builds a network in one wrapper as a chain of calls: a call that adds a layer returns its name,
 * and the next call takes that name as its input. Source starts the chain with an input blob and
 * its filler, and Sink ends it. The layers in between go through one private step that numbers,
 * connects and adds them.
 */
#pragma once

// Small networks of the engine whose weights are set by hand, so that what they answer is known from the picture.
#include "Dnn/SourceBlobFillers.h"
#include "ImageSupport.h"

#include <Lattix/DnnConv.h>

#include <string>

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
        // This is a local copy, so it has to be set back once the filler is added. Adding at the
        // end keeps the fillers in the order of the Source calls.
        CArray<CPtr<Lattix::IDnnSourceBlobFiller>> fillers = Wrapper.GetSourceBlobsFillers();
        fillers.Add(filler);
        Wrapper.SetSourceBlobsFillers(fillers);
        return name;
    }

    // The simple filler with white +1 and black -1.
    static CPtr<Lattix::IDnnSourceBlobFiller> WhitePositive()
    {
        CPtr<Folion::CSimpleImageSourceBlobFiller> filler = New<Folion::CSimpleImageSourceBlobFiller>();
        filler->SetWhitePositive(true);
        return filler;
    }

    // A convolution of filter[out][y][x][channel] with "same" padding of an odd size.
    std::string Conv(const std::string& input, int filters, int size, std::vector<float> filter,
        std::vector<float> freeTerms, int stride = 1)
    {
        auto conv = New<Lattix::CConvLayer>(engine());
        conv->SetFilterCount(filters);
        conv->SetFilterHeight(size);
        conv->SetFilterWidth(size);
        conv->SetStrideHeight(stride);
        conv->SetStrideWidth(stride);
        // A size of 3 pads by 1, so at stride 1 a width of 8 stays 8; a size of 1 pads by 0.
        conv->SetPaddingHeight(size / 2);
        conv->SetPaddingWidth(size / 2);
        conv->SetFilterData(CArray<float>(filter.begin(), filter.end()));
        conv->SetFreeTermData(CArray<float>(freeTerms.begin(), freeTerms.end()));
        return add(conv, input);
    }

    std::string FullyConnected(const std::string& input, std::vector<float> weights, std::vector<float> freeTerms)
    {
        auto layer = New<Lattix::CFullyConnectedLayer>(engine());
        // Each free term makes one output, and the weights must hold inputs x outputs values: 3 x
        // 5 pixels of one channel with two free terms take 30.
        layer->SetNumberOfElements(static_cast<int>(freeTerms.size()));
        layer->SetWeightsData(CArray<float>(weights.begin(), weights.end()));
        layer->SetFreeTermData(CArray<float>(freeTerms.begin(), freeTerms.end()));
        return add(layer, input);
    }

    std::string Then(const CPtr<Lattix::CBaseLayer>& layer, const std::string& input) { return add(layer, input); }

    std::string Concat(const std::string& first, const std::string& second)
    {
        auto concat = New<Lattix::CConcatChannelsLayer>(engine());
        // Input 1 is connected here and input 0 in add, so the channels of first come before those
        // of second.
        concat->Connect(1, second.c_str());
        return add(concat, first);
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

    std::string add(const CPtr<Lattix::CBaseLayer>& layer, const std::string& input)
    {
        // Connections go by name, so each layer gets one of its own: layer0, then layer1. Sources
        // and sinks keep their callers' names and use up no number.
        layer->SetName(("layer" + std::to_string(count++)).c_str());
        layer->Connect(0, input.c_str());
        Wrapper.GetNet().AddLayer(*layer);
        return layer->GetName();
    }
};

// One output channel per pixel: 1 where the image is black, 0 where it is white.
inline void AddInkLayer(CHandNetwork& network, const std::string& source, const char* sink = "sink")
{
    // Black is -1 and gives -0.5 x -1 + 0.5 = 1; white is +1 and gives 0. A source filled with the
    // opposite signs would swap the two.
    network.Sink(network.Conv(source, 1, 1, {-0.5F}, {0.5F}), sink);
}

} // namespace Testing
