/*
 * Tests the support vector and relevance vector classifiers on a model small enough to work out by
 * hand: two features, the unit vectors as support vectors, and the weights 2 and -1. The helpers
 * describe it both as an object and as archive bytes written field by field, so a stored model can
 * be compared with the bytes, and the bytes can be loaded and evaluated. The XML tests take the
 * text of a good model and damage a piece of it. Two tests repeat the evaluation in a list of
 * floating-point modes, where the last bits of a float decide the answer.
 */
#include "FloatingPointModes.h"
#include "KernelMachines/KernelFunctionsImpl.h"
#include "KernelMachines/RVMBinaryClassifier.h"
#include "KernelMachines/SVMBinaryClassifier.h"
#include "ModelSupport.h"

#include <cmath>
#include <limits>

namespace Testing {

namespace {

using TKernelType = Lattix::CSvmKernel::TKernelType;

const CClassificationTarget yes(L"Yes");
// The same name, inverted, so that the two targets exclude each other; a pair of equal targets is
// refused by the tests below.
const CClassificationTarget no(L"Yes", true);
const CFeaturesSet features{L"A", L"B"};
// Under a linear kernel the rows (1, 0) and (0, 1) give back a and b, so the weights alone shape
// the sum. The array is a temporary that dies at the end of this declaration, so its pointer is
// good only while the constructor runs.
const CFloatMatrix identity(2, 2, std::array{1.0, 0.0, 0.0, 1.0}.data());

// The kernel sum is 2a - b, and m = (2a - b - 0.5) x 2 - 1.
CPtr<CSVMBinaryClassifier> makeSvm(const CFloatVector& weights = {2, -1}, const CClassificationTarget& negative = no)
{
    const auto linear = New<CKernelFunctionLattixProxy>(TKernelType::Linear, 0, 0, 0);
    return New<CSVMBinaryClassifier>(
        MakeParams(L"Model", features), yes, negative, linear, identity, weights, 0.5, 2, -1);
}

// A braced list leaves T at its default, so plain calls test doubles and answers<char> picks
// another container. The result holds the chosen index, then the qualities of targets 0 and 1,
// where 1024 stands for certainty. Both qualities are cut down to whole units separately, so they
// may add up to 1023, as 386 and 637 do.
template<class T = double>
std::vector<int> answers(const IClassifier& model, const std::vector<T>& values)
{
    const CObjectFeatures object = MakeFeatures(features, values);
    return {model.Classify(object), model.EstimateProbability(object, 0).Units(),
        model.EstimateProbability(object, 1).Units()};
}

const CBytes linearKernel =
    CBytes().NewClass("Folion.KernelFunctionLTXProxy").Small(0).Small(1).Int(0).Double(0).Double(0);

// The part that both machines store alike: the kernel, the two dimensions, the matrix and the
// weights. A single weight gives bytes that can be read but do not match the two vectors.
CBytes vectorsBytes(std::initializer_list<double> weights = {2, -1})
{
    return CBytes().Raw(linearKernel.Get()).Int(2).Int(2).Doubles({1, 0, 0, 1}).Doubles(weights);
}

// Writes the vectors itself instead of calling vectorsBytes, because here the kernel can be
// replaced as well. The three doubles at the end are rho, scale and shift, in that order.
CBytes svmBytes(std::initializer_list<double> weights = {2, -1}, int version = 1, const CBytes& kernel = linearKernel)
{
    const CBytes vectors = CBytes().Raw(kernel.Get()).Int(2).Int(2).Doubles({1, 0, 0, 1}).Doubles(weights);
    return CBytes()
        .NewClass("Folion.SVMBinaryClassifier")
        .Small(version)
        .Params("Model", {"A", "B"})
        .Target("Yes")
        .Target("Yes", true)
        .Raw(vectors.Get())
        .Double(0.5)
        .Double(2)
        .Double(-1);
}

CBytes rvmBytes(const CBytes& vectors = vectorsBytes())
{
    return CBytes()
        .NewClass("Folion.RVMBinaryClassifier")
        .Small(1)
        .Params("Model", {"A", "B"})
        .Target("Yes")
        .Target("Yes", true)
        .Raw(vectors.Get());
}

// The integer targets of version 0, which the classifier's name reads as "true" and "false".
CBytes oldHead(std::string_view className)
{
    const CBytes oldTrue = CBytes().Small(0).Int(1).Int(0b10).Byte(0).String("true");
    const CBytes oldFalse = CBytes().Small(0).Int(1).Int(0b01).Byte(0).String("false");
    // Stops after the targets, so the caller appends the vectors and, for the support vector
    // machine, rho, scale and shift.
    return CBytes()
        .NewClass(className)
        .Small(0)
        .Params("HieroglyphsFast", {"A", "B"})
        .Raw(oldTrue.Get())
        .Raw(oldFalse.Get());
}

} // namespace

TEST(SupportVectorMachine, MapsTheDecisionValueThroughScaleAndShift)
{
    const auto model = makeSvm();
    // m = (1 - 0.5) x 2 - 1 = 0, and the tie goes to target 0.
    EXPECT_EQ(answers(*model, {0.5, 0}), std::vector({0, 512, 512}));
    // m = (0.75 - 0.5) x 2 - 1 = -0.5. A negative m picks target 1, whose quality is 1 / (1 +
    // e^-0.5) x 1024 = 637.4, cut to 637.
    EXPECT_EQ(answers(*model, {0.5, 0.25}), std::vector({1, 386, 637}));
    EXPECT_EQ(answers(*model, {0.5, -0.125}), std::vector({0, 575, 448}));
    // m is -802 here and 1198 in the next check. e^802 does not fit into a double, yet the
    // qualities must come out as 0 and 1024 and not as NaN.
    EXPECT_EQ(answers(*model, {0, 400}), std::vector({1, 0, 1024}));
    EXPECT_EQ(answers(*model, {300, 0}), std::vector({0, 1024, 0}));
    EXPECT_EQ(model->GetTargetIndexAssociatedWith(L"Yes"), model->GetPositiveTargetIndex());
    // A NaN is not below 0, so it ends at target 0 as the tie does.
    EXPECT_EQ(model->Classify(MakeFeatures(features, {NAN, 0})), 0);

    // Refused in turn: a container of another type, the right features in the wrong order, and an
    // index past the two targets.
    EXPECT_INTERNAL_ERROR(answers<char>(*model, {0, 0}));
    EXPECT_INTERNAL_ERROR(model->Classify(MakeFeatures({L"B", L"A"}, {0, 0})));
    EXPECT_INTERNAL_ERROR(model->EstimateProbability(MakeFeatures(features, {0, 0}), 2));
}

// The least float of a support vector is 0 where the host reads subnormal operands as zeros, when the kernel of doubles
// widens it, or flushes subnormal results, when the row is narrowed. Against 0, with gamma 1e89, that float gives k =
// exp(-1e89 x 2^-298) = 0.8217 and the quality of target 0 e^k / (1 + e^k) = 0.6946 x 1024 = 711; read as 0 it gives k
// = 1 and e / (1 + e) x 1024 = 748.
TEST(SupportVectorMachine, TakesTheRadialKernelInTheHostsFloatingPointMode)
{
    const auto radial = New<CKernelFunctionLattixProxy>(TKernelType::RBF, 0, 1e89, 0);
    // 2^-149 is subnormal only as a float; as a double it is an ordinary number, and so is its
    // square.
    const double least = std::numeric_limits<float>::denorm_min();
    // One vector with weight 1, rho 0, scale 1 and shift 0 makes the decision value equal to the
    // kernel value.
    const auto model = New<CSVMBinaryClassifier>(MakeParams(L"Model", features), yes, no, radial,
        CFloatMatrix(1, 2, std::array{least, 0.0}.data()), CFloatVector{1}, 0, 1, 0);
    ForEachFloatingPointMode([&](const CFloatingPointMode& mode) {
        // Either flag alone is enough to lose the float, so the test asks only whether some flag
        // is set.
        const int expected = mode.Flags != 0 ? 748 : 711;
        EXPECT_EQ(model->EstimateProbability(MakeFeatures(features, {0, 0}), 0).Units(), expected) << mode.Name;
    });
}

// A support vector of 0.1 narrows to 0.100000001490116 where the host rounds to nearest or upward, and to
// 0.0999999940395355 where it rounds downward or toward zero. With weight 1e8 and rho 1e7 the linear kernel against
// (1, 0) gives the scores 0.149011612 and -0.596046448, and the qualities of target 0 550 and 363. The radial kernel
// against (0, 0) squares the float in single precision, exactly 0.0100000007078052 rounded up or the float below
// 0.00999999880790717, 0.00999999791383743, and with rho 99004983 gives the scores 0.3048 and 0.5815, and 589 and 656.
TEST(SupportVectorMachine, NarrowsItsVectorsInTheCallersFloatingPointMode)
{
    // The weight magnifies the rounding: the two floats nearest to 0.1 differ by 7.45e-9, which
    // times 1e8 moves the score by 0.745. Rho takes away the bulk of the sum, so that the score
    // stays near 0, where the quality is sensitive.
    const auto makeModel = [](const IKernelFunction* kernel, double rho) {
        return New<CSVMBinaryClassifier>(MakeParams(L"Model", features), yes, no, kernel,
            CFloatMatrix(1, 2, std::array{0.1, 0.0}.data()), CFloatVector{1e8}, rho, 1, 0);
    };
    const auto linear = [&] { return makeModel(New<CKernelFunctionLattixProxy>(TKernelType::Linear, 0, 0, 0), 1e7); };
    // Here rho is e^-0.01 x 1e8 = 99004983.4 without its fraction.
    const auto radial = [&] { return makeModel(New<CRadialBasisFunction>(1.0), 99004983); };
    const CObjectFeatures one = MakeFeatures(features, {1, 0});
    const CObjectFeatures zero = MakeFeatures(features, {0, 0});
    // Made before the modes change, these two show that the mode at the time of the evaluation
    // counts, not the one at construction.
    const auto linearByDefault = linear();
    const auto radialByDefault = radial();
    ForEachFloatingPointMode([&](const CFloatingPointMode& mode) {
        // 0.1 is positive, so rounding toward zero gives the same float as rounding downward.
        const bool roundsDown = mode.Rounding == FE_DOWNWARD || mode.Rounding == FE_TOWARDZERO;
        const int radialQuality = radialByDefault->EstimateProbability(zero, 0).Units();
        EXPECT_EQ(linearByDefault->EstimateProbability(one, 0).Units(), roundsDown ? 363 : 550) << mode.Name;
        EXPECT_EQ(radialQuality, roundsDown ? 656 : 589) << mode.Name;
        // Made in the mode, the machines answer as the ones made before, in the mode and back in the default one.
        const auto linearInMode = linear();
        const auto radialInMode = radial();
        EXPECT_EQ(linearInMode->EstimateProbability(one, 0).Units(), roundsDown ? 363 : 550) << mode.Name;
        EXPECT_EQ(radialInMode->EstimateProbability(zero, 0).Units(), radialQuality) << mode.Name;
        // Holds the default mode until the end of the lambda. A machine made while rounding
        // downward must now answer 550 and not 363, so it may not keep a value narrowed under the
        // earlier mode.
        const CFloatingPointModeScope byDefault(FloatingPointModes[0]);
        EXPECT_EQ(linearInMode->EstimateProbability(one, 0).Units(), 550) << mode.Name;
        EXPECT_EQ(radialInMode->EstimateProbability(zero, 0).Units(), 589) << mode.Name;
    });
}

TEST(SupportVectorMachine, IsValidWithoutSupportVectorsButCannotBeEvaluated)
{
    std::string xml = ToXml(*makeSvm());
    // Both rows and both weights have to go: the number of weights must match the number of
    // vectors, and 0 matches 0.
    xml = Replaced(xml, R"(<Row Value="1&#09;0&#09;" />)", "");
    xml = Replaced(xml, R"(<Row Value="0&#09;1&#09;" />)", "");
    const auto model =
        ClassifierFromXml(Replaced(xml, R"(<Weights Value="2&#09;-1&#09;" />)", R"(<Weights Value="" />)"));
    // The empty machine also survives a trip through the archive; only the evaluation below is an
    // error.
    EXPECT_EQ(ToBytes(FromBytes<CPtr<IClassifier>>(ToBytes(model))), ToBytes(model));
    EXPECT_INTERNAL_ERROR(model->Classify(MakeFeatures(features, {0, 0})));
}

TEST(SupportVectorMachine, RefusesMismatchedWeightsAndOverlappingTargets)
{
    // One weight for two vectors, then two equal targets. The same faults are an internal error in
    // the constructor, BadArchive from bytes and XmlError from XML, so the caller can tell where
    // the bad model came from.
    EXPECT_INTERNAL_ERROR(makeSvm({2}));
    EXPECT_INTERNAL_ERROR(makeSvm({2, -1}, yes));
    EXPECT_ERROR(BadArchive, FromBytes<CPtr<IClassifier>>(svmBytes({2})));
    const std::string xml = ToXml(*makeSvm());
    EXPECT_ERROR(XmlError, ClassifierFromXml(Replaced(xml, "-1&#09;\" />", "\" />")));
    EXPECT_ERROR(XmlError, ClassifierFromXml(Replaced(xml, "IsInverted=\"true\"", "IsInverted=\"false\"")));
}

TEST(SupportVectorMachine, EveryArchiveVersionIsRead)
{
    EXPECT_EQ(ToBytes(makeSvm()), svmBytes().Get());
    EXPECT_EQ(ToBytes(FromBytes<CPtr<IClassifier>>(svmBytes())), svmBytes().Get());
    // Version 0 differs in the targets only; the vectors, rho, scale and shift follow as in
    // version 1, so the answers are those of makeSvm.
    const auto old = FromBytes<CPtr<IClassifier>>(
        oldHead("Folion.SVMBinaryClassifier").Raw(vectorsBytes().Get()).Double(0.5).Double(2).Double(-1));
    CClassificationTargets targets;
    old->GetTargets(targets);
    EXPECT_EQ(targets, CClassificationTargets({CClassificationTarget(L"false"), CClassificationTarget(L"true")}));
    EXPECT_EQ(answers(*old, {0.5, 0.25}), std::vector({1, 386, 637}));

    // An object of features values stands where a kernel is expected.
    const CBytes wrongKernel = CBytes().NewClass("Folion.DoubleSimpleFeaturesValues").Int(0);
    // Versions -1 and 2 lie just outside the readable range of 0 to 1.
    for (const CBytes& bytes : {svmBytes({2, -1}, -1), svmBytes({2, -1}, 2), svmBytes({2, -1}, 1, wrongKernel)}) {
        EXPECT_ERROR(BadArchive, FromBytes<CPtr<IClassifier>>(bytes));
    }
}

TEST(SupportVectorMachine, DamagedXmlIsRefused)
{
    const std::string xml = ToXml(*makeSvm());
    // The damages cover a missing version, a version below 0, renamed and thus missing elements,
    // absent or unreadable numbers, rows of one column or none instead of two, and an unknown
    // kernel type.
    const std::pair<const char*, const char*> damages[] = {{"Version=\"1\"", ""}, {"Version=\"1\"", "Version=\"-1\""},
        {"<PositiveTarget", "<Other"}, {"<KernelFunction", "<Other"}, {"<Weights", "<Other"}, {"Rho=\"0.5\"", ""},
        {"Scale=\"2\"", "Scale=\"x\""}, {"Shift=\"-1\"", ""}, {"2&#09;-1", "2&#09;one"},
        {"0&#09;1&#09;", "0&#09;1e&#09;"}, {"0&#09;1&#09;", "0&#09;"},
        {"<Row Value=\"1&#09;0&#09;\" />", "<Row Value=\"\" />"}, {"KernelType=\"Linear\"", "KernelType=\"Cubic\""}};
    for (const auto& damage : damages) {
        EXPECT_ERROR(XmlError, ClassifierFromXml(Replaced(xml, damage.first, damage.second))) << damage.first;
    }
    // This element encloses the rows, so its opening and closing tags must both be renamed for the
    // text to stay well formed.
    EXPECT_ERROR(XmlError, ClassifierFromXml(ReplacedEverywhere(xml, "SupportVectors", "Other")));
    // The undamaged text loads and is written back unchanged, so the errors above come from the
    // damages.
    EXPECT_EQ(ToXml(*ClassifierFromXml(xml)), xml);
}

TEST(RelevanceVectorMachine, TakesTheKernelSumForTheLogOdds)
{
    const auto model = FromBytes<CPtr<IClassifier>>(rvmBytes());
    // d = 2a - b.
    EXPECT_EQ(answers(*model, {0, 0}), std::vector({0, 512, 512}));
    // d = 0.5 picks target 1: the sign works the other way round from the support vector machine,
    // where a positive value means target 0. A tie still goes to target 0.
    EXPECT_EQ(answers(*model, {0, -0.5}), std::vector({1, 386, 637}));
    EXPECT_EQ(answers(*model, {0.125, 0}), std::vector({1, 448, 575}));
    EXPECT_EQ(answers(*model, {-400, 0}), std::vector({0, 1024, 0}));
    EXPECT_EQ(ToBytes(model), rvmBytes().Get());
    EXPECT_EQ(ToXml(*ClassifierFromXml(ToXml(*model))), ToXml(*model));
    EXPECT_EQ(answers(*FromBytes<CPtr<IClassifier>>(oldHead("Folion.RVMBinaryClassifier").Raw(vectorsBytes().Get())),
                  {0.125, 0}),
        std::vector({1, 448, 575}));

    EXPECT_INTERNAL_ERROR(answers<unsigned char>(*model, {0, 0}));
    EXPECT_INTERNAL_ERROR(model->EstimateProbability(MakeFeatures(features, {0, 0}), -1));
}

TEST(RelevanceVectorMachine, NeedsAKernelAndVectors)
{
    // The sizes agree at zero, and still this machine refuses to load, while the support vector
    // machine accepts having no vectors.
    const CBytes empty = CBytes().Raw(linearKernel.Get()).Int(0).Int(0).Int(0).Int(0);
    // The leading zero is a null kernel; the vectors and weights after it are in order.
    const CBytes noKernel = CBytes().Small(0).Int(2).Int(2).Doubles({1, 0, 0, 1}).Doubles({2, -1});
    for (const CBytes& vectors : {empty, noKernel, vectorsBytes({2})}) {
        EXPECT_ERROR(BadArchive, FromBytes<CPtr<IClassifier>>(rvmBytes(vectors)));
    }
    const std::string xml = ToXml(*FromBytes<CPtr<IClassifier>>(rvmBytes()));
    std::string withoutRows = Replaced(xml, R"(<Row Value="1&#09;0&#09;" />)", "");
    withoutRows = Replaced(withoutRows, R"(<Row Value="0&#09;1&#09;" />)", "");
    const std::pair<const char*, const char*> damages[] = {{"Version=\"1\"", ""}, {"<NegativeTarget", "<Other"},
        {"<KernelFunction", "<Other"}, {"<Weights", "<Other"}, {"2&#09;-1", "2&#09;x"}};
    for (const auto& damage : damages) {
        EXPECT_ERROR(XmlError, ClassifierFromXml(Replaced(xml, damage.first, damage.second))) << damage.first;
    }
    // With the rows and weights both gone the counts agree again, so the lack of vectors itself is
    // the error in XML too.
    EXPECT_ERROR(XmlError, ClassifierFromXml(Replaced(withoutRows, R"(2&#09;-1&#09;)", "")));
}

TEST(KernelMachines, ABodyLoadsIntoAModelThatHasItsTargets)
{
    const CPtr<CKernelMachine> models[] = {
        makeSvm(), CheckCast<CKernelMachine>(FromBytes<CPtr<IClassifier>>(rvmBytes()))};
    // A body starts with the version and leaves out the class name, the parameters and the
    // targets, which the model must already have.
    const CBytes bodies[] = {CBytes().Small(1).Raw(vectorsBytes().Get()).Double(0.5).Double(2).Double(-1),
        CBytes().Small(1).Raw(vectorsBytes().Get())};
    for (int index = 0; index < 2; ++index) {
        const CKernelMachine& original = *models[index];
        const std::string body = bodies[index];
        // SerializeBody serves both reading and writing and so is not const; the archive here only
        // stores, which is why the cast is acceptable.
        EXPECT_EQ(
            StoreBytes([&](CArchive& archive) { const_cast<CKernelMachine&>(original).SerializeBody(archive); }), body);
        const CXmlText xml;
        CXMLElement root = xml.Root();
        original.StoreBody(root);
        std::string oldBody = body;
        // The first byte is the version. Without the targets the bodies of versions 0 and 1 are
        // laid out alike, so changing this byte is enough to make an old one.
        oldBody[0] = 0;

        const std::function<void(ITwoClassesClassifier&)> loaders[] = {[&](auto& model) { model.LoadBody(root); },
            [&](auto& model) { LoadBytes(body, [&](CArchive& archive) { model.SerializeBody(archive); }); },
            [&](auto& model) { LoadBytes(oldBody, [&](CArchive& archive) { model.SerializeBody(archive); }); }};
        for (const auto& load : loaders) {
            const auto model = CreateObject<CKernelMachine>(GetObjectClassName(original));
            // SetTargets takes two equal targets without complaint; the load that follows must end
            // in an error.
            model->SetTargets(yes, yes);
            EXPECT_NE(ErrorOf([&] { load(*model); }), "");
            model->SetTargets(yes, no);
            model->SetParams(original.GetParams());
            // The same object is loaded again after the failure, so a refused load must leave it
            // usable.
            load(*model);
            // A body of version 0 ends up here as well, and the model is stored in the current
            // version.
            EXPECT_EQ(ToBytes(model), ToBytes(models[index]));
        }
    }
}

} // namespace Testing
