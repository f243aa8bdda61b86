/*
 * Tests the wrapper that keeps a network with its source blobs and fillers, and the helpers that
 * copy batches into blobs and split blobs by channels. One wrapper goes from empty to valid, takes
 * a larger input and is duplicated; the copy then moves to another engine and back. The helpers
 * are checked on small blobs whose values show where each one lands.
 */
#include "DnnSupport.h"
#include "NetworkSupport.h"

namespace Testing {

using namespace Lattix;

namespace {

IMathEngine& engine()
{
    return GetDefaultCpuMathEngine();
}

// A filler that the archive keeps by its class name.
struct CTestFiller : IDnnSourceBlobFiller {
    int Value = 0;

    void Serialize(CArchive& archive) override { archive.Serialize(Value); }
};

// Registered before the tests start and until the program ends.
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
    // Differs from the initial 0, so the check of the copy below can tell a value carried over
    // from a filler just created.
    filler->Value = 17;
    wrapper.SetSourceBlobsFillers({CPtr<IDnnSourceBlobFiller>(filler)});

    // A source blob of another size reshapes the network.
    wrapper.SetSourceBlob(0, CDnnBlob::CreateBlob(engine(), CT_Float, ImageDesc(1, 12, 20, 1)));
    wrapper.GetNet().RunOnce();
    EXPECT_EQ(wrapper.GetSinkLayers()[0]->GetBlob()->GetDesc(), ImageDesc(1, 12, 20, 2));
    // The network has one source, so 1 is already out of range.
    EXPECT_INTERNAL_ERROR(wrapper.SetSourceBlob(1, nullptr));

    CDnnWrapper copy;
    wrapper.DuplicateWrapper(copy);
    ASSERT_TRUE(copy.IsValid());
    EXPECT_EQ(copy.GetSourceBlobs()[0]->GetDesc(), ImageDesc(1, 12, 20, 1));
    ASSERT_EQ(copy.GetSourceBlobsFillers().Size(), 1);
    // The copy needs a filler of its own, or a change to one wrapper would reach the other.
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
    // The engine is declared after the copy and so destroyed before it; nothing of the copy may
    // stay on it.
    EXPECT_EQ(other.Live, 0U);

    CheckCast<CSinkLayer>(wrapper.GetNet().GetLayer("sink"))->Connect(0, "missing");
    EXPECT_FALSE(wrapper.IsValid());
}

TEST(DnnWrapper, BatchBuffersHoldObjectsInARow)
{
    CDnnBatchBuffer buffer(3, CT_Float, 4);
    EXPECT_EQ(buffer.GetData().size(), 12U);
    // Object 2 begins at 2 * 4 = 8, so its value 3 is number 11 of the buffer.
    buffer.GetObjectFloatPtr(2)[3] = 5;
    EXPECT_EQ(buffer.GetData()[11], 5);
    EXPECT_EQ(buffer.GetObjectFloatPtr(1) - buffer.GetObjectFloatPtr(0), 4);
    EXPECT_INTERNAL_ERROR(buffer.GetObjectFloatPtr(3));

    CPtr<CDnnBlob> blob = CDnnBlob::CreateBlob(engine(), CT_Float, ImageDesc(5, 2, 1, 2));
    // The 3 objects of the buffer fill the objects 2 to 4 of 5, so value 11 lands at 2 * 4 + 11 =
    // 19.
    CopyToBlob(buffer, *blob, 2);
    std::vector<float> values(20);
    blob->CopyTo(values);
    EXPECT_EQ(values[19], 5);
    EXPECT_EQ(std::count(values.begin(), values.end(), 0.F), 19);
    // From object 3 on there is room for 2 objects, not 3.
    EXPECT_INTERNAL_ERROR(CopyToBlob(buffer, *blob, 3));
    EXPECT_INTERNAL_ERROR(CopyToBlob(CDnnBatchBuffer(1, CT_Int, 4), *blob));
    // An object of the blob has 2 * 1 * 2 = 4 values, not 3.
    EXPECT_INTERNAL_ERROR(CopyToBlob(CDnnBatchBuffer(1, CT_Float, 3), *blob));
}

TEST(DnnWrapper, BlobsSplitByChannels)
{
    CPtr<CDnnBlob> blob = CDnnBlob::CreateBlob(engine(), CT_Float, ImageDesc(1, 1, 2, 3));
    blob->CopyFrom(std::vector<float>{1, 2, 3, 4, 5, 6});
    const CArray<CPtr<CDnnBlob>> parts{CDnnBlob::CreateBlob(engine(), CT_Float, ImageDesc(1, 1, 2, 1)),
        CDnnBlob::CreateBlob(engine(), CT_Float, ImageDesc(1, 1, 2, 2))};
    // The channels of a pixel lie side by side, so the pixels are 1 2 3 and 4 5 6. The first part
    // takes one value of each and the second the other two.
    blob->SplitByChannels(parts);
    std::vector<float> first(2);
    std::vector<float> second(4);
    parts[0]->CopyTo(first);
    parts[1]->CopyTo(second);
    EXPECT_THAT(first, testing::ElementsAre(1, 4));
    EXPECT_THAT(second, testing::ElementsAre(2, 3, 5, 6));
    // The parts have to cover all the channels, and this one has 1 of 3.
    EXPECT_INTERNAL_ERROR(blob->SplitByChannels({parts[0]}));
}

} // namespace Testing
