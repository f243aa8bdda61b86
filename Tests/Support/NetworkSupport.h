/*
 * Builds small networks with reproducible random weights and reads back what they compute.
 * CNetworkBuilder adds layers to a network owned by the caller; its methods return the name of the
 * last layer added, which serves as the input of the next call. It remembers the channel count
 * under each name, since the sizes of later weight arrays depend on it. The Build functions chain
 * these calls from source to sink, after which RunAndRead can run the network. All weights come
 * from one generator, so the order of the calls decides their values.
 */
#pragma once

// The three networks that the engine is measured on, at a size that tests can afford, built layer by layer with
// random weights. With batch normalizations, every convolution is followed by one.
#include <Lattix/DnnConv.h>
#include <Lattix/DnnLayers.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace Testing {

// Runs the network and gives the values of its sink.
inline std::vector<float> RunAndRead(Lattix::CDnn& dnn, const char* sink = "sink")
{
    dnn.RunOnce();
    // The layer is looked up by name, and the default matches the fixed name that
    // CNetworkBuilder::Sink gives.
    const Lattix::CDnnBlob& blob = *Bsl::CheckCast<Lattix::CSinkLayer>(dnn.GetLayer(sink))->GetBlob();
    std::vector<float> values(blob.GetDataSize());
    blob.CopyTo(values);
    return values;
}

// Holds the network by reference, so the network must outlive the builder.
class CNetworkBuilder {
public:
    CNetworkBuilder(Lattix::CDnn& dnn, bool withBatchNormalizations) :
        dnn(dnn), withBatchNormalizations(withBatchNormalizations)
    {}

    // Filled with values between -1 and 1. The fixed name means one source per network.
    std::string Source(int height, int width, int channels)
    {
        auto source = Bsl::New<Lattix::CSourceLayer>(dnn.GetMathEngine());
        source->SetName("source");
        Lattix::CBlobDesc desc;
        desc.SetDimSize(Lattix::BD_Height, height);
        desc.SetDimSize(Lattix::BD_Width, width);
        desc.SetDimSize(Lattix::BD_Channels, channels);
        Bsl::CPtr<Lattix::CDnnBlob> blob = Lattix::CDnnBlob::CreateBlob(dnn.GetMathEngine(), Lattix::CT_Float, desc);
        blob->CopyFrom(values(desc.BlobSize(), 1));
        source->SetBlob(blob);
        dnn.AddLayer(*source);
        channelsOf[source->GetName()] = channels;
        return source->GetName();
    }

    // A convolution, its batch normalization when there are any, and "relu", "relu6" or "leaky" when named.
    std::string Conv(const std::string& input, int filters, int size, int stride, const std::string& activation,
        bool isChannelwise = false)
    {
        // Throws when the input was not added through this builder.
        const int channels = channelsOf.at(input);
        Bsl::CPtr<Lattix::CBaseConvLayer> conv;
        if (isChannelwise) {
            conv = Bsl::New<Lattix::CChannelwiseConvLayer>(dnn.GetMathEngine());
            // A channelwise convolution has one filter per input channel, so the count passed in
            // is ignored.
            filters = channels;
        } else {
            conv = Bsl::New<Lattix::CConvLayer>(dnn.GetMathEngine());
        }
        conv->SetFilterCount(filters);
        conv->SetFilterHeight(size);
        conv->SetFilterWidth(size);
        conv->SetStrideHeight(stride);
        conv->SetStrideWidth(stride);
        // For an odd size at stride 1 this keeps height and width: 3 pads by 1, and 1 pads by 0.
        conv->SetPaddingHeight(size / 2);
        conv->SetPaddingWidth(size / 2);
        // The weights of one filter. Uniform values within sqrt(3 / fanIn) have a variance of 1 /
        // fanIn, which keeps sums from growing with the filter's size. A 3 x 3 filter over 16
        // channels has 144 weights, within about 0.144.
        const int fanIn = size * size * (isChannelwise ? 1 : channels);
        conv->SetFilterData(array(fanIn * (isChannelwise ? channels : filters), std::sqrt(3.F / fanIn)));
        conv->SetFreeTermData(array(filters, 0.1F));
        std::string last = add(conv, input, "conv", filters);
        if (withBatchNormalizations) {
            auto normalization = Bsl::New<Lattix::CBatchNormalizationLayer>(dnn.GetMathEngine());
            Bsl::CArray<float> scale = array(filters, 0.3F);
            for (float& value : scale) {
                // Moves the scales from around 0 to around 1, between 0.7 and 1.3.
                value += 1;
            }
            normalization->SetFinalParams(scale, array(filters, 0.2F));
            last = add(normalization, last, "norm", filters);
        }
        if (activation == "relu" || activation == "relu6") {
            auto relu = Bsl::New<Lattix::CReLULayer>(dnn.GetMathEngine());
            relu->SetUpperThreshold(activation == "relu6" ? 6.F : 0.F);
            last = add(relu, last, "relu", filters);
        } else if (activation == "leaky") {
            auto leaky = Bsl::New<Lattix::CLeakyReLULayer>(dnn.GetMathEngine());
            leaky->SetAlpha(0.1F);
            last = add(leaky, last, "leaky", filters);
        }
        return last;
    }

