/*
 * Runs two inference engines on the same factors, one that passes messages through a clique tree
 * and one that enumerates, and expects the same marginals. Small chains are checked against
 * numbers worked out by hand, and random networks check the engines against each other over many
 * changes of evidence. Further tests look into the clique tree itself, and at long chains, the
 * lifetime of results, memory use and the index table behind the look-ups. Evidence stays in an
 * engine between queries, so the order of the calls within a test matters.
 */
#include "TestSupport.h"

#include <random>
#include <unordered_map>

#include <EnumeratingInferenceEngine.h>
#include <FlatIndex.h>
#include <JunctionTree.h>
#include <malloc.h>

namespace Testing {

using namespace Folion;

namespace {

// P(1), P(2 | 1), P(3 | 2), each variable with 2 states.
CArray<CFactor> chainOfThree()
{
    // The first variable of a domain runs fastest, so 0.9, 0.2 are P(2 = 0) for variable 1 in
    // state 0 and 1, and 0.1, 0.8 are P(2 = 1). Each such pair of columns sums to 1.
    return {CFactor(1, CFloatVector{0.3, 0.7}), CFactor({{1, 2}, {2, 2}}, CFloatVector{0.9, 0.2, 0.1, 0.8}),
        CFactor({{2, 2}, {3, 2}}, CFloatVector{0.6, 0.3, 0.4, 0.7})};
}

// Some tests call this for its effect alone and drop the result: the query makes the engine work
// with the evidence given so far.
std::vector<double> marginalOf(IInferenceEngine& engine, int id)
{
    const CFactor marginal = engine.GetMarginal(id);
    return {marginal.GetValues().begin(), marginal.GetValues().end()};
}

void expectNear(const std::vector<double>& actual, const std::vector<double>& expected, double tolerance = 1e-12)
{
    // Stops before the loop could read past the shorter vector. An ASSERT returns only from this
    // helper, so the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t state = 0; state < actual.size(); ++state) {
        EXPECT_NEAR(actual[state], expected[state], tolerance) << "state " << state;
    }
}

// A random Bayesian network: each variable depends on up to two earlier ones, or on none, which makes forests.
struct CRandomNetwork {
    CArray<CFactor> Factors;
    std::vector<int> Counts;

    explicit CRandomNetwork(std::mt19937& random)
    {
        const int variables = 1 + static_cast<int>(random() % 7);
        for (int id = 0; id < variables; ++id) {
            Counts.push_back(1 + static_cast<int>(random() % 3));
            CFactorDomain domain;
            // Variable 0 gets no round, which also keeps the modulo below from dividing by 0. A
            // candidate drawn twice is skipped, because a domain refuses a variable it already
            // has.
            for (int parent = 0; parent < std::min(id, 2); ++parent) {
                const int candidate = static_cast<int>(random() % id);
                if (random() % 3 != 0 && domain.Find(candidate) == NotFound) {
                    domain.Add({candidate, Counts[candidate]});
                }
            }
            domain.Add({id, Counts[id]});
            CFloatVector values(domain.GetFactorValuesCount());
            for (int index = 0; index < values.Size(); ++index) {
                // Values from 0.05 up to 1.05 are not normalised probabilities, so the engines
                // must normalise. None is 0, so the factors alone rule out no combination of
                // states.
                values.SetAt(index, 0.05 + std::uniform_real_distribution<>()(random));
            }
            Factors.Add(CFactor(domain, values));
        }
    }
};

// Evidence that leaves some mass: at least one state keeps a weight of at least 0.1.
void addRandomEvidence(std::mt19937& random, const CRandomNetwork& network, std::span<IInferenceEngine*> engines)
{
    // The draws are made before or between the calls to the engines, not inside them, so each
    // engine gets the same evidence.
    const int id = static_cast<int>(random() % network.Counts.size());
    const int count = network.Counts[id];
    const int kept = static_cast<int>(random() % count);
    switch (random() % 3) {
        case 0:
            std::ranges::for_each(engines, [&](auto* engine) { engine->AddHardEvidence(id, kept); });
            break;
        case 1: {
            CDynamicBitSet ruledOut;
            for (int state = 0; state < count; ++state) {
                // The kept state is spared, because a finding that rules out every state would be
                // refused. The set may also stay empty.
                if (state != kept && random() % 2 == 0) {
                    ruledOut.Set(state);
                }
            }
            std::ranges::for_each(engines, [&](auto* engine) { engine->AddFinding(id, ruledOut); });
            break;
        }
        default: {
            CFloatVector weights(count);
            for (int state = 0; state < count; ++state) {
                // 1e-313 lies below the normal range of a double. Replacing it later by 0.5 would
                // need a ratio of 5e312, more than a double can hold, so such weights lead to the
                // case in which potentials cannot be updated by a ratio.
                const double choices[] = {0.0, 1e-313, 0.5, 2.0, std::uniform_real_distribution<>()(random)};
                weights.SetAt(state, state == kept ? 0.1 + choices[4] : choices[random() % 5]);
            }
            std::ranges::for_each(engines, [&](auto* engine) { engine->AddSoftEvidence(id, weights); });
        }
    }
}

} // namespace

