/*
 * Checks network layers by running each one on small inputs and comparing the output with values
 * worked out by plain loops or by hand. A test creates a layer, sets its parameters, wraps it in a
 * CLayerBench, adds the inputs in order and calls Run. The convolution and fully connected tests
 * repeat for each runnable instruction set, while the others run once. For convolutions one
 * CConvCase feeds both the layer and the reference loop, so the two must agree on the order of
 * filter weights. Values run by object, row, column and channel, with the channel changing
 * fastest.
 */
#include "DnnSupport.h"
#include "InstructionSets.h"

namespace Testing {

using namespace Lattix;

namespace {

// Stride, Padding and Dilation each serve both directions, so only the image and the filter can be
// non-square. The table below fills the fields by position, so a new field in the middle would
// shift the meaning of each row.
struct CConvCase {
    int Height, Width, Channels, Filters, FilterHeight, FilterWidth, Stride, Padding, Dilation;
};

// Shapes on and off the vector widths of every instruction set (4, 8 and 16 floats), square and not.
const CConvCase ConvCases[] = {
    {5, 7, 1, 1, 3, 3, 1, 1, 1},
    {6, 6, 3, 16, 3, 3, 1, 1, 1},
    {9, 13, 4, 8, 3, 3, 2, 1, 1},
    {8, 8, 8, 17, 1, 1, 1, 0, 1},
    {7, 11, 16, 24, 3, 3, 1, 1, 1},
    {10, 9, 5, 33, 3, 1, 1, 0, 2},
    {12, 12, 17, 32, 5, 5, 2, 2, 1},
    {6, 20, 2, 4, 3, 3, 1, 2, 2},
    {3, 3, 32, 48, 3, 3, 1, 1, 1},
    {15, 4, 7, 3, 2, 2, 2, 0, 1},
    {1, 40, 9, 64, 1, 3, 1, 1, 1},
};

// The reference for the activation built into a convolution. For ReLU a Param of 0 means no upper
// limit: with Param 0.3 the value 0.7 becomes 0.3, with Param 0 it stays 0.7. For LeakyReLU Param
// is the factor for negative values.
float activate(const CActivationDesc& activation, float value)
{
    if (activation.Type == TActivationFunction::ReLU) {
        value = value < 0 ? 0 : value;
        return activation.Param > 0 && value > activation.Param ? activation.Param : value;
    }
    if (activation.Type == TActivationFunction::LeakyReLU && value < 0) {
        return value * activation.Param;
    }
    // Reached by the default activation, which changes nothing, and by LeakyReLU for values that
    // are not negative.
    return value;
}

// A convolution as the textbook writes it, one output value at a time, in doubles.
std::vector<float> naiveConvolution(const CConvCase& c, int objects, bool isChannelwise, const CArray<float>& filter,
    const CArray<float>& freeTerm, const CActivationDesc& activation, const std::vector<float>& input)
{
    // The division drops a last step that does not fit. For height 12, filter 5, stride 2, padding
    // 2 and dilation 1 it is (12 + 4 - 4 - 1) / 2 + 1 = 11 / 2 + 1 = 6. The padded side must be at
    // least as long as the dilated filter, as a negative numerator would round towards zero and
    // give a wrong count.
    const int outHeight = (c.Height + 2 * c.Padding - c.Dilation * (c.FilterHeight - 1) - 1) / c.Stride + 1;
    const int outWidth = (c.Width + 2 * c.Padding - c.Dilation * (c.FilterWidth - 1) - 1) / c.Stride + 1;
    // A channel-wise convolution has one output for each input channel, so the Filters of the case
    // are not used.
    const int filters = isChannelwise ? c.Channels : c.Filters;
    std::vector<float> output;
    // Reads one input value, and gives zero for a position outside the image. This is how the
    // padding is modelled, with no padded copy of the input.
    const auto at = [&](int object, int y, int x, int channel) -> double {
        if (y < 0 || y >= c.Height || x < 0 || x >= c.Width) {
            return 0;
        }
        return input[((object * c.Height + y) * c.Width + x) * c.Channels + channel];
    };
    for (int object = 0; object < objects; ++object) {
        for (int oy = 0; oy < outHeight; ++oy) {
            for (int ox = 0; ox < outWidth; ++ox) {
                for (int f = 0; f < filters; ++f) {
                    // An empty free term array stands for no free term and must not be indexed.
                    double sum = freeTerm.IsEmpty() ? 0 : freeTerm[f];
                    for (int ky = 0; ky < c.FilterHeight; ++ky) {
                        for (int kx = 0; kx < c.FilterWidth; ++kx) {
                            // The position may fall outside the image, which the lambda above
                            // handles. With padding 1 the first output row starts at y = 0 - 1 + 0
                            // = -1, so its top taps add zero.
                            const int y = oy * c.Stride - c.Padding + ky * c.Dilation;
                            const int x = ox * c.Stride - c.Padding + kx * c.Dilation;
                            if (isChannelwise) {
                                // The channel-wise filter holds one weight for each tap and
                                // channel, and output f reads input channel f alone.
                                sum += at(object, y, x, f) * filter[(ky * c.FilterWidth + kx) * c.Channels + f];
                                continue;
                            }
                            for (int channel = 0; channel < c.Channels; ++channel) {
                                // The weights of a full convolution run by filter, row, column and
                                // input channel. With a 3 x 3 filter over 4 channels, filter 1
                                // starts at weight 1 * 3 * 3 * 4 = 36.
                                const int weight =
                                    ((f * c.FilterHeight + ky) * c.FilterWidth + kx) * c.Channels + channel;
                                sum += at(object, y, x, channel) * filter[weight];
                            }
                        }
                    }
                    // The sum is rounded to float once, before the activation, which therefore
                    // works at the precision of the layer's output.
                    output.push_back(activate(activation, static_cast<float>(sum)));
                }
            }
        }
    }
    return output;
}

// Sets only the geometry and the filter count. The caller still has to give the filter, the free
// term and the activation before the layer runs. For a channel-wise layer the count passed in must
// be the number of channels.
template<class Layer>
CPtr<Layer> convLayer(const CConvCase& c, int filters)
{
    auto layer = New<Layer>(GetDefaultCpuMathEngine());
    layer->SetFilterCount(filters);
    layer->SetFilterHeight(c.FilterHeight);
    layer->SetFilterWidth(c.FilterWidth);
    layer->SetStrideHeight(c.Stride);
    layer->SetStrideWidth(c.Stride);
    layer->SetPaddingHeight(c.Padding);
    layer->SetPaddingWidth(c.Padding);
    layer->SetDilationHeight(c.Dilation);
    layer->SetDilationWidth(c.Dilation);
    return layer;
}

// The layers that run on the vector kernels.
class DnnKernelLayers : public CInstructionSetTest {};

// Each TEST_P of the suite runs once for every instruction set in the list, with the set's name as
// the suffix of the test.
INSTANTIATE_TEST_SUITE_P(, DnnKernelLayers, testing::ValuesIn(RunnableInstructionSets()), InstructionSetTestName);

} // namespace

// The running seed picks the random data and also the variant. Seed 3, for instance, is the second
// shape as a full convolution, with two objects, no free term (3 % 3 is 0) and LeakyReLU (3 % 4 is
// 3). Adding or moving a shape changes the variants of those after it.
TEST_P(DnnKernelLayers, ConvolutionsEqualTheTextbook)
{
    const CActivationDesc activations[] = {
        {}, {TActivationFunction::ReLU, 0}, {TActivationFunction::ReLU, 0.3F}, {TActivationFunction::LeakyReLU, 0.1F}};
    unsigned int seed = 1;
    for (const CConvCase& c : ConvCases) {
        for (const bool isChannelwise : {false, true}) {
            // The number in the trace leads back to the shape: its index in ConvCases is (seed -
            // 1) / 2, odd numbers being full convolutions and even ones channel-wise. Case 6 is
            // index 2, channel-wise.
            SCOPED_TRACE(testing::Message() << "case " << seed << (isChannelwise ? " channel-wise" : ""));
            const int objects = 1 + static_cast<int>(seed % 2);
            const int filters = isChannelwise ? c.Channels : c.Filters;
            const int window = c.FilterHeight * c.FilterWidth;
            const CArray<float> filter = RandomArray(window * c.Channels * (isChannelwise ? 1 : filters), seed);
            const CArray<float> freeTerm = seed % 3 == 0 ? CArray<float>() : RandomArray(filters, seed + 100);
            const CActivationDesc& activation = activations[seed % 4];
            const std::vector<float> input = RandomValues(objects * c.Height * c.Width * c.Channels, seed + 200);
            // The two branches make pointers to different layer types, so both are converted to
            // the common base for the conditional to have one type.
            CPtr<CBaseConvLayer> layer = isChannelwise
                ? CPtr<CBaseConvLayer>(convLayer<CChannelwiseConvLayer>(c, filters))
                : CPtr<CBaseConvLayer>(convLayer<CConvLayer>(c, filters));
            layer->SetFilterData(filter);
            layer->SetFreeTermData(freeTerm);
            layer->SetActivation(activation);
            CLayerBench bench(layer);
            bench.AddInput(ImageDesc(objects, c.Height, c.Width, c.Channels), input);
            ExpectClose(bench.Run(), naiveConvolution(c, objects, isChannelwise, filter, freeTerm, activation, input));
            ++seed;
        }
    }
}

// A fully connected layer treats each object as one flat row of values, whatever its height and
// channels. The case {3, 2, 5, 10} has rows of 2 * 5 = 10 values, 10 * 10 weights and 3 * 10
// outputs.
TEST_P(DnnKernelLayers, FullyConnectedMultipliesEachObject)
{
    struct CCase {
        int Objects, InputHeight, InputChannels, Elements;
    };
    const CCase cases[] = {{1, 1, 1, 1}, {3, 2, 5, 10}, {8, 1, 16, 16}, {2, 3, 7, 33}, {13, 1, 64, 4}, {1, 4, 100, 17}};
    for (const CCase& c : cases) {
        const int size = c.InputHeight * c.InputChannels;
        const CArray<float> weights = RandomArray(size * c.Elements, 7);
        const CArray<float> freeTerm = RandomArray(c.Elements, 8);
        const std::vector<float> input = RandomValues(c.Objects * size, 9);
        auto layer = New<CFullyConnectedLayer>(GetDefaultCpuMathEngine());
        layer->SetNumberOfElements(c.Elements);
        layer->SetWeightsData(weights);
        layer->SetFreeTermData(freeTerm);
        CLayerBench bench(layer);
        bench.AddInput(ImageDesc(c.Objects, c.InputHeight, 1, c.InputChannels), input);
        std::vector<float> expected;
        for (int object = 0; object < c.Objects; ++object) {
            for (int element = 0; element < c.Elements; ++element) {
                // Summing in double and rounding once at the end keeps the error of the reference
                // small, even for the longest row of 400 values.
                double sum = freeTerm[element];
                for (int index = 0; index < size; ++index) {
                    // The weights of one output element lie together, so the element is the outer
                    // index and the input value the inner one.
                    sum += static_cast<double>(weights[element * size + index]) * input[object * size + index];
                }
                expected.push_back(static_cast<float>(sum));
            }
        }
        ExpectClose(bench.Run(), expected);
        EXPECT_EQ(bench.OutputDesc().Channels(), c.Elements);
        EXPECT_EQ(bench.OutputDesc().ObjectCount(), c.Objects);
    }
}

TEST(DnnLayers, PoolingTakesMaximaAndMeans)
{
    struct CCase {
        int Height, Width, Channels, Filter, Stride;
    };
    const CCase cases[] = {
        {4, 4, 1, 2, 2}, {5, 7, 3, 2, 2}, {8, 6, 16, 2, 2}, {6, 6, 16, 3, 1}, {9, 5, 17, 3, 2}, {2, 2, 8, 2, 1}};
    for (const CCase& c : cases) {
        const std::vector<float> input = RandomValues(2 * c.Height * c.Width * c.Channels, 3);
        // Pooling has no padding here, and rows that do not fill a window are left out. Height 5
        // with filter 2 and stride 2 gives (5 - 2) / 2 + 1 = 2 rows, so the fifth is never read.
        const int outHeight = (c.Height - c.Filter) / c.Stride + 1;
        const int outWidth = (c.Width - c.Filter) / c.Stride + 1;
        std::vector<float> maxima;
        std::vector<float> means;
        for (int object = 0; object < 2; ++object) {
            for (int y = 0; y < outHeight; ++y) {
                for (int x = 0; x < outWidth; ++x) {
                    for (int channel = 0; channel < c.Channels; ++channel) {
                        // The start has to lie below the largest value of each window, or it would
                        // itself be taken for the maximum.
                        float largest = -2;
                        double sum = 0;
                        for (int dy = 0; dy < c.Filter; ++dy) {
                            for (int dx = 0; dx < c.Filter; ++dx) {
                                const int iy = y * c.Stride + dy;
                                const int ix = x * c.Stride + dx;
                                const float value =
                                    input[((object * c.Height + iy) * c.Width + ix) * c.Channels + channel];
                                largest = std::max(largest, value);
                                sum += value;
                            }
                        }
                        maxima.push_back(largest);
                        means.push_back(static_cast<float>(sum / (c.Filter * c.Filter)));
                    }
                }
            }
        }
        auto max = New<CMaxPoolingLayer>(GetDefaultCpuMathEngine());
        auto mean = New<CMeanPoolingLayer>(GetDefaultCpuMathEngine());
        for (CPoolingLayer* layer : {static_cast<CPoolingLayer*>(max), static_cast<CPoolingLayer*>(mean)}) {
            layer->SetFilterHeight(c.Filter);
            layer->SetFilterWidth(c.Filter);
            layer->SetStrideHeight(c.Stride);
            layer->SetStrideWidth(c.Stride);
        }
        CLayerBench maxBench(max);
        maxBench.AddInput(ImageDesc(2, c.Height, c.Width, c.Channels), input);
        // A maximum is one of the input values, unrounded, so it must match exactly. The means
        // below are computed and are compared with a tolerance.
        EXPECT_EQ(maxBench.Run(), maxima);
        CLayerBench meanBench(mean);
        meanBench.AddInput(ImageDesc(2, c.Height, c.Width, c.Channels), input);
        ExpectClose(meanBench.Run(), means);
    }

    CLayerBench global(New<CGlobalMeanPoolingLayer>(GetDefaultCpuMathEngine()));
    // Two objects of two pixels with two channels. The first has the pixels (1, 10) and (3, 20),
    // so its means are 2 and 15; the second has (-1, 0) and (5, 4), so both of its means are 2.
    global.AddInput(ImageDesc(2, 2, 1, 2), {1, 10, 3, 20, -1, 0, 5, 4});
    EXPECT_THAT(global.Run(), testing::ElementsAre(2, 15, 2, 2));
    EXPECT_EQ(global.OutputDesc().Height(), 1);
}

TEST(DnnLayers, ValueWiseLayersFollowTheirFormulas)
{
    const std::vector<float> input{-2, -0.5, 0, 0.25, 1, 3};
    auto relu = New<CReLULayer>(GetDefaultCpuMathEngine());
    auto capped = New<CReLULayer>(GetDefaultCpuMathEngine());
    capped->SetUpperThreshold(0.5);
    auto leaky = New<CLeakyReLULayer>(GetDefaultCpuMathEngine());
    leaky->SetAlpha(0.1F);
    auto normalization = New<CBatchNormalizationLayer>(GetDefaultCpuMathEngine());
    // The first list multiplies and the second is added, one entry for each channel. The first
    // pixel (-2, -0.5, 0) becomes -2 * 2 + 1 = -3, -0.5 * -1 + 0 = 0.5 and 0 * 0.5 - 1 = -1.
    normalization->SetFinalParams({2, -1, 0.5}, {1, 0, -1});
    auto bias = New<CCnnDarknetBiasLayer>(GetDefaultCpuMathEngine());
    bias->SetBiases({10, 20, 30});
    const struct {
        CPtr<CBaseLayer> Layer;
        std::vector<float> Expected;
    } cases[] = {
        {relu, {0, 0, 0, 0.25, 1, 3}},
        {capped, {0, 0, 0, 0.25, 0.5, 0.5}},
        {leaky, {-0.2F, -0.05F, 0, 0.25, 1, 3}},
        {New<CSigmoidLayer>(GetDefaultCpuMathEngine()),
            {0.11920292F, 0.37754067F, 0.5F, 0.56217650F, 0.73105858F, 0.95257413F}},
        {normalization, {-3, 0.5, -1, 1.5, -1, 0.5}},
        {bias, {8, 19.5, 30, 10.25, 21, 33}},
    };
    for (const auto& c : cases) {
        CLayerBench bench(c.Layer);
        // Two pixels of three channels, so the layers with values for each channel go through
        // their lists twice, while the others see six separate values.
        bench.AddInput(ImageDesc(1, 1, 2, 3), input);
        ExpectClose(bench.Run(), c.Expected, 1e-6F);
    }
    // A negative limit must be refused. The call comes after the loop, so it cannot affect the
    // results of the capped layer checked there.
    EXPECT_INTERNAL_ERROR(capped->SetUpperThreshold(-1));
}

TEST(DnnLayers, SoftmaxNormalizesObjectsOrChannels)
{
    // The second object guards against overflow: exp(1000) is infinite in a float, and dividing
    // infinities gives NaN, so a layer that took the exponentials directly would not return three
    // thirds.
    const std::vector<float> input{0, 1, 2, 1000, 1000, 1000};
    auto objects = New<CSoftmaxLayer>(GetDefaultCpuMathEngine());
    CLayerBench byObject(objects);
    byObject.AddInput(ImageDesc(2, 1, 1, 3), input);
    const float e1 = std::exp(1.F);
    const float e2 = std::exp(2.F);
    const float third = 1.F / 3;
    ExpectClose(byObject.Run(), {1 / (1 + e1 + e2), e1 / (1 + e1 + e2), e2 / (1 + e1 + e2), third, third, third});

    auto channels = New<CSoftmaxLayer>(GetDefaultCpuMathEngine());
    channels->SetNormalizationArea(CSoftmaxLayer::NA_Channel);
    CLayerBench byChannel(channels);
    // The two channels of each pixel are equal, so normalizing within a pixel gives 0.5
    // throughout. Normalizing over the whole object would instead favour the pixel with the fives.
    byChannel.AddInput(ImageDesc(1, 1, 3, 2), {0, 0, 1, 1, 5, 5});
    ExpectClose(byChannel.Run(), {0.5, 0.5, 0.5, 0.5, 0.5, 0.5});
}

TEST(DnnLayers, CombiningLayersKeepTheOrderOfInputs)
{
    CLayerBench sum(New<CEltwiseSumLayer>(GetDefaultCpuMathEngine()));
    sum.AddInput(ImageDesc(1, 1, 2, 2), {1, 2, 3, 4});
    // This input has the same number of values in another shape. They are added by position, and
    // the output keeps the shape of the first input.
    sum.AddInput(ImageDesc(1, 2, 1, 2), {10, 20, 30, 40});
    sum.AddInput(ImageDesc(1, 1, 2, 2), {100, 200, 300, 400});
    EXPECT_THAT(sum.Run(), testing::ElementsAre(111, 222, 333, 444));
    EXPECT_EQ(sum.OutputDesc(), ImageDesc(1, 1, 2, 2));

    CLayerBench channels(New<CConcatChannelsLayer>(GetDefaultCpuMathEngine()));
    channels.AddInput(ImageDesc(2, 1, 2, 1), {1, 2, 3, 4});
    channels.AddInput(ImageDesc(2, 1, 2, 2), {10, 11, 20, 21, 30, 31, 40, 41});
    // Channels are joined pixel by pixel: the first pixel takes 1 from the first input, then 10
    // and 11 from the second.
    EXPECT_THAT(channels.Run(), testing::ElementsAre(1, 10, 11, 2, 20, 21, 3, 30, 31, 4, 40, 41));
    EXPECT_EQ(channels.OutputDesc(), ImageDesc(2, 1, 2, 3));

    CLayerBench objects(New<CConcatObjectLayer>(GetDefaultCpuMathEngine()));
    objects.AddInput(ImageDesc(2, 1, 1, 2), {1, 2, 3, 4});
    // The height and channels differ from the first input, but only the object count has to match:
    // each object is flattened and the rows are joined, giving 2 + 2 = 4 channels.
    objects.AddInput(ImageDesc(2, 2, 1, 1), {10, 20, 30, 40});
    EXPECT_THAT(objects.Run(), testing::ElementsAre(1, 2, 10, 20, 3, 4, 30, 40));
    EXPECT_EQ(objects.OutputDesc(), ImageDesc(2, 1, 1, 4));

    auto upsampling = New<CUpsampling2DLayer>(GetDefaultCpuMathEngine());
    upsampling->SetHeightCopyCount(2);
    upsampling->SetWidthCopyCount(3);
    CLayerBench upsampled(upsampling);
    upsampled.AddInput(ImageDesc(1, 2, 2, 1), {1, 2, 3, 4});
    // Each pixel is repeated three times along its row, and then the whole row is repeated, so 1 2
    // becomes 1 1 1 2 2 2 twice before the row of 3 and 4 begins.
    EXPECT_THAT(upsampled.Run(),
        testing::ElementsAreArray({1, 1, 1, 2, 2, 2, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 3, 3, 3, 4, 4, 4}));
    EXPECT_EQ(upsampled.OutputDesc(), ImageDesc(1, 4, 6, 1));

    CLayerBench unequal(New<CEltwiseSumLayer>(GetDefaultCpuMathEngine()));
    unequal.AddInput(ImageDesc(1, 1, 2, 2), {1, 2, 3, 4});
    unequal.AddInput(ImageDesc(1, 1, 1, 2), {1, 2});
    // Inputs of 4 and 2 values cannot be added by position, and the mismatch has to be reported by
    // Run.
    EXPECT_INTERNAL_ERROR(unequal.Run());
}

TEST(DnnLayers, RegionLayerDecodesBoxes)
{
    auto region = New<CCnnYOLORegionLayer>(GetDefaultCpuMathEngine());
    // Anchors are pairs of width and height, here 1 x 2 and 0.5 x 0.25.
    region->SetAnchors({1, 2, 0.5, 0.25});
    CLayerBench bench(region);
    // A grid of 2 x 1 cells, two anchors of two classes each; only the second anchor of cell (1, 0) is non-zero.
    std::vector<float> input(2 * 2 * 7, 0.F);
    const std::vector<float> box{0, 0, std::log(2.F), 0, 100, -100, 0};
    // The anchors of a cell lie next to each other, seven values each, so the second anchor of the
    // second cell is block 3 and starts at 21.
    std::copy(box.begin(), box.end(), input.begin() + 3 * 7);
    bench.AddInput(ImageDesc(1, 1, 2, 14), input);
    const std::vector<float> output = bench.Run();
    // Zeros in cell 0 with the first anchor: the centre is sigmoid(0) = 0.5 into the cell, so x =
    // 0.5 / 2 = 0.25 and y = 0.5 / 1. The size is the anchor's times exp(0) over the grid, 1 / 2
    // and 2 / 1.
    ExpectClose({output.begin(), output.begin() + 7}, {0.25, 0.5, 0.5, 2, 0.5, 0.5, 0.5});
    // Here x = (1 + 0.5) / 2 = 0.75, and the width is 0.5 * exp(log 2) / 2 = 0.5. The last three
    // values each pass through a sigmoid on their own; a softmax over the final two would give 0
    // and 1 rather than 0 and 0.5.
    ExpectClose({output.begin() + 21, output.end()}, {0.75, 0.5, 0.5, 0.25, 1, 0, 0.5});
    EXPECT_EQ(region->GetAnchorsCount(), 2);
    // Three numbers do not make whole pairs.
    EXPECT_INTERNAL_ERROR(region->SetAnchors({1, 2, 3}));
}

TEST(DnnLayers, RleInputPaintsRecords)
{
    auto rle = New<CRleInputLayer>(GetDefaultCpuMathEngine());
    rle->SetStrokeValue(1);
    rle->SetNonStrokeValue(-1);
    // Two objects of 3 x 4 pixels: strokes 1..3 on line 0 and 0..1, 2..4 on line 2; then the empty record.
    const std::vector<std::uint32_t> words{6, 3, 4, 0, 1 | 3 << 16, 0xFFFF7FFF, 0xFFFF7FFF, 0 | 1 << 16, 2 | 4 << 16,
        0xFFFF7FFF, 0, 0, 3, 0, 0, 0, 0xFFFF7FFF, 0xFFFF7FFF, 0xFFFF7FFF, 0, 0, 0, 0, 0};
    std::vector<float> input(words.size());
    // The words are copied bit for bit into the float buffer that the bench takes. Converting them
    // by value would change the packed strokes.
    std::memcpy(input.data(), words.data(), words.size() * sizeof(float));
    CBlobDesc desc = ImageDesc(2, 3, 4, 1);
    // Marks the values as integers, since the buffer holds packed words and not numbers to compute
    // with.
    desc.SetDataType(CT_Int);
    CLayerBench bench(rle);
    bench.AddInput(desc, input);
    // A stroke holds its first column in the low 16 bits and the column after its last in the high
    // ones. So 1 | 3 << 16 paints columns 1 and 2 of the first line, and 2 | 4 << 16 paints
    // columns 2 and 3 of the third.
    const std::vector<float> expected{
        -1, 1, 1, -1, -1, -1, -1, -1, 1, -1, 1, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    EXPECT_EQ(bench.Run(), expected);
    EXPECT_EQ(bench.OutputDesc().GetDataType(), CT_Float);

    // A stroke beyond the width, too few lines and more entries than the object holds are damaged records.
    for (const auto& [index, word] : std::vector<std::pair<int, std::uint32_t>>{{4, 1 | 5 << 16}, {0, 5}, {0, 9}}) {
        CLayerBench damaged(New<CRleInputLayer>(GetDefaultCpuMathEngine()));
        // The first object's record is 3 * 4 = 12 words, one for each pixel. Every round takes a
        // fresh copy, so the changes do not add up.
        std::vector<std::uint32_t> changed(words.begin(), words.begin() + 12);
        changed[index] = word;
        std::vector<float> values(12);
        std::memcpy(values.data(), changed.data(), 12 * sizeof(float));
        damaged.AddInput(ImageDesc(1, 3, 4, 1), values);
        EXPECT_INTERNAL_ERROR(damaged.Run());
    }
}

} // namespace Testing
