/*
 * Pairs feature values with the set of features they belong to, and builds such pairs from names
 * and numbers added one by one.
 */
#include <Folion/Core/ObjectFeatures.h>

namespace Folion {

CObjectFeatures::CObjectFeatures(const IFeaturesValues* values, const CFeaturesSet& set) : values(values), set(set)
{
    Require(values != nullptr, "the values are null");
    // Values and features correspond by position, so the counts must match.
    Require(values->Size() == set.Size(), "{} values are given for {} features", values->Size(), set.Size());
}

CObjectFeatures CObjectFeatures::GetSubset(const CFeaturesSet& subset) const
{
    Require(values != nullptr, "object features without values have no subset");
    CArray<int> indices;
    // Finds where the subset's features stand in the full set, so that the same positions can be
    // picked from the values.
    CalcIndicesArray(set, subset, indices);
    return CObjectFeatures(values->GetSubset(indices), subset);
}

// Both forms take the other builder as an lvalue, and so copy it.
CTempObjectFeatures::CTempObjectFeatures(CTempObjectFeatures&& other) : CTempObjectFeatures(other) {}

CTempObjectFeatures& CTempObjectFeatures::operator=(CTempObjectFeatures&& other)
{
    return *this = other;
}

void CTempObjectFeatures::AddFeatureValue(const CUnicodeString& name, double value)
{
    Require(!names.Has(name), "the feature \"{}\" is there already", name);
    // Room for the value is made before the name is added, so that a failed allocation does not
    // leave a name without its value.
    values.Grow(values.Size() + 1);
    names.Add(name);
    values.Add(value);
}

void CTempObjectFeatures::AddFeatureValues(const CTempObjectFeatures& other)
{
    for (int i = 0; i < other.names.Size(); ++i) {
        // A name that is already there raises an error, and the features added before it stay.
        AddFeatureValue(other.names[i], other.values[i]);
    }
}

CObjectFeatures CTempObjectFeatures::ToObjectFeatures() const
{
    CFeaturesSet set;
    set.Add(names);
    return CObjectFeatures(New<CDoubleSimpleFeaturesValues>(values), set);
}

} // namespace Folion
