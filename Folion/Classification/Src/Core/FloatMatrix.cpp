/*
 * Provides dense matrix arithmetic on a single vector that holds the elements row by row.
 * Elementwise operations check the shapes and then work on the whole vector, while products,
 * transposition and inversion walk it through row pointers. Inversion is Gauss-Jordan elimination
 * with row pivoting and yields the determinant along the way. A product with a vector handles
 * several rows at once for speed.
 */
#include <Folion/Core/FloatMatrix.h>

#include <algorithm>
#include <cmath>

namespace Folion {

namespace {

int elementsCount(int height, int width)
{
    Require(width >= 1 && height >= 1, "a matrix cannot be {} x {}", height, width);
    // Multiplied in 64 bits, so that 70000 x 70000 reaches the range check as 4900000000 instead
    // of overflowing int.
    return CheckedInt(std::int64_t{height} * width);
}

// The topmost row, from the column's own down, with the largest magnitude in the column.
int findPivotRow(const CArray<double*>& rows, int column)
{
    // Rows above the column already hold the pivots of earlier columns and must stay in place. A
    // large pivot keeps rounding errors small, and the strict comparison keeps the topmost row on
    // a tie.
    int pivotRow = column;
    for (int row = column + 1; row < rows.Size(); ++row) {
        if (std::abs(rows[row][column]) > std::abs(rows[pivotRow][column])) {
            pivotRow = row;
        }
    }
    return pivotRow;
}

// Scales the column's own row to a pivot of 1 and clears the column in all other rows.
void eliminate(const CArray<double*>& rows, int column)
{
    const int rowLength = 2 * rows.Size();
    double* pivotRow = rows[column];
    const double pivot = pivotRow[column];
    // Starting at the column is enough: earlier steps have already cleared this row to the left of
    // it.
    for (int j = column; j < rowLength; ++j) {
        pivotRow[j] /= pivot;
    }
    for (double* row : rows) {
        // Saved before the loop, whose first step sets this very element to zero.
        const double factor = row[column];
        // The pivot row is left out, since subtracting it from itself would wipe it.
        for (int j = column; row != pivotRow && j < rowLength; ++j) {
            row[j] -= factor * pivotRow[j];
        }
    }
}

} // namespace

CFloatMatrix::CFloatMatrix(int height, int width) : height(height), width(width), body(elementsCount(height, width)) {}

CFloatMatrix::CFloatMatrix(int height, int width, double value) :
    height(height), width(width), body(elementsCount(height, width), value)
{}

CFloatMatrix::CFloatMatrix(int height, int width, const double* values) :
    height(height), width(width), body(elementsCount(height, width), values)
{}

void CFloatMatrix::Unitify()
{
    Nullify();
    // A matrix that is not square gets ones along its shorter side only, so a 2 x 3 matrix has
    // two.
    for (int i = 0; i < std::min(height, width); ++i) {
        SetAt(i, i, 1);
    }
}

// Compares both dimensions, because the bodies alone cannot tell a 2 x 3 matrix from a 3 x 2 one:
// each has 6 elements.
const CFloatVector& CFloatMatrix::sameShapeBody(const CFloatMatrix& other) const
{
    Require(width == other.width && height == other.height, "the matrices are {} x {} and {} x {}", height, width,
        other.height, other.width);
    return other.body;
}

CFloatMatrix& CFloatMatrix::operator+=(const CFloatMatrix& other)
{
    body += sameShapeBody(other);
    return *this;
}

CFloatMatrix& CFloatMatrix::operator-=(const CFloatMatrix& other)
{
    body -= sameShapeBody(other);
    return *this;
}

CFloatMatrix& CFloatMatrix::MultiplyElementwise(const CFloatMatrix& other)
{
    body.MultiplyElementwise(sameShapeBody(other));
    return *this;
}

CFloatMatrix& CFloatMatrix::DivideElementwise(const CFloatMatrix& other)
{
    body.DivideElementwise(sameShapeBody(other));
    return *this;
}

CFloatMatrix& CFloatMatrix::operator*=(double factor)
{
    body *= factor;
    return *this;
}

CFloatMatrix& CFloatMatrix::operator/=(double divisor)
{
    Require(divisor != 0, "the divisor is 0");
    body /= divisor;
    return *this;
}

CFloatMatrix CFloatMatrix::Transpose() const
{
    CFloatMatrix result(width, height);
    double* values = result.CopyOnWrite();
    // Each column of this matrix becomes a row of the result, so the result is written front to
    // back with a single pointer.
    for (int column = 0; column < width; ++column) {
        for (int row = 0; row < height; ++row) {
            *values++ = (*this)[row][column];
        }
    }
    return result;
}

// Replaces the matrix by its inverse. For the rows 0, 2 and 1, 0 the first column swaps the rows,
// which makes the determinant -1, and the pivots 1 and 2 take it to -2; the inverse has the rows
// 0, 1 and 0.5, 0.
bool CFloatMatrix::Invert(double& determinant)
{
    Require(IsSquare(), "a matrix of {} x {} has no inverse", height, width);
    const int size = height;

    // The matrix with the identity on its right.
    CFloatMatrix work(size, 2 * size);
    // Rows are swapped by exchanging these pointers, so no elements move.
    CArray<double*> rows;
    for (int i = 0; i < size; ++i) {
        double* row = rows.Add(work.CopyOnWrite() + i * work.width);
        std::copy_n((*this)[i], size, row);
        // Sets only the ones of the identity and relies on the new matrix being zero elsewhere.
        row[size + i] = 1;
    }

    determinant = 1;
    for (int column = 0; column < size; ++column) {
        const int pivotRow = findPivotRow(rows, column);
        if (rows[pivotRow][column] == 0) {
            // No row has a nonzero pivot for this column, so there is no inverse. This matrix has
            // not been written to yet and keeps its values.
            return false;
        }
        if (pivotRow != column) {
            std::swap(rows[pivotRow], rows[column]);
            // Swapping two rows reverses the sign of the determinant.
            determinant *= -1;
        }
        // Must come before eliminate, which scales the pivot to 1.
        determinant *= rows[column][column];
        eliminate(rows, column);
    }

    // The left half is now the identity in pointer order, so the right halves, copied in that
    // order, form the inverse.
    double* values = CopyOnWrite();
    for (const double* row : rows) {
        values = std::copy_n(row + size, size, values);
    }
    return true;
}

CFloatMatrix operator*(const CFloatMatrix& left, const CFloatMatrix& right)
{
    Require(left.ColsCount() == right.RowsCount(), "{} columns meet {} rows", left.ColsCount(), right.RowsCount());
    CFloatMatrix product(left.RowsCount(), right.ColsCount());
    double* row = product.CopyOnWrite();
    for (int i = 0; i < left.RowsCount(); ++i, row += product.ColsCount()) {
        // With k outside j, the inner loop runs along a row of the right matrix and a row of the
        // product, both contiguous. The sums build up in place and need a product that starts at
        // zero.
        for (int k = 0; k < left.ColsCount(); ++k) {
            for (int j = 0; j < product.ColsCount(); ++j) {
                row[j] += left[i][k] * right[k][j];
            }
        }
    }
    return product;
}

namespace {

// Count rows of a product with a vector at a time, each summed from its first column on as it would be alone: their
// chains of additions, each waiting on the one before, overlap.
template<int Count>
void sumRows(const CFloatMatrix& matrix, const CFloatVector& vector, int first, double* result)
{
    const double* rows[Count];
    double sums[Count] = {};
    for (int row = 0; row < Count; ++row) {
        rows[row] = matrix[first + row];
    }
    const double* values = vector.GetPtr();
    for (int k = 0; k < vector.Size(); ++k) {
        for (int row = 0; row < Count; ++row) {
            sums[row] += values[k] * rows[row][k];
        }
    }
    std::copy_n(sums, Count, result + first);
}

} // namespace

CFloatVector operator*(const CFloatMatrix& matrix, const CFloatVector& vector)
{
    Require(vector.Size() == matrix.ColsCount(), "{} columns meet {} elements", matrix.ColsCount(), vector.Size());
    CFloatVector product(matrix.RowsCount());
    double* result = product.CopyOnWrite();
    int first = 0;
    // Blocks of eight, then of two, then at most one row: 13 rows are taken as 8, 2, 2 and 1.
    for (; first + 8 <= matrix.RowsCount(); first += 8) {
        sumRows<8>(matrix, vector, first, result);
    }
    for (; first + 2 <= matrix.RowsCount(); first += 2) {
        sumRows<2>(matrix, vector, first, result);
    }
    if (first < matrix.RowsCount()) {
        sumRows<1>(matrix, vector, first, result);
    }
    return product;
}

CFloatVector operator*(const CFloatVector& vector, const CFloatMatrix& matrix)
{
    // A row vector times a matrix equals the transpose times the same vector as a column, so the
    // size check of that product applies here too.
    return matrix.Transpose() * vector;
}

CFloatMatrix OuterProduct(const CFloatVector& first, const CFloatVector& second)
{
    Require(first.Size() == second.Size(), "the vectors have {} and {} elements", first.Size(), second.Size());
    CFloatMatrix product(first.Size(), second.Size());
    double* values = product.CopyOnWrite();
    // Each element of the first vector yields one row: 1, 2 and 3, 4 give the rows 3, 4 and 6, 8.
    for (const double a : first) {
        values = std::transform(second.begin(), second.end(), values, [a](double b) { return a * b; });
    }
    return product;
}

bool AreApproximatelyEqual(const CFloatMatrix& first, const CFloatMatrix& second, double epsilon)
{
    return AreApproximatelyEqual(first.GetBody(), second.GetBody(), epsilon);
}

} // namespace Folion
