#pragma once

#include <Folion/Module/ClassifiersCollection.h>
#include <Lattix/Dnn.h>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// What each fuzzer does with one input: it loads the input and, when that succeeds, evaluates every model on an
// input that fits it and stores it again. Damaged input may raise a foundation error, which ends the run quietly;
// anything else leaves the function: another exception, a crash, a sanitizer's report or a model that stores what
// it did not read. The seed replay of the tests calls the same functions.
namespace Folion::Fuzzing {

using CInputBytes = std::span<const std::uint8_t>;

// A collection archive.
void FuzzCollection(CInputBytes bytes);
// An XML model file of any of the three roots.
void FuzzXmlModel(CInputBytes bytes);
// A network file, whose sources hold zeros of the stored shapes.
void FuzzNetwork(CInputBytes bytes);
// A formula of the analytical mapping, in UTF-8, over the variables a, b, x, y and v.
void FuzzFormula(CInputBytes bytes);

// Models that honestly ask for much work are loaded and stored, but not evaluated.
struct CLimits {
    // Features of a classifier or regressor, and targets of a classifier.
    static constexpr int Features = 4096;
    static constexpr int Targets = 1024;
    // Pixels of an image that an image model is shown.
    static constexpr int ImagePixels = 1 << 20;
    // Tiles of one page that an image-to-image network runs on, one run each.
    static constexpr int Tiles = 1 << 8;
    // Values in the sources of a network, of a network model or of an image classifier's network body.
    static constexpr int NetworkValues = 1 << 15;
    // Values of all blobs of one run of any network, 4 MB: a run that would take more raises its error instead.
    static constexpr int NetworkRunValues = 1 << 20;
    // Variables of a plate model, and states of any one variable.
    static constexpr int PlateVariables = 24;
    static constexpr int States = 16;
};

// Values of the set on both sides of zero and of the small thresholds that models learn, in each kind of container.
std::vector<CObjectFeatures> FittingFeatures(const CFeaturesSet& set);

// The answers of a model on inputs that fit it, in a fixed order; an input that it refuses adds nothing.
using CAnswers = std::vector<double>;
void Evaluate(const IClassifier& classifier, CAnswers& answers);
void Evaluate(const IRegressor& regressor, CAnswers& answers);
// On a copy, which it unrolls for two instances of the plate.
void Evaluate(const CPlateModel& model, CAnswers& answers);
void Evaluate(const CImageClassifier& classifier, CAnswers& answers);
void Evaluate(const CMultiTaskImageClassifier& classifier, CAnswers& answers);
void Evaluate(const CImageToImageClassifier& classifier, CAnswers& answers);
void Evaluate(const CObjectsOnImageLocator& locator, CAnswers& answers);
void Evaluate(const CSegLinksNetModel& model, CAnswers& answers);
// Of every model, kind by kind.
CAnswers EvaluateAll(const CClassifiersCollection& collection);

// Runs every model of the collection once and stores the collection again; a model that is read back from what was
// stored must store the same bytes.
void ExerciseCollection(const CClassifiersCollection& collection);

// Reads the stored bytes with the reader, which must succeed and give what the object read stores again: the same
// bytes. `what` names the object in the failure.
void RequireReadsBack(const std::string& stored, const char* what, const std::function<std::string(CArchive&)>& reread);

// How many values the sources of the network hold, without making any.
std::int64_t SourceValuesCount(const Lattix::CDnn& net);

// Runs the action; a foundation error ends it, any other exception leaves.
void IgnoringFoundationErrors(const std::function<void()>& action);

} // namespace Folion::Fuzzing
