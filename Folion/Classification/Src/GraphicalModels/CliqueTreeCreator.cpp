#include "CliqueTreeCreator.h"

#include <Corbel/PriorityQueues.h>

#include <set>
#include <unordered_set>

namespace Folion {

namespace {

struct CMoralNode;

struct CMoralEdge : CSimpleGraphEdge<CMoralNode> {
    using CSimpleGraphEdge::CSimpleGraphEdge;
};

// A domain of the elimination: that of an input factor, or one that an elimination produced.
struct CDomainNode : CListNode<CDomainNode>, CAllocatedOnCurrentManager {
    CDomainNode(CArray<int> ids, int serial) : Ids(std::move(ids)), Serial(serial) {}

    // Ascending.
    const CArray<int> Ids;
    // The order of creation, which is the order in which an elimination visits the domains it consumes.
    const int Serial;
    // For a produced domain, the clique that it came from.
    CClique* Clique = nullptr;
};

struct CBySerial {
    bool operator()(const CDomainNode* first, const CDomainNode* second) const
    {
        return first->Serial < second->Serial;
    }
};

using CDomainSet = std::set<CDomainNode*, CBySerial, CAllocator<CDomainNode*>>;

struct CMoralNode : CSimpleGraphNode<CMoralEdge> {
    CMoralNode(int id, int index) : Id(id), Index(index) {}

    const int Id;
    const int Index;
    bool IsEliminated = false;
    // The domains that hold the variable now.
    CDomainSet Domains;
};

// Undirected: each link is an edge each way, so that the incoming list holds one edge from each neighbour.
class CMoralGraph : public CSimpleGraph<CMoralNode, CMoralEdge> {
public:
    bool HasEdge(const CMoralNode& first, const CMoralNode& second) const { return edges.contains(key(first, second)); }
    void AddLink(CMoralNode& first, CMoralNode& second)
    {
        Require(!HasEdge(first, second), "the variables {} and {} are linked already", first.Id, second.Id);
        AddEdge(std::make_unique<CMoralEdge>(first, second));
        AddEdge(std::make_unique<CMoralEdge>(second, first));
        edges.insert(key(first, second));
        edges.insert(key(second, first));
    }

private:
    std::unordered_set<std::uint64_t, std::hash<std::uint64_t>, std::equal_to<>, CAllocator<std::uint64_t>> edges;

    static std::uint64_t key(const CMoralNode& first, const CMoralNode& second)
    {
        return static_cast<std::uint64_t>(first.Index) << 32 | static_cast<std::uint32_t>(second.Index);
    }
};

struct CNodeWithDegree {
    CMoralNode* Node;
    int Degree;
};

using CNodesQueue = Corbel::CDeletionPriorityQueue<CNodeWithDegree,
    Corbel::CAscendingByMember<CNodeWithDegree, &CNodeWithDegree::Degree>>;

class CElimination {
public:
    CElimination(const CArray<CFactor>& factors, CCliqueTree& tree) : factors(factors), tree(tree) {}
    CElimination(const CElimination&) = delete;
    ~CElimination()
    {
        while (!domains.IsEmpty()) {
            delete domains.First();
        }
    }

    void Run()
    {
        buildMoralGraph();
        for (const CFactor& factor : factors) {
            CArray<int> ids;
            for (const CFactorVariableInfo& info : factor.GetDomain()) {
                ids.Add(info.Id);
            }
            std::ranges::sort(ids);
            addDomain(std::move(ids));
        }
        for (CDomainNode& domain : domains) {
            for (const int id : domain.Ids) {
                nodes.Get(id)->Domains.insert(&domain);
            }
        }
        createNodesQueue();
        while (!queue.IsEmpty()) {
            eliminateNode(*queue.Pop()->Node);
        }
        mergeContainedCliques();
    }

private:
    const CArray<CFactor>& factors;
    CCliqueTree& tree;
    CMoralGraph graph;
    CMap<int, CMoralNode*> nodes;
    CList<CDomainNode> domains;
    int domainsCreated = 0;
    CArray<CNodeWithDegree> elements;
    CNodesQueue queue;

    // Nodes in the order in which the factors name the variables; the first factor fixes a variable's count.
    void buildMoralGraph()
    {
        for (const CFactor& factor : factors) {
            for (const CFactorVariableInfo& info : factor.GetDomain()) {
                if (!nodes.Has(info.Id)) {
                    nodes.Set(info.Id, &graph.AddNode(std::make_unique<CMoralNode>(info.Id, nodes.Size())));
                    tree.ValueCountsRW().Set(info.Id, info.ValuesCount);
                }
            }
        }
        for (const CFactor& factor : factors) {
            const CFactorDomain& domain = factor.GetDomain();
            for (int first = 0; first < domain.Size(); ++first) {
                for (int second = first + 1; second < domain.Size(); ++second) {
                    CMoralNode& u = *nodes.Get(domain[first].Id);
                    CMoralNode& v = *nodes.Get(domain[second].Id);
                    if (!graph.HasEdge(u, v)) {
                        graph.AddLink(u, v);
                    }
                }
            }
        }
    }

