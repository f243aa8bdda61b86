#include "FastConvolution.h"

namespace Lattix::Kernels {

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
    RunFast(*this, engine, input, height, width, residual, output);
}

} // namespace Lattix::Kernels
