#include "Dnn/Kernels/Convolution.h"
#include "DnnSupport.h"
#include "InstructionSets.h"

namespace Testing {

using namespace Lattix;
using namespace Lattix::Kernels;

namespace {

// One convolution by the vector kernels against the plain one, with a residual when asked.
void expectPlainResults(const CConvParams& params, int height, int width, bool hasFreeTerm, bool hasResidual, int seed)
{
    const int taps = params.FilterHeight * params.FilterWidth;
    const std::vector<float> filter = RandomValues(
        static_cast<std::size_t>(taps) * params.InputChannels * (params.IsChannelwise ? 1 : params.FilterCount), seed);
    const std::vector<float> freeTerm = RandomValues(params.FilterCount, seed + 1);
    const std::vector<float> input = RandomValues(height * width * params.InputChannels, seed + 2);
    const std::size_t outputSize =
        static_cast<std::size_t>(params.OutputHeight(height)) * params.OutputWidth(width) * params.FilterCount;
    const std::vector<float> residual = RandomValues(outputSize, seed + 3);
    const float* added = hasResidual ? residual.data() : nullptr;
    const float* free = hasFreeTerm ? freeTerm.data() : nullptr;
    std::vector<float> expected(outputSize);
    PlainConvolution(params, filter.data(), free, input.data(), height, width, added, expected.data());
    // Canaries after the output: nothing may be written there.
    std::vector<float> actual(outputSize + 17, 7.F);
    const CPackedConv packed(params, filter.data(), free);
    packed.Run(GetDefaultCpuMathEngine(), input.data(), height, width, added, actual.data());
    ExpectClose({actual.begin(), actual.begin() + static_cast<std::ptrdiff_t>(outputSize)}, expected);
    EXPECT_EQ(std::count(actual.begin() + static_cast<std::ptrdiff_t>(outputSize), actual.end(), 7.F), 17);
}

class ConvolutionKernels : public CInstructionSetTest {};

INSTANTIATE_TEST_SUITE_P(, ConvolutionKernels, testing::ValuesIn(RunnableInstructionSets()), InstructionSetTestName);

} // namespace

// The vector kernels against the plain convolution, with a residual and every activation, on shapes that leave
// partial vectors, partial tiles and partial panels.
TEST_P(ConvolutionKernels, EqualThePlainConvolution)
{
    std::mt19937 generator(3);
    const auto pick = [&](int low, int high) { return low + static_cast<int>(generator() % (high - low + 1)); };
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
        expectPlainResults(params, height, width, round % 5 != 0, round % 4 == 0, round);
    }
}

// The shapes of the networks that the kernels were made for: 3 x 3 with padding 1, channel-wise or not, rows wider
// and narrower than the pixels that a kernel takes at once, channels on and off the vector width. Outputs that fill
// more than half of a vector and no more (5 to 8, and 3 or 4 with four lanes) take pairs of inputs when each row of
// taps has an even number of them, and single ones otherwise.
TEST_P(ConvolutionKernels, EqualThePlainConvolutionOnTheShapesOfNetworks)
{
    int seed = 500;
    for (const bool isChannelwise : {true, false}) {
        for (const auto& [channels, outputs] : std::initializer_list<std::pair<int, int>>{{1, 4}, {4, 7}, {8, 11},
                 {13, 16}, {16, 19}, {24, 27}, {96, 99}, {1, 8}, {16, 8}, {2, 6}, {3, 5}, {6, 3}, {8, 16}}) {
            for (const auto& [stride, width] : {std::pair{1, 1}, {1, 15}, {1, 17}, {1, 40}, {2, 33}}) {
                CConvParams params{channels, isChannelwise ? channels : outputs, 3, 3, stride, stride, 1, 1, 1, 1,
                    isChannelwise, {TActivationFunction::ReLU, 6}};
                SCOPED_TRACE(testing::Message()
                    << (isChannelwise ? "channel-wise, " : "") << channels << " channels to " << params.FilterCount
                    << ", stride " << stride << ", width " << width);
                expectPlainResults(params, 5, width, true, stride == 1, ++seed);
            }
        }
    }
}

// Shapes whose windows read little of the padded image, which the copy of a band then gathers rather than pads along
// one side or both: tall and wide dilations, strides beyond the filter, padding wider than the image, windows that
// never reach it. Six outputs of three taps of two channels a row take pairs of inputs.
TEST_P(ConvolutionKernels, EqualThePlainConvolutionWhereWindowsReadLittleOfThePaddedImage)
{
    struct CCase {
        const char* What;
        CConvParams Params;
        int Height;
        int Width;
    };
    const CActivationDesc leaky{TActivationFunction::LeakyReLU, 0.25F};
    const CCase cases[] = {
        {"tall dilated filter over wide rows", {16, 20, 3, 1, 1, 1, 40, 1, 40, 1, false, leaky}, 10, 200},
        {"wide dilated filter", {3, 5, 2, 3, 1, 1, 1, 9, 1, 9, false, leaky}, 6, 4},
        {"stride beyond a 1 x 1 filter", {2, 40, 1, 1, 3, 3, 2, 2, 1, 1, false, leaky}, 11, 13},
        {"stride far beyond the image", {2, 2, 1, 1, 1, 1000, 0, 2500, 1, 1, false, leaky}, 8, 8},
        {"padding wider than the image", {4, 9, 3, 3, 1, 1, 9, 11, 1, 1, false, leaky}, 2, 3},
        {"padding wider than the image, large strides", {4, 9, 3, 3, 5, 4, 9, 11, 2, 1, false, leaky}, 2, 3},
        {"windows that never reach the image", {3, 7, 3, 3, 1, 1000, 1, 50, 1, 1, false, leaky}, 4, 2},
        {"paired inputs, stride beyond the filter", {2, 6, 3, 3, 1, 5, 1, 7, 1, 1, false, leaky}, 5, 6},
    };
    int seed = 900;
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.What);
        expectPlainResults(test.Params, test.Height, test.Width, true, false, ++seed);
    }
}

} // namespace Testing
