/*
 * Implements the layers that join several inputs into one blob, by adding them or by laying them
 * side by side, and the layer that enlarges an image by repeating its pixels. Reshape settles
 * which inputs fit together and how large the output is, and RunOnce copies or adds without
 * checking again. Both concatenations share one interleaving loop and differ only in the length of
 * the run taken from each input: the channels of a pixel or a whole object.
 */
#include "LayerTools.h"

#include <algorithm>

namespace Lattix {

using namespace Bsl;
using Layers::Values;

namespace {

const auto sumRegistration = RegisterLayer<CEltwiseSumLayer>("Lattix.EltwiseSum");
const auto channelsRegistration = RegisterLayer<CConcatChannelsLayer>("Lattix.ConcatChannels");
const auto objectRegistration = RegisterLayer<CConcatObjectLayer>("Lattix.ConcatObject");
const auto upsamplingRegistration = RegisterLayer<CUpsampling2DLayer>("Lattix.Upsampling2D");

// Interleaves runs of the inputs: each step takes run(i) values of input i, in input order.
void interleave(const CArray<CPtr<CDnnBlob>>& inputs, const CArray<int>& runs, int steps, float* to)
{
    // With runs of 2 and 1 and two steps, inputs a0 a1 a2 a3 and b0 b1 give a0 a1 b0 a2 a3 b1.
    // Each input must hold at least steps * run values.
    for (int step = 0; step < steps; ++step) {
        for (int input = 0; input < inputs.Size(); ++input) {
            // The step is widened before the multiplication, so the offset is not computed in int.
            const float* from = Values(*inputs[input]) + static_cast<std::ptrdiff_t>(step) * runs[input];
            to = std::copy_n(from, runs[input], to);
        }
    }
}

} // namespace

CEltwiseBaseLayer::CEltwiseBaseLayer(IMathEngine& engine, const char* name) : CBaseLayer(engine, name, false) {}

void CEltwiseBaseLayer::Reshape()
{
    CheckInputs();
    for (const CBlobDesc& input : inputDescs) {
        // Only the number of values has to agree, not the shape: an input of 2 x 3 values can be
        // added to one of 6. The output takes the shape of the first input.
        Require(input.BlobSize() == inputDescs[0].BlobSize(), "the inputs of \"{}\" hold {} and {} values", GetName(),
            inputDescs[0].BlobSize(), input.BlobSize());
    }
    outputDescs.Add(inputDescs[0]);
}

void CEltwiseBaseLayer::Serialize(CArchive& archive)
{
    archive.SerializeVersion(0);
    CBaseLayer::Serialize(archive);
}

CEltwiseSumLayer::CEltwiseSumLayer(IMathEngine& engine) : CEltwiseBaseLayer(engine, "EltwiseSum") {}

void CEltwiseSumLayer::RunOnce()
{
    const int size = outputBlobs[0]->GetDataSize();
    float* to = Values(*outputBlobs[0]);
    // The first input is copied and the others are added onto it in order, so a single input
    // passes through unchanged.
    std::copy_n(Values(*inputBlobs[0]), size, to);
    for (int input = 1; input < inputBlobs.Size(); ++input) {
        const float* from = Values(*inputBlobs[input]);
        std::transform(to, to + size, from, to, std::plus());
    }
}

CConcatChannelsLayer::CConcatChannelsLayer(IMathEngine& engine) : CBaseLayer(engine, "ConcatChannels", false) {}

void CConcatChannelsLayer::Reshape()
{
    CheckInputs();
    CBlobDesc output = inputDescs[0];
    std::int64_t channels = 0;
    for (const CBlobDesc& input : inputDescs) {
        // A copy of the input takes over the two properties that may differ, channels and data
        // type. Whatever still makes it unequal to the output is a real mismatch, in height or
        // object count for instance.
        CBlobDesc same = input;
        same.SetDimSize(BD_Channels, output.Channels());
        same.SetDataType(output.GetDataType());
        Require(same == output, "the inputs of \"{}\" differ in more than their channels", GetName());
        channels += input.Channels();
    }
    // The sum is kept in 64 bits, so that too many channels are caught by the conversion instead
    // of overflowing on the way.
    output.SetDimSize(BD_Channels, CheckedInt(channels));
    outputDescs.Add(output);
}

void CConcatChannelsLayer::RunOnce()
{
    CArray<int> runs;
    for (const CBlobDesc& input : inputDescs) {
        runs.Add(input.Channels());
    }
    // The steps are the pixels of all objects together: 2 objects of 4 x 4 pixels with 3 channels
    // hold 96 values, hence 32 steps. Reshape has made this number the same for each input.
    interleave(inputBlobs, runs, inputDescs[0].BlobSize() / inputDescs[0].Channels(), Values(*outputBlobs[0]));
}

void CConcatChannelsLayer::Serialize(CArchive& archive)
{
    archive.SerializeVersion(0);
    CBaseLayer::Serialize(archive);
}

CConcatObjectLayer::CConcatObjectLayer(IMathEngine& engine) : CBaseLayer(engine, "ConcatObject", false) {}

void CConcatObjectLayer::Reshape()
{
    CheckInputs();
    CBlobDesc output = inputDescs[0];
    std::int64_t size = 0;
    for (const CBlobDesc& input : inputDescs) {
        // Objects may have any shape here, since each is flattened; only their number must match.
        Require(input.ObjectCount() == output.ObjectCount(), "the inputs of \"{}\" hold {} and {} objects", GetName(),
            output.ObjectCount(), input.ObjectCount());
        size += input.ObjectSize();
    }
    // The flattened object lies entirely in the channels: objects of 4 x 4 x 3 and of 10 values
    // give 58 channels with height, width and depth 1.
    for (const TBlobDim dim : {BD_Height, BD_Width, BD_Depth}) {
        output.SetDimSize(dim, 1);
    }
    output.SetDimSize(BD_Channels, CheckedInt(size));
    outputDescs.Add(output);
}

void CConcatObjectLayer::RunOnce()
{
    CArray<int> runs;
    for (const CBlobDesc& input : inputDescs) {
        runs.Add(input.ObjectSize());
    }
    interleave(inputBlobs, runs, inputDescs[0].ObjectCount(), Values(*outputBlobs[0]));
}

void CConcatObjectLayer::Serialize(CArchive& archive)
{
    archive.SerializeVersion(0);
    CBaseLayer::Serialize(archive);
}

CUpsampling2DLayer::CUpsampling2DLayer(IMathEngine& engine) : CBaseLayer(engine, "Upsampling2D", false) {}

void CUpsampling2DLayer::SetHeightCopyCount(int value)
{
    Layers::RequireAtLeast(value, 1, "height copy count");
    heightCopyCount = value;
    // The output's size depends on the copy counts, so a description made earlier no longer holds.
    ForceReshape();
}

void CUpsampling2DLayer::SetWidthCopyCount(int value)
{
    Layers::RequireAtLeast(value, 1, "width copy count");
    widthCopyCount = value;
    ForceReshape();
}

void CUpsampling2DLayer::Reshape()
{
    CheckSingleInput();
    const CBlobDesc& input = inputDescs[0];
    Layers::RequireFlatImage(input, GetName());
    CBlobDesc output = input;
    // Multiplied in 64 bits, so that a product beyond int reaches CheckedInt intact.
    output.SetDimSize(BD_Height, CheckedInt(static_cast<std::int64_t>(input.Height()) * heightCopyCount));
    output.SetDimSize(BD_Width, CheckedInt(static_cast<std::int64_t>(input.Width()) * widthCopyCount));
    outputDescs.Add(output);
}

void CUpsampling2DLayer::RunOnce()
{
    const CBlobDesc& input = inputDescs[0];
    const int channels = input.Channels();
    const int outWidth = outputDescs[0].Width();
    const float* from = Values(*inputBlobs[0]);
    float* to = Values(*outputBlobs[0]);
    // Objects follow one another in the blob, so their rows can be walked as one long sequence.
    // With both copy counts 2, a row of pixels a b becomes a a b b, written twice.
    for (int row = 0; row < input.ObjectCount() * input.Height(); ++row) {
        // The first copy of a row is made pixel by pixel, the others copy it whole.
        float* const first = to;
        for (int x = 0; x < input.Width(); ++x, from += channels) {
            for (int copy = 0; copy < widthCopyCount; ++copy) {
                to = std::copy_n(from, channels, to);
            }
        }
        for (int copy = 1; copy < heightCopyCount; ++copy) {
            // The source is the finished first copy in the output, and the destination starts
            // behind it, so the two do not overlap.
            to = std::copy_n(first, outWidth * channels, to);
        }
    }
}

void CUpsampling2DLayer::Serialize(CArchive& archive)
{
    archive.SerializeVersion(0);
    CBaseLayer::Serialize(archive);
    archive.Serialize(heightCopyCount, widthCopyCount);
    // The archive fills the counts directly, past the setters that would have refused values below
    // 1.
    Layers::CheckAtLeast(archive, heightCopyCount, 1, "height copy count");
    Layers::CheckAtLeast(archive, widthCopyCount, 1, "width copy count");
}

} // namespace Lattix
