/*
 * Checks the vector's in-place changes, reductions and stored forms, then the extended vector that
 * carries a free term beside its elements. Copies share one buffer until one of them is changed,
 * and the first test runs a table of changes against that rule. Many results are compared exactly,
 * so a different rounding or order of summing can make a test fail.
 */
#include "TestSupport.h"

#include <Folion/Core/FloatVectorExt.h>

#include <cmath>

namespace Testing {

using namespace Folion;
using testing::ElementsAre;

namespace {

std::vector<double> valuesOf(const CFloatVector& vector)
{
    return {vector.begin(), vector.end()};
}

} // namespace

TEST(FloatVector, EveryChangeLeavesEarlierCopiesAlone)
{
    const CFloatVector original{1, -2};
    // Longer than the original on purpose: the operations use only as many elements as the changed
    // vector has, so 100 is never touched. The opposite case, a shorter operand, is an error, as
    // the end of the test shows.
    const CFloatVector other{4, 8, 100};
    const std::pair<std::function<void(CFloatVector&)>, std::vector<double>> cases[] = {
        {[&](CFloatVector& v) { v += other; }, {5, 6}},
        {[&](CFloatVector& v) { v -= other; }, {-3, -10}},
        {[&](CFloatVector& v) { v += v; }, {2, -4}},
        {[&](CFloatVector& v) { v *= 3; }, {3, -6}},
        {[&](CFloatVector& v) { v /= 4; }, {0.25, -0.5}},
        {[&](CFloatVector& v) { v.MultiplyAndAdd(other, 0.5); }, {3, 2}},
        {[&](CFloatVector& v) { v.MultiplyElementwise(other); }, {4, -16}},
        {[&](CFloatVector& v) { v.DivideElementwise(other); }, {0.25, -0.25}},
        {[&](CFloatVector& v) { v.SquareEachElement(); }, {1, 4}},
        {[&](CFloatVector& v) { v.Nullify(); }, {0, 0}},
        {[&](CFloatVector& v) { v.SetAt(1, 9); }, {1, 9}},
        {[&](CFloatVector& v) { InPlaceExp(v); }, {std::exp(1.0), std::exp(-2.0)}},
    };
    for (const auto& [change, expected] : cases) {
        CFloatVector copy = original;
        // Equal pointers prove that the buffer is shared at this point, so the change has to
        // detach the copy before writing.
        EXPECT_EQ(copy.GetPtr(), original.GetPtr());
        change(copy);
        EXPECT_EQ(valuesOf(copy), expected);
        EXPECT_THAT(valuesOf(original), ElementsAre(1, -2));
    }
    EXPECT_INTERNAL_ERROR(CFloatVector(other) += original);
}

TEST(FloatVector, Reductions)
{
    int index = -1;
    // Among equal values the first index is reported, here 1 and, for the minimum below, 2.
    EXPECT_EQ(GetMax({1, 3, 3}, index), 3);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(GetMin({2, 4, 1, 1}, index), 1);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(GetSum({1e16, 1, -1e16}), 0); // In index order the 1 is lost.
    EXPECT_EQ(GetMean({1, 2}), 1.5);
    // 2 / (1 + 1/4) = 1.6. A zero element makes the result 0 even with a negative one after it.
    EXPECT_EQ(GetHarmonicMean({1, 4}), 1.6);
    EXPECT_EQ(GetHarmonicMean({2, 0, -1}), 0);
    // exp(1000) overflows a double, so the largest element has to be taken out of the sum first.
    EXPECT_DOUBLE_EQ(LogSumExp({1000, 1000}), 1000 + std::log(2.0));
    EXPECT_EQ((CFloatVector{3, -4}).Norm(), 5);
    EXPECT_EQ((CFloatVector{3, -4}).NormL1(), 7);
    // NaN elements are skipped, wherever they stand.
    EXPECT_EQ((CFloatVector{NAN, -4, NAN, 3}).MaxAbs(), 4);
    EXPECT_THAT(valuesOf(CalcMassCenter({{1, 2}, {3, 6}})), ElementsAre(2, 4));
    EXPECT_THAT(valuesOf(Log({1, 0})), ElementsAre(0, -HUGE_VAL));
    // The tolerance is exclusive: a difference of exactly 0.5 does not pass for 0.5.
    EXPECT_FALSE(AreApproximatelyEqual(CFloatVector{1, 1}, CFloatVector{1, 1.5}, 0.5));
    EXPECT_TRUE(AreApproximatelyEqual(CFloatVector{1, 1}, CFloatVector{1, 1.5}, 0.51));

    EXPECT_INTERNAL_ERROR(GetHarmonicMean({1, -1}));
    EXPECT_INTERNAL_ERROR(LogSumExp(CFloatVector()));
    EXPECT_INTERNAL_ERROR(CFloatVector(0, 1.0));
}

TEST(FloatVector, StoredForms)
{
    EXPECT_EQ(ToBytes(CFloatVector{0.5, -1}), CBytes().Doubles({0.5, -1}).Get());
    EXPECT_THAT(valuesOf(FromBytes<CFloatVector>(CBytes().Doubles({0.5, -1}))), ElementsAre(0.5, -1));
    // Here -1 stands where the element count is read.
    EXPECT_INTERNAL_ERROR(FromBytes<CFloatVector>(CBytes().Int(-1)));
    EXPECT_EQ(UnicodeStr(CFloatVector{0.5, -1}), L"0.5\t-1\t");

    CFloatVector vector(2);
    EXPECT_FALSE(LoadVector(CXmlText("<a/>").Root(), vector));
    // A missing attribute leaves the vector as it was; the next load resizes it from two elements
    // to three.
    EXPECT_THAT(valuesOf(vector), ElementsAre(0, 0));
    EXPECT_TRUE(LoadVector(CXmlText("<a Value='1&#10;2&#9; 3'/>").Root(), vector));
    EXPECT_THAT(valuesOf(vector), ElementsAre(1, 2, 3));
    EXPECT_FALSE(Value(L"1 x", vector));
    // Empty text is a valid vector without elements, which is distinct from a null one.
    EXPECT_TRUE(Value(L"", vector) && vector.IsEmpty() && !vector.IsNull());
}

TEST(FloatVectorExt, TheFreeTermTakesPart)
{
    CFloatVectorExt vector({3}, 4);
    EXPECT_EQ(vector.Norm(), 5);
    (vector += CFloatVectorExt({1}, 2)).MultiplyAndAdd(CFloatVectorExt({1}, -1), 2) -= CFloatVectorExt({1}, 1);
    // Element and free term go through the chain together: (3, 4), (4, 6), (6, 4), (5, 3).
    EXPECT_EQ(std::pair(vector.Vector()[0], vector.FreeTerm()), std::pair(5.0, 3.0));
    vector /= 10;
    EXPECT_EQ(vector.FreeTerm(), 0.30000000000000004); // 3 x 0.1, not 3 / 10.
}

} // namespace Testing