TEST(InferenceEngines, TheRegistryKnowsBothEnginesByExactName)
{
    const CInferenceEngineInfo* first = CInferenceEngineInfo::First();
    ASSERT_NE(first, nullptr);
    // The order in the registry is part of the expectation: the junction tree comes first, then
    // the enumerating engine, then the end of the list.
    EXPECT_EQ(first->GetName(), L"JunctionTreeInferenceEngine");
    ASSERT_NE(first->Next(), nullptr);
    EXPECT_EQ(first->Next()->GetName(), L"EnumeratingInferenceEngineName");
    EXPECT_EQ(first->Next()->Next(), nullptr);

    const CArray<CFactor> factors = chainOfThree();
    EXPECT_NE(
        dynamic_cast<CJunctionTree*>(CInferenceEngineInfo::CreateEngine(L"JunctionTreeInferenceEngine", factors).get()),
        nullptr);
    EXPECT_NE(dynamic_cast<CEnumeratingInferenceEngine*>(
                  CInferenceEngineInfo::CreateEngine(L"EnumeratingInferenceEngineName", factors).get()),
        nullptr);
    // A name must match in full: a missing suffix, a different case, a trailing space and an empty
    // name are each refused.
    for (const wchar_t* name :
        {L"EnumeratingInferenceEngine", L"junctionTreeInferenceEngine", L"JunctionTreeInferenceEngine ", L""}) {
        EXPECT_INTERNAL_ERROR(CInferenceEngineInfo::CreateEngine(name, factors));
    }
}

TEST(InferenceEngines, BothAnswerTheChainByHand)
{
    const CArray<CFactor> factors = chainOfThree();
    // P(2 = 0) = 0.3 * 0.9 + 0.7 * 0.2 = 0.41; P(3 = 0) = 0.41 * 0.6 + 0.59 * 0.3 = 0.423.
    // Given 3 = 1: P(2 = 0 | 3 = 1) = 0.41 * 0.4 / (0.41 * 0.4 + 0.59 * 0.7) = 0.164 / 0.577.
    // P(1 = 0 | 3 = 1) = 0.3 * (0.9 * 0.4 + 0.1 * 0.7) / 0.577 = 0.129 / 0.577.
    for (const wchar_t* name : {L"JunctionTreeInferenceEngine", L"EnumeratingInferenceEngineName"}) {
        SCOPED_TRACE(ToUtf8(name));
        const auto engine = CInferenceEngineInfo::CreateEngine(name, factors);
        expectNear(marginalOf(*engine, 2), {0.41, 0.59});
        expectNear(marginalOf(*engine, 3), {0.423, 0.577});
        // This evidence stays in force for the queries that follow, until other evidence on
        // variable 3 takes its place.
        engine->AddHardEvidence(3, 1);
        expectNear(marginalOf(*engine, 2), {0.164 / 0.577, 1 - 0.164 / 0.577});
        expectNear(marginalOf(*engine, 1), {0.129 / 0.577, 1 - 0.129 / 0.577});
        // Replaced evidence counts alone, and so does the same evidence twice.
        engine->AddSoftEvidence(3, {0.2, 0.8});
        engine->AddHardEvidence(3, 1);
        engine->AddHardEvidence(3, 1);
        expectNear(marginalOf(*engine, 1), {0.129 / 0.577, 1 - 0.129 / 0.577});
        expectNear(marginalOf(*engine, 3), {0, 1});
        // A finding of nothing changes nothing; one of state 1 leaves state 0 certain.
        engine->AddFinding(2, {});
        expectNear(marginalOf(*engine, 1), {0.129 / 0.577, 1 - 0.129 / 0.577});
        engine->AddFinding(2, {1});
        expectNear(marginalOf(*engine, 2), {1, 0});
        // Evidence that leaves no mass gives the uniform marginal.
        engine->AddSoftEvidence(1, {0, 0});
        expectNear(marginalOf(*engine, 1), {0.5, 0.5});
    }
}

