#include "DnnSupport.h"
#include "MathEngine/CpuMathEngine.h"
#include "NetworkSupport.h"

#include <Lattix/DnnOptimization.h>

#include <thread>

namespace Testing {

using namespace Lattix;

namespace {

IMathEngine& engine()
{
    return GetDefaultCpuMathEngine();
}

// Copies its input and remembers where its output lay.
class CPassLayer : public CBaseLayer {
public:
    explicit CPassLayer(IMathEngine& engine) : CBaseLayer(engine, "Pass", false) {}

    const float* Output = nullptr;

protected:
    void Reshape() override
    {
        CheckSingleInput();
        outputDescs.Add(inputDescs[0]);
    }
    void RunOnce() override
    {
        Output = outputBlobs[0]->GetData().Address();
        std::copy_n(
            inputBlobs[0]->GetData().Address(), inputBlobs[0]->GetDataSize(), outputBlobs[0]->GetData().Address());
    }
};

// Makes its one pixel as wide as a blob may be, without computing anything.
class CWideLayer : public CBaseLayer {
public:
    explicit CWideLayer(IMathEngine& engine) : CBaseLayer(engine, "Wide", false) {}

protected:
    void Reshape() override
    {
        CBlobDesc output = inputDescs[0];
        output.SetDimSize(BD_Channels, INT_MAX - 1);
        outputDescs.Add(output);
    }
    void RunOnce() override {}
};

// Counts the floats that networks hold in its heap.
class CCountingEngine : public CCpuMathEngine {
public:
    std::size_t Live = 0;

