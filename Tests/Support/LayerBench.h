#pragma once

// A network of sources, one layer under test reading them in order, and a sink named "sink", on the default engine.
#include "TestSupport.h"

#include <Lattix/DnnLayers.h>

#include <string>
#include <vector>

namespace Testing {

class CLayerBench {
public:
    explicit CLayerBench(const Bsl::CPtr<Lattix::CBaseLayer>& layer) : layer(layer)
    {
        dnn.AddLayer(*layer);
        sink->SetName("sink");
        sink->Connect(*layer);
        dnn.AddLayer(*sink);
    }

    // The next source, named in0, in1, ... in the order of the layer's inputs.
    void AddInput(const Lattix::CBlobDesc& desc, const std::vector<float>& values)
    {
        auto source = Bsl::New<Lattix::CSourceLayer>(engine());
        source->SetName(("in" + std::to_string(sources.size())).c_str());
        Bsl::CPtr<Lattix::CDnnBlob> blob = Lattix::CDnnBlob::CreateBlob(engine(), desc.GetDataType(), desc);
        blob->CopyFrom(values);
        source->SetBlob(blob);
        dnn.AddLayer(*source);
        layer->Connect(static_cast<int>(sources.size()), *source);
        sources.push_back(source);
    }

    // Runs the network and gives the sink's values.
    std::vector<float> Run()
    {
        dnn.RunOnce();
        const Lattix::CDnnBlob& output = *sink->GetBlob();
        outputDesc = output.GetDesc();
        std::vector<float> values(output.GetDataSize());
        output.CopyTo(values);
        return values;
    }

    // The shape of the last run's output.
    const Lattix::CBlobDesc& OutputDesc() const { return outputDesc; }
    Lattix::CDnn& Net() { return dnn; }

private:
    Lattix::CRandom random;
    Lattix::CDnn dnn{random, engine()};
    Bsl::CPtr<Lattix::CBaseLayer> layer;
    Bsl::CPtr<Lattix::CSinkLayer> sink = Bsl::New<Lattix::CSinkLayer>(engine());
    std::vector<Bsl::CPtr<Lattix::CSourceLayer>> sources;
    Lattix::CBlobDesc outputDesc;

    static Lattix::IMathEngine& engine() { return Lattix::GetDefaultCpuMathEngine(); }
};

} // namespace Testing
