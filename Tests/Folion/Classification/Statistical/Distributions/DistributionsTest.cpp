/*
 * Checks each probability distribution in three respects: the logarithm of the density it returns,
 * the stored forms it reads and writes, and the input it refuses. Small builders spell the XML as
 * text, so a test can pass a malformed number as easily as a valid one. Mixtures get the most
 * attention, because a purely Gaussian one is evaluated in single precision by an engine and
 * others by a plain sum; a counting engine shows which engine does the work. Values are mostly
 * chosen so that the expected result can be worked out by hand.
 */
#include "DistributionSupport.h"
#include "Distributions/GaussianDistribution.h"
#include "Distributions/GaussianMixtureDistributionFastEstimator.h"
#include "Distributions/MixtureDistribution.h"
#include "Distributions/UniformDistribution.h"
#include "MathEngine/CpuMathEngine.h"
#include "MathEngine/GpuDriver.h"

#include <Folion/Core/MathEngineOwner.h>

#include <cmath>

namespace Testing {

namespace {

// The factor 1 is stored as given, without the usual 1 / sqrt(2 pi), so the log density at x is
// simply -x * x / 2.
const std::string unitGaussian = GaussianXml("0", "<Row Value=\"1\"/>", "1");

// The default element name is the spelling that the reader accepts; the parameter lets a test try
// another one.
std::string naiveXml(const std::string& mean, const std::string& inverted, const std::string& logNormalization,
    const std::string& dispersionsName = "InvertedDisperions")
{
    return "<D ExternalName=\"Folion.NaiveGaussianDistributionClass\"><Mean Value=\"" + mean + "\"/><" + dispersionsName
        + " Value=\"" + inverted + "\"/><LogNormalization Value=\"" + logNormalization + "\"/></D>";
}

// The element of a distribution under another name.
std::string renamed(std::string xml, const std::string& name)
{
    // The D of the closing tag is the second character from the end. A self-closing element, such
    // as that of `uniformXml`, has no closing tag to change.
    if (xml.ends_with("</D>")) {
        xml.replace(xml.size() - 2, 1, name);
    }
    // Drops the leading "<D" and keeps the attributes and content.
    return "<" + name + xml.substr(2);
}

// Weights are text and are neither scaled nor checked here, so a test can store a negative weight
// or a wrong sum.
std::string mixtureXml(const std::vector<std::pair<std::string, std::string>>& components)
{
    std::string xml = "<D ExternalName=\"Folion.MixtureDistribution\">";
    for (const auto& [weight, distribution] : components) {
        xml += "<MixtureComponent><Weight Value=\"" + weight + "\"/>" + renamed(distribution, "ProbabilityDistribution")
            + "</MixtureComponent>";
    }
    return xml + "</D>";
}

// n bounds divide the line into n + 1 bins, so a valid form has one more value than bounds.
std::string discretizingXml(const std::string& bounds, const std::string& probabilities)
{
    return "<D ExternalName=\"Folion.DiscretizingDistribution\"><RightBounds Value=\"" + bounds
        + "\"/><LogProbabilities Value=\"" + probabilities + "\"/></D>";
}

std::string uniformXml(const std::string& dimension, const std::string& threshold)
{
    return "<D ExternalName=\"Folion.UniformDistribution\" Dimension=\"" + dimension + "\" Threshold=\"" + threshold
        + "\"/>";
}

// The two forms of the density, which must agree for points that floats hold exactly.
double bothForms(const IProbabilityDistribution& distribution, const std::vector<double>& point)
{
    // The comparison is exact. A coordinate such as 0.1 would change when narrowed to float, and
    // the two results could differ.
    const std::vector<float> floats(point.begin(), point.end());
    const double result = LogProbability(distribution, point);
    EXPECT_EQ(distribution.CalcLogProbability(floats.data(), static_cast<int>(floats.size())), result);
    return result;
}

// The mixture's density summed naively from its components, in double precision.
double naiveMixture(const CMixtureDistribution& mixture, const std::vector<double>& point)
{
    // The weights are read from the mixture after its constructor scaled them, so no division by
    // their sum is needed.
    double sum = 0;
    for (const auto& component : mixture.GetComponents()) {
        sum += component.Weight * std::exp(LogProbability(*component.Distribution, point));
    }
    return std::log(sum);
}

} // namespace

// The log density is log(n) - d A d' / 2, where d is the point minus the mean. At 2 the unit
// Gaussian gives -4 / 2 = -2, and a factor of 2 adds log(2).
TEST(GaussianDistribution, EvaluatesTheQuadraticFormAsStored)
{
    EXPECT_EQ(bothForms(*DistributionFromXml(unitGaussian), {2}), -2);
    EXPECT_EQ(bothForms(*DistributionFromXml(GaussianXml("0", "<Row Value=\"1\"/>", "2")), {2}), std::log(2) - 2);
    // Not symmetric: (1, 1) A (1, 1)' is the sum of A's elements either way.
    const auto skewed = DistributionFromXml(GaussianXml("1\t0", "<Row Value=\"2\t1\"/><Row Value=\"3\t4\"/>", "1"));
    EXPECT_EQ(skewed->GetDimension(), 2);
    // The point (2, 1) less the mean (1, 0) is (1, 1); the elements 2 + 1 + 3 + 4 = 10 are halved
    // to 5.
    EXPECT_EQ(bothForms(*skewed, {2, 1}), -5);
    // The number of coordinates must equal the dimension, in the double form as in the float form
    // below.
    EXPECT_INTERNAL_ERROR(LogProbability(*skewed, {2}));
    const float point[] = {1, 2, 3};
    EXPECT_INTERNAL_ERROR(skewed->CalcLogProbability(point, 3));
}

// Reading enforces a square matrix that fits the mean, at least one dimension and a positive
// factor. The archive reports a violation as BadArchive, the XML as XmlError.
TEST(GaussianDistribution, StoredFormsAreChecked)
{
    EXPECT_EQ(ToBytes(DistributionFromXml(unitGaussian)), GaussianBytes(0, 1, 1).Get());
    EXPECT_EQ(ToXml(*DistributionFromBytes(GaussianBytes(0, 1, 1))), ToXml(*DistributionFromXml(unitGaussian)));
    const std::string gaussian = CBytes().NewClass("Folion.GaussianDistribution").Small(0);
    // In order: a factor of 0, a 2 by 3 matrix, a 2 by 2 matrix with a mean of one coordinate, no
    // dimensions at all, and a version after the known one.
    for (const std::string& bytes : {GaussianBytes(0, 1, 0).Get(),
             gaussian + CBytes().Doubles({0, 0}).Int(2).Int(3).Doubles({1, 0, 0, 0, 1, 0}).Double(1).Get(),
             gaussian + CBytes().Doubles({0}).Int(2).Int(2).Doubles({1, 0, 0, 1}).Double(1).Get(),
             gaussian + CBytes().Int(0).Int(0).Int(0).Int(0).Double(1).Get(),
             CBytes()
                 .NewClass("Folion.GaussianDistribution")
                 .Small(1)
                 .Doubles({0})
                 .Int(1)
                 .Int(1)
                 .Doubles({1})
                 .Double(1)
                 .Get()}) {
        EXPECT_ERROR(BadArchive, DistributionFromBytes(bytes));
    }
    // Each pair breaks one thing in the valid XML: a value that is absent, not a number or zero, a
    // missing row, a mean of two coordinates for a 1 by 1 matrix, and a missing element.
    for (const auto& entry :
        std::vector<std::pair<std::string, std::string>>{{"<Normalization Value=\"1\"/>", "<Normalization/>"},
            {"Normalization Value=\"1\"", "Normalization Value=\"x\""}, {"<Row Value=\"1\"/>", ""},
            {"Normalization Value=\"1\"", "Normalization Value=\"0\""},
            {"<Mean Value=\"0\"/>", "<Mean Value=\"0\t1\"/>"}, {"<Normalization Value=\"1\"/>", ""}}) {
        const auto& piece = std::get<0>(entry);
        const auto& replacement = std::get<1>(entry);
        EXPECT_ERROR(XmlError, DistributionFromXml(Replaced(unitGaussian, piece, replacement))) << piece;
    }
}

TEST(NaiveGaussianDistribution, EvaluatesAndChecksItsForms)
{
    const auto naive = DistributionFromXml(naiveXml("0\t1", "1\t0.25", "-1.5"));
    EXPECT_EQ(naive->GetDimension(), 2);
    EXPECT_EQ(bothForms(*naive, {0, 1}), -1.5);
    // The point (2, 3) less the mean (0, 1) is (2, 2). The squares 4 and 4 are weighted by 1 and
    // 0.25, so the result is -1.5 - 0.5 * 5 = -4.
    EXPECT_EQ(bothForms(*naive, {2, 3}), -1.5 - 0.5 * (4 + 4 * 0.25));
    EXPECT_INTERNAL_ERROR(LogProbability(*naive, {0}));

    const CBytes bytes = CBytes().NewClass("Folion.NaiveGaussianDistributionClass").Small(0);
    EXPECT_EQ(ToBytes(naive), CBytes(bytes).Doubles({0, 1}).Doubles({1, 0.25}).Double(-1.5).Get());
    // The mean and the inverse variances must have the same length, and that length must not be 0.
    EXPECT_ERROR(BadArchive, DistributionFromBytes(CBytes(bytes).Doubles({0, 1}).Doubles({1}).Double(-1.5)));
    EXPECT_ERROR(BadArchive, DistributionFromBytes(CBytes(bytes).Int(0).Int(0).Double(-1.5)));
    EXPECT_ERROR(XmlError, DistributionFromXml(naiveXml("0\t1", "1", "-1.5")));
    EXPECT_ERROR(XmlError, DistributionFromXml(naiveXml("0", "1", "x")));
    // Only the stored spelling is read.
    EXPECT_ERROR(XmlError, DistributionFromXml(naiveXml("0", "1", "0", "InvertedDispersions")));
}

// The constructor divides the weights by their sum: 1 and 3 become 0.25 and 0.75. Stored weights
// are not rescaled on loading, but checked.
TEST(MixtureDistribution, TrainedComponentsAreScaledToASumOfOne)
{
    const auto gaussian = DistributionFromXml(unitGaussian);
    const CMixtureDistribution mixture({{1, gaussian}, {3, gaussian}});
    EXPECT_EQ(mixture.GetComponents()[0].Weight, 0.25);
    EXPECT_EQ(mixture.GetComponents()[1].Weight, 0.75);
    EXPECT_INTERNAL_ERROR(CMixtureDistribution(CArray<CMixtureDistribution::CComponent>{}));
    // This constructor refuses a weight of 0, though a stored mixture may contain one.
    EXPECT_ERROR("InternalError MixtureDistribution 36", CMixtureDistribution::CComponent(0, gaussian));
    EXPECT_ERROR("InternalError MixtureDistribution 37", CMixtureDistribution::CComponent(1, nullptr));
    EXPECT_INTERNAL_ERROR(CMixtureDistribution().GetDimension());
}

// Compares the mixture with a sum made directly from its components. The engine works with floats,
// hence the tolerance of 1e-6; a mixture with a component that is not Gaussian takes the plain
// path in double precision and has to agree within 1e-12.
TEST(MixtureDistribution, TheEngineAgreesWithThePlainSumWithinSinglePrecision)
{
    const std::string wide = GaussianXml("0.5\t-1", "<Row Value=\"0.5\t0.1\"/><Row Value=\"0.1\t2\"/>", "0.15");
    const std::string narrow = GaussianXml("-2\t3", "<Row Value=\"4\t-1\"/><Row Value=\"-1\t3\"/>", "0.5");
    const std::string far = GaussianXml("9\t9", "<Row Value=\"1\t0\"/><Row Value=\"0\t1\"/>", "1");
    const CMixtureDistribution mixture({{0.3, DistributionFromXml(wide)}, {0.7, DistributionFromXml(narrow)}});
    // A component of weight 0 adds nothing, on the engine as on the plain path.
    const auto withZero = DistributionFromXml(mixtureXml({{"0.3", wide}, {"0.7", narrow}, {"0", far}}));
    // Replacing one Gaussian with a naive one is enough to keep this mixture off the engine.
    const auto plain =
        DistributionFromXml(mixtureXml({{"0.3", wide}, {"0.7", naiveXml("-2\t3", "4\t3", "-1")}, {"0", far}}));
    const CMixtureDistribution& plainMixture = dynamic_cast<const CMixtureDistribution&>(*plain);
    for (const std::vector<double>& point : {std::vector<double>{0, 0}, {0.5, -1}, {-2.25, 3.5}, {4, -6}, {0.125, 7}}) {
        const double expected = naiveMixture(mixture, point);
        // Relative for results larger than 1 in magnitude, absolute for smaller ones, so a log
        // density near 0 does not demand an impossible precision.
        const double tolerance = 1e-6 * std::max(1.0, std::abs(expected));
        EXPECT_NEAR(bothForms(mixture, point), expected, tolerance);
        EXPECT_NEAR(LogProbability(*withZero, point), expected, tolerance);
        EXPECT_NEAR(bothForms(plainMixture, point), naiveMixture(plainMixture, point), 1e-12);
    }
    const CMixtureDistribution one({{1, DistributionFromXml(unitGaussian)}});
    EXPECT_NEAR(LogProbability(one, {2}), -2, 1e-6);
    EXPECT_INTERNAL_ERROR(LogProbability(mixture, {1}));
    EXPECT_INTERNAL_ERROR(LogProbability(plainMixture, {1}));
}

namespace {

// A global, because the engines are created behind the manager and the test has no hold on them.
int fakeEngineCalls = 0;

// A GPU that a test selects after the evaluator was built: it counts the calls that reach it.
struct CCountingEngine : Lattix::CCpuMathEngine {
    // Reports itself as a CUDA engine, although the arithmetic is inherited from the CPU engine.
    void GetMathEngineInfo(Lattix::CMathEngineInfo& info) const override { info.Type = Lattix::TMathEngineType::Cuda; }
    void VectorSub(
        Lattix::CFloatHandle first, Lattix::CFloatHandle second, Lattix::CFloatHandle result, int count) override
    {
        // The base class still does the subtraction, so a misdirected call would give a correct
        // result and only the counter would tell.
        ++fakeEngineCalls;
        CCpuMathEngine::VectorSub(first, second, result, count);
    }
};

struct CCountingGpus : Lattix::IGpuMathEngineManager {
    int GetMathEngineCount() const override { return 1; }
    std::unique_ptr<Lattix::IMathEngine> CreateMathEngine(int, std::size_t, int) const override
    {
        return std::make_unique<CCountingEngine>();
    }
};

} // namespace

// Buffers belong to the engine that allocated them. A mixture built while the CPU engine was
// current must go on using it after a GPU is selected, or its handles would be passed to an engine
// that does not own them.
TEST(MixtureDistribution, TheEvaluatorKeepsTheEngineThatHoldsItsBuffers)
{
    const CMixtureDistribution mixture({{1, DistributionFromXml(unitGaussian)}});
    // Evaluated before the GPU exists, as the reference for the value computed after the switch.
    const double before = LogProbability(mixture, {2});
    Lattix::SetGpuDriver(
        []() -> std::unique_ptr<Lattix::IGpuMathEngineManager> { return std::make_unique<CCountingGpus>(); });
    CMathEngineOwner::SetUseCudaEngine(true);
    // Reset after the GPU is switched on, so that only calls made by the evaluation below are
    // counted.
    fakeEngineCalls = 0;
    const double after = LogProbability(mixture, {2});
    // Must be read while the GPU is still selected. Without this check a count of 0 could merely
    // mean that the fake was never in use.
    const bool gpuAnswered = &CMathEngineOwner::GetMathEngine() != &Lattix::GetDefaultCpuMathEngine();
    // The switch and the driver are shared by the whole process, so they are put back before the
    // expectations and later tests do not meet the fake.
    CMathEngineOwner::SetUseCudaEngine(false);
    Lattix::SetGpuDriver(nullptr);
    EXPECT_TRUE(gpuAnswered);
    EXPECT_EQ(fakeEngineCalls, 0);
    EXPECT_EQ(after, before);
}

// Create answers with a null pointer when even one component is not Gaussian, and the mixture then
// has to be summed the plain way.
TEST(MixtureDistribution, OnlyAGaussianMixtureGetsTheEvaluator)
{
    const auto gaussian = DistributionFromXml(unitGaussian);
    EXPECT_NE(CGaussianMixtureDistributionFastEstimator::Create(CMixtureDistribution({{1, gaussian}})), nullptr);
    const auto naive = DistributionFromXml(naiveXml("0", "1", "0"));
    EXPECT_EQ(
        CGaussianMixtureDistributionFastEstimator::Create(CMixtureDistribution({{1, gaussian}, {1, naive}})), nullptr);
    // The second mean has two coordinates and its matrix is 1 by 1. The last call also passes a
    // single number for two components.
    const CArray<CFloatVector> means{CFloatVector{0}, CFloatVector{0, 1}};
    const CArray<CFloatMatrix> matrices{CFloatMatrix(1, 1, 1.0), CFloatMatrix(1, 1, 1.0)};
    EXPECT_INTERNAL_ERROR(CGaussianMixtureDistributionFastEstimator(means, matrices, {0, 0}));
    EXPECT_INTERNAL_ERROR(CGaussianMixtureDistributionFastEstimator(means, matrices, {0}));
}

TEST(MixtureDistribution, StoredWeightsMustAddUpToOne)
{
    const std::string gaussian = unitGaussian;
    const auto loaded = DistributionFromXml(mixtureXml({{"0.5", gaussian}, {"0.5005", gaussian}}));
    // Skipping 29 bytes drops the class record of the Gaussian: the 27 characters of its name and
    // two more bytes. The second component refers to class 1, since the mixture itself is class 0.
    EXPECT_EQ(ToBytes(loaded),
        CBytes()
            .NewClass("Folion.MixtureDistribution")
            .Small(0)
            .Int(2)
            .Double(0.5)
            .NewClass("Folion.GaussianDistribution")
            .Raw(GaussianBytes(0, 1, 1).Get().substr(29))
            .Double(0.5005)
            .KnownClass(1)
            .Raw(GaussianBytes(0, 1, 1).Get().substr(29))
            .Get());
    EXPECT_EQ(ToXml(*DistributionFromBytes(ToBytes(loaded))), ToXml(*loaded));
    // Refused: a sum of 0.9, a negative weight even though the sum is 1, and a weight that is not
    // a number.
    for (const auto& weights :
        std::vector<std::pair<std::string, std::string>>{{"0.6", "0.3"}, {"-0.1", "1.1"}, {"x", "1"}}) {
        EXPECT_ERROR(
            XmlError, DistributionFromXml(mixtureXml({{weights.first, gaussian}, {weights.second, gaussian}})));
    }
    EXPECT_ERROR(XmlError, DistributionFromXml("<D ExternalName=\"Folion.MixtureDistribution\"/>"));
    // Each Replaced call changes one tag, the opening and then the closing one. The mixture still
    // loads, so the name of a component's element does not matter.
    const auto renamed = DistributionFromXml(Replaced(
        Replaced(mixtureXml({{"1", gaussian}}), "MixtureComponent>", "Other>"), "MixtureComponent>", "Other>"));
    EXPECT_EQ(renamed->GetDimension(), 1);

    const CBytes header = CBytes().NewClass("Folion.MixtureDistribution").Small(0);
    EXPECT_ERROR(
        BadArchive, DistributionFromBytes(CBytes(header).Int(1).Double(1.002).Raw(GaussianBytes(0, 1, 1).Get())));
    EXPECT_ERROR(BadArchive, DistributionFromBytes(CBytes(header).Int(-1)));
    // A zero where the distribution's class record would stand loads as a component without a
    // distribution; the error comes when the mixture is evaluated.
    EXPECT_INTERNAL_ERROR(LogProbability(*DistributionFromBytes(CBytes(header).Int(1).Double(1).Small(0)), {0}));
}

namespace {

// A mixture made in code, whose weights the constructor scales by 1 over their sum.
CPtr<const IProbabilityDistribution> mixtureOf(std::initializer_list<double> weights)
{
    CArray<CMixtureDistribution::CComponent> components;
    for (const double weight : weights) {
        // Made empty and then filled field by field, because the constructor that takes a weight
        // checks it, and the callers need weights such as -0.5 or NaN.
        CMixtureDistribution::CComponent& component = components.Add(CMixtureDistribution::CComponent());
        component.Weight = weight;
        component.Distribution = DistributionFromXml(unitGaussian);
    }
    return New<CMixtureDistribution>(components);
}

// What a failed read leaves behind: an object that holds the fields it read.
template<class Distribution>
CPtr<const IProbabilityDistribution> leftByAFailedRead(const std::string& bytes)
{
    // Serialize is called on an object the test already holds, so the object outlives the error.
    // The bytes therefore start at the version, without a class record.
    auto distribution = New<Distribution>();
    EXPECT_ERROR(BadArchive, LoadBytes(bytes, [&](CArchive& archive) { distribution->Serialize(archive); }));
    return distribution;
}

} // namespace

// Writing applies the same rules as reading, so an object that could not be loaded again is never
// stored. Such objects are obtained in three ways: default construction, a mixture with bad
// weights, and a read that failed halfway.
TEST(Distributions, AnInvalidGaussianOrMixtureIsNotWritten)
{
    // A one-dimensional Gaussian's fields, after its class name.
    const auto gaussianFields = [](double normalization) {
        return GaussianBytes(0, 1, normalization)
            .Get()
            .substr(CBytes().NewClass("Folion.GaussianDistribution").Get().size());
    };
    const CBytes gaussian = CBytes().Small(0);
    // The Gaussians are an empty one, then a matrix that is not square, one that does not fit the
    // mean, no dimensions, and factors of 0, -1 and NaN. In the last mixture the first Gaussian is
    // class 0, because no class record of the mixture comes before it.
    const CPtr<const IProbabilityDistribution> invalid[] = {
        New<CGaussianDistribution>(),
        leftByAFailedRead<CGaussianDistribution>(
            CBytes(gaussian).Doubles({0, 0}).Int(2).Int(3).Doubles({1, 0, 0, 0, 1, 0}).Double(1)),
        leftByAFailedRead<CGaussianDistribution>(
            CBytes(gaussian).Doubles({0}).Int(2).Int(2).Doubles({1, 0, 0, 1}).Double(1)),
        leftByAFailedRead<CGaussianDistribution>(CBytes(gaussian).Doubles({}).Int(0).Int(0).Doubles({}).Double(1)),
        leftByAFailedRead<CGaussianDistribution>(gaussianFields(0)),
        leftByAFailedRead<CGaussianDistribution>(gaussianFields(-1)),
        leftByAFailedRead<CGaussianDistribution>(gaussianFields(std::nan(""))),
        New<CMixtureDistribution>(),
        // A negative weight, though the sum is 1; weights of a sum 0, scaled to infinities; a NaN weight.
        mixtureOf({-0.5, 1.5}),
        mixtureOf({1, -1}),
        mixtureOf({std::nan(""), 1}),
        // Weights of a sum 1.002.
        leftByAFailedRead<CMixtureDistribution>(CBytes()
                                                    .Small(0)
                                                    .Int(2)
                                                    .Double(0.5)
                                                    .Raw(GaussianBytes(0, 1, 1).Get())
                                                    .Double(0.502)
                                                    .KnownClass(0)
                                                    .Raw(gaussianFields(1))),
    };
    for (std::size_t index = 0; index < std::size(invalid); ++index) {
        EXPECT_ERROR(BadArchive, ToBytes(invalid[index])) << index;
    }
}

// A bin includes its right bound: with bounds 0 and 1, the point 0 gives the first value and 1 the
// second. Points beyond the last bound fall into the last bin, and so does NaN, which compares
// false with each bound. The stored value is returned as it is.
TEST(DiscretizingDistribution, ReturnsTheStoredValueOfTheBin)
{
    const auto histogram = DistributionFromXml(discretizingXml("0\t1", "0.2\t0.5\t0.3"));
    EXPECT_EQ(histogram->GetDimension(), 1);
    for (const auto& entry :
        std::vector<std::pair<double, double>>{{-3, 0.2}, {0, 0.2}, {0.5, 0.5}, {1, 0.5}, {7, 0.3}, {NAN, 0.3}}) {
        const auto& x = std::get<0>(entry);
        const auto& expected = std::get<1>(entry);
        EXPECT_EQ(LogProbability(*histogram, {x}), expected) << x;
    }
    const float seven = 7;
    EXPECT_EQ(histogram->CalcLogProbability(&seven, 1), 0.3);
    EXPECT_INTERNAL_ERROR(LogProbability(*histogram, {0, 1}));
    // Without bounds there is one bin, which covers the whole line.
    EXPECT_EQ(LogProbability(*DistributionFromXml(discretizingXml("", "1")), {-1e300}), 1);

    const CBytes header = CBytes().NewClass("Folion.DiscretizingDistribution").Small(0);
    EXPECT_EQ(ToBytes(histogram), CBytes(header).Doubles({0, 1}).Doubles({0.2, 0.5, 0.3}).Get());
    // Refused: negative values, bounds that do not rise, a sum of 1.002, and one value for two
    // bins.
    for (const auto& entry : std::vector<std::pair<std::string, std::string>>{
             {"0", "-0.5\t-0.7"}, {"1\t1", "0.2\t0.5\t0.3"}, {"0", "0.5\t0.502"}, {"0", "1"}}) {
        const auto& bounds = std::get<0>(entry);
        const auto& probabilities = std::get<1>(entry);
        EXPECT_ERROR(XmlError, DistributionFromXml(discretizingXml(bounds, probabilities))) << bounds << probabilities;
    }
    EXPECT_ERROR(BadArchive, DistributionFromBytes(CBytes(header).Doubles({0}).Doubles({-0.5, -0.7})));
    EXPECT_ERROR(BadArchive, DistributionFromBytes(CBytes(header).Doubles({1, 1}).Doubles({0.2, 0.5, 0.3})));
}

// Factors take consecutive coordinates and their log densities are added. Of (1, 1, 5) the first
// factor gets (1, 1), which is 1 away from its mean (0, 1) and gives -0.5; the histogram gets 5,
// above its bound 0, and gives 0.75. The element name "Other" shows that factors are not
// recognized by name.
TEST(ProductOfDistributions, HandsEachFactorItsCoordinates)
{
    const auto product = DistributionFromXml("<D ExternalName=\"Folion.ProductOfDistributions\">"
        + renamed(naiveXml("0\t1", "1\t1", "0"), "Factor") + renamed(discretizingXml("0", "0.25\t0.75"), "Other")
        + "</D>");
    EXPECT_EQ(product->GetDimension(), 3);
    EXPECT_EQ(bothForms(*product, {1, 1, 5}), -0.5 + 0.75);
    EXPECT_INTERNAL_ERROR(LogProbability(*product, {1, 1}));
    EXPECT_EQ(ToXml(*DistributionFromBytes(ToBytes(product))), ToXml(*product));

    // A product without factors has no coordinates to read, so a null point is fine, and the empty
    // sum is 0.
    const auto empty = DistributionFromXml("<D ExternalName=\"Folion.ProductOfDistributions\"/>");
    EXPECT_EQ(empty->CalcLogProbability(static_cast<const double*>(nullptr), 0), 0);
    const CBytes header = CBytes().NewClass("Folion.ProductOfDistributions").Small(0);
    EXPECT_ERROR(BadArchive, DistributionFromBytes(CBytes(header).Int(-1)));
    EXPECT_ERROR(BadArchive, DistributionFromBytes(CBytes(header).Int(1).NewClass("Folion.BinaryLogisticRegression")));
    // As with a mixture, an absent factor is noticed on evaluation and not on loading.
    EXPECT_INTERNAL_ERROR(LogProbability(*DistributionFromBytes(CBytes(header).Int(1).Small(0)), {}));

    // Each factor has the largest int as its dimension. The product loads, but adding the two
    // would overflow, so GetDimension reports an error instead of a wrapped number.
    const std::string huge = renamed(uniformXml("2147483647", "1"), "Factor");
    const auto vast = DistributionFromXml("<D ExternalName=\"Folion.ProductOfDistributions\">" + huge + huge + "</D>");
    EXPECT_INTERNAL_ERROR(vast->GetDimension());
}

// The threshold is the density itself, so the result is log(0.25) at each point. Neither the
// coordinates nor their count are looked at: one coordinate is accepted for dimension 2, and so is
// a null pointer with a count of 5.
TEST(UniformDistribution, IsTheSameEverywhereOnceValid)
{
    const auto uniform = DistributionFromXml(uniformXml("2", "0.25"));
    EXPECT_EQ(uniform->GetDimension(), 2);
    EXPECT_EQ(LogProbability(*uniform, {7}), std::log(0.25));
    EXPECT_EQ(uniform->CalcLogProbability(static_cast<const float*>(nullptr), 5), std::log(0.25));
    EXPECT_EQ(ToBytes(uniform), CBytes().NewClass("Folion.UniformDistribution").Small(0).Int(2).Double(0.25).Get());

    // Dimension and threshold must both be positive, and one check covers the two. A default
    // object meets neither condition and fails on first use.
    EXPECT_ERROR("InternalError UniformDistribution 65", CUniformDistribution(2, 0));
    EXPECT_ERROR("InternalError UniformDistribution 65", CUniformDistribution(0, 1));
    EXPECT_INTERNAL_ERROR(CUniformDistribution().GetDimension());
    EXPECT_INTERNAL_ERROR(LogProbability(CUniformDistribution(), {}));
    for (const auto& entry :
        std::vector<std::pair<std::string, std::string>>{{"2", "0"}, {"0", "1"}, {"two", "1"}, {"2", "x"}}) {
        const auto& dimension = std::get<0>(entry);
        const auto& threshold = std::get<1>(entry);
        EXPECT_ERROR(XmlError, DistributionFromXml(uniformXml(dimension, threshold)));
    }
    EXPECT_ERROR(
        BadArchive, DistributionFromBytes(CBytes().NewClass("Folion.UniformDistribution").Small(0).Int(2).Double(0)));
}

} // namespace Testing
