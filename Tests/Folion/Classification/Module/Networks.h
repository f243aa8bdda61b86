#pragma once

#include <Folion/Classification.h>
#include <Lattix/DnnConv.h>
#include <Lattix/DnnLayers.h>

#include <string>
#include <vector>

// Networks of the engine built with the public interface alone, for the image models of a collection. Layers are
// named in the order they are added.
namespace Testing {

using namespace Folion;

class CPublicNetwork {
public:
    Lattix::CDnnWrapper Wrapper{Lattix::GetDefaultCpuMathEngine()};

    // A source of one object of height x width x channels, filled by the registered filler of that name.
    std::string Source(const char* name, int height, int width, const wchar_t* filler);
    // A convolution of `filters` square filters of `size`, with the stride and no padding; every weight and every
    // free term is one value.
    std::string Conv(const std::string& input, int filters, int size, int stride, float weight, float freeTerm);
    std::string Conv(const std::string& input, int filters, int size, int stride, const std::vector<float>& weights,
        const std::vector<float>& freeTerms);
    // Output o weighs each of the inputs by weight x (o + 1).
    std::string FullyConnected(const std::string& input, int outputs, int inputs, float weight);
    std::string Then(const Bsl::CPtr<Lattix::CBaseLayer>& layer, const std::string& input);
    std::string Concat(const std::string& first, const std::string& second);
    void Sink(const std::string& input, const char* name = "sink");

private:
    int count = 0;
};

} // namespace Testing
