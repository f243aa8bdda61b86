#pragma once

#include <Lattix/DnnLayers.h>

#include <climits>
#include <cstdint>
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

    // Worked out in 64 bits, since a padding or a dilation that an archive gives may be as large as an int. A
    // convolution has an output when its window fits the padded image and that image, which the kernels make, holds
    // no more values than an int counts; its output sizes then fit an int.
    int OutputHeight(int height) const
    {
        return static_cast<int>(reach(height, PaddingHeight, FilterHeight, DilationHeight) / StrideHeight + 1);
    }
    int OutputWidth(int width) const
    {
        return static_cast<int>(reach(width, PaddingWidth, FilterWidth, DilationWidth) / StrideWidth + 1);
    }
    bool HasOutput(int height, int width) const
    {
        const std::int64_t paddedHeight = reach(height, PaddingHeight, 1, 1) + 1;
        const std::int64_t paddedWidth = reach(width, PaddingWidth, 1, 1) + 1;
        return reach(height, PaddingHeight, FilterHeight, DilationHeight) >= 0
            && reach(width, PaddingWidth, FilterWidth, DilationWidth) >= 0 && paddedHeight <= INT_MAX
            && paddedWidth <= INT_MAX && paddedHeight * paddedWidth <= INT_MAX / InputChannels;
    }

private:
    // How far the last window may start past the first along a padded side.
    static std::int64_t reach(int size, int padding, int filter, int dilation)
    {
        return static_cast<std::int64_t>(size) + 2 * static_cast<std::int64_t>(padding)
            - static_cast<std::int64_t>(filter - 1) * dilation - 1;
    }
};

// The straightforward convolution, kept as the oracle of the fast one and for the shapes that it does not serve.
// Filters are laid out filter, row, column, channel (row, column, channel for a channel-wise one); freeTerm may be
// null; residual, when not null, is added after the activation.
void PlainConvolution(const CConvParams& params, const float* filter, const float* freeTerm, const float* input,
    int height, int width, const float* residual, float* output);

class CPackedConv;

// Layers next to a convolution whose work a run takes over, so that the images between them are never made whole.
struct CFusion {
    // The input stands for the image that copying each of its pixels to a block of RowCopies x ColumnCopies pixels
    // would make; the run reads it as that image.
    int RowCopies = 1;
    int ColumnCopies = 1;
    // A 1 x 1 convolution of stride 1 without padding that reads the run's output, applied to each band of output rows
    // while the band is in the cache. The run's output is then that convolution's.
    const CPackedConv* Pointwise = nullptr;
    // Or the maxima of the 2 x 2 windows of stride 2 over the output, taken on each band as a max pooling takes them:
    // the run's output is then the pooled one.
    bool PoolsMaxima = false;

    bool IsNone() const { return RowCopies == 1 && ColumnCopies == 1 && Pointwise == nullptr && !PoolsMaxima; }
};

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
    // The same with the layers around it fused; input is height x width before any copies. A channel-wise
    // convolution takes no fusion.
    void Run(IMathEngine& engine, const float* input, int height, int width, const float* residual, float* output,
        const CFusion& fusion) const;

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
