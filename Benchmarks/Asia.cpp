// The chest clinic network: evidence changes, every marginal is read. dlib's join tree is built for its evidence and
// read as its users do; ours is the reference model, read from its file.
#include "Workloads.h"

#include <Folion/Classification.h>
#include <Tessel/Xml.h>

#include <array>
#include <cmath>
#include <memory>

#include <dlib/bayes_utils.h>
#include <dlib/directed_graph.h>
#include <dlib/graph.h>
#include <dlib/graph_utils.h>

namespace Benchmarks {
namespace {

using namespace dlib::bayes_node_utils;

// State 0 is "Yes" on both sides.
enum TNode : unsigned long { Asia, Smoking, Tuberculosis, LungCancer, Bronchitis, Either, XRay, Dyspnoea, NodesCount };
// Indexed by TNode, so the order here must follow the enumeration. A swapped pair would set
// evidence on one variable and compare the marginals of two different ones.
const wchar_t* const Names[] = {
    L"VisitToAsia", L"Smoking", L"Tuberculosis", L"LungCancer", L"Bronchitis", L"Either", L"PositiveXRay", L"Dyspnoea"};

// Evidence on the visit and on dyspnoea, each state of both in turn.
constexpr std::array<std::array<int, 2>, 4> Evidence{{{0, 0}, {1, 0}, {0, 1}, {1, 1}}};

using CJoinTree =
    dlib::graph<dlib::set<unsigned long>::compare_1b_c, dlib::set<unsigned long>::compare_1b_c>::kernel_1a_c;

// Both networks are built once and then carry state: a run writes its evidence into them and reads
// the marginals back, which is why neither run is const.
struct CAsiaPair {
    Folion::CPlateModel Ours;
    dlib::directed_graph<dlib::bayes_node>::kernel_1a_c Network;
    CJoinTree JoinTree;

    CAsiaPair()
    {
        Tessel::CXmlDocument document;
        document.LoadFromFile(FOLION_SOURCE_DIR L"/Tests/Reference/graphical/Asia.xml");
        Ours.Load(document.GetRootElement());
        Ours.SetInferenceEngineName(L"JunctionTreeInferenceEngine");
        // With one instance, 0 is the instance index that the evidence and the marginals use
        // below.
        Ours.SetPlateInstancesCount(1);
        buildPeer();
    }

    // P(state 0) of the node for each state of its parents, the first parent outermost.
    void set(TNode node, std::initializer_list<TNode> parents, std::initializer_list<double> yes)
    {
        // The states given with a probability must match the node's parents in the network, so the
        // edges are added before any table entry.
        for (const TNode parent : parents) {
            Network.add_edge(parent, node);
        }
        set_node_num_values(Network, node, 2);
        int configuration = 0;
        for (const double probability : yes) {
            dlib::assignment states;
            // The bits of the entry's number are the parent states, the last parent in the lowest
            // bit. For Dyspnoea the third entry, 0.8, has number 2, binary 10: Bronchitis gets
            // state 0 and Either state 1. A node without parents has a single entry with no
            // states.
            int bits = configuration++;
            for (auto parent = std::rbegin(parents); parent != std::rend(parents); ++parent, bits /= 2) {
                states.add(*parent, bits % 2);
            }
            set_node_probability(Network, node, 0, states, probability);
            set_node_probability(Network, node, 1, states, 1 - probability);
        }
    }

    void buildPeer()
    {
        Network.set_number_of_nodes(NodesCount);
        set(Asia, {}, {0.01});
        set(Smoking, {}, {0.5});
        set(Tuberculosis, {Asia}, {0.05, 0.01});
        set(LungCancer, {Smoking}, {0.1, 0.01});
        set(Bronchitis, {Smoking}, {0.6, 0.3});
        set(Either, {Tuberculosis, LungCancer}, {1, 1, 1, 0});
        set(XRay, {Either}, {0.98, 0.05});
        set(Dyspnoea, {Either, Bronchitis}, {0.9, 0.7, 0.8, 0.1});
        // Here the two nodes are only marked as evidence. RunPeer changes their values later but
        // not the marking, so one join tree serves all four combinations.
        set_node_as_evidence(Network, Asia);
        set_node_as_evidence(Network, Dyspnoea);
        dlib::create_moral_graph(Network, JoinTree);
        // The moral graph is needed only as input, so the join tree replaces it in place.
        dlib::create_join_tree(JoinTree, JoinTree);
    }

    // Returns the probability of state 0 by node, evidence nodes included: for evidence 1, which
    // is {1, 0}, the visit comes out as 0 and dyspnoea as 1.
    std::array<double, NodesCount> RunOurs(int evidence)
    {
        Ours.AddHardEvidence(Names[Asia], Evidence[evidence][0], 0);
        Ours.AddHardEvidence(Names[Dyspnoea], Evidence[evidence][1], 0);
        std::array<double, NodesCount> yes{};
        for (unsigned long node = 0; node < NodesCount; ++node) {
            yes[node] = Ours.GetMarginalDistribution(Names[node], 0)[0];
        }
        return yes;
    }

    std::array<double, NodesCount> RunPeer(int evidence)
    {
        set_node_value(Network, Asia, Evidence[evidence][0]);
        set_node_value(Network, Dyspnoea, Evidence[evidence][1]);
        // The solution works the evidence through the tree when it is constructed. It therefore
        // comes after both values are set, and is made anew for each run, so its cost is part of
        // the peer's time.
        dlib::bayesian_network_join_tree solution(Network, JoinTree);
        std::array<double, NodesCount> yes{};
        for (unsigned long node = 0; node < NodesCount; ++node) {
            yes[node] = solution.probability(node)(0);
        }
        return yes;
    }

    std::string Check()
    {
        for (int evidence = 0; evidence < std::ssize(Evidence); ++evidence) {
            const auto ours = RunOurs(evidence);
            const auto peer = RunPeer(evidence);
            for (unsigned long node = 0; node < NodesCount; ++node) {
                // The tolerance is absolute, on probabilities. The first node beyond it ends the
                // check with its numbers; empty text means that both sides agree.
                if (std::abs(ours[node] - peer[node]) > 1e-9) {
                    return Text(
                        "evidence ", evidence, ", node ", node, ": ", ours[node], " against the peer's ", peer[node]);
                }
            }
        }
        return {};
    }
};

CWorkload asiaWorkload()
{
    // The lambdas hold copies of this pointer, so the check and both timed runs use one pair,
    // which outlives this function.
    const auto pair = std::make_shared<CAsiaPair>();
    CWorkload workload{"Asia", "the chest clinic: change evidence, read all marginals", 0.02,
        [pair] { return pair->Check(); }, {}, {}};
    workload.Ours = [pair](benchmark::State& state) {
        RunInTurn(state, static_cast<int>(std::ssize(Evidence)), [&](int evidence) { Keep(pair->RunOurs(evidence)); });
    };
    workload.Peer = [pair](benchmark::State& state) {
        RunInTurn(state, static_cast<int>(std::ssize(Evidence)), [&](int evidence) { Keep(pair->RunPeer(evidence)); });
    };
    return workload;
}

const CRegistration asia(asiaWorkload());

} // namespace
} // namespace Benchmarks
