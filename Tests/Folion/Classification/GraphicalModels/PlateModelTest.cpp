/*
 * Checks a graphical model in which some variables stand once and others are repeated in each
 * plate instance, from the numbering of variables up to inference and storage. The helpers build a
 * two-variable model small enough to work out by hand, and the expected marginals are written as
 * that arithmetic. A model is used in a fixed order: domain and tables are set,
 * SetPlateInstancesCount unrolls them and makes the engine, then evidence goes in and marginals
 * come out. Tests that break this order expect an internal error. The stored forms hold the model
 * without its engine or evidence.
 */
#include "ModelSupport.h"

#include <Folion/GraphicalModels/PlateModel.h>

#include <cmath>

namespace Testing {

namespace {

// Gives fixed log-densities, one per parent state, through a counter of the calls.
class CFixedDistribution : public IProbabilityDistribution {
public:
    explicit CFixedDistribution(double logProbability) : logProbability(logProbability) {}

    double CalcLogProbability(const float*, int) const override { return logProbability; }
    double CalcLogProbability(const double*, int size) const override
    {
        // Both ways to soft evidence, from a raw point and from named features, must hand over two
        // values here.
        Require(size == 2, "two features, not {}", size);
        return logProbability;
    }
    int GetDimension() const override { return 2; }
    void Serialize(CArchive&) override {}

protected:
    void DoStore(CXMLElement&) const override {}
    void DoLoad(const CXMLElement&) override {}

private:
    double logProbability;
};

// The position in the list is the parent's state: {log 0.2, log 0.6} gives density 0.2 under state
// 0 and 0.6 under state 1. An empty list yields an empty array, which one test needs to provoke a
// refusal.
CArray<CPtr<const IProbabilityDistribution>> fixedDistributions(std::initializer_list<double> logProbabilities)
{
    CArray<CPtr<const IProbabilityDistribution>> distributions;
    for (const double logProbability : logProbabilities) {
        distributions.Add(New<CFixedDistribution>(logProbability));
    }
    return distributions;
}

// The order counts: evidence whose set has the same two names reversed is refused.
const CFeaturesSet features{L"First", L"Second"};

// A out of the plate with P(A) = (0.4, 0.6); B in the plate with P(B = 0 | A) = (0.9, 0.2); a virtual child of B.
CPlateModel makeModel(const CArray<int>& constraints = {})
{
    CPlateModel model;
    model.GetParamsRW() = MakeParams(L"Model", features);
    // Out-of-plate variables are numbered before plate ones, so A is index 0 and B is index 1
    // wherever tables and constraints name a variable. The constraint list {1} therefore names B,
    // and the tests expect it to hold B at b1 in every instance.
    model.SetDomain(CPlateModelDomain(
        {CHiddenVariableInfo(L"A", {L"a0", L"a1"})}, {CHiddenVariableInfo(L"B", {L"b0", L"b1"})}, constraints));
    // The parent's state runs fastest: an entry's position is B's state times 2 plus A's state. So
    // 0.1 at position 2 is P(B = 1 | A = 0), and it sums to 1 with 0.9 at position 0. B's table
    // comes first, which leaves A's at position 1, the one a later test deletes.
    model.GetTabularCPDsRW() = {CTabularConditionalProbabilityDistribution(1, {0}, {0.9, 0.2, 0.1, 0.8}),
        CTabularConditionalProbabilityDistribution(0, {}, {0.4, 0.6})};
    // The first argument is the index of the parent, B. Densities 0.2 and 0.6 are scaled to sum to
    // 1, hence the weights 0.25 and 0.75 in the evidence tests.
    model.GetVirtualChildCPDsRW() = {
        CVirtualChildConditionalProbabilityDistribution(1, fixedDistributions({std::log(0.2), std::log(0.6)}))};
    return model;
}

std::vector<double> marginalOf(CPlateModel& model, const wchar_t* variable, int instance)
{
    const CFloatVector marginal = model.GetMarginalDistribution(variable, instance);
    return {marginal.begin(), marginal.end()};
}

void expectNear(const std::vector<double>& actual, const std::vector<double>& expected)
{
    // A failed ASSERT leaves this helper but not the calling test; that is enough to keep the loop
    // from reading past the shorter vector.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t state = 0; state < actual.size(); ++state) {
        EXPECT_NEAR(actual[state], expected[state], 1e-12) << "state " << state;
    }
}

} // namespace

