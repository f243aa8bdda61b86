/*
 * Classifies images for several tasks in one run of a shared body and keeps the answers in a
 * result that is queried by task name. The result holds two parallel arrays, the tasks and their
 * probabilities: a task's index selects one vector per image, and a target's index in the task's
 * list selects the value inside a vector. Single-image queries read the first vector, which is
 * what EstimateProbabilities fills by running a batch of one. Validity is checked on construction,
 * before each estimation and after serialization.
 */
#include "RecordVersion.h"

#include <Folion/ImageModels/DataFromMultipleSinks.h>
#include <Folion/ImageModels/MultiTaskImageClassifier.h>

namespace Folion {

namespace {

constexpr const char* source = "MultiTaskImageClassifier";

} // namespace

// Every lookup relies on probabilities[i] belonging to tasks[i], so a copy with arrays of
// different lengths is refused.
CMultiTaskImageClassifier::CEstimationResult::CEstimationResult(const CEstimationResult& other) :
    tasks(other.tasks), probabilities(other.probabilities)
{
    Require(other.probabilities.Size() == other.tasks.Size(), {source, 54, "{} probabilities come for {} tasks"},
        other.probabilities.Size(), other.tasks.Size());
}

// With duplicate names the first task wins, and a later one cannot be reached by name. An unknown
// name is an error, so callers use the index without testing it for NotFound.
int CMultiTaskImageClassifier::CEstimationResult::getTaskIndex(const CUnicodeString& task) const
{
    for (int index = 0; index < tasks.Size(); ++index) {
        if (tasks[index].Name == task) {
            return index;
        }
    }
    Require(false, {source, 150, "there is no task \"{}\""}, task);
    return NotFound;
}

// The target's place in the task's list is also its place in each probability vector, so the order
// of targets must match the order of the body's outputs.
int CMultiTaskImageClassifier::CEstimationResult::getTargetIndex(int task, const CClassificationTarget& target) const
{
    Require(task >= 0 && task < tasks.Size(), {source, 157, "there is no task {}"}, task);
    const int index = tasks[task].Targets.Find(target);
    Require(index != NotFound, {source, 159, "the task {} has no target \"{}\""}, tasks[task].Name,
        target.GetDescription());
    return index;
}

// The index must come from getTaskIndex, as it is not checked here. The reference points into this
// result and must not outlive it.
const CFloatVector& CMultiTaskImageClassifier::CEstimationResult::firstVector(int task) const
{
    Require(!probabilities[task].IsEmpty(), "the task {} has no image", tasks[task].Name);
    return probabilities[task].First();
}

void CMultiTaskImageClassifier::CEstimationResult::GetBatchProbabilities(
    const CUnicodeString& task, CArray<CFloatVector>& result) const
{
    result = probabilities[getTaskIndex(task)];
}

void CMultiTaskImageClassifier::CEstimationResult::GetBatchProbabilities(
    const CUnicodeString& task, const CClassificationTarget& target, CArray<double>& result) const
{
    const int taskIndex = getTaskIndex(task);
    const int targetIndex = getTargetIndex(taskIndex, target);
    result.DeleteAll();
    for (const CFloatVector& vector : probabilities[taskIndex]) {
        // The vector's length comes from the body and the index from the list of targets;
        // estimation compares only the number of tasks, so the two are reconciled here.
        RequireIndex(targetIndex, vector.Size());
        result.Add(vector[targetIndex]);
    }
}

void CMultiTaskImageClassifier::CEstimationResult::ClassifyBatch(
    const CUnicodeString& task, CArray<CClassificationTarget>& result) const
{
    const int taskIndex = getTaskIndex(task);
    result.DeleteAll();
    for (const CFloatVector& vector : probabilities[taskIndex]) {
        int best = 0;
        // The place of the largest probability goes to best: for {0.1, 0.7, 0.2} it is 1, and the
        // answer is Targets[1].
        GetMax(vector, best);
        RequireIndex(best, tasks[taskIndex].Targets.Size());
        result.Add(tasks[taskIndex].Targets[best]);
    }
}

void CMultiTaskImageClassifier::CEstimationResult::GetProbabilities(
    const CUnicodeString& task, CFloatVector& result) const
{
    // After a batch of several images this is the first image's vector; the others are available
    // through GetBatchProbabilities.
    result = firstVector(getTaskIndex(task));
}

double CMultiTaskImageClassifier::CEstimationResult::GetProbability(
    const CUnicodeString& task, const CClassificationTarget& target) const
{
    const int taskIndex = getTaskIndex(task);
    const int targetIndex = getTargetIndex(taskIndex, target);
    const CFloatVector& vector = firstVector(taskIndex);
    RequireIndex(targetIndex, vector.Size());
    return vector[targetIndex];
}

CClassificationTarget CMultiTaskImageClassifier::CEstimationResult::Classify(const CUnicodeString& task) const
{
    const int taskIndex = getTaskIndex(task);
    int best = 0;
    GetMax(firstVector(taskIndex), best);
    RequireIndex(best, tasks[taskIndex].Targets.Size());
    return tasks[taskIndex].Targets[best];
}

// Looks only at the task's targets, not at the probabilities, so the answer does not depend on the
// images.
CClassificationTarget CMultiTaskImageClassifier::CEstimationResult::GetTargetAssociatedWith(
    const CUnicodeString& task, const CUnicodeString& id) const
{
    const CClassificationTargets& targets = tasks[getTaskIndex(task)].Targets;
    const int index = targets.GetTargetIndexAssociatedWith(id);
    Require(index != NotFound, {source, 74, "no target of the task {} takes the id \"{}\""}, task, id);
    return targets[index];
}

CMultiTaskImageClassifier::CMultiTaskImageClassifier(const CUnicodeString& name,
    const CArray<CUnicodeString>& basesNames, const CArray<CUnicodeString>& taskNames,
    const CArray<CClassificationTargets>& targets, const IImagePreprocessor* preprocessor, IImageClassifierBody* body) :
    CNamedImageModel(name, basesNames), preprocessor(preprocessor), body(body)
{
    // The loop below reads targets at every index of taskNames, so the lengths must agree first.
    Require(taskNames.Size() == targets.Size(), {source, 182, "{} task names come with {} lists of targets"},
        taskNames.Size(), targets.Size());
    for (int index = 0; index < taskNames.Size(); ++index) {
        tasks.Add(CTaskTargets{taskNames[index], targets[index]});
    }
    Require(isValid(), {source, 189, "the multi-task classifier {} is not valid"}, name);
}

CMultiTaskImageClassifier::CMultiTaskImageClassifier(const CMultiTaskImageClassifier& other) :
    CNamedImageModel(other), tasks(other.tasks), preprocessor(other.preprocessor), body(other.body)
{}

// The body goes before the preprocessor.
CMultiTaskImageClassifier::~CMultiTaskImageClassifier()
{
    body = nullptr;
}

// Needs at least one task, two or more targets in each, and a valid body that can read several
// sinks. The order matters: the cast gives null for a null body as well as for an unsuitable one,
// and IsValid is then not called.
bool CMultiTaskImageClassifier::isValid() const
{
    return !tasks.IsEmpty()
        && std::ranges::all_of(tasks, [](const CTaskTargets& task) { return task.Targets.Size() >= 2; })
        && dynamic_cast<const IDataFromMultipleSinksReadable*>(body.Ptr()) != nullptr && body->IsValid();
}

int CMultiTaskImageClassifier::GetBatchSize() const
{
    Require(body != nullptr, "the multi-task classifier {} has no body", name);
    return body->GetBatchSize();
}

CPointerArray<CArray<CPtr<const Image::IImage>>> CMultiTaskImageClassifier::preprocessImages(
    const CArray<CPtr<const Image::IImage>>& images) const
{
    CPointerArray<CArray<CPtr<const Image::IImage>>> samples;
    for (const CPtr<const Image::IImage>& image : images) {
        // Each image becomes a sample of its own with a single element, so three images give three
        // arrays of one. Without a preprocessor the image goes in unchanged. The converter is null
        // because no coordinates are reported back.
        samples.Add(std::make_unique<CArray<CPtr<const Image::IImage>>>(CArray<CPtr<const Image::IImage>>{
            preprocessor != nullptr ? preprocessor->Preprocess(image, nullptr) : image}));
    }
    return samples;
}

CMultiTaskImageClassifier::CEstimationResult CMultiTaskImageClassifier::EstimateBatchProbabilities(
    const CArray<CPtr<const Image::IImage>>& images) const
{
    // This check also ensures that the cast to a reference below succeeds.
    Require(isValid(), {source, 209, "the multi-task classifier {} is not valid"}, name);
    Require(!images.IsEmpty(), {source, 211, "no image is given"});
    const CPointerArray<CArray<CPtr<const Image::IImage>>> samples = preprocessImages(images);
    CArray<CUnicodeString> sinkNames;
    for (const CTaskTargets& task : tasks) {
        // Sinks are found by name: a task "Language" reads "SinkLanguage", so a task's name must
        // agree with the network. The names follow the order of tasks, which lets the
        // probabilities line up with result.tasks.
        sinkNames.Add(L"Sink" + task.Name);
    }
    CEstimationResult result;
    result.tasks = tasks;
    dynamic_cast<const IDataFromMultipleSinksReadable&>(*body).ReadFromMultipleSinks(
        samples, sinkNames, result.probabilities);
    Require(result.probabilities.Size() == tasks.Size(), {source, 225, "{} probabilities come for {} tasks"},
        result.probabilities.Size(), tasks.Size());
    return result;
}

CMultiTaskImageClassifier::CEstimationResult CMultiTaskImageClassifier::EstimateProbabilities(
    const Image::IImage* image) const
{
    Require(isValid(), {source, 233, "the multi-task classifier {} is not valid"}, name);
    return EstimateBatchProbabilities({CPtr<const Image::IImage>(image)});
}

void CMultiTaskImageClassifier::Serialize(CArchive& archive)
{
    SerializeRecordVersion(archive, 0);
    SerializeNames(archive);
    // The same call serves loading and saving, so the order of these fields is the record's
    // layout.
    archive.Serialize(tasks, preprocessor, body);
    // Training parameters are not part of the record; those held before loading would belong to
    // another model.
    if (archive.IsLoading()) {
        trainingParams.DeleteAll();
    }
    archive.Check(isValid(), "the multi-task classifier {} is not valid", name);
}

} // namespace Folion
