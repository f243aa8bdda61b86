/*
 * Checks the parameters of classifiers in archives, in XML and under copying, then the loading of
 * classifiers by their registered name and the conversion of predictions to qualities. Parameters
 * are mostly compared through their archive bytes, which cover all the fields at once. fullParams
 * and paramsBytes(3) describe the same object in two forms and must be changed together.
 */
#include "ModelSupport.h"

#include <Folion/Core/Messages.h>

#include <cmath>

namespace Testing {

namespace {

CClassifierParams fullParams()
{
    CClassifierParams params = MakeParams(L"Model", {L"A"});
    params.Tag = 7;
    params.TrainingParams = {{L"Rate", L"a&amp;b"}, {L"Depth", L"3"}};
    return params;
}

// Builds the layout of each version by hand. Version 0 has one more number after the name, the tag
// exists from version 2 and the training settings from version 3. The 3 before the feature names
// is the version of the features set itself.
CBytes paramsBytes(int version)
{
    CBytes bytes = CBytes().Small(version).String("Model");
    if (version == 0) {
        bytes.Int(99);
    }
    bytes.Small(3).Strings({"A"}).Strings({"Base"});
    if (version >= 2) {
        bytes.Int(7);
    }
    // Depth comes before Rate, although fullParams lists them the other way round.
    return version < 3 ? bytes : bytes.Int(2).String("Depth").String("3").String("Rate").String("a&amp;b");
}

// Always answers its second target.
struct CConstant : IClassifier {
    CClassifierParams Params;

