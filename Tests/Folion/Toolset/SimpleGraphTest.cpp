/*
 * Follows one small graph through the deletion of an edge, of a node and of the graph itself. Edge
 * names show the order of the lists, and a counting memory manager shows that what was deleted is
 * really freed.
 */
#include "TestSupport.h"

#include <Toolset/SimpleGraph.h>

namespace Testing {

namespace {

struct CEdge;
struct CNode : CSimpleGraphNode<CEdge> {};

struct CEdge : CSimpleGraphEdge<CNode> {
    CEdge(CNode& first, CNode& second, char name) : CSimpleGraphEdge(first, second), Name(name) {}

    char Name;
};

std::string namesOf(const CNode::CEdges& edges)
{
    std::string names;
    for (const CEdge& edge : edges) {
        names += edge.Name;
    }
    return names;
}

} // namespace

TEST(SimpleGraph, EdgesKeepTheirOrderAndGoWithEitherNode)
{
    CCountingManager memory;
    {
        const CMemoryManagerSwitcher switcher(&memory);
        CSimpleGraph<CNode, CEdge> graph;
        CNode& a = graph.AddNode(std::make_unique<CNode>());
        CNode& b = graph.AddNode(std::make_unique<CNode>());
        graph.AddEdge(std::make_unique<CEdge>(a, b, 'p'));
        CEdge& doomed = graph.AddEdge(std::make_unique<CEdge>(a, b, 'q'));
        graph.AddEdge(std::make_unique<CEdge>(a, a, 'r'));
        graph.AddEdge(std::make_unique<CEdge>(b, a, 's'));
        graph.AddEdge(std::make_unique<CEdge>(b, b, 't'));
        EXPECT_EQ(&doomed.Second(), &b);

        graph.DeleteEdge(doomed);
        // Without q, a has the outgoing p and r and the incoming r and s. The loop r stands in
        // both lists.
        EXPECT_EQ(namesOf(a.OutgoingEdges()) + " " + namesOf(a.IncomingEdges()), "pr rs");
        graph.DeleteNode(a);
        EXPECT_EQ(namesOf(b.OutgoingEdges()) + " " + namesOf(b.IncomingEdges()), "t t");
        EXPECT_EQ(&*graph.Nodes().begin(), &b);
        // Deleting a took p, r and s with it, the loop just once. The two blocks left are b and
        // its loop t.
        EXPECT_EQ(memory.BlocksInUse, 2);
    }
    EXPECT_EQ(memory.BlocksInUse, 0);
}

} // namespace Testing
