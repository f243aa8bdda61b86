// The three networks that the engine was designed on, against OpenCV's DNN module. Both get the same weights and the
// same inputs: ours as a channels-last blob, OpenCV's as the NCHW matrix that it prefers.
#include "NetworkSupport.h"
#include "Workloads.h"

#include <Basalt/Object.h>
#include <Lattix/DnnOptimization.h>

#include <cmath>
#include <memory>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

namespace Benchmarks {
namespace {

using namespace Lattix;

constexpr int InputsCount = 3;

// The detector of the measurements ends in its 1x1 convolution; what reads the boxes lies outside them.
void buildDetector(CDnn& dnn, int size)
{
    Testing::CNetworkBuilder net(dnn, false);
    net.Sink(Testing::BuildDetectorBody(net, size));
}

// Turns our channels-last filters into OpenCV's order of filter, input channel, height, width.
// Ordinary filters lie whole, one after another: with 3x3 filters over 16 channels, filter 1, tap
// 2, channel 5 is read from (9 + 2) * 16 + 5 = 181. Channelwise filters are interleaved, with one
// input channel each: with 32 channels, tap 2 of filter 5 is read from 2 * 32 + 5 = 69.
cv::Mat filtersOf(const CBaseConvLayer& conv, int channels, bool isChannelwise)
{
    const int filters = conv.GetFilterCount();
    const int height = conv.GetFilterHeight();
    const int width = conv.GetFilterWidth();
    const int inputs = isChannelwise ? 1 : channels;
    cv::Mat result({filters, inputs, height, width}, CV_32F);
    const auto& data = conv.GetFilterData();
    float* out = result.ptr<float>();
    for (int f = 0; f < filters; ++f) {
        for (int c = 0; c < inputs; ++c) {
            for (int tap = 0; tap < height * width; ++tap) {
                *out++ = isChannelwise ? data[tap * channels + f] : data[(f * height * width + tap) * channels + c];
            }
        }
    }
    return result;
}

cv::Mat rowOf(const Bsl::CArray<float>& values)
{
    cv::Mat result(1, values.Size(), CV_32F);
    std::copy(values.begin(), values.end(), result.ptr<float>());
    return result;
}

// OpenCV's form of one of our layers, with the channels of its input.
cv::dnn::LayerParams paramsOf(const CBaseLayer& layer, int& channels)
{
    cv::dnn::LayerParams params;
    params.name = layer.GetName();
    if (const auto* conv = dynamic_cast<const CBaseConvLayer*>(&layer)) {
        const bool isChannelwise = dynamic_cast<const CChannelwiseConvLayer*>(&layer) != nullptr;
        params.type = "Convolution";
        params.set("kernel_h", conv->GetFilterHeight());
        params.set("kernel_w", conv->GetFilterWidth());
        params.set("stride_h", conv->GetStrideHeight());
        params.set("stride_w", conv->GetStrideWidth());
        params.set("pad_h", conv->GetPaddingHeight());
        params.set("pad_w", conv->GetPaddingWidth());
        params.set("num_output", conv->GetFilterCount());
        params.set("group", isChannelwise ? channels : 1);
        params.set("bias_term", true);
        params.blobs = {filtersOf(*conv, channels, isChannelwise), rowOf(conv->GetFreeTermData())};
        // Comes after the group and the filters, which still need the input's count.
        channels = conv->GetFilterCount();
    } else if (const auto* relu = dynamic_cast<const CReLULayer*>(&layer)) {
        // A threshold of 0 is taken as no cap and gives a plain ReLU; a threshold of 6 gives a
        // ReLU6 clipped to 0..6.
        params.type = relu->GetUpperThreshold() > 0 ? "ReLU6" : "ReLU";
        params.set("min_value", 0.F);
        params.set("max_value", relu->GetUpperThreshold());
    } else if (const auto* leaky = dynamic_cast<const CLeakyReLULayer*>(&layer)) {
        params.type = "ReLU";
        params.set("negative_slope", leaky->GetAlpha());
    } else if (dynamic_cast<const CMaxPoolingLayer*>(&layer) != nullptr) {
        params.type = "Pooling";
        params.set("pool", "max");
        // The window and the stride aren't read from the layer: a network given here must pool 2x2
        // with stride 2. The upsampling factor of 2 below is fixed likewise.
        params.set("kernel_size", 2);
        params.set("stride", 2);
    } else if (dynamic_cast<const CGlobalMeanPoolingLayer*>(&layer) != nullptr) {
        params.type = "Pooling";
        params.set("pool", "ave");
        params.set("global_pooling", true);
    } else if (dynamic_cast<const CUpsampling2DLayer*>(&layer) != nullptr) {
        params.type = "Resize";
        params.set("interpolation", "nearest");
        params.set("zoom_factor", 2);
    } else if (const auto* full = dynamic_cast<const CFullyConnectedLayer*>(&layer)) {
        params.type = "InnerProduct";
        params.set("num_output", full->GetNumberOfElements());
        params.set("bias_term", true);
        // One row per output element: with 10 elements over 1280 inputs, the row of 12800 weights
        // becomes 10 x 1280.
        cv::Mat weights = rowOf(full->GetWeightsData()).reshape(1, full->GetNumberOfElements());
        params.blobs = {weights, rowOf(full->GetFreeTermData())};
        channels = full->GetNumberOfElements();
    } else if (dynamic_cast<const CEltwiseSumLayer*>(&layer) != nullptr) {
        params.type = "Eltwise";
        params.set("operation", "sum");
    } else if (dynamic_cast<const CSoftmaxLayer*>(&layer) != nullptr) {
        params.type = "Softmax";
    } else if (dynamic_cast<const CSigmoidLayer*>(&layer) != nullptr) {
        params.type = "Sigmoid";
    } else {
        // An unlisted layer stops the conversion rather than being left out of the peer's network
        // without a word.
        throw std::runtime_error(Text("OpenCV has no layer for ", layer.GetName()));
    }
    return params;
}

// Our network, layer by layer, before it is fused.
cv::dnn::Net toOpenCv(const CDnn& dnn)
{
    cv::dnn::Net net;
    // OpenCV's own input layer has id 0 and stands for our source layer, which therefore must bear
    // this name.
    std::map<std::string, int> ids{{"source", 0}};
    std::map<std::string, int> channelsOf;
    Bsl::CArray<const char*> names;
    dnn.GetLayerList(names);
    // Relies on each layer coming after its inputs in the list; otherwise the at() lookups below
    // throw.
    for (const char* name : names) {
        const Bsl::CPtr<CBaseLayer> layer = dnn.GetLayer(name);
        if (auto* source = dynamic_cast<CSourceLayer*>(&*layer)) {
            channelsOf[name] = source->GetBlob()->GetDesc().DimSize(BD_Channels);
            continue;
        }
        // The sink needs no counterpart: forward() without a name returns the output of the last
        // layer.
        if (dynamic_cast<CSinkLayer*>(&*layer) != nullptr) {
            continue;
        }
        // With several inputs the first one gives the count, as the inputs of a sum have the same
        // channels.
        int channels = channelsOf.at(layer->GetInputName(0));
        cv::dnn::LayerParams params = paramsOf(*layer, channels);
        const int id = net.addLayer(params.name, params.type, params);
        for (int input = 0; input < layer->GetInputCount(); ++input) {
            net.connect(ids.at(layer->GetInputName(input)), 0, id, input);
        }
        ids[name] = id;
        channelsOf[name] = channels;
    }
    // Keeps the comparison to OpenCV's own CPU code, whatever other backends it was built with.
    net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
    net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
    return net;
}

struct CNetworkPair {
    // Must stay declared before Ours, whose initializer uses it, since members are built in order
    // of declaration.
    CRandom Random;
    CDnn Ours{Random, GetDefaultCpuMathEngine()};
    cv::dnn::Net Peer;
    std::vector<std::vector<float>> Inputs;
    int Height = 0;
    int Width = 0;
    int Channels = 0;

