// Once warm, the statistical models evaluate without allocating: every allocation of the program is counted while
// they answer the objects of their reference cases once more.
#include "Memory.h"
#include "Models.h"
#include "Workloads.h"

#include <Folion/Classification.h>
#include <Tessel/Xml.h>

#include <fstream>
#include <memory>
#include <sstream>

namespace Benchmarks {
namespace {

using namespace Folion;

// The objects of a reference case, in the container that its first line names.
std::vector<CObjectFeatures> readObjects(const std::string& path)
{
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    // The marker picks the container for the whole table: with it the objects hold bytes, without
    // it doubles.
    const bool isBytes = line.find("values=uchar") != std::string::npos;
    std::getline(file, line);
    CFeaturesSet set;
    std::istringstream header(line);
    // The columns before "Class" become the features in table order, so a header of A, B, Class,
    // Yes gives a set of two. Later columns are not read.
    for (std::string name; std::getline(header, name, '\t') && name != "Class";) {
        set.Add(FromUtf8(name));
    }
    std::vector<CObjectFeatures> objects;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::vector<double> values(set.Size());
        for (double& value : values) {
            fields >> value;
        }
        objects.push_back(isBytes
                ? CObjectFeatures(
                    New<CUCharSimpleFeaturesValues>(std::vector<unsigned char>(values.begin(), values.end())), set)
                : CObjectFeatures(New<CDoubleSimpleFeaturesValues>(values), set));
    }
    return objects;
}

// Two passes over the same objects: the first lets the model set up what it makes on first use,
// the second is the one that counts. A result of 0 means that the warm model allocated nothing.
long countAllocations(const IClassifier& model, const std::vector<CObjectFeatures>& objects)
{
    CClassificationTargets targets;
    model.GetTargets(targets);
    const auto evaluate = [&] {
        for (const CObjectFeatures& object : objects) {
            Keep(model.Classify(object));
            for (int target = 0; target < targets.Size(); ++target) {
                Keep(model.EstimateProbability(object, target));
            }
        }
    };
    evaluate();
    // Counting starts after the targets are fetched and the warm pass is over, so neither adds to
    // the result.
    const CHeapCounting counting;
    evaluate();
    return counting.Use().Allocations;
}

// A boosted model has no XML form: one from the creator, of a tree that the fast walk serves and one too deep for it.
std::string checkBoostedModel()
{
    constexpr int featuresCount = 8;
    Bsl::CArray<Lattix::CGradientBoostTree> trees;
    for (const int levels : {3, 12}) {
        Lattix::CGradientBoostTree& tree = trees.Add({});
        // A full binary tree: 3 levels give 7 splits and 15 nodes, 12 levels give 4095 splits and
        // 8191 nodes.
        const int splits = (1 << levels) - 1;
        for (int node = 0; node < 2 * splits + 1; ++node) {
            // Children are found by position: node 6 of the small tree points to leaves 13 and 14.
            // Splits come first, so the nodes from index 7 on are its leaves, marked by feature
            // -1.
            tree.Add(node < splits ? Lattix::CGradientBoostNode{node % featuresCount, 0.25 * (node % 5) - 0.5,
                         2 * node + 1, 2 * node + 2}
                                   : Lattix::CGradientBoostNode{-1, 0.01 * node, -1, -1});
        }
    }
    const CInputs inputs(featuresCount, 64);
    CClassifierParams params;
    params.Name = L"Boosted";
    params.FeaturesSet = inputs.Features.front().GetFeaturesSet();
    params.BasesNames = {L"Base"};
    const CPtr<IClassifier> model = CClassifiersCreator().CreateGradientBoostBinaryClassifier(
        params, CClassificationTarget(L"Yes"), CClassificationTarget(L"No"), Lattix::CreateGradientBoostModel(trees));
    const long count = countAllocations(*model, inputs.Features);
    return count == 0 ? "" : Text("the boosted model allocated ", count, " times");
}

// Faults are joined rather than returned at the first one, so a run names each model that
// allocated. Empty text means success.
std::string checkAllocations()
{
    std::string faults = checkBoostedModel();
    for (const char* name : {"LogisticDouble", "TreeDouble", "ForestTenClasses", "AdaBoostTrees", "AdaBoostLinear",
             "SvmRbf", "SvmRadialBasisFunction"}) {
        const std::string stem = std::string(FOLION_REFERENCE_DIR "/statistical/") + name;
        Tessel::CXmlDocument document;
        document.LoadFromFile(FromUtf8(stem + ".xml"));
        const CPtr<IClassifier> model = IClassifier::Load(document.GetRootElement());
        if (const long count = countAllocations(*model, readObjects(stem + ".tsv")); count != 0) {
            faults += Text(faults.empty() ? "" : "; ", name, " allocated ", count, " times");
        }
    }
    return faults;
}

// Eight is the boosted model plus the seven names in the list above. The two empty members are the
// timed runs of ours and the peer, which this workload does not have.
const CRegistration allocations(
    CWorkload{"Allocations", "warm evaluations of eight statistical models", 0, checkAllocations, {}, {}});

} // namespace
} // namespace Benchmarks
