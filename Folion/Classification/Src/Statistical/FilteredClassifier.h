#pragma once

#include "FeaturesFilter.h"

#include <Folion/Core/Classifier.h>

namespace Folion {

// A feature filter in front of another classifier, which was trained on the filter's output and whose answers and
// targets are this classifier's. After a change through GetParamsRW, the wrapped classifier's feature set follows
// the filter's output for the new set at the next use.
class CFilteredClassifier : public IClassifier {
public:
    // Features of another set, and a missing filter or wrapped classifier, are internal errors.
    int Classify(const CObjectFeatures& features) const override;
    CQuality EstimateProbability(const CObjectFeatures& features, int targetIndex) const override;
    const CClassifierParams& GetParams() const override { return params; }
    CClassifierParams& GetParamsRW() override;
    void GetTargets(CClassificationTargets& targets) const override;

    void Serialize(CArchive& archive) override;
    void DoStore(CXMLElement& element) const override;
    void DoLoad(const CXMLElement& element) override;

private:
    CClassifierParams params;
    CPtr<IFeaturesFilter> filter;
    CPtr<IClassifier> wrappedClassifier;
    mutable bool paramsChanged = false;

    CFault findFault() const;
    void synchronize() const;
    CObjectFeatures filtered(const CObjectFeatures& features) const;
};

} // namespace Folion
