#pragma once

#include <Lattix/Dnn.h>

#include <optional>

// The layers that are not convolutions. Every layer computes on objects whose values are laid out height, width,
// depth, channels, the channels of a pixel next to each other. Parameters that break a rule are internal errors when
// they are set, and ERR_BAD_ARCHIVE when they are read; shapes that do not fit are internal errors at the reshape.
namespace Lattix {

// Hands its blob to the network. A blob of another shape makes the network reshape before the next run.
class BSL_EXPORT CSourceLayer : public CBaseLayer {
public:
    explicit CSourceLayer(IMathEngine& engine);

    const Bsl::CPtr<CDnnBlob>& GetBlob() const;
    void SetBlob(const Bsl::CPtr<CDnnBlob>& newBlob);
    // The shape of the blob, without making a pending one; null when there is no blob.
    const CBlobDesc* GetBlobDesc() const;

    // The blob's description is stored, not its values; a loaded source holds a blob of zeros. The zeros are made
    // when the blob is first needed, so that reading a few bytes never allocates what the shape asks for.
    void Serialize(Bsl::CArchive& archive) override;

protected:
    void Reshape() override;
    void RunOnce() override;

private:
    mutable Bsl::CPtr<CDnnBlob> blob;
    std::optional<CBlobDesc> pendingDesc;
};

// Keeps what it reads for the caller: the blob of the last run, null before the first.
class BSL_EXPORT CSinkLayer : public CBaseLayer {
public:
    explicit CSinkLayer(IMathEngine& engine);

    const Bsl::CPtr<CDnnBlob>& GetBlob() const { return blob; }

    void Serialize(Bsl::CArchive& archive) override;

protected:
    void Reshape() override;
    void RunOnce() override;

private:
    Bsl::CPtr<CDnnBlob> blob;
};

// Paints bilevel images from their run-length records. Each input object of height x width words holds: the number
// of entries, the height, the width, 0, then the entries line by line, a stroke as start | end << 16 and the end of a
// line as 0xFFFF7FFF. A record of height and width 0 is a white image. The output has one channel of floats.
class BSL_EXPORT CRleInputLayer : public CBaseLayer {
public:
    explicit CRleInputLayer(IMathEngine& engine);

    float GetStrokeValue() const { return strokeValue; }
    void SetStrokeValue(float value) { strokeValue = value; }
    float GetNonStrokeValue() const { return nonStrokeValue; }
    void SetNonStrokeValue(float value) { nonStrokeValue = value; }

    void Serialize(Bsl::CArchive& archive) override;

protected:
    void Reshape() override;
    void RunOnce() override;

private:
    float strokeValue = 1;
    float nonStrokeValue = 0;
};

// Per channel, output = input x scale + shift: a batch normalization with its statistics folded in.
class BSL_EXPORT CBatchNormalizationLayer : public CBaseLayer {
public:
    explicit CBatchNormalizationLayer(IMathEngine& engine);

    const Bsl::CArray<float>& GetScale() const { return scale; }
    const Bsl::CArray<float>& GetShift() const { return shift; }
    // Both of one size, the input's channel count.
    void SetFinalParams(Bsl::CArray<float> newScale, Bsl::CArray<float> newShift);

    void Serialize(Bsl::CArchive& archive) override;

protected:
    void Reshape() override;
    void RunOnce() override;

private:
    Bsl::CArray<float> scale;
    Bsl::CArray<float> shift;
};

// The activations that a convolution or a fully connected layer can apply before it stores its output.
enum class TActivationFunction { None, ReLU, LeakyReLU };

// An activation and its one parameter.
struct CActivationDesc {
    TActivationFunction Type = TActivationFunction::None;
    // The upper threshold of ReLU (0 for none) or the slope of leaky ReLU below 0.
    float Param = 0;

    bool operator==(const CActivationDesc&) const = default;
};

// max(x, 0), and at most the upper threshold when that is above 0.
class BSL_EXPORT CReLULayer : public CBaseLayer {
public:
    explicit CReLULayer(IMathEngine& engine);

    float GetUpperThreshold() const { return upperThreshold; }
    void SetUpperThreshold(float threshold);

    void Serialize(Bsl::CArchive& archive) override;

protected:
    void Reshape() override;
    void RunOnce() override;

private:
    float upperThreshold = 0;
};

// x above 0, alpha x below.
class BSL_EXPORT CLeakyReLULayer : public CBaseLayer {
public:
    explicit CLeakyReLULayer(IMathEngine& engine);

    float GetAlpha() const { return alpha; }
    void SetAlpha(float value) { alpha = value; }

    void Serialize(Bsl::CArchive& archive) override;

protected:
    void Reshape() override;
    void RunOnce() override;

private:
    float alpha = 0.01F;
};

// 1 / (1 + exp(-x)).
class BSL_EXPORT CSigmoidLayer : public CBaseLayer {
public:
    explicit CSigmoidLayer(IMathEngine& engine);

    void Serialize(Bsl::CArchive& archive) override;

protected:
    void Reshape() override;
    void RunOnce() override;
};

// Normalizes exponents over each object, or over the channels of each pixel.
class BSL_EXPORT CSoftmaxLayer : public CBaseLayer {
public:
    enum TNormalizationArea { NA_ObjectSize = 0, NA_Channel = 1 };

    explicit CSoftmaxLayer(IMathEngine& engine);

    TNormalizationArea GetNormalizationArea() const { return area; }
    void SetNormalizationArea(TNormalizationArea value) { area = value; }