// With 2 out-of-plate and 3 plate variables, an out-of-plate id is the index itself and a plate id
// is index + 2 + 3 * instance. Index 2 thus has id 4 in instance 0 and 7 in instance 1, while ids
// 2 and 3 stay unused. Code that needs an id must ask GetVariableId and not assume that ids are
// dense.
TEST(PlateModelDomain, IdsSkipTheOutOfPlateCount)
{
    const auto variable = [](const wchar_t* name) { return CHiddenVariableInfo(name, {L"0", L"1"}); };
    // O1 stands in both lists; the lookup by name below settles on the out-of-plate one, index 1,
    // and not on index 4.
    CPlateModelDomain domain(
        {variable(L"O0"), variable(L"O1")}, {variable(L"P0"), variable(L"P1"), variable(L"O1")}, {});
    domain.SetPlateInstancesCount(2);
    const int expected[5][2] = {{0, 0}, {1, 1}, {4, 7}, {5, 8}, {6, 9}};
    for (int index = 0; index < 5; ++index) {
        for (int instance = 0; instance < 2; ++instance) {
            EXPECT_EQ(domain.GetVariableId(index, instance), expected[index][instance]);
        }
    }
    // The instance is checked even for an out-of-plate variable, whose id does not depend on it.
    EXPECT_INTERNAL_ERROR(domain.GetVariableId(0, 5));
    EXPECT_INTERNAL_ERROR(domain.GetVariableId(5, 0));
    // Ids are appended: the -1 stays, index 3 adds one id per instance, 5 and 8, and the
    // out-of-plate index 1 adds its single id once.
    CArray<int> ids{-1};
    domain.GetVariableIds(3, ids);
    domain.GetVariableIds(1, ids);
    EXPECT_EQ(ids, (CArray<int>{-1, 5, 8, 1}));
    EXPECT_EQ(domain.GetVariableIndex(L"O1"), 1);
    // Names are matched with regard to case. An unknown variable gives NotFound, whereas an
    // unknown state name is an internal error.
    EXPECT_EQ(domain.GetVariableIndex(L"o1"), NotFound);
    EXPECT_INTERNAL_ERROR(domain.GetVariableInfo(0).GetStateName(2));
    EXPECT_INTERNAL_ERROR(domain.GetVariableInfo(0).GetStateByName(L"2"));

    const CPlateModelDomain plateOnly({}, {variable(L"P0"), variable(L"P1")}, {});
    CPlateModelDomain copy = plateOnly;
    copy.SetPlateInstancesCount(3);
    // Without out-of-plate variables the id is index + 2 * instance, here 1 + 2 * 2.
    EXPECT_EQ(copy.GetVariableId(1, 2), 5);
    // Copy construction starts again at one instance, though its source has 3.
    EXPECT_EQ(CPlateModelDomain(copy).GetPlatesCount(), 1);
    // Assignment differs from construction: the target keeps its own 3 instances and does not take
    // the 2 of the source.
    copy = domain;
    EXPECT_EQ(copy.GetPlatesCount(), 3);
    EXPECT_INTERNAL_ERROR(copy.SetPlateInstancesCount(0));
}

