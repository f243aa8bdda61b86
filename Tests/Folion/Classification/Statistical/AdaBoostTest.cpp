/*
 * Checks the boosted two-class ensemble and its weak classifiers against numbers worked out by
 * hand. Models are built as XML or as archive bytes, loaded, and asked for a class and two
 * probabilities, which are compared with a plain logistic function. Most ensembles use weak
 * classifiers that ignore the object, so the weights and signs alone decide the vote. The same
 * helpers serve the tests of old archive versions, damaged input and the form without names and
 * targets.
 */
#include "AdaBoostBinaryClassifier.h"
#include "ModelSupport.h"

#include <cmath>

namespace Testing {

namespace {

// Each weak classifier gives the sign of its free term, for an object without values.
std::string modelXml(
    const std::vector<std::pair<double, int>>& weakClassifiers, double scale = 1, double shift = 0, int version = 5)
{
    std::string xml = "<Root ExternalName=\"Folion.AdaBoostBinaryClassifier\" Version=\"" + std::to_string(version)
        + "\" Scale=\"" + ToUtf8(UnicodeStr(scale)) + "\" Shift=\"" + ToUtf8(UnicodeStr(shift))
        + "\"><PositiveTarget Version=\"1\" Description=\"Yes\" IsInverted=\"false\"/>"
          "<NegativeTarget Version=\"1\" Description=\"No\" IsInverted=\"false\"/><WeakClassifiers>";
    for (const auto& [alpha, sign] : weakClassifiers) {
        // With no coefficients the weak classifier's sum is its free term, so the sign written
        // here is its answer.
        xml += "<W Alpha=\"" + ToUtf8(UnicodeStr(alpha))
            + "\" ExternalName=\"Folion.LinearWeakClassifierDouble\" FreeTerm=\"" + std::to_string(sign)
            + "\"><Coeffs/></W>";
    }
    return xml + "</WeakClassifiers></Root>";
}

// One object without features serves every ensemble here, since none of their weak classifiers
// reads a value.
const CObjectFeatures noValues = MakeFeatures({}, std::vector<double>{});

// The result is the class, then the probabilities of targets 0 and 1 in units of 1/1024. The
// default count is larger than any ensemble here, so all the members vote.
std::vector<int> answers(const IClassifier& model, int membersCount = 1 << 30)
{
    const auto& ensemble = dynamic_cast<const IEnsembleClassifier&>(model);
    return {ensemble.Classify(noValues, membersCount), ensemble.EstimateProbability(noValues, 0, membersCount).Units(),
        ensemble.EstimateProbability(noValues, 1, membersCount).Units()};
}

// The answers of the logistic function at x, done plainly.
std::vector<int> expected(int classified, double x)
{
    // Both products are cut to whole units, so they need not add up to 1024: x = 1 gives p =
    // 0.731, which is 748 units, and 275 for the other target.
    const double p = 1 / (std::exp(-x) + 1);
    return {classified, static_cast<int>((1 - p) * 1024), static_cast<int>(p * 1024)};
}

// The weak classifier's class is the archive's first or, with knownIndex, already known.
CBytes weakBytes(double alpha, int sign, int knownIndex = -1)
{
    // An entry is its version, the weight and the weak classifier, which has a version, a free
    // term and a count of coefficients, here 0.
    CBytes bytes = CBytes().Small(0).Double(alpha);
    (knownIndex < 0 ? bytes.NewClass("Folion.LinearWeakClassifierDouble") : bytes.KnownClass(knownIndex))
        .Small(0)
        .Double(sign);
    // The count of coefficients closes the entry.
    return bytes.Int(0);
}

// Without the class name the bytes suit a call of Serialize on an existing object; with it they
// suit a load through a pointer.
CBytes modelBytes(int version, const CBytes& targets, bool withClass = true)
{
    CBytes bytes = withClass ? CBytes().NewClass("Folion.AdaBoostBinaryClassifier") : CBytes();
    bytes.Small(version);
    // Versions 3 and 4 have one more value here. Its 9 is absent from what is written back, so a
    // reader must step over it.
    if (version == 3 || version == 4) {
        bytes.Small(9);
    }
    bytes.Params("Pictures.PictureVsText", {"A"}).Raw(targets.Get()).Int(2);
    // The second weak classifier refers to its class by index. The ensemble's own class takes
    // index 0 when it is written, which moves the weak one to 1.
    return bytes.Raw(weakBytes(0.5, 1).Get()).Raw(weakBytes(-1.5, -1, withClass ? 1 : 0).Get()).Double(1).Double(0);
}

// Old targets are sets of enumeration values: 4 is a picture.
const CBytes oldTargets = CBytes().Small(0).Int(1).Int(4).Byte(0).String("").Small(0).Int(1).Int(4).Byte(1).String("");
// The positive target comes first and its inverse second, although in the answers the negative one
// has index 0.
const CBytes targets = CBytes().Target("Picture").Target("Picture", true);

} // namespace

TEST(AdaBoost, QuantisesTheWeightsOnce)
{
    // The weights add up to 4: they become 2^28, -3 x 2^28 and 2^30, and the vote 2^29 is x = 1.
    EXPECT_EQ(answers(*ClassifierFromXml(modelXml({{0.5, 1}, {-1.5, 1}, {2.0, 1}}))), expected(1, 1));
    // Only the first two members vote: 2^28 - 3 x 2^28 = -2^29. The scale still comes from all
    // three weights, so this is x = -1.
    EXPECT_EQ(answers(*ClassifierFromXml(modelXml({{0.5, 1}, {-1.5, 1}, {2.0, 1}})), 2), expected(0, -1));
    // At most 1 in all, the weights are scaled by the largest int32: 2^29 of it is a quarter.
    EXPECT_EQ(answers(*ClassifierFromXml(modelXml({{0.25, 1}, {0.5, -1}}, 4))), expected(0, -4 * 0.25));
    // A single weight of 2 saturates at the largest int32, just short of x = 2.
    EXPECT_EQ(answers(*ClassifierFromXml(modelXml({{2.0, 1}}))), expected(1, 2147483647.0 / (1 << 30)));
    // A vote of 0 is the negative target, and leaves the shift.
    EXPECT_EQ(answers(*ClassifierFromXml(modelXml({{1, 1}, {1, -1}}, 1, 0.25))), expected(0, 0.25));
    // At x = 700 the exponent vanishes beside 1 and the probability is exactly 1. At -700 it is
    // huge but still finite, and the probability is cut to 0 units.
    EXPECT_EQ(answers(*ClassifierFromXml(modelXml({{1, 1}}, 700))), std::vector({1, 0, 1024}));
    EXPECT_EQ(answers(*ClassifierFromXml(modelXml({{1, -1}}, 700))), std::vector({0, 1024, 0}));

    // A count above the number of members is allowed and means all of them: 5 of 1 gives the
    // answer of the whole ensemble.
    const auto model = ClassifierFromXml(modelXml({{1, 1}}));
    EXPECT_EQ(model->EstimateProbability(noValues, 1),
        dynamic_cast<const IEnsembleClassifier&>(*model).EstimateProbability(noValues, 1, 5));
    // A count of 0, a target other than 0 and 1, an ensemble without members, a weight of 5e9 and
    // a scale that is not a number all end in an internal error.
    EXPECT_INTERNAL_ERROR(answers(*model, 0));
    EXPECT_INTERNAL_ERROR(model->EstimateProbability(noValues, 2));
    EXPECT_INTERNAL_ERROR(ClassifierFromXml(modelXml({}))->Classify(noValues));
    EXPECT_INTERNAL_ERROR(ClassifierFromXml(modelXml({{5e9, 1}}))->Classify(noValues));
    EXPECT_INTERNAL_ERROR(ClassifierFromXml(modelXml({{1, 1}}, NAN))->EstimateProbability(noValues, 1));
}

TEST(AdaBoost, ALoadDropsTheQuantisedWeights)
{
    const auto model = ClassifierFromXml(modelXml({{1, 1}}));
    // This call has to come before the load: it makes the model quantise its weights, and only
    // then can old ones be left behind.
    EXPECT_EQ(model->Classify(noValues), 1);
    LoadBytes(modelBytes(5, targets, false), [&](CArchive& archive) { model->Serialize(archive); });
    // Now weights of 0.5 and -1.5 that both vote for: x = 2.
    EXPECT_EQ(answers(*model), expected(1, 2));
}

TEST(AdaBoost, EveryArchiveVersionIsRead)
{
    const std::string current = modelBytes(5, targets);
    // Each older layout must come back as the current bytes. The old sets with the value 4
    // therefore turn into the "Picture" target and its inverse.
    for (const CBytes& bytes : {modelBytes(2, oldTargets), modelBytes(3, oldTargets), modelBytes(4, targets)}) {
        const auto model = FromBytes<CPtr<IClassifier>>(bytes);
        EXPECT_EQ(ToBytes(model), current);
    }
    // Versions 2 to 5 are read; the neighbours on both sides are refused.
    EXPECT_ERROR(BadArchive, FromBytes<CPtr<IClassifier>>(modelBytes(1, targets)));
    EXPECT_ERROR(BadArchive, FromBytes<CPtr<IClassifier>>(modelBytes(6, targets)));
    // A weak classifier whose entry has another version, or none at all.
    EXPECT_ERROR(BadArchive,
        FromBytes<CPtr<IClassifier>>(
            Replaced(current, weakBytes(0.5, 1).Get(), Replaced(weakBytes(0.5, 1).Get(), std::string(1, 0), "\1"))));
    // The entry has its version and weight, but a null object where the weak classifier belongs.
    const std::string nullWeak = CBytes().Small(0).Double(0.5).Small(0);
    // The first entry was the one that named the class. Once it is null, the second has to name
    // the class itself, or the load would fail on an unknown index instead of on the null.
    EXPECT_ERROR(BadArchive,
        FromBytes<CPtr<IClassifier>>(Replaced(Replaced(current, weakBytes(0.5, 1).Get(), nullWeak),
            weakBytes(-1.5, -1, 1).Get(), weakBytes(-1.5, -1).Get())));
}

TEST(AdaBoost, DamagedXmlIsRefused)
{
    const std::string xml = modelXml({{1, 1}});
    // A version that is too new raises a different error from the damages below, so it is checked
    // apart from them.
    EXPECT_ERROR("", ClassifierFromXml(Replaced(xml, "Version=\"5\"", "Version=\"6\"")));
    const std::pair<const char*, const char*> damages[] = {{"Version=\"5\"", "Version=\"1\""},
        {"Scale=\"1\"", "Scale=\"one\""}, {"Shift=\"0\"", ""}, {"<PositiveTarget", "<Other"},
        {"<WeakClassifiers>", "<Other>"}, {"Alpha=\"1\"", ""}, {"FreeTerm=\"1\"", ""}, {"<Coeffs/>", ""}};
    for (const auto& [piece, replacement] : damages) {
        std::string damaged = Replaced(xml, piece, replacement);
        // The closing tag is renamed as well, so the text stays well formed and the refusal is for
        // the missing element.
        if (std::string_view(piece) == "<WeakClassifiers>") {
            damaged = Replaced(damaged, "</WeakClassifiers>", "</Other>");
        }
        EXPECT_ERROR(XmlError, ClassifierFromXml(damaged)) << piece;
    }
}

TEST(AdaBoost, TheBodyHoldsTheNumbersAlone)
{
    const auto model = ClassifierFromXml(modelXml({{0.5, 1}, {-1.5, -1}}));
    auto& twoClasses = dynamic_cast<ITwoClassesClassifier&>(*model);
    // The body leaves out the class name, the parameters and the targets. The weak classifier's
    // class is therefore the first in the archive, and the second entry refers to index 0.
    const std::string body = StoreBytes([&](CArchive& archive) { twoClasses.SerializeBody(archive); });
    EXPECT_EQ(body,
        CBytes()
            .Small(5)
            .Int(2)
            .Raw(weakBytes(0.5, 1).Get())
            .Raw(weakBytes(-1.5, -1, 0).Get())
            .Double(1)
            .Double(0)
            .Get());

    const auto copy = CreateObject<ITwoClassesClassifier>(L"Folion.AdaBoostBinaryClassifier");
    // The body brings no targets, so whoever loads one has to set them.
    copy->SetTargets(twoClasses.GetPositiveTarget(), twoClasses.GetNegativeTarget());
    // Versions 2 and 5 differ in the targets and not in the numbers, so a body marked 2 reads the
    // same.
    LoadBytes(Replaced(body, CBytes().Small(5).Get(), CBytes().Small(2).Get()),
        [&](CArchive& archive) { copy->SerializeBody(archive); });
    EXPECT_EQ(answers(dynamic_cast<IClassifier&>(*copy)), expected(1, 2));
    // GetTargets adds to the array: "Old" stays first, then come the negative and the positive
    // target. The positive one is at 2 here, but its index within the classifier is 1.
    CClassificationTargets targets{CClassificationTarget(L"Old")};
    dynamic_cast<IClassifier&>(*copy).GetTargets(targets);
    EXPECT_EQ(targets.Size(), 3);
    EXPECT_EQ(targets[2], CClassificationTarget(L"Yes"));
    EXPECT_EQ(copy->GetPositiveTargetIndex(), 1);

    const CXmlText xml;
    CXMLElement root = xml.Root();
    twoClasses.StoreBody(root);
    // The XML body keeps to the same rule: no element or attribute in it mentions a target.
    EXPECT_THAT(xml.Text(), testing::Not(testing::HasSubstr("Target")));
    const auto fromXml = CreateObject<ITwoClassesClassifier>(L"Folion.AdaBoostBinaryClassifier");
    fromXml->LoadBody(CXmlText(xml.Text()).Root());
    EXPECT_EQ(answers(dynamic_cast<IClassifier&>(*fromXml)), expected(1, 2));
}

TEST(WeakClassifiers, LinearOnesReadTheirOwnValues)
{
    using CCoefficient = CLinearWeakClassifierDouble::CCoefficient;
    // Each pair is the index of a value and its coefficient, in no particular order. The free term
    // is -1, so {0, 0, 1} sums to exactly 0, which counts as -1, while {0, 0.5, 1} sums to 0.25
    // and gives 1.
    const CCoefficient coefficients[] = {{2, 1.0}, {0, -2.0}, {1, 0.5}};
    const CLinearWeakClassifierDouble linear(-1, coefficients);
    EXPECT_EQ(linear.Classify(CDoubleSimpleFeaturesValues(std::vector{0.0, 0.0, 1.0})), -1);
    EXPECT_EQ(linear.Classify(CDoubleSimpleFeaturesValues(std::vector{0.0, 0.5, 1.0})), 1);
    // A value that is not a number spoils the sum, which then is not above 0, so the answer is -1.
    EXPECT_EQ(linear.Classify(CDoubleSimpleFeaturesValues(std::vector<double>{NAN, 0.0, 5.0})), -1);
    // Index 2 does not exist among two values, and values of another type are refused even when
    // there are enough of them.
    EXPECT_INTERNAL_ERROR(linear.Classify(CDoubleSimpleFeaturesValues(std::vector{0.0, 0.0})));
    EXPECT_INTERNAL_ERROR(linear.Classify(CUCharSimpleFeaturesValues(std::vector<unsigned char>{0, 0, 0})));
    // The index that is out of range stands in the middle, so a check of the first or last
    // coefficient alone would miss it.
    const CCoefficient outside[] = {{0, 1.0}, {3, 1.0}, {1, 1.0}};
    EXPECT_INTERNAL_ERROR(
        CLinearWeakClassifierDouble(1, outside).Classify(CDoubleSimpleFeaturesValues(std::vector{0.0, 0.0, 1.0})));
    // The default has a free term of 0 and no coefficients; its sum of 0 again gives -1.
    EXPECT_EQ(CLinearWeakClassifierDouble().Classify(CDoubleSimpleFeaturesValues()), -1);

    // Many records move as one block and read back whole.
    std::vector<CCoefficient> many(1025, {0, 1.0});
    // The last record differs from the rest, so a load that lost or repeated records would show.
    many.back() = {1024, -3.0};
    const auto large = New<CLinearWeakClassifierDouble>(0, many);
    const std::string bytes = ToBytes(CPtr<IWeakClassifier>(large));
    // The class record is 2 bytes and the name; then come the version, the free term, the count
    // and 16 bytes for each coefficient.
    EXPECT_EQ(bytes.size(), 2 + std::string("Folion.LinearWeakClassifierDouble").size() + 1 + 8 + 4 + 1025 * 16);
    EXPECT_EQ(ToBytes(FromBytes<CPtr<IWeakClassifier>>(bytes)), bytes);
    EXPECT_EQ(ToXml(*IWeakClassifier::Load(CXmlText(ToXml(*large)).Root())), ToXml(*large));
    EXPECT_ERROR(
        BadArchive, FromBytes<CPtr<IWeakClassifier>>(CBytes().NewClass("Folion.LinearWeakClassifierDouble").Small(1)));
}

TEST(WeakClassifiers, TreeOnesAnswerForTargetZero)
{
    // The dropped bytes stand between the tree's version and its root leaf, where version 1 has
    // one more value.
    const auto tree = [](int version, const CBytes& dropped, int target) {
        return FromBytes<CPtr<IWeakClassifier>>(CBytes()
                                                    .NewClass("Folion.TreeWeakClassifier")
                                                    .Small(version)
                                                    .Raw(dropped.Get())
                                                    .NewClass("Folion.ClassificationTreeLeaf")
                                                    .Small(3)
                                                    .Small(target));
    };
    const CDoubleSimpleFeaturesValues values;
    // The leaf's target decides: 0 gives 1, and 1 or 2 gives -1.
    EXPECT_EQ(tree(0, {}, 0)->Classify(values), 1);
    EXPECT_EQ(tree(1, CBytes().Small(7), 1)->Classify(values), -1);
    EXPECT_EQ(tree(2, {}, 2)->Classify(values), -1);
    // Versions 0 to 2 are read. One below them raises an XmlError even from an archive, one above
    // them a BadArchive.
    EXPECT_ERROR(XmlError, tree(-1, {}, 0));
    EXPECT_ERROR(BadArchive, tree(3, {}, 0));
    // A tree without a root loads from an archive, and fails only when it is used or written. The
    // XML form is refused at once.
    const auto empty =
        FromBytes<CPtr<IWeakClassifier>>(CBytes().NewClass("Folion.TreeWeakClassifier").Small(2).Small(0));
    EXPECT_INTERNAL_ERROR(empty->Classify(values));
    EXPECT_INTERNAL_ERROR(ToXml(*empty));
    EXPECT_ERROR(XmlError, IWeakClassifier::Load(CXmlText("<W ExternalName=\"Folion.TreeWeakClassifier\"/>").Root()));
}

} // namespace Testing
