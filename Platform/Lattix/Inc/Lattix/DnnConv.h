#pragma once

#include <Lattix/DnnLayers.h>

#include <memory>

// Convolutions and the fully connected layer. Their weights are packed for the processor's kernels once, at the first
// run after they were set; a new input size repacks nothing.
namespace Lattix {

namespace Kernels {
struct CConvParams;
class CPackedConv;
} // namespace Kernels

// What a convolution of either kind holds. Filters are laid out filter, row, column, input channel; the free terms
// are one per filter, zeros when there are none.
class BSL_EXPORT CBaseConvLayer : public CBaseLayer {
public:
    ~CBaseConvLayer() override;

    int GetFilterCount() const { return filterCount; }
    int GetFilterHeight() const { return filterHeight; }
    int GetFilterWidth() const { return filterWidth; }
    int GetStrideHeight() const { return strideHeight; }
    int GetStrideWidth() const { return strideWidth; }
    int GetPaddingHeight() const { return paddingHeight; }
    int GetPaddingWidth() const { return paddingWidth; }
    int GetDilationHeight() const { return dilationHeight; }
    int GetDilationWidth() const { return dilationWidth; }
    void SetFilterCount(int value);
    void SetFilterHeight(int value);
    void SetFilterWidth(int value);
    void SetStrideHeight(int value);
    void SetStrideWidth(int value);
    void SetPaddingHeight(int value);
    void SetPaddingWidth(int value);
    void SetDilationHeight(int value);
    void SetDilationWidth(int value);

    // The values of the filters and the free terms, as the layout above; the free terms may be empty.
    const Bsl::CArray<float>& GetFilterData() const { return filter; }
    const Bsl::CArray<float>& GetFreeTermData() const { return freeTerm; }
    void SetFilterData(Bsl::CArray<float> values);
    void SetFreeTermData(Bsl::CArray<float> values);

    const CActivationDesc& GetActivation() const { return activation; }
    void SetActivation(const CActivationDesc& value);

    // Takes a batch normalization of the output into the filters and free terms, so that this layer alone computes
    // what the pair computed. An applied activation or a normalization of another channel count is an internal error.
    void ApplyBatchNormalization(const CBatchNormalizationLayer& normalization);

    void Serialize(Bsl::CArchive& archive) override;

protected:
    CBaseConvLayer(IMathEngine& engine, const char* name, bool isChannelwise);

    void Reshape() override;
    void RunOnce() override;
    // A regular convolution reads an upsampling before it as it copies its bands, and runs a 1 x 1 convolution of
    // stride 1 without padding, or a max pooling of 2 x 2 windows of stride 2, after it on each band of its output.
    bool CanTakeProducer(const CBaseLayer& producer) const override;
    bool CanTakeReader(const CBaseLayer& reader) const override;

private:
    const bool isChannelwise;
    int filterCount = 1;
    int filterHeight = 1;
    int filterWidth = 1;
    int strideHeight = 1;
    int strideWidth = 1;
    int paddingHeight = 0;
    int paddingWidth = 0;
    int dilationHeight = 1;
    int dilationWidth = 1;
    Bsl::CArray<float> filter;
    Bsl::CArray<float> freeTerm;
    CActivationDesc activation;
    std::unique_ptr<Kernels::CPackedConv> packed;

    void setGeometry(int& field, int value, int least, const char* what);
    const Kernels::CPackedConv& packedFor(int inputChannels);
    Kernels::CConvParams convParams(int inputChannels) const;
    // The weights are packed again at the next run.
    void changed();
};

// Each filter over all input channels at once.
class BSL_EXPORT CConvLayer : public CBaseConvLayer {
public:
    explicit CConvLayer(IMathEngine& engine);
};

// Each channel convolved with a filter of its own; the filter count is the channel count. Filters are laid out row,
// column, channel.
class BSL_EXPORT CChannelwiseConvLayer : public CBaseConvLayer {
public:
    explicit CChannelwiseConvLayer(IMathEngine& engine);
};

// Each object becomes NumberOfElements values: weights laid out element, input value; one free term per element.
class BSL_EXPORT CFullyConnectedLayer : public CBaseLayer {
public:
    explicit CFullyConnectedLayer(IMathEngine& engine);
    ~CFullyConnectedLayer() override;

    int GetNumberOfElements() const { return elementsCount; }
    void SetNumberOfElements(int value);
    const Bsl::CArray<float>& GetWeightsData() const { return weights; }
    const Bsl::CArray<float>& GetFreeTermData() const { return freeTerm; }
    void SetWeightsData(Bsl::CArray<float> values);
    void SetFreeTermData(Bsl::CArray<float> values);
    const CActivationDesc& GetActivation() const { return activation; }
    void SetActivation(const CActivationDesc& value);

    // As the convolution's.
    void ApplyBatchNormalization(const CBatchNormalizationLayer& normalization);

    void Serialize(Bsl::CArchive& archive) override;

protected:
    void Reshape() override;
    void RunOnce() override;

private:
    int elementsCount = 1;
    Bsl::CArray<float> weights;
    Bsl::CArray<float> freeTerm;
    CActivationDesc activation;
    std::unique_ptr<Kernels::CPackedConv> packed;
};

// An inverted residual block, which network optimization makes of five layers: a 1x1 expansion with ReLU, a 3x3
// channel-wise convolution with ReLU, a 1x1 projection and, when the shapes allow, the sum with the block's input.
// It computes a band of output rows at a time, so that the wide intermediate images never exist whole, unless a tall
// dilation would give each band far more wide rows than its windows read: the parts then run over the whole image.
class BSL_EXPORT CMobileNetV2BlockLayer : public CBaseLayer {
public:
    explicit CMobileNetV2BlockLayer(IMathEngine& engine);
    ~CMobileNetV2BlockLayer() override;

    // Takes the parameters of the three convolutions; the layers themselves are not kept.
    void SetParts(const CBaseConvLayer& expansion, const CBaseConvLayer& channelwise, const CBaseConvLayer& projection,
        bool hasResidual);
    bool HasResidual() const { return hasResidual; }

    void Serialize(Bsl::CArchive& archive) override;

protected:
    void Reshape() override;
    void RunOnce() override;

private:
    struct CPart;

    std::unique_ptr<CPart> expansion;
    std::unique_ptr<CPart> channelwise;
    std::unique_ptr<CPart> projection;
    bool hasResidual = false;

    int runBand(const float* input, int first, int rows, int kept, float* wide, float* narrow, float* output) const;
    void runWhole(const float* input, float* wide, float* narrow, float* output) const;
};

} // namespace Lattix
