#pragma once

#include <Folion/Objects/Foundation.h>
#include <Toolset/XmlTools.h>

namespace Folion {

// The shared body of a CFloatVector: one allocation with the values after the header.
class BSL_EXPORT CFloatVectorBody final : public CFastObject {
public:
    // The values are zeros.
    static CPtr<CFloatVectorBody> Create(int size);
    CPtr<CFloatVectorBody> Duplicate() const;

    double* Values() { return reinterpret_cast<double*>(this + 1); }

    const int Size;

private:
    explicit CFloatVectorBody(int size) : Size(size) {}

    // The values are left for the caller to write.
    static CPtr<CFloatVectorBody> createUnfilled(int size);
};

// A vector of doubles. Copies share one body until one of them is changed, so a vector and its copies stay on one
// thread. It converts to std::span<const double>. Indices are not checked. An operation on two vectors runs over the
// size of the first; a shorter second one is an internal error.
class BSL_EXPORT CFloatVector {
public:
    // Zeros.
    explicit CFloatVector(int size) : body(CFloatVectorBody::Create(size)) {}
    CFloatVector() : CFloatVector(0) {}
    CFloatVector(std::initializer_list<double> values);
    // These three need a size of at least 1.
    CFloatVector(int size, double value);
    CFloatVector(int size, const double* values);
    CFloatVector(int size, const float* values);
    // There is no moving: a vector always has a body.
    CFloatVector(const CFloatVector&) = default;
    CFloatVector& operator=(const CFloatVector&) = default;

    bool IsNull() const { return body == nullptr; }
    int Size() const { return body.Ptr()->Size; }
    bool IsEmpty() const { return Size() == 0; }
    double operator[](int index) const { return GetPtr()[index]; }
    const double* GetPtr() const { return body.Ptr()->Values(); }
    const double* begin() const { return GetPtr(); }
    const double* end() const { return GetPtr() + Size(); }

    // The values for writing, no longer shared with any copy made so far.
    double* CopyOnWrite() { return body.CopyOnWrite()->Values(); }
    void SetAt(int index, double value) { CopyOnWrite()[index] = value; }

    double Norm() const;
    double NormL1() const;
    // 0 for an empty vector. A NaN never counts.
    double MaxAbs() const;

    CFloatVector& operator+=(const CFloatVector& other);
    CFloatVector& operator-=(const CFloatVector& other);
    CFloatVector& operator*=(double factor);
    CFloatVector& operator/=(double divisor);
    CFloatVector& MultiplyAndAdd(const CFloatVector& other, double factor);
    CFloatVector& MultiplyElementwise(const CFloatVector& other);
    CFloatVector& DivideElementwise(const CFloatVector& other);
    void SquareEachElement();
    void Nullify();

private:
    CPtr<CFloatVectorBody> body;
};

// Sums run in index order.
BSL_EXPORT double DotProduct(const CFloatVector& first, const CFloatVector& second);
BSL_EXPORT double GetSum(const CFloatVector& vector);
// True when every difference is smaller than epsilon.
BSL_EXPORT bool AreApproximatelyEqual(const CFloatVector& first, const CFloatVector& second, double epsilon);

// For these an empty argument is an internal error.
BSL_EXPORT CFloatVector CalcMassCenter(const CArray<CFloatVector>& vectors);
BSL_EXPORT double GetMean(const CFloatVector& vector);
// 0 as soon as an element is 0. A negative element before that is an internal error.
BSL_EXPORT double GetHarmonicMean(const CFloatVector& vector);
// The first of equal extremes wins.
BSL_EXPORT double GetMax(const CFloatVector& vector, int& index);
BSL_EXPORT double GetMin(const CFloatVector& vector, int& index);
BSL_EXPORT double LogSumExp(const CFloatVector& vector);

BSL_EXPORT CFloatVector Log(const CFloatVector& vector);
BSL_EXPORT CFloatVector Exp(const CFloatVector& vector);
BSL_EXPORT void InPlaceLog(CFloatVector& vector);
BSL_EXPORT void InPlaceExp(CFloatVector& vector);

// An int32 size, then the doubles.
BSL_EXPORT CArchive& operator<<(CArchive& archive, const CFloatVector& vector);
BSL_EXPORT CArchive& operator>>(CArchive& archive, CFloatVector& vector);

// The attribute "Value" with the vector's text. Loading gives false when it is absent or a number is bad.
BSL_EXPORT void StoreVector(CXMLElement& element, const CFloatVector& vector);
BSL_EXPORT bool LoadVector(const CXMLElement& element, CFloatVector& vector);

} // namespace Folion

namespace Bsl {

// Every element followed by a tab.
BSL_EXPORT CUnicodeString UnicodeStr(const Folion::CFloatVector& vector);
// Numbers between blanks, tabs and line feeds. On false the vector has an element for each piece, read up to the bad
// one.
BSL_EXPORT bool Value(const CUnicodeString& text, Folion::CFloatVector& vector);

} // namespace Bsl
