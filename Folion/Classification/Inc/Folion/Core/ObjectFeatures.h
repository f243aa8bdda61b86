#pragma once

#include <Folion/Core/FeaturesSet.h>
#include <Folion/Core/FeaturesValues.h>

namespace Folion {

// What a model is asked about: a feature set and one value for each of its names. Copies are cheap, and stay on the
// thread of the set. Pass the model's own set, GetParams().FeaturesSet, and the model need not compare the names.
class BSL_EXPORT CObjectFeatures {
public:
    CObjectFeatures() = default;
    // Null values, or a count other than the set's, are an internal error.
    CObjectFeatures(const IFeaturesValues* values, const CFeaturesSet& set);

    // Null in a default object.
    const CPtr<const IFeaturesValues>& GetFeaturesValues() const { return values; }
    const CFeaturesSet& GetFeaturesSet() const { return set; }
    // The named features, in the subset's order. A name that this object lacks, and a default object, are internal
    // errors.
    CObjectFeatures GetSubset(const CFeaturesSet& subset) const;

private:
    CPtr<const IFeaturesValues> values;
    CFeaturesSet set;
};

// Builds object features with double values from pairs of name and value.
class BSL_EXPORT CTempObjectFeatures {
public:
    CTempObjectFeatures() = default;
    CTempObjectFeatures(const CTempObjectFeatures& other) = default;
    CTempObjectFeatures& operator=(const CTempObjectFeatures& other) = default;
    // A move copies: the builder moved from keeps its pairs, so that callers may go on adding to it.
    CTempObjectFeatures(CTempObjectFeatures&& other);
    CTempObjectFeatures& operator=(CTempObjectFeatures&& other);
    ~CTempObjectFeatures() = default;

    // A name that is there already is an internal error.
    void AddFeatureValue(const CUnicodeString& name, double value);
    void AddFeatureValues(const CTempObjectFeatures& other);

    CObjectFeatures ToObjectFeatures() const;

private:
    CArray<CUnicodeString> names;
    CArray<double> values;
};

} // namespace Folion
