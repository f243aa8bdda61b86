#pragma once

#include <Folion/GraphicalModels/Factor.h>

// The weights that both engines turn hard evidence and findings into, with the checks that they share.
namespace Folion {

// 1 at the state, 0 elsewhere. A state out of range is an internal error.
CFloatVector HardEvidenceWeights(int id, int statesCount, int state);
// 0 at the ruled-out states, 1 elsewhere. A state beyond the count, or no state left, is an internal error.
CFloatVector FindingWeights(int id, int statesCount, const CDynamicBitSet& ruledOutStates);
void RequireWeightsCount(int id, int statesCount, const CFloatVector& weights);

} // namespace Folion