TEST(InferenceEngines, BrokenContractsAreInternalErrors)
{
    const CArray<CFactor> factors = chainOfThree();
    for (const wchar_t* name : {L"JunctionTreeInferenceEngine", L"EnumeratingInferenceEngineName"}) {
        SCOPED_TRACE(ToUtf8(name));
        const auto engine = CInferenceEngineInfo::CreateEngine(name, factors);
        // Variable 4 does not exist, and variable 1 has the states 0 and 1 only. A finding must
        // leave at least one state, and soft evidence needs one weight for each state.
        EXPECT_INTERNAL_ERROR(engine->AddHardEvidence(4, 0));
        EXPECT_INTERNAL_ERROR(engine->AddHardEvidence(1, 2));
        EXPECT_INTERNAL_ERROR(engine->AddHardEvidence(1, -1));
        EXPECT_INTERNAL_ERROR(engine->AddFinding(1, {0, 1}));
        EXPECT_INTERNAL_ERROR(engine->AddFinding(1, {2}));
        EXPECT_INTERNAL_ERROR(engine->AddSoftEvidence(1, {0.2, 0.3, 0.5}));
        EXPECT_INTERNAL_ERROR(engine->GetMarginal(4));
        // The failures left no trace.
        expectNear(marginalOf(*engine, 1), {0.3, 0.7});

        // An engine without factors can be created, but it knows no variable, so both evidence and
        // queries fail.
        const CArray<CFactor> none;
        const auto empty = CInferenceEngineInfo::CreateEngine(name, none);
        EXPECT_INTERNAL_ERROR(empty->AddHardEvidence(1, 0));
        EXPECT_INTERNAL_ERROR(empty->GetMarginal(1));
    }
    // The enumerating engine's table over 40 variables would not fit an int.
    CArray<CFactor> wide;
    for (int id = 0; id < 40; ++id) {
        wide.Add(CFactor(id, CFloatVector{0.5, 0.5}));
    }
    // The enumerating engine fails on creation, at 2 to the power of 40 entries. The junction tree
    // answers the same factors, since it needs no table over all the variables together.
    EXPECT_INTERNAL_ERROR(CInferenceEngineInfo::CreateEngine(L"EnumeratingInferenceEngineName", wide));
    expectNear(marginalOf(*CInferenceEngineInfo::CreateEngine(L"JunctionTreeInferenceEngine", wide), 39), {0.5, 0.5});
}

TEST(InferenceEngines, RandomNetworksGetTheSameAnswersFromBoth)
{
    // The constant seed makes the draws repeat from run to run, so the network and step in the
    // trace lead back to a failure. Networks share one generator: an added or removed draw changes
    // those that follow.
    std::mt19937 random(11);
    for (int network = 0; network < 300; ++network) {
        const CRandomNetwork model(random);
        CJunctionTree junctionTree(model.Factors);
        CEnumeratingInferenceEngine enumerating(model.Factors);
        IInferenceEngine* engines[] = {&junctionTree, &enumerating};
        // Both engines live through all 20 steps, so the junction tree is tested on evidence that
        // is added and replaced after earlier queries, not just on a fresh tree.
        for (int step = 0; step < 20; ++step) {
            if (random() % 2 == 0) {
                addRandomEvidence(random, model, engines);
            } else {
                const int id = static_cast<int>(random() % model.Counts.size());
                SCOPED_TRACE("network " + std::to_string(network) + ", step " + std::to_string(step));
                expectNear(marginalOf(junctionTree, id), marginalOf(enumerating, id), 1e-9);
            }
        }
    }
}