    // Halves height and width and keeps the channels.
    std::string MaxPool(const std::string& input)
    {
        auto pool = Bsl::New<Lattix::CMaxPoolingLayer>(dnn.GetMathEngine());
        pool->SetFilterHeight(2);
        pool->SetFilterWidth(2);
        pool->SetStrideHeight(2);
        pool->SetStrideWidth(2);
        return add(pool, input, "pool", channelsOf.at(input));
    }

    // Doubles height and width, undoing the size change of one MaxPool.
    std::string Upsample(const std::string& input)
    {
        auto upsampling = Bsl::New<Lattix::CUpsampling2DLayer>(dnn.GetMathEngine());
        upsampling->SetHeightCopyCount(2);
        upsampling->SetWidthCopyCount(2);
        return add(upsampling, input, "up", channelsOf.at(input));
    }

    // Widens the channels sixfold, filters each channel separately, then narrows to the requested
    // count without an activation.
    std::string InvertedResidual(const std::string& input, int channels, int stride)
    {
        const int inputChannels = channelsOf.at(input);
        const std::string expanded = Conv(input, inputChannels * 6, 1, 1, "relu6");
        const std::string filtered = Conv(expanded, 0, 3, stride, "relu6", true);
        const std::string projected = Conv(filtered, channels, 1, 1, "");
        // A sum needs equal shapes, so the shortcut exists only when neither size nor channels
        // change: 24 to 24 at stride 1 has it, 16 to 24 does not.
        if (stride != 1 || inputChannels != channels) {
            return projected;
        }
        auto sum = Bsl::New<Lattix::CEltwiseSumLayer>(dnn.GetMathEngine());
        // The shortcut takes input 1 because add connects input 0.
        sum->Connect(1, input.c_str());
        return add(sum, projected, "sum", channels);
    }

    // Adds a layer that the caller has set up. The channels must be those of its output, as a
    // later Conv sizes its weights by them.
    std::string Then(const Bsl::CPtr<Lattix::CBaseLayer>& layer, const std::string& input, int channels)
    {
        return add(layer, input, "layer", channels);
    }

    std::string Sink(const std::string& input)
    {
        auto sink = Bsl::New<Lattix::CSinkLayer>(dnn.GetMathEngine());
        sink->SetName("sink");
        sink->Connect(0, input.c_str());
        dnn.AddLayer(*sink);
        return sink->GetName();
    }

    // Draws from the same generator as the layers, so an extra call changes all weights drawn
    // after it.
    Bsl::CArray<float> Values(int count, float scale) { return array(count, scale); }

private:
    Lattix::CDnn& dnn;
    const bool withBatchNormalizations;
    // The fixed seed gives two builders the same weights when they receive the same calls.
    std::mt19937 generator{20240};
    std::map<std::string, int> channelsOf;
    // Shared by all kinds of layer, so names stay unique: conv1, norm2, leaky3.
    int count = 0;

    std::vector<float> values(int size, float scale)
    {
        std::uniform_real_distribution<float> distribution(-scale, scale);
        std::vector<float> result(size);
        for (float& value : result) {
            value = distribution(generator);
        }
        return result;
    }
    Bsl::CArray<float> array(int size, float scale)
    {
        const std::vector<float> result = values(size, scale);
        return Bsl::CArray<float>(result.begin(), result.end());
    }
    // Connects by name, so the input's name must be the one that an earlier call returned.
    // Recording the channels here lets the new layer serve as an input in turn.
    std::string add(
        const Bsl::CPtr<Lattix::CBaseLayer>& layer, const std::string& input, const char* kind, int channels)
    {
        layer->SetName((kind + std::to_string(++count)).c_str());
        layer->Connect(0, input.c_str());
        dnn.AddLayer(*layer);
        channelsOf[layer->GetName()] = channels;
        return layer->GetName();
    }
};

