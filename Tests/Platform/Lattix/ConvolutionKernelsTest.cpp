#include "Dnn/Kernels/Convolution.h"
#include "DnnSupport.h"

namespace Testing {

using namespace Lattix;
using namespace Lattix::Kernels;

// The vector kernels against the plain convolution, with a residual and every activation, on shapes that leave
// partial vectors, partial tiles and partial panels.
TEST(ConvolutionKernels, EqualThePlainConvolution)
{
    std::mt19937 generator(3);
    const auto pick = [&](int low, int high) { return low + static_cast<int>(generator() % (high - low + 1)); };
    ForEachInstructionSet([&] {
        for (int round = 0; round < 120; ++round) {
            CConvParams params;
            params.IsChannelwise = round % 3 == 0;
            params.InputChannels = pick(1, 40);
            params.FilterCount = params.IsChannelwise ? params.InputChannels : pick(1, 70);
            params.FilterHeight = pick(1, 4);
            params.FilterWidth = pick(1, 4);
            params.StrideHeight = pick(1, 3);
            params.StrideWidth = pick(1, 3);
            params.PaddingHeight = pick(0, 2);
            params.PaddingWidth = pick(0, 2);
            params.DilationHeight = pick(1, 2);
            params.DilationWidth = pick(1, 2);
            params.Activation = {static_cast<TActivationFunction>(round % 3), round % 2 == 0 ? 0.5F : 0.F};
            const int height = pick(params.FilterHeight * params.DilationHeight, 20);
            const int width = pick(params.FilterWidth * params.DilationWidth, 30);
            SCOPED_TRACE(testing::Message() << "round " << round);
            const int taps = params.FilterHeight * params.FilterWidth;
            const std::vector<float> filter = RandomValues(
                static_cast<std::size_t>(taps) * params.InputChannels * (params.IsChannelwise ? 1 : params.FilterCount),
                round);
            const std::vector<float> freeTerm = RandomValues(params.FilterCount, round + 1);
            const std::vector<float> input = RandomValues(height * width * params.InputChannels, round + 2);
            const std::size_t outputSize =
                static_cast<std::size_t>(params.OutputHeight(height)) * params.OutputWidth(width) * params.FilterCount;
            const std::vector<float> residual = RandomValues(outputSize, round + 3);
            const float* added = round % 4 == 0 ? residual.data() : nullptr;
            std::vector<float> expected(outputSize);
            PlainConvolution(params, filter.data(), round % 5 == 0 ? nullptr : freeTerm.data(), input.data(), height,
                width, added, expected.data());
            // Canaries after the output: nothing may be written there.
            std::vector<float> actual(outputSize + 17, 7.F);
            const CPackedConv packed(params, filter.data(), round % 5 == 0 ? nullptr : freeTerm.data());
            packed.Run(GetDefaultCpuMathEngine(), input.data(), height, width, added, actual.data());
            ExpectClose({actual.begin(), actual.begin() + static_cast<std::ptrdiff_t>(outputSize)}, expected);
            EXPECT_EQ(std::count(actual.begin() + static_cast<std::ptrdiff_t>(outputSize), actual.end(), 7.F), 17);
        }
    });
}

} // namespace Testing
