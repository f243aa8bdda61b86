#pragma once

#include <Folion/Core/ClassificationTarget.h>
#include <Folion/Core/ClassifierParams.h>
#include <Folion/ImageModels/ImageClassifierBody.h>
#include <Folion/ImageModels/ImagePreprocessor.h>
#include <Folion/ImageModels/NamedImageModel.h>

namespace Folion {

// Answers several questions about an image, one per task, from one network run: task T reads the sink "SinkT". The
// body must read several sinks at once. The collection owns the classifier; a copy shares the preprocessor and the
// body. Evaluation runs the body's network: one thread at a time. Breaches of contract are internal errors.
class BSL_EXPORT CMultiTaskImageClassifier : public CNamedImageModel {
public:
    // A task: its name and its targets in index order.
    struct CTaskTargets {
        CUnicodeString Name;
        CClassificationTargets Targets;

        void Serialize(CArchive& archive) { archive.Serialize(Name, Targets); }
    };

    // Probabilities by task name (compared exactly) and image: element t of a vector belongs to the task's target t.
    class BSL_EXPORT CEstimationResult {
    public:
        CEstimationResult(const CEstimationResult& other);

        void GetBatchProbabilities(const CUnicodeString& task, CArray<CFloatVector>& probabilities) const;
        void GetBatchProbabilities(
            const CUnicodeString& task, const CClassificationTarget& target, CArray<double>& probabilities) const;
        // The target of the largest probability, the first of equal ones.
        void ClassifyBatch(const CUnicodeString& task, CArray<CClassificationTarget>& targets) const;
        // The same for the first image.
        void GetProbabilities(const CUnicodeString& task, CFloatVector& probabilities) const;
        double GetProbability(const CUnicodeString& task, const CClassificationTarget& target) const;
        CClassificationTarget Classify(const CUnicodeString& task) const;
        CClassificationTarget GetTargetAssociatedWith(const CUnicodeString& task, const CUnicodeString& id) const;

    private:
        friend class CMultiTaskImageClassifier;

        CArray<CTaskTargets> tasks;
        CArray<CArray<CFloatVector>> probabilities;

        CEstimationResult() = default;
        int getTaskIndex(const CUnicodeString& task) const;
        int getTargetIndex(int task, const CClassificationTarget& target) const;
        const CFloatVector& firstVector(int task) const;
    };

    CMultiTaskImageClassifier() = default;
    // One task per name, with the targets of the same index; the classifier must be valid.
    CMultiTaskImageClassifier(const CUnicodeString& name, const CArray<CUnicodeString>& basesNames,
        const CArray<CUnicodeString>& taskNames, const CArray<CClassificationTargets>& targets,
        const IImagePreprocessor* preprocessor, IImageClassifierBody* body);
    // Without the training parameters.
    CMultiTaskImageClassifier(const CMultiTaskImageClassifier& other);
    CMultiTaskImageClassifier& operator=(const CMultiTaskImageClassifier&) = delete;
    ~CMultiTaskImageClassifier();

    const CArray<CTaskTargets>& GetTasks() const { return tasks; }
    const CTrainingParams& GetTrainingParams() const { return trainingParams; }
    void SetTrainingParams(const CTrainingParams& params) { trainingParams = params; }
    const IImagePreprocessor* GetImagePreprocessor() const { return preprocessor; }
    const IImageClassifierBody* GetBody() const { return body; }
    int GetBatchSize() const;

    // No more images than the batch size.
    CEstimationResult EstimateBatchProbabilities(const CArray<CPtr<const Image::IImage>>& images) const;
    CEstimationResult EstimateProbabilities(const Image::IImage* image) const;

    // A classifier read is valid; the training parameters are not stored.
    void Serialize(CArchive& archive);

private:
    CArray<CTaskTargets> tasks;
    CTrainingParams trainingParams;
    CPtr<const IImagePreprocessor> preprocessor;
    CPtr<IImageClassifierBody> body;

    CPointerArray<CArray<CPtr<const Image::IImage>>> preprocessImages(
        const CArray<CPtr<const Image::IImage>>& images) const;
    bool isValid() const;
};

} // namespace Folion
