#pragma once

#include <Folion/Core/XmlSerializable.h>

namespace Folion {

// A hidden variable of a plate model: a name and the names of its states, whose positions are the state indices.
class BSL_EXPORT CHiddenVariableInfo {
public:
    CHiddenVariableInfo() = default;
    CHiddenVariableInfo(const CUnicodeString& name, const CArray<CUnicodeString>& statesNames) :
        name(name), statesNames(statesNames)
    {}

    const CUnicodeString& GetName() const { return name; }
    int GetStatesCount() const { return statesNames.Size(); }
    // A state out of range is an internal error.
    const CUnicodeString& GetStateName(int state) const;
    // The exactly equal name; one that is not there is an internal error.
    int GetStateByName(const CUnicodeString& stateName) const;

    void Serialize(CArchive& archive);
    // "StatesNames" joins the names by "; ", so a name can hold neither "; " nor blanks at its ends, and an empty
    // name, though written, is not read back.
    void Store(CXMLElement& element) const;
    // A missing or negative "Version" is an internal error, missing names the module's XML error.
    void Load(const CXMLElement& element);

private:
    CUnicodeString name;
    CArray<CUnicodeString> statesNames;
};

// The variables of a plate model in plate notation: out-of-plate variables exist once, plate variables once per plate
// instance. A variable's index counts the out-of-plate variables first; its id, which factors and engines know it by,
// is the index for an out-of-plate variable and N0 + p * N1 + i for a plate variable of index i in instance p (N0
// out-of-plate and N1 plate variables). The constraints are indices of variables that are fixed to their state 1.
//
// The count of plate instances, 1 at first, belongs to inference: it is not stored, a copy starts at 1 and an
// assignment keeps the target's. An index, instance or state out of range is an internal error.
class BSL_EXPORT CPlateModelDomain {
public:
    CPlateModelDomain() = default;
    CPlateModelDomain(const CArray<CHiddenVariableInfo>& outOfPlateVariables,
        const CArray<CHiddenVariableInfo>& plateVariables, const CArray<int>& constraints);
    CPlateModelDomain(const CPlateModelDomain& other);
    CPlateModelDomain& operator=(const CPlateModelDomain& other);

    int GetVariablesCount() const { return outOfPlateVariables.Size() + plateVariables.Size(); }
    int GetPlatesCount() const { return platesCount; }
    void SetPlateInstancesCount(int count);
    const CArray<int>& GetConstraints() const { return constraints; }

    // The first variable of that exact name, out-of-plate ones first; NotFound when there is none.
    int GetVariableIndex(const CUnicodeString& name) const;
    const CHiddenVariableInfo& GetVariableInfo(int index) const;
    bool IsPlateVariable(int index) const;
    // The instance is checked against the count also for an out-of-plate variable.
    int GetVariableId(int index, int plateInstance) const;
    // Appends the variable's id in every instance, or its one id.
    void GetVariableIds(int index, CArray<int>& ids) const;

    void Serialize(CArchive& archive);
    void Store(CXMLElement& element) const;
    // A missing or negative "Version" is an internal error; missing elements and attributes, and constraints that are
    // not numbers, are the module's XML error.
    void Load(const CXMLElement& element);

private:
    CArray<CHiddenVariableInfo> outOfPlateVariables;
    CArray<CHiddenVariableInfo> plateVariables;
    CArray<int> constraints;
    int platesCount = 1;
};

} // namespace Folion
