#pragma once

#include "BinaryClassifier.h"

#include <Folion/Statistical/Regressor.h>

namespace Folion {

// A two-class model over an engine's regression model: the logistic function of the prediction is the probability
// of the negative target. It has no XML form. The object's feature set is not compared with the model's.
// Kept as stored models rely on it: the positive target comes first, and a positive prediction favours the negative.
class CGradientBoostBinaryClassifier : public CBinaryClassifier,
                                       public IPredictionValueCalculator,
                                       public ITreeStatsCalculator {
public:
    CGradientBoostBinaryClassifier() = default;
    // Nothing is checked.
    CGradientBoostBinaryClassifier(const CClassifierParams& params, const CClassificationTarget& positive,
        const CClassificationTarget& negative, CPtr<Lattix::IRegressionModel> model);

    int Classify(const CObjectFeatures& features) const override;
    CQuality EstimateProbability(const CObjectFeatures& features, int target) const override;
    int GetPositiveTargetIndex() const override { return 0; }

    double CalcPredictionValue(const CObjectFeatures& features) const override;
    void CalcTreeStats(CArray<int>& featureCounts) const override;

    void Serialize(CArchive& archive) override;
    void SerializeBody(CArchive& archive) override;
    void DoStore(CXMLElement& element) const override;
    void DoLoad(const CXMLElement& element) override;
    void StoreBody(CXMLElement& element) const override;
    void LoadBody(const CXMLElement& element) override;

private:
    CPtr<Lattix::IRegressionModel> model;
};

} // namespace Folion
