/*
 * Checks two classifiers that decide from probability densities: one weighs a density per target,
 * the other sets a single density against a threshold. Models come from XML or from archive bytes
 * put together by hand, so that a test can choose weights, versions and broken fields freely.
 * Densities are given by their logarithm at the point 0, where `answers` evaluates a model by
 * default and flattens its decision and probabilities into one vector of integers. The remaining
 * tests pin the stored forms: round trips, older versions and refused input.
 */
#include "BayesianClassifier.h"
#include "Distributions/DistributionSupport.h"
#include "Distributions/NaiveGaussianDistribution.h"
#include "Distributions/UniformDistribution.h"

#include <cmath>

namespace Testing {

namespace {

// The one feature must match the {"A"} written into the hand-made archives; features under another
// name are refused.
const CFeaturesSet set{L"A"};

// A density whose logarithm is the given number at the point 0.
CPtr<const IProbabilityDistribution> logDensity(double value)
{
    // With mean 0 the quadratic term vanishes at 0, which leaves LogNormalization alone as the
    // logarithm of the density.
    return DistributionFromXml("<D ExternalName=\"Folion.NaiveGaussianDistributionClass\"><Mean Value=\"0\"/>"
                               "<InvertedDisperions Value=\"1\"/><LogNormalization Value=\""
        + ToUtf8(UnicodeStr(value).View()) + "\"/></D>");
}

// Each pair is a weight and a log density at 0. Targets are named by their index: "0", "1" and so
// on.
CPtr<CBayesianClassifier> bayesian(const std::vector<std::pair<double, double>>& weightsAndLogDensities)
{
    CClassificationTargets targets;
    CArray<CPtr<const IProbabilityDistribution>> distributions;
    for (const auto& entry : weightsAndLogDensities) {
        targets.Add(CClassificationTarget(UnicodeStr(targets.Size())));
        distributions.Add(logDensity(entry.second));
    }
    auto model = New<CBayesianClassifier>(MakeParams(L"Model", set), targets, distributions);
    // The weights arrive through the stored form, which is how trained priors reach a model.
    std::string xml = ToXml(*model);
    // Two passes, because a weight may itself be 1. Each replacement changes one occurrence, so
    // writing the weights {1, 3} directly would put 1 into the first target and then find that
    // same text again for the 3. The marks #0 and #1 keep the records apart.
    for (std::size_t i = 0; i < weightsAndLogDensities.size(); ++i) {
        xml = Replaced(xml, "ProbabilityEstimate=\"1\"", "ProbabilityEstimate=\"#" + std::to_string(i) + "\"");
    }
    for (std::size_t i = 0; i < weightsAndLogDensities.size(); ++i) {
        xml = Replaced(xml, "#" + std::to_string(i), ToUtf8(UnicodeStr(weightsAndLogDensities[i].first).View()));
    }
    return CheckCast<CBayesianClassifier>(ClassifierFromXml(xml));
}

// The first element is the index from Classify, then comes one probability per target in units of
// 1/1024: {1, 256, 768} means target 1 was chosen with 768/1024 = 0.75.
std::vector<int> answers(const IClassifier& model, double value = 0)
{
    const CObjectFeatures features = MakeFeatures(set, {value});
    CClassificationTargets targets;
    model.GetTargets(targets);
    std::vector<int> result{model.Classify(features)};
    for (int target = 0; target < targets.Size(); ++target) {
        result.push_back(model.EstimateProbability(features, target).Units());
    }
    return result;
}

// A record of the current archive form: the weight, then a uniform density of dimension 1.
CBytes uniformRecord(CBytes bytes, double weight, double threshold, bool isFirst)
{
    // The first object of a class brings the class name, later ones refer back to it by number.
    // Classes are numbered in order of appearance: the classifier is 0, so the uniform density is
    // 1.
    bytes.Double(weight);
    (isFirst ? bytes.NewClass("Folion.UniformDistribution") : bytes.KnownClass(1));
    return bytes.Small(0).Int(1).Double(threshold);
}

// Stops after the parameters; the caller appends the counts and records in the layout of the
// version it asked for.
CBytes bayesianBytes(int version)
{
    return CBytes().NewClass("Folion.BayesianClassifier").Small(version).Params("Model", {"A"});
}

} // namespace

// A target's probability is its weight times its density, divided by the sum of these products. A
// log density of 0 is a density of 1, so the weights alone decide in the first cases: 1 / (1 + 3)
// * 1024 = 256.
TEST(BayesianClassifier, WeighsTheDensitiesOfItsTargets)
{
    EXPECT_EQ(answers(*bayesian({{1, 0}, {3, 0}})), std::vector({1, 256, 768}));
    // Fractions are cut off: 341.33 gives 341 and 682.67 gives 682, so the units may add up to
    // 1023.
    EXPECT_EQ(answers(*bayesian({{1, 0}, {2, 0}})), std::vector({1, 341, 682}));
    // On a tie the lower index wins.
    EXPECT_EQ(answers(*bayesian({{2, 0}, {2, 0}})), std::vector({0, 512, 512}));
    // Below -700 a density counts as 0.
    EXPECT_EQ(answers(*bayesian({{1, -701}, {1, -699}})), std::vector({1, 0, 1024}));
    // When each density counts as 0 the sum is 0 and there is nothing to divide by: the decision
    // falls to target 0 and the probabilities are 0.
    EXPECT_EQ(answers(*bayesian({{1, -701}, {1, -702}, {1, -800}})), std::vector({0, 0, 0, 0}));
    // A NaN density spoils the sum, and the answer is the same as for a sum of 0. So it is for
    // e^800 below, which exceeds the range of a double.
    EXPECT_EQ(answers(*bayesian({{1, 0}, {1, NAN}})), std::vector({0, 0, 0}));
    EXPECT_EQ(answers(*bayesian({{1, 800}, {1, 0}})), std::vector({0, 0, 0}));

    const auto model = bayesian({{1, 0}, {3, 0}});
    // Targets are 0 and 1, so 2 is the first index out of range. The next lines refuse features
    // held as unsigned char, a model without any targets and a null distribution.
    EXPECT_INTERNAL_ERROR(model->EstimateProbability(MakeFeatures(set, {0.0}), 2));
    EXPECT_INTERNAL_ERROR(model->Classify(MakeFeatures<unsigned char>(set, {0})));
    EXPECT_INTERNAL_ERROR(CBayesianClassifier().Classify(MakeFeatures(set, {0.0})));
    EXPECT_ERROR("InternalError BayesianClassifier 44",
        CBayesianClassifier(model->GetParams(), {CClassificationTarget(L"x")}, {nullptr}));
}

// Covers both stored forms: each must give back the same XML, and the archived model the same
// answers. The unequal weights and densities would show a swapped record.
TEST(BayesianClassifier, StoredFormsKeepTheRecordsInOrder)
{
    const auto model = bayesian({{1, 0}, {3, -1}});
    const std::string xml = ToXml(*model);
    EXPECT_EQ(ToXml(*ClassifierFromXml(xml)), xml);
    const auto archived = FromBytes<CPtr<IClassifier>>(ToBytes(CPtr<IClassifier>(model)));
    EXPECT_EQ(ToXml(*archived), xml);
    EXPECT_EQ(answers(*archived), answers(*model));

    // A model of one target can be constructed, but a stored form with a single record is refused.
    const CBayesianClassifier oneTarget(MakeParams(L"Model", set), {CClassificationTarget(L"0")}, {logDensity(0)});
    EXPECT_ERROR(XmlError, ClassifierFromXml(ToXml(oneTarget)));
    // Version 3 holds the count and the targets first, then a count and the records of weight and
    // density. The older versions put each target right before its own weight.
    const CBytes oneRecord = uniformRecord(bayesianBytes(3).Int(1).Target("0").Int(1), 1, 1, true);
    EXPECT_ERROR(BadArchive, FromBytes<CPtr<IClassifier>>(oneRecord));
    // These changes do not all fail with the same error, so the loop asks only for some error; the
    // inverted target is pinned as an internal error after it.
    for (const auto& entry : std::vector<std::pair<std::string, std::string>>{{"Version=\"3\"", "Version=\"-1\""},
             {"ProbabilityEstimate=\"3\"", "ProbabilityEstimate=\"x\""},
             {"IsInverted=\"false\"", "IsInverted=\"true\""}}) {
        const auto& piece = std::get<0>(entry);
        const auto& replacement = std::get<1>(entry);
        EXPECT_NE(ErrorOf([&] { ClassifierFromXml(Replaced(xml, piece, replacement)); }), "") << piece;
    }
    EXPECT_INTERNAL_ERROR(ClassifierFromXml(Replaced(xml, "IsInverted=\"false\"", "IsInverted=\"true\"")));
}

// Each older version differs in how it writes a target, so the records are shared and a callback
// writes the target.
TEST(BayesianClassifier, OlderArchivesAreRead)
{
    // "Seal" of weight 1, then "Logo" of weight 3, each target in the form of the version.
    const auto withRecords = [](int version, const char* name,
                                 const std::function<void(CBytes&, int, const char*)>& target) {
        CBytes bytes = CBytes().NewClass("Folion.BayesianClassifier").Small(version).Params(name, {"A"}).Int(2);
        target(bytes, 7, "Seal");
        bytes = uniformRecord(bytes, 1, 1, true);
        target(bytes, 6, "Logo");
        return uniformRecord(bytes, 3, 1, false);
    };
    // Version 0 numbered the page-object kinds; version 1 kept the old target form: a version, a bit set of kinds,
    // the inversion and a description; version 2 kept a map, whose entries come out by description.
    const CBytes version0 = withRecords(0, "Model", [](CBytes& bytes, int kind, auto) { bytes.Small(kind); });
    // The kind becomes a bit: 7 is stored as 1 << 7 = 128 and 6 as 1 << 6 = 64.
    const CBytes version1 = withRecords(1, "Pictures.PictureVsText",
        [](CBytes& bytes, int kind, auto) { bytes.Small(0).Int(1).Int(1 << kind).Byte(0).String("old"); });
    const CBytes version2 = withRecords(2, "Model", [](CBytes& bytes, int, const char* id) { bytes.Target(id); });
    // Logo has weight 3 and so 768 units. It keeps index 1 in versions 0 and 1, but sorts before
    // Seal in version 2 and becomes index 0.
    const std::pair<const CBytes*, std::vector<int>> cases[] = {
        {&version0, {1, 256, 768}}, {&version1, {1, 256, 768}}, {&version2, {0, 768, 256}}};
    for (const auto& entry : cases) {
        const auto& bytes = std::get<0>(entry);
        const auto& expected = std::get<1>(entry);
        const auto model = FromBytes<CPtr<IClassifier>>(*bytes);
        EXPECT_EQ(answers(*model), expected);
        // The heavier Logo is the decision in each case, so expected[0] is also its index.
        EXPECT_EQ(model->GetTargetIndexAssociatedWith(L"Logo"), expected[0]);
        // A model read from an old version is written in the current form, and reading that form
        // back must not change it further.
        EXPECT_EQ(ToBytes(FromBytes<CPtr<IClassifier>>(ToBytes(model))), ToBytes(model));
    }
    // Moves the kinds to 8 and 7. Kind 7 loads above, so it is 8 that is out of range.
    const auto badKind = withRecords(0, "Model", [](CBytes& bytes, int kind, auto) { bytes.Small(kind + 1); });
    EXPECT_INTERNAL_ERROR(FromBytes<CPtr<IClassifier>>(badKind));
    // Refused in turn: no records, a negative count, and a version after the current one.
    EXPECT_ERROR(BadArchive, FromBytes<CPtr<IClassifier>>(bayesianBytes(0).Int(0)));
    EXPECT_ERROR(BadArchive, FromBytes<CPtr<IClassifier>>(bayesianBytes(3).Int(-1)));
    EXPECT_ERROR(BadArchive, FromBytes<CPtr<IClassifier>>(bayesianBytes(4)));
}

// The centre holds means and variances; the distribution keeps inverse variances and the logarithm
// of the normalization. For variance 1 the density at 2 is lower than at 0 by 2 * 2 / 2 = 2.
TEST(NaiveGaussianDistribution, ComesFromAClusterCentre)
{
    const double halfLogTwoPi = 0.5 * std::log(6.283185307179586);
    const CNaiveGaussianDistribution unit(Lattix::CClusterCenter({0}, {1}));
    EXPECT_EQ(LogProbability(unit, {0}), -halfLogTwoPi);
    EXPECT_EQ(LogProbability(unit, {2}), -halfLogTwoPi - 2);
    const auto wide = New<CNaiveGaussianDistribution>(Lattix::CClusterCenter({1, -1}, {4, 1}));
    // The logarithm of the variance 4 is taken in single precision, as the bytes are compared
    // exactly. The final 0 is the logarithm of the second variance, 1.
    const double logNormalization = -2 * halfLogTwoPi - 0.5 * static_cast<double>(std::log(4.0F)) - 0;
    EXPECT_EQ(ToBytes(wide),
        CBytes()
            .NewClass("Folion.NaiveGaussianDistributionClass")
            .Small(0)
            .Doubles({1, -1})
            .Doubles({0.25, 1})
            .Double(logNormalization)
            .Get());
    // Refused: a variance of 0, a negative variance, no dimensions, and two means with one
    // variance.
    for (const Lattix::CClusterCenter& center : {Lattix::CClusterCenter({0, 1}, {1, 0}),
             Lattix::CClusterCenter({0}, {-1}), Lattix::CClusterCenter({}, {}), Lattix::CClusterCenter({0, 1}, {1})}) {
        EXPECT_INTERNAL_ERROR(CNaiveGaussianDistribution{center});
    }
}

// The first density is exchanged for a product that holds a mixture that holds a uniform density,
// so that cuts also fall inside nested objects.
TEST(BayesianClassifier, EveryShortenedArchiveIsRefused)
{
    const std::string product = "<ProbabilityDistribution ExternalName=\"Folion.ProductOfDistributions\"><Factor "
                                "ExternalName=\"Folion.MixtureDistribution\"><MixtureComponent><Weight Value=\"1\"/>"
                                "<ProbabilityDistribution ExternalName=\"Folion.UniformDistribution\" Dimension=\"1\" "
                                "Threshold=\"0.5\"/></MixtureComponent></Factor></ProbabilityDistribution>";
    std::string xml = ToXml(*bayesian({{1, 0}, {3, -1}}));
    const std::size_t first = xml.find("<ProbabilityDistribution ");
    // 26 is the length of the closing tag, so the whole element goes, tag included.
    xml.replace(first, xml.find("</ProbabilityDistribution>", first) + 26 - first, product);
    const std::string bytes = ToBytes(ClassifierFromXml(xml));
    // Makes sure the nested objects reached the archive; otherwise the loop would prove less than
    // it seems to.
    ASSERT_THAT(bytes, testing::HasSubstr("Folion.MixtureDistribution"));
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        EXPECT_ERROR(BadArchive, FromBytes<CPtr<IClassifier>>(bytes.substr(0, size))) << size;
    }
    EXPECT_EQ(ToXml(*FromBytes<CPtr<IClassifier>>(bytes)), ToXml(*ClassifierFromXml(xml)));
}

