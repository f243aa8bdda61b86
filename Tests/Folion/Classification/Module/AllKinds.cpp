#include "AllKinds.h"
#include "HandNetworks.h"
#include "ImageSupport.h"

#include <iomanip>
#include <numeric>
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

void inkNetwork(CHandNetwork& network)
{
    AddInkLayer(network, network.Source("BWImage", 8, 8, L"Folion.ImageSourceBlobFiller"));
}

void detector(CHandNetwork& network)
{
    AddCellDetector(network, network.Source("image", 16, 16, L"Folion.DarknetDetectorSourceBlobFiller"));
}

// One scale of cells of 8 without cross links: the text follows the filler's mean over a cell.
void segmentsNetwork(CHandNetwork& network)
{
    const std::string source = network.Source("image", 16, 16, L"Folion.ImageSourceBlobFiller");
    network.Sink(AddSegmentHeads(network, source, 8, 0.5F / 64, false));
}

template<class Model>
void setNetwork(Model& model, void (*build)(CHandNetwork&))
{
    CHandNetwork network;
    build(network);
    model.SetCnnWrapper(network.Wrapper);
}

// A body on the engine whose two sinks are the tasks "Shape" and "Size".
CPtr<IImageClassifierBody> twoTasksBody()
{
    CHandNetwork network;
    const std::string source = network.Source("image", 16, 16, L"Folion.ImageSourceBlobFiller");
    // Output o weighs each of the 256 pixels by weight x (o + 1).
    const auto rising = [&](int outputs, float weight) {
        std::vector<float> weights;
        for (int output = 0; output < outputs; ++output) {
            weights.insert(weights.end(), 256, weight * static_cast<float>(output + 1));
        }
        return network.FullyConnected(source, weights, std::vector<float>(outputs, 0.F));
    };
    network.Sink(rising(2, 0.01F), "SinkShape");
    network.Sink(rising(3, -0.02F), "SinkSize");
    const std::string record = StoreBytes([&](CArchive& archive) {
        archive.SerializeVersion(0);
        network.Wrapper.Serialize(archive);
    });
    CPtr<IImageClassifierBody> body = creator.CreateLtxBasedImageToImageClassifierBody();
    LoadBytes(record, [&](CArchive& archive) { body->Serialize(archive); });
    return body;
}

void addNetworkModels(CClassifiersCollection& collection)
{
    const CClassificationTargets ink{CClassificationTarget(L"1"), CClassificationTarget(L"1", true)};
    CImageToImageClassifier* maps = creator.CreateImageToImageClassifier(L"Ink", {L"Drawn"}, ink);
    collection.Add(maps);
    setNetwork(*maps, inkNetwork);

    CObjectsOnImageLocator* locator =
        creator.CreateObjectsLocator(L"Boxes", {L"Drawn"}, {yes}, static_cast<const IImagePreprocessor*>(nullptr));
    collection.Add(locator);
    setNetwork(*locator, detector);

    CSegLinksNetModel* segments = creator.CreateSegLinksNetModel(L"Lines", {L"Drawn"}, 1, 200, {8});
    collection.Add(segments);
    setNetwork(*segments, segmentsNetwork);

    collection.Add(creator.CreateMultiTaskImageClassifier(L"Tasks", {L"Drawn"}, {L"Shape", L"Size"},
        {{yes, no}, {CClassificationTarget(L"S"), CClassificationTarget(L"M"), CClassificationTarget(L"L")}}, nullptr,
        twoTasksBody()));
}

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

std::string answersOf(const CImageToImageClassifier& model)
{
    CArray<CPtr<Image::IImage>> maps;
    model.Classify(squarePage(), {}, maps, nullptr);
    std::ostringstream text;
    for (const CPtr<Image::IImage>& map : maps) {
        const std::vector<std::uint8_t> pixels = Image::GetPixels(*map);
        text << ' ' << std::accumulate(pixels.begin(), pixels.end(), 0);
    }
    return text.str();
}

std::string answersOf(const CObjectsOnImageLocator& model)
{
    CArray<CLocatedObject> objects;
    model.Locate(squarePage(), objects);
    std::ostringstream text;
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
    addNetworkModels(*collection);
    return collection;
}

std::string AnswersOf(const CClassifiersCollection& collection)
{
    std::string text;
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