    CDomainNode& addDomain(CArray<int> ids)
    {
        auto* domain = new CDomainNode(std::move(ids), domainsCreated++);
        domains.AddLast(*domain);
        return *domain;
    }

    void createNodesQueue()
    {
        elements.SetBufferSize(nodes.Size());
        for (CMoralNode& node : graph.Nodes()) {
            int degree = 0;
            for (const CMoralEdge& edge : node.IncomingEdges()) {
                degree += edge.First().IsEliminated ? 0 : 1;
            }
            elements.Add({&node, degree});
            queue.Push(&elements.Last());
        }
    }

    // The node's clique is the union of the domains that hold it. Those domains are consumed: the union less the
    // node takes their place, and the clique is linked to the cliques that they came from.
    void eliminateNode(CMoralNode& node)
    {
        CArray<int> ids = unionOf(node.Domains);
        Require(!ids.IsEmpty(), "the variable {} has no domain to eliminate", node.Id);
        CClique& clique = tree.AddNode(std::make_unique<CClique>(ids, tree.GetValueCounts()));
        const int position = ids.Find(node.Id);
        Require(position != NotFound, "the variable {} is missing from its own union", node.Id);
        ids.DeleteAt(position);
        CDomainNode& produced = addDomain(std::move(ids));
        produced.Clique = &clique;

        const CDomainSet consumed = std::exchange(node.Domains, {});
        for (CDomainNode* domain : consumed) {
            for (const int id : domain->Ids) {
                if (id != node.Id) {
                    nodes.Get(id)->Domains.erase(domain);
                }
            }
        }
        for (const int id : produced.Ids) {
            nodes.Get(id)->Domains.insert(&produced);
        }
        for (CDomainNode* domain : consumed) {
            if (domain->Clique != nullptr) {
                link(clique, *domain->Clique);
            }
            delete domain;
        }
        updateNeighbours(node);
        node.IsEliminated = true;
    }

    static CArray<int> unionOf(const CDomainSet& domains)
    {
        CArray<int> ids;
        for (const CDomainNode* domain : domains) {
            ids.Append(domain->Ids);
        }
        std::ranges::sort(ids);
        ids.SetSize(static_cast<int>(std::unique(ids.begin(), ids.end()) - ids.begin()));
        return ids;
    }

    // An edge each way. The edges it adds, when asked.
    void link(CClique& first, CClique& second, CArray<const CCliqueEdge*>* added = nullptr)
    {
        const CCliqueEdge& there = tree.AddEdge(std::make_unique<CCliqueEdge>(first, second, tree.GetValueCounts()));
        const CCliqueEdge& back = tree.AddEdge(std::make_unique<CCliqueEdge>(second, first, tree.GetValueCounts()));
        if (added != nullptr) {
            added->Add(&there);
            added->Add(&back);
        }
    }

    // The neighbours that are left lose the node and gain the fill-in links between them.
    void updateNeighbours(const CMoralNode& node)
    {
        CArray<CMoralNode*> neighbours;
        for (const CMoralEdge& edge : node.IncomingEdges()) {
            if (!edge.First().IsEliminated) {
                neighbours.Add(&edge.First());
            }
        }
        for (CMoralNode* neighbour : neighbours) {
            queue.Delete(&elements[neighbour->Index]);
        }
        for (int first = 0; first < neighbours.Size(); ++first) {
            for (int second = first + 1; second < neighbours.Size(); ++second) {
                if (!graph.HasEdge(*neighbours[first], *neighbours[second])) {
                    graph.AddLink(*neighbours[first], *neighbours[second]);
                    ++elements[neighbours[first]->Index].Degree;
                    ++elements[neighbours[second]->Index].Degree;
                }
            }
            --elements[neighbours[first]->Index].Degree;
        }
        for (CMoralNode* neighbour : neighbours) {
            queue.Push(&elements[neighbour->Index]);
        }
    }

    // A clique contained in a neighbour hands its other links to that neighbour and goes. Both directions of every
    // link are queued, so containment is found from either side.
    void mergeContainedCliques()
    {
        CArray<const CCliqueEdge*> work;
        for (const CClique& clique : tree.Nodes()) {
            for (const CCliqueEdge& edge : clique.IncomingEdges()) {
                work.Add(&edge);
            }
        }
        std::unordered_set<const CClique*, std::hash<const CClique*>, std::equal_to<>, CAllocator<const CClique*>>
            removed;
        CArray<CClique*> removedInOrder;
        for (int next = 0; next < work.Size(); ++next) {
            const CCliqueEdge& edge = *work[next];
            CClique& kept = edge.First();
            CClique& contained = edge.Second();
            if (removed.contains(&kept) || removed.contains(&contained) || !kept.Holds(contained.GetDomain())) {
                continue;
            }
            for (const CCliqueEdge& other : contained.IncomingEdges()) {
                if (&other != &edge && !removed.contains(&other.First())) {
                    link(other.First(), kept, &work);
                }
            }
            removed.insert(&contained);
            removedInOrder.Add(&contained);
        }
        for (CClique* clique : removedInOrder) {
            tree.DeleteNode(*clique);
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
        CFactor& potential = tree.GetClique(*found)->InitialPotential();
        potential = potential * factor;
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