TEST(InferenceEngines, AWeightThatGivesNoFiniteRatioRebuildsThePotentials)
{
    const CArray<CFactor> factors = chainOfThree();
    // About 2e-313, still above 0 but so small that 0.5 / tiny overflows to infinity. The other
    // old weights give 0.5 / NaN = NaN and 0.5 / 0 = infinity.
    const double tiny = std::exp(-720.0);
    for (const CFloatVector& old : {CFloatVector{tiny, 1}, CFloatVector{std::nan(""), 1}, CFloatVector{0, 1}}) {
        CJunctionTree engine(factors);
        engine.AddSoftEvidence(3, old);
        // The query between the two pieces of evidence brings the old weight into use, so the next
        // one has something to replace. Equal new weights say nothing about variable 3, so the
        // prior 0.3, 0.7 must return untouched by infinity or NaN.
        marginalOf(engine, 1);
        engine.AddSoftEvidence(3, {0.5, 0.5});
        expectNear(marginalOf(engine, 1), {0.3, 0.7});
    }
    // A ratio that is finite is multiplied in.
    CJunctionTree engine(factors);
    engine.AddSoftEvidence(3, {0.5, 0.5});
    marginalOf(engine, 2);
    // The ratios are 0.2 / 0.5 = 0.4 and 0.8 / 0.5 = 1.6. An engine that saw only the new weights
    // serves as the reference.
    engine.AddSoftEvidence(3, {0.2, 0.8});
    CJunctionTree fresh(factors);
    fresh.AddSoftEvidence(3, {0.2, 0.8});
    expectNear(marginalOf(engine, 1), marginalOf(fresh, 1));
}

TEST(InferenceEngines, TheCliqueTreeOfAChainMergesTheSeparatorAway)
{
    const CArray<CFactor> factors{CFactor(1, CFloatVector{0.3, 0.7}),
        CFactor({{1, 2}, {2, 2}}, CFloatVector{0.9, 0.2, 0.1, 0.8}),
        CFactor({{2, 2}, {3, 2}}, CFloatVector{1, 2, 3, 4})};
    CJunctionTree engine(factors);
    marginalOf(engine, 3);
    const CCliqueTree& tree = *engine.GetCliqueTree();
    ASSERT_EQ(tree.GetCliquesCount(), 2);
    const CClique& first = *tree.GetClique(0);
    const CClique& second = *tree.GetClique(1);
    EXPECT_EQ(first.GetDomain(), (CFactorDomain{{1, 2}, {2, 2}}));
    EXPECT_EQ(second.GetDomain(), (CFactorDomain{{2, 2}, {3, 2}}));
    // The factor over variable 1 alone has no clique of its own and is multiplied into this one:
    // 0.3 * 0.9, 0.7 * 0.2, 0.3 * 0.1 and 0.7 * 0.8.
    expectNear({first.GetInitialPotential().GetValues().begin(), first.GetInitialPotential().GetValues().end()},
        {0.27, 0.14, 0.03, 0.56});
    // The map gives, for each entry of a clique, the entry of the separator over variable 2 that
    // it belongs to. Variable 2 runs slowest in the first clique, hence 0, 0, 1, 1, and fastest in
    // the second, hence 0, 1, 0, 1.
    EXPECT_THAT(first.GetIndexMap(second), testing::ElementsAre(0, 0, 1, 1));
    EXPECT_THAT(second.GetIndexMap(first), testing::ElementsAre(0, 1, 0, 1));
    ASSERT_EQ(first.OutgoingEdges().Size(), 1);
    EXPECT_EQ((*first.OutgoingEdges().begin()).GetSeparator(), (CFactorDomain{{2, 2}}));
    // A tree is finalised once. The engine has done that already, so a second call is refused.
    EXPECT_INTERNAL_ERROR(const_cast<CCliqueTree&>(tree).Finalize());
    EXPECT_INTERNAL_ERROR(tree.GetCliquesOfVariable(4));

    // The same domain twice is one clique that holds both factors.
    const CArray<CFactor> twice{
        CFactor({{1, 2}, {2, 2}}, CFloatVector{1, 2, 3, 4}), CFactor({{2, 2}, {1, 2}}, CFloatVector{1, 2, 3, 4})};
    CJunctionTree same(twice);
    marginalOf(same, 1);
    ASSERT_EQ(same.GetCliqueTree()->GetCliquesCount(), 1);
    // The second factor has its variables reversed, so its 2 and 3 change places before
    // multiplying: 1 * 1, 2 * 3, 3 * 2 and 4 * 4.
    expectNear({same.GetCliqueTree()->GetClique(0)->GetInitialPotential().GetValues().begin(),
                   same.GetCliqueTree()->GetClique(0)->GetInitialPotential().GetValues().end()},
        {1, 6, 6, 16});
}

