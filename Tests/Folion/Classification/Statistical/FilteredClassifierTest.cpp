/*
 * Checks a classifier that scales its features and hands them to a wrapped logistic regression.
 * The helpers describe one small model twice, as XML text and as a hand-built archive, and the
 * tests load either form, ask for answers, write it back or damage one piece of it. Comparing the
 * two forms ties the layouts together: an XML model must be written as the hand-built bytes. The
 * later tests cover what loading refuses, such as negative versions, absent parts and parts whose
 * sizes disagree.
 */
#include "BinaryLogisticRegression.h"
#include "FilteredClassifier.h"
#include "ModelSupport.h"

namespace Testing {

namespace {

// These names and the next set are tied by the filter's naming: it puts "Normalized" before the
// last part of a name, so G_A becomes G_NormalizedA. The wrapped classifier is asked with the
// second set, in the same order.
const CFeaturesSet inputs{L"G_A", L"G_B"};
const CFeaturesSet scaled{L"G_NormalizedA", L"G_NormalizedB"};

// A logistic regression of score 1 + 2a - b over the scaled features (a - 1) x 2 and (b - 0) x 0.5.
std::string filteredXml(const std::string& wrappedParams)
{
    // The text Version="0" stands just in the root element, since the other records here have
    // versions 1, 2 and 3. The tests below rely on this when they replace it to change the version
    // of the outer record alone. Numbers inside a Value are separated by tabs.
    return "<IndependentObjectsClassifier ExternalName=\"Folion.FilteredClassifier\" Version=\"0\">"
           "<ClassifierParams Version=\"3\" Name=\"Filtered\"><FeaturesSet><Item CompactName=\"G_A\"/>"
           "<Item CompactName=\"G_B\"/></FeaturesSet><BasesNames><Item BaseName=\"Base\"/></BasesNames>"
           "</ClassifierParams><Filter ExternalName=\"Folion.ScalingFilter\"><Shifts Value=\"1\t0\"/>"
           "<Scales Value=\"2\t0.5\"/></Filter>"
           "<WrappedClassifier ExternalName=\"Folion.BinaryLogisticRegression\" Version=\"2\" FreeTerm=\"1\">"
        + wrappedParams
        + "<PositiveTarget Version=\"1\" Description=\"Yes\" IsInverted=\"false\"/>"
          "<NegativeTarget Version=\"1\" Description=\"~Yes\" IsInverted=\"true\"/>"
          "<Weights Value=\"2\t-1\"/></WrappedClassifier></IndependentObjectsClassifier>";
}

// Goes in as the first child of the wrapped classifier. Passing an empty string instead leaves
// that classifier without parameters of its own.
const std::string wrappedParams = "<ClassifierParams Version=\"3\" Name=\"Wrapped\"><FeaturesSet>"
                                  "<Item CompactName=\"G_NormalizedA\"/><Item CompactName=\"G_NormalizedB\"/>"
                                  "</FeaturesSet><BasesNames><Item BaseName=\"Base\"/></BasesNames></ClassifierParams>";

// The archive of the model above, laid out by hand, in the given version of its own record.
std::string filteredBytes(int version)
{
    // The order is part of the format: the record's version, the outer parameters, the filter with
    // shifts before scales, then the wrapped classifier. There the targets come before the free
    // term and the weights, although the XML has the free term as an attribute at the front.
    return CBytes()
        .NewClass("Folion.FilteredClassifier")
        .Small(version)
        .Params("Filtered", {"G_A", "G_B"})
        .NewClass("Folion.ScalingFilter")
        .Small(0)
        .Doubles({1, 0})
        .Doubles({2, 0.5})
        .NewClass("Folion.BinaryLogisticRegression")
        .Small(2)
        .Params("Wrapped", {"G_NormalizedA", "G_NormalizedB"})
        .Target("Yes")
        .Target("Yes", true)
        .Double(1)
        .Doubles({2, -1});
}

// Gives the class index, then the quality of target 0 and of target 1 in whole units, so two
// models can be compared exactly, without a tolerance.
std::vector<int> answers(const IClassifier& model, const CFeaturesSet& set, const std::vector<double>& values)
{
    const CObjectFeatures features = MakeFeatures(set, values);
    return {model.Classify(features), model.EstimateProbability(features, 0).Units(),
        model.EstimateProbability(features, 1).Units()};
}

} // namespace

TEST(FilteredClassifier, AnswersAsTheWrappedClassifierDoesForTheFilteredFeatures)
{
    const auto model = ClassifierFromXml(filteredXml(wrappedParams));
    const auto wrapped = New<CBinaryLogisticRegression>(MakeParams(L"Wrapped", scaled), CClassificationTarget(L"Yes"),
        CClassificationTarget(L"Yes", true), 1, CFloatVector{2, -1});
    // The three points give scores of different sign. (1, 2) scales to (0, 1) and scores 1 + 0 - 1
    // = 0, (3, 0) scales to (4, 0) and scores 9, and (0, 8) scales to (-2, 4) and scores 1 - 4 - 4
    // = -7.
    for (const std::vector<double>& values : {std::vector<double>{1, 2}, {3, 0}, {0, 8}}) {
        EXPECT_EQ(answers(*model, inputs, values), answers(*wrapped, scaled, {(values[0] - 1) * 2, values[1] * 0.5}));
    }
    CClassificationTargets targets;
    model->GetTargets(targets);
    // The inverted target has index 0 and the plain one index 1, so a positive score, class 1,
    // means "Yes".
    EXPECT_EQ(targets, (CClassificationTargets{CClassificationTarget(L"Yes", true), CClassificationTarget(L"Yes")}));
    // The right names in the wrong order are refused, because shifts and scales belong to
    // positions.
    EXPECT_INTERNAL_ERROR(model->Classify(MakeFeatures({L"G_B", L"G_A"}, {0, 0})));
    // A default-constructed model has neither filter nor wrapped classifier. It must fail even for
    // an empty feature set, and also when asked for its targets.
    EXPECT_INTERNAL_ERROR(CFilteredClassifier().Classify(MakeFeatures({}, std::vector<double>{})));
    CClassificationTargets none;
    EXPECT_INTERNAL_ERROR(CFilteredClassifier().GetTargets(none));
}

TEST(FilteredClassifier, TheWrappedFeatureSetFollowsTheFilter)
{
    // Without parameters of its own, the wrapped classifier takes the filter's output names.
    const auto model = ClassifierFromXml(filteredXml(""));
    const std::vector<int> expected = answers(*ClassifierFromXml(filteredXml(wrappedParams)), inputs, {3, 0});
    EXPECT_EQ(answers(*model, inputs, {3, 0}), expected);

    // Renaming the outer features must reach the wrapped classifier too: its set becomes
    // H_NormalizedA and H_NormalizedB, as the stored XML shows. The numbers stay as they were,
    // since the shifts, scales and weights do not change.
    model->GetParamsRW().FeaturesSet = {L"H_A", L"H_B"};
    EXPECT_EQ(answers(*model, {L"H_A", L"H_B"}, {3, 0}), expected);
    const std::string stored = ToXml(*model);
    EXPECT_THAT(stored, testing::HasSubstr("CompactName=\"H_NormalizedA\""));
    EXPECT_EQ(ToXml(*FromBytes<CPtr<IClassifier>>(ToBytes(model))), stored);
    // After the renaming the old names no longer fit.
    EXPECT_INTERNAL_ERROR(model->Classify(MakeFeatures(inputs, {3, 0})));
}

TEST(FilteredClassifier, StoredFormsAreChecked)
{
    const std::string xml = filteredXml(wrappedParams);
    // Two written forms are compared, not the literal text, because the writer adds a declaration
    // and has its own spacing.
    EXPECT_EQ(ToXml(*ClassifierFromXml(ToXml(*ClassifierFromXml(xml)))), ToXml(*ClassifierFromXml(xml)));
    EXPECT_EQ(answers(*ClassifierFromXml(Replaced(xml, "Version=\"0\"", "Version=\"3\"")), inputs, {3, 0}),
        answers(*ClassifierFromXml(xml), inputs, {3, 0}));
    // The second pair removes the attribute together with the space before it, so a missing
    // version is refused as well as a negative one.
    for (const auto& entry :
        std::vector<std::pair<std::string, std::string>>{{"Version=\"0\"", "Version=\"-1\""}, {" Version=\"0\"", ""}}) {
        const auto& piece = std::get<0>(entry);
        const auto& replacement = std::get<1>(entry);
        EXPECT_ERROR(XmlError, ClassifierFromXml(Replaced(xml, piece, replacement))) << piece;
    }
    // Both the opening and the closing tag are renamed, so the text stays well-formed and the
    // error comes from the absent filter, not from the XML syntax. The wrapped classifier below is
    // hidden in the same way.
    EXPECT_ERROR(XmlError, ClassifierFromXml(Replaced(Replaced(xml, "<Filter ", "<Other "), "</Filter>", "</Other>")));
    const std::string noWrapped =
        Replaced(Replaced(xml, "<WrappedClassifier ", "<Other "), "</WrappedClassifier>", "</Other>");
    EXPECT_ERROR(XmlError, ClassifierFromXml(noWrapped));

    const std::string bytes = ToBytes(ClassifierFromXml(xml));
    const CBytes head = CBytes().NewClass("Folion.FilteredClassifier").Small(0).Params("Filtered", {"G_A", "G_B"});
    EXPECT_EQ(bytes.substr(0, head.Get().size()), head.Get());
    EXPECT_EQ(ToBytes(FromBytes<CPtr<IClassifier>>(bytes)), bytes);
    // The filter's class name is exchanged for that of another class, which must not be accepted
    // in the filter's place.
    EXPECT_ERROR(BadArchive,
        FromBytes<CPtr<IClassifier>>(Replaced(bytes, CBytes().NewClass("Folion.ScalingFilter").Get(),
            CBytes().NewClass("Folion.UniformDistribution").Get())));
}

// A later version is read like the current one and written back as it; only a negative one is refused.
TEST(FilteredClassifier, ArchivesOfEveryVersionFromZeroAreRead)
{
    EXPECT_EQ(ToBytes(ClassifierFromXml(filteredXml(wrappedParams))), filteredBytes(0));
    // (3, 0) scales to (4, 0), a score of 1 + 8 = 9: the class is 1, "Yes", whose quality is 1024 / (1 + e^-9) =
    // 1023.87, and target 0, its inversion, has 0.13.
    for (const int version : {0, 1, 3, 254, 255, 100'000}) {
        const auto model = FromBytes<CPtr<IClassifier>>(filteredBytes(version));
        EXPECT_EQ(answers(*model, inputs, {3, 0}), (std::vector<int>{1, 0, 1023})) << version;
        EXPECT_EQ(ToBytes(model), filteredBytes(0)) << version;
    }
    for (const int version : {-1, std::numeric_limits<int>::min()}) {
        EXPECT_ERROR(BadArchive, FromBytes<CPtr<IClassifier>>(filteredBytes(version))) << version;
    }
}

// A filter that does not fit the features, or that feeds the wrapped classifier another number of them than it was
// trained on, is refused when the model is read, not at its first use or when its export will not import.
TEST(FilteredClassifier, PartsOfOtherSizesAreRefusedWhenRead)
{
    const std::string xml = filteredXml(wrappedParams);
    // Shifts and scales grow together to three, so the filter agrees with itself. What clashes is
    // three scales against the two features G_A and G_B.
    const std::string threeShifts =
        Replaced(Replaced(xml, "Value=\"1\t0\"", "Value=\"1\t0\t4\""), "Value=\"2\t0.5\"", "Value=\"2\t0.5\t1\"");
    // Weights and wrapped features both grow to three, so the wrapped classifier agrees with
    // itself but gets two values from the filter.
    const std::string threeWeights = Replaced(Replaced(xml, "Value=\"2\t-1\"", "Value=\"2\t-1\t3\""),
        "<Item CompactName=\"G_NormalizedB\"/>", "<Item CompactName=\"G_NormalizedB\"/><Item CompactName=\"G_C\"/>");
    EXPECT_ERROR(XmlError, ClassifierFromXml(threeShifts));
    EXPECT_ERROR(XmlError, ClassifierFromXml(threeWeights));

    const std::string bytes = ToBytes(ClassifierFromXml(xml));
    // The same two clashes in an archive. Again both matching pieces are replaced at once, so that
    // the disagreement lies between the parts and not inside one of them.
    EXPECT_ERROR(BadArchive,
        FromBytes<CPtr<IClassifier>>(
            Replaced(Replaced(bytes, CBytes().Doubles({1, 0}).Get(), CBytes().Doubles({1, 0, 4}).Get()),
                CBytes().Doubles({2, 0.5}).Get(), CBytes().Doubles({2, 0.5, 1}).Get())));
    EXPECT_ERROR(BadArchive,
        FromBytes<CPtr<IClassifier>>(
            Replaced(Replaced(bytes, CBytes().Doubles({2, -1}).Get(), CBytes().Doubles({2, -1, 3}).Get()),
                CBytes().Params("Wrapped", {"G_NormalizedA", "G_NormalizedB"}).Get(),
                CBytes().Params("Wrapped", {"G_NormalizedA", "G_NormalizedB", "G_C"}).Get())));
}

} // namespace Testing
