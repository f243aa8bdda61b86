/*
 * Implements regular and channel-wise convolution over one shared base class, which holds the
 * geometry, filter, free term and activation. A run does not use these directly but a packed form,
 * built on demand and dropped whenever one of them changes. The layer can also do the work of its
 * neighbours in the same pass: an upsampling before it, or a small max pooling or pointwise
 * convolution after it. Reshape checks the sizes that depend on the input before RunOnce processes
 * the objects one by one.
 */
#include "../Kernels/Convolution.h"
#include "LayerTools.h"

#include <Lattix/DnnConv.h>

namespace Lattix {

using namespace Bsl;
using Layers::Values;

namespace {

const auto convRegistration = RegisterLayer<CConvLayer>("Lattix.Conv");
const auto channelwiseRegistration = RegisterLayer<CChannelwiseConvLayer>("Lattix.ChannelwiseConv");

} // namespace

CBaseConvLayer::CBaseConvLayer(IMathEngine& engine, const char* name, bool isChannelwise) :
    CBaseLayer(engine, name, true), isChannelwise(isChannelwise)
{}

CBaseConvLayer::~CBaseConvLayer() = default;

// Everything that alters the geometry, filter, free term or activation must end up here. Otherwise
// packedFor would keep returning a form built from the old values.
void CBaseConvLayer::changed()
{
    packed.reset();
}

CConvLayer::CConvLayer(IMathEngine& engine) : CBaseConvLayer(engine, "Conv", false) {}

CChannelwiseConvLayer::CChannelwiseConvLayer(IMathEngine& engine) : CBaseConvLayer(engine, "ChannelwiseConv", true) {}

void CBaseConvLayer::setGeometry(int& field, int value, int least, const char* what)
{
    // Checked before the assignment, so a refused value leaves the field and the packed form
    // untouched.
    Layers::RequireAtLeast(value, least, what);
    field = value;
    changed();
    ForceReshape();
}

void CBaseConvLayer::SetFilterCount(int value)
{
    setGeometry(filterCount, value, 1, "filter count");
}

void CBaseConvLayer::SetFilterHeight(int value)
{
    setGeometry(filterHeight, value, 1, "filter height");
}

void CBaseConvLayer::SetFilterWidth(int value)
{
    setGeometry(filterWidth, value, 1, "filter width");
}

void CBaseConvLayer::SetStrideHeight(int value)
{
    setGeometry(strideHeight, value, 1, "stride height");
}

void CBaseConvLayer::SetStrideWidth(int value)
{
    setGeometry(strideWidth, value, 1, "stride width");
}

void CBaseConvLayer::SetPaddingHeight(int value)
{
    // Zero is allowed for padding, whereas counts, sizes, strides and dilations start at 1.
    setGeometry(paddingHeight, value, 0, "padding height");
}

void CBaseConvLayer::SetPaddingWidth(int value)
{
    setGeometry(paddingWidth, value, 0, "padding width");
}

void CBaseConvLayer::SetDilationHeight(int value)
{
    setGeometry(dilationHeight, value, 1, "dilation height");
}

void CBaseConvLayer::SetDilationWidth(int value)
{
    setGeometry(dilationWidth, value, 1, "dilation width");
}

void CBaseConvLayer::SetFilterData(CArray<float> values)
{
    // The size is not checked here, because the right one depends on the input's channels and on
    // settings that may still change. Reshape compares them.
    filter = std::move(values);
    changed();
    ForceReshape();
}

void CBaseConvLayer::SetFreeTermData(CArray<float> values)
{
    freeTerm = std::move(values);
    changed();
    ForceReshape();
}

void CBaseConvLayer::SetActivation(const CActivationDesc& value)
{
    // The parameter is restricted for ReLU only, where NaN is refused as well.
    Require(value.Type != TActivationFunction::ReLU || value.Param >= 0, "the upper threshold {} of ReLU is negative",
        value.Param);
    activation = value;
    // The packed form carries the activation and must go, but the output's shape does not depend
    // on it, so no reshape is forced.
    changed();
}

Kernels::CConvParams CBaseConvLayer::convParams(int inputChannels) const
{
    // The values are matched by position and most are plain ints, so a swapped pair would compile
    // without complaint.
    return {inputChannels, filterCount, filterHeight, filterWidth, strideHeight, strideWidth, paddingHeight,
        paddingWidth, dilationHeight, dilationWidth, isChannelwise, activation};
}

// Folds a following normalization into the weights: scale * (w * x + b) + shift equals (scale * w)
// * x + (scale * b + shift). With scale 2, shift 1 and free term 3, the filter doubles and the
// free term becomes 7.
void CBaseConvLayer::ApplyBatchNormalization(const CBatchNormalizationLayer& normalization)
{
    // An activation would stand between the convolution and the normalization, and scaling the
    // weights would then no longer give the same result.
    Require(activation.Type == TActivationFunction::None, "the convolution \"{}\" applies an activation already",
        GetName());
    const CArray<float>& scale = normalization.GetScale();
    Require(scale.Size() == filterCount && filter.Size() % filterCount == 0,
        "the batch normalization of {} channels follows the convolution \"{}\" of {} filters", scale.Size(), GetName(),
        filterCount);
    // An absent free term counts as zero, but the shifts need a place to go.
    if (freeTerm.IsEmpty()) {
        freeTerm = CArray<float>(filterCount, 0.F);
    }
    // A regular filter's values lie together; a channel-wise filter's output channel varies fastest.
    const int perFilter = filter.Size() / filterCount;
    for (int index = 0; index < filter.Size(); ++index) {
        // With 12 values and 3 filters, perFilter is 4. Index 5 then belongs to filter 1 in a
        // regular convolution, and to channel 5 % 3 = 2 in a channel-wise one.
        filter[index] *= scale[isChannelwise ? index % filterCount : index / perFilter];
    }
    for (int out = 0; out < filterCount; ++out) {
        freeTerm[out] = freeTerm[out] * scale[out] + normalization.GetShift()[out];
    }
    changed();
}

void CBaseConvLayer::Reshape()
{
    CheckSingleInput();
    const CBlobDesc& input = inputDescs[0];
    Layers::RequireFlatImage(input, GetName());
    // Computed in 64 bits. A 3 x 3 window over 16 channels needs 4608 values for 32 regular
    // filters, but 144 for a channel-wise convolution, whose filters see one channel each.
    const std::int64_t expected =
        static_cast<std::int64_t>(filterHeight) * filterWidth * input.Channels() * (isChannelwise ? 1 : filterCount);
    Require(filter.Size() == expected, "the convolution \"{}\" holds {} filter values where {} channels need {}",
        GetName(), filter.Size(), input.Channels(), expected);
    Require(!isChannelwise || filterCount == input.Channels(),
        "the channel-wise convolution \"{}\" of {} filters reads {} channels", GetName(), filterCount,
        input.Channels());
    Require(freeTerm.IsEmpty() || freeTerm.Size() == filterCount,
        "the convolution \"{}\" has {} free terms for {} filters", GetName(), freeTerm.Size(), filterCount);
    const Kernels::CConvParams params = convParams(input.Channels());
    // Tested before the output sizes are asked for.
    Require(params.HasOutput(input.Height(), input.Width()), "the convolution \"{}\" does not fit an image of {} x {}",
        GetName(), input.Width(), input.Height());
    CBlobDesc output = input;
    output.SetDimSize(BD_Height, params.OutputHeight(input.Height()));
    output.SetDimSize(BD_Width, params.OutputWidth(input.Width()));
    output.SetDimSize(BD_Channels, filterCount);
    outputDescs.Add(output);
}

// Returns the packed form, building it if there is none or if it was made for another number of
// input channels. The reference holds until changed() or a call with a different number replaces
// the object. A convolution that takes this layer over calls it too, so it must not rely on this
// layer's own run.
const Kernels::CPackedConv& CBaseConvLayer::packedFor(int inputChannels)
{
    if (packed == nullptr || packed->Params().InputChannels != inputChannels) {
        packed = std::make_unique<Kernels::CPackedConv>(
            convParams(inputChannels), filter.GetPtr(), freeTerm.IsEmpty() ? nullptr : freeTerm.GetPtr());
    }
    return *packed;
}

bool CBaseConvLayer::CanTakeProducer(const CBaseLayer& producer) const
{
    return !isChannelwise && dynamic_cast<const CUpsampling2DLayer*>(&producer) != nullptr;
}

// Accepts max pooling of 2 x 2 with stride 2, or a regular 1 x 1 convolution with stride 1 and no
// padding. RunOnce must be able to express to the kernel whatever is accepted here.
bool CBaseConvLayer::CanTakeReader(const CBaseLayer& reader) const
{
    if (isChannelwise) {
        return false;
    }
    if (const auto* pooling = dynamic_cast<const CMaxPoolingLayer*>(&reader)) {
        return pooling->GetFilterHeight() == 2 && pooling->GetFilterWidth() == 2 && pooling->GetStrideHeight() == 2
            && pooling->GetStrideWidth() == 2;
    }
    // Dilation is left out of the conditions because a 1 x 1 window has no second point to move
    // away. The cast to CConvLayer excludes channel-wise readers.
    const auto* conv = dynamic_cast<const CConvLayer*>(&reader);
    return conv != nullptr && conv->filterHeight == 1 && conv->filterWidth == 1 && conv->strideHeight == 1
        && conv->strideWidth == 1 && conv->paddingHeight == 0 && conv->paddingWidth == 0;
}

void CBaseConvLayer::RunOnce()
{
    Kernels::CFusion fusion;
    // With no producer taken over, the cast of a null pointer gives null and the fusion keeps its
    // initial copy counts.
    if (const auto* upsampling = dynamic_cast<const CUpsampling2DLayer*>(TakenProducer())) {
        fusion.RowCopies = upsampling->GetHeightCopyCount();
        fusion.ColumnCopies = upsampling->GetWidthCopyCount();
    }
    if (auto* pointwise = dynamic_cast<CBaseConvLayer*>(TakenReader())) {
        // The pointwise layer reads this layer's output, so its input channels are this layer's
        // filter count. The cast above is not const because this call may build its packed form.
        fusion.Pointwise = &pointwise->packedFor(filterCount);
    }
    fusion.PoolsMaxima = dynamic_cast<const CMaxPoolingLayer*>(TakenReader()) != nullptr;
    // Upsampling leaves the channels unchanged, so this description gives the right number even if
    // the blob read is the upsampling's own input.
    const Kernels::CPackedConv& conv = packedFor(inputDescs[0].Channels());
    // Past the layers taken over, the blobs are those that they would read and write.
    const CBlobDesc& input = inputBlobs[0]->GetDesc();
    const CBlobDesc& output = outputBlobs[0]->GetDesc();
    const float* from = Values(*inputBlobs[0]);
    float* to = Values(*outputBlobs[0]);
    for (int object = 0; object < input.ObjectCount(); ++object) {
        // The height and width are those of the blob actually read, before any upsampling that the
        // fusion performs.
        conv.Run(MathEngine(), from + static_cast<std::ptrdiff_t>(object) * input.ObjectSize(), input.Height(),
            input.Width(), nullptr, to + static_cast<std::ptrdiff_t>(object) * output.ObjectSize(), fusion);
    }
}

void CBaseConvLayer::Serialize(CArchive& archive)
{
    archive.SerializeVersion(0);
    CBaseLayer::Serialize(archive);
    archive.Serialize(filterCount, filterHeight, filterWidth, strideHeight, strideWidth, paddingHeight, paddingWidth,
        dilationHeight, dilationWidth, filter, freeTerm);
    Layers::SerializeActivation(archive, activation);
    if (archive.IsLoading()) {
        Layers::CheckAtLeast(archive, filterCount, 1, "filter count");
        Layers::CheckAtLeast(archive, filterHeight, 1, "filter height");
        Layers::CheckAtLeast(archive, filterWidth, 1, "filter width");
        Layers::CheckAtLeast(archive, strideHeight, 1, "stride height");
        Layers::CheckAtLeast(archive, strideWidth, 1, "stride width");
        Layers::CheckAtLeast(archive, paddingHeight, 0, "padding height");
        Layers::CheckAtLeast(archive, paddingWidth, 0, "padding width");
        Layers::CheckAtLeast(archive, dilationHeight, 1, "dilation height");
        Layers::CheckAtLeast(archive, dilationWidth, 1, "dilation width");
        // In doubles, which three ints cannot overflow; a product up to INT_MAX is exact.
        const double window = static_cast<double>(filterHeight) * filterWidth * (isChannelwise ? 1 : filterCount);
        // The input's channels are unknown while loading, so the filter only has to be a multiple
        // of the window; Reshape demands the exact size. The limit is tested first to keep the
        // cast in range, and the checks above make the divisor at least 1.
        archive.Check(window <= INT_MAX && filter.Size() % static_cast<int>(window) == 0,
            "the convolution \"{}\" holds {} filter values", GetName(), filter.Size());
        archive.Check(freeTerm.IsEmpty() || freeTerm.Size() == filterCount,
            "the convolution \"{}\" has {} free terms for {} filters", GetName(), freeTerm.Size(), filterCount);
        // Loading wrote the fields directly, so a form packed from the earlier values has to go.
        changed();
    }
}

} // namespace Lattix
