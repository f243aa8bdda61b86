#pragma once

#include "LayerBench.h"
#include "MathEngine/CpuMathEngine.h"
#include "TestSupport.h"

#include <Lattix/DnnConv.h>
#include <Lattix/DnnWrapper.h>

#include <map>
#include <random>

namespace Testing {

// Values in [-1, 1), the same for the same seed.
std::vector<float> RandomValues(std::size_t count, unsigned int seed);
Bsl::CArray<float> RandomArray(int count, unsigned int seed);

Lattix::CBlobDesc ImageDesc(int objects, int height, int width, int channels);
// A blob of that shape and of random values for the network's layer "source".
void SetRandomSource(Lattix::CDnn& dnn, const Lattix::CBlobDesc& desc, unsigned int seed);

// Counts the floats that networks hold in its heap.
class CCountingEngine : public Lattix::CCpuMathEngine {
public:
    std::size_t Live = 0;

    Lattix::CFloatHandle HeapAlloc(std::size_t count) override
    {
        const Lattix::CFloatHandle handle = Lattix::CCpuMathEngine::HeapAlloc(count);
        sizes[handle.Address()] = count;
        Live += count;
        return handle;
    }
    void HeapFree(Lattix::CFloatHandle buffer) noexcept override
    {
        Live -= sizes[buffer.Address()];
        sizes.erase(buffer.Address());
        Lattix::CCpuMathEngine::HeapFree(buffer);
    }

private:
    std::map<const float*, std::size_t> sizes;
};

std::string StoreNet(Lattix::CDnn& dnn);
// The error of reading a network from the bytes on the default engine, empty when it reads.
std::string LoadNetError(const std::string& bytes);

// Runs a network through its archive form into a new one on the same engine.
void RoundTrip(Lattix::CDnn& from, Lattix::CDnn& to);

} // namespace Testing
