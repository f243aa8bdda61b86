/*
 * Tests the two-class logistic regression with the score 1 + 2a - b, whose sign picks the target
 * and whose logistic function gives the quality. The same model is built by the constructor, from
 * archive bytes of versions 0 to 2 and from XML, and the results are compared through the bytes
 * they store. The last test loads a body alone, which works only after the targets and parameters
 * have been set.
 */
#include "BinaryLogisticRegression.h"
#include "ModelSupport.h"

#include <cmath>

namespace Testing {

namespace {

const CClassificationTarget yes(L"Yes");
const CClassificationTarget no(L"Yes", true);

// The score is 1 + 2a - b.
CPtr<CBinaryLogisticRegression> makeModel()
{
    return New<CBinaryLogisticRegression>(MakeParams(L"Model", {L"A", L"B"}), yes, no, 1, CFloatVector{2, -1});
}

template<class T = double>
std::vector<int> answers(const IClassifier& model, const std::vector<T>& values)
{
    const CObjectFeatures features = MakeFeatures({L"A", L"B"}, values);
    return {model.Classify(features), model.EstimateProbability(features, 0).Units(),
        model.EstimateProbability(features, 1).Units()};
}

// The obsolete bytes go between the parameters and the targets, where version 1 alone has a small
// integer and a double.
CBytes modelBytes(int version, const CBytes& obsolete = {}, std::initializer_list<double> weights = {2, -1})
{
    CBytes bytes = CBytes().NewClass("Folion.BinaryLogisticRegression").Small(version).Params("Model", {"A", "B"});
    return bytes.Raw(obsolete.Get()).Target("Yes").Target("Yes", true).Double(1).Doubles(weights);
}

} // namespace

TEST(LogisticRegression, AnswersForEveryContainerAndAnyScore)
{
    const auto model = makeModel();
    // The score is 1 - 1 = 0, and here the tie goes to target 1, unlike in the kernel machines.
    EXPECT_EQ(answers(*model, {0, 1}), std::vector({1, 512, 512}));
    // Scores of 800 and, below, -800 put e^800 out of the range of a double; the qualities must
    // still be exactly 0 and 1024.
    EXPECT_EQ(answers(*model, {0, -799}), std::vector({1, 0, 1024}));
    EXPECT_EQ(answers(*model, {0, 801}), std::vector({0, 1024, 0}));
    // The score is 1 - 2 = -1, so target 1 gets 1 / (1 + e) x 1024 = 275.4, cut to 275.
    EXPECT_EQ(answers<char>(*model, {-1, 0}), std::vector({0, 748, 275}));
    // The score is 1 + 254 - 254 = 1. Read as a signed byte, 254 would be -2 and the score 257.
    EXPECT_EQ(answers<unsigned char>(*model, {127, 254}), std::vector({1, 275, 748}));
    EXPECT_EQ(model->GetTargetIndexAssociatedWith(L"Yes"), model->GetPositiveTargetIndex());

    const CObjectFeatures undefined = MakeFeatures({L"A", L"B"}, {NAN, 0});
    // A NaN score fails the comparison and gives target 0, but no quality can be made of it, so
    // the estimate is an error.
    EXPECT_EQ(model->Classify(undefined), 0);
    EXPECT_INTERNAL_ERROR(model->EstimateProbability(undefined, 1));
    EXPECT_INTERNAL_ERROR(model->EstimateProbability(MakeFeatures({L"A", L"B"}, {0, 0}), -1));
    EXPECT_INTERNAL_ERROR(model->Classify(MakeFeatures({L"B", L"A"}, {0, 0})));
    EXPECT_INTERNAL_ERROR(CBinaryLogisticRegression(model->GetParams(), yes, yes, 0, CFloatVector(2)));
}

TEST(LogisticRegression, EveryArchiveVersionIsRead)
{
    EXPECT_EQ(ToBytes(makeModel()), modelBytes(2).Get());
    // The two obsolete fields of version 1 are accepted as zeros and dropped: all three versions
    // are stored again as version 2.
    for (const CBytes& bytes : {modelBytes(0), modelBytes(1, CBytes().Small(0).Double(0)), modelBytes(2)}) {
        EXPECT_EQ(ToBytes(FromBytes<CPtr<IClassifier>>(bytes)), modelBytes(2).Get());
    }
    // Refused are the versions on either side of the range, obsolete fields of -0.5 or -1, and one
    // weight for two features.
    for (const CBytes& bytes : {modelBytes(-1), modelBytes(3), modelBytes(1, CBytes().Small(0).Double(-0.5)),
             modelBytes(1, CBytes().Small(-1).Double(0)), modelBytes(2, {}, {2})}) {
        EXPECT_ERROR(BadArchive, FromBytes<CPtr<IClassifier>>(bytes));
    }
}

TEST(LogisticRegression, DamagedXmlIsRefused)
{
    const std::string xml = ToXml(*makeModel());
    // Removing -1 leaves one weight for two features, and clearing the inversion makes both
    // targets the same.
    const std::pair<const char*, const char*> damages[] = {{"Version=\"2\"", ""}, {"FreeTerm=\"1\"", "FreeTerm=\"x\""},
        {"<NegativeTarget", "<Other"}, {"<Weights", "<Other"}, {"Value=", "Other="}, {"-1&#09;", ""},
        {"IsInverted=\"true\"", "IsInverted=\"false\""}};
    for (const auto& damage : damages) {
        EXPECT_ERROR(XmlError, ClassifierFromXml(Replaced(xml, damage.first, damage.second))) << damage.first;
    }
    // The message must give the attribute with its decoded value, the path to the element and the
    // class being read.
    EXPECT_EQ(ErrorTextOf([&] { ClassifierFromXml(Replaced(xml, "-1&#09;", "one")); }),
        "Error while reading xml file. Reason: the attribute Value cannot be \"2\tone\" (at /Root/Weights), "
        "in Folion.BinaryLogisticRegression");
}

TEST(LogisticRegression, ABodyLoadsIntoAModelThatHasItsParameters)
{
    const auto original = makeModel();
    const CBytes body = CBytes().Small(2).Double(1).Doubles({2, -1});
    EXPECT_EQ(StoreBytes([&](CArchive& archive) { original->SerializeBody(archive); }), body.Get());
    const CXmlText xml;
    CXMLElement root = xml.Root();
    original->StoreBody(root);

    const std::function<void(ITwoClassesClassifier&)> loaders[] = {[&](auto& model) { model.LoadBody(root); },
        [&](auto& model) { LoadBytes(body, [&](CArchive& archive) { model.SerializeBody(archive); }); }};
    for (const auto& load : loaders) {
        const auto model = New<CBinaryLogisticRegression>();
        // A new model has neither targets nor parameters, so the load fails; the same object must
        // load once both are set.
        EXPECT_NE(ErrorOf([&] { load(*model); }), "");
        model->SetTargets(yes, no);
        model->SetParams(original->GetParams());
        load(*model);
        EXPECT_EQ(ToBytes(model), modelBytes(2).Get());
    }
}

} // namespace Testing
