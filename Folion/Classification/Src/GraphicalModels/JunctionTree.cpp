#include "CliqueTreeCreator.h"
#include "EnumeratingInferenceEngine.h"
#include "EvidenceWeights.h"
#include "FactorWalk.h"
#include "JunctionTree.h"

#include <cmath>
#include <optional>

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

// Each clique of the root's tree, once all its children have sent to it, sends to its parent.
void collectTowards(CClique& root, CDynamicBitSet& isCalibrated)
{
    const auto sender = [](const CCliqueEdge& edge) -> const CClique& { return edge.First(); };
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
}

// Each clique of the root's tree, once its parent has sent to it, sends to its children.
void distributeFrom(CClique& root)
{
    const auto receiver = [](const CCliqueEdge& edge) -> const CClique& { return edge.Second(); };
    CArray<CPassFrame> stack;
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

// The ratio of the new weights to the old, which the potential can take instead of the new ones, or nothing where an
// old weight of 0, one so small that the ratio overflows, or one that is not finite cannot be divided out of it.
std::optional<CFloatVector> weightsRatio(const CFloatVector& old, const CFloatVector& weights)
{
    CFloatVector ratio(weights.Size());
    double* ratios = ratio.CopyOnWrite();
    for (int index = 0; index < weights.Size(); ++index) {
        const double was = old[index];
        const double is = weights[index];
        ratios[index] = was == 0 && is == 0 ? 0.0 : is / was;
        if (!std::isfinite(ratios[index]) || !std::isfinite(was)) {
            return std::nullopt;
        }
    }
    return ratio;
}

} // namespace

CJunctionTree::CJunctionTree(const CArray<CFactor>& factors) : factors(factors) {}

CJunctionTree::~CJunctionTree()
{
    // Callers keep the weights that they shared, so the evidence lets go of them first. The tree holds nothing but
    // what lies in the engine's heap, so it goes with the heap in one step instead of block by block.
    evidence = {};
    static_cast<void>(tree.release());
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
    const std::optional<CFloatVector> factor = old == nullptr ? weights : weightsRatio(*old, weights);
    evidence.Set(id, weights);
    // Weights that cannot be divided out of the potential have it rebuilt from all the evidence instead.
    if (!factor) {
        state = 1;
    } else if (state >= 2) {
        multiplyEvidence(id, *factor);
        state = 2;
    }
}

CClique& CJunctionTree::firstCliqueOf(int id) const
{
    return *tree->GetClique(tree->GetCliquesOfVariable(id)[0]);
}

void CJunctionTree::multiplyEvidence(int id, const CFloatVector& weights)
{
    multiplyEvidence(firstCliqueOf(id), id, weights);
}

void CJunctionTree::multiplyEvidence(CClique& clique, int id, const CFloatVector& weights)
{
    CFactor& potential = clique.PotentialRW();
    Require(!potential.IsEmpty(), "the first clique of the variable {} has no potential", id);
    MultiplyByWeights(potential, id, weights);
    potential.Normalize();
}

// Every potential becomes its initial one times the evidence of the variables whose first clique it is, in increasing
// id. A piece of evidence changes its clique alone, so taking the cliques one by one, each with its own evidence in
// that order, gives what taking all the evidence in id order gives, and visits each clique once; the beliefs, when
// asked, start from the potentials in the same visit.
void CJunctionTree::preparePotentials(bool withBeliefs)
{
    if (state >= 2) {
        return;
    }
    createCliqueTree();
    struct CPiece {
        int Clique;
        int Id;
        const CFloatVector* Weights;
    };
    CArray<CPiece> pieces;
    pieces.SetBufferSize(evidence.Size());
    for (const auto& [id, weights] : evidence) {
        pieces.Add({tree->GetCliquesOfVariable(id)[0], id, &weights});
    }
    std::ranges::sort(pieces, [](const CPiece& first, const CPiece& second) {
        return std::tie(first.Clique, first.Id) < std::tie(second.Clique, second.Id);
    });
    const CPiece* piece = pieces.begin();
    for (CClique& clique : tree->Nodes()) {
        clique.PotentialRW() = clique.InitialPotential();
        for (; piece != pieces.end() && piece->Clique == clique.GetIndex(); ++piece) {
            multiplyEvidence(clique, piece->Id, *piece->Weights);
        }
        if (withBeliefs) {
            clique.BeliefRW() = clique.GetPotential();
        }
    }
    state = 2;
}

void CJunctionTree::calibrate()
{
    if (state == 3) {
        return;
    }
    if (state >= 2) {
        for (CClique& clique : tree->Nodes()) {
            clique.BeliefRW() = clique.GetPotential();
        }
    } else {
        preparePotentials(true);
    }
    Require(tree->GetCliquesCount() > 0, "there is no clique to calibrate: the engine has no factors");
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
    collectTowards(root, isCalibrated);
    distributeFrom(root);
}

CFactor CJunctionTree::GetMarginal(int id)
{
    {
        const CMemoryManagerSwitcher ownMemory(&memory);
        calibrate();
    }
    // The belief projected on the variable, as ProjectOn would leave a copy, but in new values either way: the
    // marginal outlives the engine, so it must not share values that lie in the engine's heap.
    const CFactor& belief = firstCliqueOf(id).GetBelief();
    const CFactorDomain& domain = belief.GetDomain();
    const int position = domain.Find(id);
    Require(position != NotFound, "the first clique of the variable {} lacks it", id);
    CFactor marginal(id,
        domain.Size() == 1 ? CFloatVector(belief.GetValues().Size(), belief.GetValues().GetPtr())
                           : ProjectedValues(belief, CFactorDomain{domain[position]}));
    marginal.Normalize();
    return marginal;
}

} // namespace Folion
