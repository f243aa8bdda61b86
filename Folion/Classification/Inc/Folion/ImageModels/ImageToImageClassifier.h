#pragma once

#include <Folion/Core/ClassificationTarget.h>
#include <Folion/Core/ClassifierParams.h>
#include <Folion/ImageModels/CnnWrapperAccess.h>
#include <Folion/ImageModels/ImagePreprocessor.h>
#include <Folion/ImageModels/NamedImageModel.h>

#include <string>

namespace Folion {

// One source layer of an image-to-image network.
struct BSL_EXPORT CImageToMapClassifierInputParams {
    // 0 bilevel, 1 gray, 2 colour.
    int ImageKind = 0;
    std::string LayerName;
    // How many times the "BWImage" layer's height and width exceed this layer's.
    int ScaleDivisor = 1;
};

// One additional image of a page for a network of two inputs.
struct BSL_EXPORT CImageToMapClassifierInput {
    const Image::IImage* Image = nullptr;
};

// Turns a page image, and optionally a second image of the same page, into maps: one 8-bit gray image per output
// channel of its network, a value of 1 becoming 255. The network runs once over a small image, reshaped to its size,
// and tile by tile over a large one. The collection owns the classifier; copies share the network, so a classifier
// and its copies serve one thread at a time. Breaches of contract are internal errors.
class BSL_EXPORT CImageToImageClassifier : public CNamedImageModel, public IFNCnnWrapperAccess {
public:
    CImageToImageClassifier();
    CImageToImageClassifier(
        const CUnicodeString& name, const CArray<CUnicodeString>& basesNames, const CClassificationTargets& targets);
    CImageToImageClassifier(const CUnicodeString& name, const CArray<CUnicodeString>& basesNames,
        const CClassificationTargets& targets, const IImagePreprocessor* preprocessor);
    CImageToImageClassifier(const CUnicodeString& name, const CArray<CUnicodeString>& basesNames,
        const CClassificationTargets& targets, const ISeveralLayersPreprocessor* preprocessor);
    CImageToImageClassifier(const CImageToImageClassifier& other);
    CImageToImageClassifier& operator=(const CImageToImageClassifier&) = delete;
    ~CImageToImageClassifier() override;

    const CClassificationTargets& GetTargets() const { return targets; }
    const CTrainingParams& GetTrainingParams() const { return trainingParams; }
    void SetTrainingParams(const CTrainingParams& params) { trainingParams = params; }
    const IImagePreprocessor* GetImagePreprocessor() const { return imagePreprocessor; }
    const ISeveralLayersPreprocessor* GetAllLayersPreprocessor() const { return allLayersPreprocessor; }

    const Lattix::CDnnWrapper& GetCnnWrapper() const override;
    // The classifier takes a copy of the network, shared by its copies from then on.
    void SetCnnWrapper(const Lattix::CDnnWrapper& network);

    int GetAdditionalLayersCount() const;
    CImageToMapClassifierInputParams GetMainInputParams() const;
    void GetAdditionalInputParams(CArray<CImageToMapClassifierInputParams>& params) const;

    // Appends the maps to the outputs, which must be empty; a converter learns every change of coordinates on the
    // way. The whole image goes through the network at once when asked to or when it is at most four times the
    // network's input; otherwise it goes tile by tile.
    void Classify(const Image::IImage* image, const CArray<CImageToMapClassifierInput>& additionalInputs,
        CArray<CPtr<Image::IImage>>& outputs, Image::ICompoundCoordinatesConverter* converter,
        bool isWholeImageForced = false) const;

    bool IsValid() const;
    // Reads versions 0 to 2; a classifier read is valid.
    void Serialize(CArchive& archive);

private:
    struct CBody;

    CClassificationTargets targets;
    CTrainingParams trainingParams;
    CPtr<const IImagePreprocessor> imagePreprocessor;
    CPtr<const ISeveralLayersPreprocessor> allLayersPreprocessor;
    CPtr<CBody> body;
    mutable bool isNetOptimized = false;

    Lattix::CDnnWrapper& network() const;
    void adjustPreprocessorToNetwork();
    int referenceArea(int sourceIndex) const;
};

} // namespace Folion
