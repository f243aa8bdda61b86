#pragma once

#include <Folion/Objects/Quality.h>
#include <Lattix/ClusterCentre.h>

// What a clusters-based classifier is made of, for the tools that train one and hand it to CClassifiersCreator.
namespace Folion::ClusterBasedClassifierParts {

// A trained cluster: its centre, the dispersion of each feature and the cluster's own probability.
struct BSL_EXPORT CTrainedCluster {
    Lattix::CFloatVector Mean;
    Lattix::CFloatVector Disp;
    // On the quality scale, 1024 for 1.
    int Probability = -CQuality::Scale;

    // Mean and Disp in the math library's vector form, then Probability as an int32.
    void Serialize(CArchive& archive);
};

// A point of the table that turns an integer distance into a quality.
struct BSL_EXPORT CDistanceToProbabilityReferencePoint {
    int Distance = 0;
    CQuality Quality{-CQuality::Scale};

    // Distance and Quality as int32.
    void Serialize(CArchive& archive);
};

// The distance of the vector to the centre on an integer scale: 1/16 of a unit up to 512, half as fine above, and
// 16384 from 2048 on. A distance that is not a number counts as the farthest.
BSL_EXPORT int CalcIntDistance(const Lattix::CClusterCenter& center, const Lattix::CFloatVector& vector);

// The best quality up to the first point's distance and the worst from the last one's; between two points, the
// weighted mean of their qualities, the nearer point weighing more. The table must not be empty, and its distances
// must rise.
BSL_EXPORT CQuality DistanceToQuality(int distance, const CArray<CDistanceToProbabilityReferencePoint>& table);

} // namespace Folion::ClusterBasedClassifierParts
