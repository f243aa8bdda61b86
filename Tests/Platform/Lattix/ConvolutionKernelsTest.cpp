#include "Dnn/Kernels/Convolution.h"
#include "DnnSupport.h"
#include "InstructionSets.h"

#include <limits>
#include <memory>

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

// The image that copying each pixel of an image to a block of rowCopies x columnCopies makes.
std::vector<float> plainCopies(
    const std::vector<float>& image, int height, int width, int channels, int rowCopies, int columnCopies)
{
    std::vector<float> result;
    for (int y = 0; y < height * rowCopies; ++y) {
        for (int x = 0; x < width * columnCopies; ++x) {
            const auto pixel =
                image.begin() + (static_cast<std::ptrdiff_t>(y / rowCopies) * width + x / columnCopies) * channels;
            result.insert(result.end(), pixel, pixel + channels);
        }
    }
    return result;
}

// The maxima of the 2 x 2 windows of stride 2.
std::vector<float> plainMaxima(const std::vector<float>& image, int height, int width, int channels)
{
    std::vector<float> result;
    for (int y = 0; y + 1 < height; y += 2) {
        for (int x = 0; x + 1 < width; x += 2) {
            for (int channel = 0; channel < channels; ++channel) {
                float largest = -std::numeric_limits<float>::infinity();
                for (const int at : {y * width + x, y * width + x + 1, (y + 1) * width + x, (y + 1) * width + x + 1}) {
                    largest = std::max(largest, image[static_cast<std::size_t>(at) * channels + channel]);
                }
                result.push_back(largest);
            }
        }
    }
    return result;
}

// A fused run against the plain layers in turn: the copies made whole, the convolution, then the 1 x 1 convolution
// of `pointwise` outputs when there is one, or the pooling.
void expectFusedResults(const CConvParams& params, int height, int width, int rowCopies, int columnCopies,
    int pointwise, bool pools, bool hasResidual, int seed)
{
    const int taps = params.FilterHeight * params.FilterWidth;
    const std::vector<float> filter =
        RandomValues(static_cast<std::size_t>(taps) * params.InputChannels * params.FilterCount, seed);
    const std::vector<float> freeTerm = RandomValues(params.FilterCount, seed + 1);
    const std::vector<float> input = RandomValues(height * width * params.InputChannels, seed + 2);
    const std::vector<float> copied = plainCopies(input, height, width, params.InputChannels, rowCopies, columnCopies);
    const int outHeight = params.OutputHeight(height * rowCopies);
    const int outWidth = params.OutputWidth(width * columnCopies);
    const std::size_t pixels = static_cast<std::size_t>(outHeight) * outWidth;
    const std::vector<float> residual = RandomValues(pixels * params.FilterCount, seed + 3);
    const float* added = hasResidual ? residual.data() : nullptr;
    std::vector<float> expected(pixels * params.FilterCount);
    PlainConvolution(params, filter.data(), freeTerm.data(), copied.data(), height * rowCopies, width * columnCopies,
        added, expected.data());
    const CPackedConv packed(params, filter.data(), freeTerm.data());
    CFusion fusion{rowCopies, columnCopies, nullptr};
    std::unique_ptr<CPackedConv> next;
    if (pointwise > 0) {
        const CConvParams nextParams{params.FilterCount, pointwise, 1, 1, 1, 1, 0, 0, 1, 1, false, {}};
        const std::vector<float> nextFilter =
            RandomValues(static_cast<std::size_t>(params.FilterCount) * pointwise, seed + 4);
        const std::vector<float> nextFreeTerm = RandomValues(pointwise, seed + 5);
        std::vector<float> last(pixels * pointwise);
        PlainConvolution(nextParams, nextFilter.data(), nextFreeTerm.data(), expected.data(), outHeight, outWidth,
            nullptr, last.data());
        expected = std::move(last);
        next = std::make_unique<CPackedConv>(nextParams, nextFilter.data(), nextFreeTerm.data());
        fusion.Pointwise = next.get();
    }
    if (pools) {
        expected = plainMaxima(expected, outHeight, outWidth, params.FilterCount);
        fusion.PoolsMaxima = true;
    }
    std::vector<float> actual(expected.size() + 17, 7.F);
    packed.Run(GetDefaultCpuMathEngine(), input.data(), height, width, added, actual.data(), fusion);
    ExpectClose({actual.begin(), actual.begin() + static_cast<std::ptrdiff_t>(expected.size())}, expected);
    EXPECT_EQ(std::count(actual.begin() + static_cast<std::ptrdiff_t>(expected.size()), actual.end(), 7.F), 17);
}

// Remembers the largest piece of scratch memory that a run asks for.
class CScratchEngine : public CCpuMathEngine {
public:
    std::size_t Largest = 0;

    CFloatHandle StackAlloc(std::size_t count) override
    {
        Largest = std::max(Largest, count);
        return CCpuMathEngine::StackAlloc(count);
    }
};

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

