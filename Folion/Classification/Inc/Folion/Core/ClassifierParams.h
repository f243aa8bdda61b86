#pragma once

#include <Folion/Core/FeaturesSet.h>

namespace Folion {

// The settings that a model was trained with. In XML they are the attributes of one element, so the keys must be
// valid XML names.
class BSL_EXPORT CTrainingParams : public CMap<CUnicodeString, CUnicodeString> {
public:
    using CMap::CMap;

    void Store(CXMLElement& element) const;
    // Adds to the settings that are there, replacing those of the same name.
    void Load(const CXMLElement& element);
};

// What a trained model states about itself.
struct BSL_EXPORT CClassifierParams {
    // A collection compares it without regard to case.
    CUnicodeString Name;
    CFeaturesSet FeaturesSet;
    // The training sets that the model was built from.
    CArray<CUnicodeString> BasesNames;
    // A number for the training tools' own use. Archives keep it, XML does not.
    int Tag = 0;
    CTrainingParams TrainingParams;

    CClassifierParams() = default;
    CClassifierParams(const CClassifierParams&) = default;
    // Leaves TrainingParams as they are: they tell how this model was trained, whatever it is called or reads.
    CClassifierParams& operator=(const CClassifierParams& other);
    // The moves take all five fields, TrainingParams included, so that std::swap, which moves, exchanges all five.
    CClassifierParams(CClassifierParams&&) = default;
    CClassifierParams& operator=(CClassifierParams&&) = default;
    ~CClassifierParams() = default;

    // Exchanges all five fields.
    friend void swap(CClassifierParams& left, CClassifierParams& right)
    {
        std::swap(left.Name, right.Name);
        std::swap(left.FeaturesSet, right.FeaturesSet);
        std::swap(left.BasesNames, right.BasesNames);
        std::swap(left.Tag, right.Tag);
        std::swap(left.TrainingParams, right.TrainingParams);
    }

    // At least one feature and one base.
    bool IsValid() const { return !FeaturesSet.IsEmpty() && !BasesNames.IsEmpty(); }

    void Serialize(CArchive& archive);
    void Store(CXMLElement& element) const;
    // BasesNames and TrainingParams stay as they are when the element has none.
    void Load(const CXMLElement& element);
};

} // namespace Folion
