#include "FastConvolution.h"

namespace Lattix::Kernels {

namespace {

// The vector kernels of a regular convolution copy bands of input rows with their padding into scratch memory. Where
// the padded image is far larger along a side than the windows read of it (a padding that a long stride mostly steps
// over), that copy would dwarf the convolution; the plain convolution, which reads the input in place, serves such
// shapes.
bool isPaddingDominant(const CConvParams& params, int height, int width)
{
    if (params.IsChannelwise) {
        return false;
    }
    const auto side = [](int size, int padding, int outputs, int filter) {
        const std::int64_t padded = size + 2 * static_cast<std::int64_t>(padding);
        return padded > 4 * std::max(static_cast<std::int64_t>(outputs) * filter, static_cast<std::int64_t>(size));
    };
    return side(height, params.PaddingHeight, params.OutputHeight(height), params.FilterHeight)
        || side(width, params.PaddingWidth, params.OutputWidth(width), params.FilterWidth);
}

} // namespace

CPackedConv::CPackedConv(const CConvParams& params, const float* filter, const float* freeTerm) :
    params(params),
    filter(filter,
        filter
            + static_cast<std::ptrdiff_t>(params.IsChannelwise ? 1 : params.FilterCount) * params.FilterHeight
                * params.FilterWidth * params.InputChannels),
    fast(std::make_unique<CFast>())
{
    if (freeTerm != nullptr) {
        this->freeTerm.assign(freeTerm, freeTerm + params.FilterCount);
    }
}

CPackedConv::~CPackedConv() = default;

void CPackedConv::Run(
    IMathEngine& engine, const float* input, int height, int width, const float* residual, float* output) const
{
    if (isPaddingDominant(params, height, width)) {
        PlainConvolution(params, filter.data(), freeTerm.empty() ? nullptr : freeTerm.data(), input, height, width,
            residual, output);
    } else {
        RunFast(*this, engine, input, height, width, residual, output);
    }
}

} // namespace Lattix::Kernels
