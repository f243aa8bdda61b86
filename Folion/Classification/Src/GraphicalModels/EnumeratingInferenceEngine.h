#pragma once

#include <Folion/GraphicalModels/InferenceEngine.h>

namespace Folion {

// The exact engine by brute force: the product of all factors in one table, weighted by the evidence and summed down
// to one variable for each query. It costs the product of all the variables' counts, so it suits small networks; a
// table beyond the range of int is an internal error when the engine is made.
class CEnumeratingInferenceEngine : public IInferenceEngine {
public:
    explicit CEnumeratingInferenceEngine(const CArray<CFactor>& factors);

    void AddHardEvidence(int id, int state) override;
    void AddFinding(int id, const CDynamicBitSet& ruledOutStates) override;
    void AddSoftEvidence(int id, const CFloatVector& weights) override;
    // A variable that no factor holds is an internal error, unless the joint holds one variable only.
    CFactor GetMarginal(int id) override;

private:
    CFactor joint;
    CMap<int, CFloatVector> evidence;

    int statesCountOf(int id) const;
};

// The engines by their registered names, for the registry.
std::unique_ptr<IInferenceEngine> CreateEnumeratingInferenceEngine(const CArray<CFactor>& factors);
std::unique_ptr<IInferenceEngine> CreateJunctionTree(const CArray<CFactor>& factors);

} // namespace Folion