    CNetworkPair(void (*build)(CDnn&, int, bool), int size)
    {
        build(Ours, size, false);
        // Must precede the fusion below: paramsOf knows the plain layers and throws on others.
        Peer = toOpenCv(Ours);
        const CBlobDesc& desc = source().GetBlob()->GetDesc();
        Height = desc.DimSize(BD_Height);
        Width = desc.DimSize(BD_Width);
        Channels = desc.DimSize(BD_Channels);
        // The fixed seed gives each pair of the same network the same inputs.
        std::mt19937 generator(7);
        std::uniform_real_distribution<float> distribution(-1, 1);
        for (int i = 0; i < InputsCount; ++i) {
            auto& input = Inputs.emplace_back(desc.BlobSize());
            std::ranges::generate(input, [&] { return distribution(generator); });
        }
        CDnnOptimizationSettings settings;
        settings.AllowFusion = true;
        OptimizeDnn(Ours, settings);
    }

    CSourceLayer& source() const { return *Bsl::CheckCast<CSourceLayer>(Ours.GetLayer("source")); }

    // The result is the sink's own blob, which the next run may overwrite, so Check copies the
    // values out before it goes on.
    const CDnnBlob& RunOurs(int input)
    {
        source().GetBlob()->CopyFrom(Inputs[input]);
        Ours.RunOnce();
        return *Bsl::CheckCast<CSinkLayer>(Ours.GetLayer("sink"))->GetBlob();
    }

