/*
 * Tests networks as a whole: limits of shapes and parameters, the archive form, the reuse of
 * memory, parallel runs and the lists of sources and sinks. Small networks are built layer by
 * layer and then run, stored or damaged; misuse in code is expected to end in an internal error
 * and damaged bytes in BadArchive. Two layers defined here act as probes, one showing which buffer
 * it wrote to and one claiming a huge shape. Where memory matters, a counting engine tells how
 * many floats are held, or a failing manager cuts off one allocation after another.
 */
#include "DnnSupport.h"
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

    // Good for comparing addresses only: once the readers of the output have run, the network may
    // give the buffer to another layer.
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
        // The shape is legal by itself, as 2147483646 values still fit an int. It takes a second
        // such input to go beyond.
        output.SetDimSize(BD_Channels, INT_MAX - 1);
        outputDescs.Add(output);
    }
    // Empty because the networks with this layer are expected to fail before any layer runs.
    void RunOnce() override {}
};

// The names of the layers of that kind, found the plain way: by name, one by one, in the order of the list.
template<class Layer>
std::vector<std::string> namesOfKind(const CDnn& dnn)
{
    CArray<const char*> names;
    dnn.GetLayerList(names);
    std::vector<std::string> found;
    for (const char* name : names) {
        if (dynamic_cast<Layer*>(dnn.GetLayer(name).Ptr()) != nullptr) {
            found.emplace_back(name);
        }
    }
    return found;
}

// Keeps the order of the list, so a comparison with namesOfKind checks the order as well as the
// members.
template<class Layer>
std::vector<std::string> namesOf(const CArray<Layer*>& layers)
{
    std::vector<std::string> names;
    for (const Layer* layer : layers) {
        names.emplace_back(layer->GetName());
    }
    return names;
}

// Lets the error of AddLayer through, for example for a name already taken; the pointer then
// releases the new layer. The input is given by name and connected before the layer joins.
template<class Layer>
CPtr<Layer> addLayer(CDnn& dnn, const char* name, const char* input = nullptr)
{
    auto layer = New<Layer>(dnn.GetMathEngine());
    layer->SetName(name);
    if (input != nullptr) {
        layer->Connect(0, input);
    }
    dnn.AddLayer(*layer);
    return layer;
}

void addSource(CDnn& dnn, const char* name)
{
    addLayer<CSourceLayer>(dnn, name)->SetBlob(
        CDnnBlob::CreateBlob(dnn.GetMathEngine(), CT_Float, ImageDesc(1, 2, 2, 1)));
}

} // namespace

TEST(Dnn, BlobShapesStayWithinAnInt)
{
    CBlobDesc desc;
    EXPECT_INTERNAL_ERROR(desc.SetDimSize(BD_Height, 0));
    desc.SetDimSize(BD_Height, 65536);
    // 65536 * 32768 is 2^31, one more than an int holds, while 65536 * 32767 = 2147418112 still
    // fits.
    EXPECT_INTERNAL_ERROR(desc.SetDimSize(BD_Width, 32768));
    desc.SetDimSize(BD_Width, 32767);
    EXPECT_EQ(desc.BlobSize(), 65536 * 32767);

    // A stored description that multiplies beyond an int is refused before anything is allocated.
    const CBytes stored = CBytes().Small(0).Small(1).Int(1).Int(1).Int(1).Int(65536).Int(65536).Int(1).Int(1);
    // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits, so a check of the wrapped product would
    // not notice the excess.
    EXPECT_ERROR(BadArchive, FromBytes<CBlobDesc>(stored));
    // A dimension of 0 is refused here as in SetDimSize above, but as a damaged archive instead of
    // an internal error.
    const CBytes zero = CBytes().Small(0).Small(1).Int(1).Int(1).Int(1).Int(0).Int(5).Int(1).Int(1);
    EXPECT_ERROR(BadArchive, FromBytes<CBlobDesc>(zero));
}