    CFloatHandle HeapAlloc(std::size_t count) override
    {
        const CFloatHandle handle = CCpuMathEngine::HeapAlloc(count);
        sizes[handle.Address()] = count;
        Live += count;
        return handle;
    }
    void HeapFree(CFloatHandle buffer) noexcept override
    {
        Live -= sizes[buffer.Address()];
        sizes.erase(buffer.Address());
        CCpuMathEngine::HeapFree(buffer);
    }

private:
    std::map<const float*, std::size_t> sizes;
};

std::vector<float> runAndRead(CDnn& dnn)
{
    dnn.RunOnce();
    const CDnnBlob& blob = *CheckCast<CSinkLayer>(dnn.GetLayer("sink"))->GetBlob();
    std::vector<float> values(blob.GetDataSize());
    blob.CopyTo(values);
    return values;
}

void setInput(CDnn& dnn, const CBlobDesc& desc, unsigned int seed)
{
    CPtr<CDnnBlob> blob = CDnnBlob::CreateBlob(dnn.GetMathEngine(), CT_Float, desc);
    blob->CopyFrom(RandomValues(desc.BlobSize(), seed));
    CheckCast<CSourceLayer>(dnn.GetLayer("source"))->SetBlob(blob);
}

std::string storeNet(CDnn& dnn)
{
    return StoreBytes([&](CArchive& archive) { dnn.Serialize(archive); });
}

std::string loadNet(const std::string& bytes)
{
    CRandom random;
    CDnn dnn(random, engine());
    return ErrorOf([&] { LoadBytes(bytes, [&](CArchive& archive) { dnn.Serialize(archive); }); });
}

} // namespace

TEST(Dnn, BlobShapesStayWithinAnInt)
{
    CBlobDesc desc;
    EXPECT_INTERNAL_ERROR(desc.SetDimSize(BD_Height, 0));
    desc.SetDimSize(BD_Height, 65536);
    EXPECT_INTERNAL_ERROR(desc.SetDimSize(BD_Width, 32768));
    desc.SetDimSize(BD_Width, 32767);
    EXPECT_EQ(desc.BlobSize(), 65536 * 32767);

    // A stored description that multiplies beyond an int is refused before anything is allocated.
    const CBytes stored = CBytes().Small(0).Small(1).Int(1).Int(1).Int(1).Int(65536).Int(65536).Int(1).Int(1);
    EXPECT_ERROR(BadArchive, FromBytes<CBlobDesc>(stored));
    const CBytes zero = CBytes().Small(0).Small(1).Int(1).Int(1).Int(1).Int(0).Int(5).Int(1).Int(1);
    EXPECT_ERROR(BadArchive, FromBytes<CBlobDesc>(zero));
}

TEST(Dnn, BlobsAreStoredWithTheirShape)
{
    CPtr<CDnnBlob> blob = CDnnBlob::CreateBlob(engine(), CT_Int, ImageDesc(2, 1, 1, 2));
    blob->CopyFrom(std::vector<float>{1, 2, 3, 4});
    const std::string bytes = ToBytes(*blob);
    EXPECT_EQ(bytes,
        CBytes()
            .Small(0)
            .Small(0)
            .Small(2)
            .Int(1)
            .Int(2)
            .Int(1)
            .Int(1)
            .Int(1)
            .Int(1)
            .Int(2)
            .Float(1)
            .Float(2)
            .Float(3)
            .Float(4)
            .Get());
    CDnnBlob loaded(engine());
    LoadBytes(bytes, [&](CArchive& archive) { archive >> loaded; });
    EXPECT_EQ(loaded.GetDesc(), blob->GetDesc());
    std::vector<float> values(4);
    loaded.CopyTo(values);
    EXPECT_THAT(values, testing::ElementsAre(1, 2, 3, 4));
    EXPECT_EQ(loaded.GetDataType(), CT_Int);
    EXPECT_ERROR(
        BadArchive, LoadBytes(bytes.substr(0, bytes.size() - 1), [&](CArchive& archive) { archive >> loaded; }));
}

TEST(Dnn, BrokenStructuresFailAtTheFirstRunAndWhenRead)
{
    struct CCase {
        const char* Name;
        std::function<void(CBaseLayer& first, CBaseLayer& second)> Break;
        bool IsReadable;
    };
    const CCase cases[] = {
        {"a cycle", [](CBaseLayer& first, CBaseLayer& second) { first.Connect(second); }, false},
        {"a missing layer", [](CBaseLayer& first, CBaseLayer&) { first.Connect(0, "nowhere"); }, false},
        {"an unconnected input", [](CBaseLayer& first, CBaseLayer&) { first.Connect(2, "source"); }, false},
        {"a missing output", [](CBaseLayer& first, CBaseLayer& second) { second.Connect(0, first, 1); }, true},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.Name);
        CRandom random;
        CDnn dnn(random, engine());
        CNetworkBuilder builder(dnn, false);
        const std::string first = builder.Then(New<CReLULayer>(engine()), builder.Source(2, 2, 1), 1);
        const std::string second = builder.Then(New<CReLULayer>(engine()), first, 1);
        builder.Sink(second);
        c.Break(*dnn.GetLayer(first.c_str()), *dnn.GetLayer(second.c_str()));
        EXPECT_INTERNAL_ERROR(dnn.RunOnce());
        EXPECT_EQ(loadNet(storeNet(dnn)), c.IsReadable ? "" : BadArchive);
    }
    {
        // Names are handed out as C strings, which a zero character would cut short.
        CRandom random;
        CDnn dnn(random, engine());
        CNetworkBuilder builder(dnn, false);
        auto relu = New<CReLULayer>(engine());
        relu->SetName("ab");
        relu->Connect(0, builder.Source(2, 2, 1).c_str());
        dnn.AddLayer(*relu);
        builder.Sink("ab");
        const std::string stored = storeNet(dnn);
        EXPECT_EQ(loadNet(stored), "");
        const std::string cut = CBytes().String(std::string_view("a\0", 2)).Get();
        EXPECT_EQ(loadNet(ReplacedEverywhere(stored, CBytes().String("ab").Get(), cut)), BadArchive);
    }

    CRandom random;
    CDnn dnn(random, engine());
    auto layer = New<CReLULayer>(engine());
    layer->SetName("twice");
    dnn.AddLayer(*layer);
    auto other = New<CSigmoidLayer>(engine());
    other->SetName("twice");
    EXPECT_INTERNAL_ERROR(dnn.AddLayer(*other));
    EXPECT_INTERNAL_ERROR(dnn.AddLayer(*layer));
}