    int Classify(const CObjectFeatures&) const override { return 1; }
    const CClassifierParams& GetParams() const override { return Params; }
    void GetTargets(CClassificationTargets& targets) const override
    {
        targets = {CClassificationTarget(L"No"), CClassificationTarget(L"Yes")};
    }
    void Serialize(CArchive&) override {}
    void DoStore(CXMLElement&) const override {}
    void DoLoad(const CXMLElement&) override {}
};

} // namespace

TEST(ClassifierParams, EveryArchiveVersionIsRead)
{
    EXPECT_EQ(ToBytes(fullParams()), paramsBytes(3).Get());
    for (const int version : {0, 1, 2, 3}) {
        CClassifierParams params;
        // A value other than the default shows that reading an old version sets the tag to 0 and
        // does not just leave it.
        params.Tag = 1;
        LoadBytes(paramsBytes(version), [&](CArchive& archive) { archive >> params; });
        CClassifierParams expected = fullParams();
        expected.Tag = version >= 2 ? 7 : 0;
        if (version < 3) {
            expected.TrainingParams.DeleteAll();
        }
        EXPECT_EQ(ToBytes(params), ToBytes(expected)) << version;
    }
}

TEST(ClassifierParams, XmlKeepsWhatItDoesNotHold)
{
    CClassifierParams params;
    params.Tag = 7;
    params.Load(CXmlText(ToXml(fullParams())).Root());
    EXPECT_EQ(ToBytes(params), paramsBytes(3).Get());

    // Holds only the name and the features. The tag, the bases and the training settings must
    // survive from the load before, so the bytes stay the same.
    const std::string bare = "<p Version='4' Name='Model'><FeaturesSet><Any CompactName='A'/></FeaturesSet></p>";
    params.Load(CXmlText(bare).Root());
    EXPECT_EQ(ToBytes(params), paramsBytes(3).Get());
    // An element that is present but empty does replace the bases, and without bases the
    // parameters are not valid.
    params.Load(CXmlText(Replaced(bare, "</p>", "<BasesNames/></p>")).Root());
    EXPECT_FALSE(params.IsValid());

    // The space before Name matters, as it keeps the replacement away from CompactName. The other
    // cases are a negative version, a feature without its name and a base without one.
    for (const auto& damage : {std::pair{"'4'", "'-1'"}, {" Name=", " Other="}, {"CompactName", "Other"},
             {"</p>", "<BasesNames><Item/></BasesNames></p>"}}) {
        EXPECT_ERROR(XmlError, params.Load(CXmlText(Replaced(bare, damage.first, damage.second)).Root()));
    }
}

// A copy takes the training settings, an assignment keeps those of its target, and an exchange swaps all five fields.
TEST(ClassifierParams, CopiesAssignmentsAndExchangesOfTrainingSettings)
{
    const auto other = [] {
        CClassifierParams params = MakeParams(L"Other", {L"B", L"C"});
        params.Tag = 5;
        params.TrainingParams = {{L"Seed", L"1"}};
        return params;
    };
    // The archive form of parameters with the training settings of other, whatever their name,
    // features and tag.
    const auto seededBytes = [](std::string_view name, std::initializer_list<std::string_view> features, int tag) {
        return CBytes()
            .Small(3)
            .String(name)
            .Small(3)
            .Strings(features)
            .Strings({"Base"})
            .Int(tag)
            .Int(1)
            .String("Seed")
            .String("1");
    };

    const CClassifierParams full = fullParams();
    const CClassifierParams copy(full);
    EXPECT_EQ(ToBytes(copy), paramsBytes(3).Get());
    CClassifierParams assigned = other();
    assigned = copy;
    // Name, features and tag come from copy, while Seed stays.
    EXPECT_EQ(ToBytes(assigned), seededBytes("Model", {"A"}, 7).Get());

    CClassifierParams first = fullParams();
    CClassifierParams second = other();
    // The qualified call does not look for a swap beside the class, the unqualified one below
    // does. Both must exchange the training settings too, although an assignment leaves them
    // alone.
    std::swap(first, second);
    EXPECT_EQ(ToBytes(first), seededBytes("Other", {"B", "C"}, 5).Get());
    EXPECT_EQ(ToBytes(second), paramsBytes(3).Get());
    using std::swap;
    swap(first, second);
    EXPECT_EQ(ToBytes(first), paramsBytes(3).Get());
    EXPECT_EQ(ToBytes(second), seededBytes("Other", {"B", "C"}, 5).Get());
}

TEST(Classifier, TheEnvelopePrefersStoredParametersToTheDefaults)
{
    // Kept in a variable so that the registration lasts until the end of the test.
    const auto registration = RegisterClass<CConstant>(L"Constant");
    // The element has no parameters, so the given defaults apply, except for the training
    // settings, which stay empty.
    const auto bare = IClassifier::Load(CXmlText("<c ExternalName='Constant'/>").Root(), fullParams());
    EXPECT_EQ(bare->GetParams().Name, L"Model");
    EXPECT_EQ(bare->GetParams().Tag, 7);
    EXPECT_TRUE(bare->GetParams().TrainingParams.IsEmpty());
    // Now the parameters are in the XML and win over the default name Other.
    EXPECT_EQ(IClassifier::Load(CXmlText(ToXml(*bare)).Root(), MakeParams(L"Other", {}))->GetParams().Name, L"Model");

    // CConstant answers index 1, which is Yes, so that target gets the full quality of 1024 and
    // the other 0.
    EXPECT_EQ(bare->EstimateProbability({}, bare->GetTargetIndexAssociatedWith(L"Yes")), CQuality(1024));
    EXPECT_EQ(bare->EstimateProbability({}, 0), CQuality(0));

    // The first element names no class; the second names a container of features, which is not a
    // classifier.
    EXPECT_ERROR("InternalError XmlTools 165", ClassifierFromXml("<c/>"));
    EXPECT_ERROR("InternalError Errors 154", ClassifierFromXml("<c ExternalName='Folion.CharSimpleFeaturesValues'/>"));
}

TEST(Classifier, PredictionsBecomeQualities)
{
    // 1 / (1 + e^-3) = 0.95257 and 1 / (1 + e^2) = 0.11920.
    const std::tuple<double, int, int> cases[] = {
        {5, 512, 512}, {6, 975, 48}, {4, 122, 901}, {805, 1024, 0}, {-795, 0, 1024}};
    for (const auto& [value, positive, negative] : cases) {
        EXPECT_EQ(IPredictionValueCalculator::ConvertToQuality(value, 5, 2, 3, 1), CQuality(positive));
        EXPECT_EQ(IPredictionValueCalculator::ConvertToQuality(value, 5, 2, 3, 0), CQuality(negative));
    }
    // Either factor is checked: here the lower one is 0, in the next line the upper one is not a
    // number.
    EXPECT_ERROR("InternalError Classifier 68", IPredictionValueCalculator::ConvertToQuality(0, 0, 0, 1, 1));
    EXPECT_ERROR("InternalError Classifier 69", IPredictionValueCalculator::ConvertToQuality(0, 0, 1, NAN, 1));
}

TEST(Messages, TheTableHoldsTheXmlError)
{
    EXPECT_EQ(std::pair(NumberOfMessages(), GetMessageSystemVersion()), std::pair(1, 200));
    EXPECT_STREQ(GetMessageName(0), L"ERR_FN__CLASSIFICATION_XML_ERROR");
    EXPECT_EQ(GetResourceID(L"ERR_FN__CLASSIFICATION_XML_ERROR"), 4096);
    // A shortened name, a lengthened one and an empty one: only the whole name may match, and 0
    // means not found.
    for (const wchar_t* other : {L"ERR_FN__CLASSIFICATION_XML", L"ERR_FN__CLASSIFICATION_XML_ERRORS", L""}) {
        EXPECT_EQ(GetResourceID(other), 0);
    }
    EXPECT_EQ(ERR_FN__CLASSIFICATION_XML_ERROR.Text(), L"Error while reading xml file.");
}

} // namespace Testing
