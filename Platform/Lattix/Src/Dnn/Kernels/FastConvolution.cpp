#include "FastConvolution.h"

#include <algorithm>
#include <optional>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "Dnn/Kernels/FastConvolution.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace Lattix::Kernels::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;
using D = hn::ScalableTag<float>;
using V = hn::Vec<D>;

constexpr int Lanes = static_cast<int>(hn::MaxLanes(D()));
// Accumulators that the registers hold beside the weights of one step: 32 registers with 16 lanes, else 16.
constexpr int Accumulators = Lanes == 16 ? 24 : 12;

// The first count values of a vector, for the tails of rows of channels. Masked loads and stores of every instruction
// set would touch the whole vector's memory, which may lie beyond the buffer.
HWY_INLINE V loadFirst(D d, const float* from, int count)
{
    HWY_ALIGN float values[Lanes] = {};
    for (int index = 0; index < count && index < Lanes; ++index) {
        values[index] = from[index];
    }
    return hn::Load(d, values);
}

HWY_INLINE void storeFirst(D d, V value, float* to, int count)
{
    HWY_ALIGN float values[Lanes];
    hn::Store(value, d, values);
    for (int index = 0; index < count && index < Lanes; ++index) {
        to[index] = values[index];
    }
}

// Where a tile reads and writes.
struct CTileArgs {
    const float* Input;     // the first tap of the tile's first pixel
    std::size_t PixelStep;  // between the tile's pixels in the input
    std::size_t RowStep;    // between rows of taps
    std::size_t ColumnStep; // between columns of taps
    const float* Weights;   // the panel
    const float* Residual;  // at the tile's first output, or null
    float* Output;          // the tile's first output
    int Channels;           // output channels of the whole layer, between the tile's pixels in the output
    int Valid;              // output channels of the panel that exist
};

struct CEpilogue {
    CActivationDesc Activation;

    HWY_INLINE V Apply(D d, V value) const
    {
        switch (Activation.Type) {
            case TActivationFunction::None:
                return value;
            case TActivationFunction::ReLU:
                value = hn::Max(value, hn::Zero(d));
                return Activation.Param > 0 ? hn::Min(value, hn::Set(d, Activation.Param)) : value;
            case TActivationFunction::LeakyReLU:
                return hn::IfThenElse(value > hn::Zero(d), value, hn::Mul(value, hn::Set(d, Activation.Param)));
        }
        return value;
    }
};

// MR pixels by NV vectors of output channels, accumulated in registers over every tap and input channel.
template<int MR, int NV>
HWY_NOINLINE void tile(const CConvParams& params, const CTileArgs& args, const CEpilogue& epilogue)
{
    const D d;
    V sums[MR][NV];
    const float* weights = args.Weights;
    for (int v = 0; v < NV; ++v) {
        const V bias = hn::LoadU(d, weights + v * Lanes);
        for (int m = 0; m < MR; ++m) {
            sums[m][v] = bias;
        }
    }
    weights += NV * Lanes;
    const int channels = params.InputChannels;
    for (int ky = 0; ky < params.FilterHeight; ++ky) {
        for (int kx = 0; kx < params.FilterWidth; ++kx) {
            const float* tap = args.Input + ky * args.RowStep + kx * args.ColumnStep;
            for (int channel = 0; channel < channels; ++channel, weights += NV * Lanes) {
                V w[NV];
                for (int v = 0; v < NV; ++v) {
                    w[v] = hn::LoadU(d, weights + v * Lanes);
                }
                for (int m = 0; m < MR; ++m) {
                    const V a = hn::Set(d, tap[m * args.PixelStep + channel]);
                    for (int v = 0; v < NV; ++v) {
                        sums[m][v] = hn::MulAdd(a, w[v], sums[m][v]);
                    }
                }
            }
        }
    }
    for (int v = 0; v < NV; ++v) {
        const int left = args.Valid - v * Lanes;
        if (left <= 0) {
            break;
        }
        for (int m = 0; m < MR; ++m) {
            const std::size_t at = static_cast<std::size_t>(m) * args.Channels + v * Lanes;
            V value = epilogue.Apply(d, sums[m][v]);
            if (args.Residual != nullptr) {
                value = hn::Add(
                    value, left >= Lanes ? hn::LoadU(d, args.Residual + at) : loadFirst(d, args.Residual + at, left));
            }
            if (left >= Lanes) {
                hn::StoreU(value, d, args.Output + at);
            } else {
                storeFirst(d, value, args.Output + at, left);
            }
        }
    }
}