TEST(Dnn, BlobsAreStoredWithTheirShape)
{
    CPtr<CDnnBlob> blob = CDnnBlob::CreateBlob(engine(), CT_Int, ImageDesc(2, 1, 1, 2));
    blob->CopyFrom(std::vector<float>{1, 2, 3, 4});
    const std::string bytes = ToBytes(*blob);
    // The seven dimensions come before the values, with the 2 objects in the second place and the
    // 2 channels in the last. The values are stored as floats although the blob holds ints, so the
    // type has to be restored on its own.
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
    // One byte less leaves the last value incomplete, which has to be an error and not a blob
    // filled in part.
    EXPECT_ERROR(
        BadArchive, LoadBytes(bytes.substr(0, bytes.size() - 1), [&](CArchive& archive) { archive >> loaded; }));
}

TEST(Dnn, BrokenStructuresFailAtTheFirstRunAndWhenRead)
{
    struct CCase {
        const char* Name;
        std::function<void(CBaseLayer& first, CBaseLayer& second)> Break;
        // Whether reading accepts the structure. Names, gaps between inputs and cycles show in the
        // connections alone, but a missing output shows only at a run.
        bool IsReadable;
    };
    // The first layer already reads the source through input 0, so connecting its input 2 leaves
    // input 1 open. The second reads the first, so connecting the first to the second closes a
    // cycle.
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
        // Storing does not refuse a broken network; the refusal is left to the reader.
        EXPECT_EQ(LoadNetError(StoreNet(dnn)), c.IsReadable ? "" : BadArchive);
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
        const std::string stored = StoreNet(dnn);
        EXPECT_EQ(LoadNetError(stored), "");
        // The new name is as long as the old one, so the layout of the archive stays intact and
        // the zero character is the only damage. Replacing it everywhere renames the layer and the
        // connection of the sink alike, so no missing layer can be the cause of the error.
        const std::string cut = CBytes().String(std::string_view("a\0", 2)).Get();
        EXPECT_EQ(LoadNetError(ReplacedEverywhere(stored, CBytes().String("ab").Get(), cut)), BadArchive);
    }

    CRandom random;
    CDnn dnn(random, engine());
    auto layer = New<CReLULayer>(engine());
    layer->SetName("twice");
    dnn.AddLayer(*layer);
    auto other = New<CSigmoidLayer>(engine());
    other->SetName("twice");
    EXPECT_INTERNAL_ERROR(dnn.AddLayer(*other));
    // The same layer is refused a second time too, not just another one of its name.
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
    const std::string stored = StoreNet(dnn);
    conv->SetStrideWidth(1);
    // The marker itself reads without an error, so the refusal that follows is due to the 0.
    EXPECT_EQ(LoadNetError(stored), "");
    EXPECT_EQ(LoadNetError(Replaced(stored, CBytes().Int(0x5A5A5A).Get(), CBytes().Int(0).Get())), BadArchive);
    // Cuts the archive at every seventh byte, beginning with no bytes at all. An odd step makes
    // the cuts fall at different places within the four bytes of an int.
    for (std::size_t size = 0; size < stored.size(); size += 7) {
        EXPECT_EQ(LoadNetError(stored.substr(0, size)), BadArchive) << size;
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
    // Weights and filter fit each other again, so that in the loop the geometry alone can make a
    // run fail.
    conv->SetFilterData(RandomArray(3 * 3 * 3 * 2, 1));
    conv->SetFilterHeight(3);
    conv->SetFilterWidth(3);
    // With a padding of INT_MAX / 2 the height is already 5 + 2 * 1073741823 = 2147483651, beyond
    // an int. With 40000 each side is just 80005, but the image would have about 6.4 billion
    // values.
    for (const auto& [padding, dilation, stride] : {std::tuple(INT_MAX, 1, 1), std::tuple(INT_MAX / 2, 1, INT_MAX),
             std::tuple(40000, 1, INT_MAX), std::tuple(0, INT_MAX, 1), std::tuple(INT_MAX / 2, INT_MAX / 2, 1)}) {
        geometry(padding, dilation, stride);
        EXPECT_INTERNAL_ERROR(dnn.RunOnce()) << padding << " " << dilation << " " << stride;
    }
    geometry(1, 2, 2);
    dnn.RunOnce();
    // A dilation of 2 spreads the 3 rows of the filter over 5, and the padded image has 5 + 2 * 1
    // = 7 rows, so a stride of 2 gives (7 - 5) / 2 + 1 = 2. The refused runs before have left the
    // network usable.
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
    // One layer joins along the channels and the other along the objects; both ways the total is 2
    // * 2147483646 = 4294967292 values.
    for (const CPtr<CBaseLayer>& join :
        {CPtr<CBaseLayer>(New<CConcatChannelsLayer>(engine())), CPtr<CBaseLayer>(New<CConcatObjectLayer>(engine()))}) {
        join->SetName("join");
        join->Connect(0, first.c_str());
        join->Connect(1, second.c_str());
        dnn.AddLayer(*join);
        // The sink reads "join" by name, so it is added once and then serves the second layer of
        // that name too.
        if (!dnn.HasLayer("sink")) {
            builder.Sink("join");
        }
        EXPECT_INTERNAL_ERROR(dnn.RunOnce()) << join->GetName();
        // Frees the name for the next layer, as a name can be taken only once.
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
        // The class can be stored and read for as long as this object lives. The end of the scope
        // takes the registration back, so the very bytes that could be read inside are refused
        // after it.
        const auto registration = RegisterLayer<CPassLayer>("Testing.Pass");
        stored = StoreNet(dnn);
        EXPECT_EQ(LoadNetError(stored), "");
    }
    EXPECT_EQ(LoadNetError(stored), BadArchive);
    EXPECT_INTERNAL_ERROR(CreateLayer("Testing.Pass", engine()));
    // Storing needs the registered name as well, so it fails along with reading and creating.
    EXPECT_INTERNAL_ERROR(StoreNet(dnn));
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
    SetRandomSource(dnn, ImageDesc(1, 4, 4, 2), 5);
    const std::vector<float> first = RunAndRead(dnn);
    // Two buffers take turns; the last layer's output stays for the sink.
    EXPECT_EQ(chain[0]->Output, chain[2]->Output);
    // The output of the second layer is free once the third has read it, so the fourth can write
    // there.
    EXPECT_EQ(chain[1]->Output, chain[3]->Output);
    // Neighbours may not share a buffer, since a layer reads the one while it writes the other.
    EXPECT_NE(chain[0]->Output, chain[1]->Output);
    // The second run writes over buffers still filled by the first and must not pick up anything
    // from them.
    EXPECT_EQ(RunAndRead(dnn), first);
}