    void Serialize(Bsl::CArchive& archive) override;

protected:
    void Reshape() override;
    void RunOnce() override;

private:
    TNormalizationArea area = NA_ObjectSize;
};

// A window that moves by the stride over each channel, without padding: output = (input - filter) / stride + 1.
class BSL_EXPORT CPoolingLayer : public CBaseLayer {
public:
    int GetFilterHeight() const { return filterHeight; }
    int GetFilterWidth() const { return filterWidth; }
    int GetStrideHeight() const { return strideHeight; }
    int GetStrideWidth() const { return strideWidth; }
    void SetFilterHeight(int value);
    void SetFilterWidth(int value);
    void SetStrideHeight(int value);
    void SetStrideWidth(int value);

    void Serialize(Bsl::CArchive& archive) override;

protected:
    CPoolingLayer(IMathEngine& engine, const char* name);

    void Reshape() override;

private:
    int filterHeight = 1;
    int filterWidth = 1;
    int strideHeight = 1;
    int strideWidth = 1;
};

// The largest value of each window.
class BSL_EXPORT CMaxPoolingLayer : public CPoolingLayer {
public:
    explicit CMaxPoolingLayer(IMathEngine& engine);

protected:
    void RunOnce() override;
};

// The mean of each window.
class BSL_EXPORT CMeanPoolingLayer : public CPoolingLayer {
public:
    explicit CMeanPoolingLayer(IMathEngine& engine);

protected:
    void RunOnce() override;
};

// The mean of each channel over the whole image.
class BSL_EXPORT CGlobalMeanPoolingLayer : public CBaseLayer {
public:
    explicit CGlobalMeanPoolingLayer(IMathEngine& engine);

    void Serialize(Bsl::CArchive& archive) override;

protected:
    void Reshape() override;
    void RunOnce() override;
};

// Each object as the channels of a single pixel, its values in their order: height, width and depth become 1.
class BSL_EXPORT CFlattenLayer : public CBaseLayer {
public:
    explicit CFlattenLayer(IMathEngine& engine);

    void Serialize(Bsl::CArchive& archive) override;

protected:
    void Reshape() override;
    void RunOnce() override;
};

// A layer of inputs of one size whose output is shaped like input 0.
class BSL_EXPORT CEltwiseBaseLayer : public CBaseLayer {
public:
    void Serialize(Bsl::CArchive& archive) override;

protected:
    CEltwiseBaseLayer(IMathEngine& engine, const char* name);

    void Reshape() override;
};

// The sum of its inputs, value by value.
class BSL_EXPORT CEltwiseSumLayer : public CEltwiseBaseLayer {
public:
    explicit CEltwiseSumLayer(IMathEngine& engine);

protected:
    void RunOnce() override;
};

// Joins the channels of its inputs, pixel by pixel, in input order; the other dimensions agree.
class BSL_EXPORT CConcatChannelsLayer : public CBaseLayer {
public:
    explicit CConcatChannelsLayer(IMathEngine& engine);

    void Serialize(Bsl::CArchive& archive) override;

protected:
    void Reshape() override;
    void RunOnce() override;
};

// Joins whole objects of its inputs, in input order, into objects of channels alone; the object counts agree.
class BSL_EXPORT CConcatObjectLayer : public CBaseLayer {
public:
    explicit CConcatObjectLayer(IMathEngine& engine);

    void Serialize(Bsl::CArchive& archive) override;

protected:
    void Reshape() override;
    void RunOnce() override;
};

// Repeats each pixel heightCopyCount times down and widthCopyCount times across.
class BSL_EXPORT CUpsampling2DLayer : public CBaseLayer {
public:
    explicit CUpsampling2DLayer(IMathEngine& engine);

    int GetHeightCopyCount() const { return heightCopyCount; }
    int GetWidthCopyCount() const { return widthCopyCount; }
    void SetHeightCopyCount(int value);
    void SetWidthCopyCount(int value);

    void Serialize(Bsl::CArchive& archive) override;

protected:
    void Reshape() override;
    void RunOnce() override;

private:
    int heightCopyCount = 1;
    int widthCopyCount = 1;
};

// Adds one bias per channel, as detectors of the darknet kind do after their convolutions.
class BSL_EXPORT CCnnDarknetBiasLayer : public CBaseLayer {
public:
    explicit CCnnDarknetBiasLayer(IMathEngine& engine);

    const Bsl::CArray<float>& GetBiases() const { return biases; }
    void SetBiases(Bsl::CArray<float> values);
    // A description whose channels are the biases.
    CBlobDesc GetBiasesDesc() const;

    void Serialize(Bsl::CArchive& archive) override;

protected:
    void Reshape() override;
    void RunOnce() override;

private:
    Bsl::CArray<float> biases;
};

// The last stage of a YOLO detector. Each pixel of the input holds, for each anchor, the values of one box:
// tx, ty, tw, th, the objectness and one score per class. The output has the same layout, in final units: the
// centre ((x + sigmoid(tx)) / width, (y + sigmoid(ty)) / height), the size (anchor width x exp(tw) / width, anchor
// height x exp(th) / height), the sigmoid of the objectness and of each score. Anchors are in cells of the grid.
class BSL_EXPORT CCnnYOLORegionLayer : public CBaseLayer {
public:
    explicit CCnnYOLORegionLayer(IMathEngine& engine);

    int GetAnchorsCount() const { return anchors.Size() / 2; }
    const Bsl::CArray<float>& GetAnchors() const { return anchors; }
    // Pairs of width and height.
    void SetAnchors(Bsl::CArray<float> values);

    void Serialize(Bsl::CArchive& archive) override;

protected:
    void Reshape() override;
    void RunOnce() override;

private:
    Bsl::CArray<float> anchors;
};

} // namespace Lattix
