#pragma once

#include <Folion/GraphicalModels/Factor.h>
#include <Toolset/SimpleGraph.h>

// The structure on which the junction-tree engine computes: cliques of variables joined by pairs of directed edges,
// one each way, whose separators hold the variables that both cliques share. Every domain lists its variables by
// increasing id, so that the index maps, one per clique and neighbour, turn each message into indexed loops.
namespace Folion {

class CClique;

// The channel along which its first clique sends messages to its second.
class CCliqueEdge : public CSimpleGraphEdge<CClique> {
public:
    // Cliques without a common variable are an internal error. The edge is not linked yet.
    CCliqueEdge(CClique& first, CClique& second, const CMap<int, int>& valueCounts);

    const CFactorDomain& GetSeparator() const { return separator; }

private:
    CFactorDomain separator;
};

using CIndexMap = CFastArray<int, 16>;

class CClique : public CSimpleGraphNode<CCliqueEdge> {
public:
    // The ids, ascending, and not none; each needs its count.
    CClique(std::span<const int> ids, const CMap<int, int>& valueCounts);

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

    // Entry k is the index, over the separator with the neighbour, of the separator's part of assignment k.
    const CIndexMap& GetIndexMap(const CClique& neighbour) const;

private:
    friend class CCliqueTree;

    CFactorDomain domain;
    CFactor initialPotential;
    CFactor potential;
    CFactor belief;
    CMap<const CClique*, CIndexMap> indexMaps;
    int index = NotFound;

    void buildIndexMaps();
};

class CCliqueTree : public CSimpleGraph<CClique, CCliqueEdge>, public CAllocatedOnCurrentManager {
public:
    // Filled by the construction before it makes any clique: the one source of counts.
    CMap<int, int>& ValueCountsRW() { return valueCounts; }
    const CMap<int, int>& GetValueCounts() const { return valueCounts; }
    // An id without a count is an internal error.
    int GetValuesCount(int id) const;

    // Numbers the cliques in the order of the graph and builds their index maps. A second call is an internal error.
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
    CMap<int, int> valueCounts;
    CArray<CClique*> cliques;
    CMap<int, CFastArray<int, 4>> cliquesOfVariable;
    bool isFinalized = false;

    void requireFinalized() const;
};

} // namespace Folion