// Covers a row of outputs with tiles of nearly equal width: 13 pixels are 7 + 6, not 12 + 1.
template<int MR, int NV>
void row(const CConvParams& params, CTileArgs args, int width, const CEpilogue& epilogue)
{
    const int tiles = (width + MR - 1) / MR;
    for (int wide = width - tiles * (MR - 1); wide > 0; --wide, width -= MR) {
        tile<MR, NV>(params, args, epilogue);
        args.Input += MR * args.PixelStep;
        args.Output += static_cast<std::ptrdiff_t>(MR) * args.Channels;
        if (args.Residual != nullptr) {
            args.Residual += static_cast<std::ptrdiff_t>(MR) * args.Channels;
        }
    }
    if constexpr (MR > 1) {
        if (width > 0) {
            row<MR - 1, NV>(params, args, width, epilogue);
        }
    }
}

int vectorsPerPanel(const CConvParams& params)
{
    const int vectors = (params.FilterCount + Lanes - 1) / Lanes;
    return vectors == 1 ? 1 : vectors % 3 == 0 ? 3 : 2;
}

std::unique_ptr<CPanels> pack(const CPackedConv& conv)
{
    const CConvParams& params = conv.Params();
    const int taps = params.FilterHeight * params.FilterWidth;
    auto panels = std::make_unique<CPanels>();
    panels->Lanes = Lanes;
    const float* filter = conv.Filter().data();
    const float* freeTerm = conv.FreeTerm().empty() ? nullptr : conv.FreeTerm().data();
    if (params.IsChannelwise) {
        const int padded = (params.InputChannels + Lanes - 1) / Lanes * Lanes;
        panels->Block = padded;
        panels->PanelSize = static_cast<std::size_t>(1 + taps) * padded;
        panels->Weights = hwy::AllocateAligned<float>(panels->PanelSize);
        std::fill_n(panels->Weights.get(), panels->PanelSize, 0.F);
        for (int channel = 0; channel < params.InputChannels; ++channel) {
            panels->Weights[channel] = freeTerm != nullptr ? freeTerm[channel] : 0.F;
            for (int tap = 0; tap < taps; ++tap) {
                panels->Weights[(1 + tap) * padded + channel] = filter[tap * params.InputChannels + channel];
            }
        }
        return panels;
    }
    const int block = vectorsPerPanel(params) * Lanes;
    const int count = (params.FilterCount + block - 1) / block;
    const std::size_t depth = static_cast<std::size_t>(taps) * params.InputChannels;
    panels->Block = block;
    panels->PanelSize = (1 + depth) * block;
    panels->Weights = hwy::AllocateAligned<float>(panels->PanelSize * count);
    std::fill_n(panels->Weights.get(), panels->PanelSize * count, 0.F);
    for (int out = 0; out < params.FilterCount; ++out) {
        float* to = panels->Weights.get() + out / block * panels->PanelSize + out % block;
        to[0] = freeTerm != nullptr ? freeTerm[out] : 0.F;
        for (std::size_t index = 0; index < depth; ++index) {
            to[(1 + index) * block] = filter[out * depth + index];
        }
    }
    return panels;
}

const CPanels& panelsOf(const CPackedConv& conv)
{
    CPackedConv::CFast& fast = conv.Fast();
    const std::lock_guard lock(fast.Mutex);
    for (const std::unique_ptr<CPanels>& panels : fast.Packs) {
        if (panels->Lanes == Lanes) {
            return *panels;
        }
    }
    return *fast.Packs.emplace_back(pack(conv));
}

// The image with zeros around it, in the thread's scratch memory, and a vector more so that channel-wise loads of
// the last pixel stay inside.
struct CPaddedImage {
    CFloatStackBuffer Buffer;
    int Width;

    CPaddedImage(
        IMathEngine& engine, const float* input, int height, int width, int channels, int padHeight, int padWidth) :
        Buffer(engine, static_cast<std::size_t>(height + 2 * padHeight) * (width + 2 * padWidth) * channels + Lanes),
        Width(width + 2 * padWidth)
    {
        float* to = Buffer.Handle().Address();
        const std::size_t line = static_cast<std::size_t>(width) * channels;
        const std::size_t margin = static_cast<std::size_t>(padWidth) * channels;
        const std::size_t border = static_cast<std::size_t>(padHeight) * Width * channels;
        to = std::fill_n(to, border, 0.F);
        for (int y = 0; y < height; ++y) {
            to = std::fill_n(to, margin, 0.F);
            to = std::copy_n(input + y * line, line, to);
            to = std::fill_n(to, margin, 0.F);
        }
        std::fill_n(to, border + Lanes, 0.F);
    }

    const float* Data() const { return Buffer.Handle().Address(); }
};

