#pragma once

#include <Lattix/DnnLayers.h>

#include <memory>
#include <vector>

// The convolution kernels. A convolution is packed once for the processor and then runs on images of any size.
// Fully connected layers are 1 x 1 convolutions whose pixels are the objects.
namespace Lattix::Kernels {

// What does not depend on the input's size.
struct CConvParams {
    int InputChannels = 1;
    // The output channels; a channel-wise convolution has as many as it reads.
    int FilterCount = 1;
    int FilterHeight = 1;
    int FilterWidth = 1;
    int StrideHeight = 1;
    int StrideWidth = 1;
    int PaddingHeight = 0;
    int PaddingWidth = 0;
    int DilationHeight = 1;
    int DilationWidth = 1;
    bool IsChannelwise = false;
    CActivationDesc Activation;

    int OutputHeight(int height) const
    {
        return (height + 2 * PaddingHeight - (FilterHeight - 1) * DilationHeight - 1) / StrideHeight + 1;
    }
    int OutputWidth(int width) const
    {
        return (width + 2 * PaddingWidth - (FilterWidth - 1) * DilationWidth - 1) / StrideWidth + 1;
    }
    bool HasOutput(int height, int width) const
    {
        return height + 2 * PaddingHeight >= (FilterHeight - 1) * DilationHeight + 1
            && width + 2 * PaddingWidth >= (FilterWidth - 1) * DilationWidth + 1;
    }
};

// The straightforward convolution, kept as the oracle of the fast one and for the shapes that it does not serve.
// Filters are laid out filter, row, column, channel (row, column, channel for a channel-wise one); freeTerm may be
// null; residual, when not null, is added after the activation.
void PlainConvolution(const CConvParams& params, const float* filter, const float* freeTerm, const float* input,
    int height, int width, const float* residual, float* output);

// A convolution packed for the kernels of the processor that runs it. Any number of threads may run one at once.
class CPackedConv {
public:
    CPackedConv(const CConvParams& params, const float* filter, const float* freeTerm);
    CPackedConv(const CPackedConv&) = delete;
    CPackedConv& operator=(const CPackedConv&) = delete;
    ~CPackedConv();

    const CConvParams& Params() const { return params; }
    // One image of height x width x InputChannels into OutputHeight x OutputWidth x FilterCount. Scratch memory comes
    // from the engine's stack of the calling thread.
    void Run(
        IMathEngine& engine, const float* input, int height, int width, const float* residual, float* output) const;

    const std::vector<float>& Filter() const { return filter; }
    const std::vector<float>& FreeTerm() const { return freeTerm; }

    // The forms of the weights that the vector kernels have packed, made when a kernel first needs one.
    struct CFast;
    CFast& Fast() const { return *fast; }

private:
    CConvParams params;
    std::vector<float> filter;
    std::vector<float> freeTerm;
    std::unique_ptr<CFast> fast;
};

} // namespace Lattix::Kernels
