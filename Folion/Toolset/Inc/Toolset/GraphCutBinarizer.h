#pragma once

#include <Basalt/Basalt.h>
#include <Toolset/SimpleGraph.h>

namespace Folion {

// Decides which positions of a sequence of scores (0 to 1024, 1024 being certainty) are on, smoothing the decision
// along the sequence: a position is on when its score pulls it there more strongly than lambda pulls it towards
// each neighbour that is off. The sequence is cut into windows of the window length, each solved alone as a minimum
// s-t cut of a chain. Lambda 0 is a plain threshold: on above 512. Contract violations are internal errors. A
// binarizer keeps nothing between calls, so any number of threads may use one.
class CGraphCutBinarizer {
public:
    CGraphCutBinarizer(int lambda, int windowLength);

    // The indices of the positions that are on.
    Bsl::CDynamicBitSet Binarize(const Bsl::CArray<int>& scores) const;

    // The flow network of one window, which the solver's helpers in the source file build.
    class CGraphEdge;

    class CGraphNode : public CSimpleGraphNode<CGraphEdge> {
    public:
        enum TState { NotSeen = 0, Waiting = 1, Done = 2 };

        TState State = NotSeen;
        CGraphEdge* ReachedThrough = nullptr;
    };

    class CGraphEdge : public CSimpleGraphEdge<CGraphNode> {
    public:
        CGraphEdge(CGraphNode& from, CGraphNode& to, int capacity);

        // Capacities go up to the largest int and flows below 0, so residuals are worked out in 64 bits.
        std::int64_t Residual() const { return static_cast<std::int64_t>(Capacity) - Flow; }

        const int Capacity;
        int Flow = 0;
        CGraphEdge* Reverse = nullptr;
    };

private:
    using CGraph = CSimpleGraph<CGraphNode, CGraphEdge>;

    int lambda;
    int windowLength;

    Bsl::CDynamicBitSet binarizeWindow(std::span<const int> scores) const;
    void buildGraph(std::span<const int> scores, CGraph& graph, CGraphNode*& source, CGraphNode*& sink) const;
    static bool findAugmentingPath(
        const CGraph& graph, CGraphNode& source, CGraphNode& sink, std::vector<CGraphEdge*>& path);
    static void augment(const std::vector<CGraphEdge*>& path);
};

} // namespace Folion
