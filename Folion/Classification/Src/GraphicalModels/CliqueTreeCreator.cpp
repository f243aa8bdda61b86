#include "CliqueTreeCreator.h"
#include "FactorWalk.h"
#include "FlatIndex.h"

#include <Corbel/PriorityQueues.h>

namespace Folion {

namespace {

// A variable of the moral graph, known by its place in the graph's array. Its neighbours stand in the order of their
// links, which is the order in which its elimination visits them; its domains in the order of their creation, which
// is the order in which it consumes them. A consumed domain stays in the lists of its other variables and is passed
// over there: that spares a search on every elimination in the long lists of the variables that every plate
// instance shares.
struct CMoralNode {
    explicit CMoralNode(const CFactorVariableInfo& info) : Id(info.Id), ValuesCount(info.ValuesCount) {}

    int Id;
    int ValuesCount;
    bool IsEliminated = false;
    CFastArray<int, 8> Neighbours;
    CFastArray<int, 4> Domains;
};

// The links of the moral graph, as unordered pairs of node places.
class CLinkSet {
public:
    bool Has(int first, int second) const { return pairs.Has(keyOf(first, second)); }
    void Add(int first, int second) { pairs.FindOrAdd(keyOf(first, second)); }

private:
    CFlatIndex<std::uint64_t> pairs;

    static std::uint64_t keyOf(int first, int second)
    {
        return static_cast<std::uint64_t>(std::min(first, second)) << 32
            | static_cast<std::uint32_t>(std::max(first, second));
    }
};

// A domain of the elimination: that of an input factor, or one that an elimination produced. Its variables, by
// increasing id, are a run of the elimination's members array.
struct CDomain {
    int Begin;
    int Size;
    // For a produced domain, the clique that it came from.
    CClique* Clique = nullptr;
    bool IsConsumed = false;
};

struct CNodeWithDegree {
    int Node;
    int Degree;
    int Position = -1;
};

using CNodesQueue = Corbel::CIntrusiveDeletionPriorityQueue<CNodeWithDegree,
    Corbel::CAscendingByMember<CNodeWithDegree, &CNodeWithDegree::Degree>, &CNodeWithDegree::Position>;

class CElimination {
public:
    CElimination(const CArray<CFactor>& factors, CCliqueTree& tree) : factors(factors), tree(tree) {}
    CElimination(const CElimination&) = delete;

    void Run()
    {
        buildMoralGraph();
        CArray<int> domain;
        for (const CFactor& factor : factors) {
            domain.DeleteAll();
            for (const CFactorVariableInfo& info : factor.GetDomain()) {
                domain.Add(placeOf.Find(info.Id));
            }
            sortById(domain);
            addDomain(domain);
        }
        createNodesQueue();
        while (!queue.IsEmpty()) {
            eliminateNode(queue.Pop()->Node);
        }
        mergeContainedCliques();
    }

private:
    const CArray<CFactor>& factors;
    CCliqueTree& tree;
    // The places of the variables, in the order in which the factors name them.
    CArray<CMoralNode> nodes;
    CFlatIndex<int> placeOf;
    CLinkSet links;
    CArray<CDomain> domains;
    CArray<int> members;
    CArray<CNodeWithDegree> elements;
    CNodesQueue queue;

    std::span<const int> membersOf(const CDomain& domain) const
    {
        return {members.GetPtr() + domain.Begin, static_cast<std::size_t>(domain.Size)};
    }
    void sortById(CArray<int>& places) const
    {
        std::ranges::sort(places, std::less(), [this](int place) { return nodes[place].Id; });
    }

