/*
 * Builds a collection with models of many kinds, each small enough to run quickly on a few inputs.
 * Helpers make the statistical models from literal numbers, the network models from networks
 * assembled layer by layer, and two more models with the help of reference files.
 * MakeCollectionOfAllKinds runs them in a fixed order, on which the order of models within a kind
 * depends.
 */
#include "AllKinds.h"
#include "HandNetworks.h"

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
    // Opposite coefficients make the score follow X - Y, and the sign of the slope turns its
    // direction.
    const auto secondLevel = [&](double slope) {
        return CheckCast<ITwoClassesClassifier>(
            creator.CreateBinaryLogisticRegression(params(L"Second"), yes, rest, 0.5, {slope, -slope}));
    };
    // The list of second-level classifiers has an empty place in the middle, so the collection
    // covers a missing classifier too.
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
    // The weights add up to 1. A mixture is a distribution itself, so it can stand for one class
    // beside plain Gaussians.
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
    // The digits collection is destroyed on return, so the new classifier must itself keep the
    // preprocessor and the body alive.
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
    // A cell has 8 x 8 = 64 pixels, so a weight of 0.5 / 64 for each makes half the cell's mean.
    network.Sink(AddSegmentHeads(network, source, 8, 0.5F / 64, false));
}

template<class Model>
void setNetwork(Model& model, void (*build)(CHandNetwork&))
{
    // The network is local; what the model needs of it has to pass over in the wrapper.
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
            // One run of 256 weights for each output: with weight -0.02 and three outputs, runs of
            // -0.02, -0.04 and -0.06.
            weights.insert(weights.end(), 256, weight * static_cast<float>(output + 1));
        }
        return network.FullyConnected(source, weights, std::vector<float>(outputs, 0.F));
    };
    // Each sink has as many outputs as its task has classes in addNetworkModels, 2 and 3.
    network.Sink(rising(2, 0.01F), "SinkShape");
    network.Sink(rising(3, -0.02F), "SinkSize");
    // The body gets its network through its own archive form: a version, then the wrapper. The
    // order must match what its Serialize reads.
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
    // The model is already in the collection; setting the network through this pointer works only
    // because the collection holds the same object and not a copy.
    setNetwork(*maps, inkNetwork);

    CObjectsOnImageLocator* locator =
        creator.CreateObjectsLocator(L"Boxes", {L"Drawn"}, {yes}, static_cast<const IImagePreprocessor*>(nullptr));
    collection.Add(locator);
    setNetwork(*locator, detector);

    // The cell size 8 must agree with the one that segmentsNetwork builds.
    CSegLinksNetModel* segments = creator.CreateSegLinksNetModel(L"Lines", {L"Drawn"}, 1, 200, {8});
    collection.Add(segments);
    setNetwork(*segments, segmentsNetwork);

    collection.Add(creator.CreateMultiTaskImageClassifier(L"Tasks", {L"Drawn"}, {L"Shape", L"Size"},
        {{yes, no}, {CClassificationTarget(L"S"), CClassificationTarget(L"M"), CClassificationTarget(L"L")}}, nullptr,
        twoTasksBody()));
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

} // namespace Testing
