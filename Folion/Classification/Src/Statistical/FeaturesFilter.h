#pragma once

#include "Validity.h"

#include <Folion/Core/ObjectFeatures.h>
#include <Folion/Core/XmlSerializable.h>

namespace Folion {

// Turns the features of an object into other features under other names. A filter belongs to one thread: it keeps
// what it prepares for the feature sets that it meets.
struct IFeaturesFilter : IXmlSerializable<IFeaturesFilter> {
    // New double values, under GetFilteredFeaturesSet of the features' set.
    virtual CObjectFeatures Filter(const CObjectFeatures& features) const = 0;
    // The names that Filter gives for features of the set, in output order.
    virtual CFeaturesSet GetFilteredFeaturesSet(const CFeaturesSet& input) const = 0;
    // Why the filter cannot take the features of the set, when it cannot tell that from the names alone; a model
    // that holds the filter asks once, when it is read.
    virtual CFault FindInputFault(const CFeaturesSet&) const { return {}; }

    void Serialize(CArchive& archive) override = 0;
};

} // namespace Folion