// The map's last 3 x 3 convolutions read the upsamplings before them as they copy their bands, the last one runs the
// 1 x 1 convolution after it on each band, and the first two pool their bands, so that neither the upsampled images
// nor those outputs are made whole. The layers in turn are the oracle, which run so where a sink reads what lies
// between them: the same values to the bit, over two objects, in more memory.
TEST(Dnn, ConvolutionsTakeTheUpsamplingBeforeAndThe1x1ConvolutionOrPoolingAfterThem)
{
    const auto run = [](bool isProbed, std::size_t& live) {
        // Declared before the network and so destroyed after it, as the network gives its blobs
        // back to this engine.
        CCountingEngine counting;
        CRandom random;
        CDnn dnn(random, counting);
        BuildMap(dnn, 16, false);
        OptimizeDnn(dnn, {true});
        // An added sink reads an output that would otherwise not be made whole, which forces the
        // layers to run in turn.
        if (isProbed) {
            std::vector<std::string> probed = namesOfKind<CUpsampling2DLayer>(dnn);
            for (const std::string& name : namesOfKind<CMaxPoolingLayer>(dnn)) {
                // A pooling is run by the convolution before it, so the output that vanishes is
                // the input of the pooling. The same holds for a 1 x 1 convolution.
                probed.emplace_back(dnn.GetLayer(name.c_str())->GetInputName(0));
            }
            for (const std::string& name : namesOfKind<CConvLayer>(dnn)) {
                if (CheckCast<CConvLayer>(dnn.GetLayer(name.c_str()))->GetFilterHeight() == 1) {
                    probed.emplace_back(dnn.GetLayer(name.c_str())->GetInputName(0));
                }
            }
            // Two upsamplings, the inputs of two poolings and the input of one 1 x 1 convolution.
            // Another count would mean that the probes no longer match the map.
            EXPECT_EQ(probed.size(), 5U);
            for (const std::string& name : probed) {
                auto sink = New<CSinkLayer>(dnn.GetMathEngine());
                sink->SetName(("probe of " + name).c_str());
                sink->Connect(0, name.c_str());
                dnn.AddLayer(*sink);
            }
        }
        SetRandomSource(dnn, ImageDesc(2, 26, 21, 1), 3);
        std::vector<float> values = RunAndRead(dnn);
        // Read before CleanUp, while the network still holds the memory of its run.
        live = counting.Live;
        dnn.CleanUp();
        return values;
    };
    std::size_t fused = 0;
    std::size_t inTurn = 0;
    const std::vector<float> values = run(false, fused);
    // Each pooling halves and rounds down, and each upsampling doubles: 26 rows become 13, 6, 12
    // and 24, and 21 columns become 10, 5, 10 and 20. That is for 2 objects and 2 output channels.
    EXPECT_EQ(values.size(), 2U * 24 * 20 * 2);
    EXPECT_EQ(values, run(true, inTurn));
    EXPECT_LT(fused, inTurn);
}

