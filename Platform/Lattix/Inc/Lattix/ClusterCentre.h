#pragma once

#include <Lattix/FloatVector.h>

namespace Lattix {

// The centre of a cluster of vectors: the mean and the dispersion of each element, with the norm and the weight
// that clustering keeps beside them.
struct BSL_EXPORT CClusterCenter {
    CFloatVector Mean;
    CFloatVector Disp;
    double Norm = 0;
    double Weight = 1;

    CClusterCenter() = default;
    CClusterCenter(const CFloatVector& mean, const CFloatVector& disp, double norm = 0, double weight = 1) :
        Mean(mean), Disp(disp), Norm(norm), Weight(weight)
    {}
};

// The numbers are those that callers pass.
enum class TDistanceFunc {
    // The sum over the elements of (x - mean)² / dispersion, in doubles and in index order.
    WeightedSquares = 1
};

// The distance of the vector to the centre. A mean, dispersion and vector of different sizes, and a kind of
// distance that has no formula, are internal errors.
BSL_EXPORT double CalcDistance(const CClusterCenter& center, const CFloatVector& vector, TDistanceFunc kind);

} // namespace Lattix
