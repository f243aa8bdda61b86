/*
 * Describes the variables of a plate model and numbers them in two ways. An index runs over the
 * out-of-plate variables and then the plate variables, whatever the count of instances, while an
 * id stands for a variable in one plate instance and is what the inference engine sees.
 * SetPlateInstancesCount sets the bound below which the id methods accept an instance. The
 * description goes to and from an archive or XML with versions of its own; the plate instances
 * count is stored in neither.
 */
#include "GraphicalStorage.h"

#include <Corbel/TextTools.h>
#include <Folion/GraphicalModels/PlateModelDomain.h>

namespace Folion {

namespace {

// Version 1 carries the constraints; version 0 is still read, without them.
constexpr int DomainVersion = 1;
constexpr int VariableVersion = 0;

} // namespace

CUnicodeString JoinIntegers(std::span<const int> values)
{
    CUnicodeString text;
    for (const int value : values) {
        // The text of an integer is never empty, so an empty result marks the first value: 3, 0,
        // 12 gives "3 0 12", and no values give an empty text.
        text += (text.IsEmpty() ? L"" : L" ") + UnicodeStr(value);
    }
    return text;
}

const CUnicodeString& CHiddenVariableInfo::GetStateName(int state) const
{
    Require(state >= 0 && state < statesNames.Size(), "the variable {} has no state {} among {}", name, state,
        statesNames.Size());
    return statesNames[state];
}

// An unknown name is an error here, so callers can use the result as an index without a test for
// NotFound.
int CHiddenVariableInfo::GetStateByName(const CUnicodeString& stateName) const
{
    const int state = statesNames.Find(stateName);
    Require(state != NotFound, "the variable {} has no state \"{}\"", name, stateName);
    return state;
}

void CHiddenVariableInfo::Serialize(CArchive& archive)
{
    SerializeRecordVersion(archive, VariableVersion);
    archive.Serialize(name, statesNames);
}

void CHiddenVariableInfo::Store(CXMLElement& element) const
{
    StoreVersion(element, VariableVersion);
    element.SetAttribute(L"Name", name);
    // Every name after the first follows a "; ", an empty name as much as any other.
    CUnicodeString text;
    for (int state = 0; state < statesNames.Size(); ++state) {
        text += (state == 0 ? L"" : L"; ") + statesNames[state];
    }
    element.SetAttribute(L"StatesNames", text);
}

void CHiddenVariableInfo::Load(const CXMLElement& element)
{
    RequirePartVersion(element);
    name = RequireAttribute<CUnicodeString>(element, L"Name");
    CArray<CUnicodeString> pieces;
    Corbel::SplitString(RequireAttribute<CUnicodeString>(element, L"StatesNames").Ptr(), L"; ", pieces);
    statesNames = pieces;
}

CPlateModelDomain::CPlateModelDomain(const CArray<CHiddenVariableInfo>& outOfPlateVariables,
    const CArray<CHiddenVariableInfo>& plateVariables, const CArray<int>& constraints) :
    outOfPlateVariables(outOfPlateVariables), plateVariables(plateVariables), constraints(constraints)
{}

// The plate instances count is left out: it belongs to one unrolling, not to the description.
CPlateModelDomain::CPlateModelDomain(const CPlateModelDomain& other) :
    CPlateModelDomain(other.outOfPlateVariables, other.plateVariables, other.constraints)
{}

// The target keeps its own plate instances count, which SetPlateInstancesCount replaces at the
// next unrolling.
CPlateModelDomain& CPlateModelDomain::operator=(const CPlateModelDomain& other)
{
    outOfPlateVariables = other.outOfPlateVariables;
    plateVariables = other.plateVariables;
    constraints = other.constraints;
    return *this;
}

void CPlateModelDomain::SetPlateInstancesCount(int count)
{
    Require(count >= 1, "the plate instances count {} is below 1", count);
    platesCount = count;
}

// Out-of-plate variables are searched first, so they win where a plate variable has the same name.
// With 2 out-of-plate variables, the second plate variable has the index 2 + 1 = 3.
int CPlateModelDomain::GetVariableIndex(const CUnicodeString& name) const
{
    const auto isNamed = [&](const CHiddenVariableInfo& info) { return info.GetName() == name; };
    if (const auto found = std::ranges::find_if(outOfPlateVariables, isNamed); found != outOfPlateVariables.end()) {
        return static_cast<int>(found - outOfPlateVariables.begin());
    }
    const auto found = std::ranges::find_if(plateVariables, isNamed);
    return found == plateVariables.end()
        ? NotFound
        : outOfPlateVariables.Size() + static_cast<int>(found - plateVariables.begin());
}

const CHiddenVariableInfo& CPlateModelDomain::GetVariableInfo(int index) const
{
    RequireIndex(index, GetVariablesCount());
    // The reverse of GetVariableIndex: with 2 out-of-plate variables, index 3 is the plate
    // variable at position 3 - 2 = 1.
    return index < outOfPlateVariables.Size() ? outOfPlateVariables[index]
                                              : plateVariables[index - outOfPlateVariables.Size()];
}

bool CPlateModelDomain::IsPlateVariable(int index) const
{
    RequireIndex(index, GetVariablesCount());
    return index >= outOfPlateVariables.Size();
}

int CPlateModelDomain::GetVariableId(int index, int plateInstance) const
{
    RequireIndex(index, GetVariablesCount());
    // The instance is checked for out-of-plate variables as well, though their id does not depend
    // on it.
    Require(plateInstance >= 0 && plateInstance < platesCount, "the plate instance {} is outside the {} instances",
        plateInstance, platesCount);
    if (!IsPlateVariable(index)) {
        return index;
    }
    // The sum is taken in long long, so that the check below sees its true value and not one that
    // has already overflowed an int.
    const long long id =
        outOfPlateVariables.Size() + static_cast<long long>(plateInstance) * plateVariables.Size() + index;
    Require(id <= INT_MAX, "the plate instance {} takes the ids beyond the range of int", plateInstance);
    return static_cast<int>(id);
}

// Ids are added to the caller's array without emptying it: one for an out-of-plate variable, one
// per instance, in instance order, for a plate variable.
void CPlateModelDomain::GetVariableIds(int index, CArray<int>& ids) const
{
    if (!IsPlateVariable(index)) {
        ids.Add(index);
        return;
    }
    for (int plateInstance = 0; plateInstance < platesCount; ++plateInstance) {
        ids.Add(GetVariableId(index, plateInstance));
    }
}

// One sequence of calls serves both writing and reading, so the order of the parts is the stored
// format and must not change.
void CPlateModelDomain::Serialize(CArchive& archive)
{
    const int version = SerializeRecordVersion(archive, DomainVersion);
    SerializeRecords(archive, outOfPlateVariables);
    SerializeRecords(archive, plateVariables);
    if (version >= 1) {
        archive.Serialize(constraints);
    }
}

void CPlateModelDomain::Store(CXMLElement& element) const
{
    StoreVersion(element, DomainVersion);
    AppendRecords(element, L"OutOfPlateVariables", L"Variable", outOfPlateVariables);
    AppendRecords(element, L"PlateVariables", L"Variable", plateVariables);
    element.SetAttribute(L"Constraints", JoinIntegers(constraints));
}

void CPlateModelDomain::Load(const CXMLElement& element)
{
    const int version = RequirePartVersion(element);
    LoadRecords(RequireChild(element, L"OutOfPlateVariables"), outOfPlateVariables);
    LoadRecords(RequireChild(element, L"PlateVariables"), plateVariables);
    // The attribute is required only from version 1 on, so an element of version 0 loads without
    // it.
    if (version >= 1) {
        constraints.DeleteAll();
        // The pieces are views, so the text stands in a local that outlives the loop.
        const CUnicodeString text = RequireAttribute<CUnicodeString>(element, L"Constraints");
        // Only single spaces separate the numbers: other white space is no part of a number here.
        for (const std::wstring_view piece : SplitAtAny(text, L" ")) {
            if (std::ranges::any_of(piece, IsSpace)) {
                ThrowBadAttribute(element, L"Constraints");
            }
            constraints.Add(RequireInteger(element, L"Constraints", piece));
        }
    }
}

} // namespace Folion
