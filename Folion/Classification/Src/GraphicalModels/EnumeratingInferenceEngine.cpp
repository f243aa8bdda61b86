#include "EnumeratingInferenceEngine.h"
#include "EvidenceWeights.h"
#include "FactorWalk.h"

#include <ranges>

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
    const CFactorDomain& domain = joint.GetDomain();
    // In the order of the ids, so that the rounding does not depend on the map.
    for (const int variable : evidence.SortedKeys()) {
        CFastArray<int, 4> strides(domain.Size());
        strides[domain.Find(variable)] = 1;
        const double* weights = evidence.Get(variable).GetPtr();
        double* values = marginal.GetValuesRW().CopyOnWrite();
        for (CFactorWalk walk(domain, strides); const int index : std::views::iota(0, marginal.GetValues().Size())) {
            values[index] *= weights[walk.Index()];
            walk.Next();
        }
    }
    marginal.ProjectOn(id);
    marginal.Normalize();
    return marginal;
}

} // namespace Folion
