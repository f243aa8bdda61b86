#include "../Kernels/Convolution.h"
#include "LayerTools.h"

#include <Lattix/DnnConv.h>

namespace Lattix {

using namespace Bsl;
using Layers::Values;

namespace {

const auto registration = RegisterLayer<CMobileNetV2BlockLayer>("Lattix.MobileNetV2Block");

// The wide rows of one band, which stay in the cache from the expansion to the channel-wise convolution.
constexpr std::size_t BandFloats = 32768;
// A band's expanded rows may be at most this many times the rows that its windows read.
constexpr int WindowsShare = 4;

// A 1 x 1 convolution that keeps the image's size.
bool isPointwise(const Kernels::CConvParams& params)
{
    return params.FilterHeight == 1 && params.FilterWidth == 1 && params.StrideHeight == 1 && params.StrideWidth == 1
        && params.PaddingHeight == 0 && params.PaddingWidth == 0;
}

} // namespace

// One convolution of the block, with its weights and their packed form.
struct CMobileNetV2BlockLayer::CPart {
    Kernels::CConvParams Params;
    CArray<float> Filter;
    CArray<float> FreeTerm;
    std::unique_ptr<Kernels::CPackedConv> Packed;
    std::unique_ptr<Kernels::CPackedConv> PackedWhole;

    CPart() = default;
    CPart(const CBaseConvLayer& layer, int inputChannels, bool isChannelwise) :
        Params{inputChannels, layer.GetFilterCount(), layer.GetFilterHeight(), layer.GetFilterWidth(),
            layer.GetStrideHeight(), layer.GetStrideWidth(), layer.GetPaddingHeight(), layer.GetPaddingWidth(),
            layer.GetDilationHeight(), layer.GetDilationWidth(), isChannelwise, layer.GetActivation()},
        Filter(layer.GetFilterData()),
        FreeTerm(layer.GetFreeTermData())
    {}

    // For bands, the channel-wise part is packed without padding above and below: the block gives each band its rows
    // of zeros. For the whole image it keeps its own padding.
    const Kernels::CPackedConv& Pack() { return pack(Packed, Params.IsChannelwise); }
    const Kernels::CPackedConv& PackWhole() { return pack(PackedWhole, false); }

