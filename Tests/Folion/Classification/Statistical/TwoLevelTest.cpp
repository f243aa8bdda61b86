/*
 * Checks a classifier of two levels: clusters on X answer first, and a logistic regression on Y is
 * asked when their probability is not above a threshold. One set of helpers builds the model in
 * memory and another spells out the same model as archive bytes, so the two have to change
 * together. Probabilities are whole units of 1024. The tests follow them through the choice of
 * level, then cover construction, the archive and XML, where damaged copies have to be refused.
 */
#include "BinaryLogisticRegression.h"
#include "ClustersBasedClassifier.h"
#include "KernelMachines/KernelFunctionsImpl.h"
#include "KernelMachines/SVMBinaryClassifier.h"
#include "ModelSupport.h"
#include "TwoLevelClassifier.h"

#include <cmath>

namespace Testing {

namespace {

using namespace ClusterBasedClassifierParts;

const CClassificationTarget yes(L"Yes");
const CClassificationTarget no(L"Yes", true);
const CFeaturesSet features{L"X", L"Y"};
const CClassifierParams params = MakeParams(L"Model", features);
const int probabilities[] = {900, 700, 800, 700};

// Four clusters on X at 0, 10, 20 and 30, which give their probability to an object at their centre and nothing to
// one 4 or more away.
CPtr<CClustersBasedClassifier> makeFirstLevel()
{
    CArray<CTrainedCluster> clusters;
    for (int index = 0; index < 4; ++index) {
        clusters.Add({{10.0F * index}, {1}, probabilities[index]});
    }
    // The table holds squared distances, so its 16 is reached 4 away from a centre; up to 8 the
    // quality is the best.
    const CArray<CDistanceToProbabilityReferencePoint> table{{8, CQuality::BestQuality}, {16, CQuality::WorstQuality}};
    return New<CClustersBasedClassifier>(MakeParams(L"First", {L"X"}), table, yes, clusters);
}

// Its probability of "Yes" is the logistic function of Y.
CPtr<ITwoClassesClassifier> makeSecondLevel()
{
    // The free term is 0 and the weights are 0 for X and 1 for Y: Y = 0 gives 1/2, or 512 units,
    // and Y = 800 rounds to the full 1024.
    return New<CBinaryLogisticRegression>(params, yes, no, 0, CFloatVector{0, 1});
}

// There is one entry for each of the four clusters and a fifth, the fallback. Cluster 3 has none,
// so the model also covers an absent second level.
CArray<CPtr<ITwoClassesClassifier>> makeSecondLevels(bool hasFallback = true)
{
    return {
        makeSecondLevel(), makeSecondLevel(), makeSecondLevel(), nullptr, hasFallback ? makeSecondLevel() : nullptr};
}

CPtr<CTwoLevelClassifier> makeModel(bool hasFallback = true)
{
    return New<CTwoLevelClassifier>(params, makeFirstLevel(), makeSecondLevels(hasFallback), CQuality(800));
}

std::vector<int> answers(const IClassifier& model, double x, double y)
{
    const CObjectFeatures object = MakeFeatures(features, {x, y});
    return {model.Classify(object), model.EstimateProbability(object, 0).Units(),
        model.EstimateProbability(object, 1).Units()};
}

// The set of absent second levels is a count of words and then the words: 0b1000 marks entry 3.
// The class name of the second levels is written once, ahead of the four bodies that remain, so a
// body holds just its version, free term and weights.
CBytes modelBytes(const CBytes& firstLevel, const CBytes& absent = CBytes().Int(1).Int(0b1000))
{
    CBytes bytes = CBytes().NewClass("Folion.TwoLevelClassifier").Small(0).Params("Model", {"X", "Y"}).Target("Yes");
    bytes.Target("Yes", true)
        .Raw(firstLevel.Get())
        .Int(800)
        .String("Folion.BinaryLogisticRegression")
        .Raw(absent.Get());
    for (int body = 0; body < 4; ++body) {
        bytes.Small(2).Double(0).Doubles({0, 1});
    }
    return bytes;
}

CBytes firstLevelBytes()
{
    CBytes bytes = CBytes().NewClass("Folion.ClustersBasedClassifier").Small(0).Params("Model_FirstLevel", {"X"});
    bytes.Target("Yes").Int(4);
    for (int index = 0; index < 4; ++index) {
        bytes.Small(1).Double(10 * index).Small(1).Double(1).Int(probabilities[index]);
    }
    return bytes.Int(2).Int(8).Int(1024).Int(16).Int(0);
}

} // namespace

TEST(TwoLevelClassifier, LetsTheSecondLevelRaiseAnUncertainFirstLevel)
{
    const auto model = makeModel();
    // Above the threshold the first level answers alone.
    EXPECT_EQ(answers(*model, 0, NAN), std::vector({0, 900, 124}));
    // Below it the second level's quality, scaled by 800 / 1024, may raise the answer but not lower it.
    EXPECT_EQ(answers(*model, 10, 800), std::vector({0, 800, 224}));
    EXPECT_EQ(answers(*model, 10, 0), std::vector({0, 700, 324}));
    // At the threshold the second level is asked.
    EXPECT_INTERNAL_ERROR(answers(*model, 20, NAN));
    EXPECT_EQ(answers(*model, 20, 0), std::vector({0, 800, 224}));
    // An absent second level, and no cluster at all, leave it to the fallback.
    EXPECT_EQ(answers(*model, 30, 800), std::vector({0, 800, 224}));
    // With no cluster near, the first level counts as 0: the fallback's 400 stands, and the other
    // class wins with 1024 - 400 = 624.
    EXPECT_EQ(answers(*model, 100, 0), std::vector({1, 400, 624}));
    EXPECT_EQ(answers(*model, 100, 800), std::vector({0, 800, 224}));

    const auto withoutFallback = makeModel(false);
    EXPECT_EQ(answers(*withoutFallback, 30, 800), std::vector({0, 700, 324}));
    EXPECT_EQ(answers(*withoutFallback, 100, 800), std::vector({1, 0, 1024}));

    EXPECT_INTERNAL_ERROR(model->EstimateProbability(MakeFeatures(features, {0, 0}), 2));
    EXPECT_INTERNAL_ERROR(model->Classify(MakeFeatures({L"Y", L"X"}, {0, 0})));
}

TEST(TwoLevelClassifier, AnswersForItsFirstLevelAsAClusterBasedClassifier)
{
    const auto model = makeModel();
    const IClusterBasedClassifier& clusterBased = *model;
    EXPECT_EQ(clusterBased.GetParams().Name, L"Model_FirstLevel");
    // The model has a GetParams for each of its two interfaces; the cast picks the one that
    // describes the whole model.
    EXPECT_EQ(static_cast<const IClassifier&>(*model).GetParams().Name, L"Model");
    EXPECT_EQ(clusterBased.GetClustersCount(), 4);
    EXPECT_EQ(clusterBased.GetSecondLevelClassName(), L"Folion.BinaryLogisticRegression");
    int cluster = 0;
    CQuality distanceQuality;
    int distance = 0;
    EXPECT_EQ(
        clusterBased.EstimateClusterProbability(MakeFeatures(features, {30.25, 0}), cluster, distanceQuality, distance),
        CQuality(700));
    // 30.25 is 0.25 from the centre at 30; the square, 0.0625, is reported rounded up to 1.
    EXPECT_EQ(std::tuple(cluster, distanceQuality.Units(), distance), std::tuple(3, 1024, 1));

    CClassificationTargets targets;
    model->GetTargets(targets);
    EXPECT_EQ(targets, CClassificationTargets({yes, no}));

    CClassifierParams first = MakeParams(L"First", {L"Y"});
    first.BasesNames = {L"Other", L"Base"};
    EXPECT_EQ(CTwoLevelClassifier::CreateParams(first, params).BasesNames, CArray<CUnicodeString>({L"Base", L"Other"}));
    first.Tag = 1;
    EXPECT_INTERNAL_ERROR(CTwoLevelClassifier::CreateParams(first, params));
    EXPECT_INTERNAL_ERROR(CTwoLevelClassifier::CreateParams(MakeParams(L"First", {L"Z"}), params));
}

TEST(TwoLevelClassifier, RefusesSecondLevelsThatDoNotFit)
{
    const auto firstLevel = makeFirstLevel();
    // Each list breaks one rule: an entry for every cluster and one more, a single class for all,
    // the same targets, the same features in the same order, and at least one entry present.
    auto tooFew = makeSecondLevels();
    tooFew.DeleteLast();
    auto mixed = makeSecondLevels();
    mixed[1] = New<CSVMBinaryClassifier>(
        params, yes, no, New<CRadialBasisFunction>(1), CFloatMatrix(), CFloatVector(), 0, 1, 0);
    auto otherTarget = makeSecondLevels();
    otherTarget[2] = New<CBinaryLogisticRegression>(params, yes, CClassificationTarget(L"No"), 0, CFloatVector{0, 1});
    auto otherFeatures = makeSecondLevels();
    otherFeatures[0] = New<CBinaryLogisticRegression>(MakeParams(L"Y", {L"Y", L"X"}), yes, no, 0, CFloatVector{0, 1});
    const CArray<CPtr<ITwoClassesClassifier>> none{nullptr, nullptr, nullptr, nullptr, nullptr};
    for (const auto& secondLevels : {tooFew, mixed, otherTarget, otherFeatures, none}) {
        EXPECT_INTERNAL_ERROR(CTwoLevelClassifier(params, firstLevel, secondLevels, CQuality(800)));
    }
    // These are the right two targets in the wrong order: the first has to be the one the clusters
    // answer for.
    auto otherPositive = makeSecondLevels();
    otherPositive[0] = New<CBinaryLogisticRegression>(params, no, yes, 0, CFloatVector{0, 1});
    EXPECT_INTERNAL_ERROR(CTwoLevelClassifier(params, firstLevel, otherPositive, CQuality(800)));
    EXPECT_INTERNAL_ERROR(
        CTwoLevelClassifier(MakeParams(L"Model", {L"Y"}), firstLevel, makeSecondLevels(), CQuality(800)));
}

TEST(TwoLevelClassifier, StoresItsArchiveAsLaidOut)
{
    const CBytes bytes = modelBytes(firstLevelBytes());
    EXPECT_EQ(ToBytes(makeModel()), bytes.Get());
    const auto read = FromBytes<CPtr<IClassifier>>(bytes);
    EXPECT_EQ(ToBytes(read), bytes.Get());
    EXPECT_EQ(answers(*read, 100, 0), std::vector({1, 400, 624}));

    const CBytes logistic = CBytes()
                                .NewClass("Folion.BinaryLogisticRegression")
                                .Small(2)
                                .Params("Model", {"X", "Y"})
                                .Target("Yes")
                                .Target("Yes", true)
                                .Double(0)
                                .Doubles({0, 1});
    // In order: a null first level, one of the wrong class, a negative count of words, and a set
    // that marks all five second levels absent.
    const CBytes damages[] = {modelBytes(CBytes().Small(0)), modelBytes(logistic),
        modelBytes(firstLevelBytes(), CBytes().Int(-1)), modelBytes(firstLevelBytes(), CBytes().Int(1).Int(0b11111))};
    for (const CBytes& damaged : damages) {
        EXPECT_ERROR(BadArchive, FromBytes<CPtr<IClassifier>>(damaged));
    }
    std::string newer = bytes;
    // The first "Classifier" ends the outer class name, so the byte 10 places on is the version,
    // here raised from 0 to 1.
    newer[newer.find("Classifier") + 10] = 1;
    EXPECT_ERROR(BadArchive, FromBytes<CPtr<IClassifier>>(newer));
}

TEST(TwoLevelClassifier, StoresItsBodiesInXml)
{
    const std::string xml = ToXml(*makeModel());
    EXPECT_THAT(xml, testing::HasSubstr("<SecondLevelZeroClassifiers Set=\"3\" />"));
    // Number 4 is the fallback, one past the last cluster.
    EXPECT_THAT(xml, testing::HasSubstr("<SecondLevelForCluster4 Version=\"2\" FreeTerm=\"0\">"));
    const auto read = ClassifierFromXml(xml);
    EXPECT_EQ(ToXml(*read), xml);
    EXPECT_EQ(ToBytes(read), ToBytes(makeModel()));

    // The quality is stored in whole units, so 0.8 is refused and not read as a fraction.
    const std::pair<const char*, const char*> damages[] = {{"Version=\"0\"", ""}, {"<Target ", "<Other "},
        {"<NegativeTarget", "<Other"}, {"FirstLevelExcellentQuality=\"800\"", ""},
        {"FirstLevelExcellentQuality=\"800\"", "FirstLevelExcellentQuality=\"0.8\""},
        {"ExternalName=\"Folion.BinaryLogisticRegression\">", ">"}, {"<SecondLevelZeroClassifiers", "<Other"},
        {"Set=\"3\"", "Set=\"three\""}, {"Set=\"3\"", "Set=\"\""},
        {"<FirstLevelClassifier ExternalName=\"Folion.ClustersBasedClassifier\"",
            "<FirstLevelClassifier ExternalName=\"Folion.BinaryLogisticRegression\""}};
    for (const auto& damage : damages) {
        EXPECT_ERROR(XmlError, ClassifierFromXml(Replaced(xml, damage.first, damage.second))) << damage.first;
    }

    // Both tags are renamed to keep the XML well formed, so that what fails is the missing body of
    // cluster 1.
    EXPECT_ERROR(
        XmlError, ClassifierFromXml(ReplacedEverywhere(xml, "SecondLevelForCluster1", "SecondLevelForCluster5")));

    // With an entry at every place, no index is listed as absent, and the XML still has to read
    // back the same.
    auto complete = makeSecondLevels();
    complete[3] = makeSecondLevel();
    const std::string completeXml = ToXml(CTwoLevelClassifier(params, makeFirstLevel(), complete, CQuality(800)));
    EXPECT_THAT(completeXml, testing::HasSubstr("<SecondLevelZeroClassifiers Set=\"\" />"));
    EXPECT_EQ(ToXml(*ClassifierFromXml(completeXml)), completeXml);
}

} // namespace Testing
