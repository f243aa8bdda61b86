/*
 * Checks the arithmetic of factors, which are tables of numbers over a list of variables with a
 * count of states each. The order of the variables fixes the layout of the table, so the tests
 * compare both the ids and the values after projecting, multiplying, adding and dividing. Copies
 * of a factor share their values until one is changed, and several tests keep an earlier copy to
 * see that it stays as it was. Misuse is expected to end in an internal error.
 */
#include "TestSupport.h"

#include <Folion/GraphicalModels/Factor.h>

#include <random>

#include <FactorWalk.h>

namespace Testing {

using namespace Folion;

namespace {

// Copies the values out, so a result also serves as a snapshot that later changes to the factor do
// not touch.
std::vector<double> valuesOf(const CFactor& factor)
{
    return {factor.GetValues().begin(), factor.GetValues().end()};
}

// The ids come in the order of the domain, which matters as much as the set: the same values in
// another order mean another table.
std::vector<int> idsOf(const CFactor& factor)
{
    std::vector<int> ids;
    for (const CFactorVariableInfo& info : factor.GetDomain()) {
        ids.push_back(info.Id);
    }
    return ids;
}

CFactor factorOf(CFactorDomain domain, std::initializer_list<double> values)
{
    return CFactor(domain, CFloatVector(values));
}

} // namespace

TEST(Factor, AssignmentsCountWithTheFirstPositionFastest)
{
    // The index is a7 + 2 * a3, so {1, 2} is entry 1 + 2 * 2 = 5. Stepping on from the last
    // assignment wraps to zeros. A domain without variables still counts one value, the empty
    // product.
    const CFactorDomain domain{{7, 2}, {3, 3}};
    EXPECT_EQ(domain.GetFactorValuesCount(), 6);
    CFactorAssignment assignment;
    GetFirstAssignment(domain, assignment);
    for (int index = 0; index < 6; ++index) {
        EXPECT_EQ(GetIndexOfAssignment(domain, assignment), index);
        GetNextAssignment(domain, assignment);
    }
    EXPECT_EQ(assignment, (CFactorAssignment{0, 0}));
    EXPECT_EQ(GetIndexOfAssignment(domain, {1, 2}), 5);

    const CFactorDomain empty;
    EXPECT_EQ(empty.GetFactorValuesCount(), 1);
    EXPECT_EQ(GetIndexOfAssignment(empty, {}), 0);

    // Positions are appended and the 9 already there stays; the new 1 is where variable 3 stands
    // in the larger domain. The intersection below keeps the order of its first argument.
    CArray<int> positions{9};
    EXPECT_TRUE(CFactorDomain({{3, 3}}).IsSubsetOf(domain, &positions));
    EXPECT_EQ(positions, (CArray<int>{9, 1}));
    EXPECT_FALSE(CFactorDomain({{4, 3}}).IsSubsetOf(domain));
    EXPECT_EQ(GetIntersection(CFactorDomain{{3, 3}, {5, 2}, {7, 2}}, domain), (CFactorDomain{{3, 3}, {7, 2}}));
}

TEST(Factor, BrokenContractsAreInternalErrors)
{
    CFactorDomain domain{{1, 2}};
    // A variable needs at least one state and may stand in a domain only once. Both refused calls
    // leave the domain with its single variable, which the checks below rely on.
    EXPECT_INTERNAL_ERROR(domain.Add({2, 0}));
    EXPECT_INTERNAL_ERROR(domain.Add({1, 3}));
    // The first assignment is written only into an empty array, and the next one needs an entry
    // for each variable of the domain.
    CFactorAssignment assignment{0};
    EXPECT_INTERNAL_ERROR(GetFirstAssignment(domain, assignment));
    EXPECT_INTERNAL_ERROR(GetNextAssignment(CFactorDomain{{1, 2}, {2, 2}}, assignment));
    EXPECT_INTERNAL_ERROR(CFactor(domain, CFloatVector{1, 2, 3}));
    EXPECT_INTERNAL_ERROR(CFactor(4, CFloatVector()));
    EXPECT_INTERNAL_ERROR(CFactor().Normalize());
    // A table beyond the range of int would wrap.
    CFactorDomain huge;
    for (int id = 0; id < 40; ++id) {
        huge.Add({id, 2});
    }
    EXPECT_INTERNAL_ERROR(huge.GetFactorValuesCount());

    CFactor pair = factorOf({{1, 2}, {2, 2}}, {1, 2, 3, 4});
    // A projection may name only variables that the factor has, with the same count of states:
    // variable 3 is not there, and variable 1 has 2 states, not 3.
    EXPECT_INTERNAL_ERROR(pair.ProjectOn(CFactorDomain{{3, 2}}));
    EXPECT_INTERNAL_ERROR(pair.ProjectOn(CFactorDomain{{1, 3}}));
    EXPECT_INTERNAL_ERROR(pair.ProjectOn(3));
    EXPECT_INTERNAL_ERROR(CFactor().ProjectOn(3));
    EXPECT_INTERNAL_ERROR(pair * CFactor(2, CFloatVector{1, 2, 3}));
    CFactor shortened = pair;
    // Writing the values directly can leave a table that no longer fits its domain; the comparison
    // notices the 3 values against 4.
    shortened.GetValuesRW() = CFloatVector{1, 2, 3};
    EXPECT_INTERNAL_ERROR(AreApproximatelyEqual(pair, shortened, 0));
}

TEST(Factor, ProjectionSumsAndReorders)
{
    // Over (7, 3): entry a7 + 2 * a3.
    CFactor factor = factorOf({{7, 2}, {3, 3}}, {1, 2, 3, 4, 5, 6});
    // The entry for (a3, a7) is still 1 + a7 + 2 * a3, now with a3 running fastest, which gives 1,
    // 3, 5 for a7 = 0 and then 2, 4, 6.
    CFactor reordered = factor;
    reordered.ProjectOn(CFactorDomain{{3, 3}, {7, 2}});
    EXPECT_EQ(idsOf(reordered), (std::vector<int>{3, 7}));
    EXPECT_EQ(valuesOf(reordered), (std::vector<double>{1, 3, 5, 2, 4, 6}));
    EXPECT_EQ(valuesOf(factor), (std::vector<double>{1, 2, 3, 4, 5, 6}));

    CFactor onThree = factor;
    onThree.ProjectOn(3);
    EXPECT_EQ(valuesOf(onThree), (std::vector<double>{3, 7, 11}));
    CFactor withoutThree = factor;
    // Variable 9 is not in the factor and is ignored here, whereas a projection on it would be
    // refused. Summing over variable 3 gives 1 + 3 + 5 = 9 and 2 + 4 + 6 = 12.
    withoutThree.MarginalizeOut(CFactorDomain{{3, 3}, {9, 4}});
    EXPECT_EQ(valuesOf(withoutThree), (std::vector<double>{9, 12}));

    CFactor unchanged = factor;
    unchanged.MarginalizeOut(CFactorDomain{{9, 4}});
    EXPECT_TRUE(AreApproximatelyEqual(unchanged, factor, 0));
    // Once no variable is left the factor is empty and holds no values; the grand total of 21 is
    // not kept.
    unchanged.MarginalizeOut(factor.GetDomain());
    EXPECT_TRUE(unchanged.IsEmpty());
    EXPECT_TRUE(unchanged.GetValues().IsEmpty());
    factor.ProjectOn(CFactorDomain());
    EXPECT_TRUE(factor.IsEmpty());

    // A factor over one variable is not asked which.
    CFactor single(5, CFloatVector{1, 2});
    single.ProjectOn(8);
    EXPECT_EQ(idsOf(single), (std::vector<int>{5}));
}

TEST(Factor, NormalizationDividesByTheSum)
{
    // A table that sums to 0 becomes uniform instead of being divided by 0. A negative sum is used
    // as it is: 1 and -3 add up to -2 and give -0.5 and 1.5.
    CFactor zeros(1, CFloatVector(4));
    zeros.Normalize();
    EXPECT_EQ(valuesOf(zeros), (std::vector<double>(4, 0.25)));
    CFactor ones(1, CFloatVector{1, 3});
    const CFactor shared = ones;
    ones.Normalize();
    EXPECT_EQ(valuesOf(ones), (std::vector<double>{0.25, 0.75}));
    EXPECT_EQ(valuesOf(shared), (std::vector<double>{1, 3}));
    CFactor negative(1, CFloatVector{1, -3});
    negative.Normalize();
    EXPECT_EQ(valuesOf(negative), (std::vector<double>{-0.5, 1.5}));
}

TEST(Factor, OperatorsWalkTheUnion)
{
    const CFactor ab = factorOf({{1, 2}, {2, 2}}, {1, 2, 3, 4});
    const CFactor bc = factorOf({{2, 2}, {3, 3}}, {1, 10, 2, 20, 3, 30});
    // The result lists the left factor's variables first, then those only the right one has. The
    // last entry, a = 1, b = 1, c = 2, is 4 * 30 = 120.
    const CFactor product = ab * bc;
    EXPECT_EQ(idsOf(product), (std::vector<int>{1, 2, 3}));
    // Entry a + 2b + 4c is ab(a, b) * bc(b, c).
    EXPECT_EQ(valuesOf(product), (std::vector<double>{1, 2, 30, 40, 2, 4, 60, 80, 3, 6, 90, 120}));
    EXPECT_EQ(idsOf(CFactor(2, CFloatVector{1, 2}) * ab), (std::vector<int>{2, 1}));
    EXPECT_EQ(valuesOf(ab + CFactor(2, CFloatVector{10, 20})), (std::vector<double>{11, 12, 23, 24}));

    // An empty factor is neutral on either side, so the result shares the very buffer of the other
    // operand. This holds for division too: an empty factor divided by ab gives ab, not its
    // reciprocal.
    for (const CFactor& result : {ab * CFactor(), CFactor() * ab, ab + CFactor(), ab / CFactor(), CFactor() / ab}) {
        EXPECT_EQ(result.GetValues().GetPtr(), ab.GetValues().GetPtr());
        EXPECT_EQ(idsOf(result), idsOf(ab));
    }

    const CFactor quotient = CFactor(1, CFloatVector{1, 0, 2}) / CFactor(1, CFloatVector{0, 0, 4});
    EXPECT_EQ(quotient.GetValue(0), std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(quotient.GetValue(1)));
    EXPECT_EQ(quotient.GetValue(2), 0.5);
}

TEST(Factor, ApproximateEqualityNeedsTheSameOrder)
{
    const CFactor factor = factorOf({{1, 2}, {2, 2}}, {1, 2, 3, 4});
    CFactor reordered = factor;
    reordered.ProjectOn(CFactorDomain{{2, 2}, {1, 2}});
    reordered.ProjectOn(factor.GetDomain());
    EXPECT_TRUE(AreApproximatelyEqual(factor, reordered, 0));
    // In the other order the values are 1, 3, 2, 4, at most 1 away from the original, so a
    // tolerance of 10 would accept them; the order of the variables alone makes the factors
    // differ.
    reordered.ProjectOn(CFactorDomain{{2, 2}, {1, 2}});
    EXPECT_FALSE(AreApproximatelyEqual(factor, reordered, 10));

    CFactor changed = factor;
    changed.SetValue({1, 1}, 4.5);
    EXPECT_EQ(factor.GetValue({1, 1}), 4);
    // The tolerance is inclusive: a difference of exactly 0.5 passes at 0.5. NaN passes even at 0,
    // so equality here does not prove that the values are numbers.
    EXPECT_TRUE(AreApproximatelyEqual(factor, changed, 0.5));
    EXPECT_FALSE(AreApproximatelyEqual(factor, changed, 0.4));
    changed.SetValue({1, 1}, std::nan(""));
    EXPECT_TRUE(AreApproximatelyEqual(factor, changed, 0));
}

// The clique tree multiplies its factors into a potential in place; the product is the operator's, to the bit, for
// factors whose variables stand in the potential in any order, and a factor that does not fit is refused.
TEST(Factor, MultiplyingInPlaceGivesTheOperatorsProduct)
{
    const CFactorDomain potentialDomain{{2, 3}, {5, 2}, {7, 4}, {9, 2}};
    // One variable, two in reverse, three in mixed order, all four reversed and all four in the
    // potential's own order. Each is part of the potential, so the operator's product keeps the
    // potential's order and can be compared entry by entry.
    const std::vector<CFactorDomain> factorDomains{{{5, 2}}, {{9, 2}, {2, 3}}, {{7, 4}, {5, 2}, {9, 2}},
        {{9, 2}, {7, 4}, {5, 2}, {2, 3}}, {{2, 3}, {5, 2}, {7, 4}, {9, 2}}};
    std::mt19937 random(5);
    const auto randomValues = [&](int size) {
        CFloatVector values(size);
        for (int index = 0; index < size; ++index) {
            values.SetAt(index, std::uniform_real_distribution<>(-3, 3)(random));
        }
        return values;
    };
    for (const CFactorDomain& factorDomain : factorDomains) {
        const CFactor factor(factorDomain, randomValues(factorDomain.GetFactorValuesCount()));
        const CFactor original(potentialDomain, randomValues(potentialDomain.GetFactorValuesCount()));
        CFactor inPlace = original;
        MultiplyInto(inPlace, factor);
        const CFactor product = original * factor;
        EXPECT_EQ(idsOf(inPlace), idsOf(product));
        EXPECT_EQ(valuesOf(inPlace), valuesOf(product)) << factorDomain.Size() << " variables";
        // The copy that shared the values keeps its own.
        EXPECT_NE(valuesOf(original), valuesOf(inPlace));
    }
    CFactor potential(potentialDomain, randomValues(potentialDomain.GetFactorValuesCount()));
    const std::vector<double> before = valuesOf(potential);
    // An empty factor changes nothing. Variable 4 is not in the potential, and variable 5 has 2
    // states there, not 3.
    MultiplyInto(potential, CFactor());
    EXPECT_EQ(valuesOf(potential), before);
    EXPECT_INTERNAL_ERROR(MultiplyInto(potential, CFactor(4, CFloatVector{1, 2})));
    EXPECT_INTERNAL_ERROR(MultiplyInto(potential, CFactor(5, CFloatVector{1, 2, 3})));
}

} // namespace Testing
