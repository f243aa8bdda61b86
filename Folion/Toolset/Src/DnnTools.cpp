/*
 * Loads a network from a pattern file and simplifies it before use. The CDnnWrapper constructor
 * reads the network and hands it to OptimizeNet, which merges batch normalizations into the layers
 * before them, runs OptimizeDnn on the result and, if a setting asks for it, shows a message about
 * what was done. A merge has three steps that must keep their order: the producer's parameters are
 * changed, the readers are connected to the producer, and the normalization is deleted after all
 * candidates were visited.
 */
#include <Basalt/Archive.h>
#include <Basalt/FileSystem.h>
#include <Basalt/Setup.h>
#include <Lattix/DnnConv.h>
#include <Lattix/DnnOptimization.h>
#include <Toolset/DnnTools.h>
#include <Toolset/PatternsFolder.h>

namespace Folion::DnnTools {

using namespace Lattix;

namespace {

constexpr const char* Source = "DnnTools";
constexpr unsigned int WrapperSeed = 0x0BADF00D;

struct CConsumer {
    CBaseLayer* Layer;
    int InputNumber;
};

// Every input of the listed layers that reads the named layer; names are compared without regard to case.
std::vector<CConsumer> consumersOf(const CDnn& net, const std::vector<std::string>& names, const char* name)
{
    const CUnicodeString wideName = FromUtf8(name);
    std::vector<CConsumer> consumers;
    for (const std::string& readerName : names) {
        if (!net.HasLayer(readerName.c_str())) {
            continue;
        }
        CBaseLayer* reader = net.GetLayer(readerName.c_str());
        for (int number = 0; number < reader->GetInputCount(); ++number) {
            if (EqualsNoCase(FromUtf8(reader->GetInputName(number)), wideName)) {
                // There is one entry per input, not per layer: a layer that reads the same output
                // through inputs 0 and 1 is listed twice and so counts as two readers.
                consumers.push_back({reader, number});
            }
        }
    }
    return consumers;
}

// A batch normalization that stays: counted when the caller counts, an internal error otherwise.
void leave(int* notMergedCount, int line, const char* reason, const char* name)
{
    Require(notMergedCount != nullptr, {Source, line, reason}, name);
    ++*notMergedCount;
}

// Whether the producer took the normalization into its parameters.
bool apply(CBaseLayer& producer, const CBatchNormalizationLayer& normalization)
{
    // The activation has to be None because the normalization sees the output after the
    // activation, and the layer's own parameters act before it.
    if (auto* conv = dynamic_cast<CBaseConvLayer*>(&producer)) {
        if (conv->GetActivation().Type == TActivationFunction::None) {
            conv->ApplyBatchNormalization(normalization);
            return true;
        }
    } else if (auto* full = dynamic_cast<CFullyConnectedLayer*>(&producer)) {
        if (full->GetActivation().Type == TActivationFunction::None) {
            full->ApplyBatchNormalization(normalization);
            return true;
        }
    }
    return false;
}

// Takes the normalization into the layer before it and has its readers read that layer, or counts it as left and
// says why. The normalizations merged already stay in the network until the end, reading their producers.
bool mergeIntoProducer(CDnn& net, const std::vector<std::string>& names, const CBatchNormalizationLayer& normalization,
    const std::vector<std::string>& merged, int* notMergedCount)
{
    const char* name = normalization.GetName();
    if (normalization.GetInputCount() != 1) {
        leave(notMergedCount, 158, "the batch normalization \"{}\" has not one input", name);
        return false;
    }
    const CPtr<CBaseLayer> producer = net.GetLayer(normalization.GetInputName(0));
    // A producer whose output others read too must keep computing what they see. Normalizations merged already
    // read it until they are deleted, and no longer count.
    std::vector<CConsumer> readers = consumersOf(net, names, producer->GetName());
    std::erase_if(
        readers, [&](const CConsumer& reader) { return std::ranges::count(merged, reader.Layer->GetName()) > 0; });
    // The one reader left is this normalization itself. In a chain of a convolution and the
    // normalizations A and B, merging A makes B read the convolution; A is filtered out above, so
    // B still counts as the single reader.
    if (producer->GetOutputCount() != 1 || readers.size() != 1) {
        leave(notMergedCount, 170, "the layer before the batch normalization \"{}\" has other readers", name);
        return false;
    }
    // Collected and checked before apply, which changes the producer; a failure here leaves the
    // network as it was.
    const std::vector<CConsumer> consumers = consumersOf(net, names, name);
    Require(!consumers.empty(), {Source, 195, "nothing reads the batch normalization \"{}\""}, name);
    if (!apply(*producer, normalization)) {
        leave(notMergedCount, 206, "the batch normalization \"{}\" follows a layer that cannot take it", name);
        return false;
    }
    for (const CConsumer& consumer : consumers) {
        // Output 0 is the producer's only output, as checked above.
        consumer.Layer->Connect(consumer.InputNumber, *producer, 0);
    }
    return true;
}

bool isReportShown()
{
    static const CCacheSetup<bool> showReports(L"Folion.Toolset\\Dnn", L"Final.ShowOptimizationReports");
    const CMemoryManagerSwitcher defaultAllocation(nullptr);
    return showReports.Get();
}

} // namespace

// The network is constructed with *random, so the generator has to exist first. The fixed seed
// starts the generator alike in each wrapper.
CDnnWrapper::CDnnWrapper(const CUnicodeString& name, IMathEngine& mathEngine) :
    mathEngine(mathEngine),
    random(std::make_unique<CRandom>(WrapperSeed)),
    net(std::make_unique<CDnn>(*random, mathEngine))
{
    const CUnicodeString path = FileSystem::MakeFullPath(GetPatternsFilePath(name));
    CFile file(path, CFile::TMode::Read);
    CArchive archive(file, CArchive::TDirection::Loading, 4096);
    WithContext([&] { net->Serialize(archive); }, "the network file {}", path);
    OptimizeNet(*net, name);
}

CDnnWrapper::~CDnnWrapper() = default;

int MergeBatchNormalization(CDnn& net, int* notMergedCount)
{
    CArray<const char*> list;
    net.GetLayerList(list);
    // Own copies of the names, so that the loops below do not depend on the list's pointers while
    // layers are reconnected and deleted.
    const std::vector<std::string> names(list.begin(), list.end());
    if (notMergedCount != nullptr) {
        *notMergedCount = 0;
    }
    std::vector<std::string> merged;
    // The order of the list matters for chains: a normalization that directly follows another one
    // can be merged only after that one has been, since apply refuses a normalization as the
    // producer.
    for (const std::string& name : names) {
        const auto* normalization = dynamic_cast<const CBatchNormalizationLayer*>(net.GetLayer(name.c_str()).Ptr());
        if (normalization != nullptr && mergeIntoProducer(net, names, *normalization, merged, notMergedCount)) {
            merged.push_back(name);
        }
    }
    // By now the readers of these layers are connected to the producers, so deleting them cuts no
    // path.
    for (const std::string& name : merged) {
        net.DeleteLayer(name.c_str());
    }
    if (!merged.empty()) {
        net.ForceRebuild();
    }
    return static_cast<int>(merged.size());
}

void OptimizeNet(CDnn& net, const CUnicodeString& title)
{
    const CMemoryManagerSwitcher defaultAllocation(nullptr);
    CArray<CUnicodeString> lines;
    int notMerged = 0;
    // Passing the counter makes a normalization that cannot be merged a warning in the report
    // instead of an internal error.
    if (const int merged = MergeBatchNormalization(net, &notMerged); merged > 0) {
        lines.Add(CUnicodeString(L"Batch Norm merged: ") + UnicodeStr(merged));
    }
    if (notMerged > 0) {
        lines.Add(CUnicodeString(L"WARNING! Can't merge Batch Norm: ") + UnicodeStr(notMerged));
    }
    const CDnnOptimizationReport report = OptimizeDnn(net, {.AllowFusion = true});
    if (report.MobileNetV2ResidualBlocks > 0 || report.MobileNetV2NonResidualBlocks > 0) {
        lines.Add(CUnicodeString(L"Optimized MobileNetV2 blocks: ") + UnicodeStr(report.MobileNetV2ResidualBlocks)
            + L" residual, " + UnicodeStr(report.MobileNetV2NonResidualBlocks) + L" non-residual");
    }
    // The setting governs the message only; the network is already optimized here.
    if (!isReportShown()) {
        return;
    }
    // The lines are joined by "; " after the title, as in "name: Batch Norm merged: 3; WARNING!
    // Can't merge Batch Norm: 1".
    CUnicodeString text = title.IsEmpty() ? CUnicodeString() : title + L": ";
    if (lines.IsEmpty()) {
        text += L"No optimizations applied";
    }
    for (int index = 0; index < lines.Size(); ++index) {
        if (index > 0) {
            text += L"; ";
        }
        text += lines[index];
    }
    MessageBox(text, L"");
}

} // namespace Folion::DnnTools
