/*
 * Keeps a convolution's parameters and weights and hands each run to the vector kernels. The
 * constructor takes the weights as plain arrays and starts an empty store for packed forms. The
 * shorter run passes a default fusion; the longer one first checks that its fusion fits the layer,
 * then takes the same path.
 */
#include "FastConvolution.h"

namespace Lattix::Kernels {

// A regular layer of 8 filters, 3 x 3 over 4 channels, reads 8 * 9 * 4 = 288 weights; a
// channel-wise one reads 9 * 4 = 36.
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

// Defined here because deleting the packed store needs the complete type of CFast.
CPackedConv::~CPackedConv() = default;

void CPackedConv::Run(
    IMathEngine& engine, const float* input, int height, int width, const float* residual, float* output) const
{
    RunFast(*this, engine, input, height, width, residual, output, {});
}

void CPackedConv::Run(IMathEngine& engine, const float* input, int height, int width, const float* residual,
    float* output, const CFusion& fusion) const
{
    Bsl::Require(fusion.IsNone() || !params.IsChannelwise, "a channel-wise convolution takes no fusion");
    Bsl::Require(fusion.RowCopies >= 1 && fusion.ColumnCopies >= 1, "the input is copied {} x {} times",
        fusion.ColumnCopies, fusion.RowCopies);
    Bsl::Require(fusion.Pointwise == nullptr || !fusion.PoolsMaxima, "a run either pools or convolves its output");
    // Sizes count the copies: 3 input rows copied twice are convolved as 6.
    Bsl::Require(!fusion.PoolsMaxima
            || (params.OutputHeight(height * fusion.RowCopies) >= 2
                && params.OutputWidth(width * fusion.ColumnCopies) >= 2),
        "an output of {} x {} has no window of 2 x 2 to pool", params.OutputWidth(width * fusion.ColumnCopies),
        params.OutputHeight(height * fusion.RowCopies));
    // The next convolution must map each output pixel to one pixel, without padding or stride.
    if (fusion.Pointwise != nullptr) {
        const CConvParams& next = fusion.Pointwise->Params();
        Bsl::Require(!next.IsChannelwise && next.InputChannels == params.FilterCount && next.FilterHeight == 1
                && next.FilterWidth == 1 && next.StrideHeight == 1 && next.StrideWidth == 1 && next.PaddingHeight == 0
                && next.PaddingWidth == 0,
            "the convolution after one of {} filters is not a 1 x 1 one that reads them", params.FilterCount);
    }
    RunFast(*this, engine, input, height, width, residual, output, fusion);
}

} // namespace Lattix::Kernels
