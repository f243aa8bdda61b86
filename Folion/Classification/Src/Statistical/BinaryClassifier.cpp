/*
 * Keeps the parameters and the two targets that the two-class models share, with their storage in
 * archives and XML and the conversion of a linear score into a quality. Faults are returned as
 * text, and the caller decides how to report them. The parameters must be in place before targets
 * of the old form are read, since their loading uses the name.
 */
#include "BinaryClassifier.h"

#include <cmath>

namespace Folion {

CBinaryClassifier::CBinaryClassifier(
    const CClassifierParams& params, const CClassificationTarget& positive, const CClassificationTarget& negative) :
    params(params), positiveTarget(positive), negativeTarget(negative)
{}

void CBinaryClassifier::GetTargets(CClassificationTargets& targets) const
{
    // The order follows the virtual index: negative then positive for index 1, the reverse if a
    // class answers 0. The place in the list is thus the number that Classify returns.
    for (const int index : {0, 1}) {
        targets.Add(index == GetPositiveTargetIndex() ? positiveTarget : negativeTarget);
    }
}

void CBinaryClassifier::SetTargets(const CClassificationTarget& positive, const CClassificationTarget& negative)
{
    // Through copies, since the arguments may be this model's own targets, exchanged.
    std::tie(positiveTarget, negativeTarget) = std::pair(positive, negative);
}

CFault CBinaryClassifier::findTargetsFault() const
{
    if (CClassificationTarget::HasCommonId({positiveTarget, negativeTarget})) {
        return Format("the targets \"{}\" and \"{}\" share an id",
            {positiveTarget.GetDescription(), negativeTarget.GetDescription()});
    }
    return std::nullopt;
}

// The positive target comes first in both forms. The old form only loads.
void CBinaryClassifier::serializeTargets(CArchive& archive, bool isOldForm)
{
    if (isOldForm) {
        positiveTarget.LoadFromOldClassifier(archive, params.Name);
        negativeTarget.LoadFromOldClassifier(archive, params.Name);
    } else {
        archive.Serialize(positiveTarget, negativeTarget);
    }
}

void CBinaryClassifier::storeTargets(CXMLElement& element) const
{
    AppendRecord(element, L"PositiveTarget", positiveTarget);
    AppendRecord(element, L"NegativeTarget", negativeTarget);
}

void CBinaryClassifier::loadTargets(const CXMLElement& element)
{
    positiveTarget.Load(RequireChild(element, L"PositiveTarget"));
    negativeTarget.Load(RequireChild(element, L"NegativeTarget"));
}

// Both qualities share the denominator, so they add up to the whole. A score of 0 gives odds of 1
// and a half for each target; a score of about 1.1 gives odds of 3, so 3/4 for target 1 and 1/4
// for target 0.
CQuality LogisticQuality(double score, int target)
{
    const double odds = std::exp(score);
    return CQuality::FromRatio(target == 1 ? odds : 1, 1 + odds);
}

} // namespace Folion
