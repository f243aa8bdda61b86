#include "InkFiller.h"
#include "ModelSupport.h"
#include "TestSupport.h"

#include <Folion/Module/ClassifiersManager.h>
#include <Folion/Module/TableNetFeaturesExtractor.h>

namespace Testing {

using namespace Folion;

namespace {

void saveTableNet(const CPatternsFolder& patterns, const char* sinkName)
{
    CHandNetwork network;
    AddInkLayer(network, network.Source("BWImage", 1, 8, 8, 1, WhitePositive()), sinkName);
    CClassificationTargets targets;
    targets.Add(CClassificationTarget(L"Table"));
    auto classifier = std::make_unique<CImageToImageClassifier>(L"TableNetFeatures", CArray<CUnicodeString>{}, targets);
    classifier->SetCnnWrapper(network.Wrapper);
    CClassifiersCollection collection;
    collection.Add(classifier.release());
    collection.SaveToFile(patterns / L"TableNetFeatures.clc");
}

TEST(TableNet, GivesTheSinksMapAndLeavesTheClassifiersNetwork)
{
    const CPatternsFolder patterns;
    saveTableNet(patterns, "ImageFeaturesSink");
    const CTableNetFeaturesExtractor extractor(nullptr);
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
    const Lattix::CDnnBlob& source = *classifier.GetCnnWrapper().GetSourceBlobs().First();
    EXPECT_EQ(source.DimSize(Lattix::BD_Width), 8);
    EXPECT_EQ(source.DimSize(Lattix::BD_Height), 8);
    EXPECT_EQ(extractor.ExtractFeatures(picture.ToImage())->GetValues(), features->GetValues());
    EXPECT_ERROR("InternalError TableNetFeaturesExtractor 52",
        extractor.ExtractFeatures(Image::CreateBlankImage(TFormat::Gray, {4, 4, 300, 200})));
    CClassifiersManager::ReleaseObject();
}

TEST(TableNet, RefusesAnotherSink)
{
    const CPatternsFolder patterns;
    saveTableNet(patterns, "Other");
    const CTableNetFeaturesExtractor extractor(nullptr);
    EXPECT_ERROR(
        "InternalError TableNetFeaturesExtractor 95", extractor.ExtractFeatures(CPixels::Draw({"#"}).ToImage()));
    CClassifiersManager::ReleaseObject();
}

} // namespace

} // namespace Testing