TEST(Dnn, ParametersAreCheckedWhenSetReadAndRun)
{
    CRandom random;
    CDnn dnn(random, engine());
    CNetworkBuilder builder(dnn, false);
    builder.Sink(builder.Conv(builder.Source(5, 5, 2), 3, 3, 1, ""));
    auto conv = CheckCast<CConvLayer>(dnn.GetLayer("conv1"));
    EXPECT_INTERNAL_ERROR(conv->SetStrideHeight(0));
    EXPECT_INTERNAL_ERROR(conv->SetDilationWidth(0));
    EXPECT_INTERNAL_ERROR(conv->SetPaddingHeight(-1));

    // A stride that the archive gives as 0 is a damaged network.
    conv->SetStrideWidth(0x5A5A5A);
    const std::string stored = storeNet(dnn);
    conv->SetStrideWidth(1);
    EXPECT_EQ(loadNet(stored), "");
    EXPECT_EQ(loadNet(Replaced(stored, CBytes().Int(0x5A5A5A).Get(), CBytes().Int(0).Get())), BadArchive);
    for (std::size_t size = 0; size < stored.size(); size += 7) {
        EXPECT_EQ(loadNet(stored.substr(0, size)), BadArchive) << size;
    }

    // Weights that do not fit the input are found before anything is computed, also after a round trip.
    conv->SetFilterData(RandomArray(3 * 3 * 3 * 3, 1));
    EXPECT_INTERNAL_ERROR(dnn.RunOnce());
    CRandom otherRandom;
    CDnn copy(otherRandom, engine());
    RoundTrip(dnn, copy);
    EXPECT_INTERNAL_ERROR(copy.RunOnce());

    // A filter larger than the padded image has no output.
    conv->SetFilterData(RandomArray(3 * 9 * 9 * 2, 1));
    conv->SetFilterHeight(9);
    conv->SetFilterWidth(9);
    EXPECT_INTERNAL_ERROR(dnn.RunOnce());

    // Paddings and dilations as large as an int, or a padded image of more values than an int counts, even with a
    // stride that would leave one output pixel, are refused before anything is allocated.
    const auto geometry = [&](int padding, int dilation, int stride) {
        conv->SetPaddingHeight(padding);
        conv->SetPaddingWidth(padding);
        conv->SetDilationHeight(dilation);
        conv->SetStrideHeight(stride);
        conv->SetStrideWidth(stride);
    };
    conv->SetFilterData(RandomArray(3 * 3 * 3 * 2, 1));
    conv->SetFilterHeight(3);
    conv->SetFilterWidth(3);
    for (const auto& [padding, dilation, stride] : {std::tuple(INT_MAX, 1, 1), std::tuple(INT_MAX / 2, 1, INT_MAX),
             std::tuple(40000, 1, INT_MAX), std::tuple(0, INT_MAX, 1), std::tuple(INT_MAX / 2, INT_MAX / 2, 1)}) {
        geometry(padding, dilation, stride);
        EXPECT_INTERNAL_ERROR(dnn.RunOnce()) << padding << " " << dilation << " " << stride;
    }
    geometry(1, 2, 2);
    dnn.RunOnce();
    EXPECT_EQ(CheckCast<CSinkLayer>(dnn.GetLayer("sink"))->GetBlob()->GetDesc().Height(), 2);
}

TEST(Dnn, JoinedSizesBeyondAnIntAreRefusedBeforeAnythingIsAllocated)
{
    CRandom random;
    CDnn dnn(random, engine());
    CNetworkBuilder builder(dnn, false);
    const std::string source = builder.Source(1, 1, 1);
    const std::string first = builder.Then(New<CWideLayer>(engine()), source, INT_MAX - 1);
    const std::string second = builder.Then(New<CWideLayer>(engine()), source, INT_MAX - 1);
    for (const CPtr<CBaseLayer>& join :
        {CPtr<CBaseLayer>(New<CConcatChannelsLayer>(engine())), CPtr<CBaseLayer>(New<CConcatObjectLayer>(engine()))}) {
        join->SetName("join");
        join->Connect(0, first.c_str());
        join->Connect(1, second.c_str());
        dnn.AddLayer(*join);
        if (!dnn.HasLayer("sink")) {
            builder.Sink("join");
        }
        EXPECT_INTERNAL_ERROR(dnn.RunOnce()) << join->GetName();
        dnn.DeleteLayer("join");
    }
}

