/*
 * Keeps a list of inference engines by name and creates one of them over a caller's factors. It
 * also turns evidence on a single variable into one weight per state, the form in which the
 * junction tree multiplies it into its potentials. Out-of-range states and a wrong count of
 * weights are refused here, before they reach a potential.
 */
#include "EnumeratingInferenceEngine.h"
#include "EvidenceWeights.h"

#include <Folion/GraphicalModels/InferenceEngine.h>

template class Corbel::CSelfRegisterListNode<Folion::CInferenceEngineInfo>;

namespace Folion {

namespace {

// In one source file, so that the list's order is fixed: the newest node comes first.
const CInferenceEngineInfo enumeratingEngine(L"EnumeratingInferenceEngineName", CreateEnumeratingInferenceEngine);
const CInferenceEngineInfo junctionTree(L"JunctionTreeInferenceEngine", CreateJunctionTree);

} // namespace

IInferenceEngine::~IInferenceEngine() = default;

// The factors must outlive the engine: the junction tree keeps only a reference to them and reads
// them at its first operation.
std::unique_ptr<IInferenceEngine> CInferenceEngineInfo::CreateEngine(
    const CUnicodeString& name, const CArray<CFactor>& factors)
{
    for (const CInferenceEngineInfo* info = First(); info != nullptr; info = info->Next()) {
        if (info->name == name) {
            return info->create(factors);
        }
    }
    ThrowInternalError({"no inference engine is named \"{}\""}, {name});
}

CFloatVector HardEvidenceWeights(int id, int statesCount, int state)
{
    Require(state >= 0 && state < statesCount, "the variable {} has no state {} among {}", id, state, statesCount);
    CFloatVector weights(statesCount);
    weights.SetAt(state, 1.0);
    return weights;
}

CFloatVector FindingWeights(int id, int statesCount, const CDynamicBitSet& ruledOutStates)
{
    const CArray<int> states = ruledOutStates.Elements();
    // The check relies on the elements coming in increasing order, so that the last one alone
    // stands for all.
    Require(states.IsEmpty() || states.Last() < statesCount, "the variable {} has no state {} among {}", id,
        states.IsEmpty() ? 0 : states.Last(), statesCount);
    // At least one state must keep its weight of 1, since all-zero weights would leave nothing to
    // normalize.
    Require(states.Size() < statesCount, "the finding rules out all {} states of the variable {}", statesCount, id);
    CFloatVector weights(statesCount, 1.0);
    double* values = weights.CopyOnWrite();
    for (int state : states) {
        values[state] = 0.0;
    }
    return weights;
}

void RequireWeightsCount(int id, int statesCount, const CFloatVector& weights)
{
    Require(weights.Size() == statesCount, "{} weights meet the {} states of the variable {}", weights.Size(),
        statesCount, id);
}

} // namespace Folion
