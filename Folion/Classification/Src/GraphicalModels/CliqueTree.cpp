#include "CliqueTree.h"
#include "FactorWalk.h"

namespace Folion {

namespace {

CFactorDomain sortedDomain(std::span<const int> ids, const CMap<int, int>& valueCounts)
{
    CFactorDomain domain;
    for (const int id : ids) {
        domain.Add({id, valueCounts.Get(id)});
    }
    return domain;
}

// The variables that both sorted domains hold, by increasing id.
CFactorDomain commonVariables(const CFactorDomain& first, const CFactorDomain& second)
{
    CFactorDomain common;
    for (const CFactorVariableInfo& info : first) {
        if (std::ranges::binary_search(second, info.Id, std::less(), &CFactorVariableInfo::Id)) {
            common.Add(info);
        }
    }
    return common;
}

// An index map of the clique, which must fit its belief.
const CIndexMap& fitting(const CIndexMap& map, const CClique& clique)
{
    Require(map.Size() == clique.GetBelief().GetValues().Size(), "an index map of {} entries meets a belief of {}",
        map.Size(), clique.GetBelief().GetValues().Size());
    return map;
}

// A message on a separator; most separators are small enough to need no heap.
using CSeparatorValues = CFastArray<double, 16>;

// The sums of the belief over each entry of the separator, which the map gives.
CSeparatorValues sumOnSeparator(const CClique& clique, const CIndexMap& map, int separatorSize)
{
    fitting(map, clique);
    const double* values = clique.GetBelief().GetValues().GetPtr();
    CSeparatorValues sums(separatorSize);
    for (int index = 0; index < map.Size(); ++index) {
        sums.GetPtr()[map.GetPtr()[index]] += values[index];
    }
    return sums;
}

} // namespace

CCliqueEdge::CCliqueEdge(CClique& first, CClique& second) :
    CSimpleGraphEdge(first, second), separator(commonVariables(first.GetDomain(), second.GetDomain()))
{
    Require(!separator.IsEmpty(), "cliques without a common variable cannot be linked");
}

CClique::CClique(std::span<const int> ids, const CMap<int, int>& valueCounts) : CClique(sortedDomain(ids, valueCounts))
{}

CClique::CClique(CFactorDomain variables) : domain(std::move(variables))
{
    Require(!domain.IsEmpty(), "a clique needs a variable");
    initialPotential = CFactor(domain, CFloatVector(domain.GetFactorValuesCount(), 1.0));
}

bool CClique::Holds(int id) const
{
    return std::ranges::binary_search(domain, id, std::less(), &CFactorVariableInfo::Id);
}

bool CClique::Holds(const CFactorDomain& variables) const
{
    return std::ranges::all_of(variables, [this](const CFactorVariableInfo& info) { return Holds(info.Id); });
}

const CFactor& CClique::GetPotential() const
{
    Require(!potential.IsEmpty(), "the clique has no potential");
    return potential;
}

const CFactor& CClique::GetBelief() const
{
    Require(!belief.IsEmpty(), "the clique has no belief");
    return belief;
}

const CIndexMap& CClique::GetIndexMap(const CClique& neighbour) const
{
    for (const CCliqueEdge& edge : IncomingEdges()) {
        if (&edge.First() == &neighbour) {
            return edge.receiverMap;
        }
    }
    ThrowInternalError("the clique has no index map for that neighbour");
}

void CClique::buildIndexMaps()
{
    for (CCliqueEdge& edge : IncomingEdges()) {
        Require(edge.reverse != nullptr, "a link of the clique tree needs an edge each way");
        const CFactorDomain& separator = edge.GetSeparator();
        // Both lists are sorted, so one forward scan finds every position.
        CFastArray<int, 4> strides(domain.Size());
        int position = 0;
        int stride = 1;
        for (const CFactorVariableInfo& info : separator) {
            while (position < domain.Size() && domain[position].Id != info.Id) {
                ++position;
            }
            Require(position < domain.Size(), "the clique lacks the separator's variable {}", info.Id);
            strides[position] = stride;
            stride *= info.ValuesCount;
        }
        CIndexMap map;
        const int size = initialPotential.GetValues().Size();
        map.Grow(size);
        for (CFactorWalk walk(domain, strides); map.Size() < size; walk.Next()) {
            map.Add(walk.Index());
        }
        edge.receiverMap = std::move(map);
    }
}

const CCliqueEdge& CCliqueTree::Link(CClique& first, CClique& second)
{
    CCliqueEdge& there = AddEdge(std::make_unique<CCliqueEdge>(first, second));
    CCliqueEdge& back = AddEdge(std::make_unique<CCliqueEdge>(second, first));
    there.reverse = &back;
    back.reverse = &there;
    return there;
}

int CCliqueTree::GetValuesCount(int id) const
{
    const int* count = valueCounts.Lookup(id);
    Require(count != nullptr, "no factor holds the variable {}", id);
    return *count;
}

void CCliqueTree::Finalize()
{
    Require(!isFinalized, "the clique tree is finalized already");
    for (CClique& clique : Nodes()) {
        clique.index = cliques.Size();
        cliques.Add(&clique);
        for (const CFactorVariableInfo& info : clique.GetDomain()) {
            const int run = variables.FindOrAdd(info.Id);
            if (run == runStarts.Size()) {
                runStarts.Add(0);
            }
            ++runStarts[run];
        }
        clique.buildIndexMaps();
    }
    // Counts become starts; each run is then filled in clique order, so it is ascending.
    int start = 0;
    for (int& run : runStarts) {
        start += std::exchange(run, start);
    }
    runStarts.Add(start);
    cliquesOfVariables.SetSize(start);
    CArray<int> filled(runStarts.begin(), runStarts.end() - 1);
    for (const CClique* clique : cliques) {
        for (const CFactorVariableInfo& info : clique->GetDomain()) {
            cliquesOfVariables[filled[variables.Find(info.Id)]++] = clique->index;
        }
    }
    isFinalized = true;
}

void CCliqueTree::requireFinalized() const
{
    Require(isFinalized, "the clique tree is not finalized");
}

int CCliqueTree::GetCliquesCount() const
{
    requireFinalized();
    return cliques.Size();
}

CClique* CCliqueTree::GetClique(int index) const
{
    requireFinalized();
    return cliques[index];
}

std::span<const int> CCliqueTree::GetCliquesOfVariable(int id) const
{
    requireFinalized();
    const int run = variables.Find(id);
    Require(run != NotFound, "no clique holds the variable {}", id);
    return {
        cliquesOfVariables.GetPtr() + runStarts[run], static_cast<std::size_t>(runStarts[run + 1] - runStarts[run])};
}

void CCliqueTree::PassMessage(const CCliqueEdge& edge, bool divideByReceiver)
{
    const CClique& sender = edge.First();
    CClique& receiver = edge.Second();
    const int separatorSize = edge.GetSeparator().GetFactorValuesCount();
    Require(edge.reverse != nullptr, "a link of the clique tree needs an edge each way");
    CSeparatorValues message = sumOnSeparator(sender, edge.reverse->receiverMap, separatorSize);
    const CIndexMap& map = fitting(edge.receiverMap, receiver);
    if (divideByReceiver) {
        const CSeparatorValues own = sumOnSeparator(receiver, map, separatorSize);
        for (int index = 0; index < separatorSize; ++index) {
            message[index] = own[index] != 0 ? message[index] / own[index] : 0.0;
        }
    }
    CFactor& belief = receiver.BeliefRW();
    double* values = belief.GetValuesRW().CopyOnWrite();
    for (int index = 0; index < map.Size(); ++index) {
        values[index] *= message.GetPtr()[map.GetPtr()[index]];
    }
    belief.Normalize();
}

} // namespace Folion
