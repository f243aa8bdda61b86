// A random forest of ten classes against OpenCV's random trees, which read the same trees from their own stored form.
// Both vote tree by tree; the peer gets a row of floats, ours the object's features.
#include "Models.h"
#include "Workloads.h"

#include <memory>

#include <opencv2/core.hpp>
#include <opencv2/ml.hpp>

namespace Benchmarks {
namespace {

constexpr int Features = 64;
constexpr int Classes = 10;
constexpr int Trees = 100;
// The root has depth 0, so a node at depth 12 is a leaf and a path passes at most 12 splits.
constexpr int MaxDepth = 12;

// A tree in preorder, as both forms write it: a split of a feature below a threshold, or a class.
struct CNode {
    // A negative feature marks a leaf. Only then does Class count; a split leaves it at 0.
    int Feature = -1;
    float Threshold = 0;
    int Class = 0;
};

// Holds one random forest in three shapes: the node lists, our classifier read from XML and the
// peer read from YAML. The constructor grows the lists first, since both readers write their text
// from them.
struct CForestPair {
    CInputs Inputs{Features, 256, 9};
    std::vector<std::vector<CNode>> Forest;
    Bsl::CPtr<Folion::IClassifier> Ours;
    cv::Ptr<cv::ml::RTrees> Peer = cv::ml::RTrees::create();
    std::vector<cv::Mat> Samples;
    int NodesCount = 0;

    CForestPair()
    {
        // Float values, so that the peer's float thresholds and samples lose nothing.
        Inputs.NarrowToFloats();
        // The fixed seed gives each pair the same trees, so a pair made by OwnRunner does the same
        // work as the shared one.
        std::mt19937 generator(13);
        for (int tree = 0; tree < Trees; ++tree) {
            grow(Forest.emplace_back(), generator, 0);
            NodesCount += static_cast<int>(Forest.back().size());
        }
        std::string trees;
        for (const auto& tree : Forest) {
            // The position restarts for each tree, and the recursion moves it on to the end of
            // that tree.
            size_t at = 0;
            trees += ourNode(tree, at, "Tree");
        }
        // A leaf refers to its class by number, so the targets are written in the order 0 to 9.
        std::string targets;
        for (int target = 0; target < Classes; ++target) {
            targets += Text("<Target Version=\"1\" Description=\"Class", target, "\" IsInverted=\"false\"/>");
        }
        Ours = LoadFromXml<Folion::IClassifier>(
            Text("<IndependentObjectsClassifier ExternalName=\"Folion.RandomForestClassifier\" Version=\"0\">",
                ParamsXml("Forest", Features), "<Targets>", targets, "</Targets><Forest>", trees,
                "</Forest></IndependentObjectsClassifier>"));
        readPeer();
        for (const auto& values : Inputs.Values) {
            // Copies of a cv::Mat share their pixels. A new matrix for each input keeps the stored
            // samples apart.
            cv::Mat sample(1, Features, CV_32F);
            std::ranges::transform(values, sample.ptr<float>(), [](double value) { return static_cast<float>(value); });
            Samples.push_back(sample);
        }
    }

    // Appends a subtree in preorder. The root is always split, so no tree is a lone leaf; below it
    // a node splits with probability 0.75 until the maximum depth.
    void grow(std::vector<CNode>& tree, std::mt19937& generator, int depth)
    {
        std::normal_distribution<float> normal;
        const bool splits = depth == 0 || (depth < MaxDepth && std::bernoulli_distribution(0.75)(generator));
        if (!splits) {
            tree.push_back({-1, 0, std::uniform_int_distribution(0, Classes - 1)(generator)});
            return;
        }
        // The split must be in the list before its children, and the left subtree before the right
        // one, because the lists hold no child positions and both writers rely on this order.
        tree.push_back({std::uniform_int_distribution(0, Features - 1)(generator), normal(generator) * 0.7F, 0});
        grow(tree, generator, depth + 1);
        grow(tree, generator, depth + 1);
    }

    static std::string ourNode(const std::vector<CNode>& tree, size_t& at, const char* element)
    {
        // Takes the next node and moves the shared position past it. For a split with two leaves
        // the position goes from 0 to 3, and the caller then finds the next sibling there.
        const CNode& node = tree[at++];
        if (node.Feature < 0) {
            return Text("<", element, " ExternalName=\"Folion.ClassificationTreeLeaf\" Target=\"", node.Class, "\"/>");
        }
        // Left and right are read in statements of their own. As arguments of one call their order
        // would be unspecified, and the subtrees could change places.
        std::string left = ourNode(tree, at, "Left");
        std::string right = ourNode(tree, at, "Right");
        return Text("<", element,
            " ExternalName=\"Folion.ClassificationTreeBranchingNode\" Version=\"2\" "
            "FeatureType=\"double\" FeatureIndex=\"",
            node.Feature, "\" Threshold=\"", double{node.Threshold}, "\">", left, right, "</", element, ">");
    }

