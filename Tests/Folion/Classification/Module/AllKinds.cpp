#include "AllKinds.h"
#include "ImageSupport.h"

#include <iomanip>
#include <sstream>

namespace Testing {

using namespace ClusterBasedClassifierParts;

namespace {

const CClassifiersCreator creator;
const CClassificationTarget yes(L"Yes");
const CClassificationTarget no(L"No");

CClassifierParams params(const CUnicodeString& name)
{
    return MakeParams(name, AllKindsFeatures);
}

CPtr<Lattix::IGradientBoostRegressionModel> boostModel()
{
    // X up to 1 gives -1.5, above it 2; Y up to 0 adds -0.25, above it 0.75.
    return Lattix::CreateGradientBoostModel(
        {{{0, 1, 1, 2}, {-1, -1.5, -1, -1}, {-1, 2, -1, -1}}, {{1, 0, 1, 2}, {-1, -0.25, -1, -1}, {-1, 0.75, -1, -1}}});
}

CPtr<IProbabilityDistribution> gaussianAt(float x, float y)
{
    return creator.CreateNaiveGaussianDistribution(Lattix::CClusterCenter({x, y}, {1, 4}));
}

CPtr<IClassifier> clustersBased()
{
    const CArray<CDistanceToProbabilityReferencePoint> table{{8, CQuality::BestQuality}, {40, CQuality::WorstQuality}};
    const CArray<CTrainedCluster> clusters{{{0, 0}, {1, 1}, 900}, {{3, 3}, {2, 2}, 700}};
    return creator.CreateClustersBasedClassifier(params(L"Clusters"), table, yes, clusters);
}

CPtr<IClassifier> twoLevel()
{
    const CPtr<IClassifier> firstLevel = clustersBased();
    const CClassificationTarget rest(L"Yes", true);
    const auto secondLevel = [&](double slope) {
        return CheckCast<ITwoClassesClassifier>(
            creator.CreateBinaryLogisticRegression(params(L"Second"), yes, rest, 0.5, {slope, -slope}));
    };
    return creator.CreateTwoLevelClassifier(firstLevel->GetParams(), params(L"TwoLevel"),
        CheckCast<const IClusterBasedClassifier>(firstLevel.Ptr()), {secondLevel(1), nullptr, secondLevel(-2)},
        CQuality(800));
}

void addStatisticalModels(CClassifiersCollection& collection)
{
    collection.Add(creator.CreateBinaryLogisticRegression(params(L"Logistic"), yes, no, -0.25, {0.5, -1}));
    const CPtr<IKernelFunction> poly =
        creator.CreateKernelFunctionLattixProxy(Lattix::CSvmKernel::TKernelType::Poly, 2, 0.5, 1);
    const double supportVectors[] = {1, 0, -1, 2};
    collection.Add(creator.CreateSVMBinaryClassifier(
        params(L"Svm"), yes, no, poly, CFloatMatrix(2, 2, supportVectors), {0.75, -0.5}, 0.25));
    collection.Add(creator.CreateGradientBoostBinaryClassifier(params(L"Boost"), yes, no, boostModel()));
    const CPtr<const IProbabilityDistribution> mixture =
        creator.CreateMixtureDistribution({0.25, 0.75}, {gaussianAt(2, 2), creator.CreateUniformDistribution(2, 4)});
    collection.Add(creator.CreateBayesianClassifier(
        params(L"Bayes"), {yes, no, CClassificationTarget(L"Maybe")}, {gaussianAt(0, 0), mixture, gaussianAt(-1, 3)}));
    collection.Add(clustersBased());
    collection.Add(twoLevel());
    collection.Add(creator.CreateGradientBoostRegressor(params(L"Regressor"), boostModel()));
}

// The image classifier of a reference case, remade by the creator from its body and preprocessor.
void addImageClassifier(CClassifiersCollection& collection)
{
    CClassifiersCollection digits;
    digits.AddClassifierFromXML(OwnReferenceCase("network", "Digits").File(".xml"));
    CImageClassifier& model = *digits.GetRleImageClassifiersRW()[0];
    collection.Add(creator.CreateImageClassifier(
        L"Glyphs", {L"Drawn"}, model.GetTargets(), model.GetImagePreprocessor(), model.GetBodyRW()));
}

std::string answersOf(const IClassifier& model)
{
    std::ostringstream text;
    CClassificationTargets targets;
    model.GetTargets(targets);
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
            const double squared = (row - 9.5) * (row - 9.5) + (column - 9.5) * (column - 9.5);
            ring[row][column] = squared >= 36 && squared <= 72 ? '#' : '.';
        }
    }
    CArray<CFloatVector> probabilities;
    model.EstimateProbabilitiesForBatch(CImageClassifier::CImages{CPixels::Draw(ring).ToImage()}, probabilities);
    std::ostringstream text;
    text << std::fixed << std::setprecision(6);
    for (int i = 0; i < probabilities[0].Size(); ++i) {
        text << ' ' << probabilities[0][i];
    }
    return text.str();
}

std::string answersOf(const CPlateModel& stored)
{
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

template<class Model>
const CUnicodeString& nameOf(const Model& model)
{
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
        text += ToUtf8(nameOf(*model)) + answersOf(*model) + "\n";
    }
}

} // namespace

std::unique_ptr<CClassifiersCollection> MakeCollectionOfAllKinds()
{
    auto collection = std::make_unique<CClassifiersCollection>();
    addStatisticalModels(*collection);
    collection->AddClassifierFromXML(OwnReferenceCase("graphical", "TextLine").File(".xml"));
    addImageClassifier(*collection);
    return collection;
}

std::string AnswersOf(const CClassifiersCollection& collection)
{
    std::string text;
    appendAnswers(collection.GetClassifiers(), text);
    appendAnswers(collection.GetPlateModels(), text);
    appendAnswers(collection.GetRleImageClassifiers(), text);
    appendAnswers(collection.GetRegressors(), text);
    return text;
}

} // namespace Testing
