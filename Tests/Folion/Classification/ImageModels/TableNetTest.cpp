/*
 * Runs the table net extractor on small pictures with networks built by hand. Each test saves a
 * classifier with such a network into a patterns folder, makes an extractor, and checks the
 * feature map with its coordinate converter, or the refusal, against what is known in advance. The
 * folder must be filled before features are asked for, because the classifier is read from there.
 * The classifiers manager is shared, so each test releases it at the end and the next one starts
 * from its own folder.
 */
#include "InkFiller.h"
#include "ModelSupport.h"
#include "TestSupport.h"

#include <Folion/Module/ClassifiersManager.h>
#include <Folion/Module/TableNetFeaturesExtractor.h>
#include <Toolset/ImageWrapper.h>

namespace Testing {

using namespace Folion;

namespace {

// Margins of 3 + 1 and 1 + 1, told to the converter.
class CPaddingPreprocessor : public IImagePreprocessor {
public:
    CPtr<const Image::IImage> Preprocess(
        const Image::IImage* image, Image::ICompoundCoordinatesConverter* converter) const override
    {
        return PadImage(image, 3, 1, 1, 1, Image::WhiteColor, converter);
    }
    // The margins are fixed in the code, so the record holds a version and nothing more.
    void Serialize(CArchive& archive) override { archive.SerializeVersion(0); }
    void DoStore(CXMLElement&) const override {}
    void DoLoad(const CXMLElement&) override {}
};

// The preprocessor is stored with the classifier and made again on loading, which needs its class
// registered by name before a test runs.
const auto paddingRegistration = RegisterClass<CPaddingPreprocessor>(L"Testing.PaddingPreprocessor");

void saveTableNet(
    const CPatternsFolder& patterns, const CHandNetwork& network, const IImagePreprocessor* preprocessor = nullptr)
{
    CClassificationTargets targets;
    targets.Add(CClassificationTarget(L"Table"));
    auto classifier = preprocessor != nullptr
        ? std::make_unique<CImageToImageClassifier>(
            L"TableNetFeatures", CArray<CUnicodeString>{}, targets, preprocessor)
        : std::make_unique<CImageToImageClassifier>(L"TableNetFeatures", CArray<CUnicodeString>{}, targets);
    classifier->SetCnnWrapper(network.Wrapper);
    SaveCollectionOf(std::move(classifier), patterns / L"TableNetFeatures.clc");
}

void saveInkNet(const CPatternsFolder& patterns, const char* sinkName)
{
    CHandNetwork network;
    AddInkLayer(network, network.Source("BWImage", 1, 8, 8, 1, WhitePositive()), sinkName);
    saveTableNet(patterns, network);
}

TEST(TableNet, GivesTheSinksMapAndLeavesTheClassifiersNetwork)
{
    const CPatternsFolder patterns;
    saveInkNet(patterns, "ImageFeaturesSink");
    const CTableNetFeaturesExtractor extractor(nullptr);
    // Larger than the network's 8 x 8 source and not square, so the extractor has to resize the
    // source, and swapped axes would show.
    const CPixels picture = CPixels::Make(20, 12, [](int x, int y) { return x > y; });
    const CPtr<const CImageFeatures> features = extractor.ExtractFeatures(picture.ToImage());
    ASSERT_EQ(features->GetWidth(), 20);
    ASSERT_EQ(features->GetHeight(), 12);
    ASSERT_EQ(features->GetChannels(), 1);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 20; ++x) {
            ASSERT_EQ(features->GetValue(x, y, 0), picture.At(x, y) ? 1.F : 0.F) << x << ", " << y;
        }
    }
    EXPECT_EQ(features->GetConverter().ToTarget(CRect{2, 3, 4, 5}), (CRect{2, 3, 4, 5}));
    const CImageToImageClassifier& classifier = *CClassifiersManager::GetObjectW()->GetImageToImageClassifier(
        CTableNetFeaturesExtractor::CollectionName, CTableNetFeaturesExtractor::ClassifierName);
    // The extractor ran on 20 x 12, yet the manager's own classifier still has its 8 x 8 source:
    // the resizing must not reach the shared network.
    const Lattix::CDnnBlob& source = *classifier.GetCnnWrapper().GetSourceBlobs().First();
    EXPECT_EQ(source.DimSize(Lattix::BD_Width), 8);
    EXPECT_EQ(source.DimSize(Lattix::BD_Height), 8);
    EXPECT_EQ(extractor.ExtractFeatures(picture.ToImage())->GetValues(), features->GetValues());
    EXPECT_ERROR("InternalError TableNetFeaturesExtractor 52",
        extractor.ExtractFeatures(Image::CreateBlankImage(TFormat::Gray, {4, 4, 300, 200})));
    CClassifiersManager::ReleaseObject();
}