template<int NV>
void regularRows(const CConvParams& params, const CPanels& panels, const float* image, int imageWidth, int outHeight,
    int outWidth, const float* residual, float* output)
{
    constexpr int MR = NV == 1 ? 12 : Accumulators / NV;
    const int channels = params.InputChannels;
    const std::size_t pitch = static_cast<std::size_t>(imageWidth) * channels;
    const int panelCount = (params.FilterCount + panels.Block - 1) / panels.Block;
    // Bands of rows whose input stays in the cache while every panel passes over it.
    const std::size_t bandInput = pitch * params.StrideHeight;
    const int band = std::clamp(static_cast<int>(32768 / std::max<std::size_t>(bandInput, 1)), 1, 64);
    const CEpilogue epilogue{params.Activation};
    for (int first = 0; first < outHeight; first += band) {
        const int last = std::min(first + band, outHeight);
        for (int panel = 0; panel < panelCount; ++panel) {
            for (int y = first; y < last; ++y) {
                const std::size_t at =
                    static_cast<std::size_t>(y) * outWidth * params.FilterCount + panel * panels.Block;
                CTileArgs args{image + y * params.StrideHeight * pitch,
                    static_cast<std::size_t>(params.StrideWidth) * channels, params.DilationHeight * pitch,
                    static_cast<std::size_t>(params.DilationWidth) * channels,
                    panels.Weights.get() + panel * panels.PanelSize, residual != nullptr ? residual + at : nullptr,
                    output + at, params.FilterCount, std::min(panels.Block, params.FilterCount - panel * panels.Block)};
                row<MR, NV>(params, args, outWidth, epilogue);
            }
        }
    }
}

void channelwise(const CConvParams& params, const CPanels& panels, const float* image, int imageWidth, int outHeight,
    int outWidth, const float* residual, float* output)
{
    const D d;
    const int channels = params.InputChannels;
    const int taps = params.FilterHeight * params.FilterWidth;
    const std::size_t pitch = static_cast<std::size_t>(imageWidth) * channels;
    const CEpilogue epilogue{params.Activation};
    const float* weights = panels.Weights.get();
    std::vector<std::size_t> offsets(taps);
    for (int tap = 0; tap < taps; ++tap) {
        offsets[tap] = tap / params.FilterWidth * params.DilationHeight * pitch
            + static_cast<std::size_t>(tap % params.FilterWidth) * params.DilationWidth * channels;
    }
    for (int y = 0; y < outHeight; ++y) {
        for (int x = 0; x < outWidth; ++x) {
            const float* pixel =
                image + y * params.StrideHeight * pitch + static_cast<std::size_t>(x) * params.StrideWidth * channels;
            const std::size_t at = (static_cast<std::size_t>(y) * outWidth + x) * channels;
            for (int channel = 0; channel < channels; channel += Lanes) {
                V sum = hn::Load(d, weights + channel);
                const float* tapWeights = weights + channel;
                for (const std::size_t offset : offsets) {
                    tapWeights += panels.Block;
                    sum = hn::MulAdd(hn::LoadU(d, pixel + offset + channel), hn::Load(d, tapWeights), sum);
                }
                const int left = std::min(channels - channel, Lanes);
                V value = epilogue.Apply(d, sum);
                if (residual != nullptr) {
                    value = hn::Add(value, loadFirst(d, residual + at + channel, left));
                }
                if (left == Lanes) {
                    hn::StoreU(value, d, output + at + channel);
                } else {
                    storeFirst(d, value, output + at + channel, left);
                }
            }
        }
    }
}

void RunImpl(const CPackedConv& conv, IMathEngine& engine, const float* input, int height, int width,
    const float* residual, float* output)
{
    const CConvParams& params = conv.Params();
    const CPanels& panels = panelsOf(conv);
    const int outHeight = params.OutputHeight(height);
    const int outWidth = params.OutputWidth(width);
    const bool isPadded = params.PaddingHeight > 0 || params.PaddingWidth > 0 || params.IsChannelwise;
    std::optional<CPaddedImage> padded;
    if (isPadded) {
        padded.emplace(engine, input, height, width, params.InputChannels, params.PaddingHeight, params.PaddingWidth);
    }
    const float* image = isPadded ? padded->Data() : input;
    const int imageWidth = isPadded ? padded->Width : width;
    if (params.IsChannelwise) {
        channelwise(params, panels, image, imageWidth, outHeight, outWidth, residual, output);
    } else if (panels.Block == Lanes) {
        regularRows<1>(params, panels, image, imageWidth, outHeight, outWidth, residual, output);
    } else if (panels.Block == 2 * Lanes) {
        regularRows<2>(params, panels, image, imageWidth, outHeight, outWidth, residual, output);
    } else {
        regularRows<3>(params, panels, image, imageWidth, outHeight, outWidth, residual, output);
    }
}

} // namespace Lattix::Kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Lattix::Kernels {

HWY_EXPORT(RunImpl);

void RunFast(const CPackedConv& conv, IMathEngine& engine, const float* input, int height, int width,
    const float* residual, float* output)
{
    HWY_DYNAMIC_DISPATCH(RunImpl)(conv, engine, input, height, width, residual, output);
}

} // namespace Lattix::Kernels
#endif