TEST(InferenceEngines, ACycleGetsAFillInAndALoneFactorACliqueOfItsOwn)
{
    const auto pair = [](int first, int second) {
        return CFactor({{first, 2}, {second, 2}}, CFloatVector{1, 2, 3, 4});
    };
    // Four variables in a ring. Removing variable 1 joins its neighbours 2 and 4, which no factor
    // connects, so the first clique spans three variables.
    const CArray<CFactor> cycle{pair(1, 2), pair(2, 3), pair(3, 4), pair(4, 1)};
    CJunctionTree engine(cycle);
    marginalOf(engine, 1);
    // All degrees are 2, and variable 1 was queued first.
    EXPECT_EQ(engine.GetCliqueTree()->GetClique(0)->GetDomain(), (CFactorDomain{{1, 2}, {2, 2}, {4, 2}}));

    CArray<CFactor> forest = cycle;
    forest.Add(CFactor(5, CFloatVector{1, 3}));
    CJunctionTree withLoneFactor(forest);
    expectNear(marginalOf(withLoneFactor, 5), {0.25, 0.75});
    const CCliqueTree& tree = *withLoneFactor.GetCliqueTree();
    // Variable 5 shares no factor with the ring, so its clique has no edges to receive messages
    // from, and the ring's marginals must not depend on it.
    const CClique& lone = *tree.GetClique(tree.GetCliquesOfVariable(5)[0]);
    EXPECT_EQ(lone.GetDomain(), (CFactorDomain{{5, 2}}));
    EXPECT_TRUE(lone.IncomingEdges().IsEmpty());
    CEnumeratingInferenceEngine enumerating(forest);
    for (int id = 1; id <= 4; ++id) {
        expectNear(marginalOf(withLoneFactor, id), marginalOf(enumerating, id));
    }
}

TEST(InferenceEngines, AMessageMultipliesByTheSendersMarginal)
{
    CCliqueTree tree;
    for (int id = 1; id <= 3; ++id) {
        // The cliques are given only variable numbers, so the tree is told the counts of states
        // before it gets any clique.
        tree.SetValuesCount(id, 2);
    }
    const int first[] = {1, 2};
    const int second[] = {2, 3};
    CClique& sender = tree.AddNode(std::make_unique<CClique>(first, tree));
    CClique& receiver = tree.AddNode(std::make_unique<CClique>(second, tree));
    const CCliqueEdge& edge = tree.Link(sender, receiver);
    // Cliques can be read by number only after the tree has been finalised.
    EXPECT_INTERNAL_ERROR(tree.GetClique(0));
    tree.Finalize();
    sender.BeliefRW() = CFactor(sender.GetDomain(), {0.1, 0.2, 0.3, 0.4});
    receiver.BeliefRW() = CFactor(receiver.GetDomain(), CFloatVector(4, 0.25));
    // The sender sums to 0.3 and 0.7 over variable 2. Multiplied into 0.25 each this gives 0.075,
    // 0.175, 0.075, 0.175, and normalising by their sum of 0.5 gives the expected values.
    CCliqueTree::PassMessage(edge, false);
    expectNear(
        {receiver.GetBelief().GetValues().begin(), receiver.GetBelief().GetValues().end()}, {0.15, 0.35, 0.15, 0.35});
    // The separator sums agree now, so a divided message changes nothing.
    CCliqueTree::PassMessage(edge, true);
    expectNear(
        {receiver.GetBelief().GetValues().begin(), receiver.GetBelief().GetValues().end()}, {0.15, 0.35, 0.15, 0.35});
}

TEST(InferenceEngines, ALongChainIsAnswered)
{
    // Each variable copies the one before it with probability 0.9.
    constexpr int length = 100000;
    CArray<CFactor> factors{CFactor(0, CFloatVector{1, 0})};
    for (int id = 1; id < length; ++id) {
        factors.Add(CFactor({{id - 1, 2}, {id, 2}}, CFloatVector{0.9, 0.1, 0.1, 0.9}));
    }
    CJunctionTree engine(factors);
    // P(n = 0) = (1 + 0.8^n) / 2.
    expectNear(marginalOf(engine, 10), {(1 + std::pow(0.8, 10)) / 2, (1 - std::pow(0.8, 10)) / 2});
    // This far from variable 0 its influence, 0.8 to the power of the distance, has vanished, and
    // both states are equally likely beforehand. The evidence on the last variable alone then
    // decides its neighbour: 0.1 and 0.9.
    engine.AddHardEvidence(length - 1, 1);
    const std::vector<double> last = marginalOf(engine, length - 2);
    expectNear(last, {0.1, 0.9}, 1e-9);
}