TEST(Dnn, MemoryDoesNotGrowOverInputSizes)
{
    CCountingEngine counting;
    {
        CRandom random;
        CDnn dnn(random, counting);
        BuildMap(dnn, 16, false);
        SetRandomSource(dnn, ImageDesc(1, 32, 32, 1), 1);
        const std::vector<float> expected = RunAndRead(dnn);
        const std::size_t live = counting.Live;
        // Goes through sizes below and above the first one, so that buffers have to shrink as well
        // as grow.
        for (int size = 8; size <= 96; size += 4) {
            SetRandomSource(dnn, ImageDesc(1, size, size + 8, 1), size);
            // Both sides are multiples of 4, so two halvings lose nothing and the output is as
            // large as the input, with 2 channels.
            EXPECT_EQ(RunAndRead(dnn).size(), 2U * size * (size + 8));
        }
        SetRandomSource(dnn, ImageDesc(1, 32, 32, 1), 1);
        EXPECT_EQ(RunAndRead(dnn), expected);
        // Back at the first size the count has to be equal, not just close: a buffer kept from a
        // larger size would show here.
        EXPECT_EQ(counting.Live, live);
        dnn.CleanUp();
    }
    EXPECT_EQ(counting.Live, 0U);
}

TEST(Dnn, NetworksOnOneEngineRunInParallel)
{
    constexpr int threads = 4;
    std::vector<float> expected[threads];
    // The expected values come from networks without fusion, run one after another. The workers
    // fuse theirs and are compared with !=, so the results have to agree to the bit.
    for (int index = 0; index < threads; ++index) {
        CRandom random;
        CDnn dnn(random, engine());
        BuildMobile(dnn, 32, false);
        SetRandomSource(dnn, ImageDesc(1, 32, 32, 1), index);
        expected[index] = RunAndRead(dnn);
    }
    std::vector<std::thread> workers;
    std::atomic<int> failures = 0;
    for (int index = 0; index < threads; ++index) {
        // The index is captured by value because the loop goes on changing it while the workers
        // run.
        workers.emplace_back([&, index] {
            CRandom random;
            CDnn dnn(random, engine());
            BuildMobile(dnn, 32, false);
            OptimizeDnn(dnn, {true});
            for (int round = 0; round < 20; ++round) {
                // The height goes through 32, 40 and 48, so the network reshapes at each round.
                // Only the rounds at 32 have an expected result; the others use the seed 99 and
                // are not compared.
                SetRandomSource(dnn, ImageDesc(1, 32 + round % 3 * 8, 32, 1), round % 3 == 0 ? index : 99);
                const std::vector<float> values = RunAndRead(dnn);
                failures += round % 3 == 0 && values != expected[index];
                if (index == 0) {
                    // The engine is shared, so this cleans up while other workers may be
                    // computing, and must not take away memory that they use.
                    engine().CleanUp();
                }
            }
        });
    }
    for (std::thread& worker : workers) {
        // The workers refer to local variables of this test, so they have to end before the count
        // is read and the variables go.
        worker.join();
    }
    EXPECT_EQ(failures, 0);
}

