// Gradient-boosted trees against XGBoost, which reads the same trees from its own JSON model file. Ours is the
// gradient-boosting classifier of a collection file; the peer predicts from a dense row of floats, one row a call.
#include "Models.h"
#include "Workloads.h"

#include <filesystem>
#include <fstream>
#include <memory>

#include <xgboost/c_api.h>

namespace Benchmarks {
namespace {

constexpr int Features = 64;
constexpr int Trees = 300;
constexpr int Levels = 6;

// A float in the shortest text that reads back as the same float, with a point, which the peer's JSON reader wants.
std::string floatText(float value)
{
    char buffer[32];
    std::string text(buffer, std::to_chars(buffer, buffer + sizeof(buffer), value).ptr);
    if (text.find('.') == std::string::npos) {
        text.insert(std::min(text.find('e'), text.size()), ".0");
    }
    return text;
}

template<class Range, class Field>
std::string jsonArray(const Range& range, Field field)
{
    std::string text = "[";
    for (const auto& item : range) {
        text += (text.size() > 1 ? "," : "") + field(item);
    }
    return text + "]";
}

void requireDone(int result)
{
    if (result != 0) {
        throw std::runtime_error(XGBGetLastError());
    }
}

struct CBoostingPair {
    CInputs Inputs{Features, 256, 5};
    Bsl::CArray<Lattix::CGradientBoostTree> Forest;
    Folion::CClassifiersCollection Collection;
    const Folion::IClassifier* Ours = nullptr;
    const Folion::IRegressor* OursRegressor = nullptr;
    // The peer's booster and proxy live as long as the program: the peer's caches of the main thread go before the
    // workloads at its end, and freeing them then would touch those caches.
    BoosterHandle Peer = nullptr;
    // Given to each call, which would otherwise make its own and ask the system for its processors each time.
    DMatrixHandle PeerProxy = nullptr;
    std::vector<std::vector<float>> Rows;
    // The peer's description of each row, which points to its floats.
    std::vector<std::string> RowInterfaces;
    int NodesCount = 0;

    CBoostingPair()
    {
        Inputs.NarrowToFloats();
        std::mt19937 generator(17);
        for (int tree = 0; tree < Trees; ++tree) {
            Forest.Add(grow(generator));
            NodesCount += Forest.Last().Size();
        }
        readOurs();
        readPeer();
        for (const auto& values : Inputs.Values) {
            const auto& row = Rows.emplace_back(values.begin(), values.end());
            RowInterfaces.push_back(Text("{\"data\":[", reinterpret_cast<std::uintptr_t>(row.data()),
                ",true],\"shape\":[1,", Features, "],\"typestr\":\"<f4\",\"version\":3}"));
        }
    }

    // A tree level by level, as a trainer grows it: most nodes split, down to the last level. Thresholds and leaves are
    // floats, the peer's own numbers.
    static Lattix::CGradientBoostTree grow(std::mt19937& generator)
    {
        std::normal_distribution<float> normal;
        Lattix::CGradientBoostTree tree{{}};
        std::vector<int> levels{0};
        for (int node = 0; node < tree.Size(); ++node) {
            if (levels[node] == Levels || (node > 0 && std::bernoulli_distribution(0.15)(generator))) {
                tree[node] = {-1, double{normal(generator) * 0.1F}, -1, -1};
                continue;
            }
            tree[node] = {std::uniform_int_distribution(0, Features - 1)(generator), double{normal(generator) * 0.7F},
                tree.Size(), tree.Size() + 1};
            for (int child = 0; child < 2; ++child) {
                tree.Add({});
                levels.push_back(levels[node] + 1);
            }
        }
        return tree;
    }

    // As a caller has it: from a collection file.
    void readOurs()
    {
        Folion::CClassifierParams params;
        params.Name = L"Boosting";
        for (int i = 0; i < Features; ++i) {
            params.FeaturesSet.Add(CInputs::FeatureName(i));
        }
        params.BasesNames = {L"Base"};
        const Folion::CClassifiersCreator creator;
        const auto model = Lattix::CreateGradientBoostModel(Forest);
        Folion::CClassifiersCollection written;
        written.Add(creator.CreateGradientBoostBinaryClassifier(
            params, Folion::CClassificationTarget(L"Yes"), Folion::CClassificationTarget(L"No"), model));
        params.Name = L"Margin";
        written.Add(creator.CreateGradientBoostRegressor(params, model));
        const std::filesystem::path path = std::filesystem::temp_directory_path() / "FolionBenchmarkBoosting.clc";
        written.SaveToFile(Bsl::CUnicodeString(path.wstring()));
        Collection.LoadFromFile(Bsl::CUnicodeString(path.wstring()));
        std::filesystem::remove(path);
        Ours = Collection.GetClassifier(L"Boosting");
        OursRegressor = Collection.GetRegressor(L"Margin");
    }