TEST(Dnn, UnknownLayerClassesAreRefused)
{
    CRandom random;
    CDnn dnn(random, engine());
    CNetworkBuilder builder(dnn, false);
    auto pass = New<CPassLayer>(engine());
    builder.Sink(builder.Then(pass, builder.Source(1, 1, 1), 1));
    std::string stored;
    {
        const auto registration = RegisterLayer<CPassLayer>("Testing.Pass");
        stored = storeNet(dnn);
        EXPECT_EQ(loadNet(stored), "");
    }
    EXPECT_EQ(loadNet(stored), BadArchive);
    EXPECT_INTERNAL_ERROR(CreateLayer("Testing.Pass", engine()));
    EXPECT_INTERNAL_ERROR(storeNet(dnn));
}

TEST(Dnn, BlobsAreReusedOnceTheirLastReaderHasRun)
{
    CRandom random;
    CDnn dnn(random, engine());
    CNetworkBuilder builder(dnn, false);
    std::vector<CPtr<CPassLayer>> chain;
    std::string last = builder.Source(4, 4, 2);
    for (int index = 0; index < 4; ++index) {
        chain.push_back(New<CPassLayer>(engine()));
        last = builder.Then(chain.back(), last, 2);
    }
    builder.Sink(last);
    std::vector<float> input = RandomValues(32, 5);
    setInput(dnn, ImageDesc(1, 4, 4, 2), 5);
    const std::vector<float> first = runAndRead(dnn);
    // Two buffers take turns; the last layer's output stays for the sink.
    EXPECT_EQ(chain[0]->Output, chain[2]->Output);
    EXPECT_EQ(chain[1]->Output, chain[3]->Output);
    EXPECT_NE(chain[0]->Output, chain[1]->Output);
    EXPECT_EQ(runAndRead(dnn), first);
}

TEST(Dnn, MemoryDoesNotGrowOverInputSizes)
{
    CCountingEngine counting;
    {
        CRandom random;
        CDnn dnn(random, counting);
        BuildMap(dnn, 16, false);
        setInput(dnn, ImageDesc(1, 32, 32, 1), 1);
        const std::vector<float> expected = runAndRead(dnn);
        const std::size_t live = counting.Live;
        for (int size = 8; size <= 96; size += 4) {
            setInput(dnn, ImageDesc(1, size, size + 8, 1), size);
            EXPECT_EQ(runAndRead(dnn).size(), 2U * size * (size + 8));
        }
        setInput(dnn, ImageDesc(1, 32, 32, 1), 1);
        EXPECT_EQ(runAndRead(dnn), expected);
        EXPECT_EQ(counting.Live, live);
        dnn.CleanUp();
    }
    EXPECT_EQ(counting.Live, 0U);
}

