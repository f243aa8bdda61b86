#pragma once

#include "ModelXml.h"
#include "RecordVersion.h"

// What the stored forms of the graphical models share.
namespace Folion {

// The parts of a plate model judge their "Version" as a contract: one that is missing, not a number or negative is
// an internal error, not the XML error. Higher versions are read like the current one.
inline int RequirePartVersion(const CXMLElement& element)
{
    int version = 0;
    Require(element.GetAttributeValue(L"Version", version) && version >= 0, "the element {} has no valid Version",
        element.GetPath());
    return version;
}

// A piece of the attribute's text as an integer; otherwise the module's XML error.
inline int RequireInteger(const CXMLElement& element, std::wstring_view attribute, std::wstring_view piece)
{
    int value = 0;
    if (!Value(CUnicodeString(piece), value)) {
        ThrowBadAttribute(element, attribute);
    }
    return value;
}

// Integers written as decimal text, one space between two.
CUnicodeString JoinIntegers(std::span<const int> values);

// An archive count of plain records, read into an emptied array.
template<class Record>
void SerializeRecords(CArchive& archive, CArray<Record>& records)
{
    if (archive.IsStoring()) {
        archive << records.Size();
        for (Record& record : records) {
            record.Serialize(archive);
        }
        return;
    }
    records.DeleteAll();
    for (int count = archive.ReadCount(); count > 0; --count) {
        records.Add(Record()).Serialize(archive);
    }
}

} // namespace Folion