TEST(InferenceEngines, AMarginalOutlivesItsEngine)
{
    const CArray<CFactor> factors = chainOfThree();
    // A clique of one variable holds the very marginal.
    const CArray<CFactor> single{CFactor(5, CFloatVector{1, 3})};
    CFactor marginal;
    CFactor whole;
    {
        const auto engine = CInferenceEngineInfo::CreateEngine(L"JunctionTreeInferenceEngine", factors);
        engine->AddHardEvidence(3, 1);
        marginal = engine->GetMarginal(1);
        // This engine is a temporary that is gone at the end of the statement, while its marginal
        // is kept.
        whole = CInferenceEngineInfo::CreateEngine(L"JunctionTreeInferenceEngine", single)->GetMarginal(5);
    }
    // Overwrite what the engines freed.
    std::vector<double> scribble(4096, -1.0);
    EXPECT_NEAR(marginal.GetValues()[0], 0.129 / 0.577, 1e-12);
    EXPECT_NEAR(marginal.GetValues()[1], 1 - 0.129 / 0.577, 1e-12);
    EXPECT_EQ(
        std::vector<double>(whole.GetValues().begin(), whole.GetValues().end()), (std::vector<double>{0.25, 0.75}));
}

TEST(InferenceEngines, MemoryStaysLevelOverManyChangesOfEvidence)
{
    CArray<CFactor> factors{CFactor(0, CFloatVector{0.5, 0.5})};
    for (int id = 1; id < 200; ++id) {
        factors.Add(CFactor({{id - 1, 2}, {id, 2}}, CFloatVector{0.9, 0.1, 0.1, 0.9}));
    }
    CJunctionTree engine(factors);
    const auto changeAndAsk = [&](int rounds) {
        for (int round = 0; round < rounds; ++round) {
            // Variables are taken in steps of 1, 7 and 13, none of which shares a factor with 200,
            // so 200 rounds reach each variable once in each of the three calls.
            engine.AddSoftEvidence(round % 200, {0.2 + round % 7 * 0.1, 0.5});
            engine.AddHardEvidence((round * 7) % 200, round % 2);
            marginalOf(engine, (round * 13) % 200);
        }
    };
    // Both what the heap serves and what it maps apart from it.
    const auto bytesInUse = [] { return mallinfo2().uordblks + mallinfo2().hblkhd; };
    // A first pass over every variable lets lasting allocations happen before the measurement. The
    // 2000 rounds after it may then add less than 64 KiB, under 33 bytes a round, so even a small
    // leak in each round would show.
    changeAndAsk(200);
    const std::size_t before = bytesInUse();
    changeAndAsk(2000);
    EXPECT_LT(bytesInUse(), before + 64 * 1024);
}

// The flat table behind the trees' look-ups by variable numbers keys as a plain map would, through its growth,
// with keys that collide in their low bits, negative ones and pairs packed into 64 bits.
TEST(InferenceEngines, TheFlatIndexNumbersKeysInTheOrderOfTheirArrival)
{
    const auto check = [](auto keyOf) {
        using TKey = decltype(keyOf(0));
        std::mt19937 random(9);
        CFlatIndex<TKey> index;
        std::unordered_map<TKey, int> numbers;
        for (int step = 0; step < 20000; ++step) {
            // 20000 steps over at most 6000 keys bring both new keys and many repeats. Half of the
            // steps only look up, and the size check after each step shows that a look-up adds
            // nothing.
            const TKey key = keyOf(static_cast<int>(random() % 6000));
            const auto known = numbers.find(key);
            if (random() % 2 == 0) {
                ASSERT_EQ(index.Find(key), known == numbers.end() ? NotFound : known->second);
            } else {
                // Taken before the key is inserted, since the current size is the number the next
                // new key gets. For a known key the insertion changes nothing.
                const int expected = known == numbers.end() ? static_cast<int>(numbers.size()) : known->second;
                numbers.emplace(key, expected);
                ASSERT_EQ(index.FindOrAdd(key), expected);
            }
            ASSERT_EQ(index.Size(), std::ssize(numbers));
        }
    };
    check([](int value) { return value; });
    check([](int value) { return value * 3; });
    // The low ten bits of these keys are 0, so a table that picked slots by low bits alone would
    // pile them up.
    check([](int value) { return value * 1024; });
    check([](int value) { return 3000 - value; });
    check([](int value) { return static_cast<std::uint64_t>(value % 77) << 32 | static_cast<std::uint32_t>(value); });
}

} // namespace Testing
