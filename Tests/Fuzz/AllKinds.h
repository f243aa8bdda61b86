/*
 * Supplies the fuzz tests with the bytes of the seed collection, a way to load them from memory,
 * and the answers of its models as served by the classifiers manager. Tests usually load a
 * reference, write the same bytes into a patterns folder, and compare the answers of later
 * requests with the first ones.
 */
#pragma once

#include "Harness.h"
#include "TestSupport.h"

#include <Folion/Module/ClassifiersManager.h>

// A collection that holds a model of every kind, kept among the seeds of the collection fuzzer.
namespace Testing {

using namespace Folion;
using Folion::Fuzzing::CAnswers;

inline std::string AllKindsBytes()
{
    // The directory macro has to be a string literal, since it is joined to the rest of the path
    // by literal concatenation.
    return ReadFile(FromUtf8(FOLION_FUZZ_SEEDS_DIR "/FuzzCollection/AllKinds.clc"));
}

// Errors of the archive pass through to the caller; the tests with damaged bytes depend on that.
inline void LoadCollection(const std::string& bytes, CClassifiersCollection& collection)
{
    CMemoryFile file(bytes, L"AllKinds.clc");
    CArchive archive(file, CArchive::TDirection::Loading);
    archive >> collection;
}

// The answers of the models that the reference holds, as the calling thread's manager hands them out from the file
// "<collection>.clc".
inline CAnswers ManagerAnswers(const CUnicodeString& collection, const CClassifiersCollection& reference)
{
    // The reference supplies only names and their order; the models evaluated are the manager's.
    // Each kind is visited in a fixed sequence and appends to one list, so two results for the
    // same reference can be compared with ==. A collection that can't be loaded raises its error
    // from the first request.
    const CClassifiersManager& manager = *CClassifiersManager::GetObjectW();
    CAnswers answers;
    for (const auto& model : reference.GetClassifiers()) {
        Fuzzing::Evaluate(*manager.GetClassifier(collection, model->GetParams().Name), answers);
    }
    for (const auto& model : reference.GetPlateModels()) {
        Fuzzing::Evaluate(*manager.GetPlateModel(collection, model->GetName()), answers);
    }
    for (const auto& model : reference.GetRleImageClassifiers()) {
        Fuzzing::Evaluate(*manager.GetRleImageClassifier(collection, model->GetName()), answers);
    }
    for (const auto& model : reference.GetMultiTaskImageClassifiers()) {
        Fuzzing::Evaluate(*manager.GetMultiTaskImageClassifier(collection, model->GetName()), answers);
    }
    for (const auto& model : reference.GetImageToImageClassifiers()) {
        Fuzzing::Evaluate(*manager.GetImageToImageClassifier(collection, model->GetName()), answers);
    }
    for (const auto& model : reference.GetObjectsLocators()) {
        Fuzzing::Evaluate(*manager.GetObjectsOnImageLocator(collection, model->GetName()), answers);
    }
    for (const auto& model : reference.GetSegLinksNetModels()) {
        Fuzzing::Evaluate(*manager.GetSegLinksNetModel(collection, model->GetName()), answers);
    }
    for (const auto& model : reference.GetRegressors()) {
        Fuzzing::Evaluate(*manager.GetRegressor(collection, model->GetParams().Name), answers);
    }
    return answers;
}

} // namespace Testing
