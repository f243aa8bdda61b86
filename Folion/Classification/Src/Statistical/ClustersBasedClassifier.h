#pragma once

#include "Validity.h"

#include <Folion/Statistical/ClusterBasedClassifier.h>
#include <Folion/Statistical/ClusterBasedClassifierParts.h>

#include <cstdlib>

namespace Folion {

// The quality times a probability on the quality scale, truncated toward minus infinity.
inline CQuality ScaleQuality(CQuality quality, int probability)
{
    return CQuality(static_cast<int>((std::int64_t{probability} * quality.Units()) >> 10));
}

// What a classifier of one class gives a target: target 0 the quality of the class, any other the rest of the best.
inline CQuality OneClassQuality(CQuality quality, int target)
{
    return target == 0 ? quality : CQuality(std::abs(CQuality::BestQuality.Units() - quality.Units()));
}

// Judges whether an object belongs to its target by the nearest trained cluster: the confidence table turns the
// integer distance into a quality, which the cluster's probability scales. A cluster exactly at the table's last
// distance is not near enough. Target 0 is the target and target 1 its inverse. Values of any kind will do.
class CClustersBasedClassifier : public IClassifier, public IClusterBasedClassifier {
public:
    using CTrainedCluster = ClusterBasedClassifierParts::CTrainedCluster;
    using CReferencePoint = ClusterBasedClassifierParts::CDistanceToProbabilityReferencePoint;

    CClustersBasedClassifier() = default;
    // Checks nothing; clusters whose sizes do not fit the features are an internal error when evaluated.
    CClustersBasedClassifier(const CClassifierParams& params, const CArray<CReferencePoint>& confidenceTable,
        const CClassificationTarget& target, const CArray<CTrainedCluster>& clusters);

    // 0 when a cluster is near enough, else 1.
    int Classify(const CObjectFeatures& features) const override;
    // Target 0 gets the quality of the nearest cluster, any other index the rest of the best quality.
    CQuality EstimateProbability(const CObjectFeatures& features, int target) const override;
    const CClassifierParams& GetParams() const override { return params; }
    void GetTargets(CClassificationTargets& targets) const override;

    int GetClustersCount() const override { return clusters.Size(); }
    const CClassificationTarget& GetTarget() const override { return target; }
    CQuality EstimateClusterProbability(
        const CObjectFeatures& features, int& clusterIndex, CQuality& distanceQuality, int& distance) const override;
    CUnicodeString GetSecondLevelClassName() const override { return {}; }

    void Serialize(CArchive& archive) override;
    void DoStore(CXMLElement& element) const override;
    void DoLoad(const CXMLElement& element) override;

private:
    CClassifierParams params;
    CClassificationTarget target;
    CArray<CTrainedCluster> clusters;
    CArray<CReferencePoint> confidenceTable;
    // One for each cluster.
    CArray<Lattix::CClusterCenter> centres;
    // The object as floats, made once: a model is used by one thread at a time.
    mutable Lattix::CFloatVector object;

    CFault findFault() const;
    void prepare();
    // The nearest cluster and its integer distance; -1 and the table's last distance when none is near enough.
    std::pair<int, int> findNearestCluster(const CObjectFeatures& features) const;
    void loadClusters(const CXMLElement& container);
    void loadConfidenceTable(const CXMLElement& element);
};

} // namespace Folion
