/*
 * Turns a row of scores from 0 to 1024 into the set of positions that are on, preferring
 * neighbours that agree. Each window of scores becomes a flow graph with a node per position,
 * linked to the source, the sink and its neighbours. Flow is pushed along shortest paths until
 * none is left, and the positions the last search still reaches from the source are on. The search
 * leaves its marks in the nodes, so the result must be read before another search runs.
 */
#include <Folion/Objects/Foundation.h>
#include <Toolset/GraphCutBinarizer.h>

#include <deque>

namespace Folion {

namespace {

constexpr const char* Source = "GraphCutBinarizer";
constexpr int Certainty = 1024;
// A position alone is on when its score exceeds 1024 - score, that is, from 513 up; 512 is a tie
// and stays off, in the graph as well as in the shortcut without smoothing.
constexpr int Threshold = 512;

// Links the edge and its reverse into the graph, each the other's reverse.
void addPair(CSimpleGraph<CGraphCutBinarizer::CGraphNode, CGraphCutBinarizer::CGraphEdge>& graph,
    CGraphCutBinarizer::CGraphNode& from, CGraphCutBinarizer::CGraphNode& to, int capacity, int reverseCapacity)
{
    auto& forward = graph.AddEdge(std::make_unique<CGraphCutBinarizer::CGraphEdge>(from, to, capacity));
    auto& reverse = graph.AddEdge(std::make_unique<CGraphCutBinarizer::CGraphEdge>(to, from, reverseCapacity));
    // augment follows Reverse on each edge of a path, so both pointers must be set before the
    // first search.
    forward.Reverse = &reverse;
    reverse.Reverse = &forward;
}

} // namespace

CGraphCutBinarizer::CGraphEdge::CGraphEdge(CGraphNode& from, CGraphNode& to, int capacity) :
    CSimpleGraphEdge(from, to), Capacity(capacity)
{
    // This also catches scores out of range when a graph is built: a score of 1030 would give the
    // edge to the sink the capacity -6.
    Require(capacity >= 0, {Source, 66, "the capacity {} is negative"}, capacity);
}

CGraphCutBinarizer::CGraphCutBinarizer(int lambda, int windowLength) : lambda(lambda), windowLength(windowLength)
{
    Require(lambda >= 0, {Source, 86, "the smoothing weight {} is negative"}, lambda);
}

CDynamicBitSet CGraphCutBinarizer::Binarize(const CArray<int>& scores) const
{
    CDynamicBitSet result;
    // Without a smoothing weight no position influences another, so comparing each score with the
    // threshold gives the same answer without a graph.
    if (lambda == 0) {
        for (int index = 0; index < scores.Size(); ++index) {
            if (scores[index] > Threshold) {
                result.Set(index);
            }
        }
        return result;
    }
    // Windows are solved independently, so nothing is smoothed across their borders. With a length
    // of 10, 25 scores make windows of 10, 10 and 5.
    for (int start = 0; start < scores.Size(); start += windowLength) {
        const int length = std::min(windowLength, scores.Size() - start);
        const CDynamicBitSet window = binarizeWindow(std::span(scores.GetPtr() + start, length));
        for (int element = window.FindFirstElement(); element != NotFound; element = window.FindNextElement(element)) {
            result.Set(start + element);
        }
    }
    return result;
}

CDynamicBitSet CGraphCutBinarizer::binarizeWindow(std::span<const int> scores) const
{
    Require(!scores.empty() && static_cast<int>(scores.size()) <= windowLength,
        {Source, 152, "a window of {} scores where at most {} fit"}, scores.size(), windowLength);
    CGraph graph;
    CGraphNode* source = nullptr;
    CGraphNode* sink = nullptr;
    buildGraph(scores, graph, source, sink);
    Require(source != nullptr && sink != nullptr, {Source, 157, "the graph has no source or no sink"});
    std::vector<CGraphEdge*> path;
    // The search that fails ends the loop and leaves the State marks that are read below.
    while (findAugmentingPath(graph, *source, *sink, path)) {
        augment(path);
    }
    // The on positions are the source side of the minimum cut: what the last search reached.
    CDynamicBitSet result;
    // Relies on Nodes() giving the nodes in the order in which buildGraph added them, one per
    // score after the source and the sink.
    int position = 0;
    for (const CGraphNode& node : graph.Nodes()) {
        if (&node == source || &node == sink) {
            continue;
        }
        if (node.State == CGraphNode::Done) {
            result.Set(position);
        }
        ++position;
    }
    return result;
}

void CGraphCutBinarizer::buildGraph(
    std::span<const int> scores, CGraph& graph, CGraphNode*& source, CGraphNode*& sink) const
{
    source = &graph.AddNode(std::make_unique<CGraphNode>());
    sink = &graph.AddNode(std::make_unique<CGraphNode>());
    CGraphNode* previous = nullptr;
    for (const int score : scores) {
        CGraphNode& node = graph.AddNode(std::make_unique<CGraphNode>());
        // A position that is off cuts its source edge and costs its score; one that is on costs
        // 1024 - score, and each pair of neighbours that differ costs lambda. For the scores 1024,
        // 400, 1024 and a lambda of 200, the middle one costs 400 + 200 + 200 = 800 when off and
        // 624 when on, so it is on, though 400 is below the threshold.
        addPair(graph, *source, node, score, 0);
        addPair(graph, node, *sink, Certainty - score, 0);
        if (previous != nullptr) {
            addPair(graph, *previous, node, lambda, lambda);
        }
        previous = &node;
    }
}

bool CGraphCutBinarizer::findAugmentingPath(
    const CGraph& graph, CGraphNode& source, CGraphNode& sink, std::vector<CGraphEdge*>& path)
{
    path.clear();
    for (CGraphNode& node : graph.Nodes()) {
        node.State = CGraphNode::NotSeen;
        node.ReachedThrough = nullptr;
    }
    // Breadth first, so that every path is a shortest one and the augmentations are bounded by the graph's size.
    std::deque<CGraphNode*> queue{&source};
    // A node is marked when it enters the queue, not when it leaves it, so it is queued at most
    // once. The source keeps a null ReachedThrough, which ends the walk back from the sink.
    source.State = CGraphNode::Waiting;
    while (!queue.empty()) {
        CGraphNode& node = *queue.front();
        queue.pop_front();
        if (&node == &sink) {
            for (CGraphEdge* edge = sink.ReachedThrough; edge != nullptr; edge = edge->First().ReachedThrough) {
                path.push_back(edge);
            }
            std::reverse(path.begin(), path.end());
            Require(&path.front()->First() == &source && &path.back()->Second() == &sink,
                {Source, 257, "the path does not run from the source to the sink"});
            return true;
        }
        for (CGraphEdge& edge : node.OutgoingEdges()) {
            CGraphNode& next = edge.Second();
            if (edge.Residual() > 0 && next.State == CGraphNode::NotSeen) {
                next.State = CGraphNode::Waiting;
                next.ReachedThrough = &edge;
                queue.push_back(&next);
            }
        }
        node.State = CGraphNode::Done;
    }
    return false;
}

// Pushes as much as the narrowest edge of the path allows. For a lone score of 700 the path has
// the capacities 700 and 324, so 324 is pushed; the source edge keeps room for 376 more, and the
// position stays reachable and is on.
void CGraphCutBinarizer::augment(const std::vector<CGraphEdge*>& path)
{
    Require(!path.empty(), {Source, 281, "the path is empty"});
    std::int64_t increment = INT64_MAX;
    for (const CGraphEdge* edge : path) {
        Require(edge->Residual() >= 1, {Source, 287, "an edge of the path has the residual {}"}, edge->Residual());
        increment = std::min(increment, edge->Residual());
    }
    // The source's edges hold at most 1024, so the increment fits an int.
    for (CGraphEdge* edge : path) {
        edge->Flow += static_cast<int>(increment);
        // Lowering the reverse flow lets a later path send back what this one pushed.
        edge->Reverse->Flow -= static_cast<int>(increment);
        Require(edge->Flow <= edge->Capacity, {Source, 77, "the flow {} exceeds the capacity {}"}, edge->Flow,
            edge->Capacity);
    }
}

} // namespace Folion
