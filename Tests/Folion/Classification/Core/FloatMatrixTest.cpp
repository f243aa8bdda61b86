#include "TestSupport.h"

#include <Folion/Core/FloatMatrix.h>

#include <random>

namespace Testing {

using namespace Folion;

namespace {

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
    b.Unitify();
    ((b += a).MultiplyElementwise(a) -= a).DivideElementwise(a) /= 2;
    EXPECT_EQ(UnicodeStr(b), L"0.5\t0.5\t1\t\r\n1.5\t2.5\t2.5\t\r\n");

    EXPECT_INTERNAL_ERROR(a * a);
    EXPECT_INTERNAL_ERROR(b += a.Transpose());
    EXPECT_INTERNAL_ERROR(b /= 0);
    EXPECT_INTERNAL_ERROR(CFloatMatrix(0, 1));
    EXPECT_INTERNAL_ERROR(CFloatMatrix(65536, 65536));
}

// Rows go four at a time and the rest one by one; each is summed from its first column on, as a plain loop sums it.
TEST(FloatMatrix, EachRowOfAProductWithAVectorIsSummedInColumnOrder)
{
    std::mt19937 random(4);
    std::uniform_real_distribution<double> value(-1e3, 1e3);
    for (const int rows : {1, 4, 7, 9}) {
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
            EXPECT_EQ(product[row], sum) << rows << " rows, row " << row;
        }
    }
}

TEST(FloatMatrix, Inversion)
{
    const CFloatMatrix original = matrixOf(3, {0, 1, 2, 1, 0, 3, 4, -3, 8});
    CFloatMatrix inverse = original;
    double determinant = 0;
    ASSERT_TRUE(inverse.Invert(determinant));
    EXPECT_DOUBLE_EQ(determinant, -2);
    EXPECT_TRUE(AreApproximatelyEqual(inverse, matrixOf(3, {-4.5, 7, -1.5, -2, 4, -1, 1.5, -2, 0.5}), 1e-12));
    EXPECT_EQ(original[2][2], 8);

    CFloatMatrix singular = matrixOf(2, {2, 4, 1, 2});
    EXPECT_FALSE(singular.Invert(determinant));
    EXPECT_EQ(UnicodeStr(singular.GetBody()), L"2\t4\t1\t2\t");
}

TEST(FloatMatrix, ArchiveFormMustBeConsistent)
{
    const CBytes bytes = CBytes().Int(1).Int(2).Doubles({3, 4});
    EXPECT_EQ(ToBytes(matrixOf(1, {3, 4})), bytes.Get());
    EXPECT_EQ(UnicodeStr(FromBytes<CFloatMatrix>(bytes)), L"3\t4\t\r\n");
    EXPECT_EQ(FromBytes<CFloatMatrix>(ToBytes(CFloatMatrix())).Size(), 0);
    EXPECT_ERROR(BadArchive, FromBytes<CFloatMatrix>(CBytes().Int(2).Int(2).Doubles({3, 4})));
    EXPECT_ERROR(BadArchive, FromBytes<CFloatMatrix>(CBytes().Int(-1).Int(-2).Doubles({3, 4})));
    EXPECT_ERROR(BadArchive, FromBytes<CFloatMatrix>(CBytes().Int(65536).Int(65536).Doubles({})));
}

TEST(FloatMatrix, XmlAndTextForms)
{
    CFloatMatrix matrix;
    ASSERT_TRUE(LoadMatrix(CXmlText("<m><Any Value='0.123456789 2'/><Row Value='3 1e10 5'/></m>").Root(), matrix));
    for (const char* bad : {"<m/>", "<m><Row Value='1 2'/><Row Value='3'/></m>", "<m><Row Value='x'/></m>"}) {
        EXPECT_FALSE(LoadMatrix(CXmlText(bad).Root(), matrix)) << bad;
    }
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
}

} // namespace Testing
