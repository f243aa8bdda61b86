/*
 * Carries out vector arithmetic on a vector with a free term, which behaves like one more
 * coordinate.
 */
#include <Folion/Core/FloatVectorExt.h>

#include <cmath>

namespace Folion {

double CFloatVectorExt::Norm() const
{
    // For the vector {2, 3} and the free term 6 this is the root of 4 + 9 + 36, which is 7.
    return std::sqrt(DotProduct(vector, vector) + freeTerm * freeTerm);
}

CFloatVectorExt& CFloatVectorExt::operator+=(const CFloatVectorExt& other)
{
    // The vector goes first: if the other one is too short, the error leaves the free term
    // unchanged too.
    vector += other.vector;
    freeTerm += other.freeTerm;
    return *this;
}

CFloatVectorExt& CFloatVectorExt::operator-=(const CFloatVectorExt& other)
{
    vector -= other.vector;
    freeTerm -= other.freeTerm;
    return *this;
}

CFloatVectorExt& CFloatVectorExt::operator*=(double factor)
{
    vector *= factor;
    freeTerm *= factor;
    return *this;
}

CFloatVectorExt& CFloatVectorExt::MultiplyAndAdd(const CFloatVectorExt& other, double factor)
{
    vector.MultiplyAndAdd(other.vector, factor);
    freeTerm += factor * other.freeTerm;
    return *this;
}

void CFloatVectorExt::Nullify()
{
    vector.Nullify();
    freeTerm = 0;
}

} // namespace Folion
