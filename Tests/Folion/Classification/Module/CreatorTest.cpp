/*
 * Builds models by hand through the creator and checks that they answer as their parameters say,
 * or that a bad set of parameters is refused. Answers are compared with scores worked out by hand,
 * and values that no method gives back are looked for in the model's XML text. The refusals are
 * checked twice, first by the module and line that report them, then for some by the full text
 * with the offending value.
 */
#include "AllKinds.h"

namespace Testing {

using testing::HasSubstr;

namespace {

const CClassifiersCreator creator;
const CClassificationTarget yes(L"Yes");
const CClassificationTarget no(L"No");

} // namespace

TEST(ClassifiersCreator, BuildsModelsThatAnswerAsTheirValuesSay)
{
    const CFeaturesSet set{L"A"};
    const CObjectFeatures two = MakeFeatures(set, {2.0});
    const auto logistic = creator.CreateBinaryLogisticRegression(MakeParams(L"L", set), yes, no, -0.5, {1.5});
    // The bias is -0.5 and the weight 1.5, so the feature value 2 scores 2.5 for the target Yes.
    EXPECT_EQ(logistic->EstimateProbability(two, logistic->GetTargetIndexAssociatedWith(L"Yes")),
        LogisticQuality(-0.5 + 1.5 * 2));

    // The machine keeps -rho: with the support vector 1 of weight 1, a linear kernel scores 2·1 + 0.25.
    const auto linear = creator.CreateKernelFunctionLattixProxy(Lattix::CSvmKernel::TKernelType::Linear, 0, 0, 0);
    const double one = 1;
    const auto svm = creator.CreateSVMBinaryClassifier(
        MakeParams(L"S", set), yes, no, linear, CFloatMatrix(1, 1, &one), {1.0}, 0.25);
    const std::string xml = ToXml(*svm);
    EXPECT_THAT(xml, HasSubstr("Rho=\"-0.25\""));
    // With Scale 1 and Shift 0 the score goes unchanged into the logistic function, so the quality
    // expected below is that of 2.25 itself.
    EXPECT_THAT(xml, HasSubstr("Scale=\"1\""));
    EXPECT_THAT(xml, HasSubstr("Shift=\"0\""));
    // A positive score speaks for target 0, the negative target.
    EXPECT_EQ(svm->EstimateProbability(two, svm->GetTargetIndexAssociatedWith(L"No")), LogisticQuality(2.25));

    // The leaves of a regression tree: A up to 1 gives -3, above it 4.
    const auto tree = creator.CreateRegressionTreeBranchingNode(
        0, 1.0, TFeatureType::Double, creator.CreateRegressionTreeLeaf(-3), creator.CreateRegressionTreeLeaf(4));
    EXPECT_EQ(tree->Predict(*two.GetFeaturesValues()), 4);
    // The value equal to the threshold is the edge case: 1.0 must still go to the first leaf,
    // while 2.0 above went to the second.
    EXPECT_EQ(tree->Predict(*MakeFeatures(set, {1.0}).GetFeaturesValues()), -3);
}

TEST(ClassifiersCreator, GivesEachDistributionOfABayesianClassifierTheWeightOne)
{
    const CClassificationTargets targets{yes, no, CClassificationTarget(L"Maybe")};
    // The densities 1, 2 and 4 differ so that each distribution can be told by its Threshold in
    // the XML.
    const auto bayes = creator.CreateBayesianClassifier(MakeParams(L"B", {L"A"}), targets,
        {creator.CreateUniformDistribution(1, 1), creator.CreateUniformDistribution(1, 2),
            creator.CreateUniformDistribution(1, 4)});
    const std::string xml = ToXml(*bayes);
    // The position moves forward with each find, so a weight of 1 must stand before each threshold
    // and the distributions must keep the order of the targets. Searching from the start each time
    // would accept one weight for all three.
    size_t at = 0;
    for (const char* threshold : {"Threshold=\"1\"", "Threshold=\"2\"", "Threshold=\"4\""}) {
        at = xml.find("ProbabilityEstimate=\"1\"", at);
        ASSERT_NE(at, std::string::npos) << threshold;
        at = xml.find(threshold, at);
        ASSERT_NE(at, std::string::npos) << threshold;
    }
    // Past the last threshold no further weight may follow, so there are no more distributions
    // than targets.
    EXPECT_EQ(xml.find("ProbabilityEstimate", at), std::string::npos);
}

TEST(ClassifiersCreator, RefusesWhatNoModelCanBeMadeOf)
{
    const auto uniform = creator.CreateUniformDistribution(2, 1);
    // The creator itself compares the two counts, here 2 weights and 1 distribution; a weight of 0
    // or a null distribution gets through to the mixture, which refuses it.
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
    EXPECT_ERROR("InternalError ClassifiersCreator 158",
        creator.CreateMultiTaskImageClassifier(L"M", {}, {L"Task"}, {{yes, no}}, nullptr, nullptr));
    // A locator knows no preprocessor of several layers, not even an absent one.
    EXPECT_ERROR("InternalError ClassifiersCreator 200",
        creator.CreateObjectsLocator(L"O", {}, {yes}, static_cast<const ISeveralLayersPreprocessor*>(nullptr)));
}

// A refusal says which kind of model refused, and why, with the value.
TEST(ClassifiersCreator, RefusalsNameTheModelAndTheValue)
{
    const auto uniform = creator.CreateUniformDistribution(2, 1);
    const std::pair<std::function<void()>, const char*> refusals[] = {
        {[] { creator.CreateUniformDistribution(0, 1.5); },
            "Internal error (UniformDistribution, line 65): a uniform distribution of dimension 0 cannot have the "
            "density 1.5"},
        {[&] {
             creator.CreateMixtureDistribution({1, 1}, {uniform});
         },
            "Internal error (ClassifiersCreator, line 107): a mixture of 2 weights cannot have 1 distributions"},
        {[&] { creator.CreateMixtureDistribution({-0.5}, {uniform}); },
            "Internal error (MixtureDistribution, line 36): the weight -0.5 of a component is not above 0"},
        {[] { creator.CreateBayesianClassifier(MakeParams(L"B", {L"A"}), {yes}, {nullptr}); },
            "Internal error (BayesianClassifier, line 44): a distribution of a target is null"},
        {[] {
             // Two weights are given for the one feature A. The expected text stops before the
             // line number, and the reason is checked after the loop through index 4, so this row
             // must keep its place in the array.
             creator.CreateBinaryLogisticRegression(MakeParams(L"L", {L"A"}), yes, no, 0, {1.0, 2.0});
         },
            "Internal error (BinaryLogisticRegression, line "},
    };
    for (const auto& [refuse, text] : refusals) {
        // Only the beginning is compared, which lets the last row leave its line number open.
        EXPECT_THAT(ErrorTextOf(refuse), testing::StartsWith(text));
    }
    EXPECT_THAT(ErrorTextOf(refusals[4].first), HasSubstr("there are 2 Weights for 1 features"));
}

} // namespace Testing
