#pragma once

#include "Convolution.h"

#include <mutex>

#include <hwy/aligned_allocator.h>

// The vector kernels of the convolutions, for the widest instruction set that the processor has, chosen at each run.
namespace Lattix::Kernels {

// Weights laid out for kernels of one vector width. A regular convolution's output channels are cut into panels of
// Block channels, each panel its free terms and then its weights tap by tap, input channel by input channel. A
// channel-wise convolution has one panel: the free terms, then the weights tap by tap, padded to whole vectors. A
// paired layer has one panel of two vectors a step, each lane an output at an even or an odd input.
struct CPanels {
    int Lanes = 0;
    int Block = 0;
    bool IsPaired = false;
    std::size_t PanelSize = 0;
    hwy::AlignedFreeUniquePtr<float[]> Weights;
};

// The packed forms that the kernels have asked for; one unless a test switches instruction sets.
struct CPackedConv::CFast {
    std::mutex Mutex;
    std::vector<std::unique_ptr<CPanels>> Packs;
};

void RunFast(const CPackedConv& conv, IMathEngine& engine, const float* input, int height, int width,
    const float* residual, float* output, const CFusion& fusion);

} // namespace Lattix::Kernels
