#pragma once

#include "BinaryClassifier.h"

#include <Folion/Core/FloatVector.h>

namespace Folion {

// A linear model: the probability of the positive target is the logistic function of the free term plus the weighted
// sum of the features. It reads double, char and unsigned char values.
class CBinaryLogisticRegression : public CBinaryClassifier {
public:
    CBinaryLogisticRegression() = default;
    // Targets that share an id, or a weight count other than the feature count, are an internal error.
    CBinaryLogisticRegression(const CClassifierParams& params, const CClassificationTarget& positive,
        const CClassificationTarget& negative, double freeTerm, const CFloatVector& weights);

    int Classify(const CObjectFeatures& features) const override;
    CQuality EstimateProbability(const CObjectFeatures& features, int target) const override;

    void Serialize(CArchive& archive) override;
    void DoStore(CXMLElement& element) const override;
    void DoLoad(const CXMLElement& element) override;

    void SerializeBody(CArchive& archive) override;
    void StoreBody(CXMLElement& element) const override;
    void LoadBody(const CXMLElement& element) override;

private:
    double freeTerm = 0;
    CFloatVector weights;

    CFault findFault() const;
    double calcScore(const CObjectFeatures& features) const;
    void serializeNumbers(CArchive& archive);
    void storeNumbers(CXMLElement& element) const;
    void loadNumbers(const CXMLElement& element);
};

} // namespace Folion
