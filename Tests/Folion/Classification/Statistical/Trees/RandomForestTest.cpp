/*
 * Checks forests that vote by counting leaves, built from generated XML and, for most tests, from
 * trees that ignore the object. Since the votes are then fixed, each class and probability can be
 * worked out by hand. The tests follow a forest from XML to answers, then through its XML and
 * archive forms and back, and also through the body form, where the trees travel without
 * parameters and targets. Faulty forests are made by editing valid text or bytes, so that each one
 * fails for a single reason.
 */
#include "ModelSupport.h"
#include "Trees/RandomForest.h"

#include <limits>
#include <tuple>

namespace Testing {

namespace {

// The element is closed in its own tag, so its name occurs once and can be replaced to turn a
// whole tree into a Left or Right child.
std::string leaf(int target)
{
    return "<Tree ExternalName=\"Folion.ClassificationTreeLeaf\" Target=\"" + std::to_string(target) + "\"/>";
}

// Trees that are leaves, so that each votes for its target whatever the object.
std::string forestXml(const std::string& className, int targetsCount, const std::vector<int>& votes,
    const std::string& basesNames = "<Item BaseName=\"Base\"/>")
{
    // The votes are not checked against the number of targets, so a test can ask for a leaf whose
    // target does not exist.
    std::string xml = "<Root ExternalName=\"" + className
        + "\" Version=\"0\"><ClassifierParams Version=\"3\" Name=\"Forest\"><FeaturesSet><Item CompactName=\"A\"/>"
          "</FeaturesSet><BasesNames>"
        + basesNames + "</BasesNames></ClassifierParams><Targets>";
    for (int target = 0; target < targetsCount; ++target) {
        xml += "<Target Version=\"1\" Description=\"T" + std::to_string(target) + "\" IsInverted=\"false\"/>";
    }
    xml += "</Targets><Forest>";
    for (const int vote : votes) {
        xml += leaf(vote);
    }
    return xml + "</Forest></Root>";
}

const CObjectFeatures object = MakeFeatures({L"A"}, {0.0});

// Gives the class chosen by the first membersCount trees, then the probability of each target in
// units of 1/1024. The cast throws if the model is no ensemble.
std::vector<int> answers(const IClassifier& model, int membersCount)
{
    const auto& ensemble = dynamic_cast<const IEnsembleClassifier&>(model);
    std::vector<int> result{ensemble.Classify(object, membersCount)};
    CClassificationTargets targets;
    model.GetTargets(targets);
    for (int target = 0; target < targets.Size(); ++target) {
        result.push_back(ensemble.EstimateProbability(object, target, membersCount).Units());
    }
    return result;
}

} // namespace

TEST(RandomForest, TheFirstOfTheMostVotedWins)
{
    // Targets 0 and 2 have two votes each. The lower index wins, although the first tree voted for
    // 2. Two of five votes are 409.6 units and one is 204.8, both cut down.
    const auto forest = ClassifierFromXml(forestXml("Folion.RandomForestClassifier", 3, {2, 0, 2, 0, 1}));
    EXPECT_EQ(answers(*forest, 5), std::vector({0, 409, 204, 409}));
    // The share is of all five trees.
    EXPECT_EQ(answers(*forest, 2), std::vector({0, 204, 0, 204}));
    // A number of members above the size of the forest means all its trees, while 0 is refused.
    EXPECT_EQ(answers(*forest, 9), answers(*forest, 5));
    EXPECT_EQ(forest->Classify(object), 0);
    EXPECT_INTERNAL_ERROR(answers(*forest, 0));
    EXPECT_INTERNAL_ERROR(forest->EstimateProbability(object, 3));
    EXPECT_INTERNAL_ERROR(forest->Classify(MakeFeatures({L"B"}, {0.0})));
    // A leaf that names no target.
    EXPECT_INTERNAL_ERROR(ClassifierFromXml(forestXml("Folion.RandomForestClassifier", 2, {0, 2}))->Classify(object));
    const auto twoClasses = ClassifierFromXml(forestXml("Folion.RandomForestClassifier2Classes", 2, {1, 0}));
    EXPECT_EQ(twoClasses->Classify(object), 0);
    // Targets given after the trees, fewer than the leaves name.
    const auto threeTargets = ClassifierFromXml(forestXml("Folion.RandomForestClassifier2Classes", 3, {2, 0}));
    // The leaf naming target 2 was valid among three targets. Replacing them with two leaves it
    // without a target, which is found only when the forest is asked.
    dynamic_cast<ITwoClassesClassifier&>(*threeTargets)
        .SetTargets(CClassificationTarget(L"A"), CClassificationTarget(L"B"));
    EXPECT_INTERNAL_ERROR(threeTargets->Classify(object));
}

// A class and then its quality are asked of the same values; each answer is that of the values and trees of its own
// call, even when the values change in place.
TEST(RandomForest, AnswersForTheValuesOfEachCall)
{
    const std::string branching = "<Tree ExternalName=\"Folion.ClassificationTreeBranchingNode\" Version=\"2\" "
                                  "FeatureType=\"double\" FeatureIndex=\"0\" Threshold=\"0.5\">"
        + Replaced(leaf(0), "<Tree", "<Left") + Replaced(leaf(1), "<Tree", "<Right") + "</Tree>";
    // The first tree sends values below 0.5 to target 0, the second always votes 1.
    const auto forest =
        ClassifierFromXml(Replaced(forestXml("Folion.RandomForestClassifier", 2, {0, 1}), leaf(0), branching));
    const auto& ensemble = dynamic_cast<const IEnsembleClassifier&>(*forest);
    const CPtr<CDoubleSimpleFeaturesValues> values = New<CDoubleSimpleFeaturesValues>(std::vector{0.0});
    // The object refers to the same values as the pointer above, so writing to the buffer changes
    // what the forest reads without making a new object.
    const CObjectFeatures features(values, object.GetFeaturesSet());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The value, then the class and the quality of target 1 by both trees, and that quality by the first tree alone.
    const std::vector<std::tuple<double, int, int, int>> cases{
        {0.0, 0, 512, 0}, {1.0, 1, 1024, 512}, {1.0, 1, 1024, 512}, {0.4, 0, 512, 0}, {nan, 1, 1024, 512}};
    for (const auto& [value, target, quality, firstTreeQuality] : cases) {
        SCOPED_TRACE(value);
        // The address of the values stays the same while their content changes, so an answer
        // remembered by address alone would fail here.
        values->GetBuffer()[0] = value;
        EXPECT_EQ(forest->Classify(features), target);
        EXPECT_EQ(forest->EstimateProbability(features, 1).Units(), quality);
        EXPECT_EQ(ensemble.EstimateProbability(features, 1, 1).Units(), firstTreeQuality);
        // A fresh object with an equal value must get the same answer as the one changed in place.
        EXPECT_EQ(forest->EstimateProbability(MakeFeatures({L"A"}, {value}), 1).Units(), quality);
    }
}

TEST(RandomForest, BothFormsCheckTheForest)
{
    const std::string valid = forestXml("Folion.RandomForestClassifier", 2, {1});
    const auto forest = ClassifierFromXml(valid);
    const std::string bytes = ToBytes(forest);
    // Both forms must come back unchanged after being read and written again.
    EXPECT_EQ(ToBytes(FromBytes<CPtr<IClassifier>>(bytes)), bytes);
    EXPECT_EQ(ToXml(*ClassifierFromXml(ToXml(*forest))), ToXml(*forest));
    EXPECT_EQ(bytes.substr(0, 32), CBytes().NewClass("Folion.RandomForestClassifier").Small(0).Get().substr(0, 32));

    // In turn: a single target, no trees, and an empty list of bases.
    for (const std::string& invalid :
        {forestXml("Folion.RandomForestClassifier", 1, {0}), forestXml("Folion.RandomForestClassifier", 2, {}),
            forestXml("Folion.RandomForestClassifier", 2, {1}, "")}) {
        EXPECT_ERROR(XmlError, ClassifierFromXml(invalid));
    }
    // The same faults in an archive: one target, then no tree.
    const std::string target = CBytes().Target("T1");
    // The count is lowered together with the removal of the second target's bytes, so the archive
    // still lines up and the number of targets is what gets refused.
    const std::string oneTarget = Replaced(Replaced(bytes, CBytes().Int(2).Get(), CBytes().Int(1).Get()), target, "");
    EXPECT_ERROR(BadArchive, FromBytes<CPtr<IClassifier>>(oneTarget));
    // The count and the only tree are replaced as one piece; a count of 0 alone would leave the
    // tree's bytes behind.
    const std::string tree = CBytes().Int(1).NewClass("Folion.ClassificationTreeLeaf").Small(3).Small(1);
    EXPECT_ERROR(BadArchive, FromBytes<CPtr<IClassifier>>(Replaced(bytes, tree, CBytes().Int(0).Get())));
    EXPECT_ERROR(
        BadArchive, FromBytes<CPtr<IClassifier>>(Replaced(bytes, CBytes().Small(0).Get(), CBytes().Small(-1).Get())));
    for (const char* child : {"Targets", "Forest"}) {
        // Both tags are renamed, so the text remains well-formed XML and the error comes from the
        // child that cannot be found.
        const std::string renamed = Replaced(
            Replaced(valid, std::string("<") + child + ">", "<Other>"), std::string("</") + child + ">", "</Other>");
        EXPECT_ERROR(XmlError, ClassifierFromXml(renamed)) << child;
    }
}

TEST(RandomForest, TheTwoClassesForestKeepsItsTreesAsABody)
{
    const auto model = ClassifierFromXml(forestXml("Folion.RandomForestClassifier2Classes", 2, {1, 0, 0}));
    auto& twoClasses = dynamic_cast<ITwoClassesClassifier&>(*model);
    EXPECT_EQ(twoClasses.GetPositiveTargetIndex(), 0);
    EXPECT_EQ(twoClasses.GetPositiveTarget(), CClassificationTarget(L"T0"));
    EXPECT_EQ(twoClasses.GetNegativeTarget(), CClassificationTarget(L"T1"));

    // The body puts the version and the trees straight into the given element, without the Targets
    // and Forest elements of the full form.
    const CXmlText body;
    CXMLElement root = body.Root();
    twoClasses.StoreBody(root);
    EXPECT_THAT(body.Text(), testing::HasSubstr("<Root Version=\"0\">\n <Tree ExternalName"));

    const auto copy = CreateObject<ITwoClassesClassifier>(L"Folion.RandomForestClassifier2Classes");
    const CClassificationTarget yes(L"Yes");
    const CClassificationTarget no(L"No");
    // The body's test needs the parameters and the targets.
    EXPECT_ERROR(XmlError, copy->LoadBody(CXmlText(body.Text()).Root()));
    // Targets and parameters may be set in either order, as the archive case below does it the
    // other way round, but both must be there before the body is loaded. The refused load before
    // this does not spoil the object.
    copy->SetTargets(yes, no);
    copy->SetParams(model->GetParams());
    copy->LoadBody(CXmlText(body.Text()).Root());
    // Here the old entry is gone afterwards: the forest replaces the contents of the array.
    CClassificationTargets targets{CClassificationTarget(L"Old")};
    dynamic_cast<IClassifier&>(*copy).GetTargets(targets);
    EXPECT_EQ(targets, (CClassificationTargets{yes, no}));
    // Two of three trees vote 0: 682.7 and 341.3 units, cut down. The targets have new names, but
    // leaves refer to them by index, so the votes carry over.
    EXPECT_EQ(answers(dynamic_cast<IClassifier&>(*copy), 3), std::vector({0, 682, 341}));

    const std::string bodyBytes = StoreBytes([&](CArchive& archive) { twoClasses.SerializeBody(archive); });
    const auto fromBytes = CreateObject<ITwoClassesClassifier>(L"Folion.RandomForestClassifier2Classes");
    EXPECT_ERROR(BadArchive, LoadBytes(bodyBytes, [&](CArchive& archive) { fromBytes->SerializeBody(archive); }));
    fromBytes->SetParams(model->GetParams());
    fromBytes->SetTargets(yes, no);
    LoadBytes(bodyBytes, [&](CArchive& archive) { fromBytes->SerializeBody(archive); });
    // The first tree votes 1, so class 1 wins with one vote; its share is still taken of all three
    // trees, hence 341. This also shows that the trees kept their order in the archive.
    EXPECT_EQ(answers(dynamic_cast<IClassifier&>(*fromBytes), 1), std::vector({1, 0, 341}));
}

} // namespace Testing
