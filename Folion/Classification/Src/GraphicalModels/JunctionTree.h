#pragma once

#include "CliqueTree.h"

#include <Basalt/MemoryManagers.h>
#include <Folion/GraphicalModels/InferenceEngine.h>

namespace Folion {

// The default engine: propagation on a clique tree. It works lazily, through four states: 0 nothing built; 1 the
// tree built, the evidence not yet in the potentials; 2 every potential is its initial one times the evidence of
// the variables whose first clique it is; 3 calibrated, every belief current. Changed evidence is folded in by the
// ratio of the new weights to the old ones; where a ratio would not be finite (an old weight of 0, tiny or not a
// number) the potentials are rebuilt at the next query instead.
//
// Every tree of a forest is calibrated, each from its first clique; the passes keep their own stack, so a long chain
// costs no depth. All working memory comes from the engine's own heap, which reuses what a calibration frees, so
// memory stays level however often the evidence changes.
class CJunctionTree : public IInferenceEngine {
public:
    // Reads the factors at the first operation.
    explicit CJunctionTree(const CArray<CFactor>& factors);
    ~CJunctionTree() override;

    void AddHardEvidence(int id, int variableState) override;
    void AddFinding(int id, const CDynamicBitSet& ruledOutStates) override;
    void AddSoftEvidence(int id, const CFloatVector& weights) override;
    CFactor GetMarginal(int id) override;

    // For inspection: null until the first operation.
    const CCliqueTree* GetCliqueTree() const { return tree.get(); }

private:
    const CArray<CFactor>& factors;
    CGrowingHeapManager memory;
    std::unique_ptr<CCliqueTree> tree;
    int state = 0;
    CMap<int, CFloatVector> evidence;

    void createCliqueTree();
    void preparePotentials(bool withBeliefs = false);
    void multiplyEvidence(int id, const CFloatVector& weights);
    void multiplyEvidence(CClique& clique, int id, const CFloatVector& weights);
    void calibrate();
    void calibrateTree(CClique& root, CDynamicBitSet& isCalibrated);
    void addWeights(int id, const CFloatVector& weights);
    CClique& firstCliqueOf(int id) const;
};

} // namespace Folion