// A state name ends at a semicolon followed by a space, so x;y stays whole. Spaces around a name
// are cut and the empty last piece is dropped. The variable elements may have any name, and their
// versions 0 and 3 both load.
TEST(PlateModelDomain, XmlCutsNamesAndChecksVersions)
{
    const CXmlText xml(R"(<Domain Version="1" Constraints=" 2  0">
        <OutOfPlateVariables><Any Version="0" Name="A" StatesNames=" x;y; z ;  w; " /></OutOfPlateVariables>
        <PlateVariables><Variable Version="3" Name="B" StatesNames="" /></PlateVariables></Domain>)");
    CPlateModelDomain domain;
    domain.Load(xml.Root());
    const CHiddenVariableInfo& a = domain.GetVariableInfo(0);
    ASSERT_EQ(a.GetStatesCount(), 3);
    EXPECT_EQ(a.GetStateName(0), L"x;y");
    EXPECT_EQ(a.GetStateName(1), L"z");
    EXPECT_EQ(a.GetStateName(2), L"w");
    EXPECT_EQ(domain.GetVariableInfo(1).GetStatesCount(), 0);
    // Constraints keep their written order and are not compared with the variables at this point:
    // index 2 loads although the domain has just 0 and 1. Unrolling is where such an index is
    // refused.
    EXPECT_EQ(domain.GetConstraints(), (CArray<int>{2, 0}));

    const auto loadError = [](const std::string& text) {
        return ErrorOf([&] { CPlateModelDomain().Load(CXmlText(text).Root()); });
    };
    const std::string variables = "<OutOfPlateVariables/><PlateVariables/>";
    // Version 0 loads without a Constraints attribute; version 1 does not.
    EXPECT_EQ(loadError("<D Version='0'>" + variables + "</D>"), "");
    EXPECT_EQ(loadError("<D Version='1'>" + variables + "</D>"), XmlError);
    EXPECT_EQ(loadError("<D Version='1' Constraints='1 x'>" + variables + "</D>"), XmlError);
    // Numbers are parted by spaces, and a tab is refused. It is written as a character reference
    // because an XML parser turns a literal tab in an attribute into a space.
    EXPECT_EQ(loadError("<D Version='1' Constraints='1&#9;2'>" + variables + "</D>"), XmlError);
    EXPECT_EQ(loadError("<D Version='1' Constraints=''><OutOfPlateVariables/></D>"), XmlError);
    // A negative domain version, or a variable without a version, ends in an internal error and
    // not in XmlError as missing pieces do, so a caller that handles one kind does not cover the
    // other.
    EXPECT_THAT(loadError("<D Version='-1' Constraints=''>" + variables + "</D>"), testing::StartsWith("Internal"));
    EXPECT_THAT(loadError("<D Version='0'><OutOfPlateVariables><V Name='A' StatesNames='' /></OutOfPlateVariables>"
                          "<PlateVariables/></D>"),
        testing::StartsWith("Internal"));
    EXPECT_EQ(loadError("<D Version='0'><OutOfPlateVariables><V Version='0' StatesNames='' /></OutOfPlateVariables>"
                        "<PlateVariables/></D>"),
        XmlError);
}

// Names are joined by a semicolon and a space and cut at the same pair, with empty pieces dropped.
// A state is known by its position, so dropping one shifts those after it: in the case a, empty,
// b, the name b is written as state 2 and comes back as state 1.
TEST(PlateModelDomain, StatesNamesAreJoinedEvenWhereANameIsEmpty)
{
    struct CCase {
        CArray<CUnicodeString> Names;
        std::string Text;
        // Empty names are not read back; the others are, unchanged.
        std::vector<std::wstring> ReadBack;
    };
    const CCase cases[] = {
        {{L"S0", L"S1", L"S2"}, "S0; S1; S2", {L"S0", L"S1", L"S2"}},
        {{L"only"}, "only", {L"only"}},
        {{L"", L"", L"a"}, "; ; a", {L"a"}},
        {{L"", L"x;y"}, "; x;y", {L"x;y"}},
        {{L"a", L"", L"b"}, "a; ; b", {L"a", L"b"}},
        {{L"a", L"b", L""}, "a; b; ", {L"a", L"b"}},
        {{L"", L""}, "; ", {}},
        {{L""}, "", {}},
        {{}, "", {}},
    };
    for (const CCase& entry : cases) {
        const std::string xml = ToXml(CHiddenVariableInfo(L"V", entry.Names));
        // The leading space and both quotes pin down the whole attribute value, so a short text
        // cannot match inside a longer one.
        EXPECT_THAT(xml, testing::HasSubstr(" StatesNames=\"" + entry.Text + "\"")) << entry.Text;
        // Starting from another name and state shows that Load replaces both.
        CHiddenVariableInfo loaded(L"Old", {L"old"});
        loaded.Load(CXmlText(xml).Root());
        std::vector<std::wstring> names;
        for (int state = 0; state < loaded.GetStatesCount(); ++state) {
            names.emplace_back(loaded.GetStateName(state).Ptr());
        }
        EXPECT_EQ(names, entry.ReadBack) << entry.Text;
        EXPECT_EQ(loaded.GetName(), L"V");
    }
}