TEST(Dnn, OptimizationFusesLayersAndKeepsTheResults)
{
    struct CCase {
        const char* Name;
        void (*Build)(CDnn&, int, bool);
        int Size;
        CDnnOptimizationReport Expected;
    };
    const CCase cases[] = {
        {"detector", BuildDetector, 64, {7, 0, 0}},
        {"mobile", BuildMobile, 48, {15, 3, 4}},
        {"map", BuildMap, 40, {6, 0, 0}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.Name);
        CRandom random;
        CDnn plain(random, engine());
        c.Build(plain, c.Size, false);
        CDnn optimized(random, engine());
        c.Build(optimized, c.Size, false);
        const int layers = optimized.GetLayerCount();

        EXPECT_EQ(OptimizeDnn(optimized, {}).FusedActivations, 0);
        EXPECT_EQ(optimized.GetLayerCount(), layers);
        const CDnnOptimizationReport report = OptimizeDnn(optimized, {true});
        EXPECT_EQ(report.FusedActivations, c.Expected.FusedActivations);
        EXPECT_EQ(report.MobileNetV2ResidualBlocks, c.Expected.MobileNetV2ResidualBlocks);
        EXPECT_EQ(report.MobileNetV2NonResidualBlocks, c.Expected.MobileNetV2NonResidualBlocks);
        const int blocks = report.MobileNetV2ResidualBlocks + report.MobileNetV2NonResidualBlocks;
        EXPECT_EQ(optimized.GetLayerCount(),
            layers - report.FusedActivations - 2 * blocks - report.MobileNetV2ResidualBlocks);

        const std::vector<float> expected = runAndRead(plain);
        ExpectClose(runAndRead(optimized), expected, 1e-6F);
        // A stored source keeps the shape of its blob, not the values.
        CDnn stored(random, engine());
        RoundTrip(optimized, stored);
        const CDnnBlob& input = *CheckCast<CSourceLayer>(plain.GetLayer("source"))->GetBlob();
        CheckCast<CSourceLayer>(stored.GetLayer("source"))->SetBlob(input.GetCopy());
        ExpectClose(runAndRead(stored), expected, 1e-6F);
        EXPECT_EQ(OptimizeDnn(stored, {true}).FusedActivations, 0);
    }
}

TEST(Dnn, FusedBlocksComputeBandsOfRowsAsTheLayersDid)
{
    // Tall images take several bands, with padding above the first and below the last.
    for (const auto& [height, stride, channels] : {std::tuple(301, 1, 4), {300, 2, 4}, {57, 2, 6}, {2, 1, 4}}) {
        SCOPED_TRACE(testing::Message() << height << " rows, stride " << stride);
        std::vector<float> results[2];
        for (const bool isFused : {false, true}) {
            CRandom random;
            CDnn dnn(random, engine());
            CNetworkBuilder net(dnn, false);
            net.Sink(net.InvertedResidual(net.Source(height, 9, 4), channels, stride));
            setInput(dnn, ImageDesc(2, height, 9, 4), 3);
            const CDnnOptimizationReport report = OptimizeDnn(dnn, {isFused});
            EXPECT_EQ(report.MobileNetV2ResidualBlocks + report.MobileNetV2NonResidualBlocks, isFused ? 1 : 0);
            results[isFused ? 1 : 0] = runAndRead(dnn);
        }
        ExpectClose(results[1], results[0], 1e-6F);
    }
}

TEST(Dnn, OptimizationLeavesSharedOutputsAlone)
{
    CRandom random;
    CDnn dnn(random, engine());
    CNetworkBuilder builder(dnn, false);
    const std::string conv = builder.Conv(builder.Source(4, 4, 1), 2, 3, 1, "");
    builder.Sink(builder.Then(New<CReLULayer>(engine()), conv, 2));
    auto other = New<CSinkLayer>(engine());
    other->SetName("raw");
    other->Connect(0, conv.c_str());
    dnn.AddLayer(*other);
    EXPECT_EQ(OptimizeDnn(dnn, {true}).FusedActivations, 0);
    dnn.RunOnce();
    std::vector<float> raw(32);
    other->GetBlob()->CopyTo(raw);
    EXPECT_TRUE(std::any_of(raw.begin(), raw.end(), [](float value) { return value < 0; }));
}

