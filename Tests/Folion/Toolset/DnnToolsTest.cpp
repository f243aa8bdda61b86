/*
 * Checks that merging batch normalizations into the layers ahead of them, and optimizing whole
 * networks, leaves the outputs as they were. A test builds a network, runs it for the expected
 * values, changes it in place, then runs it again and compares within a small tolerance, since
 * folded weights round differently. Where a merge is impossible the network has to stay as it was.
 * The report of OptimizeNet is read from the error stream, after an environment set up ahead of
 * the tests has switched it on.
 */
#include "NetworkSupport.h"
#include "TestSupport.h"

#include <Lattix/DnnOptimization.h>
#include <Toolset/DnnTools.h>

#include <cstdlib>

namespace Testing {

using namespace Lattix;
using namespace Folion::DnnTools;

namespace {

// The switch is read once per process, so it is on for every test of this program.
struct CShowReports : testing::Environment {
    void SetUp() override { setenv("FOLION_TOOLSET_DNN_FINAL_SHOWOPTIMIZATIONREPORTS", "true", 1); }
};

// The framework takes ownership of the environment and runs SetUp before the first test. The
// variable is there to make the registration happen during static initialization.
const auto* const showReports = testing::AddGlobalTestEnvironment(new CShowReports);

IMathEngine& engine()
{
    return GetDefaultCpuMathEngine();
}

// Hands its input on at output 0 and its negation at output 1.
class CTwoOutputsLayer : public CBaseLayer {
public:
    explicit CTwoOutputsLayer(IMathEngine& engine) : CBaseLayer(engine, "TwoOutputs", false) {}

protected:
    void Reshape() override
    {
        outputDescs.Add(inputDescs[0]);
        outputDescs.Add(inputDescs[0]);
    }
    void RunOnce() override {}
};

// Every channel gets the same final parameters. They change the data, so a merge that lost them
// would show in the outputs.
CPtr<CBatchNormalizationLayer> normalization(int channels)
{
    auto layer = New<CBatchNormalizationLayer>(engine());
    layer->SetFinalParams(CArray<float>(channels, 2.F), CArray<float>(channels, 0.5F));
    return layer;
}

// OptimizeNet prints its report to the error stream, so the stream is captured around the call.
// Only one capture can be active at a time.
std::string reportOf(CDnn& dnn, const CUnicodeString& title)
{
    testing::internal::CaptureStderr();
    OptimizeNet(dnn, title);
    return testing::internal::GetCapturedStderr();
}

} // namespace

TEST(DnnTools, MergesNormalizationsIntoTheirProducers)
{
    CRandom random;
    CDnn dnn(random, engine());
    CNetworkBuilder net(dnn, true);
    const std::string first = net.Conv(net.Source(6, 6, 3), 4, 3, 1, "relu");
    auto full = New<CFullyConnectedLayer>(engine());
    full->SetNumberOfElements(5);
    // The convolution hands on 6 x 6 points of 4 channels, 144 inputs for each of 5 elements: 720
    // weights.
    full->SetWeightsData(net.Values(6 * 6 * 4 * 5, 0.1F));
    const std::string joined = net.Then(full, first, 5);
    const std::string normalized = net.Then(normalization(5), joined, 5);
    net.Sink(normalized);
    const std::vector<float> expected = RunAndRead(dnn);

    // Starts at -1 so that the 0 below shows the merge wrote it.
    int notMerged = -1;
    EXPECT_EQ(MergeBatchNormalization(dnn, &notMerged), 2);
    EXPECT_EQ(notMerged, 0);
    EXPECT_FALSE(dnn.HasLayer("norm2"));
    EXPECT_FALSE(dnn.HasLayer(normalized.c_str()));
    EXPECT_STREQ(dnn.GetLayer("relu3")->GetInputName(0), "conv1");
    EXPECT_STREQ(dnn.GetLayer("sink")->GetInputName(0), joined.c_str());
    ExpectClose(RunAndRead(dnn), expected, 2e-5F);
    // A null counter is accepted as long as nothing has to be left unmerged.
    EXPECT_EQ(MergeBatchNormalization(dnn, nullptr), 0);

    // Two normalizations in a row both go into the convolution.
    CDnn chain(random, engine());
    CNetworkBuilder chained(chain, true);
    const std::string twice = chained.Conv(chained.Source(3, 3, 2), 2, 3, 1, "");
    chained.Sink(chained.Then(normalization(2), twice, 2));
    const std::vector<float> unmerged = RunAndRead(chain);
    EXPECT_EQ(MergeBatchNormalization(chain, nullptr), 2);
    EXPECT_EQ(chain.GetLayerCount(), 3);
    ExpectClose(RunAndRead(chain), unmerged, 2e-5F);
}

TEST(DnnTools, LeavesWhatItCannotMergeInPlace)
{
    struct CCase {
        const char* Name;
        // Build puts in place what the normalization is to follow and returns the name of the
        // layer it has to read.
        std::function<std::string(CDnn&, CNetworkBuilder&, const std::string&)> Build;
        const char* Error;
    };
    // The number that ends each error marks a place in the DnnTools source, so an edit there that
    // moves the check changes the text.
    const CCase cases[] = {
        {"after a pooling", [](CDnn&, CNetworkBuilder& net, const std::string& conv) { return net.MaxPool(conv); },
            "InternalError DnnTools 206"},
        {"after an activation",
            [](CDnn& dnn, CNetworkBuilder&, const std::string& conv) {
                // The activation is inside the convolution, and a linear step after a nonlinear
                // one cannot be folded into the filter.
                CheckCast<CConvLayer>(dnn.GetLayer(conv.c_str()))->SetActivation({TActivationFunction::ReLU, 0});
                return conv;
            },
            "InternalError DnnTools 206"},
        {"after two outputs",
            [](CDnn& dnn, CNetworkBuilder& net, const std::string& conv) {
                const std::string split = net.Then(New<CTwoOutputsLayer>(engine()), conv, 2);
                auto other = New<CSinkLayer>(engine());
                other->SetName("other");
                // Each output has a single reader, so the refusal is due to the number of outputs.
                other->Connect(0, split.c_str(), 1);
                dnn.AddLayer(*other);
                return split;
            },
            "InternalError DnnTools 170"},
        {"beside another reader",
            [](CDnn& dnn, CNetworkBuilder&, const std::string& conv) {
                // This sink needs the convolution's plain output; a merge would change the filter
                // and with it what the sink reads.
                auto other = New<CSinkLayer>(engine());
                other->SetName("other");
                other->Connect(0, conv.c_str());
                dnn.AddLayer(*other);
                return conv;
            },
            "InternalError DnnTools 170"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.Name);
        CRandom random;
        CDnn dnn(random, engine());
        CNetworkBuilder net(dnn, false);
        const std::string conv = net.Conv(net.Source(4, 4, 1), 2, 3, 1, "");
        const std::string producer = c.Build(dnn, net, conv);
        auto layer = normalization(2);
        layer->SetName("norm");
        layer->Connect(0, producer.c_str());
        dnn.AddLayer(*layer);
        net.Sink("norm");
        const CArray<float> filter = CheckCast<CConvLayer>(dnn.GetLayer(conv.c_str()))->GetFilterData();

        // Without a counter, a normalization that cannot be merged is an error; with one it is
        // counted. The second call uses the same network, so the failed one must not have changed
        // it.
        EXPECT_ERROR(c.Error, MergeBatchNormalization(dnn, nullptr));
        int notMerged = 0;
        EXPECT_EQ(MergeBatchNormalization(dnn, &notMerged), 0);
        EXPECT_EQ(notMerged, 1);
        EXPECT_TRUE(dnn.HasLayer("norm"));
        EXPECT_EQ(CheckCast<CConvLayer>(dnn.GetLayer(conv.c_str()))->GetFilterData(), filter);
    }

    // Nothing to read it: line 195, counted or not. More inputs than one: counted, or line 158.
    CRandom random;
    CDnn dnn(random, engine());
    CNetworkBuilder net(dnn, true);
    const std::string normalized = net.Conv(net.Source(4, 4, 1), 2, 3, 1, "");
    int notMerged = 0;
    EXPECT_ERROR("InternalError DnnTools 195", MergeBatchNormalization(dnn, &notMerged));
    net.Sink(normalized);
    dnn.GetLayer(normalized.c_str())->Connect(1, "source");
    EXPECT_ERROR("InternalError DnnTools 158", MergeBatchNormalization(dnn, nullptr));
    EXPECT_EQ(MergeBatchNormalization(dnn, &notMerged), 0);
    EXPECT_EQ(notMerged, 1);
}

TEST(DnnTools, OptimizedNetworksComputeAsBefore)
{
    struct CCase {
        const char* Name;
        void (*Build)(CDnn&, int, bool);
        int Size;
        const char* Report;
    };
    // A part with nothing to tell is left out of the report: detector has no MobileNetV2 blocks,
    // so its text ends after the merges.
    const CCase cases[] = {
        {"detector", BuildDetector, 64, "detector: Batch Norm merged: 8"},
        {"mobile", BuildMobile, 48,
            "mobile: Batch Norm merged: 22; Optimized MobileNetV2 blocks: 3 residual, 4 non-residual"},
        {"map", BuildMap, 40, "map: Batch Norm merged: 7"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.Name);
        CRandom random;
        CDnn dnn(random, engine());
        c.Build(dnn, c.Size, true);
        const std::vector<float> expected = RunAndRead(dnn);
        EXPECT_EQ(reportOf(dnn, FromUtf8(c.Name)), std::string("\n") + c.Report + "\n");
        ExpectClose(RunAndRead(dnn), expected, 2e-5F);

        CDnn stored(random, engine());
        const std::string bytes = StoreBytes([&](CArchive& archive) { dnn.Serialize(archive); });
        LoadBytes(bytes, [&](CArchive& archive) { stored.Serialize(archive); });
        const CDnnBlob& input = *CheckCast<CSourceLayer>(dnn.GetLayer("source"))->GetBlob();
        CheckCast<CSourceLayer>(stored.GetLayer("source"))->SetBlob(input.GetCopy());
        ExpectClose(RunAndRead(stored), expected, 2e-5F);
        // The reloaded network has nothing left to change, so the optimizations are not applied
        // twice.
        EXPECT_EQ(reportOf(stored, L""), "\nNo optimizations applied\n");
    }
}

TEST(DnnTools, ReportsEveryKindOfChange)
{
    CRandom random;
    CDnn dnn(random, engine());
    CNetworkBuilder net(dnn, true);
    const std::string pooled = net.MaxPool(net.InvertedResidual(net.Source(8, 8, 4), 4, 1));
    net.Sink(net.Then(normalization(4), pooled, 4));
    // The three normalizations inside the block merge and the one after the pooling cannot.
    // OptimizeNet warns about it, where MergeBatchNormalization without a counter would fail.
    EXPECT_EQ(reportOf(dnn, L"Block"),
        "\nBlock: Batch Norm merged: 3; WARNING! Can't merge Batch Norm: 1; Optimized "
        "MobileNetV2 blocks: 1 residual, 0 non-residual\n");

    CDnn empty(random, engine());
    EXPECT_EQ(reportOf(empty, L"Empty"), "\nEmpty: No optimizations applied\n");
}

} // namespace Testing