    // Reorders channels-last into channels-first: with 3 channels, channel 1 of pixel 4 is read
    // from 4 * 3 + 1 = 13 and written at 1 * Height * Width + 4.
    cv::Mat PeerInput(int input) const
    {
        cv::Mat result({1, Channels, Height, Width}, CV_32F);
        float* out = result.ptr<float>();
        for (int c = 0; c < Channels; ++c) {
            for (int pixel = 0; pixel < Height * Width; ++pixel) {
                *out++ = Inputs[input][pixel * Channels + c];
            }
        }
        return result;
    }

    cv::Mat RunPeer(const cv::Mat& input)
    {
        Peer.setInput(input);
        return Peer.forward();
    }

    // The largest difference relative to the largest output, over every input and output.
    std::string Check()
    {
        for (int input = 0; input < InputsCount; ++input) {
            const CDnnBlob& blob = RunOurs(input);
            std::vector<float> ours(blob.GetDataSize());
            blob.CopyTo(ours);
            const cv::Mat peer = RunPeer(PeerInput(input));
            // The loops below index the peer's output by the size of ours, so a different count
            // must end the check here.
            if (static_cast<size_t>(peer.total()) != ours.size()) {
                return Text(ours.size(), " outputs against the peer's ", peer.total());
            }
            const int channels = blob.GetDesc().DimSize(BD_Channels);
            const int pixels = static_cast<int>(ours.size()) / channels;
            float largest = 0;
            float difference = 0;
            for (int c = 0; c < channels; ++c) {
                for (int pixel = 0; pixel < pixels; ++pixel) {
                    const float value = ours[pixel * channels + c];
                    largest = std::max(largest, std::abs(value));
                    difference = std::max(difference, std::abs(value - peer.ptr<float>()[c * pixels + pixel]));
                }
            }
            // The tolerance follows this input's largest output, taken as at least 1: a largest of
            // 12 allows 0.0012, one of 0.2 allows 0.0001.
            if (difference > 1e-4F * std::max(largest, 1.F)) {
                return Text("input ", input, ": outputs differ by ", difference, " of at most ", largest);
            }
        }
        return {};
    }
};

CWorkload networkWorkload(const char* name, const char* what, double limit, void (*build)(CDnn&, int, bool), int size)
{
    auto pair = std::make_shared<CNetworkPair>(build, size);
    CWorkload workload{name, what, limit, [pair] { return pair->Check(); }, {}, {}};
    workload.Ours = [pair](benchmark::State& state) {
        int input = 0;
        for (auto _ : state) {
            Keep(pair->RunOurs(input).GetData());
            input = (input + 1) % InputsCount;
        }
    };
    workload.Peer = [pair](benchmark::State& state) {
        // Reordered before the timed loop, so that the peer's time doesn't include the change of
        // layout. Our inputs are channels-last already, and RunOurs copies them inside the loop.
        std::vector<cv::Mat> inputs;
        for (int input = 0; input < InputsCount; ++input) {
            inputs.push_back(pair->PeerInput(input));
        }
        int input = 0;
        for (auto _ : state) {
            Keep(pair->RunPeer(inputs[input]).data);
            input = (input + 1) % InputsCount;
        }
    };
    workload.IsSlow = true;
    // Captures build and size rather than the pair: each call builds a new network, since a run
    // writes to its network's source blob and two runners at once would mix their inputs.
    workload.OwnRunner = [build, size] {
        return [own = std::make_shared<CNetworkPair>(build, size), input = 0]() mutable {
            Keep(own->RunOurs(input).GetData());
            input = (input + 1) % InputsCount;
        };
    };
    return workload;
}

// The lambda drops the flag that buildDetector doesn't take and, having no capture, converts to
// the plain function pointer. Like the two below, this network is built during static
// initialization, before main reads the filter.
const CRegistration detector(networkWorkload(
    "Detector", "416x416x3, seven 3x3 convolutions, 2.95 GFLOP", 0.5,
    [](CDnn& dnn, int size, bool) { buildDetector(dnn, size); }, 416));
// 0.27 is the largest ratio of our time to the peer's for which printTable says "holds".
const CRegistration mobile(
    networkWorkload("Mobile", "224x224x1, inverted residual blocks, 0.23 GFLOP", 0.27, Testing::BuildMobile, 224));
const CRegistration map(
    networkWorkload("Map", "512x512x1 to a map of two channels, 1.86 GFLOP", 0.3, Testing::BuildMap, 512));

} // namespace
} // namespace Benchmarks
