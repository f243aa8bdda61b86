#pragma once

#include <Folion/Core/ClassifierParams.h>
#include <Folion/Core/ObjectFeatures.h>
#include <Folion/GraphicalModels/ConditionalProbabilityDistributions.h>
#include <Folion/GraphicalModels/InferenceEngine.h>

namespace Folion {

// A discrete Bayesian network in plate notation: one tabular distribution per hidden variable of the domain, and
// virtual children that turn an object's features into soft evidence on their parents. Collections keep plate models
// and hand them out read-only; inference changes the model, so it runs on a model of the caller's own and on one
// thread, as with a copy:
//     CPlateModel model = *manager->GetPlateModel(L"Collection", L"Model");
//     model.SetPlateInstancesCount(fragmentsCount);
//     model.AddSoftEvidence(L"Kind", features, fragment);
//     const CFloatVector marginal = model.GetMarginalDistribution(L"Script", fragment);
//
// SetPlateInstancesCount unrolls the network into factors, out-of-plate variables first, then each instance's plate
// variables, makes the engine that the model names and fixes every instance of each constraint variable to its state
// 1. Evidence accumulates until the next SetPlateInstancesCount, a later piece for a variable and instance replacing
// the earlier one. A copy, an assignment, SetDomain and SetInferenceEngineName leave the model not initialized; a
// loaded model is initialized but has no engine until it is unrolled. Evidence and marginals need an engine.
//
// Variables and states are named exactly, case included, and plate instances are checked against the count for
// out-of-plate variables too. Every failure is an internal error. A failed SetPlateInstancesCount, or a load, leaves
// no engine: the next SetPlateInstancesCount makes one.
class BSL_EXPORT CPlateModel {
public:
    CPlateModel();
    CPlateModel(const CPlateModel& other);
    CPlateModel& operator=(const CPlateModel& other);
    ~CPlateModel();

    const CUnicodeString& GetName() const { return params.Name; }
    // Soft evidence must come with exactly these features, in this order.
    const CClassifierParams& GetParams() const { return params; }
    CClassifierParams& GetParamsRW() { return params; }

    const CPlateModelDomain& GetDomain() const { return domain; }
    // Keeps this model's plate instances count.
    void SetDomain(const CPlateModelDomain& newDomain);
    // After a change the model must be unrolled again before any evidence or marginal.
    const CArray<CTabularConditionalProbabilityDistribution>& GetTabularCPDs() const { return tabularCPDs; }
    CArray<CTabularConditionalProbabilityDistribution>& GetTabularCPDsRW() { return tabularCPDs; }
    const CArray<CVirtualChildConditionalProbabilityDistribution>& GetVirtualChildCPDs() const
    {
        return virtualChildCPDs;
    }
    CArray<CVirtualChildConditionalProbabilityDistribution>& GetVirtualChildCPDsRW() { return virtualChildCPDs; }
    // "JunctionTreeInferenceEngine" at first. The name is checked when the model is unrolled.
    const CUnicodeString& GetInferenceEngineName() const { return engineName; }
    void SetInferenceEngineName(const CUnicodeString& name);

    bool WasInitialized() const { return isInitialized; }
    // A count below 1, a variable without its tabular distribution and an unknown engine are internal errors.
    void SetPlateInstancesCount(int count);

    // The weights, summing to 1, that the variable's virtual child gives the features, now the variable's evidence.
    CFloatVector AddSoftEvidence(
        const CUnicodeString& variableName, const CObjectFeatures& features, int plateInstance);
    void AddHardEvidence(const CUnicodeString& variableName, const CUnicodeString& stateName, int plateInstance);
    void AddHardEvidence(const CUnicodeString& variableName, int state, int plateInstance);
    // The named states are ruled out. Naming every state is an internal error.
    void AddFinding(const CUnicodeString& variableName, const CArray<CUnicodeString>& statesNames, int plateInstance);
    // One probability per state, in state order.
    CFloatVector GetMarginalDistribution(const CUnicodeString& variableName, int plateInstance);
    double GetStateProbability(
        const CUnicodeString& variableName, const CUnicodeString& stateName, int plateInstance) const;
    // Appends the variable's state names.
    void GetVariableStateNames(const CUnicodeString& variableName, CArray<CUnicodeString>& statesNames) const;
    CUnicodeString GetVariableStateName(const CUnicodeString& variableName, int state) const;

    // Only the stored model is written: neither the count, nor the factors, the engine or the evidence. Reading
    // leaves the model initialized without an engine; a failed read leaves it fit only to be read again or destroyed.
    void Serialize(CArchive& archive);
    // The engine's name has no XML form.
    void Store(CXMLElement& element) const;
    void Load(const CXMLElement& element);

private:
    CClassifierParams params;
    CPlateModelDomain domain;
    CArray<CTabularConditionalProbabilityDistribution> tabularCPDs;
    CArray<CVirtualChildConditionalProbabilityDistribution> virtualChildCPDs;
    CUnicodeString engineName;
    bool isInitialized = false;
    // Positions in the arrays by variable index, the first of each index.
    CMap<int, int> tabularCPDByVariable;
    CMap<int, int> virtualChildByParent;
    // The engine refers to the factors, so it goes first.
    CArray<CFactor> factors;
    std::unique_ptr<IInferenceEngine> engine;

    void initialize();
    void dropInference();
    void unroll(int count);
    int requireVariable(const CUnicodeString& variableName) const;
    int variableIdOf(const CUnicodeString& variableName, int plateInstance) const;
    IInferenceEngine& requireEngine() const;
    const CTabularConditionalProbabilityDistribution& tabularCPDOf(int index) const;
};

} // namespace Folion
