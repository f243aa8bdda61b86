#pragma once

#include <Folion/Core/FloatVector.h>

namespace Folion {

// A dense matrix of doubles, row by row in one CFloatVector, whose sharing and rule for threads it inherits.
// Indices are not checked. Shapes that do not fit an operation are an internal error.
class BSL_EXPORT CFloatMatrix {
public:
    // 0 x 0. The other constructors need at least 1 x 1.
    CFloatMatrix() = default;
    CFloatMatrix(int height, int width);
    CFloatMatrix(int height, int width, double value);
    CFloatMatrix(int height, int width, const double* values);

    int RowsCount() const { return height; }
    int ColsCount() const { return width; }
    int Size() const { return body.Size(); }
    bool IsSquare() const { return height == width; }
    const CFloatVector& GetBody() const { return body; }
    const double* GetPtr() const { return body.GetPtr(); }
    const double* operator[](int row) const { return GetPtr() + row * width; }
    CFloatVector GetRow(int row) const { return CFloatVector(width, (*this)[row]); }

    double* CopyOnWrite() { return body.CopyOnWrite(); }
    void SetAt(int row, int column, double value) { body.SetAt(row * width + column, value); }
    void Nullify() { body.Nullify(); }
    // Ones on the leading diagonal, zeros elsewhere.
    void Unitify();

    CFloatMatrix& operator+=(const CFloatMatrix& other);
    CFloatMatrix& operator-=(const CFloatMatrix& other);
    CFloatMatrix& MultiplyElementwise(const CFloatMatrix& other);
    CFloatMatrix& DivideElementwise(const CFloatMatrix& other);
    CFloatMatrix& operator*=(double factor);
    // A divisor of 0 is an internal error.
    CFloatMatrix& operator/=(double divisor);

    CFloatMatrix Transpose() const;
    // Gauss-Jordan elimination with partial pivoting; the determinant is that of the matrix before the call.
    // False, with the matrix unchanged, when a pivot is exactly 0.
    bool Invert(double& determinant);

    // The int32 height and width, then the body.
    void Serialize(CArchive& archive);

private:
    int height = 0;
    int width = 0;
    CFloatVector body;

    const CFloatVector& sameShapeBody(const CFloatMatrix& other) const;
};

BSL_EXPORT CFloatMatrix operator*(const CFloatMatrix& left, const CFloatMatrix& right);
BSL_EXPORT CFloatVector operator*(const CFloatMatrix& matrix, const CFloatVector& vector);
BSL_EXPORT CFloatVector operator*(const CFloatVector& vector, const CFloatMatrix& matrix);
BSL_EXPORT CFloatMatrix OuterProduct(const CFloatVector& first, const CFloatVector& second);
// Compares the bodies, not the shapes.
BSL_EXPORT bool AreApproximatelyEqual(const CFloatMatrix& first, const CFloatMatrix& second, double epsilon);

// One child "Row" per row. The first row gives the width. Loading gives false, with the matrix unchanged, when there
// is no row or a row is unreadable or too short.
BSL_EXPORT void StoreMatrix(CXMLElement& element, const CFloatMatrix& matrix);
BSL_EXPORT bool LoadMatrix(const CXMLElement& element, CFloatMatrix& matrix);

} // namespace Folion

namespace Bsl {

// Six significant digits, a tab after every value and "\r\n" after every row.
BSL_EXPORT CUnicodeString UnicodeStr(const Folion::CFloatMatrix& matrix);
// One row per line; a count of -1 takes all lines from the first one on. False for a bad number or a ragged row.
BSL_EXPORT bool Value(
    const CArray<CUnicodeString>& lines, Folion::CFloatMatrix& matrix, int firstLine = 0, int linesCount = -1);

} // namespace Bsl
