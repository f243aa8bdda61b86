/*
 * Builds a tree of variable cliques and passes belief messages along its edges. The order of calls
 * matters: value counts come first, then cliques, which copy those counts into their domains, then
 * links, and last Finalize, which numbers the cliques and lays out the lookup arrays. A message
 * sums the sender's belief down to the shared variables and multiplies the result into the
 * receiver's belief. Both steps go through index maps built once per directed edge, so no variable
 * matching happens while messages run.
 */
#include "CliqueTree.h"
#include "FactorWalk.h"

#include <climits>

namespace Folion {

namespace {

// Adds the ids in the order given; they must be ascending, because the lookups in a domain are
// binary searches.
CFactorDomain sortedDomain(std::span<const int> ids, const CCliqueTree& tree)
{
    CFactorDomain domain;
    for (const int id : ids) {
        domain.Add({id, tree.GetValuesCount(id)});
    }
    return domain;
}

// The variables that both sorted domains hold, by increasing id.
CFactorDomain commonVariables(const CFactorDomain& first, const CFactorDomain& second)
{
    // Walking the first domain in order keeps the result ascending: 1, 3, 5 and 3, 4, 5 give 3, 5.
    CFactorDomain common;
    for (const CFactorVariableInfo& info : first) {
        if (std::ranges::binary_search(second, info.Id, std::less(), &CFactorVariableInfo::Id)) {
            common.Add(info);
        }
    }
    return common;
}

// An index map of the clique, which must fit its belief.
CIndexMap fitting(CIndexMap map, const CClique& clique)
{
    // BeliefRW lets callers replace the belief, so its size is checked against the map before a
    // loop indexes one by the other.
    Require(std::ssize(map) == clique.GetBelief().GetValues().Size(), "an index map of {} entries meets a belief of {}",
        map.size(), clique.GetBelief().GetValues().Size());
    return map;
}

// A message on a separator; most separators are small enough to need no heap.
using CSeparatorValues = CFastArray<double, 16>;

// The sums of the belief over each entry of the separator, which the map gives.
CSeparatorValues sumOnSeparator(const CClique& clique, CIndexMap map, int separatorSize)
{
    // Called for the check alone; the returned map is the same one.
    fitting(map, clique);
    const double* values = clique.GetBelief().GetValues().GetPtr();
    CSeparatorValues sums(separatorSize);
    for (std::size_t index = 0; index < map.size(); ++index) {
        // With the map 0, 1, 0, 1 and the values 0.1, 0.2, 0.3, 0.4 the sums are 0.4 and 0.6.
        sums.GetPtr()[map[index]] += values[index];
    }
    return sums;
}

} // namespace

CCliqueEdge::CCliqueEdge(CClique& first, CClique& second) :
    CSimpleGraphEdge(first, second), separator(commonVariables(first.GetDomain(), second.GetDomain()))
{
    Require(!separator.IsEmpty(), "cliques without a common variable cannot be linked");
}

CClique::CClique(std::span<const int> ids, const CCliqueTree& tree) :
    CClique(sortedDomain(ids, tree), tree.GetEmptyFactor())
{}

// The initial potential is built from the member domain, not from the parameter, which has been
// moved from by then; this relies on domain being declared first. It starts as all ones, so that
// factors can be multiplied in.
CClique::CClique(CFactorDomain variables, const CFactor& empty) :
    domain(std::move(variables)),
    initialPotential(domain, CFloatVector(domain.GetFactorValuesCount(), 1.0)),
    potential(empty),
    belief(empty)
{
    Require(!domain.IsEmpty(), "a clique needs a variable");
}

bool CClique::Holds(int id) const
{
    return std::ranges::binary_search(domain, id, std::less(), &CFactorVariableInfo::Id);
}

bool CClique::Holds(const CFactorDomain& variables) const
{
    // An empty set of variables is held by every clique.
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

// On an incoming edge the neighbour is the first clique, so that is the end compared. Before the
// tree is finalized the map found is empty.
CIndexMap CClique::GetIndexMap(const CClique& neighbour) const
{
    for (const CCliqueEdge& edge : IncomingEdges()) {
        if (&edge.First() == &neighbour) {
            return edge.getReceiverMap();
        }
    }
    ThrowInternalError("the clique has no index map for that neighbour");
}

// Writes one map per incoming edge, each as long as the clique's factors, which is the room that
// Finalize counted. A stride says how far the separator index moves when that variable's value
// goes up by one. For variables 1, 2, 3 with 2, 3, 2 values and the separator 1, 3, variable 1
// gets stride 1 and variable 3 gets stride 2, while variable 2 is passed over.
int* CClique::buildIndexMaps(int* store)
{
    const int size = initialPotential.GetValues().Size();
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
        edge.receiverMap = store;
        edge.receiverMapSize = size;
        CFactorWalk walk(domain, strides);
        for (int index = 0; index < size; ++index) {
            *store++ = walk.Index();
            walk.Next();
        }
    }
    return store;
}

// The two edges point at each other because a message needs both maps: its own edge holds the
// receiver's, and the reverse edge holds the sender's.
const CCliqueEdge& CCliqueTree::Link(CClique& first, CClique& second)
{
    CCliqueEdge& there = AddEdge(std::make_unique<CCliqueEdge>(first, second));
    CCliqueEdge& back = AddEdge(std::make_unique<CCliqueEdge>(second, first));
    there.reverse = &back;
    back.reverse = &there;
    return there;
}

void CCliqueTree::SetValuesCount(int id, int count)
{
    const int number = countIds.FindOrAdd(id);
    // A new id gets the next free number, which equals the size of the array; a smaller number
    // means the id is known. Cliques made earlier keep the count they copied.
    if (number == valueCounts.Size()) {
        valueCounts.Add(count);
    } else {
        valueCounts[number] = count;
    }
}

int CCliqueTree::GetValuesCount(int id) const
{
    const int number = countIds.Find(id);
    Require(number != NotFound, "no factor holds the variable {}", id);
    return valueCounts[number];
}

// The first pass numbers the cliques, counts the cliques of each variable and sums the room for
// the maps. Only then are the arrays sized and filled.
void CCliqueTree::Finalize()
{
    Require(!isFinalized, "the clique tree is finalized already");
    std::int64_t mapsSize = 0;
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
        mapsSize += std::int64_t{clique.GetInitialPotential().GetValues().Size()} * clique.IncomingEdges().Size();
    }
    // The total is summed in 64 bits and checked before it is narrowed to the array's int size.
    Require(mapsSize <= INT_MAX, "the index maps of the clique tree would hold {} entries", mapsSize);
    indexMaps.SetSize(static_cast<int>(mapsSize));
    // The edges keep raw pointers into this array, so it must not be resized once the maps are
    // built.
    int* store = indexMaps.GetPtr();
    for (CClique* clique : cliques) {
        store = clique->buildIndexMaps(store);
    }
    // Counts become starts; each run is then filled in clique order, so it is ascending.
    int start = 0;
    // Each entry takes the running total and then adds its old count to it: counts 2, 1, 3 become
    // starts 0, 2, 3, and the total 6 is appended below.
    for (int& run : runStarts) {
        start += std::exchange(run, start);
    }
    // This closing entry lets the last run find its end like the others.
    runStarts.Add(start);
    cliquesOfVariables.SetSize(start);
    // A copy of the starts serves as write positions, so that runStarts itself stays intact.
    CArray<int> filled(runStarts.begin(), runStarts.end() - 1);
    for (const CClique* clique : cliques) {
        for (const CFactorVariableInfo& info : clique->GetDomain()) {
            cliquesOfVariables[filled[variables.Find(info.Id)]++] = clique->index;
        }
    }
    // Set last, so that the getters refuse a tree whose arrays are not complete.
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

// The span points into the tree's own array and is valid only as long as the tree.
std::span<const int> CCliqueTree::GetCliquesOfVariable(int id) const
{
    requireFinalized();
    const int run = variables.Find(id);
    Require(run != NotFound, "no clique holds the variable {}", id);
    return {
        cliquesOfVariables.GetPtr() + runStarts[run], static_cast<std::size_t>(runStarts[run + 1] - runStarts[run])};
}

// With division, the receiver's marginal on the separator takes on the sender's proportions,
// wherever its own is not 0. If the sender sums to 0.6, 0.2 and the receiver to 0.3, 0.4, the
// receiver's entries are scaled by 2 and 0.5. Without division the sender's sums are the factors
// themselves.
void CCliqueTree::PassMessage(const CCliqueEdge& edge, bool divideByReceiver)
{
    const CClique& sender = edge.First();
    CClique& receiver = edge.Second();
    const int separatorSize = edge.GetSeparator().GetFactorValuesCount();
    Require(edge.reverse != nullptr, "a link of the clique tree needs an edge each way");
    CSeparatorValues message = sumOnSeparator(sender, edge.reverse->getReceiverMap(), separatorSize);
    const CIndexMap map = fitting(edge.getReceiverMap(), receiver);
    if (divideByReceiver) {
        // The receiver's own sums must be taken before its belief is changed below.
        const CSeparatorValues own = sumOnSeparator(receiver, map, separatorSize);
        for (int index = 0; index < separatorSize; ++index) {
            message[index] = own[index] != 0 ? message[index] / own[index] : 0.0;
        }
    }
    CFactor& belief = receiver.BeliefRW();
    // A belief may share its values with other factors, so it needs its own copy before the first
    // write.
    double* values = belief.GetValuesRW().CopyOnWrite();
    for (std::size_t index = 0; index < map.size(); ++index) {
        values[index] *= message.GetPtr()[map[index]];
    }
    belief.Normalize();
}

} // namespace Folion