    void Serialize(CArchive& archive)
    {
        Kernels::CConvParams& p = Params;
        archive.Serialize(p.InputChannels, p.FilterCount, p.FilterHeight, p.FilterWidth, p.StrideHeight, p.StrideWidth,
            p.PaddingHeight, p.PaddingWidth, p.DilationHeight, p.DilationWidth, p.IsChannelwise, Filter, FreeTerm);
        Layers::SerializeActivation(archive, p.Activation);
        if (archive.IsLoading()) {
            for (const int size : {p.InputChannels, p.FilterCount, p.FilterHeight, p.FilterWidth, p.StrideHeight,
                     p.StrideWidth, p.DilationHeight, p.DilationWidth}) {
                Layers::CheckAtLeast(archive, size, 1, "size of a block part");
            }
            // In doubles, which four sizes cannot overflow; any product beyond an int is refused alike.
            const double expected = static_cast<double>(p.FilterHeight) * p.FilterWidth * p.InputChannels
                * (p.IsChannelwise ? 1 : p.FilterCount);
            archive.Check(p.PaddingHeight >= 0 && p.PaddingWidth >= 0 && Filter.Size() == expected
                    && (FreeTerm.IsEmpty() || FreeTerm.Size() == p.FilterCount)
                    && (!p.IsChannelwise || p.FilterCount == p.InputChannels),
                "a part of a MobileNetV2 block holds {} filter values where {} are needed", Filter.Size(), expected);
            Packed.reset();
            PackedWhole.reset();
        }
    }

private:
    const Kernels::CPackedConv& pack(std::unique_ptr<Kernels::CPackedConv>& packed, bool isUnpaddedVertically)
    {
        if (packed == nullptr) {
            Kernels::CConvParams params = Params;
            if (isUnpaddedVertically) {
                params.PaddingHeight = 0;
            }
            packed = std::make_unique<Kernels::CPackedConv>(
                params, Filter.GetPtr(), FreeTerm.IsEmpty() ? nullptr : FreeTerm.GetPtr());
        }
        return *packed;
    }
};

CMobileNetV2BlockLayer::CMobileNetV2BlockLayer(IMathEngine& engine) : CBaseLayer(engine, "MobileNetV2Block", false) {}

CMobileNetV2BlockLayer::~CMobileNetV2BlockLayer() = default;

void CMobileNetV2BlockLayer::SetParts(const CBaseConvLayer& newExpansion, const CBaseConvLayer& newChannelwise,
    const CBaseConvLayer& newProjection, bool newHasResidual)
{
    const int inputChannels = newExpansion.GetFilterData().Size() / newExpansion.GetFilterCount();
    expansion = std::make_unique<CPart>(newExpansion, inputChannels, false);
    channelwise = std::make_unique<CPart>(newChannelwise, newExpansion.GetFilterCount(), true);
    projection = std::make_unique<CPart>(newProjection, newExpansion.GetFilterCount(), false);
    hasResidual = newHasResidual;
    ForceReshape();
}

void CMobileNetV2BlockLayer::Reshape()
{
    CheckSingleInput();
    Require(expansion != nullptr, "the MobileNetV2 block \"{}\" has no parts", GetName());
    const CBlobDesc& input = inputDescs[0];
    Layers::RequireFlatImage(input, GetName());
    Require(input.Channels() == expansion->Params.InputChannels, "the MobileNetV2 block \"{}\" of {} channels reads {}",
        GetName(), expansion->Params.InputChannels, input.Channels());
    const Kernels::CConvParams& middle = channelwise->Params;
    Require(middle.HasOutput(input.Height(), input.Width()), "the MobileNetV2 block \"{}\" does not fit {} x {}",
        GetName(), input.Width(), input.Height());
    CBlobDesc output = input;
    output.SetDimSize(BD_Height, middle.OutputHeight(input.Height()));
    output.SetDimSize(BD_Width, middle.OutputWidth(input.Width()));
    output.SetDimSize(BD_Channels, projection->Params.FilterCount);
    Require(!hasResidual || output == input, "the MobileNetV2 block \"{}\" changes the shape it adds to", GetName());
    outputDescs.Add(output);
}

void CMobileNetV2BlockLayer::RunOnce()
{
    const CBlobDesc& input = inputDescs[0];
    const CBlobDesc& output = outputDescs[0];
    const Kernels::CConvParams& middle = channelwise->Params;
    const std::size_t wideRow = static_cast<std::size_t>(input.Width()) * expansion->Params.FilterCount;
    const int band = std::clamp(static_cast<int>(BandFloats / (wideRow * middle.StrideHeight)), 1, output.Height());
    const int bandRows = (band - 1) * middle.StrideHeight + (middle.FilterHeight - 1) * middle.DilationHeight + 1;
    // A tall dilation gives a band many more expanded rows than its windows read, and those that two bands share would
    // be copied band after band: then the parts run one after the other over the whole image, as the layers did.
    const bool isBanded = bandRows <= std::int64_t{WindowsShare} * band * middle.FilterHeight;
    CFloatStackBuffer wide(MathEngine(), (isBanded ? bandRows : input.Height()) * wideRow);
    CFloatStackBuffer narrow(MathEngine(),
        static_cast<std::size_t>(isBanded ? band : output.Height()) * output.Width() * middle.FilterCount);
    for (int object = 0; object < input.ObjectCount(); ++object) {
        const float* from = Values(*inputBlobs[0]) + static_cast<std::ptrdiff_t>(object) * input.ObjectSize();
        float* to = Values(*outputBlobs[0]) + static_cast<std::ptrdiff_t>(object) * output.ObjectSize();
        if (!isBanded) {
            runWhole(from, wide.Handle().Address(), narrow.Handle().Address(), to);
            continue;
        }
        int kept = 0;
        for (int first = 0; first < output.Height(); first += band) {
            kept = runBand(from, first, std::min(band, output.Height() - first), kept, wide.Handle().Address(),
                narrow.Handle().Address(), to);
        }
    }
}

// The first `kept` expanded rows of the band are in place already, left by the band before. Returns how many rows of
// this band the next one begins with, moved to the start of the wide rows: they are copied, not expanded again.
int CMobileNetV2BlockLayer::runBand(
    const float* input, int first, int rows, int kept, float* wide, float* narrow, float* output) const
{
    const CBlobDesc& desc = inputDescs[0];
    const Kernels::CConvParams& middle = channelwise->Params;
    const std::size_t wideRow = static_cast<std::size_t>(desc.Width()) * expansion->Params.FilterCount;
    // The expanded rows that the band's outputs read, with zeros for those above and below the image.
    const int top = first * middle.StrideHeight - middle.PaddingHeight;
    const int count = (rows - 1) * middle.StrideHeight + (middle.FilterHeight - 1) * middle.DilationHeight + 1;
    const int from = top + kept;
    const int begin = std::clamp(from, 0, desc.Height());
    const int end = std::clamp(top + count, begin, desc.Height());
    std::fill(wide + kept * wideRow, wide + (std::clamp(begin, from, top + count) - top) * wideRow, 0.F);
    if (end > begin) {
        expansion->Pack().Run(MathEngine(), input + static_cast<std::ptrdiff_t>(begin) * desc.Width() * desc.Channels(),
            end - begin, desc.Width(), nullptr, wide + (begin - top) * wideRow);
    }
    // A band that lies wholly in the padding above the image ends before the image's first row.
    std::fill(wide + (std::min(std::max(end, from), top + count) - top) * wideRow, wide + count * wideRow, 0.F);
    channelwise->Pack().Run(MathEngine(), wide, count, desc.Width(), nullptr, narrow);
    const int outWidth = outputDescs[0].Width();
    const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(first) * outWidth * projection->Params.FilterCount;
    projection->Pack().Run(MathEngine(), narrow, rows, outWidth, hasResidual ? input + at : nullptr, output + at);
    const int next = (first + rows) * middle.StrideHeight - middle.PaddingHeight;
    const int shared = std::max(top + count - next, 0);
    std::copy(wide + (count - shared) * wideRow, wide + count * wideRow, wide);
    return shared;
}

void CMobileNetV2BlockLayer::runWhole(const float* input, float* wide, float* narrow, float* output) const
{
    const CBlobDesc& desc = inputDescs[0];
    const CBlobDesc& result = outputDescs[0];
    expansion->Pack().Run(MathEngine(), input, desc.Height(), desc.Width(), nullptr, wide);
    channelwise->PackWhole().Run(MathEngine(), wide, desc.Height(), desc.Width(), nullptr, narrow);
    projection->Pack().Run(
        MathEngine(), narrow, result.Height(), result.Width(), hasResidual ? input : nullptr, output);
}

void CMobileNetV2BlockLayer::Serialize(CArchive& archive)
{
    archive.SerializeVersion(0);
    CBaseLayer::Serialize(archive);
    if (archive.IsLoading()) {
        expansion = std::make_unique<CPart>();
        channelwise = std::make_unique<CPart>();
        projection = std::make_unique<CPart>();
    }
    Require(expansion != nullptr, "the MobileNetV2 block \"{}\" has no parts", GetName());
    expansion->Serialize(archive);
    channelwise->Serialize(archive);
    projection->Serialize(archive);
    archive.Serialize(hasResidual);
    if (archive.IsLoading()) {
        archive.Check(channelwise->Params.InputChannels == expansion->Params.FilterCount
                && projection->Params.InputChannels == channelwise->Params.FilterCount
                && !expansion->Params.IsChannelwise && channelwise->Params.IsChannelwise
                && !projection->Params.IsChannelwise && isPointwise(expansion->Params)
                && isPointwise(projection->Params),
            "the parts of the MobileNetV2 block \"{}\" do not fit each other", GetName());
    }
}

} // namespace Lattix
