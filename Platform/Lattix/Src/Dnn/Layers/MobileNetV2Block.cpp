#include "../Kernels/Convolution.h"
#include "LayerTools.h"

#include <Lattix/DnnConv.h>

namespace Lattix {

using namespace Bsl;
using Layers::Values;

namespace {

const auto registration = RegisterLayer<CMobileNetV2BlockLayer>("Lattix.MobileNetV2Block");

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

    CPart() = default;
    CPart(const CBaseConvLayer& layer, int inputChannels, bool isChannelwise) :
        Params{inputChannels, layer.GetFilterCount(), layer.GetFilterHeight(), layer.GetFilterWidth(),
            layer.GetStrideHeight(), layer.GetStrideWidth(), layer.GetPaddingHeight(), layer.GetPaddingWidth(),
            layer.GetDilationHeight(), layer.GetDilationWidth(), isChannelwise, layer.GetActivation()},
        Filter(layer.GetFilterData()),
        FreeTerm(layer.GetFreeTermData())
    {}

    const Kernels::CPackedConv& Pack()
    {
        if (Packed == nullptr) {
            Packed = std::make_unique<Kernels::CPackedConv>(
                Params, Filter.GetPtr(), FreeTerm.IsEmpty() ? nullptr : FreeTerm.GetPtr());
        }
        return *Packed;
    }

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
            const std::int64_t expected = static_cast<std::int64_t>(p.FilterHeight) * p.FilterWidth * p.InputChannels
                * (p.IsChannelwise ? 1 : p.FilterCount);
            archive.Check(p.PaddingHeight >= 0 && p.PaddingWidth >= 0 && Filter.Size() == expected
                    && (FreeTerm.IsEmpty() || FreeTerm.Size() == p.FilterCount)
                    && (!p.IsChannelwise || p.FilterCount == p.InputChannels),
                "a part of a MobileNetV2 block holds {} filter values where {} are needed", Filter.Size(), expected);
            Packed.reset();
        }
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
    const int expanded = expansion->Params.FilterCount;
    CFloatStackBuffer wide(MathEngine(), static_cast<std::size_t>(input.GeometricalSize()) * expanded);
    CFloatStackBuffer narrow(MathEngine(), static_cast<std::size_t>(output.GeometricalSize()) * expanded);
    for (int object = 0; object < input.ObjectCount(); ++object) {
        const float* from = Values(*inputBlobs[0]) + static_cast<std::ptrdiff_t>(object) * input.ObjectSize();
        float* to = Values(*outputBlobs[0]) + static_cast<std::ptrdiff_t>(object) * output.ObjectSize();
        expansion->Pack().Run(MathEngine(), from, input.Height(), input.Width(), nullptr, wide.Handle().Address());
        channelwise->Pack().Run(
            MathEngine(), wide.Handle().Address(), input.Height(), input.Width(), nullptr, narrow.Handle().Address());
        projection->Pack().Run(
            MathEngine(), narrow.Handle().Address(), output.Height(), output.Width(), hasResidual ? from : nullptr, to);
    }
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