TEST(ConditionalDistributions, TablesAndSoftEvidence)
{
    CPlateModelDomain domain(
        {CHiddenVariableInfo(L"P", {L"0", L"1"})}, {CHiddenVariableInfo(L"X", {L"0", L"1", L"2"})}, {});
    domain.SetPlateInstancesCount(2);
    const CTabularConditionalProbabilityDistribution cpd(1, {0}, {1, 2, 3, 4, 5, 6});
    const CFactor first = cpd.CreateFactor(domain, 0);
    const CFactor second = cpd.CreateFactor(domain, 1);
    // The pairs are variable id and number of states. X has index 1 beside one out-of-plate
    // variable, so its id is 1 + 1 = 2 in instance 0 and 3 in instance 1; P is id 0 in both
    // factors.
    EXPECT_EQ(first.GetDomain(), (CFactorDomain{{0, 2}, {2, 3}}));
    EXPECT_EQ(second.GetDomain(), (CFactorDomain{{0, 2}, {3, 3}}));
    // Entries 4 and 5 are those of X = 2 given P = 0 and P = 1.
    EXPECT_EQ(first.GetValue({0, 2}), 5);
    EXPECT_EQ(first.GetValue({1, 2}), 6);
    // The factor shares the table's storage. That works because the table already has the factor's
    // layout, the parent first and running fastest.
    EXPECT_EQ(first.GetValues().GetPtr(), cpd.GetTable().GetPtr());
    // Refused in turn: a distribution that was never filled, a table of 2 entries where 3 * 2 = 6
    // are needed, and instance 2 when there are just 0 and 1.
    EXPECT_INTERNAL_ERROR(CTabularConditionalProbabilityDistribution().CreateFactor(domain, 0));
    EXPECT_INTERNAL_ERROR(CTabularConditionalProbabilityDistribution(1, {0}, {1, 2}).CreateFactor(domain, 0));
    EXPECT_INTERNAL_ERROR(cpd.CreateFactor(domain, 2));

    const double point[] = {0, 0};
    const auto softEvidence = [&](std::initializer_list<double> logProbabilities) {
        const CFloatVector weights =
            CVirtualChildConditionalProbabilityDistribution(0, fixedDistributions(logProbabilities))
                .CreateSoftEvidence(point, 2);
        return std::vector<double>(weights.begin(), weights.end());
    };
    const double infinity = std::numeric_limits<double>::infinity();
    expectNear(softEvidence({std::log(0.2), std::log(0.6)}), {0.25, 0.75});
    expectNear(softEvidence({-3, -3, -3, -3}), {0.25, 0.25, 0.25, 0.25});
    // A log-density of minus infinity is a density of 0 and gives weight 0. Where every state has
    // it, the weights come back as NaN without an error; expectNear could not check that, since
    // NaN is near nothing.
    expectNear(softEvidence({-infinity, -1}), {0, 1});
    EXPECT_TRUE(std::ranges::all_of(softEvidence({-infinity, -infinity}), [](double w) { return std::isnan(w); }));
    EXPECT_INTERNAL_ERROR(softEvidence({}));
    EXPECT_INTERNAL_ERROR(CVirtualChildConditionalProbabilityDistribution(0, {nullptr}).CreateSoftEvidence(point, 2));
}

