#include "CliqueTreeCreator.h"
#include "EnumeratingInferenceEngine.h"
#include "EvidenceWeights.h"
#include "FactorWalk.h"
#include "JunctionTree.h"

#include <cmath>

namespace Folion {

namespace {

using CEdgeIterator = CClique::CEdges::CIterator;

// A clique whose edges are being walked, and the clique it was reached from.
struct CPassFrame {
    CClique* Clique;
    const CClique* Parent;
    CEdgeIterator Next;
    // The edge to the child whose subtree is being collected, to send along once it is done.
    const CCliqueEdge* Pending = nullptr;
};

// The next edge of the frame whose other end is not the parent, or null.
template<class OtherEnd>
const CCliqueEdge* nextChildEdge(CPassFrame& frame, OtherEnd otherEnd)
{
    for (; frame.Next != std::default_sentinel; ++frame.Next) {
        const CCliqueEdge& edge = *frame.Next;
        if (&otherEnd(edge) != frame.Parent) {
            ++frame.Next;
            return &edge;
        }
    }
    return nullptr;
}

} // namespace

CJunctionTree::CJunctionTree(const CArray<CFactor>& factors) : factors(factors)
{
    memory.Create(65536);
}

CJunctionTree::~CJunctionTree()
{
    // All that lies in the engine's heap goes before the heap. Callers keep the weights that they shared.
    evidence = {};
    tree.reset();
    memory.Destroy(true);
}

std::unique_ptr<IInferenceEngine> CreateJunctionTree(const CArray<CFactor>& factors)
{
    return std::make_unique<CJunctionTree>(factors);
}

void CJunctionTree::createCliqueTree()
{
    if (tree == nullptr) {
        tree = CCliqueTreeCreator(factors).Create();
        state = 1;
    }
}

void CJunctionTree::AddHardEvidence(int id, int variableState)
{
    const CMemoryManagerSwitcher ownMemory(&memory);
    createCliqueTree();
    addWeights(id, HardEvidenceWeights(id, tree->GetValuesCount(id), variableState));
}

void CJunctionTree::AddFinding(int id, const CDynamicBitSet& ruledOutStates)
{
    const CMemoryManagerSwitcher ownMemory(&memory);
    createCliqueTree();
    addWeights(id, FindingWeights(id, tree->GetValuesCount(id), ruledOutStates));
}

void CJunctionTree::AddSoftEvidence(int id, const CFloatVector& weights)
{
    const CMemoryManagerSwitcher ownMemory(&memory);
    createCliqueTree();
    addWeights(id, weights);
}

// New evidence is multiplied in at once if the potentials are prepared; changed evidence by its ratio to the old.
void CJunctionTree::addWeights(int id, const CFloatVector& weights)
{
    const int statesCount = tree->GetValuesCount(id);
    RequireWeightsCount(id, statesCount, weights);
    const CFloatVector* old = evidence.Lookup(id);
    if (old == nullptr) {
        evidence.Set(id, weights);
        if (state >= 2) {
            multiplyEvidence(id, weights);
            state = 2;
        }
        return;
    }
    CFloatVector ratio(statesCount);
    double* ratios = ratio.CopyOnWrite();
    for (int index = 0; index < statesCount; ++index) {
        const double was = (*old)[index];
        const double is = weights[index];
        ratios[index] = was == 0 && is == 0 ? 0.0 : is / was;
        // An old weight of 0, one so small that the ratio overflows, or one that is not finite cannot be divided
        // out of the potential: it is rebuilt from all the evidence instead.
        if (!std::isfinite(ratios[index]) || !std::isfinite(was)) {
            evidence.Set(id, weights);
            state = 1;
            return;
        }
    }
    evidence.Set(id, weights);
    if (state >= 2) {
        multiplyEvidence(id, ratio);
        state = 2;
    }
}

CClique& CJunctionTree::firstCliqueOf(int id) const
{
    return *tree->GetClique(tree->GetCliquesOfVariable(id)[0]);
}

void CJunctionTree::multiplyEvidence(int id, const CFloatVector& weights)
{
    CFactor& potential = firstCliqueOf(id).PotentialRW();
    Require(!potential.IsEmpty(), "the first clique of the variable {} has no potential", id);
    MultiplyByWeights(potential, id, weights);
    potential.Normalize();
}

void CJunctionTree::preparePotentials()
{
    if (state >= 2) {
        return;
    }
    createCliqueTree();
    for (CClique& clique : tree->Nodes()) {
        clique.PotentialRW() = clique.InitialPotential();
    }
    for (const int id : evidence.SortedKeys()) {
        multiplyEvidence(id, evidence.Get(id));
    }
    state = 2;
}

void CJunctionTree::calibrate()
{
    if (state == 3) {
        return;
    }
    preparePotentials();
    Require(tree->GetCliquesCount() > 0, "there is no clique to calibrate: the engine has no factors");
    for (CClique& clique : tree->Nodes()) {
        clique.BeliefRW() = clique.GetPotential();
    }
    CDynamicBitSet isCalibrated;
    for (int index = 0; index < tree->GetCliquesCount(); ++index) {
        if (!isCalibrated.Has(index)) {
            calibrateTree(*tree->GetClique(index), isCalibrated);
        }
    }
    state = 3;
}

// Every clique sends to its parent once all its children have sent to it, then receives from its parent before it
// sends to its children. The receiver's belief has not changed since it sent over the same link, so dividing by its
// own marginal on the separator takes that message out of what comes back.
void CJunctionTree::calibrateTree(CClique& root, CDynamicBitSet& isCalibrated)
{
    const auto sender = [](const CCliqueEdge& edge) -> const CClique& { return edge.First(); };
    const auto receiver = [](const CCliqueEdge& edge) -> const CClique& { return edge.Second(); };
    CArray<CPassFrame> stack;
    stack.Add({&root, nullptr, root.IncomingEdges().begin()});
    isCalibrated.Set(root.GetIndex());
    while (!stack.IsEmpty()) {
        CPassFrame& frame = stack.Last();
        if (frame.Pending != nullptr) {
            CCliqueTree::PassMessage(*std::exchange(frame.Pending, nullptr), false);
        }
        if (const CCliqueEdge* edge = nextChildEdge(frame, sender); edge != nullptr) {
            frame.Pending = edge;
            CClique& child = edge->First();
            isCalibrated.Set(child.GetIndex());
            stack.Add({&child, frame.Clique, child.IncomingEdges().begin()});
        } else {
            stack.DeleteLast();
        }
    }
    stack.Add({&root, nullptr, root.OutgoingEdges().begin()});
    while (!stack.IsEmpty()) {
        CPassFrame& frame = stack.Last();
        if (const CCliqueEdge* edge = nextChildEdge(frame, receiver); edge != nullptr) {
            CCliqueTree::PassMessage(*edge, true);
            CClique& child = edge->Second();
            stack.Add({&child, frame.Clique, child.OutgoingEdges().begin()});
        } else {
            stack.DeleteLast();
        }
    }
}

CFactor CJunctionTree::GetMarginal(int id)
{
    {
        const CMemoryManagerSwitcher ownMemory(&memory);
        calibrate();
    }
    const CFactor& belief = firstCliqueOf(id).GetBelief();
    CFactor marginal = belief;
    marginal.ProjectOn(id);
    // The marginal outlives the engine, so it must not share values that lie in the engine's heap.
    if (marginal.GetValues().GetPtr() == belief.GetValues().GetPtr()) {
        marginal = CFactor(id, CFloatVector(belief.GetValues().Size(), belief.GetValues().GetPtr()));
    }
    marginal.Normalize();
    return marginal;
}

} // namespace Folion