// A network is read before its weights meet its shapes: the optimization replaces no layer that is still read, even
// through an output that the layer lacks, and builds no block of parts that do not fit, so that what it stores reads
// back.
TEST(Dnn, OptimizationReplacesOnlyWhatItCanReplaceWhole)
{
    {
        CRandom random;
        CDnn dnn(random, engine());
        CNetworkBuilder builder(dnn, false);
        const std::string relu = builder.Conv(builder.Source(4, 4, 1), 2, 3, 1, "relu");
        builder.Sink(relu);
        auto stray = New<CSinkLayer>(engine());
        stray->SetName("stray");
        stray->Connect(0, relu.c_str(), 1);
        dnn.AddLayer(*stray);
        EXPECT_EQ(OptimizeDnn(dnn, {true}).FusedActivations, 0);
        EXPECT_TRUE(dnn.HasLayer(relu.c_str()));
        EXPECT_EQ(loadNet(storeNet(dnn)), "");
    }
    for (const int extra : {-1, 1}) {
        CRandom random;
        CDnn dnn(random, engine());
        CNetworkBuilder builder(dnn, false);
        builder.Sink(builder.InvertedResidual(builder.Source(6, 6, 4), 4, 1));
        CArray<const char*> names;
        dnn.GetLayerList(names);
        for (const char* name : names) {
            if (auto* channelwise = dynamic_cast<CChannelwiseConvLayer*>(dnn.GetLayer(name).Ptr())) {
                const int count = channelwise->GetFilterCount() + extra;
                CArray<float> filter = channelwise->GetFilterData();
                filter.SetSize(9 * count);
                CArray<float> freeTerms = channelwise->GetFreeTermData();
                freeTerms.SetSize(count);
                channelwise->SetFilterCount(count);
                channelwise->SetFilterData(filter);
                channelwise->SetFreeTermData(freeTerms);
            }
        }
        const CDnnOptimizationReport report = OptimizeDnn(dnn, {true});
        EXPECT_EQ(report.MobileNetV2ResidualBlocks + report.MobileNetV2NonResidualBlocks, 0) << extra;
        EXPECT_EQ(loadNet(storeNet(dnn)), "") << extra;
    }
}