// The detector up to its closing 1x1 convolution, whose name it gives; 416 x 416 x 3 in the measurements.
inline std::string BuildDetectorBody(CNetworkBuilder& net, int size)
{
    std::string last = net.Source(size, size, 3);
    int layer = 0;
    for (const int filters : {16, 32, 64, 128, 256, 512, 512}) {
        last = net.Conv(last, filters, 3, 1, "leaky");
        // Pools after the first five convolutions only, dividing the size by 32: 416 becomes 13.
        // The two of 512 filters keep it.
        if (++layer <= 5) {
            last = net.MaxPool(last);
        }
    }
    // 40 channels are 5 anchors times 8 values: four for the box, one for the object's confidence
    // and three for the classes.
    return net.Conv(last, 40, 1, 1, "");
}

// The detector's body, closed here by a YOLO region of 5 anchors and 3 classes.
inline void BuildDetector(Lattix::CDnn& dnn, int size, bool withBatchNormalizations)
{
    CNetworkBuilder net(dnn, withBatchNormalizations);
    const std::string last = BuildDetectorBody(net, size);
    auto region = Bsl::New<Lattix::CCnnYOLORegionLayer>(dnn.GetMathEngine());
    // Five pairs of width and height, one per anchor.
    region->SetAnchors({1, 1, 2, 1, 1, 2, 3, 3, 0.5, 0.5});
    net.Sink(net.Then(region, last, 40));
}

// 224 x 224 x 1 in the measurements: 4 blocks without and 3 with a residual sum.
inline void BuildMobile(Lattix::CDnn& dnn, int size, bool withBatchNormalizations)
{
    CNetworkBuilder net(dnn, withBatchNormalizations);
    std::string last = net.Conv(net.Source(size, size, 1), 16, 3, 2, "relu6");
    // Blocks of stride 2 halve the size, as the first convolution did: 224 becomes 112, then 56,
    // 28 and 14. The last block changes 64 channels to 96, so it has no sum despite its stride of
    // 1.
    for (const auto& [channels, stride] : {std::pair(24, 2), {24, 1}, {32, 2}, {32, 1}, {64, 2}, {64, 1}, {96, 1}}) {
        last = net.InvertedResidual(last, channels, stride);
    }
    last = net.Then(Bsl::New<Lattix::CGlobalMeanPoolingLayer>(dnn.GetMathEngine()), last, 96);
    auto full = Bsl::New<Lattix::CFullyConnectedLayer>(dnn.GetMathEngine());
    full->SetNumberOfElements(10);
    // 96 pooled channels times 10 outputs. The pooling leaves one value per channel, so this count
    // holds for any picture size, but must change with the last block's channels.
    full->SetWeightsData(net.Values(960, 0.3F));
    full->SetFreeTermData(net.Values(10, 0.1F));
    last = net.Then(full, last, 10);
    net.Sink(net.Then(Bsl::New<Lattix::CSoftmaxLayer>(dnn.GetMathEngine()), last, 10));
}

// 512 x 512 x 1 in the measurements; an image-to-image map of two channels.
inline void BuildMap(Lattix::CDnn& dnn, int size, bool withBatchNormalizations)
{
    // Two poolings and two upsamplings cancel out, so the map has the input's size when that is a
    // multiple of 4: 512, 256, 128, 256, 512.
    CNetworkBuilder net(dnn, withBatchNormalizations);
    std::string last = net.Conv(net.Source(size, size, 1), 8, 3, 1, "relu");
    last = net.Conv(net.MaxPool(last), 16, 3, 1, "relu");
    last = net.Conv(net.MaxPool(last), 32, 3, 1, "relu");
    last = net.Conv(last, 32, 3, 1, "relu");
    last = net.Conv(net.Upsample(last), 16, 3, 1, "relu");
    last = net.Conv(net.Upsample(last), 8, 3, 1, "relu");
    last = net.Conv(last, 2, 1, 1, "");
    net.Sink(net.Then(Bsl::New<Lattix::CSigmoidLayer>(dnn.GetMathEngine()), last, 2));
}

} // namespace Testing
