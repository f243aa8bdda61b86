/*
 * Reduces images to maxima or means over windows, to one mean per channel, or merely to a flat
 * vector of channels. The windowed layers share parameters, shape computation and serialization
 * through CPoolingLayer, and differ in how RunOnce combines the pixels that pool() visits. Reshape
 * has to accept the input before RunOnce, because the loops do no bounds checks and rely on the
 * output size computed there. Values are stored with the channels of a pixel side by side, so a
 * pixel is handled as one run of floats.
 */
#include "LayerTools.h"

#include <algorithm>
#include <limits>

namespace Lattix {

using namespace Bsl;
using Layers::Values;

namespace {

const auto maxRegistration = RegisterLayer<CMaxPoolingLayer>("Lattix.MaxPooling");
const auto meanRegistration = RegisterLayer<CMeanPoolingLayer>("Lattix.MeanPooling");
const auto globalMeanRegistration = RegisterLayer<CGlobalMeanPoolingLayer>("Lattix.GlobalMeanPooling");
const auto flattenRegistration = RegisterLayer<CFlattenLayer>("Lattix.Flatten");

// Calls start(output pixel) for each output pixel, then combine(output pixel, input pixel) for every input pixel under
// its window, in rows and columns order. A pixel is its `channels` values.
template<class Start, class Combine>
void pool(const CBlobDesc& input, const CBlobDesc& output, int filterHeight, int filterWidth, int strideHeight,
    int strideWidth, Start start, Combine combine)
{
    const int channels = input.Channels();
    for (int object = 0; object < input.ObjectCount(); ++object) {
        const int inBase = object * input.ObjectSize();
        const int outBase = object * output.ObjectSize();
        for (int y = 0; y < output.Height(); ++y) {
            for (int x = 0; x < output.Width(); ++x) {
                // Offsets count floats, not pixels: in an output 3 wide with 4 channels, row 1 and
                // column 2 of the first object start at (1 * 3 + 2) * 4 = 20.
                const int to = outBase + (y * output.Width() + x) * channels;
                start(to);
                for (int dy = 0; dy < filterHeight; ++dy) {
                    for (int dx = 0; dx < filterWidth; ++dx) {
                        // Stays inside the image thanks to the output size from Reshape: 5 rows
                        // under a filter of 3 with stride 2 give 2 output rows, and the last
                        // window covers rows 2 to 4.
                        combine(
                            to, inBase + ((y * strideHeight + dy) * input.Width() + x * strideWidth + dx) * channels);
                    }
                }
            }
        }
    }
}

// The combinations of one pixel, channel by channel. The output and the input are different blobs, which the
// compiler is told so that it takes several channels at once.
void takeMaxima(float* __restrict to, const float* __restrict from, int channels)
{
    for (int channel = 0; channel < channels; ++channel) {
        to[channel] = std::max(to[channel], from[channel]);
    }
}

// The 2 x 2 windows of stride 2 that networks put after their convolutions, one pixel's channels in one pass over its
// four inputs in the order of the general loop: from minus infinity, rows and columns order, the same maxima.
void takeMaxima2x2(const CBlobDesc& input, const CBlobDesc& output, const float* __restrict from, float* __restrict to)
{
    const int channels = input.Channels();
    // Distances in floats from a pixel to its right-hand neighbour and to the one in the next row.
    const std::ptrdiff_t right = channels;
    const std::ptrdiff_t below = static_cast<std::ptrdiff_t>(input.Width()) * channels;
    for (int object = 0; object < input.ObjectCount(); ++object) {
        for (int y = 0; y < output.Height(); ++y) {
            // The input row is computed anew from the object and y, while `to` simply runs on. An
            // odd last row or column is thus skipped: a width of 5 gives 2 outputs, which read
            // columns 0 to 3.
            const float* row = from + static_cast<std::ptrdiff_t>(object) * input.ObjectSize() + 2 * y * below;
            for (int x = 0; x < output.Width(); ++x, to += channels) {
                const float* pixel = row + 2 * x * right;
                for (int channel = 0; channel < channels; ++channel) {
                    // std::max returns its first argument when the comparison is false, so a NaN
                    // input is passed over as in takeMaxima. Swapping arguments, or starting from
                    // the first pixel instead of minus infinity, would let NaN through.
                    const float first = std::max(-std::numeric_limits<float>::infinity(), pixel[channel]);
                    const float top = std::max(first, pixel[right + channel]);
                    to[channel] = std::max(std::max(top, pixel[below + channel]), pixel[below + right + channel]);
                }
            }
        }
    }
}

void add(float* __restrict to, const float* __restrict from, int channels)
{
    for (int channel = 0; channel < channels; ++channel) {
        to[channel] += from[channel];
    }
}

} // namespace

CPoolingLayer::CPoolingLayer(IMathEngine& engine, const char* name) : CBaseLayer(engine, name, false) {}

void CPoolingLayer::SetFilterHeight(int value)
{
    Layers::RequireAtLeast(value, 1, "pooling filter height");
    filterHeight = value;
    ForceReshape();
}

void CPoolingLayer::SetFilterWidth(int value)
{
    Layers::RequireAtLeast(value, 1, "pooling filter width");
    filterWidth = value;
    ForceReshape();
}

void CPoolingLayer::SetStrideHeight(int value)
{
    // Reshape divides by the strides, so zero must never be stored.
    Layers::RequireAtLeast(value, 1, "pooling stride height");
    strideHeight = value;
    ForceReshape();
}

void CPoolingLayer::SetStrideWidth(int value)
{
    Layers::RequireAtLeast(value, 1, "pooling stride width");
    strideWidth = value;
    ForceReshape();
}

void CPoolingLayer::Reshape()
{
    CheckSingleInput();
    const CBlobDesc& input = inputDescs[0];
    Layers::RequireFlatImage(input, GetName());
    // Needed because integer division truncates toward zero: 2 rows under a filter of 3 with
    // stride 2 would give (2 - 3) / 2 + 1 = 1 output row, whose window reads past the image.
    Require(input.Height() >= filterHeight && input.Width() >= filterWidth,
        "the pooling \"{}\" of {} x {} reads an image of {} x {}", GetName(), filterWidth, filterHeight, input.Width(),
        input.Height());
    CBlobDesc output = input;
    // There is no padding, and only whole windows count: 6 rows with filter 3 and stride 2 give 3
    // / 2 + 1 = 2 output rows, and the last input row belongs to no window.
    output.SetDimSize(BD_Height, (input.Height() - filterHeight) / strideHeight + 1);
    output.SetDimSize(BD_Width, (input.Width() - filterWidth) / strideWidth + 1);
    outputDescs.Add(output);
}

void CPoolingLayer::Serialize(CArchive& archive)
{
    archive.SerializeVersion(0);
    CBaseLayer::Serialize(archive);
    archive.Serialize(filterHeight, filterWidth, strideHeight, strideWidth);
    // Loading writes the fields directly, past the setters, so their bounds are applied again
    // here.
    Layers::CheckAtLeast(archive, filterHeight, 1, "pooling filter height");
    Layers::CheckAtLeast(archive, filterWidth, 1, "pooling filter width");
    Layers::CheckAtLeast(archive, strideHeight, 1, "pooling stride height");
    Layers::CheckAtLeast(archive, strideWidth, 1, "pooling stride width");
}

CMaxPoolingLayer::CMaxPoolingLayer(IMathEngine& engine) : CPoolingLayer(engine, "MaxPooling") {}

void CMaxPoolingLayer::RunOnce()
{
    const float* from = Values(*inputBlobs[0]);
    float* to = Values(*outputBlobs[0]);
    if (GetFilterHeight() == 2 && GetFilterWidth() == 2 && GetStrideHeight() == 2 && GetStrideWidth() == 2) {
        takeMaxima2x2(inputDescs[0], outputDescs[0], from, to);
        return;
    }
    const int channels = inputDescs[0].Channels();
    // Starting from minus infinity rather than zero keeps the maximum right for windows whose
    // values are all negative.
    pool(
        inputDescs[0], outputDescs[0], GetFilterHeight(), GetFilterWidth(), GetStrideHeight(), GetStrideWidth(),
        [&](int out) { std::fill_n(to + out, channels, -std::numeric_limits<float>::infinity()); },
        [&](int out, int in) { takeMaxima(to + out, from + in, channels); });
}

CMeanPoolingLayer::CMeanPoolingLayer(IMathEngine& engine) : CPoolingLayer(engine, "MeanPooling") {}

void CMeanPoolingLayer::RunOnce()
{
    const float* from = Values(*inputBlobs[0]);
    float* to = Values(*outputBlobs[0]);
    const int channels = inputDescs[0].Channels();
    // Leaves plain sums in the output; they become means only with the scaling below.
    pool(
        inputDescs[0], outputDescs[0], GetFilterHeight(), GetFilterWidth(), GetStrideHeight(), GetStrideWidth(),
        [&](int out) { std::fill_n(to + out, channels, 0.F); },
        [&](int out, int in) { add(to + out, from + in, channels); });
    // Each window lies wholly inside the image, so one divisor serves all outputs: a 2 x 3 filter
    // scales each sum by 1/6.
    const float scale = 1.F / static_cast<float>(GetFilterHeight() * GetFilterWidth());
    std::transform(to, to + outputBlobs[0]->GetDataSize(), to, [scale](float value) { return value * scale; });
}

CGlobalMeanPoolingLayer::CGlobalMeanPoolingLayer(IMathEngine& engine) : CBaseLayer(engine, "GlobalMeanPooling", false)
{}

void CGlobalMeanPoolingLayer::Reshape()
{
    CheckSingleInput();
    // Depth is collapsed along with height and width, so unlike the windowed poolings this layer
    // does not require a depth of 1.
    CBlobDesc output = inputDescs[0];
    output.SetDimSize(BD_Height, 1);
    output.SetDimSize(BD_Width, 1);
    output.SetDimSize(BD_Depth, 1);
    outputDescs.Add(output);
}

void CGlobalMeanPoolingLayer::RunOnce()
{
    const CBlobDesc& input = inputDescs[0];
    const int channels = input.Channels();
    const int pixels = input.GeometricalSize();
    const float* from = Values(*inputBlobs[0]);
    float* to = Values(*outputBlobs[0]);
    // The sums accumulate in the output blob itself, which therefore has to be cleared at each
    // run.
    std::fill_n(to, outputBlobs[0]->GetDataSize(), 0.F);
    for (int object = 0; object < input.ObjectCount(); ++object) {
        for (int pixel = 0; pixel < pixels; ++pixel) {
            for (int channel = 0; channel < channels; ++channel) {
                // With 4 pixels of 3 channels, object 1, pixel 2, channel 0 reads index (1 * 4 +
                // 2) * 3 = 18 and adds to output 3.
                to[object * channels + channel] += from[(object * pixels + pixel) * channels + channel];
            }
        }
    }
    const float scale = 1.F / static_cast<float>(pixels);
    std::transform(to, to + outputBlobs[0]->GetDataSize(), to, [scale](float value) { return value * scale; });
}

void CGlobalMeanPoolingLayer::Serialize(CArchive& archive)
{
    archive.SerializeVersion(0);
    CBaseLayer::Serialize(archive);
}

CFlattenLayer::CFlattenLayer(IMathEngine& engine) : CBaseLayer(engine, "Flatten", false) {}

void CFlattenLayer::Reshape()
{
    CheckSingleInput();
    CBlobDesc output = inputDescs[0];
    output.SetDimSize(BD_Height, 1);
    output.SetDimSize(BD_Width, 1);
    output.SetDimSize(BD_Depth, 1);
    // The size comes from the input description, as `output` has lost its other dimensions by now.
    // An image of 2 x 3 pixels with 4 channels becomes 24 channels.
    output.SetDimSize(BD_Channels, inputDescs[0].ObjectSize());
    outputDescs.Add(output);
}

void CFlattenLayer::RunOnce()
{
    const float* from = Values(*inputBlobs[0]);
    // Flattening changes the shape but not the order of the values, so a straight copy is enough.
    std::copy_n(from, inputBlobs[0]->GetDataSize(), Values(*outputBlobs[0]));
}

void CFlattenLayer::Serialize(CArchive& archive)
{
    archive.SerializeVersion(0);
    CBaseLayer::Serialize(archive);
}

} // namespace Lattix
