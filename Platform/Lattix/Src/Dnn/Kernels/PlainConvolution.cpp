/*
 * Computes a convolution directly from its definition, one output value at a time, in scalar code.
 * Each value starts from its free term, gathers the taps of its window, and then passes through
 * the activation before the residual is added. Pixels are stored row by row with their channels
 * together.
 */
#include "../Layers/LayerTools.h"
#include "Convolution.h"

namespace Lattix::Kernels {

void PlainConvolution(const CConvParams& params, const float* filter, const float* freeTerm, const float* input,
    int height, int width, const float* residual, float* output)
{
    const int channels = params.InputChannels;
    const int outHeight = params.OutputHeight(height);
    const int outWidth = params.OutputWidth(width);
    const int window = params.FilterHeight * params.FilterWidth;
    for (int y = 0; y < outHeight; ++y) {
        for (int x = 0; x < outWidth; ++x) {
            for (int out = 0; out < params.FilterCount; ++out) {
                float sum = freeTerm != nullptr ? freeTerm[out] : 0.F;
                for (int tap = 0; tap < window; ++tap) {
                    // Taps run along the window's rows: at width 3, tap 5 is row 1, column 2. With
                    // dilation 2 and padding 2, output (0, 0) reads input row 0, column 2.
                    const int iy = y * params.StrideHeight - params.PaddingHeight
                        + tap / params.FilterWidth * params.DilationHeight;
                    const int ix =
                        x * params.StrideWidth - params.PaddingWidth + tap % params.FilterWidth * params.DilationWidth;
                    // Taps in the padding count as zeros, and skipping them keeps the reads inside
                    // the input.
                    if (iy < 0 || iy >= height || ix < 0 || ix >= width) {
                        continue;
                    }
                    const float* pixel = input + (static_cast<std::ptrdiff_t>(iy) * width + ix) * channels;
                    // Output channel out reads only input channel out here, so FilterCount must
                    // not exceed InputChannels.
                    if (params.IsChannelwise) {
                        sum += pixel[out] * filter[tap * channels + out];
                        continue;
                    }
                    const float* weights = filter + (static_cast<std::ptrdiff_t>(out) * window + tap) * channels;
                    for (int channel = 0; channel < channels; ++channel) {
                        sum += pixel[channel] * weights[channel];
                    }
                }
                const std::ptrdiff_t at = (static_cast<std::ptrdiff_t>(y) * outWidth + x) * params.FilterCount + out;
                // The residual bypasses the activation.
                output[at] = Layers::Activate(params.Activation, sum) + (residual != nullptr ? residual[at] : 0.F);
            }
        }
    }
}

} // namespace Lattix::Kernels
