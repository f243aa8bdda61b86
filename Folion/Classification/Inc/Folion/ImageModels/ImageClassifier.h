#pragma once

#include <Folion/Core/ClassificationTarget.h>
#include <Folion/Core/ClassifierParams.h>
#include <Folion/ImageModels/ImageClassifierBody.h>
#include <Folion/ImageModels/ImagePreprocessor.h>
#include <Folion/ImageModels/NamedImageModel.h>
#include <Folion/Objects/Quality.h>

namespace Folion {

// A model that gives each image one of its targets: an optional preprocessor prepares the inputs, and a body turns
// them into one probability vector per sample, element i for target i. Inputs are RLE images, which reach the body
// with the margins of an RLE preprocessor, images, or lists of images, one list per sample.
// The collection owns its classifiers; a copy shares the preprocessor and the body. Estimation changes nothing in
// the classifier, but the body keeps caches: one thread at a time. Breaches of contract are internal errors, and an
// output array may then hold what was made before the failure.
class BSL_EXPORT CImageClassifier : public CNamedImageModel {
public:
    using CImages = CArray<CPtr<const Image::IImage>>;
    using CSamples = CPointerArray<CImages>;
    using CRleImages = CArray<CRLEImage>;

    CImageClassifier();
    // At least two targets and a valid body.
    CImageClassifier(const CUnicodeString& name, const CArray<CUnicodeString>& basesNames,
        const CClassificationTargets& targets, const IImagePreprocessor* preprocessor, IImageClassifierBody* body);
    CImageClassifier(const CImageClassifier& other);
    CImageClassifier& operator=(const CImageClassifier&) = delete;
    ~CImageClassifier();

    const CClassificationTargets& GetTargets() const { return targets; }
    const CTrainingParams& GetTrainingParams() const { return trainingParams; }
    void SetTrainingParams(const CTrainingParams& params) { trainingParams = params; }
    const IImagePreprocessor* GetImagePreprocessor() const { return preprocessor; }
    // Only while there is none.
    void SetImagePreprocessor(const IImagePreprocessor* newPreprocessor);
    const IImageClassifierBody* GetBody() const { return body; }
    IImageClassifierBody* GetBodyRW() { return body; }
    void SetBody(IImageClassifierBody* newBody);
    int GetBatchSize() const;
    // The width and height of the one source of the body's network; a body without a network of the engine, or one
    // of another number of sources, is an internal error.
    CSize GetInputImageSize() const;

    bool IsAnyTargetAssociatedWith(const CUnicodeString& id) const;
    // A target that no target accepts is an internal error.
    CClassificationTarget GetTargetAssociatedWith(const CUnicodeString& id) const;

    // One vector per sample, in input order. An empty batch of images or lists is an internal error; one of RLE
    // images gives no vectors.
    void EstimateProbabilitiesForBatch(const CRleImages& images, CArray<CFloatVector>& probabilities) const;
    void EstimateProbabilitiesForBatch(const CImages& images, CArray<CFloatVector>& probabilities) const;
    void EstimateProbabilitiesForBatch(const CSamples& samples, CArray<CFloatVector>& probabilities) const;

    // The target of each sample's largest probability, the first of equal ones.
    void Classify(const CRleImages& images, CArray<CClassificationTarget>& result) const;
    void Classify(const CImages& images, CArray<CClassificationTarget>& result) const;
    void Classify(const CSamples& samples, CArray<CClassificationTarget>& result) const;

    // The quality of sample i for targets[i], or of every sample for one target, which must be the classifier's.
    // Qualities of RLE images replace what the array held; the others are appended.
    void EstimateProbabilityForBatch(
        const CRleImages& images, const CArray<CClassificationTarget>& targets, CArray<CQuality>& qualities) const;
    void EstimateProbabilityForBatch(
        const CImages& images, const CArray<CClassificationTarget>& targets, CArray<CQuality>& qualities) const;
    void EstimateProbabilityForBatch(
        const CSamples& samples, const CArray<CClassificationTarget>& targets, CArray<CQuality>& qualities) const;
    void EstimateProbabilityForBatch(
        const CRleImages& images, const CClassificationTarget& target, CArray<CQuality>& qualities) const;
    void EstimateProbabilityForBatch(
        const CImages& images, const CClassificationTarget& target, CArray<CQuality>& qualities) const;
    void EstimateProbabilityForBatch(
        const CSamples& samples, const CClassificationTarget& target, CArray<CQuality>& qualities) const;
    CQuality EstimateProbability(CPtr<const Image::IImage> image, const CClassificationTarget& target) const;

    // The archive form checks the model after reading and after writing; the XML form does not.
    void Serialize(CArchive& archive);
    void Store(CXMLElement& element) const;
    void Load(const CXMLElement& element);

private:
    CClassificationTargets targets;
    CTrainingParams trainingParams;
    CPtr<const IImagePreprocessor> preprocessor;
    CPtr<IImageClassifierBody> body;

    bool isValid() const;
    const IImageClassifierBody& requireBody() const;
    void classify(const CArray<CFloatVector>& probabilities, CArray<CClassificationTarget>& result) const;
    int findTarget(const CClassificationTarget& target) const;
    void appendQualities(const CArray<CFloatVector>& probabilities, const CArray<CClassificationTarget>& targets,
        CArray<CQuality>& qualities) const;
    void appendQualities(const CArray<CFloatVector>& probabilities, int targetIndex, CArray<CQuality>& qualities) const;
};

} // namespace Folion
