#include "AllKinds.h"
#include "ImageSupport.h"

#include <cmath>

namespace Testing {

using testing::HasSubstr;

namespace {

const CClassifiersCreator creator;
const CClassificationTarget yes(L"Yes");
const CClassificationTarget no(L"No");

CQuality logisticQuality(double score)
{
    return CQuality(static_cast<int>(CQuality::Scale / (1 + std::exp(-score))));
}

// A frozen collection file of every kind, which the code of today must read and write exactly.
CUnicodeString frozenFile()
{
    return FromUtf8(FOLION_TESTS_DIR "/Folion/Classification/Module/Frozen/AllKinds.clc");
}

} // namespace

TEST(ClassifiersCreator, BuildsModelsThatAnswerAsTheirValuesSay)
{
    const CFeaturesSet set{L"A"};
    const CObjectFeatures two = MakeFeatures(set, {2.0});
    const auto logistic = creator.CreateBinaryLogisticRegression(MakeParams(L"L", set), yes, no, -0.5, {1.5});
    EXPECT_EQ(logistic->EstimateProbability(two, logistic->GetTargetIndexAssociatedWith(L"Yes")),
        logisticQuality(-0.5 + 1.5 * 2));

    // The machine keeps -rho: with the support vector 1 of weight 1, a linear kernel scores 2·1 + 0.25.
    const auto linear = creator.CreateKernelFunctionLattixProxy(Lattix::CSvmKernel::TKernelType::Linear, 0, 0, 0);
    const double one = 1;
    const auto svm = creator.CreateSVMBinaryClassifier(
        MakeParams(L"S", set), yes, no, linear, CFloatMatrix(1, 1, &one), {1.0}, 0.25);
    const std::string xml = ToXml(*svm);
    EXPECT_THAT(xml, HasSubstr("Rho=\"-0.25\""));
    EXPECT_THAT(xml, HasSubstr("Scale=\"1\""));
    EXPECT_THAT(xml, HasSubstr("Shift=\"0\""));
    // A positive score speaks for target 0, the negative target.
    EXPECT_EQ(svm->EstimateProbability(two, svm->GetTargetIndexAssociatedWith(L"No")), logisticQuality(2.25));

    // The leaves of a regression tree: A up to 1 gives -3, above it 4.
    const auto tree = creator.CreateRegressionTreeBranchingNode(
        0, 1.0, TFeatureType::Double, creator.CreateRegressionTreeLeaf(-3), creator.CreateRegressionTreeLeaf(4));
    EXPECT_EQ(tree->Predict(*two.GetFeaturesValues()), 4);
    EXPECT_EQ(tree->Predict(*MakeFeatures(set, {1.0}).GetFeaturesValues()), -3);
}

TEST(ClassifiersCreator, GivesEachDistributionOfABayesianClassifierTheWeightOne)
{
    const CClassificationTargets targets{yes, no, CClassificationTarget(L"Maybe")};
    const auto bayes = creator.CreateBayesianClassifier(MakeParams(L"B", {L"A"}), targets,
        {creator.CreateUniformDistribution(1, 1), creator.CreateUniformDistribution(1, 2),
            creator.CreateUniformDistribution(1, 4)});
    const std::string xml = ToXml(*bayes);
    size_t at = 0;
    for (const char* threshold : {"Threshold=\"1\"", "Threshold=\"2\"", "Threshold=\"4\""}) {
        at = xml.find("ProbabilityEstimate=\"1\"", at);
        ASSERT_NE(at, std::string::npos) << threshold;
        at = xml.find(threshold, at);
        ASSERT_NE(at, std::string::npos) << threshold;
    }
    EXPECT_EQ(xml.find("ProbabilityEstimate", at), std::string::npos);
}

TEST(ClassifiersCreator, RefusesWhatNoModelCanBeMadeOf)
{
    const auto uniform = creator.CreateUniformDistribution(2, 1);
    EXPECT_ERROR("InternalError ClassifiersCreator 107", creator.CreateMixtureDistribution({1, 1}, {uniform}));
    EXPECT_ERROR("InternalError MixtureDistribution 36", creator.CreateMixtureDistribution({0}, {uniform}));
    EXPECT_ERROR("InternalError MixtureDistribution 37", creator.CreateMixtureDistribution({1}, {nullptr}));
    EXPECT_ERROR("InternalError UniformDistribution 65", creator.CreateUniformDistribution(0, 1));
    EXPECT_ERROR("InternalError UniformDistribution 65", creator.CreateUniformDistribution(2, 0));
    EXPECT_ERROR("InternalError BayesianClassifier 44",
        creator.CreateBayesianClassifier(MakeParams(L"B", {L"A"}), {yes}, {nullptr}));
    EXPECT_ERROR(
        "InternalError GradientBoostRegressor 31", creator.CreateGradientBoostRegressor(MakeParams(L"R", {}), nullptr));
    EXPECT_ERROR(
        "InternalError ClassifiersCreator 141", creator.CreateImageClassifier(L"I", {}, {yes, no}, nullptr, nullptr));
}

TEST(CollectionOfAllKinds, IsSavedLoadedAndSavedAgainToTheSameBytes)
{
    const std::unique_ptr<CClassifiersCollection> made = MakeCollectionOfAllKinds();
    ASSERT_TRUE(made->IsValid());
    const std::string answers = AnswersOf(*made);
    const CTempFolder folder;
    made->SaveToFile(folder / L"All.clc");

    CClassifiersCollection loaded;
    ASSERT_TRUE(loaded.LoadFromFile(folder / L"All.clc"));
    EXPECT_EQ(AnswersOf(loaded), answers);
    loaded.SaveToFile(folder / L"Again.clc");
    EXPECT_EQ(ReadFile(folder / L"Again.clc"), ReadFile(folder / L"All.clc"));

    // What the file of today holds, the frozen file must hold too; a new form must keep reading it.
    const std::string today = ReadFile(folder / L"All.clc");
    if (ReadFile(frozenFile()) != today) {
        WriteFile(FromUtf8(FOLION_TESTS_DIR "/../build/AllKinds.clc"), today);
        ADD_FAILURE() << "the collection is no longer written as it was; today's file is build/AllKinds.clc";
    }
    CClassifiersCollection old;
    ASSERT_TRUE(old.LoadFromFile(frozenFile()));
    EXPECT_EQ(AnswersOf(old), answers);
}

TEST(CollectionOfAllKinds, ComesFromTheManager)
{
    const CPatternsFolder patterns;
    MakeCollectionOfAllKinds()->SaveToFile(patterns / L"All.clc");
    const CClassifiersManager& manager = *CClassifiersManager::GetObjectW();
    const CObjectFeatures object = MakeFeatures(AllKindsFeatures, {1.0, 2.0});
    // The hand-computed score of the logistic model: -0.25 + 0.5·1 - 1·2.
    const IClassifier& logistic = *manager.GetClassifier(L"All", L"LOGISTIC");
    EXPECT_EQ(
        logistic.EstimateProbability(object, logistic.GetTargetIndexAssociatedWith(L"Yes")), logisticQuality(-1.75));
    // X above 1 gives 2, Y above 0 adds 0.75.
    EXPECT_DOUBLE_EQ(
        manager.GetRegressor(L"All", L"regressor")->Predict(MakeFeatures(AllKindsFeatures, {1.5, 0.5})), 2.75);
    EXPECT_EQ(manager.GetRleImageClassifier(L"All", L"Glyphs")->GetBasesNames(), (CArray<CUnicodeString>{L"Drawn"}));
    EXPECT_NE(manager.GetPlateModel(L"All", L"TextLine"), nullptr);
    CClassifiersManager::ReleaseObject();
}

} // namespace Testing
