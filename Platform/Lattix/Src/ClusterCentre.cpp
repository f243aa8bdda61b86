/*
 * Measures how far a vector lies from a cluster centre, dividing each squared difference by the
 * centre's dispersion there.
 */
#include <Lattix/ClusterCentre.h>

namespace Lattix {

using namespace Bsl;

double CalcDistance(const CClusterCenter& center, const CFloatVector& vector, TDistanceFunc kind)
{
    Require(kind == TDistanceFunc::WeightedSquares, "the distance {} has no formula", static_cast<int>(kind));
    const int size = vector.Size();
    // The loop indexes all three by the vector's size.
    Require(center.Mean.Size() == size && center.Disp.Size() == size,
        "a centre of {} means and {} dispersions meets a vector of {} elements", center.Mean.Size(), center.Disp.Size(),
        size);
    // Elements 5 and 1, means 3 and 4, dispersions 4 and 1 give 4/4 + 9/1 = 10, without a square
    // root.
    double sum = 0;
    for (int index = 0; index < size; ++index) {
        const double difference = static_cast<double>(vector[index]) - center.Mean[index];
        sum += difference * difference / center.Disp[index];
    }
    return sum;
}

} // namespace Lattix
