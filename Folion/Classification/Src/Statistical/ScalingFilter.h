#pragma once

#include "FeaturesFilter.h"

namespace Folion {

// Shifts and scales each value: (value - shift) x scale. Output names put "Normalized" before the last part of each
// input name. Valid when both vectors have one element per feature.
class CScalingFilter : public IFeaturesFilter {
public:
    // The values of another count than the shifts, and values that are not doubles, are internal errors.
    CObjectFeatures Filter(const CObjectFeatures& features) const override;
    // A name without any part between the delimiters is an internal error.
    CFeaturesSet GetFilteredFeaturesSet(const CFeaturesSet& input) const override;
    // A set of another size than the shifts.
    CFault FindInputFault(const CFeaturesSet& input) const override;

    void Serialize(CArchive& archive) override;

protected:
    void DoStore(CXMLElement& element) const override;
    void DoLoad(const CXMLElement& element) override;

private:
    CFloatVector shifts;
    CFloatVector scales;
    // The names of the last set met, which is nearly always the model's own.
    mutable CFeaturesSet lastInput;
    mutable CFeaturesSet lastOutput;
    mutable bool hasLastOutput = false;

    CFault findFault() const;
};

} // namespace Folion