TEST(ConditionalDistributions, XmlReadsWhatItWrites)
{
    const CXmlText xml(
        R"(<CPD Version="7" VariableIndex="3" ParentsIndexes="  1   2 "><Distribution Value="0.5	0.5	" /></CPD>)");
    CTabularConditionalProbabilityDistribution cpd;
    cpd.Load(xml.Root());
    EXPECT_EQ(cpd.GetParentsIndexes(), (CArray<int>{1, 2}));
    // Comparing the written forms shows that neither the version 7 nor the spacing of the text
    // survives. Two values are too few for a child with two two-state parents, but loading has no
    // domain to judge the size by; CreateFactor does that check.
    EXPECT_EQ(ToXml(cpd), ToXml(CTabularConditionalProbabilityDistribution(3, {1, 2}, {0.5, 0.5})));
    EXPECT_THAT(
        ToXml(CTabularConditionalProbabilityDistribution(0, {}, {1})), testing::HasSubstr("ParentsIndexes=\"\""));

    const auto loadError = [](const std::string& text) {
        return ErrorOf([&] { CTabularConditionalProbabilityDistribution().Load(CXmlText(text).Root()); });
    };
    EXPECT_EQ(
        loadError(R"(<C Version="0" VariableIndex="x" ParentsIndexes=""><Distribution Value="1"/></C>)"), XmlError);
    EXPECT_EQ(
        loadError(R"(<C Version="0" VariableIndex="1" ParentsIndexes="1 y"><Distribution Value="1"/></C>)"), XmlError);
    EXPECT_EQ(loadError(R"(<C Version="0" VariableIndex="1" ParentsIndexes=""/>)"), XmlError);
    EXPECT_THAT(loadError(R"(<C VariableIndex="1" ParentsIndexes=""><Distribution Value="1"/></C>)"),
        testing::StartsWith("Internal"));
    // A virtual child without its distributions ends in an internal error, unlike the table
    // without its Distribution element above.
    EXPECT_THAT(ErrorOf([] {
        CVirtualChildConditionalProbabilityDistribution().Load(CXmlText(R"(<C Version="0" ParentIndex="1"/>)").Root());
    }),
        testing::StartsWith("Internal"));
}

// A becomes one variable joined to three copies of B, so evidence in one instance reaches the
// others through it. Asking for A gives the same answer whichever valid instance is named.
TEST(PlateModel, UnrollsSharesTheOutOfPlateVariableAndEntersConstraints)
{
    CPlateModel model = makeModel();
    model.SetPlateInstancesCount(3);
    // P(B = 0) = 0.4 * 0.9 + 0.6 * 0.2 = 0.48, in every instance.
    expectNear(marginalOf(model, L"B", 2), {0.48, 0.52});
    // B = 0 in one instance tells of A, and through A of the other instances.
    model.AddHardEvidence(L"B", L"b0", 0);
    // Bayes' rule: P(A = 0 | B = 0) = 0.4 * 0.9 / 0.48 = 0.75. In the other instances P(B = 0)
    // then rises from 0.48 to 0.75 * 0.9 + 0.25 * 0.2 = 0.725.
    const double a0 = 0.36 / 0.48;
    expectNear(marginalOf(model, L"A", 1), {a0, 1 - a0});
    expectNear(marginalOf(model, L"B", 1), {a0 * 0.9 + (1 - a0) * 0.2, a0 * 0.1 + (1 - a0) * 0.8});
    EXPECT_NEAR(model.GetStateProbability(L"B", L"b0", 0), 1, 1e-12);
    // Unrolling again drops the evidence.
    model.SetPlateInstancesCount(3);
    expectNear(marginalOf(model, L"A", 0), {0.4, 0.6});

    CPlateModel constrained = makeModel({1});
    constrained.SetPlateInstancesCount(3);
    for (int instance = 0; instance < 3; ++instance) {
        expectNear(marginalOf(constrained, L"B", instance), {0, 1});
    }
    CPlateModel enumerating = makeModel({1});
    // The name has to be set before unrolling, which makes the engine from it.
    enumerating.SetInferenceEngineName(L"EnumeratingInferenceEngineName");
    enumerating.SetPlateInstancesCount(3);
    // The engines must agree. With B held at b1 three times, P(A = 0) is 0.4 * 0.1^3 / (0.4 *
    // 0.1^3 + 0.6 * 0.8^3), about 0.0013.
    expectNear(marginalOf(enumerating, L"A", 0), marginalOf(constrained, L"A", 0));
}