namespace {

// A one-class model whose density at 0 is e^logDensity.
CBytes oneClassBytes(int version, double logDensity, double threshold, const CBytes& target = CBytes().Target("Yes"))
{
    // The density has mean 0 and inverse variance 1. The target is a parameter because version 1
    // writes it in another form.
    return CBytes()
        .NewClass("Folion.OneClassClassifier")
        .Small(version)
        .Params("Model", {"A"})
        .Raw(target.Get())
        .NewClass("Folion.NaiveGaussianDistributionClass")
        .Small(0)
        .Doubles({0})
        .Doubles({1})
        .Double(logDensity)
        .Double(threshold);
}

} // namespace

// Target 0 is the inverted one and gets threshold / (density + threshold); target 1 gets the rest.
// Density 1 and threshold 3 give 768 and 256, and equality goes to target 0. With e^800 the
// comparison still picks target 1, but the probabilities are 0.
TEST(OneClassClassifier, ComparesTheDensityWithItsThreshold)
{
    for (const auto& entry : std::vector<std::tuple<double, double, std::vector<int>>>{{0, 1, {0, 512, 512}},
             {0, 3, {0, 768, 256}}, {0, 0.25, {1, 205, 819}}, {-701, 1e-300, {0, 1024, 0}}, {800, 1, {1, 0, 0}}}) {
        const auto& logDensity = std::get<0>(entry);
        const auto& threshold = std::get<1>(entry);
        const auto& expected = std::get<2>(entry);
        EXPECT_EQ(answers(*FromBytes<CPtr<IClassifier>>(oneClassBytes(2, logDensity, threshold))), expected)
            << logDensity << " " << threshold;
    }
    const auto model = FromBytes<CPtr<IClassifier>>(oneClassBytes(2, 0, 1));
    CClassificationTargets targets;
    model->GetTargets(targets);
    EXPECT_EQ(targets, (CClassificationTargets{CClassificationTarget(L"Yes", true), CClassificationTarget(L"Yes")}));
    EXPECT_INTERNAL_ERROR(model->EstimateProbability(MakeFeatures(set, {0.0}), 2));
    EXPECT_INTERNAL_ERROR(model->EstimateProbability(MakeFeatures(set, {0.0}), -1));
    EXPECT_INTERNAL_ERROR(model->Classify(MakeFeatures({L"B"}, {0.0})));
    // A threshold of 0 loads; the model is not ready to answer.
    EXPECT_INTERNAL_ERROR(FromBytes<CPtr<IClassifier>>(oneClassBytes(2, 0, 0))->Classify(MakeFeatures(set, {0.0})));
}