    // Nodes in the order in which the factors name the variables; the first factor fixes a variable's count.
    void buildMoralGraph()
    {
        for (const CFactor& factor : factors) {
            for (const CFactorVariableInfo& info : factor.GetDomain()) {
                if (placeOf.FindOrAdd(info.Id) == nodes.Size()) {
                    nodes.Add(CMoralNode(info));
                    tree.SetValuesCount(info.Id, info.ValuesCount);
                }
            }
        }
        for (const CFactor& factor : factors) {
            const CFactorDomain& domain = factor.GetDomain();
            for (int first = 0; first < domain.Size(); ++first) {
                for (int second = first + 1; second < domain.Size(); ++second) {
                    const int u = placeOf.Find(domain[first].Id);
                    const int v = placeOf.Find(domain[second].Id);
                    if (!isLinked(u, v)) {
                        link(u, v);
                    }
                }
            }
        }
    }

    // A node's neighbours are its links, so a short list answers without the table, whose places are scattered
    // over a heap that long plate models take far beyond the cache.
    bool isLinked(int first, int second) const
    {
        constexpr int shortList = 16;
        const CMoralNode& one = nodes[first];
        const CMoralNode& other = nodes[second];
        if (one.Neighbours.Size() <= shortList || other.Neighbours.Size() <= shortList) {
            const bool isOneShorter = one.Neighbours.Size() <= other.Neighbours.Size();
            const auto& shorter = isOneShorter ? one.Neighbours : other.Neighbours;
            return std::ranges::find(shorter, isOneShorter ? second : first) != shorter.end();
        }
        return links.Has(first, second);
    }

    void link(int first, int second)
    {
        links.Add(first, second);
        nodes[first].Neighbours.Add(second);
        nodes[second].Neighbours.Add(first);
    }

    // The places must be sorted by id. The new domain joins the lists of its variables.
    int addDomain(std::span<const int> places)
    {
        const int index = domains.Size();
        domains.Add({members.Size(), static_cast<int>(places.size())});
        members.Append(places);
        for (const int place : places) {
            nodes[place].Domains.Add(index);
        }
        return index;
    }

    void createNodesQueue()
    {
        elements.SetBufferSize(nodes.Size());
        for (int place = 0; place < nodes.Size(); ++place) {
            elements.Add({place, nodes[place].Neighbours.Size()});
            queue.Push(&elements.Last());
        }
    }

    // The node's clique is the union of the domains that hold it. Those domains are consumed: the union less the
    // node takes their place, and the clique is linked to the cliques that they came from.
    void eliminateNode(int place)
    {
        CMoralNode& node = nodes[place];
        CFastArray<int, 8> consumed;
        CArray<int> places;
        for (const int index : node.Domains) {
            if (!domains[index].IsConsumed) {
                consumed.Add(index);
                places.Append(membersOf(domains[index]));
            }
        }
        sortById(places);
        places.SetSize(static_cast<int>(std::unique(places.begin(), places.end()) - places.begin()));
        Require(!places.IsEmpty(), "the variable {} has no domain to eliminate", node.Id);
        CFactorDomain variables;
        for (const int member : places) {
            variables.Add({nodes[member].Id, nodes[member].ValuesCount});
        }
        CClique& clique = tree.AddNode(std::make_unique<CClique>(std::move(variables), tree.GetEmptyFactor()));
        const int position = places.Find(place);
        Require(position != NotFound, "the variable {} is missing from its own union", node.Id);
        places.DeleteAt(position);

        for (const int index : consumed) {
            domains[index].IsConsumed = true;
        }
        node.Domains.DeleteAll();
        const int produced = addDomain(places);
        domains[produced].Clique = &clique;
        for (const int index : consumed) {
            if (domains[index].Clique != nullptr) {
                link(clique, *domains[index].Clique);
            }
        }
        updateNeighbours(place);
        node.IsEliminated = true;
    }

    // An edge each way.
    void link(CClique& first, CClique& second) { tree.Link(first, second); }

