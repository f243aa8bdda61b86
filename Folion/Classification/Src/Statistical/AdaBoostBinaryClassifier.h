#pragma once

#include "BinaryClassifier.h"
#include "WeakClassifiers.h"

#include <memory>

namespace Folion {

// A weighted vote of weak classifiers, turned into the probability of the positive target by a fitted logistic
// function. The weights are quantised into integers at the first evaluation, and the vote is summed in integers.
class CAdaBoostBinaryClassifier : public CBinaryClassifier, public IEnsembleClassifier {
public:
    struct CWeakClassifierEntry {
        double Alpha = 0;
        CPtr<IWeakClassifier> Classifier;
    };

    CAdaBoostBinaryClassifier();
    ~CAdaBoostBinaryClassifier() override;

    int Classify(const CObjectFeatures& features) const override { return Classify(features, GetMembersCount()); }
    CQuality EstimateProbability(const CObjectFeatures& features, int target) const override
    {
        return EstimateProbability(features, target, GetMembersCount());
    }

    int GetMembersCount() const override { return weakClassifiers.Size(); }
    int Classify(const CObjectFeatures& features, int membersCount) const override;
    CQuality EstimateProbability(const CObjectFeatures& features, int target, int membersCount) const override;

    void Serialize(CArchive& archive) override;
    void DoStore(CXMLElement& element) const override;
    void DoLoad(const CXMLElement& element) override;

    void SerializeBody(CArchive& archive) override;
    void StoreBody(CXMLElement& element) const override;
    void LoadBody(const CXMLElement& element) override;

private:
    class CIntegerEvaluator;

    CArray<CWeakClassifierEntry> weakClassifiers;
    double scale = 0;
    double shift = 0;
    // Built at the first evaluation; a load drops it.
    mutable std::unique_ptr<CIntegerEvaluator> evaluator;

    const CIntegerEvaluator& getEvaluator() const;
    void serializeNumbers(CArchive& archive);
    void storeScaling(CXMLElement& element) const;
    void storeWeakClassifiers(CXMLElement& element) const;
};

} // namespace Folion