TEST(Dnn, SourcesAndSinksFollowTheLayersThatJoinAndLeave)
{
    CRandom random;
    CDnn dnn(random, engine());
    // Checks the lists twice: against the names given, and against a plain search through all
    // layers, which has to find them in the same order.
    const auto expectKinds = [](const CDnn& net, const std::vector<std::string>& sources,
                                 const std::vector<std::string>& sinks) {
        EXPECT_EQ(namesOf(net.GetSourceLayers()), sources);
        EXPECT_EQ(namesOf(net.GetSinkLayers()), sinks);
        EXPECT_EQ(namesOf(net.GetSourceLayers()), namesOfKind<CSourceLayer>(net));
        EXPECT_EQ(namesOf(net.GetSinkLayers()), namesOfKind<CSinkLayer>(net));
    };
    // "b" joins before "a", so the expected lists tell the order of joining from that of the
    // alphabet.
    addSource(dnn, "b");
    addLayer<CPassLayer>(dnn, "pass", "b");
    addSource(dnn, "a");
    addLayer<CSinkLayer>(dnn, "out2", "a");
    addLayer<CSinkLayer>(dnn, "out1", "pass");
    expectKinds(dnn, {"b", "a"}, {"out2", "out1"});
    // A layer that is refused joins no list.
    EXPECT_INTERNAL_ERROR(addLayer<CSourceLayer>(dnn, "a"));
    expectKinds(dnn, {"b", "a"}, {"out2", "out1"});

    dnn.DeleteLayer("out1");
    dnn.DeleteLayer("pass");
    // A new sink goes to the end of the list and does not take the place of the deleted "out1".
    addLayer<CSinkLayer>(dnn, "out3", "b");
    expectKinds(dnn, {"b", "a"}, {"out2", "out3"});

    CRandom loadedRandom;
    CDnn loaded(loadedRandom, engine());
    // Loading replaces the layers that the network had, so this source has to vanish from the list
    // too.
    addSource(loaded, "stale");
    LoadBytes(StoreBytes([&](CArchive& archive) { dnn.Serialize(archive); }),
        [&](CArchive& archive) { loaded.Serialize(archive); });
    expectKinds(loaded, {"b", "a"}, {"out2", "out3"});

    dnn.DeleteLayer("b");
    expectKinds(dnn, {"a"}, {"out2", "out3"});
    dnn.DeleteAllLayers();
    expectKinds(dnn, {}, {});
}

// Memory that runs out while a layer joins leaves it in no list, until a join succeeds.
TEST(Dnn, ALayerJoinsEveryListOfItsKindOrNone)
{
    // Each round lets one more allocation succeed before the failure. The loop ends in the first
    // round in which the layer joins without reaching the failing one.
    for (int failing = 0;; ++failing) {
        // What the network allocates under the manager goes back to it when the network goes.
        CFailingManager manager;
        manager.FailingAllocation = failing;
        CRandom random;
        CDnn dnn(random, engine());
        addSource(dnn, "a");
        addLayer<CSinkLayer>(dnn, "out", "a");
        // Made before the manager is switched, so that only the allocations of the joining itself
        // can fail.
        auto source = New<CSourceLayer>(engine());
        source->SetName("b");
        bool isThrown = false;
        {
            // The inner scope ends the switch before the checks, whose own allocations must not
            // fail.
            const CMemoryManagerSwitcher switcher(&manager);
            try {
                dnn.AddLayer(*source);
            } catch (const std::bad_alloc&) {
                isThrown = true;
            }
        }
        ASSERT_EQ(dnn.HasLayer("b"), !isThrown) << "failing at the allocation " << failing;
        EXPECT_EQ(namesOf(dnn.GetSourceLayers()), namesOfKind<CSourceLayer>(dnn)) << failing;
        // A layer that did not join must not keep a pointer to the network, or it would take
        // itself for a member.
        EXPECT_EQ(source->GetDnn(), isThrown ? nullptr : &dnn);
        if (!isThrown) {
            // Success in the very first round would mean that joining allocates nothing and that
            // no failure was tested.
            EXPECT_GT(failing, 0);
            break;
        }
    }
}

} // namespace Testing
