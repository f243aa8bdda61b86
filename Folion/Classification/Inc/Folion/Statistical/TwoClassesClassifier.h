#pragma once

#include <Folion/Core/Classifier.h>

namespace Folion {

// A classifier of a positive and a negative target whose body, the trained numbers without parameters and targets,
// can be stored inside another model. To read a body: create the class, call SetTargets and SetParams, then load.
struct BSL_EXPORT ITwoClassesClassifier : virtual IObject {
    virtual const CClassificationTarget& GetPositiveTarget() const = 0;
    virtual const CClassificationTarget& GetNegativeTarget() const = 0;

    virtual void SerializeBody(CArchive& archive) = 0;
    virtual void StoreBody(CXMLElement& element) const = 0;
    virtual void LoadBody(const CXMLElement& element) = 0;

    virtual void SetTargets(const CClassificationTarget& positive, const CClassificationTarget& negative) = 0;
    // Assigns, so the training parameters stay as they were.
    virtual void SetParams(const CClassifierParams& params) = 0;
    // Where IClassifier::GetTargets lists the positive target.
    virtual int GetPositiveTargetIndex() const = 0;
};

// A classifier made of ordered members that can answer with its first members alone. A count above the number of
// members means all of them; a count below 1 is an internal error.
struct BSL_EXPORT IEnsembleClassifier {
    virtual int GetMembersCount() const = 0;
    virtual int Classify(const CObjectFeatures& features, int membersCount) const = 0;
    virtual CQuality EstimateProbability(const CObjectFeatures& features, int target, int membersCount) const = 0;

protected:
    ~IEnsembleClassifier() = default;
};

} // namespace Folion