TEST(PlateModel, EvidenceByNameStateFindingAndFeatures)
{
    CPlateModel model = makeModel();
    model.SetPlateInstancesCount(2);
    const CFloatVector weights = model.AddSoftEvidence(L"B", MakeFeatures(features, std::vector<double>{1, 2}), 1);
    EXPECT_NEAR(weights[0], 0.25, 1e-12);
    // P(B1 = 0 | evidence) = 0.48 * 0.25 / (0.48 * 0.25 + 0.52 * 0.75).
    expectNear(marginalOf(model, L"B", 1), {0.12 / 0.51, 0.39 / 0.51});
    // A finding lists the states that are ruled out, and naming one twice does no harm. It
    // replaces the soft evidence of that instance instead of joining it, as the empty finding
    // shows by bringing back the prior 0.48.
    model.AddFinding(L"B", {L"b1", L"b1"}, 1);
    expectNear(marginalOf(model, L"B", 1), {1, 0});
    model.AddFinding(L"B", {}, 1);
    expectNear(marginalOf(model, L"B", 1), {0.48, 0.52});
    // Evidence on A given through instance 1 holds for the whole model, so B in instance 0 follows
    // P(B | A = 1).
    model.AddHardEvidence(L"A", 1, 1);
    expectNear(marginalOf(model, L"B", 0), {0.2, 0.8});

    // Ruling out both states would leave B no possible value. The calls after it fail on unknown
    // names, a state or instance out of range, a variable without a virtual child, and features in
    // another order or of type char.
    EXPECT_INTERNAL_ERROR(model.AddFinding(L"B", {L"b0", L"b1"}, 0));
    EXPECT_INTERNAL_ERROR(model.AddFinding(L"B", {L"b2"}, 0));
    EXPECT_INTERNAL_ERROR(model.AddHardEvidence(L"B", 2, 0));
    EXPECT_INTERNAL_ERROR(model.AddHardEvidence(L"B", L"B0", 0));
    EXPECT_INTERNAL_ERROR(model.AddHardEvidence(L"C", 0, 0));
    EXPECT_INTERNAL_ERROR(model.AddHardEvidence(L"A", 0, 2));
    EXPECT_INTERNAL_ERROR(model.AddSoftEvidence(L"A", MakeFeatures(features, std::vector<double>{1, 2}), 0));
    EXPECT_INTERNAL_ERROR(
        model.AddSoftEvidence(L"B", MakeFeatures(CFeaturesSet{L"Second", L"First"}, std::vector<double>{1, 2}), 0));
    EXPECT_INTERNAL_ERROR(model.AddSoftEvidence(L"B", MakeFeatures(features, std::vector<char>{1, 2}), 0));
    EXPECT_INTERNAL_ERROR(model.GetMarginalDistribution(L"B", -1));
    // None of it changed the evidence.
    expectNear(marginalOf(model, L"B", 0), {0.2, 0.8});

    // Names are appended, so the x already there stays in front.
    CArray<CUnicodeString> names{L"x"};
    model.GetVariableStateNames(L"B", names);
    EXPECT_EQ(names, (CArray<CUnicodeString>{L"x", L"b0", L"b1"}));
    EXPECT_EQ(model.GetVariableStateName(L"A", 1), L"a1");
    EXPECT_INTERNAL_ERROR(model.GetVariableStateName(L"A", 2));
    EXPECT_INTERNAL_ERROR(model.GetVariableStateName(L"C", 0));
}

