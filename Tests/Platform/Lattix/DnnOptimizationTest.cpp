/*
 * Compares networks run as built with the same networks after OptimizeDnn, by their outputs, the
 * counts in the report and the number of layers that stay. The networks come from the shared
 * builders, read random values through a source and give their results through RunAndRead. The
 * first two tests expect layers to be fused without a change in the results. The last two set up
 * networks in which a fusion would break another reader or join parts that do not fit, and expect
 * it to be declined.
 */
#include "DnnSupport.h"
#include "NetworkSupport.h"

#include <Lattix/DnnOptimization.h>

namespace Testing {

using namespace Lattix;

namespace {

IMathEngine& engine()
{
    return GetDefaultCpuMathEngine();
}

} // namespace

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

        // Default options fuse nothing, so the network is still as built when the next call
        // optimizes it for real.
        EXPECT_EQ(OptimizeDnn(optimized, {}).FusedActivations, 0);
        EXPECT_EQ(optimized.GetLayerCount(), layers);
        const CDnnOptimizationReport report = OptimizeDnn(optimized, {true});
        EXPECT_EQ(report.FusedActivations, c.Expected.FusedActivations);
        EXPECT_EQ(report.MobileNetV2ResidualBlocks, c.Expected.MobileNetV2ResidualBlocks);
        EXPECT_EQ(report.MobileNetV2NonResidualBlocks, c.Expected.MobileNetV2NonResidualBlocks);
        const int blocks = report.MobileNetV2ResidualBlocks + report.MobileNetV2NonResidualBlocks;
        // A fused activation takes one layer away, a block a net two, and a residual block one
        // more, for the addition that it takes in. Two blocks of which one is residual thus leave
        // 2 * 2 + 1 = 5 layers fewer.
        EXPECT_EQ(optimized.GetLayerCount(),
            layers - report.FusedActivations - 2 * blocks - report.MobileNetV2ResidualBlocks);

        const std::vector<float> expected = RunAndRead(plain);
        ExpectClose(RunAndRead(optimized), expected, 1e-6F);
        // A stored source keeps the shape of its blob, not the values.
        CDnn stored(random, engine());
        RoundTrip(optimized, stored);
        const CDnnBlob& input = *CheckCast<CSourceLayer>(plain.GetLayer("source"))->GetBlob();
        CheckCast<CSourceLayer>(stored.GetLayer("source"))->SetBlob(input.GetCopy());
        ExpectClose(RunAndRead(stored), expected, 1e-6F);
        // The fused form survives the archive, so a second pass over the loaded network finds
        // nothing left to fuse.
        EXPECT_EQ(OptimizeDnn(stored, {true}).FusedActivations, 0);
    }
}

// The separate layers are the reference for the block. Where a block can add its input to its
// output, with stride 1 and 4 channels, the padding equals the dilation, since the sum needs equal
// heights: a filter of 3 rows gives 301 + 2 * 3 - 2 * 3 = 301 rows.
TEST(Dnn, FusedBlocksComputeBandsOfRowsAsTheLayersDid)
{
    // Tall images take several bands, with padding above the first and below the last; padding taller than a band
    // makes whole bands of padding. A dilated filter reads rows further apart; over wide rows, whose bands are one row
    // each, a tall dilation would give every band far more rows than its windows read.
    for (const auto& [height, width, stride, channels, padding, dilation] : {std::tuple(301, 9, 1, 4, 1, 1),
             {300, 9, 2, 4, 1, 1}, {57, 9, 2, 6, 1, 1}, {2, 9, 1, 4, 1, 1}, {4, 9, 1, 6, 200, 1}, {5, 9, 2, 6, 333, 1},
             {301, 9, 1, 4, 3, 3}, {40, 1400, 1, 4, 30, 30}, {30, 1400, 2, 6, 50, 40}}) {
        SCOPED_TRACE(testing::Message() << height << " x " << width << ", stride " << stride << ", padding " << padding
                                        << ", dilation " << dilation);
        std::vector<float> results[2];
        for (const bool isFused : {false, true}) {
            CRandom random;
            CDnn dnn(random, engine());
            CNetworkBuilder net(dnn, false);
            net.Sink(net.InvertedResidual(net.Source(height, width, 4), channels, stride));
            CArray<const char*> names;
            dnn.GetLayerList(names);
            for (const char* name : names) {
                // The builder takes no padding or dilation, so both are set on the finished
                // channelwise layer. That has to come before OptimizeDnn, after which the fused
                // network no longer has this layer.
                if (auto* channelwise = dynamic_cast<CChannelwiseConvLayer*>(dnn.GetLayer(name).Ptr())) {
                    channelwise->SetPaddingHeight(padding);
                    channelwise->SetDilationHeight(dilation);
                }
            }
            // Both passes use the seed 3 and so the same input. Two objects show that the bands
            // start afresh for the second one.
            SetRandomSource(dnn, ImageDesc(2, height, width, 4), 3);
            const CDnnOptimizationReport report = OptimizeDnn(dnn, {isFused});
            // The geometry decides which kind of block comes out, so just the sum of both counts
            // is fixed.
            EXPECT_EQ(report.MobileNetV2ResidualBlocks + report.MobileNetV2NonResidualBlocks, isFused ? 1 : 0);
            results[isFused ? 1 : 0] = RunAndRead(dnn);
        }
        ExpectClose(results[1], results[0], 1e-6F);
    }
}

// The convolution has two readers, the ReLU and the sink "raw". Fusing the ReLU into it would hand
// activated values to "raw" as well.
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
    // One object of 4 x 4 pixels with 2 channels makes 32 values.
    std::vector<float> raw(32);
    other->GetBlob()->CopyTo(raw);
    // A ReLU lets no value below zero through, so one negative value proves that "raw" reads the
    // convolution itself.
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
        // The sink asks for output 1 of a ReLU that has just output 0. Were the ReLU fused away,
        // the sink would name a layer that is gone, and the stored network would be refused when
        // read.
        stray->Connect(0, relu.c_str(), 1);
        dnn.AddLayer(*stray);
        EXPECT_EQ(OptimizeDnn(dnn, {true}).FusedActivations, 0);
        EXPECT_TRUE(dnn.HasLayer(relu.c_str()));
        EXPECT_EQ(LoadNetError(StoreNet(dnn)), "");
    }
    // One filter too few, then one too many for the layers around it. Filters and free terms are
    // resized along with the count, so the layer agrees with itself and only the fit to its
    // neighbours is broken.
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
                // Each filter has 3 x 3 values, as a channelwise filter covers a single channel.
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
        EXPECT_EQ(LoadNetError(StoreNet(dnn)), "") << extra;
    }
}

} // namespace Testing