    // The neighbours that are left lose the node and gain the fill-in links between them.
    void updateNeighbours(int place)
    {
        CFastArray<int, 8> neighbours;
        for (const int neighbour : nodes[place].Neighbours) {
            if (!nodes[neighbour].IsEliminated) {
                neighbours.Add(neighbour);
            }
        }
        for (const int neighbour : neighbours) {
            queue.Delete(&elements[neighbour]);
        }
        for (int first = 0; first < neighbours.Size(); ++first) {
            for (int second = first + 1; second < neighbours.Size(); ++second) {
                if (!isLinked(neighbours[first], neighbours[second])) {
                    link(neighbours[first], neighbours[second]);
                    ++elements[neighbours[first]].Degree;
                    ++elements[neighbours[second]].Degree;
                }
            }
            --elements[neighbours[first]].Degree;
        }
        for (const int neighbour : neighbours) {
            queue.Push(&elements[neighbour]);
        }
    }

    // A clique contained in a neighbour hands its other links to that neighbour and goes. Both directions of every
    // link are queued, so containment is found from either side. A clique goes at once, with its edges, so that the
    // links made after it take their memory; the work keeps the cliques of each edge beside it, so that the edge of
    // a clique that went is passed over without being read.
    void mergeContainedCliques()
    {
        struct CWork {
            const CCliqueEdge* Edge;
            const CClique* First;
            const CClique* Second;
        };
        CArray<CWork> work;
        const auto addWork = [&work](const CCliqueEdge& edge) { work.Add({&edge, &edge.First(), &edge.Second()}); };
        for (const CClique& clique : tree.Nodes()) {
            for (const CCliqueEdge& edge : clique.IncomingEdges()) {
                addWork(edge);
            }
        }
        // The removed cliques by their addresses. No clique is made meanwhile, so no address comes back.
        CFlatIndex<std::uintptr_t> removed;
        const auto isRemoved = [&removed](const CClique* clique) {
            return removed.Has(reinterpret_cast<std::uintptr_t>(clique));
        };
        for (int next = 0; next < work.Size(); ++next) {
            if (isRemoved(work[next].First) || isRemoved(work[next].Second)) {
                continue;
            }
            const CCliqueEdge& edge = *work[next].Edge;
            CClique& kept = edge.First();
            CClique& contained = edge.Second();
            if (!kept.Holds(contained.GetDomain())) {
                continue;
            }
            for (const CCliqueEdge& other : contained.IncomingEdges()) {
                if (&other != &edge) {
                    const CCliqueEdge& there = tree.Link(other.First(), kept);
                    addWork(there);
                    addWork(*there.GetReverse());
                }
            }
            removed.FindOrAdd(reinterpret_cast<std::uintptr_t>(&contained));
            tree.DeleteNode(contained);
        }
    }
};

// Each factor goes into the clique of lowest index that holds all its variables. The candidates are the cliques of
// the factor's rarest variable: a variable out of the plate is in nearly every clique.
void assignFactors(const CArray<CFactor>& factors, CCliqueTree& tree)
{
    for (const CFactor& factor : factors) {
        Require(!factor.IsEmpty(), "a factor without variables cannot be assigned to a clique");
        std::span<const int> candidates = tree.GetCliquesOfVariable(factor.GetDomain()[0].Id);
        for (const CFactorVariableInfo& info : factor.GetDomain()) {
            if (const std::span<const int> cliques = tree.GetCliquesOfVariable(info.Id);
                cliques.size() < candidates.size()) {
                candidates = cliques;
            }
        }
        const auto found = std::ranges::find_if(
            candidates, [&](int index) { return tree.GetClique(index)->Holds(factor.GetDomain()); });
        Require(found != candidates.end(), "no clique covers a factor over {} variables", factor.GetDomain().Size());
        MultiplyInto(tree.GetClique(*found)->InitialPotential(), factor);
    }
}

} // namespace

std::unique_ptr<CCliqueTree> CCliqueTreeCreator::Create()
{
    auto tree = std::make_unique<CCliqueTree>();
    CElimination(factors, *tree).Run();
    tree->Finalize();
    assignFactors(factors, *tree);
    return tree;
}

} // namespace Folion