TEST(PlateModel, NoOldEngineAnswersForAModelThatChanged)
{
    CPlateModel model = makeModel();
    EXPECT_INTERNAL_ERROR(model.AddHardEvidence(L"B", 0, 0));
    model.SetPlateInstancesCount(2);
    // A count of 0 is refused before anything is dropped, so the engine for two instances still
    // answers. The failures further down do lose the engine.
    EXPECT_INTERNAL_ERROR(model.SetPlateInstancesCount(0));
    expectNear(marginalOf(model, L"B", 1), {0.48, 0.52});

    // A copy takes neither the engine nor the instance count, 2 in the source, and must be
    // unrolled for itself.
    const CPlateModel copy = model;
    EXPECT_FALSE(copy.WasInitialized());
    EXPECT_EQ(copy.GetDomain().GetPlatesCount(), 1);
    EXPECT_INTERNAL_ERROR(CPlateModel(copy).AddHardEvidence(L"B", 0, 0));

    // A failed unrolling leaves no engine behind.
    model.GetTabularCPDsRW().DeleteAt(1);
    // A has lost its table. The count is the 2 already in force, yet the model is unrolled anew
    // and fails.
    EXPECT_INTERNAL_ERROR(model.SetPlateInstancesCount(2));
    EXPECT_INTERNAL_ERROR(model.GetMarginalDistribution(L"B", 0));
    // So does one whose constraint names no variable, after the engine was made.
    model = makeModel({5});
    EXPECT_INTERNAL_ERROR(model.SetPlateInstancesCount(1));
    EXPECT_INTERNAL_ERROR(model.GetMarginalDistribution(L"B", 0));
    model = makeModel();
    // Engine names are matched with regard to case. The setter accepts the wrong one; it is
    // refused at unrolling.
    model.SetInferenceEngineName(L"junctionTreeInferenceEngine");
    EXPECT_INTERNAL_ERROR(model.SetPlateInstancesCount(1));
    EXPECT_INTERNAL_ERROR(model.GetMarginalDistribution(L"B", 0));
}

TEST(PlateModel, StoresOnlyTheModel)
{
    CPlateModel model = makeModel({1});
    // CFixedDistribution writes nothing of itself, so the virtual child has to go before the model
    // is stored.
    model.GetVirtualChildCPDsRW().DeleteAll();
    model.SetInferenceEngineName(L"EnumeratingInferenceEngineName");
    model.SetPlateInstancesCount(5);

    // The archive carries the engine's name but not the engine or the 5 instances, so the model
    // must be unrolled before it answers. B at b1 then shows that the constraint came through.
    CPlateModel archived = FromBytes<CPlateModel>(ToBytes(model));
    EXPECT_TRUE(archived.WasInitialized());
    EXPECT_EQ(archived.GetDomain().GetPlatesCount(), 1);
    EXPECT_EQ(archived.GetInferenceEngineName(), L"EnumeratingInferenceEngineName");
    EXPECT_INTERNAL_ERROR(archived.GetMarginalDistribution(L"A", 0));
    archived.SetPlateInstancesCount(2);
    expectNear(marginalOf(archived, L"B", 1), {0, 1});
    // A load into a ready model leaves it without an engine.
    LoadBytes(ToBytes(model), [&](CArchive& archive) { archive >> archived; });
    EXPECT_INTERNAL_ERROR(archived.GetMarginalDistribution(L"A", 0));

    const std::string xml = ToXml(model);
    EXPECT_THAT(xml, testing::HasSubstr("<VirtualChildCPDs />"));
    CPlateModel loaded;
    loaded.Load(CXmlText(xml).Root());
    // The XML form has no engine name, unlike the archive, so the loaded model has the default and
    // not the enumerating engine of its source.
    EXPECT_EQ(loaded.GetInferenceEngineName(), L"JunctionTreeInferenceEngine");
    EXPECT_TRUE(loaded.GetVirtualChildCPDs().IsEmpty());
    EXPECT_EQ(ToXml(loaded), xml);
    loaded.SetPlateInstancesCount(2);
    expectNear(marginalOf(loaded, L"B", 1), {0, 1});

    // A version 0 record has no engine name and keeps the one there was.
    std::string record = ToBytes(model);
    const std::string name = ToBytes(CUnicodeString(L"EnumeratingInferenceEngineName"));
    // Guards the cut below, which takes the engine name off the end and so needs it to be the last
    // item.
    ASSERT_EQ(record.substr(record.size() - name.size()), name);
    // The first byte, the version, gives way to 0, and the rest is taken from position 1 up to
    // where the name began.
    record = CBytes().Small(0).Raw(record.substr(1, record.size() - 1 - name.size()));
    CPlateModel old;
    LoadBytes(record, [&](CArchive& archive) { archive >> old; });
    EXPECT_EQ(old.GetInferenceEngineName(), L"JunctionTreeInferenceEngine");
    EXPECT_EQ(ErrorOf([&] { FromBytes<CPlateModel>(CBytes().Small(-1)); }), BadArchive);

    const auto loadError = [](const std::string& text) {
        return ErrorOf([&] { CPlateModel().Load(CXmlText(text).Root()); });
    };
    // A missing list and a negative or missing version are XmlError here, while a higher version
    // and a list entry of another name load.
    EXPECT_EQ(loadError(Replaced(xml, "<VirtualChildCPDs />", "")), XmlError);
    EXPECT_EQ(loadError(Replaced(xml, "Version=\"1\"", "Version=\"-1\"")), XmlError);
    EXPECT_EQ(loadError(Replaced(xml, "Version=\"1\"", "")), XmlError);
    EXPECT_EQ(loadError(Replaced(xml, "Version=\"1\"", "Version=\"2\"")), "");
    EXPECT_EQ(loadError(Replaced(Replaced(xml, "<CPD ", "<Other "), "</CPD>", "</Other>")), "");
}

