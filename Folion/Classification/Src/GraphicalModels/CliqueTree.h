#pragma once

#include "FlatIndex.h"

#include <Folion/GraphicalModels/Factor.h>
#include <Toolset/SimpleGraph.h>

// The structure on which the junction-tree engine computes: cliques of variables joined by pairs of directed edges,
// one each way, whose separators hold the variables that both cliques share. Every domain lists its variables by
// increasing id, so that the index maps, one per clique and neighbour, turn each message into indexed loops.
namespace Folion {

class CClique;
class CCliqueTree;

// One entry per entry of a clique's factors; the maps of a tree lie side by side in one array of the tree.
using CIndexMap = std::span<const int>;

// The channel along which its first clique sends messages to its second. It holds what a message along it needs:
// its second clique's index map for its first, and the edge back, which holds the first clique's map.
class CCliqueEdge : public CSimpleGraphEdge<CClique> {
public:
    // Cliques without a common variable are an internal error. The separator takes its counts from the cliques'
    // domains, which took theirs from the tree. The edge is not linked yet.
    CCliqueEdge(CClique& first, CClique& second);

    const CFactorDomain& GetSeparator() const { return separator; }
    // The edge from the second clique to the first; null until the tree links them both ways.
    const CCliqueEdge* GetReverse() const { return reverse; }

private:
    friend class CClique;
    friend class CCliqueTree;

    CFactorDomain separator;
    const CCliqueEdge* reverse = nullptr;
    // Built when the tree is finalized.
    const int* receiverMap = nullptr;
    int receiverMapSize = 0;

    CIndexMap getReceiverMap() const { return {receiverMap, static_cast<std::size_t>(receiverMapSize)}; }
};

class CClique : public CSimpleGraphNode<CCliqueEdge> {
public:
    // The ids, ascending, and not none; each needs its count in the tree.
    CClique(std::span<const int> ids, const CCliqueTree& tree);
    // The variables by increasing id, with their counts from the tree, and not none. The potential and the belief
    // start as copies of the empty factor, which they may share with other cliques.
    explicit CClique(CFactorDomain domain, const CFactor& empty = CFactor());

    const CFactorDomain& GetDomain() const { return domain; }
    bool Holds(int id) const;
    bool Holds(const CFactorDomain& variables) const;
    // The position in the clique tree, once it is finalized.
    int GetIndex() const { return index; }

    CFactor& InitialPotential() { return initialPotential; }
    const CFactor& GetInitialPotential() const { return initialPotential; }
    // Reading an empty potential or belief is an internal error.
    const CFactor& GetPotential() const;
    const CFactor& GetBelief() const;
    CFactor& PotentialRW() { return potential; }
    CFactor& BeliefRW() { return belief; }

    // Entry k is the index, over the separator with the neighbour, of the separator's part of assignment k. Found
    // among the clique's edges, for inspection: a message takes the map from its edge.
    CIndexMap GetIndexMap(const CClique& neighbour) const;

private:
    friend class CCliqueTree;

    CFactorDomain domain;
    CFactor initialPotential;
    CFactor potential;
    CFactor belief;
    int index = NotFound;

    // Into the store, which has room for them; returns the end of what it wrote.
    int* buildIndexMaps(int* store);
};

class CCliqueTree : public CSimpleGraph<CClique, CCliqueEdge>, public CAllocatedOnCurrentManager {
public:
    // Filled by the construction before it makes any clique: the one source of counts. A second count for an id
    // replaces the first.
    void SetValuesCount(int id, int count);
    // An id without a count is an internal error.
    int GetValuesCount(int id) const;

    // The empty factor that the cliques share until their potentials and beliefs are set.
    const CFactor& GetEmptyFactor() const { return emptyFactor; }

    // Links the cliques by an edge each way, as every link of the tree is; returns the edge from first to second.
    const CCliqueEdge& Link(CClique& first, CClique& second);

    // Numbers the cliques in the order of the graph and builds their index maps. A second call, or an edge added
    // without its way back, is an internal error.
    void Finalize();

    // These need a finalized tree.
    int GetCliquesCount() const;
    CClique* GetClique(int index) const;
    // The indices of the cliques that hold the variable, ascending. An id that no clique holds is an internal error.
    std::span<const int> GetCliquesOfVariable(int id) const;

    // Multiplies the receiver's belief by the sender's marginal on the separator, divided, when asked, by the
    // receiver's own marginal there (where that is 0, the quotient is 0), and normalizes it.
    static void PassMessage(const CCliqueEdge& edge, bool divideByReceiver);

private:
    // The count of each variable, by its number in countIds.
    CFlatIndex<int> countIds;
    CArray<int> valueCounts;
    CArray<CClique*> cliques;
    CFactor emptyFactor;
    // The cliques of each variable, ascending, are a run of one array: run r lies between runStarts[r] and
    // runStarts[r + 1], and a variable's run is its number in variables.
    CFlatIndex<int> variables;
    CArray<int> runStarts;
    CArray<int> cliquesOfVariables;
    // The index maps of all cliques, in the order of the cliques and of their incoming edges.
    CArray<int> indexMaps;
    bool isFinalized = false;

    void requireFinalized() const;
};

} // namespace Folion