// A padding that a long stride mostly steps over is not copied whole: rows padded to 2^24 values would take 16 rows
// of 64 MB a band, for three outputs.
TEST_P(ConvolutionKernels, PaddingThatTheStridesStepOverTakesNoScratch)
{
    for (const bool isAlongRows : {true, false}) {
        CConvParams params{1, 2, 16, 16, 16, 16, 0, 0, 1, 1, false, {TActivationFunction::ReLU, 0}};
        (isAlongRows ? params.StrideWidth : params.StrideHeight) = (1 << 25) + 16;
        (isAlongRows ? params.PaddingWidth : params.PaddingHeight) = 1 << 23;
        const std::vector<float> filter = RandomValues(2 * 16 * 16, 1);
        const std::vector<float> freeTerm = RandomValues(2, 2);
        const std::vector<float> input = RandomValues(48 * 48, 3);
        const std::size_t outputSize = static_cast<std::size_t>(params.OutputHeight(48)) * params.OutputWidth(48) * 2;
        ASSERT_EQ(outputSize, 6U);
        std::vector<float> expected(outputSize);
        PlainConvolution(params, filter.data(), freeTerm.data(), input.data(), 48, 48, nullptr, expected.data());
        std::vector<float> actual(outputSize);
        CScratchEngine engine;
        CPackedConv(params, filter.data(), freeTerm.data()).Run(engine, input.data(), 48, 48, nullptr, actual.data());
        ExpectClose(actual, expected);
        EXPECT_LT(engine.Largest, 1U << 20) << isAlongRows;
    }
}

// The shapes of the networks that the kernels were made for: 3 x 3 with padding 1, channel-wise or not, rows wider
// and narrower than the pixels that a kernel takes at once, channels on and off the vector width. Outputs that fill
// more than half of a vector and no more (5 to 8, and 3 or 4 with four lanes) take pairs of inputs when each row of
// taps has an even number of them, and single ones otherwise. A single input channel takes its nine taps unrolled, into
// part of a vector, one or two of them.
TEST_P(ConvolutionKernels, EqualThePlainConvolutionOnTheShapesOfNetworks)
{
    int seed = 500;
    for (const bool isChannelwise : {true, false}) {
        for (const auto& [channels, outputs] : std::initializer_list<std::pair<int, int>>{{1, 4}, {4, 7}, {8, 11},
                 {13, 16}, {16, 19}, {24, 27}, {96, 99}, {1, 8}, {1, 16}, {16, 8}, {2, 6}, {3, 5}, {6, 3}, {8, 16}}) {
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

// A convolution that reads the copies of its input's pixels from the input itself, and one that runs the 1 x 1
// convolution or the 2 x 2 max pooling after it on each band of its output, with the shapes of the networks (a paired
// layer of 8 outputs into 2, 32 channels into 16 after copies of 2 x 2, 1 and 8 channels into 8 and 16 pooled) and
// others: copies along one side only, windows that leave the copies or stride over them, no padding, bands of single
// rows (of two when pooled), rows narrower than a tile, odd sides whose last row and column the pooling leaves out.
TEST_P(ConvolutionKernels, FusedRunsEqualThePlainLayersInTurn)
{
    struct CCase {
        const char* What;
        CConvParams Params;
        int Height;
        int Width;
        int RowCopies;
        int ColumnCopies;
        int Pointwise;
        bool Pools;
    };
    const CActivationDesc relu{TActivationFunction::ReLU, 0};
    const CCase cases[] = {
        {"16 into 8 after copies, then into 2", {16, 8, 3, 3, 1, 1, 1, 1, 1, 1, false, relu}, 6, 20, 2, 2, 2, false},
        {"32 into 16 after copies", {32, 16, 3, 3, 1, 1, 1, 1, 1, 1, false, relu}, 5, 9, 2, 2, 0, false},
        {"16 into 8, then into 2", {16, 8, 3, 3, 1, 1, 1, 1, 1, 1, false, relu}, 7, 17, 1, 1, 2, false},
        {"rows of one pixel, copies along rows", {3, 5, 3, 3, 1, 1, 1, 1, 1, 1, false, relu}, 4, 1, 3, 1, 4, false},
        {"copies along columns, stride 2", {11, 12, 3, 3, 2, 2, 1, 1, 1, 1, false, relu}, 5, 7, 1, 3, 0, false},
        {"no padding, dilated", {4, 20, 3, 2, 1, 1, 0, 0, 2, 1, false, relu}, 6, 8, 2, 2, 9, false},
        {"no padding, no copies, then into 30", {8, 16, 2, 2, 1, 1, 0, 0, 1, 1, false, relu}, 9, 31, 1, 1, 30, false},
        {"padding wider than the copies", {2, 3, 3, 3, 1, 1, 4, 5, 1, 1, false, relu}, 2, 2, 2, 2, 1, false},
        {"wide rows, bands of one row", {16, 8, 3, 3, 1, 1, 1, 1, 1, 1, false, relu}, 3, 1050, 2, 2, 2, false},
        {"1 into 8, pooled", {1, 8, 3, 3, 1, 1, 1, 1, 1, 1, false, relu}, 9, 17, 1, 1, 0, true},
        {"8 into 16, pooled", {8, 16, 3, 3, 1, 1, 1, 1, 1, 1, false, relu}, 6, 12, 1, 1, 0, true},
        {"after copies, pooled", {3, 5, 3, 3, 1, 1, 1, 1, 1, 1, false, relu}, 3, 5, 2, 2, 0, true},
        {"no padding, bands of two rows, pooled", {16, 8, 3, 3, 1, 1, 0, 0, 1, 1, false, relu}, 7, 2100, 1, 1, 0, true},
    };
    int seed = 1300;
    for (const CCase& test : cases) {
        for (const bool hasResidual : {false, true}) {
            SCOPED_TRACE(testing::Message() << test.What << (hasResidual ? ", with a residual" : ""));
            expectFusedResults(test.Params, test.Height, test.Width, test.RowCopies, test.ColumnCopies, test.Pointwise,
                test.Pools, hasResidual, ++seed);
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
