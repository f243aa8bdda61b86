#pragma once

#include "Validity.h"

#include <Folion/Statistical/TwoClassesClassifier.h>

namespace Folion {

// What the classifiers with parameters and two target members share. Index 0 is the negative target and index 1 the
// positive one, unless a class overrides GetPositiveTargetIndex.
class CBinaryClassifier : public IClassifier, public ITwoClassesClassifier {
public:
    const CClassifierParams& GetParams() const override { return params; }
    // Appends both targets.
    void GetTargets(CClassificationTargets& targets) const override;

    const CClassificationTarget& GetPositiveTarget() const override { return positiveTarget; }
    const CClassificationTarget& GetNegativeTarget() const override { return negativeTarget; }
    void SetTargets(const CClassificationTarget& positive, const CClassificationTarget& negative) override;
    void SetParams(const CClassifierParams& newParams) override { params = newParams; }
    int GetPositiveTargetIndex() const override { return 1; }

protected:
    CClassifierParams params;
    CClassificationTarget positiveTarget;
    CClassificationTarget negativeTarget;

    CBinaryClassifier() = default;
    CBinaryClassifier(
        const CClassifierParams& params, const CClassificationTarget& positive, const CClassificationTarget& negative);

    // The two targets must share no id.
    CFault findTargetsFault() const;
    void requireOwnFeatures(const CObjectFeatures& features) const
    {
        Require(features.GetFeaturesSet() == params.FeaturesSet, "the features are not those of \"{}\"", params.Name);
    }
    static void requireTarget(int target) { Require(target == 0 || target == 1, "there is no target {}", target); }

    // Both targets; records of the oldest versions hold them in the form of an older classifier, read-only.
    void serializeTargets(CArchive& archive, bool isOldForm);
    // The children "PositiveTarget" and "NegativeTarget".
    void storeTargets(CXMLElement& element) const;
    void loadTargets(const CXMLElement& element);
};

// The members of an ensemble that answer for the first membersCount: all of them for a count above theirs. A count
// below 1 is an internal error.
template<class Member>
std::span<const Member> FirstMembers(const CArray<Member>& members, int membersCount)
{
    Require(membersCount >= 1, "{} members cannot answer", membersCount);
    return std::span(members.begin(), members.end()).first(std::min(membersCount, members.Size()));
}

// The quality of a target whose odds against the other are e^score for target 1. The score is not bounded;
// one that is not a number is an internal error.
CQuality LogisticQuality(double score, int target);

} // namespace Folion