    void readPeer()
    {
        cv::FileStorage out(".yml", cv::FileStorage::WRITE | cv::FileStorage::MEMORY);
        out << "format" << 3 << "is_classifier" << 1 << "var_all" << Features << "var_count" << Features
            << "ord_var_count" << Features << "cat_var_count" << 0;
        out << "training_params"
            << "{"
            << "use_surrogates" << 0 << "max_categories" << 10 << "regression_accuracy" << 0.01 << "max_depth"
            << MaxDepth << "min_sample_count" << 2 << "cross_validation_folds" << 0 << "}";
        // One type for each feature and a last one for the response: 0 is an ordered variable, 1 a
        // categorical one, which makes this a classifier.
        std::vector<int> types(Features + 1, 0);
        types.back() = 1;
        // The labels equal the class indices, so the peer's prediction needs no translation.
        std::vector<int> labels(Classes);
        std::iota(labels.begin(), labels.end(), 0);
        out << "var_type" << types << "class_labels" << labels << "oob_error" << 0 << "ntrees" << Trees << "trees"
            << "[";
        for (const auto& tree : Forest) {
            out << "{"
                << "best_tree_idx" << -1 << "nodes"
                << "[";
            int depth = 0;
            writePeerNodes(out, tree, depth);
            out << "]"
                << "}";
        }
        out << "]";
        // Releasing the writer finishes the text, so it comes after the last bracket is closed and
        // before the text is parsed.
        const cv::FileStorage in(out.releaseAndGetString(), cv::FileStorage::READ | cv::FileStorage::MEMORY);
        Peer->read(in.root());
    }

    // OpenCV goes left when the value is at most the threshold; below and at most part only at equal values, which
    // neither the inputs nor the thresholds meet.
    static void writePeerNodes(cv::FileStorage& out, const std::vector<CNode>& tree, int)
    {
        // No child links are written: the peer rebuilds the shape from the preorder, taking a node
        // without splits as a leaf.
        for (const CNode& node : tree) {
            out << "{"
                << "value" << node.Class << "norm_class_idx" << node.Class;
            if (node.Feature >= 0) {
                out << "splits"
                    << "["
                    << "{"
                    << "var" << node.Feature << "quality" << 1. << "le" << node.Threshold << "}"
                    << "]";
            }
            out << "}";
        }
    }

    int PeerClass(size_t input) const { return static_cast<int>(Peer->predict(Samples[input])); }
};

CWorkload forestWorkload()
{
    const auto pair = std::make_shared<CForestPair>();
    CWorkload workload{"Forest",
        Text("100 trees of depth up to 12, ", pair->NodesCount, " nodes, 64 features, 10 classes"), 0.25,
        [pair] {
            cv::Mat votes;
            cv::Mat samples;
            // The samples become the rows of one matrix, so a single call collects the votes for
            // all inputs.
            cv::vconcat(pair->Samples, samples);
            pair->Peer->getVotes(samples, votes, 0);
            for (size_t input = 0; input < pair->Samples.size(); ++input) {
                const Folion::CObjectFeatures& features = pair->Inputs.Features[input];
                for (int target = 0; target < Classes; ++target) {
                    const int ours = pair->Ours->EstimateProbability(features, target).Units();
                    // The first row of the votes holds the class labels, hence the + 1. Votes are
                    // scaled to 1024ths before the division: 37 of 100 votes give 37888 / 100 =
                    // 378. Dividing first would turn anything below 100 votes into 0. A difference
                    // of 1 is left for rounding.
                    const int peer = votes.at<int>(static_cast<int>(input) + 1, target) * 1024 / Trees;
                    if (std::abs(ours - peer) > 1) {
                        return Text("input ", input, ", class ", target, ": quality ", ours,
                            " against the peer's votes ", peer);
                    }
                }
            }
            return std::string();
        },
        {}, {}};
    workload.Ours = [pair](benchmark::State& state) {
        RunInTurn(state, static_cast<int>(pair->Inputs.Features.size()),
            [&](int input) { Keep(pair->Ours->Classify(pair->Inputs.Features[input])); });
    };
    workload.Peer = [pair](benchmark::State& state) {
        RunInTurn(state, static_cast<int>(pair->Samples.size()), [&](int input) { Keep(pair->PeerClass(input)); });
    };
    // Each runner gets a pair and an input position of its own, so runners share no state. The
    // forest is built when the runner is made, not when it is called.
    workload.OwnRunner = [] {
        return [own = std::make_shared<CForestPair>(), input = std::size_t{0}]() mutable {
            Keep(own->Ours->Classify(own->Inputs.Features[input]));
            input = (input + 1) % own->Inputs.Features.size();
        };
    };
    return workload;
}

const CRegistration forest(forestWorkload());

} // namespace
} // namespace Benchmarks
