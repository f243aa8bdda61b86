/*
 * Answers queries from one table, the product of all factors, which the constructor builds and
 * later calls leave unchanged. Hard evidence and findings become weights per state and pass
 * through AddSoftEvidence, which checks their number and stores them by variable. Each query
 * weights a copy of the table, so evidence may be added between queries.
 */
#include "EnumeratingInferenceEngine.h"
#include "EvidenceWeights.h"
#include "FactorWalk.h"

namespace Folion {

CEnumeratingInferenceEngine::CEnumeratingInferenceEngine(const CArray<CFactor>& factors)
{
    // A table that would not fit is refused before anything is allocated for it.
    CFactorDomain all;
    for (const CFactor& factor : factors) {
        for (const CFactorVariableInfo& info : factor.GetDomain()) {
            if (all.Find(info.Id) == NotFound) {
                all.Add(info);
            }
        }
    }
    // Called for its check alone: 30 variables of 2 states pass, while 31 would need 2147483648
    // entries and fail.
    all.GetFactorValuesCount();
    for (const CFactor& factor : factors) {
        joint = joint * factor;
    }
}

std::unique_ptr<IInferenceEngine> CreateEnumeratingInferenceEngine(const CArray<CFactor>& factors)
{
    return std::make_unique<CEnumeratingInferenceEngine>(factors);
}

int CEnumeratingInferenceEngine::statesCountOf(int id) const
{
    const int position = joint.GetDomain().Find(id);
    Require(position != NotFound, "no factor holds the variable {}", id);
    return joint.GetDomain()[position].ValuesCount;
}

void CEnumeratingInferenceEngine::AddHardEvidence(int id, int state)
{
    AddSoftEvidence(id, HardEvidenceWeights(id, statesCountOf(id), state));
}

void CEnumeratingInferenceEngine::AddFinding(int id, const CDynamicBitSet& ruledOutStates)
{
    AddSoftEvidence(id, FindingWeights(id, statesCountOf(id), ruledOutStates));
}

void CEnumeratingInferenceEngine::AddSoftEvidence(int id, const CFloatVector& weights)
{
    RequireWeightsCount(id, statesCountOf(id), weights);
    evidence.Set(id, weights);
}

CFactor CEnumeratingInferenceEngine::GetMarginal(int id)
{
    CFactor marginal = joint;
    // In the order of the ids, so that the rounding does not depend on the map.
    for (const int variable : evidence.SortedKeys()) {
        MultiplyByWeights(marginal, variable, evidence.Get(variable));
    }
    marginal.ProjectOn(id);
    // Evidence that excludes every assignment leaves only zeros, which Normalize turns into equal
    // values.
    marginal.Normalize();
    return marginal;
}

} // namespace Folion
