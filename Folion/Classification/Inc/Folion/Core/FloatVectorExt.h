#pragma once

#include <Folion/Core/FloatVector.h>

namespace Folion {

// The coefficients of a linear function: a vector, and a free term that takes part in its arithmetic and its norm.
class BSL_EXPORT CFloatVectorExt {
public:
    CFloatVectorExt() = default;
    explicit CFloatVectorExt(int size) : vector(size) {}
    CFloatVectorExt(const CFloatVector& vector, double freeTerm) : vector(vector), freeTerm(freeTerm) {}

    const CFloatVector& Vector() const { return vector; }
    CFloatVector& Vector() { return vector; }
    double FreeTerm() const { return freeTerm; }
    void SetFreeTerm(double value) { freeTerm = value; }

    double Norm() const;

    CFloatVectorExt& operator+=(const CFloatVectorExt& other);
    CFloatVectorExt& operator-=(const CFloatVectorExt& other);
    CFloatVectorExt& operator*=(double factor);
    // Multiplies by the reciprocal, which may round otherwise than a division.
    CFloatVectorExt& operator/=(double divisor) { return *this *= 1 / divisor; }
    CFloatVectorExt& MultiplyAndAdd(const CFloatVectorExt& other, double factor);
    void Nullify();

private:
    CFloatVector vector;
    double freeTerm = 0;
};

} // namespace Folion