TEST(OneClassClassifier, ReadsBothArchiveVersionsAndItsXml)
{
    const CBytes oldTarget = CBytes().Small(0).Int(1).Int(1 << 2).Byte(0).String("old");
    // The encoded name is exchanged as a whole, so whatever the archive stores along with its
    // characters stays consistent.
    const auto old = FromBytes<CPtr<IClassifier>>(Replaced(oneClassBytes(1, 0, 3, oldTarget),
        CBytes().String("Model").Get(), CBytes().String("Pictures.PictureVsText").Get()));
    // Index 0 is the inverted target, so the plain one is found at 1.
    EXPECT_EQ(old->GetTargetIndexAssociatedWith(L"Picture"), 1);
    EXPECT_EQ(answers(*old), std::vector({0, 768, 256}));
    EXPECT_ERROR(BadArchive, FromBytes<CPtr<IClassifier>>(oneClassBytes(0, 0, 3)));
    EXPECT_ERROR(BadArchive, FromBytes<CPtr<IClassifier>>(oneClassBytes(3, 0, 3)));

    const auto model = FromBytes<CPtr<IClassifier>>(oneClassBytes(2, 0, 3));
    // Version 2 is the form that is written, so the bytes come back unchanged.
    EXPECT_EQ(ToBytes(model), oneClassBytes(2, 0, 3).Get());
    const std::string xml = ToXml(*model);
    EXPECT_EQ(ToBytes(ClassifierFromXml(xml)), oneClassBytes(2, 0, 3).Get());
    for (const auto& entry :
        std::vector<std::pair<std::string, std::string>>{{"Version=\"2\" Threshold", "Version=\"0\" Threshold"},
            {"Threshold=\"3\"", ""}, {"Threshold=\"3\"", "Threshold=\"x\""}, {"<Target ", "<Other "}}) {
        const auto& piece = std::get<0>(entry);
        const auto& replacement = std::get<1>(entry);
        EXPECT_ERROR(XmlError, ClassifierFromXml(Replaced(xml, piece, replacement))) << piece;
    }
    // Both tags are renamed to keep the XML well formed; the error then comes from the absent
    // distribution and not from the parser.
    const std::string withoutDistribution =
        Replaced(Replaced(xml, "<ProbabilityDistribution ", "<Other "), "</ProbabilityDistribution>", "</Other>");
    EXPECT_ERROR(XmlError, ClassifierFromXml(withoutDistribution));
}

} // namespace Testing
