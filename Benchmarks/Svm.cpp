// A binary SVM with the radial basis kernel against libsvm, which gets its support vectors as its sparse nodes and is
// timed on the decision value alone. Ours has two kernel classes; both are measured and the slower one holds.
#include "Models.h"
#include "Workloads.h"

#include <cmath>
#include <memory>
#include <random>

#include <libsvm/svm.h>

namespace Benchmarks {
namespace {

// Builds one random SVM in two forms, as XML for our classifier and as a hand-filled libsvm model,
// and compares their answers and their speed. CSvmPair holds the vectors, weights and constants
// that both forms are made from, so a parameter changed in one must be changed in the other.
// svmWorkload loads our classifier with a given kernel element, checks its quality against
// libsvm's on every input and sets up the two timed loops. Both registrations share a single pair
// and differ in the kernel class alone.
constexpr int Features = 64;
constexpr int VectorsCount = 500;
// 1 / 64 = 0.015625, which the kernel elements in the registrations below repeat as text; change
// the number of features and they must follow.
constexpr double Gamma = 1. / Features;
constexpr double Rho = 0.3;
constexpr double Scale = -1.7;
constexpr double Shift = 0.1;

struct CSvmPair {
    std::vector<std::vector<double>> Vectors;
    std::vector<double> Weights;
    CInputs Inputs{Features};
    // The peer's nodes, each vector closed by index -1.
    std::vector<std::vector<svm_node>> Nodes;
    std::vector<svm_node*> NodePointers;
    std::vector<std::vector<svm_node>> InputNodes;
    // The model owns nothing: it points into the other members of this struct, which must
    // therefore stay where they are and keep their sizes once the constructor is done. A copied
    // struct would hold a model that points into the original.
    svm_model Model{};
    double* Coefficients = nullptr;
    double ModelRho[1] = {Rho};
    double ProbabilityA[1] = {Scale};
    double ProbabilityB[1] = {Shift};
    int Labels[2] = {1, 0};
    // 250 vectors for each class. libsvm finds the classes by these counts, so the vectors must
    // lie grouped in the order of Labels.
    int Counts[2] = {VectorsCount / 2, VectorsCount - VectorsCount / 2};

    CSvmPair()
    {
        // The fixed seed gives both kernel workloads the same model in every run of a build.
        std::mt19937 generator(11);
        std::normal_distribution<double> normal;
        std::uniform_real_distribution<double> uniform(0.05, 1);
        for (int i = 0; i < VectorsCount; ++i) {
            auto& vector = Vectors.emplace_back(Features);
            std::ranges::generate(vector, [&] { return normal(generator); });
            // The sign carries the class: the first 250 coefficients are positive, the rest
            // negative. The lower bound of 0.05 keeps each weight away from zero, so that every
            // vector counts.
            Weights.push_back(i < Counts[0] ? uniform(generator) : -uniform(generator));
        }
        for (const auto& vector : Vectors) {
            Nodes.push_back(nodesOf(vector));
        }
        for (auto& nodes : Nodes) {
            NodePointers.push_back(nodes.data());
        }
        for (const auto& input : Inputs.Values) {
            InputNodes.push_back(nodesOf(input));
        }
        Coefficients = Weights.data();
        Model.param.svm_type = C_SVC;
        Model.param.kernel_type = RBF;
        Model.param.gamma = Gamma;
        Model.param.probability = 1;
        Model.nr_class = 2;
        Model.l = VectorsCount;
        Model.SV = NodePointers.data();
        // libsvm expects one row of coefficients fewer than there are classes. With two classes
        // that is a single row, so the address of one pointer is enough.
        Model.sv_coef = &Coefficients;
        Model.rho = ModelRho;
        Model.probA = ProbabilityA;
        Model.probB = ProbabilityB;
        Model.label = Labels;
        Model.nSV = Counts;
    }

    static std::vector<svm_node> nodesOf(const std::vector<double>& values)
    {
        std::vector<svm_node> nodes;
        for (int i = 0; i < std::ssize(values); ++i) {
            // libsvm counts features from 1 in ascending order: the values {0.5, -1} become (1,
            // 0.5), (2, -1) and the closing (-1, 0).
            nodes.push_back({i + 1, values[i]});
        }
        nodes.push_back({-1, 0});
        return nodes;
    }