// The margins of the preprocessor, then a network of stride 2: the converter takes the page to the map through both.
TEST(TableNet, ItsConverterFollowsThePreprocessorAndTheNetworksScale)
{
    const CPatternsFolder patterns;
    CHandNetwork network;
    const std::string source = network.Source("BWImage", 1, 8, 8, 1, WhitePositive());
    // White comes in as 1 and black as -1, so -0.5 x value + 0.5 gives 0 for white and 1 for
    // black. Stride 2 keeps the pixels at even coordinates.
    network.Sink(network.Conv(source, 1, 1, {-0.5F}, {0.5F}, 2), "ImageFeaturesSink");
    saveTableNet(patterns, network, New<CPaddingPreprocessor>());
    const CTableNetFeaturesExtractor extractor(nullptr);
    // 20 x 12 with its margins of 3 + 1 and 1 + 1 is 24 x 14, and 12 x 7 at every second pixel.
    const CPixels picture = CPixels::Make(20, 12, [](int x, int y) { return x == 5 && y == 3; });
    const CPtr<const CImageFeatures> features = extractor.ExtractFeatures(picture.ToImage());
    ASSERT_EQ(std::pair(features->GetWidth(), features->GetHeight()), std::pair(12, 7));
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 12; ++x) {
            // The page's (5, 3) is (8, 4) with the margins.
            ASSERT_EQ(features->GetValue(x, y, 0), x == 4 && y == 2 ? 1.F : 0.F) << x << ", " << y;
        }
    }
    // With the margins the rectangle is {4, 4, 12, 8}; halved, it is {2, 2, 6, 4}.
    EXPECT_EQ(features->GetConverter().ToTarget(CRect{1, 3, 9, 7}), (CRect{2, 2, 6, 4}));

    // The result comes from the memory manager that the extractor was given, and goes back to it.
    CCountingManager memory;
    {
        // The extractor is a temporary and is gone before the values are compared, so the features
        // must live on without it. They are released at the end of the block, before the count is
        // checked.
        const CPtr<const CImageFeatures> counted =
            CTableNetFeaturesExtractor(&memory).ExtractFeatures(picture.ToImage());
        EXPECT_EQ(counted->GetValues(), features->GetValues());
        EXPECT_GT(memory.BlocksInUse, 0);
    }
    EXPECT_EQ(memory.BlocksInUse, 0);
    CClassifiersManager::ReleaseObject();
}

// A network of two sinks cannot reach the extractor: an image-to-image classifier has one.
TEST(TableNet, RefusesAnotherSink)
{
    const CPatternsFolder patterns;
    saveInkNet(patterns, "Other");
    const CTableNetFeaturesExtractor extractor(nullptr);
    // The constructor accepts the network; the sink's name is refused only when features are
    // extracted.
    EXPECT_ERROR(
        "InternalError TableNetFeaturesExtractor 95", extractor.ExtractFeatures(CPixels::Draw({"#"}).ToImage()));
    CClassifiersManager::ReleaseObject();
}

} // namespace

} // namespace Testing
