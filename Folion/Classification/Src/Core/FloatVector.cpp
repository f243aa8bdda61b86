/*
 * Implements a vector of doubles whose elements lie in one allocation right behind a small header,
 * together with the arithmetic and statistics on it. Changes go through CopyOnWrite, mostly by way
 * of two helpers: transformEach for one vector and combine for two. Operations on two vectors run
 * over the length of the first; the second may be longer, and its extra elements are ignored.
 * Broken preconditions, such as a second vector that is too short, raise an error through Require
 * before any element is changed.
 */
#include <Folion/Core/FloatVector.h>

#include <cmath>
#include <numeric>

namespace Folion {

namespace {

// Used in the constructors' delegation, so a bad size is refused before anything is allocated.
int positiveSize(int size)
{
    Require(size >= 1, "the vector size {} is below 1", size);
    return size;
}

void requireElements(const CFloatVector& vector)
{
    Require(!vector.IsEmpty(), "the vector is empty");
}

void requireLongEnough(const CFloatVector& first, const CFloatVector& second)
{
    Require(
        second.Size() >= first.Size(), "the second vector has {} elements, fewer than {}", second.Size(), first.Size());
}

template<class Operation>
CFloatVector& transformEach(CFloatVector& vector, Operation operation)
{
    double* values = vector.CopyOnWrite();
    std::transform(values, values + vector.Size(), values, operation);
    return vector;
}

template<class Operation>
CFloatVector& combine(CFloatVector& vector, const CFloatVector& other, Operation operation)
{
    requireLongEnough(vector, other);
    double* values = vector.CopyOnWrite();
    // other.begin() is taken after CopyOnWrite, so when both arguments are the same vector it
    // points into the body being written.
    std::transform(values, values + vector.Size(), other.begin(), values, operation);
    return vector;
}

// The comparison is strict, so the first of equal extremes wins: for the maximum of {3, 7, 7} the
// index is 1.
template<class IsBetter>
double findExtreme(const CFloatVector& vector, int& index, IsBetter isBetter)
{
    requireElements(vector);
    index = 0;
    for (int i = 1; i < vector.Size(); ++i) {
        if (isBetter(vector[i], vector[index])) {
            index = i;
        }
    }
    return vector[index];
}

} // namespace

// The values start at the first byte after the header, so the header's size must keep them aligned
// for double.
static_assert(sizeof(CFloatVectorBody) % alignof(double) == 0);

CPtr<CFloatVectorBody> CFloatVectorBody::Create(int size)
{
    CPtr<CFloatVectorBody> body = createUnfilled(size);
    std::uninitialized_fill_n(body->Values(), size, 0.0);
    return body;
}

// Gives a body whose values are not yet initialized; the caller must fill them before they are
// read. Size 3 takes the header plus 24 bytes.
CPtr<CFloatVectorBody> CFloatVectorBody::createUnfilled(int size)
{
    // Must precede the size computation, where a negative int would turn into a huge unsigned
    // number.
    Require(size >= 0, "the vector size {} is negative", size);
    return ::new (Allocate(sizeof(CFloatVectorBody) + size * sizeof(double))) CFloatVectorBody(size);
}

// The copy is written once, not zeroed first.
CPtr<CFloatVectorBody> CFloatVectorBody::Duplicate() const
{
    CPtr<CFloatVectorBody> copy = createUnfilled(Size);
    std::uninitialized_copy_n(reinterpret_cast<const double*>(this + 1), Size, copy->Values());
    return copy;
}

// An empty list is not refused here, whereas the constructors below require a size of at least 1.
CFloatVector::CFloatVector(std::initializer_list<double> values) : CFloatVector(static_cast<int>(values.size()))
{
    std::ranges::copy(values, CopyOnWrite());
}

CFloatVector::CFloatVector(int size, double value) : CFloatVector(positiveSize(size))
{
    std::fill_n(CopyOnWrite(), size, value);
}

CFloatVector::CFloatVector(int size, const double* values) : CFloatVector(positiveSize(size))
{
    Require(values != nullptr, "the values are null");
    std::copy_n(values, size, CopyOnWrite());
}

CFloatVector::CFloatVector(int size, const float* values) : CFloatVector(positiveSize(size))
{
    Require(values != nullptr, "the values are null");
    std::copy_n(values, size, CopyOnWrite());
}

// For {3, 4} this is the root of 25, which is 5.
double CFloatVector::Norm() const
{
    return std::sqrt(DotProduct(*this, *this));
}

double CFloatVector::NormL1() const
{
    return std::accumulate(begin(), end(), 0.0, [](double sum, double value) { return sum + std::abs(value); });
}

double CFloatVector::MaxAbs() const
{
    return std::accumulate(
        begin(), end(), 0.0, [](double max, double value) { return std::max(max, std::abs(value)); });
}

CFloatVector& CFloatVector::operator+=(const CFloatVector& other)
{
    return combine(*this, other, std::plus());
}

CFloatVector& CFloatVector::operator-=(const CFloatVector& other)
{
    return combine(*this, other, std::minus());
}

CFloatVector& CFloatVector::operator*=(double factor)
{
    return transformEach(*this, [factor](double value) { return value * factor; });
}

CFloatVector& CFloatVector::operator/=(double divisor)
{
    // Divides each element rather than multiplying by 1 / divisor, which would round twice.
    return transformEach(*this, [divisor](double value) { return value / divisor; });
}

CFloatVector& CFloatVector::MultiplyAndAdd(const CFloatVector& other, double factor)
{
    return combine(*this, other, [factor](double value, double term) { return value + factor * term; });
}

CFloatVector& CFloatVector::MultiplyElementwise(const CFloatVector& other)
{
    return combine(*this, other, std::multiplies());
}

CFloatVector& CFloatVector::DivideElementwise(const CFloatVector& other)
{
    return combine(*this, other, std::divides());
}

void CFloatVector::SquareEachElement()
{
    transformEach(*this, [](double value) { return value * value; });
}

void CFloatVector::Nullify()
{
    std::fill_n(CopyOnWrite(), Size(), 0.0);
}

// The order of the arguments matters when lengths differ: {1, 2} with {3, 4, 5} gives 3 + 8 = 11,
// while the reverse raises an error.
double DotProduct(const CFloatVector& first, const CFloatVector& second)
{
    requireLongEnough(first, second);
    return std::inner_product(first.begin(), first.end(), second.begin(), 0.0);
}

double GetSum(const CFloatVector& vector)
{
    return std::accumulate(vector.begin(), vector.end(), 0.0);
}

bool AreApproximatelyEqual(const CFloatVector& first, const CFloatVector& second, double epsilon)
{
    // The subtraction works on a copy, so first keeps its values. The bound is strict: a largest
    // difference of 0.5 fails an epsilon of 0.5, and an epsilon of 0 fails even equal vectors.
    return epsilon > (CFloatVector(first) -= second).MaxAbs();
}

CFloatVector CalcMassCenter(const CArray<CFloatVector>& vectors)
{
    Require(!vectors.IsEmpty(), "there are no vectors");
    // The first vector sets the length, and a later one that is shorter raises an error. {1, 2}
    // and {3, 6} give {2, 4}.
    CFloatVector center(vectors.First().Size());
    for (const CFloatVector& vector : vectors) {
        center += vector;
    }
    return center /= vectors.Size();
}

double GetMean(const CFloatVector& vector)
{
    requireElements(vector);
    return GetSum(vector) / vector.Size();
}

// For {1, 4, 4} the reciprocals add up to 1.5, and 3 / 1.5 gives 2.
double GetHarmonicMean(const CFloatVector& vector)
{
    double reciprocals = 0;
    for (const double value : vector) {
        Require(value >= 0, "the element {} is not 0 or more", value);
        // A zero decides the result at once, which avoids dividing by it; the elements after it
        // are not checked.
        if (value == 0) {
            return 0;
        }
        reciprocals += 1 / value;
    }
    // The sum is still 0 when the vector is empty or all its elements are infinite.
    Require(reciprocals > 0, "the vector has no finite element");
    return vector.Size() / reciprocals;
}

double GetMax(const CFloatVector& vector, int& index)
{
    return findExtreme(vector, index, std::greater());
}

double GetMin(const CFloatVector& vector, int& index)
{
    return findExtreme(vector, index, std::less());
}

// Taking out the maximum keeps every exponent at 0 or below, so exp cannot overflow. For {1000,
// 1000} the sum is 1 + 1 and the result about 1000.693, though exp(1000) itself is beyond a
// double. An empty vector raises an error in GetMax.
double LogSumExp(const CFloatVector& vector)
{
    int index = 0;
    const double max = GetMax(vector, index);
    const auto addTerm = [max](double sum, double value) { return sum + std::exp(value - max); };
    return max + std::log(std::accumulate(vector.begin(), vector.end(), 0.0, addTerm));
}

CFloatVector Log(const CFloatVector& vector)
{
    CFloatVector result = vector;
    InPlaceLog(result);
    return result;
}

CFloatVector Exp(const CFloatVector& vector)
{
    CFloatVector result = vector;
    InPlaceExp(result);
    return result;
}

// Follows std::log: an element of 0 becomes minus infinity, a negative one NaN.
void InPlaceLog(CFloatVector& vector)
{
    transformEach(vector, [](double value) { return std::log(value); });
}

void InPlaceExp(CFloatVector& vector)
{
    transformEach(vector, [](double value) { return std::exp(value); });
}

} // namespace Folion
