// The archive, XML and text forms of vectors and matrices.

#include "ModelXml.h"

#include <charconv>

namespace Folion {

// The count goes first as an int, then the raw doubles in one block, so an empty vector is just
// the count 0.
CArchive& operator<<(CArchive& archive, const CFloatVector& vector)
{
    archive << vector.Size();
    archive.Write(vector.GetPtr(), vector.Size() * sizeof(double));
    return archive;
}

CArchive& operator>>(CArchive& archive, CFloatVector& vector)
{
    // A negative size is left to the constructor's internal error.
    const int size = archive.Read<int>();
    // The count is checked before a vector of that size is allocated.
    archive.CheckCount(std::max(size, 0), sizeof(double));
    vector = CFloatVector(size);
    archive.Read(vector.CopyOnWrite(), size * sizeof(double));
    return archive;
}

void StoreVector(CXMLElement& element, const CFloatVector& vector)
{
    SetAttributeValue(element, L"Value", vector);
}

bool LoadVector(const CXMLElement& element, CFloatVector& vector)
{
    return element.GetAttributeValue(L"Value", vector);
}

void CFloatMatrix::Serialize(CArchive& archive)
{
    // Loading fills a copy, so a matrix that fails the check below leaves this one unchanged.
    CFloatMatrix stored = *this;
    archive.Serialize(stored.height, stored.width, stored.body);
    const bool hasShape = (stored.height > 0 && stored.width > 0) || (stored.height == 0 && stored.width == 0);
    // The product is taken in 64 bits: in 32 bits, 65536 x 65536 would wrap to 0 and match an
    // empty body. A shape such as 0 x 5 is refused even though its product agrees with the size.
    archive.Check(hasShape && std::int64_t{stored.height} * stored.width == stored.Size(),
        "a matrix of {} x {} has {} values", stored.height, stored.width, stored.Size());
    if (archive.IsLoading()) {
        *this = stored;
    }
}

void StoreMatrix(CXMLElement& element, const CFloatMatrix& matrix)
{
    for (int row = 0; row < matrix.RowsCount(); ++row) {
        AppendVector(element, L"Row", matrix.GetRow(row));
    }
}

bool LoadMatrix(const CXMLElement& element, CFloatMatrix& matrix)
{
    CArray<CFloatVector> rows;
    for (const CXMLElement& child : element.Children()) {
        CFloatVector& row = rows.Add(CFloatVector());
        // Child names are not looked at. The first row is compared with itself and so sets the
        // width; a later row may be longer, but not shorter.
        if (!LoadVector(child, row) || row.Size() < rows.First().Size()) {
            return false;
        }
    }
    if (rows.IsEmpty() || rows.First().IsEmpty()) {
        return false;
    }
    matrix = CFloatMatrix(rows.Size(), rows.First().Size());
    double* values = matrix.CopyOnWrite();
    for (const CFloatVector& row : rows) {
        // Only the first row's width is copied: rows of 3 and 5 numbers give 3 columns, and the
        // last two numbers of the second row are dropped.
        values = std::copy_n(row.begin(), matrix.ColsCount(), values);
    }
    return true;
}

} // namespace Folion

namespace Bsl {

namespace {

// Stops at the first piece that does not parse, with the earlier numbers already written. The
// caller provides room for one double per piece.
bool parseNumbers(std::span<const std::wstring_view> pieces, double* values)
{
    return std::ranges::all_of(pieces, [&](std::wstring_view piece) { return Value(piece, *values++); });
}

// What printf's "%lg" gives in the "C" locale.
CUnicodeString sixDigits(double value)
{
    // The longest results, such as -1.23457e-308, take 13 characters.
    char digits[16];
    const char* end = std::to_chars(std::begin(digits), std::end(digits), value, std::chars_format::general, 6).ptr;
    return FromUtf8({digits, end});
}

} // namespace

CUnicodeString UnicodeStr(const Folion::CFloatVector& vector)
{
    CUnicodeString text;
    for (const double value : vector) {
        text += UnicodeStr(value) + L"\t";
    }
    return text;
}

bool Value(const CUnicodeString& text, Folion::CFloatVector& vector)
{
    const CArray<std::wstring_view> pieces = SplitAtAny(text, L" \t\n");
    // The old contents go before parsing starts, so they are lost even when the result is false.
    vector = Folion::CFloatVector(pieces.Size());
    return parseNumbers(pieces, vector.CopyOnWrite());
}

CUnicodeString UnicodeStr(const Folion::CFloatMatrix& matrix)
{
    CUnicodeString text;
    for (int row = 0; row < matrix.RowsCount(); ++row) {
        for (const double value : matrix.GetRow(row)) {
            text += sixDigits(value) + L"\t";
        }
        text += L"\r\n";
    }
    return text;
}

bool Value(const CArray<CUnicodeString>& lines, Folion::CFloatMatrix& matrix, int firstLine, int linesCount)
{
    RequireIndex(firstLine, lines.Size());
    const int linesLeft = lines.Size() - firstLine;
    // A count of -1 takes all lines from firstLine on: with 5 lines and firstLine 2, the height is
    // 3.
    const int height = linesCount == -1 ? linesLeft : linesCount;
    Require(height > 0 && height <= linesLeft, "{} lines are asked for and {} are left", height, linesLeft);

    for (int row = 0; row < height; ++row) {
        const CArray<std::wstring_view> pieces = SplitAtAny(lines[firstLine + row], L" \t");
        if (row == 0) {
            matrix = Folion::CFloatMatrix(height, pieces.Size());
        }
        // The width is compared first, so that parsing cannot write past the row's own part of the
        // matrix. Unlike LoadMatrix, this refuses longer rows too.
        if (pieces.Size() != matrix.ColsCount() || !parseNumbers(pieces, matrix.CopyOnWrite() + row * pieces.Size())) {
            return false;
        }
    }
    return true;
}

} // namespace Bsl