    // The peer goes left where the value is below the threshold, ours where it is at most the threshold: for a float
    // value the same as below the next float up.
    std::string peerTree(int index) const
    {
        const Lattix::CGradientBoostTree& tree = Forest[index];
        std::vector<int> parents(tree.Size(), 2147483647);
        for (int node = 0; node < tree.Size(); ++node) {
            if (!tree[node].IsLeaf()) {
                parents[tree[node].Left] = parents[tree[node].Right] = node;
            }
        }
        const auto zeros = jsonArray(tree, [](const auto&) { return std::string("0"); });
        const auto floatZeros = jsonArray(tree, [](const auto&) { return std::string("0.0"); });
        const auto condition = [](const Lattix::CGradientBoostNode& node) {
            const float value = static_cast<float>(node.Value);
            return floatText(node.IsLeaf() ? value : std::nextafter(value, INFINITY));
        };
        return Text("{\"base_weights\":", floatZeros,
            ",\"categories\":[],\"categories_nodes\":[],\"categories_segments\":[],\"categories_sizes\":[],"
            "\"default_left\":",
            zeros, ",\"id\":", index,
            ",\"left_children\":", jsonArray(tree, [](const auto& node) { return Piece(node.Left); }),
            ",\"loss_changes\":", floatZeros,
            ",\"parents\":", jsonArray(parents, [](int parent) { return Piece(parent); }),
            ",\"right_children\":", jsonArray(tree, [](const auto& node) { return Piece(node.Right); }),
            ",\"split_conditions\":", jsonArray(tree, condition), ",\"split_indices\":",
            jsonArray(tree, [](const auto& node) { return Piece(std::max(node.FeatureIndex, 0)); }),
            ",\"split_type\":", zeros, ",\"sum_hessian\":", floatZeros,
            ",\"tree_param\":{\"num_deleted\":\"0\",\"num_feature\":\"", Features, "\",\"num_nodes\":\"", tree.Size(),
            "\",\"size_leaf_vector\":\"0\"}}");
    }

    // A margin of 0 at the base score of one half: the prediction is the sum of the leaves.
    void readPeer()
    {
        std::vector<int> indices(Trees);
        std::iota(indices.begin(), indices.end(), 0);
        const std::string model = Text("{\"learner\":{\"attributes\":{},\"feature_names\":[],\"feature_types\":[],"
                                       "\"gradient_booster\":{\"model\":{\"gbtree_model_param\":{\"num_parallel_tree\":"
                                       "\"1\",\"num_trees\":\"",
            Trees,
            "\",\"size_leaf_vector\":\"0\"},\"tree_info\":", jsonArray(indices, [](int) { return std::string("0"); }),
            ",\"trees\":", jsonArray(indices, [&](int index) { return peerTree(index); }),
            "},\"name\":\"gbtree\"},\"learner_model_param\":{\"base_score\":\"5E-1\",\"boost_from_average\":\"1\","
            "\"num_class\":\"0\",\"num_feature\":\"",
            Features,
            "\",\"num_target\":\"1\"},\"objective\":{\"name\":\"binary:logistic\",\"reg_loss_param\":{"
            "\"scale_pos_weight\":\"1\"}}},\"version\":[1,7,4]}");
        const std::filesystem::path path = std::filesystem::temp_directory_path() / "FolionBenchmarkBoosting.json";
        std::ofstream(path) << model;
        requireDone(XGBoosterCreate(nullptr, 0, &Peer));
        requireDone(XGBoosterLoadModel(Peer, path.c_str()));
        std::filesystem::remove(path);
        requireDone(XGBoosterSetParam(Peer, "nthread", "1"));
        requireDone(XGProxyDMatrixCreate(&PeerProxy));
    }

    // The probability of the second target, or with asMargin the sum of the leaves.
    float PeerPrediction(size_t input, bool asMargin) const
    {
        static const std::string probability =
            "{\"type\":0,\"training\":false,\"iteration_begin\":0,"
            "\"iteration_end\":0,\"strict_shape\":false,\"missing\":NaN,\"cache_id\":0}";
        static const std::string margin = "{\"type\":1,\"training\":false,\"iteration_begin\":0,"
                                          "\"iteration_end\":0,\"strict_shape\":false,\"missing\":NaN,\"cache_id\":0}";
        const bst_ulong* shape = nullptr;
        bst_ulong dimensions = 0;
        const float* result = nullptr;
        requireDone(XGBoosterPredictFromDense(Peer, RowInterfaces[input].c_str(),
            (asMargin ? margin : probability).c_str(), PeerProxy, &shape, &dimensions, &result));
        return *result;
    }
};

CWorkload boostingWorkload()
{
    const auto pair = std::make_shared<CBoostingPair>();
    CWorkload workload{"Boosting", Text("300 trees of depth up to 6, ", pair->NodesCount, " nodes, 64 features"), 0.2,
        [pair] {
            for (size_t input = 0; input < pair->Rows.size(); ++input) {
                const Folion::CObjectFeatures& features = pair->Inputs.Features[input];
                // The peer sums its leaves in floats.
                const double ours = pair->OursRegressor->Predict(features);
                const float peer = pair->PeerPrediction(input, true);
                if (std::abs(ours - peer) > 1e-4) {
                    return Text("input ", input, ": the sum ", ours, " against the peer's ", double{peer});
                }
                const int quality = pair->Ours->EstimateProbability(features, 1).Units();
                const int peerQuality = static_cast<int>(pair->PeerPrediction(input, false) * 1024);
                if (std::abs(quality - peerQuality) > 1) {
                    return Text("input ", input, ": quality ", quality, " against the peer's ", peerQuality);
                }
            }
            return std::string();
        },
        {}, {}};
    workload.Ours = [pair](benchmark::State& state) {
        RunInTurn(state, static_cast<int>(pair->Rows.size()),
            [&](int input) { Keep(pair->Ours->EstimateProbability(pair->Inputs.Features[input], 1)); });
    };
    workload.Peer = [pair](benchmark::State& state) {
        RunInTurn(
            state, static_cast<int>(pair->Rows.size()), [&](int input) { Keep(pair->PeerPrediction(input, false)); });
    };
    return workload;
}

const CRegistration boosting(boostingWorkload());

} // namespace
} // namespace Benchmarks