    // Writes the numbers of the libsvm model as our classifier's XML; the kernel element is
    // inserted as given, so its gamma has to agree with Gamma.
    std::string Xml(const std::string& kernel) const
    {
        std::string rows;
        for (const auto& vector : Vectors) {
            rows += Text("<Row Value=\"", ValuesText(vector), "\"/>");
        }
        return Text("<IndependentObjectsClassifier ExternalName=\"Folion.SVMBinaryClassifier\" Version=\"1\" Rho=\"",
            Rho, "\" Scale=\"", Scale, "\" Shift=\"", Shift, "\">", ParamsXml("Svm", Features),
            "<PositiveTarget Version=\"1\" Description=\"Yes\" IsInverted=\"false\"/><NegativeTarget Version=\"1\" "
            "Description=\"No\" IsInverted=\"false\"/>",
            kernel, "<SupportVectors>", rows, "</SupportVectors><Weights Value=\"", ValuesText(Weights),
            "\"/></IndependentObjectsClassifier>");
    }

    double PeerDecision(int input) const
    {
        // Two classes have one pairwise decision, so libsvm writes exactly one value here: the
        // weighted sum of the kernels less Rho.
        double decision = 0;
        svm_predict_values(&Model, InputNodes[input].data(), &decision);
        return decision;
    }

    int PeerQuality(int input) const
    {
        double probabilities[2];
        svm_predict_probability(&Model, InputNodes[input].data(), probabilities);
        // Probabilities come in the order of Labels, so index 1 belongs to label 0, the target
        // that ours is asked about. A decision of 0 gives 1 / (1 + exp(0.1)) = 0.475 for label 1,
        // hence 0.525 for label 0, which is cut to 537 of 1024.
        return static_cast<int>(probabilities[1] * 1024);
    }
};

CWorkload svmWorkload(const char* name, const char* what, double limit, const char* kernel)
{
    // Made in the first call and reused by the second, so both kernels are measured on the same
    // vectors and inputs.
    static const auto shared = std::make_shared<CSvmPair>();
    const auto pair = shared;
    const Bsl::CPtr<Folion::IClassifier> ours = LoadFromXml<Folion::IClassifier>(pair->Xml(kernel));
    CWorkload workload{name, what, limit,
        [pair, ours] {
            for (int input = 0; input < std::ssize(pair->Inputs.Values); ++input) {
                const int quality = ours->EstimateProbability(pair->Inputs.Features[input], 0).Units();
                // One unit of difference is allowed, as the peer's value is cut and not rounded:
                // 537.6 becomes 537 there, and 538 from ours still passes while 539 does not.
                if (std::abs(quality - pair->PeerQuality(input)) > 1) {
                    return Text(
                        "input ", input, ": quality ", quality, " against the peer's ", pair->PeerQuality(input));
                }
            }
            return std::string();
        },
        {}, {}};
    // Our loop times the full probability estimate, sigmoid included, so it does slightly more
    // than the peer's loop.
    workload.Ours = [pair, ours](benchmark::State& state) {
        RunInTurn(state, static_cast<int>(pair->Inputs.Features.size()),
            [&](int input) { Keep(ours->EstimateProbability(pair->Inputs.Features[input], 0)); });
    };
    workload.Peer = [pair](benchmark::State& state) {
        RunInTurn(
            state, static_cast<int>(pair->InputNodes.size()), [&](int input) { Keep(pair->PeerDecision(input)); });
    };
    return workload;
}

const CRegistration svm(svmWorkload("Svm", "RBF, 500 support vectors, 64 features, the engine's kernel", 0.125,
    "<KernelFunction ExternalName=\"Folion.KernelFunctionLTXProxy\" KernelType=\"RBF\" Gamma=\"0.015625\"/>"));
// Same gamma and same pair as above; only the class that computes the kernel changes, so a
// difference between the two results comes from that class.
const CRegistration svmOwnKernel(svmWorkload("SvmOwnKernel", "the same with the module's own kernel class", 0.125,
    "<KernelFunction ExternalName=\"Folion.RadialBasisFunction\" Gamma=\"0.015625\"/>"));

} // namespace
} // namespace Benchmarks
