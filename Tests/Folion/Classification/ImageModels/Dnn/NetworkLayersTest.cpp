/*
 * Runs the layers that turn predictions into binary values, images and logits, each inside a small
 * network held by CLayerBench. A test creates a layer by its registered name, adds inputs shaped
 * by objects() and compares the result of Run() with expected values. The two layers that take
 * settings must be initialized before they are run or stored, and the tests check this as well.
 * Both are also stored with their network and loaded into a new one.
 */
#include "Dnn/CustomLayers.h"
#include "Dnn/SplitModelPredictionsBinarizationLayer.h"
#include "LayerBench.h"
#include "TestSupport.h"

namespace Testing {

using namespace Lattix;
using Folion::CBinarizeSplitModelPredictionsLayer;

namespace {

IMathEngine& engine()
{
    return GetDefaultCpuMathEngine();
}

CBlobDesc objects(int count, int size)
{
    CBlobDesc desc;
    desc.SetDimSize(BD_BatchWidth, count);
    desc.SetDimSize(BD_Channels, size);
    return desc;
}

CPtr<CBinarizeSplitModelPredictionsLayer> binarizer(const wchar_t* lambda)
{
    auto layer = CheckCast<CBinarizeSplitModelPredictionsLayer>(
        CreateLayer("Folion.BinarizeSplitModelPredictionsLayer", engine()));
    // The parameter is filed under the layer name, Params and Lambda, and InitializeFromSettings
    // gets the same name. SetName gives the layer that name in the network too, where GetLayer
    // finds it after loading.
    CDnnSettingsReader settings;
    settings.SetNetworkLayerParam(L"cut", L"Params", L"Lambda", lambda);
    layer->SetName("cut");
    layer->InitializeFromSettings(L"cut", settings);
    return layer;
}

} // namespace

TEST(NetworkLayers, BinarizationTakesLambdaFromSettings)
{
    // Lambda is kept as an integer in steps of 1/1024: 0.25 * 1024 = 256. Infinity and products
    // too large for an int end at INT_MAX.
    EXPECT_EQ(binarizer(L"0.25")->Lambda(), 256);
    EXPECT_EQ(binarizer(L"+inf")->Lambda(), INT_MAX);
    EXPECT_EQ(binarizer(L"3e9")->Lambda(), INT_MAX);
    // Negative numbers are read and then refused by a check of their own, while the texts below
    // already fail as text. So +inf is a value, but 1e999, too large for a double, is not.
    EXPECT_ERROR("InternalError SplitModelPredictionsBinarizationLayer 90", binarizer(L"-inf"));
    EXPECT_ERROR("InternalError SplitModelPredictionsBinarizationLayer 90", binarizer(L"-0.1"));
    for (const wchar_t* text : {L"much", L"nan", L"1e999", L""}) {
        EXPECT_ERROR("ERR_INVALID_STRING_VALUE", binarizer(text)) << ToUtf8(text);
    }
    // Lambda has no default: settings without it are an error.
    CPtr<CBaseLayer> layer = CreateLayer("Folion.BinarizeSplitModelPredictionsLayer", engine());
    EXPECT_ERROR("InternalError SplitModelPredictionsBinarizationLayer 88",
        dynamic_cast<IDnnInitializableFromSettingsLayer&>(*layer).InitializeFromSettings(L"cut", {}));
}

TEST(NetworkLayers, BinarizationSmoothsEachObject)
{
    CLayerBench plain(binarizer(L"0"));
    // With lambda 0 each value is decided alone. In steps of 1/1024, 0.5 is 512 and gives 0, while
    // 0.5009765625 is 513 and gives 1, so exactly one half counts as 0.
    plain.AddInput(objects(2, 3), {0.5, 0.5009765625, 0.9, 0.1, 0.6, 5});
    EXPECT_THAT(plain.Run(), testing::ElementsAre(0, 1, 1, 0, 1, 1));

    // Values along one object are smoothed in windows of 128: the isolated flip in the middle of the first window goes,
    // and the window of 44 at the end decides by itself.
    std::vector<float> values(300, 0.1F);
    values[60] = 0.95F;
    // The 300 values make windows of 128, 128 and 44. The high run starts at 256, on the border of
    // the last window, so no window holds parts of both runs.
    std::fill(values.begin() + 256, values.end(), 0.9F);
    CLayerBench smooth(binarizer(L"2"));
    smooth.AddInput(objects(1, 300), values);
    std::vector<float> expected(300, 0.F);
    std::fill(expected.begin() + 256, expected.end(), 1.F);
    EXPECT_EQ(smooth.Run(), expected);
    EXPECT_EQ(smooth.OutputDesc(), objects(1, 300));

    CLayerBench outside(binarizer(L"1"));
    outside.AddInput(objects(1, 2), {0.5, 1e30F});
    EXPECT_ERROR("InternalError GraphCutBinarizer 66", outside.Run());

    // A value that is not a number scores 0, without an undefined conversion.
    CLayerBench notANumber(binarizer(L"0.25"));
    notANumber.AddInput(objects(1, 2), {std::numeric_limits<float>::quiet_NaN(), 0.9F});
    EXPECT_THAT(notANumber.Run(), testing::ElementsAre(0, 1));
}

TEST(NetworkLayers, BinarizationIsCheckedWhenShapedAndStored)
{
    // Without settings there is no lambda, so both running and storing are refused.
    CLayerBench unset(CreateLayer("Folion.BinarizeSplitModelPredictionsLayer", engine()));
    unset.AddInput(objects(1, 2), {0.1F, 0.9F});
    EXPECT_ERROR("InternalError SplitModelPredictionsBinarizationLayer 31", unset.Run());
    EXPECT_ERROR("InternalError SplitModelPredictionsBinarizationLayer 76",
        StoreBytes([&](CArchive& archive) { unset.Net().Serialize(archive); }));

    CLayerBench twoInputs(binarizer(L"0.5"));
    twoInputs.AddInput(objects(1, 2), {0.1F, 0.9F});
    twoInputs.AddInput(objects(1, 2), {0.1F, 0.9F});
    EXPECT_ERROR("InternalError SplitModelPredictionsBinarizationLayer 35", twoInputs.Run());

    // The record: version 1001, the layer's record, lambda.
    CLayerBench stored(binarizer(L"0.5"));
    stored.AddInput(objects(1, 2), {0.1F, 0.9F});
    const std::string bytes = StoreBytes([&](CArchive& archive) { stored.Net().Serialize(archive); });
    // The searches only show that these bytes occur somewhere in the record. The loaded layer
    // proves that lambda comes back: 0.5 * 1024 = 512.
    EXPECT_NE(bytes.find(CBytes().Small(1001).Get()), std::string::npos);
    EXPECT_NE(bytes.find(CBytes().Int(512).Get()), std::string::npos);
    CRandom random;
    CDnn loaded(random, engine());
    LoadBytes(bytes, [&](CArchive& archive) { loaded.Serialize(archive); });
    EXPECT_EQ(CheckCast<CBinarizeSplitModelPredictionsLayer>(loaded.GetLayer("cut"))->Lambda(), 512);
}

TEST(NetworkLayers, SplitPredictionsBecomeAnImage)
{
    CLayerBench bench(CreateLayer("Folion.ConvertSplitModelPredictionsToImageLayer", engine()));
    // The first and third inputs run along the height, the second and fourth along the width, and
    // each gives one channel. Pixel (2, 4) takes 2 and 22 at index 2, and 14 and 34 at index 4.
    bench.AddInput(objects(1, 3), {0, 1, 2});
    bench.AddInput(objects(1, 5), {10, 11, 12, 13, 14});
    bench.AddInput(objects(1, 3), {20, 21, 22});
    bench.AddInput(objects(1, 5), {30, 31, 32, 33, 34});
    const std::vector<float> image = bench.Run();
    EXPECT_EQ(bench.OutputDesc().Height(), 3);
    EXPECT_EQ(bench.OutputDesc().Width(), 5);
    EXPECT_EQ(bench.OutputDesc().Channels(), 4);
    const auto pixel = [&](int y, int x) {
        const auto first = image.begin() + (y * 5 + x) * 4;
        return std::vector<float>(first, first + 4);
    };
    EXPECT_THAT(pixel(2, 4), testing::ElementsAre(2, 14, 22, 34));
    EXPECT_THAT(pixel(1, 0), testing::ElementsAre(1, 10, 21, 30));

    CLayerBench unequal(CreateLayer("Folion.ConvertSplitModelPredictionsToImageLayer", engine()));
    unequal.AddInput(objects(1, 3), {0, 1, 2});
    unequal.AddInput(objects(1, 5), {10, 11, 12, 13, 14});
    // The third input has four values where the first has three, so the two do not agree on the
    // height.
    unequal.AddInput(objects(1, 4), {20, 21, 22, 23});
    unequal.AddInput(objects(1, 5), {30, 31, 32, 33, 34});
    EXPECT_INTERNAL_ERROR(unequal.Run());
}

TEST(NetworkLayers, BinarizationLogitScalesTheDifference)
{
    CPtr<CBaseLayer> layer = CreateLayer("Folion.DifferentiableBinarizationLogit", engine());
    CLayerBench bench(layer);
    bench.AddInput(objects(1, 2), {0.75, 0.25});
    bench.AddInput(objects(1, 2), {0.5, 0.5});
    EXPECT_INTERNAL_ERROR(bench.Run());
    EXPECT_INTERNAL_ERROR(StoreBytes([&](CArchive& archive) { bench.Net().Serialize(archive); }));

    auto& initializable = dynamic_cast<IDnnInitializableFromSettingsLayer&>(*layer);
    // Empty settings are enough for this layer, but a second call is refused. The bench whose run
    // failed above works once the layer is initialized.
    initializable.InitializeFromSettings(L"logit", {});
    EXPECT_INTERNAL_ERROR(initializable.InitializeFromSettings(L"logit", {}));
    // The result is 50 * (first - second): 50 * (0.75 - 0.5) = 12.5.
    EXPECT_THAT(bench.Run(), testing::ElementsAre(12.5, -12.5));

    const auto blob = [](float value) {
        CPtr<CDnnBlob> result = CDnnBlob::CreateBlob(engine(), CT_Float, objects(1, 2));
        result->Fill(value);
        return result;
    };
    // The backward pass applies the same factor, with a minus for the second input. The blobs
    // start at zero, so the expected values hold whether the layer adds to them or overwrites
    // them.
    const CArray<CPtr<CDnnBlob>> inputDiffs{blob(0), blob(0)};
    layer->RunBackward({blob(1)}, inputDiffs);
    std::vector<float> first(2);
    std::vector<float> second(2);
    inputDiffs[0]->CopyTo(first);
    inputDiffs[1]->CopyTo(second);
    EXPECT_THAT(first, testing::ElementsAre(50, 50));
    EXPECT_THAT(second, testing::ElementsAre(-50, -50));

    // A layer read from an archive is initialized.
    const std::string bytes = StoreBytes([&](CArchive& archive) { bench.Net().Serialize(archive); });
    CRandom random;
    CDnn loaded(random, engine());
    LoadBytes(bytes, [&](CArchive& archive) { loaded.Serialize(archive); });
    loaded.RunOnce();
    std::vector<float> values(2);
    CheckCast<CSinkLayer>(loaded.GetLayer("sink"))->GetBlob()->CopyTo(values);
    EXPECT_THAT(values, testing::ElementsAre(0, 0)); // the stored sources hold zeros
}

} // namespace Testing
