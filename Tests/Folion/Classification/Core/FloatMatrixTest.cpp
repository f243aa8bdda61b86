/*
 * Checks matrix arithmetic, inversion, copying and the binary, XML and text forms. Matrices are
 * built row by row from short literal lists and often compared through their printed text, where a
 * tab follows each number and a line break each row. Misuse is expected to raise an internal
 * error, bad archives a BadArchive error, and unusable XML or text a plain false. Several tests go
 * on using a matrix after a failed call, so the order of their statements matters.
 */
#include "TestSupport.h"

#include <Folion/Core/FloatMatrix.h>

#include <cmath>
#include <random>

namespace Testing {

using namespace Folion;

namespace {

// Values go row by row. The width is the value count divided by the height, so six values with
// height 2 give 2 x 3; the height must divide the count, as integer division drops a remainder.
CFloatMatrix matrixOf(int height, const std::vector<double>& values)
{
    return CFloatMatrix(height, static_cast<int>(values.size()) / height, values.data());
}

} // namespace

TEST(FloatMatrix, Arithmetic)
{
    const CFloatMatrix a = matrixOf(2, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(UnicodeStr(a * a.Transpose()), L"14\t32\t\r\n32\t77\t\r\n");
    EXPECT_EQ(UnicodeStr(a * CFloatVector{1, 0, -1}), L"-2\t-2\t");
    EXPECT_EQ(UnicodeStr(CFloatVector{1, -1} * a), L"-3\t-3\t-3\t");
    EXPECT_EQ(UnicodeStr(OuterProduct({1, 2}, {3, 4})), L"3\t4\t\r\n6\t8\t\r\n");

    CFloatMatrix b = a;
    // Unitify also takes an oblong matrix, putting ones on the diagonal and zeros elsewhere. Each
    // operation returns the matrix it changed, so the whole chain works on b: its last element
    // goes 0, 6, 36, 30, 5, 2.5.
    b.Unitify();
    ((b += a).MultiplyElementwise(a) -= a).DivideElementwise(a) /= 2;
    EXPECT_EQ(UnicodeStr(b), L"0.5\t0.5\t1\t\r\n1.5\t2.5\t2.5\t\r\n");

    EXPECT_INTERNAL_ERROR(a * a);
    EXPECT_INTERNAL_ERROR(b += a.Transpose());
    EXPECT_INTERNAL_ERROR(b /= 0);
    EXPECT_INTERNAL_ERROR(CFloatMatrix(0, 1));
    // 65536 x 65536 is 2^32, which wraps to 0 in 32 bits, so a check made on the wrapped product
    // would miss it.
    EXPECT_INTERNAL_ERROR(CFloatMatrix(65536, 65536));
}

// Rows go eight, then two, then one at a time; each is summed from its first column on, as a plain loop sums it.
TEST(FloatMatrix, EachRowOfAProductWithAVectorIsSummedInColumnOrder)
{
    // The fixed seed repeats the same numbers on each run, so a failure can be reproduced.
    std::mt19937 random(4);
    std::uniform_real_distribution<double> value(-1e3, 1e3);
    // The counts cover the ways rows are grouped: 1 is a single row, 7 is 2 + 2 + 2 + 1, 8 is one
    // full group, 10 is 8 + 2 and 17 is 8 + 8 + 1.
    for (const int rows : {1, 7, 8, 10, 17}) {
        std::vector<double> values(rows * 37);
        std::ranges::generate(values, [&] { return value(random); });
        const CFloatMatrix matrix = matrixOf(rows, values);
        std::vector<double> elements(37);
        std::ranges::generate(elements, [&] { return value(random); });
        const CFloatVector vector(37, elements.data());
        const CFloatVector product = matrix * vector;
        ASSERT_EQ(product.Size(), rows);
        for (int row = 0; row < rows; ++row) {
            double sum = 0;
            for (int column = 0; column < 37; ++column) {
                sum = sum + elements[column] * values[row * 37 + column];
            }
            // The comparison is exact on purpose: floating-point addition is not associative, so
            // another order of summing could change the last bits.
            EXPECT_EQ(product[row], sum) << rows << " rows, row " << row;
        }
    }
}

TEST(FloatMatrix, Inversion)
{
    // The zero in the top left corner forces a row exchange before the first elimination step.
    const CFloatMatrix original = matrixOf(3, {0, 1, 2, 1, 0, 3, 4, -3, 8});
    CFloatMatrix inverse = original;
    double determinant = 0;
    ASSERT_TRUE(inverse.Invert(determinant));
    EXPECT_DOUBLE_EQ(determinant, -2);
    EXPECT_TRUE(AreApproximatelyEqual(inverse, matrixOf(3, {-4.5, 7, -1.5, -2, 4, -1, 1.5, -2, 0.5}), 1e-12));
    EXPECT_EQ(original[2][2], 8);

    CFloatMatrix singular = matrixOf(2, {2, 4, 1, 2});
    EXPECT_FALSE(singular.Invert(determinant));
    // A failed inversion must leave the elements as they were, although Invert otherwise works in
    // place.
    EXPECT_EQ(UnicodeStr(singular.GetBody()), L"2\t4\t1\t2\t");
}

TEST(FloatMatrix, InversionPivots)
{
    const struct {
        const char* Name;
        CFloatMatrix Matrix;
        bool IsInvertible;
        // On failure, the product of the pivots met before the zero one.
        double Determinant;
        // Empty for a case that fails; the loop then expects the input matrix back instead.
        CFloatMatrix Inverse;
    } cases[] = {
        {"one exchange", matrixOf(2, {0, 1, 1, 0}), true, -1, matrixOf(2, {0, 1, 1, 0})},
        {"a zero pivot", matrixOf(2, {2, 0, 0, 0}), false, 2, {}},
        // Of 2 and -2 the upper one is the pivot, and the rounding shows it: the lower one would give 7 + 2 ulp.
        {"equal magnitudes", matrixOf(3, {1, 2, 0, 2, 5, -7, -2, -2, -7}), true, std::nextafter(7.0, 0.0),
            matrixOf(3, {-7, 2, -2, 4, -1, 1, 6 / 7.0, -2 / 7.0, 1 / 7.0})},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        CFloatMatrix matrix = test.Matrix;
        const CFloatMatrix copy = matrix;
        double determinant = 0;
        ASSERT_EQ(matrix.Invert(determinant), test.IsInvertible);
        // Compared exactly, because the last case lies one ulp below 7 and EXPECT_DOUBLE_EQ, which
        // allows four, could not tell which pivot was taken.
        EXPECT_EQ(determinant, test.Determinant);
        EXPECT_TRUE(AreApproximatelyEqual(matrix, test.IsInvertible ? test.Inverse : test.Matrix, 1e-12));
        EXPECT_EQ(UnicodeStr(copy), UnicodeStr(test.Matrix));
    }
    CFloatMatrix empty;
    double determinant = 0;
    // An empty or oblong matrix is misuse and raises an error, whereas a singular one only makes
    // Invert return false.
    EXPECT_INTERNAL_ERROR(empty.Invert(determinant));
    CFloatMatrix oblong(1, 2);
    EXPECT_INTERNAL_ERROR(oblong.Invert(determinant));
}

TEST(FloatMatrix, CopiesKeepTheirValues)
{
    // A copy is taken just before each kind of change, and all are compared at the end, so a later
    // change that reached an earlier copy would show too.
    CFloatMatrix matrix(2, 3, 1.5);
    const CFloatMatrix beforeSetAt = matrix;
    matrix.SetAt(1, 2, 7);
    const CFloatMatrix beforeSum = matrix;
    matrix += CFloatMatrix(2, 3, 1);
    const CFloatMatrix beforeUnitify = matrix;
    matrix.Unitify();
    EXPECT_EQ(UnicodeStr(beforeSetAt), L"1.5\t1.5\t1.5\t\r\n1.5\t1.5\t1.5\t\r\n");
    EXPECT_EQ(UnicodeStr(beforeSum), L"1.5\t1.5\t1.5\t\r\n1.5\t1.5\t7\t\r\n");
    EXPECT_EQ(UnicodeStr(beforeUnitify), L"2.5\t2.5\t2.5\t\r\n2.5\t2.5\t8\t\r\n");
    EXPECT_EQ(UnicodeStr(matrix), L"1\t0\t0\t\r\n0\t1\t0\t\r\n");
    // Only the values are compared.
    EXPECT_TRUE(AreApproximatelyEqual(matrixOf(1, {1, 2, 3, 4}), matrixOf(2, {1, 2, 3, 4}), 1e-9));
    EXPECT_FALSE(AreApproximatelyEqual(matrixOf(1, {1, 2, 3, 4}), matrixOf(2, {1, 2, 3, 4.5}), 0.1));
}

TEST(FloatMatrix, ArchiveFormMustBeConsistent)
{
    const CBytes bytes = CBytes().Int(1).Int(2).Doubles({3, 4});
    EXPECT_EQ(ToBytes(matrixOf(1, {3, 4})), bytes.Get());
    EXPECT_EQ(UnicodeStr(FromBytes<CFloatMatrix>(bytes)), L"3\t4\t\r\n");
    // Two dimensions and an element count take 4 bytes each, then come six doubles: 12 + 48 = 60
    // bytes.
    EXPECT_EQ(ToBytes(CFloatMatrix(2, 3)).size(), 4 + 4 + 4 + 6 * 8);
    EXPECT_EQ(FromBytes<CFloatMatrix>(ToBytes(CFloatMatrix())).Size(), 0);
    EXPECT_ERROR(BadArchive, FromBytes<CFloatMatrix>(CBytes().Int(2).Int(2).Doubles({3, 4})));
    // The dimensions multiply to 2, which matches the element count, so only a check of their
    // signs can refuse this. In the next case the product wraps to 0 in 32 bits and would match
    // the empty list.
    EXPECT_ERROR(BadArchive, FromBytes<CFloatMatrix>(CBytes().Int(-1).Int(-2).Doubles({3, 4})));
    EXPECT_ERROR(BadArchive, FromBytes<CFloatMatrix>(CBytes().Int(65536).Int(65536).Doubles({})));
}

TEST(FloatMatrix, XmlAndTextForms)
{
    CFloatMatrix matrix;
    // The first row fixes the width at two, so the third number of the second row is dropped. The
    // name of a row element does not matter on loading.
    ASSERT_TRUE(LoadMatrix(CXmlText("<m><Any Value='0.123456789 2'/><Row Value='3 1e10 5'/></m>").Root(), matrix));
    for (const char* bad : {"<m/>", "<m><Row Value='1 2'/><Row Value='3'/></m>", "<m><Row Value='x'/></m>"}) {
        EXPECT_FALSE(LoadMatrix(CXmlText(bad).Root(), matrix)) << bad;
    }
    // The failed loads above left the matrix alone. Printing rounds to six significant digits,
    // while the XML below keeps all nine.
    EXPECT_EQ(UnicodeStr(matrix), L"0.123457\t2\t\r\n3\t1e+10\t\r\n");

    const CXmlText xml;
    CXMLElement root = xml.Root();
    StoreMatrix(root, matrix);
    EXPECT_THAT(xml.Text(), testing::HasSubstr("<Row Value=\"0.123456789&#09;2&#09;\" />"));

    const CArray<CUnicodeString> lines{L"title", L"1\t2.5\t", L" 3 4", L"5"};
    EXPECT_FALSE(Value(lines, matrix, 1, -1));
    EXPECT_TRUE(Value(lines, matrix, 1, 2));
    EXPECT_EQ(UnicodeStr(matrix), L"1\t2.5\t\r\n3\t4\t\r\n");
    EXPECT_INTERNAL_ERROR(Value(lines, matrix, 3, 2));
    EXPECT_INTERNAL_ERROR(Value(lines, matrix, 4, -1));
    EXPECT_INTERNAL_ERROR(Value(lines, matrix, 0, 0));

    const CArray<CUnicodeString> five{L"a", L"b", L"1 2", L"3\t4", L"5 6\t"};
    ASSERT_TRUE(Value(five, matrix, 2, -1));
    EXPECT_EQ(UnicodeStr(matrix), L"1\t2\t\r\n3\t4\t\r\n5\t6\t\r\n");
    EXPECT_FALSE(Value(five, matrix, 1, -1));
    EXPECT_EQ(matrix.RowsCount(), 4);
    EXPECT_INTERNAL_ERROR(Value({L"", L"1"}, matrix, 0, -1));
}

} // namespace Testing