TEST(Dnn, NetworksOnOneEngineRunInParallel)
{
    constexpr int threads = 4;
    std::vector<float> expected[threads];
    for (int index = 0; index < threads; ++index) {
        CRandom random;
        CDnn dnn(random, engine());
        BuildMobile(dnn, 32, false);
        setInput(dnn, ImageDesc(1, 32, 32, 1), index);
        expected[index] = runAndRead(dnn);
    }
    std::vector<std::thread> workers;
    std::atomic<int> failures = 0;
    for (int index = 0; index < threads; ++index) {
        workers.emplace_back([&, index] {
            CRandom random;
            CDnn dnn(random, engine());
            BuildMobile(dnn, 32, false);
            OptimizeDnn(dnn, {true});
            for (int round = 0; round < 20; ++round) {
                setInput(dnn, ImageDesc(1, 32 + round % 3 * 8, 32, 1), round % 3 == 0 ? index : 99);
                const std::vector<float> values = runAndRead(dnn);
                failures += round % 3 == 0 && values != expected[index];
                if (index == 0) {
                    engine().CleanUp();
                }
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(failures, 0);
}

} // namespace Testing

namespace Testing {

using namespace Lattix;

namespace {

// A filler that the archive keeps by its class name.
struct CTestFiller : IDnnSourceBlobFiller {
    int Value = 0;

    void Serialize(CArchive& archive) override { archive.Serialize(Value); }
};

const auto fillerRegistration = RegisterClass<CTestFiller>(L"Testing.Filler");

} // namespace

TEST(DnnWrapper, HoldsSourcesFillersAndSinks)
{
    CDnnWrapper wrapper;
    EXPECT_FALSE(wrapper.IsValid());
    BuildMap(wrapper.GetNet(), 8, false);
    ASSERT_TRUE(wrapper.IsValid());
    ASSERT_EQ(wrapper.GetSourceLayers().Size(), 1);
    EXPECT_STREQ(wrapper.GetSourceLayers()[0]->GetName(), "source");
    ASSERT_EQ(wrapper.GetSinkLayers().Size(), 1);
    auto filler = New<CTestFiller>();
    filler->Value = 17;
    wrapper.SetSourceBlobsFillers({CPtr<IDnnSourceBlobFiller>(filler)});

    // A source blob of another size reshapes the network.
    wrapper.SetSourceBlob(0, CDnnBlob::CreateBlob(engine(), CT_Float, ImageDesc(1, 12, 20, 1)));
    wrapper.GetNet().RunOnce();
    EXPECT_EQ(wrapper.GetSinkLayers()[0]->GetBlob()->GetDesc(), ImageDesc(1, 12, 20, 2));
    EXPECT_INTERNAL_ERROR(wrapper.SetSourceBlob(1, nullptr));

    CDnnWrapper copy;
    wrapper.DuplicateWrapper(copy);
    ASSERT_TRUE(copy.IsValid());
    EXPECT_EQ(copy.GetSourceBlobs()[0]->GetDesc(), ImageDesc(1, 12, 20, 1));
    ASSERT_EQ(copy.GetSourceBlobsFillers().Size(), 1);
    EXPECT_NE(copy.GetSourceBlobsFillers()[0].Ptr(), filler.Ptr());
    EXPECT_EQ(CheckCast<CTestFiller>(copy.GetSourceBlobsFillers()[0])->Value, 17);
    EXPECT_EQ(copy.GetNet().GetLayerCount(), wrapper.GetNet().GetLayerCount());

    // Another engine receives a copy of the network.
    CCountingEngine other;
    copy.SetMathEngine(other);
    EXPECT_EQ(&copy.GetMathEngine(), &other);
    EXPECT_EQ(&copy.GetSourceBlobs()[0]->GetMathEngine(), &other);
    copy.GetNet().RunOnce();
    EXPECT_GT(other.Live, 0U);
    copy.SetMathEngine(engine());
    EXPECT_EQ(other.Live, 0U);

    CheckCast<CSinkLayer>(wrapper.GetNet().GetLayer("sink"))->Connect(0, "missing");
    EXPECT_FALSE(wrapper.IsValid());
}

TEST(DnnWrapper, BatchBuffersHoldObjectsInARow)
{
    CDnnBatchBuffer buffer(3, CT_Float, 4);
    EXPECT_EQ(buffer.GetData().size(), 12U);
    buffer.GetObjectFloatPtr(2)[3] = 5;
    EXPECT_EQ(buffer.GetData()[11], 5);
    EXPECT_EQ(buffer.GetObjectFloatPtr(1) - buffer.GetObjectFloatPtr(0), 4);
    EXPECT_INTERNAL_ERROR(buffer.GetObjectFloatPtr(3));

    CPtr<CDnnBlob> blob = CDnnBlob::CreateBlob(engine(), CT_Float, ImageDesc(5, 2, 1, 2));
    CopyToBlob(buffer, *blob, 2);
    std::vector<float> values(20);
    blob->CopyTo(values);
    EXPECT_EQ(values[19], 5);
    EXPECT_EQ(std::count(values.begin(), values.end(), 0.F), 19);
    EXPECT_INTERNAL_ERROR(CopyToBlob(buffer, *blob, 3));
    EXPECT_INTERNAL_ERROR(CopyToBlob(CDnnBatchBuffer(1, CT_Int, 4), *blob));
    EXPECT_INTERNAL_ERROR(CopyToBlob(CDnnBatchBuffer(1, CT_Float, 3), *blob));
}

TEST(DnnWrapper, BlobsSplitByChannels)
{
    CPtr<CDnnBlob> blob = CDnnBlob::CreateBlob(engine(), CT_Float, ImageDesc(1, 1, 2, 3));
    blob->CopyFrom(std::vector<float>{1, 2, 3, 4, 5, 6});
    const CArray<CPtr<CDnnBlob>> parts{CDnnBlob::CreateBlob(engine(), CT_Float, ImageDesc(1, 1, 2, 1)),
        CDnnBlob::CreateBlob(engine(), CT_Float, ImageDesc(1, 1, 2, 2))};
    blob->SplitByChannels(parts);
    std::vector<float> first(2);
    std::vector<float> second(4);
    parts[0]->CopyTo(first);
    parts[1]->CopyTo(second);
    EXPECT_THAT(first, testing::ElementsAre(1, 4));
    EXPECT_THAT(second, testing::ElementsAre(2, 3, 5, 6));
    EXPECT_INTERNAL_ERROR(blob->SplitByChannels({parts[0]}));
}

} // namespace Testing
