/*
 * Keeps a classifier's parameters in archives and in XML. The archive form is versioned field by
 * field, so older records stay readable, while the XML form treats base names and training
 * parameters as optional. Training parameters are a set of keys and texts, stored as one attribute
 * per key.
 */
#include "ModelXml.h"

#include <Folion/Core/ClassifierParams.h>

namespace Folion {

namespace {

constexpr int CurrentVersion = 3;

} // namespace

void CTrainingParams::Store(CXMLElement& element) const
{
    // Sorted keys make the order of the attributes independent of the order in which they were
    // set.
    for (const CUnicodeString& key : SortedKeys()) {
        element.SetAttribute(key, Get(key));
    }
}

void CTrainingParams::Load(const CXMLElement& element)
{
    for (auto attribute = element.GetAttribute(0); !attribute.IsNull(); attribute = attribute.GetNextAttribute()) {
        Set(GetAttributeName(attribute), GetUnescapedText(attribute));
    }
}

// TrainingParams is deliberately not assigned: the target of the assignment keeps its own. A new
// field must be added here by hand.
CClassifierParams& CClassifierParams::operator=(const CClassifierParams& other)
{
    Name = other.Name;
    FeaturesSet = other.FeaturesSet;
    BasesNames = other.BasesNames;
    Tag = other.Tag;
    return *this;
}

void CClassifierParams::Serialize(CArchive& archive)
{
    const int version = archive.SerializeVersion(CurrentVersion);
    archive.Serialize(Name);
    // Version 0 has one more integer between the name and the feature set; it must be read to
    // reach the fields after it.
    if (version == 0) {
        archive.Read<int>(); // Obsolete.
    }
    archive.Serialize(FeaturesSet, BasesNames);
    if (version >= 2) {
        archive.Serialize(Tag);
    } else {
        // Older records have no tag, so a value left from earlier use of the object is cleared.
        Tag = 0;
    }
    if (version >= 3) {
        archive.Serialize(TrainingParams);
    }
}

void CClassifierParams::Store(CXMLElement& element) const
{
    StoreVersion(element, CurrentVersion);
    element.SetAttribute(L"Name", Name);
    AppendRecord(element, L"FeaturesSet", FeaturesSet);
    CXMLElement bases = element.AppendChild(L"BasesNames");
    StoreTexts(bases, L"BaseName", BasesNames);
    AppendRecord(element, L"TrainingParams", TrainingParams);
}

void CClassifierParams::Load(const CXMLElement& element)
{
    RequireVersion(element);
    Name = RequireAttribute<CUnicodeString>(element, L"Name");
    FeaturesSet.Load(RequireChild(element, L"FeaturesSet"));
    if (const CXMLElement bases = element.GetChildByName(L"BasesNames"); !bases.IsNull()) {
        LoadTexts(bases, L"BaseName", BasesNames);
    }
    // A record without this child leaves the training parameters as they are.
    if (const CXMLElement training = element.GetChildByName(L"TrainingParams"); !training.IsNull()) {
        TrainingParams.Load(training);
    }
}

} // namespace Folion
