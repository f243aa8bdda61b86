/*
 * Implements two layers for detection networks: one adds a bias per channel, the other turns raw
 * predictions for each grid cell and anchor into box positions, box sizes and scores. Both keep
 * the shape of their input and walk the blob with channels varying fastest. Their Reshape checks
 * tie the biases or anchors to the channel count, and RunOnce depends on that for its indexing.
 */
#include "LayerTools.h"

namespace Lattix {

using namespace Bsl;
using Layers::Values;

namespace {

const auto biasRegistration = RegisterLayer<CCnnDarknetBiasLayer>("Lattix.DarknetBias");
const auto regionRegistration = RegisterLayer<CCnnYOLORegionLayer>("Lattix.YoloRegion");

constexpr int BoxGeometry = 5;

} // namespace

CCnnDarknetBiasLayer::CCnnDarknetBiasLayer(IMathEngine& engine) : CBaseLayer(engine, "DarknetBias", false) {}

void CCnnDarknetBiasLayer::SetBiases(CArray<float> values)
{
    biases = std::move(values);
    ForceReshape();
}

CBlobDesc CCnnDarknetBiasLayer::GetBiasesDesc() const
{
    CBlobDesc desc;
    // With no biases set, the description has one channel rather than none.
    desc.SetDimSize(BD_Channels, std::max(biases.Size(), 1));
    return desc;
}

void CCnnDarknetBiasLayer::Reshape()
{
    CheckSingleInput();
    Require(inputDescs[0].Channels() == biases.Size(), "the bias layer \"{}\" of {} biases reads {} channels",
        GetName(), biases.Size(), inputDescs[0].Channels());
    outputDescs.Add(inputDescs[0]);
}

void CCnnDarknetBiasLayer::RunOnce()
{
    const float* from = Values(*inputBlobs[0]);
    float* to = Values(*outputBlobs[0]);
    for (int index = 0; index < inputBlobs[0]->GetDataSize(); ++index) {
        // The remainder is the channel: with 3 biases, index 4 takes bias 1.
        to[index] = from[index] + biases[index % biases.Size()];
    }
}

void CCnnDarknetBiasLayer::Serialize(CArchive& archive)
{
    archive.SerializeVersion(0);
    CBaseLayer::Serialize(archive);
    archive.Serialize(biases);
}

CCnnYOLORegionLayer::CCnnYOLORegionLayer(IMathEngine& engine) : CBaseLayer(engine, "YoloRegion", false) {}

void CCnnYOLORegionLayer::SetAnchors(CArray<float> values)
{
    Require(values.Size() % 2 == 0, "the {} anchor values are not pairs", values.Size());
    anchors = std::move(values);
    ForceReshape();
}

void CCnnYOLORegionLayer::Reshape()
{
    CheckSingleInput();
    const CBlobDesc& input = inputDescs[0];
    Layers::RequireFlatImage(input, GetName());
    const int count = GetAnchorsCount();
    // The count is tested first, since the remainder and quotient would otherwise divide by zero.
    // With 3 anchors, 30 channels give 10 values per anchor, while 15 are refused because 5 is not
    // more than BoxGeometry.
    Require(count > 0 && input.Channels() % count == 0 && input.Channels() / count > BoxGeometry,
        "the region layer \"{}\" of {} anchors reads {} channels", GetName(), count, input.Channels());
    outputDescs.Add(input);
}

void CCnnYOLORegionLayer::RunOnce()
{
    const CBlobDesc& input = inputDescs[0];
    const int count = GetAnchorsCount();
    const int values = input.Channels() / count;
    const auto width = static_cast<float>(input.Width());
    const auto height = static_cast<float>(input.Height());
    const float* from = Values(*inputBlobs[0]);
    float* to = Values(*outputBlobs[0]);
    for (int object = 0; object < input.ObjectCount(); ++object) {
        for (int y = 0; y < input.Height(); ++y) {
            for (int x = 0; x < input.Width(); ++x) {
                // Both pointers advance by one anchor's values and are never recomputed, which
                // works because the channels divide evenly among the anchors.
                for (int anchor = 0; anchor < count; ++anchor, from += values, to += values) {
                    // The sigmoid keeps the centre within its cell, and the division makes it a
                    // fraction of the image: x = 6, a raw 0 and width 13 give 6.5 / 13 = 0.5.
                    to[0] = (static_cast<float>(x) + Layers::Sigmoid(from[0])) / width;
                    to[1] = (static_cast<float>(y) + Layers::Sigmoid(from[1])) / height;
                    // Anchors are width and height pairs in grid cells. An anchor width of 2.6
                    // with a raw 0 on a grid 13 wide gives 0.2.
                    to[2] = anchors[2 * anchor] * std::exp(from[2]) / width;
                    to[3] = anchors[2 * anchor + 1] * std::exp(from[3]) / height;
                    for (int index = 4; index < values; ++index) {
                        to[index] = Layers::Sigmoid(from[index]);
                    }
                }
            }
        }
    }
}

void CCnnYOLORegionLayer::Serialize(CArchive& archive)
{
    archive.SerializeVersion(0);
    CBaseLayer::Serialize(archive);
    archive.Serialize(anchors);
    // An odd count would leave the last anchor without a height; loading does not go through
    // SetAnchors, which refuses it.
    archive.Check(anchors.Size() % 2 == 0, "the {} anchor values are not pairs", anchors.Size());
}

} // namespace Lattix
