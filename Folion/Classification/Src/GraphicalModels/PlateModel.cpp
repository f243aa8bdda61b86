/*
 * Unrolls a model of out-of-plate variables and repeated plate variables into factors, and answers
 * probability queries on them through an inference engine chosen by name. SetPlateInstancesCount
 * must come before evidence and such queries: it builds the look-up tables, the factors and the
 * engine, and enters the constraints as evidence. Evidence and queries then turn a variable's name
 * and plate instance into an id and hand that to the engine. Assignment, a new domain or a new
 * engine name drops the engine with its evidence, so the count must be set again.
 */
#include <Folion/GraphicalModels/PlateModel.h>

namespace Folion {

CPlateModel::CPlateModel() : engineName(L"JunctionTreeInferenceEngine") {}

// Only the description of the model is copied. The engine refers to the factors of its own model,
// so a copy has to build both for itself through SetPlateInstancesCount.
CPlateModel::CPlateModel(const CPlateModel& other) :
    params(other.params),
    domain(other.domain),
    tabularCPDs(other.tabularCPDs),
    virtualChildCPDs(other.virtualChildCPDs),
    engineName(other.engineName)
{}

CPlateModel& CPlateModel::operator=(const CPlateModel& other)
{
    if (this != &other) {
        dropInference();
        params = other.params;
        domain = other.domain;
        tabularCPDs = other.tabularCPDs;
        virtualChildCPDs = other.virtualChildCPDs;
        engineName = other.engineName;
    }
    return *this;
}

CPlateModel::~CPlateModel() = default;

void CPlateModel::SetDomain(const CPlateModelDomain& newDomain)
{
    dropInference();
    domain = newDomain;
}

// The name is not checked here: an unknown one fails in SetPlateInstancesCount, when the engine is
// created.
void CPlateModel::SetInferenceEngineName(const CUnicodeString& name)
{
    dropInference();
    engineName = name;
}

// The engine refers to the factors, so it goes first.
void CPlateModel::dropInference()
{
    engine.reset();
    factors.DeleteAll();
    isInitialized = false;
    tabularCPDByVariable.DeleteAll();
    virtualChildByParent.DeleteAll();
}

void CPlateModel::initialize()
{
    tabularCPDByVariable.DeleteAll();
    virtualChildByParent.DeleteAll();
    // Walking backwards lets the first of several distributions for one variable win, because a
    // later Set replaces an earlier one. With positions 0 and 2 both for variable 5, position 2 is
    // entered first and then gives way to 0.
    for (int position = tabularCPDs.Size() - 1; position >= 0; --position) {
        tabularCPDByVariable.Set(tabularCPDs[position].GetVariableIndex(), position);
    }
    for (int position = virtualChildCPDs.Size() - 1; position >= 0; --position) {
        virtualChildByParent.Set(virtualChildCPDs[position].GetParentIndex(), position);
    }
    isInitialized = true;
}

const CTabularConditionalProbabilityDistribution& CPlateModel::tabularCPDOf(int index) const
{
    const int* position = tabularCPDByVariable.Lookup(index);
    Require(
        position != nullptr, "the variable {} has no tabular distribution", domain.GetVariableInfo(index).GetName());
    return tabularCPDs[*position];
}

void CPlateModel::SetPlateInstancesCount(int count)
{
    // The count is checked before anything is dropped, so a bad count leaves the present engine
    // and its evidence in place.
    Require(count >= 1, "the plate instances count {} is below 1", count);
    dropInference();
    initialize();
    try {
        unroll(count);
        engine = CInferenceEngineInfo::CreateEngine(engineName, factors);
        // A constraint is the index of a variable that is observed in state 1, in each plate
        // instance if it is a plate variable. These observations are entered anew with every
        // engine, so they survive a change of the count, unlike the evidence that callers add.
        for (const int constraint : domain.GetConstraints()) {
            CArray<int> ids;
            domain.GetVariableIds(constraint, ids);
            for (const int id : ids) {
                engine->AddHardEvidence(id, 1);
            }
        }
    } catch (...) {
        // A failure halfway must not leave an engine that lacks some constraints. The engine goes
        // before the factors it refers to, and requireEngine then reports that there is none.
        engine.reset();
        factors.DeleteAll();
        throw;
    }
}

// The out-of-plate variables once, then each instance's plate variables.
void CPlateModel::unroll(int count)
{
    // The loop may stop at the first plate variable because the domain gives the out-of-plate
    // variables the lowest indices. With 2 out-of-plate variables, 3 plate variables and a count
    // of 4, unrolling adds 2 + 4 * 3 = 14 factors.
    for (int index = 0; index < domain.GetVariablesCount() && !domain.IsPlateVariable(index); ++index) {
        factors.Add(tabularCPDOf(index).CreateFactor(domain, 0));
    }
    // The domain gives ids only for instances below its count, so the count is set before the
    // plate variables are unrolled.
    domain.SetPlateInstancesCount(count);
    for (int plateInstance = 0; plateInstance < count; ++plateInstance) {
        for (int index = 0; index < domain.GetVariablesCount(); ++index) {
            if (domain.IsPlateVariable(index)) {
                factors.Add(tabularCPDOf(index).CreateFactor(domain, plateInstance));
            }
        }
    }
}

int CPlateModel::requireVariable(const CUnicodeString& variableName) const
{
    Require(isInitialized, "the plate model {} is not initialized", params.Name);
    const int index = domain.GetVariableIndex(variableName);
    Require(index != NotFound, "the plate model {} has no variable \"{}\"", params.Name, variableName);
    return index;
}

int CPlateModel::variableIdOf(const CUnicodeString& variableName, int plateInstance) const
{
    return domain.GetVariableId(requireVariable(variableName), plateInstance);
}

// The engine is held by pointer, so const methods such as GetStateProbability can still have it
// calibrate itself.
IInferenceEngine& CPlateModel::requireEngine() const
{
    Require(engine != nullptr, "the plate model {} has no inference engine: it needs its plate instances count",
        params.Name);
    return *engine;
}

// The features become one weight per state through the distribution of the variable's virtual
// child. The caller gets back the same weights that the engine took.
CFloatVector CPlateModel::AddSoftEvidence(
    const CUnicodeString& variableName, const CObjectFeatures& features, int plateInstance)
{
    Require(isInitialized, "the plate model {} is not initialized", params.Name);
    Require(features.GetFeaturesSet() == params.FeaturesSet, "the features are not those of the plate model {}",
        params.Name);
    Require(plateInstance >= 0 && plateInstance < domain.GetPlatesCount(),
        "the plate instance {} is outside the {} instances", plateInstance, domain.GetPlatesCount());
    const int index = domain.GetVariableIndex(variableName);
    const int* virtualChild = virtualChildByParent.Lookup(index);
    // The index is tested only after the look-up, so an unknown variable and one without a virtual
    // child give the same error.
    Require(index != NotFound && virtualChild != nullptr, "the variable \"{}\" has no virtual child", variableName);
    const int id = domain.GetVariableId(index, plateInstance);
    IInferenceEngine& inference = requireEngine();
    const ISimpleFeaturesValues<double>* values = AsDoubleFeaturesValues(features.GetFeaturesValues());
    const CFloatVector weights =
        virtualChildCPDs[*virtualChild].CreateSoftEvidence(values->GetBuffer(), values->Size());
    inference.AddSoftEvidence(id, weights);
    return weights;
}

void CPlateModel::AddHardEvidence(
    const CUnicodeString& variableName, const CUnicodeString& stateName, int plateInstance)
{
    // This call also vouches for the name, so the second look-up of the index below cannot give
    // NotFound.
    const int id = variableIdOf(variableName, plateInstance);
    const int state = domain.GetVariableInfo(domain.GetVariableIndex(variableName)).GetStateByName(stateName);
    requireEngine().AddHardEvidence(id, state);
}

void CPlateModel::AddHardEvidence(const CUnicodeString& variableName, int state, int plateInstance)
{
    const int id = variableIdOf(variableName, plateInstance);
    const CHiddenVariableInfo& variable = domain.GetVariableInfo(domain.GetVariableIndex(variableName));
    // The junction tree checks the state too, but knows the variable only by its id; here the
    // error can give its name.
    Require(state >= 0 && state < variable.GetStatesCount(), "the variable {} has no state {} among {}", variableName,
        state, variable.GetStatesCount());
    requireEngine().AddHardEvidence(id, state);
}

// The names are those of the states ruled out, not of the states left. For states 0, 1 and 2,
// naming 0 and 2 gives the weights 0, 1, 0 in the junction tree. A name given twice counts once,
// and an empty list rules out nothing.
void CPlateModel::AddFinding(
    const CUnicodeString& variableName, const CArray<CUnicodeString>& statesNames, int plateInstance)
{
    const int id = variableIdOf(variableName, plateInstance);
    const CHiddenVariableInfo& variable = domain.GetVariableInfo(domain.GetVariableIndex(variableName));
    CDynamicBitSet ruledOut;
    for (const CUnicodeString& stateName : statesNames) {
        ruledOut.Set(variable.GetStateByName(stateName));
    }
    requireEngine().AddFinding(id, ruledOut);
}

CFloatVector CPlateModel::GetMarginalDistribution(const CUnicodeString& variableName, int plateInstance)
{
    const int id = variableIdOf(variableName, plateInstance);
    return requireEngine().GetMarginal(id).GetValues();
}

double CPlateModel::GetStateProbability(
    const CUnicodeString& variableName, const CUnicodeString& stateName, int plateInstance) const
{
    const int index = requireVariable(variableName);
    const int state = domain.GetVariableInfo(index).GetStateByName(stateName);
    const int id = domain.GetVariableId(index, plateInstance);
    // The whole marginal is computed for this one entry; GetMarginalDistribution gives all the
    // states for the same work.
    return requireEngine().GetMarginal(id).GetValues()[state];
}

// The names are added after whatever the array already holds. Only the domain is read, so no plate
// instances count is needed.
void CPlateModel::GetVariableStateNames(const CUnicodeString& variableName, CArray<CUnicodeString>& statesNames) const
{
    const int index = domain.GetVariableIndex(variableName);
    Require(index != NotFound, "the plate model {} has no variable \"{}\"", params.Name, variableName);
    const CHiddenVariableInfo& variable = domain.GetVariableInfo(index);
    for (int state = 0; state < variable.GetStatesCount(); ++state) {
        statesNames.Add(variable.GetStateName(state));
    }
}

CUnicodeString CPlateModel::GetVariableStateName(const CUnicodeString& variableName, int state) const
{
    const int index = domain.GetVariableIndex(variableName);
    Require(index != NotFound, "the plate model {} has no variable \"{}\"", params.Name, variableName);
    return domain.GetVariableInfo(index).GetStateName(state);
}

} // namespace Folion
