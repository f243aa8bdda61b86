#pragma once

#include <Basalt/List.h>
#include <Basalt/Memory.h>

#include <memory>

// A directed graph whose nodes know their incoming and outgoing edges. Users derive their nodes from
// CSimpleGraphNode<Edge> and their edges from CSimpleGraphEdge<Node>. The graph owns the nodes, and an edge goes with
// either of its nodes. Nodes and edges stay in the order in which they were added.

class CSimpleGraphEdgeBase;

// Lets a T stand in several lists, one CPtrListNode for each.
template<class T>
struct CPtrListNode : Bsl::CListNode<CPtrListNode<T>> {
    explicit CPtrListNode(T* object) : Object(object) {}

    T* const Object;
};

// The nodes or edges of a list as the user's class T.
template<class T, class Link>
class CSimpleGraphRange {
public:
    struct CIterator : Bsl::CList<Link>::CIterator {
        T& operator*() const
        {
            if constexpr (std::is_same_v<Link, CPtrListNode<CSimpleGraphEdgeBase>>) {
                return static_cast<T&>(*this->Node->Object);
            } else {
                return static_cast<T&>(*this->Node);
            }
        }
    };

    explicit CSimpleGraphRange(const Bsl::CList<Link>& list) : list(list) {}

    int Size() const { return list.Size(); }
    bool IsEmpty() const { return list.IsEmpty(); }
    CIterator begin() const { return {list.begin()}; }
    std::default_sentinel_t end() const { return {}; }

private:
    const Bsl::CList<Link>& list;
};

// What the graph keeps of a node: its place among the nodes, and the edges that end or start at it.
class CSimpleGraphNodeBase : public Bsl::CListNode<CSimpleGraphNodeBase>, public Bsl::CAllocatedOnCurrentManager {
public:
    // Deletes the outgoing edges, then the incoming ones, and leaves the graph.
    virtual ~CSimpleGraphNodeBase();

protected:
    friend class CSimpleGraphBase;

    Bsl::CList<CPtrListNode<CSimpleGraphEdgeBase>> incoming;
    Bsl::CList<CPtrListNode<CSimpleGraphEdgeBase>> outgoing;
};

// What the graph keeps of an edge: its two nodes, and its places in their lists.
class CSimpleGraphEdgeBase : public Bsl::CAllocatedOnCurrentManager {
public:
    CSimpleGraphEdgeBase(CSimpleGraphNodeBase& first, CSimpleGraphNodeBase& second) : first(first), second(second) {}
    // Leaves the lists of both nodes.
    virtual ~CSimpleGraphEdgeBase() = default;

protected:
    friend class CSimpleGraphBase;

    CSimpleGraphNodeBase& first;
    CSimpleGraphNodeBase& second;

private:
    CPtrListNode<CSimpleGraphEdgeBase> outgoingLink{this};
    CPtrListNode<CSimpleGraphEdgeBase> incomingLink{this};
};

// The nodes of a graph. A graph, its nodes and its edges serve one thread at a time.
class CSimpleGraphBase {
public:
    // Deletes every edge, then every node.
    virtual ~CSimpleGraphBase();

    // The edge's nodes take it over. An edge between the same nodes is not looked for.
    static void AddEdge(std::unique_ptr<CSimpleGraphEdgeBase> edge);

protected:
    Bsl::CList<CSimpleGraphNodeBase> nodes;
};

// A node whose edges are the user's Edge.
template<class Edge>
class CSimpleGraphNode : public CSimpleGraphNodeBase {
public:
    using CEdges = CSimpleGraphRange<Edge, CPtrListNode<CSimpleGraphEdgeBase>>;

    CEdges IncomingEdges() const { return CEdges(incoming); }
    CEdges OutgoingEdges() const { return CEdges(outgoing); }
};

// Runs from its first node to its second.
template<class Node>
class CSimpleGraphEdge : public CSimpleGraphEdgeBase {
public:
    CSimpleGraphEdge(Node& first, Node& second) : CSimpleGraphEdgeBase(first, second) {}

    Node& First() const { return static_cast<Node&>(first); }
    Node& Second() const { return static_cast<Node&>(second); }
};

// A graph of the user's Node and Edge, which it takes over as they are added.
template<class Node, class Edge>
class CSimpleGraph : public CSimpleGraphBase {
public:
    using CNodes = CSimpleGraphRange<Node, CSimpleGraphNodeBase>;

    CNodes Nodes() const { return CNodes(nodes); }

    Node& AddNode(std::unique_ptr<Node> node)
    {
        nodes.AddLast(*node);
        return *node.release();
    }
    Edge& AddEdge(std::unique_ptr<Edge> edge)
    {
        Edge& added = *edge;
        CSimpleGraphBase::AddEdge(std::move(edge));
        return added;
    }

    void DeleteNode(Node& node) { delete &node; }
    void DeleteEdge(Edge& edge) { delete &edge; }
};
