/*
 * Turns a collection into text, one line for each model: its name, then its answers to fixed
 * inputs. AnswersOf goes through the collection's lists in a fixed order, and for each model the
 * overload of answersOf that fits its type runs it, mostly on feature points or a drawn page. Two
 * collections can thus be compared as strings.
 */
#include "AllKinds.h"
#include "ImageSupport.h"

#include <iomanip>
#include <numeric>
#include <sstream>

namespace Testing {

namespace {

// A page of 16 x 16 with a black square at its top left.
CPtr<Image::IImage> squarePage()
{
    return CPixels::Make(16, 16, [](int x, int y) { return x < 8 && y < 8; }).ToImage();
}

std::string answersOf(const IClassifier& model)
{
    std::ostringstream text;
    CClassificationTargets targets;
    model.GetTargets(targets);
    // The points reach each of the four leaf pairs of the boosted trees, which split at X = 1 and
    // Y = 0: the sums are -1.75, 1.75, -0.75 and 2.75.
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {1.5, -0.5}, {-2.0, 3.0}, {3.0, 3.5}}) {
        const CObjectFeatures object = MakeFeatures(AllKindsFeatures, {x, y});
        text << ' ' << model.Classify(object) << ':';
        for (int target = 0; target < targets.Size(); ++target) {
            text << ' ' << model.EstimateProbability(object, target).Units();
        }
    }
    return text.str();
}

std::string answersOf(const IRegressor& model)
{
    std::ostringstream text;
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {1.5, 0.5}}) {
        text << ' ' << model.Predict(MakeFeatures(AllKindsFeatures, {x, y}));
    }
    return text.str();
}

std::string answersOf(const CImageClassifier& model)
{
    // A ring that fills the network's 20 x 20 input.
    std::vector<std::string> ring(20, std::string(20, '.'));
    for (int row = 0; row < 20; ++row) {
        for (int column = 0; column < 20; ++column) {
            // The centre lies between pixels, at 9.5. In column 9 rows 2 and 3 are black, with
            // 56.5 and 42.5, and row 4 with 30.5 is white, so the ring is two pixels thick there.
            const double squared = (row - 9.5) * (row - 9.5) + (column - 9.5) * (column - 9.5);
            ring[row][column] = squared >= 36 && squared <= 72 ? '#' : '.';
        }
    }
    CArray<CFloatVector> probabilities;
    model.EstimateProbabilitiesForBatch(CImageClassifier::CImages{CPixels::Draw(ring).ToImage()}, probabilities);
    std::ostringstream text;
    // A fixed number of digits keeps most differences in the last bits of a float out of the text.
    text << std::fixed << std::setprecision(6);
    for (int i = 0; i < probabilities[0].Size(); ++i) {
        text << ' ' << probabilities[0][i];
    }
    return text.str();
}

std::string answersOf(const CPlateModel& stored)
{
    // Setting the count of instances changes the model, so it is done on a copy; the collection is
    // const.
    CPlateModel model = stored;
    model.SetPlateInstancesCount(2);
    std::ostringstream text;
    text << std::fixed << std::setprecision(12);
    const CFloatVector marginal = model.GetMarginalDistribution(L"Orientation", 1);
    for (int i = 0; i < marginal.Size(); ++i) {
        text << ' ' << marginal[i];
    }
    return text.str();
}

std::string answersOf(const CImageToImageClassifier& model)
{
    CArray<CPtr<Image::IImage>> maps;
    model.Classify(squarePage(), {}, maps, nullptr);
    std::ostringstream text;
    for (const CPtr<Image::IImage>& map : maps) {
        const std::vector<std::uint8_t> pixels = Image::GetPixels(*map);
        // The starting 0 is an int, so the bytes add up without wrapping at 256: 64 pixels of 255
        // would give 16320. One number stands for a whole map.
        text << ' ' << std::accumulate(pixels.begin(), pixels.end(), 0);
    }
    return text.str();
}

std::string answersOf(const CObjectsOnImageLocator& model)
{
    CArray<CLocatedObject> objects;
    model.Locate(squarePage(), objects);
    std::ostringstream text;
    // Objects are written in the order Locate gives them, so a change of order changes the text.
    for (const CLocatedObject& object : objects) {
        text << ' ' << object.Rect.Left << ',' << object.Rect.Top << ',' << object.Rect.Right << ','
             << object.Rect.Bottom << ' ' << ToUtf8(object.Target.GetDescription()) << ' ' << object.Quality.Units();
    }
    return text.str();
}

std::string answersOf(const CSegLinksNetModel& model)
{
    CPointerArray<CSegLinksNetModel::CPatchMap> patches;
    model.Run(squarePage(), patches, 200);
    std::ostringstream text;
    for (const auto& patch : patches) {
        for (const CSegLinksNetModel::CGrid& grid : *patch) {
            for (const auto& row : grid) {
                for (const CSegLinksNetModel::CSegment& segment : row) {
                    text << ' ' << ToUtf8(segment.GetDescription());
                }
            }
        }
    }
    return text.str();
}

std::string answersOf(const CMultiTaskImageClassifier& model)
{
    const CMultiTaskImageClassifier::CEstimationResult result = model.EstimateProbabilities(squarePage());
    std::ostringstream text;
    text << std::fixed << std::setprecision(6);
    // The names must be those of the tasks in MakeCollectionOfAllKinds; together they give 2 + 3 =
    // 5 numbers.
    for (const wchar_t* task : {L"Shape", L"Size"}) {
        CFloatVector probabilities;
        result.GetProbabilities(task, probabilities);
        for (int i = 0; i < probabilities.Size(); ++i) {
            text << ' ' << probabilities[i];
        }
    }
    return text.str();
}

template<class Model>
const CUnicodeString& nameOf(const Model& model)
{
    // The test is made at compile time and the other branch is dropped, so a model without GetName
    // still compiles. The chosen accessor has to return a reference, since nameOf passes it on.
    if constexpr (requires { model.GetName(); }) {
        return model.GetName();
    } else {
        return model.GetParams().Name;
    }
}

template<class Array>
void appendAnswers(const Array& models, std::string& text)
{
    for (const auto& model : models) {
        // The overload is picked by the static type of the list's elements. Ordinary lookup sees
        // what is declared above this template, so a new overload of answersOf belongs above it.
        text += ToUtf8(nameOf(*model)) + answersOf(*model) + "\n";
    }
}

} // namespace

std::string AnswersOf(const CClassifiersCollection& collection)
{
    std::string text;
    // A kind of model shows in the text only if its list is named here.
    appendAnswers(collection.GetClassifiers(), text);
    appendAnswers(collection.GetPlateModels(), text);
    appendAnswers(collection.GetRleImageClassifiers(), text);
    appendAnswers(collection.GetMultiTaskImageClassifiers(), text);
    appendAnswers(collection.GetImageToImageClassifiers(), text);
    appendAnswers(collection.GetObjectsLocators(), text);
    appendAnswers(collection.GetRegressors(), text);
    appendAnswers(collection.GetSegLinksNetModels(), text);
    return text;
}

} // namespace Testing
