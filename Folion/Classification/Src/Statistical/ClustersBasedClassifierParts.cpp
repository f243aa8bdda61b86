/*
 * Turns an object's distance from a cluster centre into a quality in two steps, and archives the
 * records behind them. CalcIntDistance compresses the weighted distance into an integer of at most
 * 16384, and DistanceToQuality looks such an integer up in the confidence table, combining the two
 * neighbouring points. The table must use the same integer scale and be sorted by rising distance.
 */
#include <Folion/Statistical/ClusterBasedClassifierParts.h>

namespace Folion::ClusterBasedClassifierParts {

namespace {

// Up to this many units the scale is fine, above it half as fine, and it ends at twice it.
constexpr int FineRange = 8192;
constexpr int FarthestDistance = 2 * FineRange;
constexpr int UnitsPerDistance = 16;
// Where the scale reaches its end.
constexpr double SaturatingDistance = 2048;

} // namespace

void CTrainedCluster::Serialize(CArchive& archive)
{
    Mean.Serialize(archive);
    Disp.Serialize(archive);
    archive.Serialize(Probability);
}

void CDistanceToProbabilityReferencePoint::Serialize(CArchive& archive)
{
    archive.Serialize(Distance, Quality);
}

int CalcIntDistance(const Lattix::CClusterCenter& center, const Lattix::CFloatVector& vector)
{
    const double distance = Lattix::CalcDistance(center, vector, Lattix::TDistanceFunc::WeightedSquares);
    // Negated so that a NaN distance also counts as the farthest.
    if (!(distance < SaturatingDistance)) {
        return FarthestDistance;
    }
    // Half away from zero.
    const double scaled = distance * UnitsPerDistance;
    const int units = SaturateToInt(scaled > 0 ? scaled + 0.5 : scaled - 0.5);
    if (units <= FineRange) {
        return units;
    }
    // Above 8192 two units become one: a distance of 600 gives 9600 units and 8192 + 1408 / 2 =
    // 8896.
    return std::min(FineRange + (units - FineRange) / 2, FarthestDistance);
}

CQuality DistanceToQuality(int distance, const CArray<CDistanceToProbabilityReferencePoint>& table)
{
    Require(!table.IsEmpty(), "the confidence table is empty");
    // Both ends answer with fixed qualities, whatever the table stores there. The last point is
    // tested first, so a table of one point gives the worst quality at its own distance.
    if (distance >= table.Last().Distance) {
        return CQuality::WorstQuality;
    }
    if (distance <= table.First().Distance) {
        return CQuality::BestQuality;
    }
    const auto* upper = std::ranges::upper_bound(table, distance, {}, &CDistanceToProbabilityReferencePoint::Distance);
    const auto* lower = upper - 1;
    Require(upper != table.begin() && upper != table.end(), "the distance {} lies outside the table", distance);
    if (lower->Distance == distance) {
        return lower->Quality;
    }
    const int toLower = distance - lower->Distance;
    const int toUpper = upper->Distance - distance;
    Require(toLower > 0 && toUpper > 0, "the distances {} and {} of the table do not rise", lower->Distance,
        upper->Distance);
    // Each quality is paired with the distance to the other point, so the nearer one weighs more:
    // between 100 and 200, a distance of 125 pairs the lower quality with 75 and the upper with
    // 25.
    return CQuality::CombineQualities(lower->Quality, toUpper, upper->Quality, toLower);
}

} // namespace Folion::ClusterBasedClassifierParts
