/*
 * Checks a classifier that finds the nearest cluster, turns the distance into a quality through a
 * table, and multiplies that by the cluster's own probability. The two conversions are tested
 * alone first, then together in a model of three clusters. The same model is written out by hand
 * as an archive and edited as XML, to pin down the layout and the damage that must be refused.
 */
#include "ClustersBasedClassifier.h"
#include "ModelSupport.h"

namespace Testing {

namespace {

using namespace ClusterBasedClassifierParts;

const CClassificationTarget yes(L"Yes");
const CFeaturesSet features{L"A", L"B"};

CArray<CDistanceToProbabilityReferencePoint> makeTable(std::initializer_list<std::pair<int, int>> points)
{
    CArray<CDistanceToProbabilityReferencePoint> table;
    for (const auto& [distance, quality] : points) {
        // The points are kept in the order given; nothing here sorts or checks them.
        table.Add({distance, CQuality(quality)});
    }
    return table;
}

// Up to 100 the quality is full, between the points it is interpolated, and from 400 on it is 0.
const auto table = makeTable({{100, 900}, {200, 500}, {400, 0}});

// The third cluster lies where the first does, and loses the tie.
CPtr<CClustersBasedClassifier> makeModel()
{
    // Each cluster is a mean, a dispersion for each feature, and a probability in units of 1/1024.
    CArray<CTrainedCluster> clusters;
    clusters.Add({{0, 0}, {1, 1}, 512});
    clusters.Add({{10, 0}, {1, 1}, 1024});
    clusters.Add({{0, 0}, {1, 1}, 1000});
    return New<CClustersBasedClassifier>(MakeParams(L"Model", features), table, yes, clusters);
}

template<class T = double>
std::vector<int> answers(const IClassifier& model, const std::vector<T>& values)
{
    // The type of the values is a parameter, so the same model can be asked with doubles or with
    // chars.
    const CObjectFeatures object = MakeFeatures(features, values);
    return {model.Classify(object), model.EstimateProbability(object, 0).Units(),
        model.EstimateProbability(object, 1).Units()};
}

// The mean and the dispersion each carry their own count of 2, which lets a test shorten one
// alone.
CBytes clusterBytes(double meanA, double meanB, int probability)
{
    return CBytes().Small(2).Double(meanA).Double(meanB).Small(2).Double(1).Double(1).Int(probability);
}

// The defaults spell out the model of makeModel, and a test replaces only the version or the
// table.
CBytes modelBytes(
    int version = 0, const CBytes& table = CBytes().Int(3).Int(100).Int(900).Int(200).Int(500).Int(400).Int(0))
{
    return CBytes()
        .NewClass("Folion.ClustersBasedClassifier")
        .Small(version)
        .Params("Model", {"A", "B"})
        .Target("Yes")
        .Int(3)
        .Raw(clusterBytes(0, 0, 512).Get())
        .Raw(clusterBytes(10, 0, 1024).Get())
        .Raw(clusterBytes(0, 0, 1000).Get())
        .Raw(table.Get());
}

} // namespace

TEST(ClustersBasedParts, MeasureDistancesOnAnIntegerScale)
{
    // With the object at the dispersion, the distance is the dispersion.
    const std::pair<double, int> cases[] = {
        {0, 0}, {1, 16}, {512, 8192}, {513, 8200}, {1536, 16384}, {2047.9, 16384}, {2048, 16384}, {1e30, 16384}};
    // Up to 512 a unit of distance is 16 steps, after that it is 8: 513 gives 8192 + 8 = 8200. The
    // scale ends at 16384, reached at 1536.
    for (const auto& [distance, expected] : cases) {
        // The squared difference is divided by the dispersion, so with both equal to d the
        // distance is d. For 0 the dispersion is 1, which avoids 0 / 0.
        const Lattix::CClusterCenter center({0}, {static_cast<float>(distance == 0 ? 1 : distance)});
        EXPECT_EQ(CalcIntDistance(center, {static_cast<float>(distance)}), expected) << distance;
    }
    // Halves round away from zero; a dispersion may be negative, and 0 / 0 is as far as it gets.
    EXPECT_EQ(CalcIntDistance({{0}, {32}}, {1}), 1);
    EXPECT_EQ(CalcIntDistance({{0}, {-32}}, {1}), -1);
    // Only the far end is capped at 16384; a huge negative distance goes down to the smallest int.
    EXPECT_EQ(CalcIntDistance({{0}, {-1}}, {1e20F}), INT_MIN);
    EXPECT_EQ(CalcIntDistance({{0}, {0}}, {0}), 16384);
    // The mean and the dispersion must have the same length.
    EXPECT_INTERNAL_ERROR(CalcIntDistance({{0, 0}, {1}}, {0, 0}));
}

TEST(ClustersBasedParts, InterpolateQualitiesBetweenReferencePoints)
{
    // Halfway from 100 to 200 lies (900 + 500) / 2 = 700. At 100 itself the quality is still 1024,
    // not the 900 of the point, and at 399 the 2.5 is cut to 2.
    const std::pair<int, int> cases[] = {{-5, 1024}, {50, 1024}, {100, 1024}, {150, 700}, {200, 500}, {250, 375},
        {300, 250}, {399, 2}, {400, 0}, {16384, 0}};
    for (const auto& [distance, quality] : cases) {
        EXPECT_EQ(DistanceToQuality(distance, table).Units(), quality) << distance;
    }
    // With a single point the distance is both the start and the end of the table, and the end
    // wins: 0, not 1024 or 700.
    EXPECT_EQ(DistanceToQuality(5, makeTable({{5, 700}})).Units(), 0);
    EXPECT_INTERNAL_ERROR(DistanceToQuality(5, {}));
}

TEST(ClustersBasedClassifier, TakesTheNearestClusterWithinTheTable)
{
    const auto model = makeModel();
    // The first cluster's 512 shows who won the tie; the third would have given 1000.
    EXPECT_EQ(answers(*model, {0, 0}), std::vector({0, 512, 512}));
    EXPECT_EQ(answers<char>(*model, {10, 2}), std::vector({0, 1024, 0}));
    // 2.5 squared is 6.25, or 100 on the integer scale, the last distance with full quality.
    EXPECT_EQ(answers(*model, {10, 2.5}), std::vector({0, 1024, 0}));
    // 9 becomes 144, and 900 - 400 x 44 / 100 = 724. Times 512 / 1024 that is 362. The class is 0
    // although target 1 is more probable, since a cluster near enough decides it.
    EXPECT_EQ(answers(*model, {0, 3}), std::vector({0, 362, 662}));
    // 25 is 400 on the integer scale, the table's end: no cluster is near enough.
    EXPECT_EQ(answers(*model, {5, 0}), std::vector({1, 0, 1024}));

    int cluster = 0;
    CQuality distanceQuality;
    int distance = 0;
    EXPECT_EQ(model->EstimateClusterProbability(MakeFeatures(features, {0, 3}), cluster, distanceQuality, distance),
        CQuality(362));
    EXPECT_EQ(std::tuple(cluster, distanceQuality.Units(), distance), std::tuple(0, 724, 144));
    model->EstimateClusterProbability(MakeFeatures(features, {5, 0}), cluster, distanceQuality, distance);
    // When no cluster is near enough, the index is -1 and the quality 0, but the distance is still
    // reported.
    EXPECT_EQ(std::tuple(cluster, distanceQuality.Units(), distance), std::tuple(-1, 0, 400));

    CClassificationTargets targets;
    model->GetTargets(targets);
    EXPECT_EQ(targets, CClassificationTargets({yes, CClassificationTarget(L"Yes", true)}));
    EXPECT_EQ(model->GetSecondLevelClassName(), L"");
    EXPECT_EQ(&static_cast<const IClusterBasedClassifier&>(*model).GetParams(), &model->GetParams());
    // The same features in another order are refused, not rearranged.
    EXPECT_INTERNAL_ERROR(model->Classify(MakeFeatures({L"B", L"A"}, {0, 0})));
}

TEST(ClustersBasedClassifier, StoresItsArchiveAsLaidOut)
{
    EXPECT_EQ(ToBytes(makeModel()), modelBytes().Get());
    EXPECT_EQ(ToBytes(FromBytes<CPtr<IClassifier>>(modelBytes())), modelBytes().Get());

    // A table needs at least one point, rising distances, qualities that do not rise and a last
    // quality of 0. Each entry breaks one of these.
    const CBytes damagedTables[] = {CBytes().Int(0), CBytes().Int(-1),
        CBytes().Int(2).Int(100).Int(900).Int(400).Int(1),
        CBytes().Int(3).Int(100).Int(900).Int(100).Int(500).Int(400).Int(0),
        CBytes().Int(3).Int(100).Int(500).Int(200).Int(900).Int(400).Int(0)};
    for (const CBytes& damaged : damagedTables) {
        EXPECT_ERROR(BadArchive, FromBytes<CPtr<IClassifier>>(modelBytes(0, damaged)));
    }
    EXPECT_ERROR(BadArchive, FromBytes<CPtr<IClassifier>>(modelBytes(1)));
    // One value in the mean does not match the two features, though the dispersion is complete.
    std::string shortMean = modelBytes();
    shortMean = Replaced(shortMean, clusterBytes(10, 0, 1024).Get(),
        CBytes().Small(1).Double(10).Small(2).Double(1).Double(1).Int(1024).Get());
    EXPECT_ERROR(BadArchive, FromBytes<CPtr<IClassifier>>(shortMean));
    std::string nullMean = Replaced(modelBytes(), clusterBytes(10, 0, 1024).Get(), CBytes().Small(-2).Get());
    EXPECT_ERROR(BadArchive, FromBytes<CPtr<IClassifier>>(nullMean));
    // The table here keeps all its rules, with one point of quality 0, so the refusal is for the
    // lack of clusters.
    const CBytes noClusters = CBytes()
                                  .NewClass("Folion.ClustersBasedClassifier")
                                  .Small(0)
                                  .Params("Model", {"A", "B"})
                                  .Target("Yes")
                                  .Int(0)
                                  .Int(1)
                                  .Int(100)
                                  .Int(0);
    EXPECT_ERROR(BadArchive, FromBytes<CPtr<IClassifier>>(noClusters));
}

TEST(ClustersBasedClassifier, WritesReferencePointsAsAttributes)
{
    const std::string xml = ToXml(*makeModel());
    EXPECT_THAT(xml, testing::HasSubstr("<ConfidenceTable D100=\"900\" D200=\"500\" D400=\"0\" />"));
    EXPECT_EQ(ToXml(*ClassifierFromXml(xml)), xml);
    // Elements of other names among the clusters are skipped.
    const std::string withOther = Replaced(xml, "<AllClusters>", "<AllClusters><Note />");
    EXPECT_EQ(ToXml(*ClassifierFromXml(withOther)), xml);
    // A missing probability is not an error: it is read as -1, and the other target gets 1024 + 1
    // = 1025.
    const auto withoutProbability = ClassifierFromXml(Replaced(xml, "Probability=\"512\"", ""));
    EXPECT_EQ(answers(*withoutProbability, {0, 0}), std::vector({0, -1, 1025}));

    // The distance is part of the attribute's name and has to be a plain integer, so D1e2 is
    // refused. D50 after D100 breaks the order, and 950 after 900 makes the quality rise.
    const std::pair<const char*, const char*> damages[] = {{"Version=\"0\"", ""}, {"Version=\"0\"", "Version=\"-1\""},
        {"<Target", "<Other"}, {"<Mean", "<Other"}, {"<Disp", "<Other"}, {"D100=", "X100="}, {"D100=", "D1e2="},
        {"=\"900\"", "=\"9x0\""}, {"Probability=\"512\"", "Probability=\"half\""}, {"1&#09;1&#09;", "1&#09;one&#09;"},
        {"10&#09;0&#09;", "10&#09;"}, {"D400=\"0\"", "D400=\"1\""}, {"D200=", "D50="}, {"=\"500\"", "=\"950\""},
        {" D100=\"900\" D200=\"500\" D400=\"0\"", ""}};
    for (const auto& damage : damages) {
        EXPECT_ERROR(XmlError, ClassifierFromXml(Replaced(xml, damage.first, damage.second))) << damage.first;
    }
    for (const char* element : {"AllClusters", "ConfidenceTable"}) {
        // Opening and closing tags are renamed together, so the text still parses and only the
        // element is missing.
        const std::string renamed = ReplacedEverywhere(xml, element, "Other");
        EXPECT_ERROR(XmlError, ClassifierFromXml(renamed)) << element;
    }
}

} // namespace Testing
