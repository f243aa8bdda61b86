/*
 * Keeps a graph whose edges sit in two lists at once, the outgoing one of their first node and the
 * incoming one of their second.
 */
#include <Toolset/SimpleGraph.h>

namespace {

void deleteEdges(Bsl::CList<CPtrListNode<CSimpleGraphEdgeBase>>& edges)
{
    // The loop ends because destroying an edge also takes its embedded links out of both lists.
    while (!edges.IsEmpty()) {
        delete edges.First()->Object;
    }
}

} // namespace

CSimpleGraphNodeBase::~CSimpleGraphNodeBase()
{
    deleteEdges(outgoing);
    deleteEdges(incoming);
}

CSimpleGraphBase::~CSimpleGraphBase()
{
    for (CSimpleGraphNodeBase& node : nodes) {
        deleteEdges(node.outgoing);
    }
    while (!nodes.IsEmpty()) {
        delete nodes.First();
    }
}

void CSimpleGraphBase::AddEdge(std::unique_ptr<CSimpleGraphEdgeBase> edge)
{
    // From here the graph owns the edge, and deleteEdges destroys it.
    CSimpleGraphEdgeBase& linked = *edge.release();
    linked.first.outgoing.AddLast(linked.outgoingLink);
    linked.second.incoming.AddLast(linked.incomingLink);
}
