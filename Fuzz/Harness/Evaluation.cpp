/*
 * Runs models on made-up inputs, collects their answers as plain numbers, and checks that what is
 * stored reads back to the same bytes. EvaluateAll goes through a collection kind by kind and
 * picks the Evaluate overload by model type; ExerciseCollection does that first and then stores
 * the collection. Models beyond the limits are left out before the costly calls. Foundation errors
 * are swallowed around single steps, so one refusal does not stop the rest, while a failed round
 * trip is raised as a logic_error, which is not swallowed.
 */
#include "Harness.h"

#include <Lattix/DnnLayers.h>

namespace Folion::Fuzzing {

namespace {

// Held for every network that the process runs, whichever model holds it.
[[maybe_unused]] const bool isRunLimited = (Lattix::SetDnnRunValuesLimit(CLimits::NetworkRunValues), true);

// Values on both sides of zero and of the small thresholds that models learn, in each kind of container.
template<FeatureValue T>
CObjectFeatures fittingFeatures(const CFeaturesSet& set)
{
    std::vector<T> values(set.Size());
    for (std::size_t index = 0; index < values.size(); ++index) {
        // The values cycle through -2 to 4. The remainder becomes an int before the subtraction,
        // as an unsigned 0 - 2 would wrap to a huge number. In the unsigned char container -2 and
        // -1 turn into 254 and 255.
        values[index] = static_cast<T>(static_cast<int>(index % 7) - 2);
    }
    return CObjectFeatures(New<CSimpleFeaturesValues<T>>(values), set);
}

template<class Evaluate>
void forEachFittingObject(const CFeaturesSet& set, Evaluate evaluate)
{
    if (set.Size() > CLimits::Features) {
        return;
    }
    for (const CObjectFeatures& features : FittingFeatures(set)) {
        // The guard is set for each container, so a model that refuses one kind is still shown the
        // others. Answers added before an error stay.
        IgnoringFoundationErrors([&] { evaluate(features); });
    }
}

} // namespace

std::vector<CObjectFeatures> FittingFeatures(const CFeaturesSet& set)
{
    return {fittingFeatures<double>(set), fittingFeatures<char>(set), fittingFeatures<unsigned char>(set)};
}

void Evaluate(const IClassifier& classifier, CAnswers& answers)
{
    CClassificationTargets targets;
    // An error here does not end the evaluation: Classify still runs, and probabilities are asked
    // for the targets that were obtained.
    IgnoringFoundationErrors([&] { classifier.GetTargets(targets); });
    if (targets.Size() > CLimits::Targets) {
        return;
    }
    forEachFittingObject(classifier.GetParams().FeaturesSet, [&](const CObjectFeatures& features) {
        answers.push_back(classifier.Classify(features));
        for (int target = 0; target < targets.Size(); ++target) {
            answers.push_back(classifier.EstimateProbability(features, target).Units());
        }
    });
}

void Evaluate(const IRegressor& regressor, CAnswers& answers)
{
    forEachFittingObject(regressor.GetParams().FeaturesSet,
        [&](const CObjectFeatures& features) { answers.push_back(regressor.Predict(features)); });
}

namespace {

bool isSmall(const CPlateModelDomain& domain)
{
    if (domain.GetVariablesCount() > CLimits::PlateVariables) {
        return false;
    }
    for (int index = 0; index < domain.GetVariablesCount(); ++index) {
        if (domain.GetVariableInfo(index).GetStatesCount() > CLimits::States) {
            return false;
        }
    }
    return true;
}

} // namespace

// Two instances of the plate, evidence on the first variable, then every marginal.
void Evaluate(const CPlateModel& stored, CAnswers& answers)
{
    if (!isSmall(stored.GetDomain())) {
        return;
    }
    // Unrolling and evidence change the model, while ExerciseCollection stores the collection
    // after the evaluation and must find it as it was read.
    CPlateModel model = stored;
    // The guard hides the error, so the flag, set as its last step, is what tells that unrolling
    // succeeded.
    bool isUnrolled = false;
    IgnoringFoundationErrors([&] {
        model.SetPlateInstancesCount(2);
        isUnrolled = true;
    });
    if (!isUnrolled) {
        return;
    }
    const CPlateModelDomain& domain = model.GetDomain();
    for (int index = 0; index < domain.GetVariablesCount(); ++index) {
        const CHiddenVariableInfo& variable = domain.GetVariableInfo(index);
        if (index == 0 && variable.GetStatesCount() > 0) {
            // Guarded apart from the marginals, which are still asked for when the evidence is
            // refused.
            IgnoringFoundationErrors([&] { model.AddHardEvidence(variable.GetName(), 0, 0); });
        }
        // A plate variable has one marginal for each of the two instances set above, any other
        // variable has one. With three variables, one of them in the plate, four are asked for.
        for (int instance = 0; instance < (domain.IsPlateVariable(index) ? 2 : 1); ++instance) {
            IgnoringFoundationErrors([&] {
                const CFloatVector marginal = model.GetMarginalDistribution(variable.GetName(), instance);
                answers.insert(answers.end(), marginal.begin(), marginal.end());
            });
        }
    }
}

namespace {

std::string store(const CClassifiersCollection& collection)
{
    CMemoryFile file;
    CArchive archive(file, CArchive::TDirection::Storing);
    archive << collection;
    // Closed before the bytes are taken, so that the string holds the finished archive.
    archive.Close();
    return file.Bytes();
}

} // namespace

// Source layers without a blob description count as zero and other layers are passed over. The sum
// is kept in 64 bits, as several large sources could exceed an int.
std::int64_t SourceValuesCount(const Lattix::CDnn& net)
{
    CArray<const char*> names;
    net.GetLayerList(names);
    std::int64_t count = 0;
    for (const char* name : names) {
        if (const auto* source = dynamic_cast<const Lattix::CSourceLayer*>(net.GetLayer(name).Ptr())) {
            count += source->GetBlobDesc() == nullptr ? 0 : source->GetBlobDesc()->BlobSize();
        }
    }
    return count;
}

// What the action did before the error remains, so callers that need to know whether it finished
// set a flag at its end. The logic_error of a failed check passes through.
void IgnoringFoundationErrors(const std::function<void()>& action)
{
    try {
        action();
    } catch (const CException&) {
    }
}

CAnswers EvaluateAll(const CClassifiersCollection& collection)
{
    CAnswers answers;
    // The guard surrounds each model, so one that fails does not keep the following ones from
    // running. The fixed order of the kinds below makes the answers of two runs comparable.
    const auto evaluateKind = [&](const auto& models) {
        std::ranges::for_each(
            models, [&](const auto& model) { IgnoringFoundationErrors([&] { Evaluate(*model, answers); }); });
    };
    evaluateKind(collection.GetClassifiers());
    evaluateKind(collection.GetPlateModels());
    evaluateKind(collection.GetRleImageClassifiers());
    evaluateKind(collection.GetMultiTaskImageClassifiers());
    evaluateKind(collection.GetImageToImageClassifiers());
    evaluateKind(collection.GetObjectsLocators());
    evaluateKind(collection.GetRegressors());
    evaluateKind(collection.GetSegLinksNetModels());
    return answers;
}

void ExerciseCollection(const CClassifiersCollection& collection)
{
    // The answers are dropped: here the run matters only for what it may bring to light, such as a
    // crash or a foreign exception.
    EvaluateAll(collection);

    // A model that cannot be stored raises its error; one that is stored must come back as it was.
    std::string stored;
    IgnoringFoundationErrors([&] { stored = store(collection); });
    // An error in store leaves the string empty, and the round trip is then skipped.
    if (stored.empty()) {
        return;
    }
    RequireReadsBack(stored, "collection", [](CArchive& archive) {
        CClassifiersCollection reread;
        archive >> reread;
        return store(reread);
    });
}

void RequireReadsBack(const std::string& stored, const char* what, const std::function<std::string(CArchive&)>& reread)
{
    std::string again;
    try {
        CMemoryFile file(stored);
        CArchive archive(file, CArchive::TDirection::Loading);
        again = reread(archive);
    } catch (const CException& error) {
        // A foundation error would be swallowed by IgnoringFoundationErrors further out; as a
        // logic_error it gets through and counts as a failure.
        throw std::logic_error(std::string("a stored ") + what + " does not read back: " + error.what());
    }
    // Bytes are compared, not objects, so storing must give the same bytes for equal contents.
    if (again != stored) {
        throw std::logic_error(std::string("the ") + what + " stores other bytes once it is read back");
    }
}

} // namespace Folion::Fuzzing
