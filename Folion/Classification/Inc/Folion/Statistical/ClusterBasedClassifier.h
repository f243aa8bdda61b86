#pragma once

#include <Folion/Core/Classifier.h>

namespace Folion {

// A classifier of one target class that judges an object by the nearest of its clusters. The two-level classifier
// takes one as its first level.
struct BSL_EXPORT IClusterBasedClassifier : virtual IObject {
    virtual int GetClustersCount() const = 0;
    // The class that the clusters describe.
    virtual const CClassificationTarget& GetTarget() const = 0;
    // The quality of the object for the target, with the nearest cluster (-1 when none is near enough), that
    // cluster's distance quality and its integer distance.
    virtual CQuality EstimateClusterProbability(
        const CObjectFeatures& features, int& clusterIndex, CQuality& distanceQuality, int& distance) const = 0;
    // The registered class of the second levels that refine this classifier; empty when there are none.
    virtual CUnicodeString GetSecondLevelClassName() const = 0;
    // The parameters of the clustering model.
    virtual const CClassifierParams& GetParams() const = 0;
};

} // namespace Folion