TEST(PlateModel, TheRecordIsLaidOutByHand)
{
    CPlateModel model = makeModel({1});
    model.GetVirtualChildCPDsRW().DeleteAll();
    // Each list begins with its count, and each variable follows as version, name and state names.
    // These bytes are kept apart because they serve again as the body of a domain of version 0.
    const CBytes variables =
        CBytes().Int(1).Small(0).String("A").Strings({"a0", "a1"}).Int(1).Small(0).String("B").Strings({"b0", "b1"});
    // In order: model version, parameters, domain version, the variables, one constraint with the
    // value 1, and two tables. A table is its version, variable index, number of parents, their
    // indexes and its values, so A's has a parent count of 0 and no index. The count of virtual
    // children and the engine name close the record. A change to this order breaks archives
    // already written.
    const CBytes expected = CBytes()
                                .Small(1)
                                .Params("Model", {"First", "Second"})
                                .Small(1)
                                .Raw(variables.Get())
                                .Int(1)
                                .Int(1)
                                .Int(2)
                                .Small(0)
                                .Int(1)
                                .Int(1)
                                .Int(0)
                                .Doubles({0.9, 0.2, 0.1, 0.8})
                                .Small(0)
                                .Int(0)
                                .Int(0)
                                .Doubles({0.4, 0.6})
                                .Int(0)
                                .String("JunctionTreeInferenceEngine");
    EXPECT_EQ(ToBytes(model), expected.Get());

    // A domain of version 0 has no constraints, and keeps those it had.
    CPlateModelDomain domain = model.GetDomain();
    LoadBytes(CBytes().Small(0).Raw(variables.Get()), [&](CArchive& archive) { archive >> domain; });
    EXPECT_EQ(domain.GetConstraints(), CArray<int>{1});

    // Every proper prefix, and a negative count, is a damaged archive.
    for (std::size_t size = 0; size < expected.Get().size(); ++size) {
        ASSERT_EQ(ErrorOf([&] { FromBytes<CPlateModel>(expected.Get().substr(0, size)); }), BadArchive) << size;
    }
    // The -1 stands where the number of out-of-plate variables belongs, right after the domain's
    // version.
    const std::string negative = CBytes().Small(1).Params("Model", {"First"}).Small(1).Int(-1);
    EXPECT_EQ(ErrorOf([&] { FromBytes<CPlateModel>(negative); }), BadArchive);
}

} // namespace Testing
