#include "Dnn/LtxCNNBasedImageClassifierBody.h"
#include "ImageToImage/ImageToImageStrategies.h"
#include "InkFiller.h"
#include "ModelSupport.h"
#include "TestSupport.h"

#include <Folion/ImageModels/ImageToImageClassifier.h>
#include <Folion/ImageModels/ObjectsOnMap.h>
#include <Folion/Module/ClassifiersManager.h>
#include <Lattix/DnnLayers.h>
#include <Toolset/ImageWrapper.h>

namespace Testing {

using namespace Folion;

namespace {

CClassificationTargets targets(std::initializer_list<const wchar_t*> ids)
{
    CClassificationTargets result;
    for (const wchar_t* id : ids) {
        const bool isInverted = id[0] == L'~';
        result.Add(CClassificationTarget(id + (isInverted ? 1 : 0), isInverted));
    }
    return result;
}

// Three shapes on a page of 40 x 30 pixels, which an input of 8 x 8 covers in 5 x 4 tiles, in the order of their
// top rows.
const CRect plantedShapes[] = {{30, 1, 38, 29}, {2, 3, 9, 7}, {20, 10, 23, 27}};

CPixels page()
{
    return CPixels::Make(40, 30, [](int x, int y) {
        return std::ranges::any_of(plantedShapes,
            [&](const CRect& rect) { return x >= rect.Left && x < rect.Right && y >= rect.Top && y < rect.Bottom; });
    });
}

// The ink of a page as a map: 255 where it is black.
CPixels inkMap(const CPixels& picture)
{
    return CPixels::Make(picture.Width, picture.Height, [&](int x, int y) { return picture.At(x, y) * 255; });
}

std::unique_ptr<CImageToImageClassifier> inkClassifier()
{
    CHandNetwork network;
    AddInkLayer(network, network.Source("BWImage", 1, 8, 8, 1, WhitePositive()));
    auto classifier =
        std::make_unique<CImageToImageClassifier>(L"Ink", CArray<CUnicodeString>{}, targets({L"1", L"~1"}));
    classifier->SetCnnWrapper(network.Wrapper);
    return classifier;
}

// The second map is the gray image's darkness, brought up to the main size.
std::unique_ptr<CImageToImageClassifier> twoImagesClassifier()
{
    CHandNetwork network;
    const std::string gray = network.Source("GrayImage", 1, 4, 4, 1, WhitePositive());
    const std::string bw = network.Source("BWImage", 1, 8, 8, 1, WhitePositive());
    const std::string ink = network.Conv(bw, 1, 1, {-0.5F}, {0.5F});
    auto upsampling = New<Lattix::CUpsampling2DLayer>(Lattix::GetDefaultCpuMathEngine());
    upsampling->SetHeightCopyCount(2);
    upsampling->SetWidthCopyCount(2);
    const std::string darkness = network.Conv(network.Then(upsampling, gray), 1, 1, {-0.5F}, {0.5F});
    network.Sink(network.Concat(ink, darkness));
    auto classifier =
        std::make_unique<CImageToImageClassifier>(L"Pair", CArray<CUnicodeString>{}, targets({L"Ink", L"Dark"}));
    classifier->SetCnnWrapper(network.Wrapper);
    return classifier;
}

CArray<CPtr<Image::IImage>> classify(const CImageToImageClassifier& classifier, const Image::IImage* image,
    const Image::IImage* additional, bool isWhole, Image::ICompoundCoordinatesConverter* converter = nullptr)
{
    CArray<CImageToMapClassifierInput> inputs;
    if (additional != nullptr) {
        inputs.Add({additional});
    }
    CArray<CPtr<Image::IImage>> maps;
    classifier.Classify(image, inputs, maps, converter, isWhole);
    return maps;
}

TEST(ImageToImage, BothStrategiesGiveTheMapOfOneImage)
{
    const CPatternsFolder patterns;
    SaveCollectionOf(inkClassifier(), patterns / L"Maps.clc");
    const CImageToImageClassifier& classifier =
        *CClassifiersManager::GetObjectW()->GetImageToImageClassifier(L"Maps", L"ink");
    const CPtr<Image::IImage> image = page().ToImage();
    const CPtr<Image::ICompoundCoordinatesConverter> converter = CreateCompoundConverter();
    for (const bool isWhole : {false, true}) {
        const CArray<CPtr<Image::IImage>> maps = classify(classifier, image, nullptr, isWhole, converter);
        ASSERT_EQ(maps.Size(), 1);
        EXPECT_EQ(CPixels::Of(maps.First()), inkMap(page())) << isWhole;
        EXPECT_EQ(maps.First()->GetInfo().Resolution(), 300);
        CArray<CPtr<Image::IRegion>> regions;
        LocateObjectsOnMap(maps.First(), {0.5, 4, true}, regions);
        ASSERT_EQ(regions.Size(), 3);
        for (int index = 0; index < 3; ++index) {
            EXPECT_EQ(regions[index]->GetBoundingRect(), plantedShapes[index]);
        }
    }
    // The network keeps its tile after a run at the image's size.
    EXPECT_EQ(classifier.GetCnnWrapper().GetSourceBlobs().First()->DimSize(Lattix::BD_Width), 8);
    EXPECT_EQ(converter->ToTarget(CRect{1, 2, 3, 4}), (CRect{1, 2, 3, 4}));
    CClassifiersManager::ReleaseObject();
}

// The classifier as it was made and as a ".clc" file gives it back: both strategies give the same maps of each.
TEST(ImageToImage, BothStrategiesGiveTheMapsOfTwoImages)
{
    const CPatternsFolder patterns;
    const std::unique_ptr<CImageToImageClassifier> made = twoImagesClassifier();
    SaveCollectionOf(twoImagesClassifier(), patterns / L"TwoMaps.clc");
    const CImageToImageClassifier& read =
        *CClassifiersManager::GetObjectW()->GetImageToImageClassifier(L"TwoMaps", L"Pair");
    const CPixels bw = page();
    const CPixels gray = CPixels::Make(20, 15, [](int x, int y) { return x < 10 && y < 5 ? 255 : 0; });
    const CPixels darkness = CPixels::Make(40, 30, [&](int x, int y) { return gray.At(x / 2, y / 2); });
    for (const CImageToImageClassifier* classifier : {static_cast<const CImageToImageClassifier*>(made.get()), &read}) {
        const bool isRead = classifier == &read;
        EXPECT_EQ(classifier->GetMainInputParams().LayerName, "BWImage");
        CArray<CImageToMapClassifierInputParams> additional;
        classifier->GetAdditionalInputParams(additional);
        ASSERT_EQ(additional.Size(), 1);
        EXPECT_EQ(additional.First().ScaleDivisor, 2);
        EXPECT_EQ(additional.First().LayerName, "GrayImage");
        for (const bool isWhole : {false, true}) {
            const CArray<CPtr<Image::IImage>> maps =
                classify(*classifier, bw.ToImage(), gray.ToImage(TFormat::Gray, 150), isWhole);
            ASSERT_EQ(maps.Size(), 2);
            EXPECT_EQ(CPixels::Of(maps[0]), inkMap(bw)) << isRead << isWhole;
            EXPECT_EQ(CPixels::Of(maps[1]), darkness) << isRead << isWhole;
        }
        // The main image must not have the lower resolution.
        EXPECT_INTERNAL_ERROR(
            classify(*classifier, bw.ToImage(TFormat::Bilevel, 100), gray.ToImage(TFormat::Gray, 150), true));
        EXPECT_INTERNAL_ERROR(classify(*classifier, bw.ToImage(), nullptr, true));
    }
    CClassifiersManager::ReleaseObject();
}

// A main image of odd width: its last column of tiles starts at 33, which the ratio of 2 does not divide, so the gray
// tile of its own 4 x 4 starts at 16 and the tile's darkness is read one main pixel to the left of its place.
TEST(ImageToImage, TilesTwoImagesFromACollectionWhereTheRatioDoesNotDivideThePlace)
{
    const CPatternsFolder patterns;
    SaveCollectionOf(twoImagesClassifier(), patterns / L"Pairs.clc");
    const CImageToImageClassifier& classifier =
        *CClassifiersManager::GetObjectW()->GetImageToImageClassifier(L"Pairs", L"pair");
    const CPixels bw = CPixels::Make(41, 30, [&](int x, int y) { return x < 40 ? page().At(x, y) : 1; });
    const CPixels gray = CPixels::Make(20, 15, [](int x, int) { return x % 2 == 1 ? 255 : 0; });
    // Columns of tiles start at 0, 8, 16, 24, 32 and 33; rows at 0, 8, 16 and 22, all even.
    const CPixels darkness =
        CPixels::Make(41, 30, [&](int x, int y) { return gray.At(x < 33 ? x / 2 : 16 + (x - 33) / 2, y / 2); });
    const CArray<CPtr<Image::IImage>> maps =
        classify(classifier, bw.ToImage(), gray.ToImage(TFormat::Gray, 150), false);
    ASSERT_EQ(maps.Size(), 2);
    EXPECT_EQ(CPixels::Of(maps[0]), inkMap(bw));
    EXPECT_EQ(CPixels::Of(maps[1]), darkness);

    // The pair's own checks keep their numbers.
    CTilingImageToImageClassificationStrategy tiling(const_cast<Lattix::CDnnWrapper&>(classifier.GetCnnWrapper()));
    const auto tile = [&](const CPixels& main, int mainResolution, const CPixels& additional) {
        CArray<CPtr<Image::IImage>> outputs;
        tiling.Classify(
            main.ToImage(TFormat::Bilevel, mainResolution), additional.ToImage(TFormat::Gray, 150), outputs, nullptr);
    };
    EXPECT_EQ(ErrorOf([&] { tile(bw, 100, gray); }), "InternalError TilingImageToImageClassificationStrategy 89");
    EXPECT_EQ(ErrorOf([&] {
        tile(bw, 300, gray.Cut({0, 0, 20, 14}));
    }),
        "InternalError TilingImageToImageClassificationStrategy 93");
    EXPECT_EQ(ErrorOf([&] {
        tile(bw, 300, gray.Cut({0, 0, 19, 15}));
    }),
        "InternalError TilingImageToImageClassificationStrategy 94");
    CClassifiersManager::ReleaseObject();
}

TEST(ImageToImage, ChoosesTheStrategyByArea)
{
    // A network that halves shows the strategy: the tiles give maps of half the size at half the resolution, the whole
    // image through the one run as well.
    CHandNetwork network;
    network.Sink(network.Conv(network.Source("BWImage", 1, 8, 8, 1, WhitePositive()), 1, 1, {-0.5F}, {0.5F}, 2));
    CImageToImageClassifier classifier(L"Half", {}, targets({L"1", L"~1"}));
    EXPECT_FALSE(classifier.IsValid());
    classifier.SetCnnWrapper(network.Wrapper);
    EXPECT_TRUE(classifier.IsValid());
    // 16 x 17 is one pixel more than four tiles.
    const CPixels picture = CPixels::Make(16, 17, [](int x, int y) { return (x + y) % 3 == 0; });
    const CArray<CPtr<Image::IImage>> tiled = classify(classifier, picture.ToImage(), nullptr, false);
    ASSERT_EQ(tiled.Size(), 1);
    EXPECT_EQ(tiled.First()->GetInfo(), (Image::CImageInfo{8, 9, 150, 150}));
    const CPixels sixteen = picture.Cut({0, 0, 16, 16});
    const CArray<CPtr<Image::IImage>> whole = classify(classifier, sixteen.ToImage(), nullptr, false);
    EXPECT_EQ(whole.First()->GetInfo(), (Image::CImageInfo{8, 8, 150, 150}));
    EXPECT_EQ(
        CPixels::Of(whole.First()), CPixels::Make(8, 8, [&](int x, int y) { return sixteen.At(2 * x, 2 * y) * 255; }));
    EXPECT_INTERNAL_ERROR(classify(classifier, picture.ToImage(), picture.ToImage(), false));
    CArray<CPtr<Image::IImage>> full{picture.ToImage()};
    EXPECT_INTERNAL_ERROR(classifier.Classify(picture.ToImage(), {}, full, nullptr));
}

// Over tiles of 4 x 4, a 3 x 3 box whose padding adds nothing: 0.5 plus 1/32 for each black pixel and minus 1/32
// for each white one around a pixel, itself included, within what the network sees at once.
std::unique_ptr<CImageToImageClassifier> boxClassifier()
{
    CHandNetwork box;
    box.Sink(box.Conv(box.Source("BWImage", 1, 4, 4, 1, WhitePositive()), 1, 3, std::vector(9, -1.F / 32), {0.5F}));
    auto classifier = std::make_unique<CImageToImageClassifier>(L"Box", CArray<CUnicodeString>{}, targets({L"1"}));
    classifier->SetCnnWrapper(box.Wrapper);
    return classifier;
}

// The box's map of each region in turn, a later region over what an earlier one gave.
CPixels boxMap(const CPixels& picture, std::initializer_list<CRect> regions)
{
    CPixels map{picture.Width, picture.Height, std::vector<int>(picture.Values.size())};
    for (const CRect& region : regions) {
        for (int y = region.Top; y < region.Bottom; ++y) {
            for (int x = region.Left; x < region.Right; ++x) {
                int balance = 0;
                for (int ny = std::max(y - 1, region.Top); ny <= std::min(y + 1, region.Bottom - 1); ++ny) {
                    for (int nx = std::max(x - 1, region.Left); nx <= std::min(x + 1, region.Right - 1); ++nx) {
                        balance += picture.At(nx, ny) == 1 ? 1 : -1;
                    }
                }
                // (0.5 + balance / 32) x 255, rounded half up.
                map.Values[y * map.Width + x] = static_cast<int>(std::floor((0.5 + balance / 32.) * 255 + 0.5));
            }
        }
    }
    return map;
}

TEST(ImageToImage, RunsWholeUpToFourTimesTheInputAreaAndInTilesAbove)
{
    const std::unique_ptr<CImageToImageClassifier> classifier = boxClassifier();
    CRandomImages random(3);
    // 8 x 8 is four tiles exactly; 13 x 5 one pixel more, in columns of tiles from 0, 4, 8 and 9 and rows from 0
    // and 1.
    const CPixels four = random.Pixels(8, 8);
    const CPixels more = random.Pixels(13, 5);
    const CPixels fourWhole = boxMap(four, {four.Rect()});
    const CPixels moreWhole = boxMap(more, {more.Rect()});
    const CPixels moreTiled = boxMap(more,
        {{0, 0, 4, 4}, {4, 0, 8, 4}, {8, 0, 12, 4}, {9, 0, 13, 4}, {0, 1, 4, 5}, {4, 1, 8, 5}, {8, 1, 12, 5},
            {9, 1, 13, 5}});
    ASSERT_NE(fourWhole, boxMap(four, {{0, 0, 4, 4}, {4, 0, 8, 4}, {0, 4, 4, 8}, {4, 4, 8, 8}}));
    ASSERT_NE(moreWhole, moreTiled);

    EXPECT_EQ(CPixels::Of(classify(*classifier, four.ToImage(), nullptr, false).First()), fourWhole);
    EXPECT_EQ(CPixels::Of(classify(*classifier, more.ToImage(), nullptr, false).First()), moreTiled);
    EXPECT_EQ(CPixels::Of(classify(*classifier, more.ToImage(), nullptr, true).First()), moreWhole);
}

// A single source takes its kind from its name, compared exactly, or else from its channels.
TEST(ImageToImage, TheMainInputOfASingleSourceHasTheKindOfItsNameOrItsChannels)
{
    const struct {
        const char* Name;
        int Channels;
        int Kind;
    } cases[] = {{"BWImage", 3, 0}, {"GrayImage", 3, 1}, {"Page", 1, 1}, {"Page", 3, 2}, {"bwimage", 3, 2},
        {"grayimage", 3, 2}, {"Page", 2, -1}, {"Page", 4, -1}};
    for (const auto& c : cases) {
        CHandNetwork network;
        network.Sink(network.Source(c.Name, 1, 8, 8, c.Channels, WhitePositive()));
        CImageToImageClassifier classifier(L"Kind", {}, targets({L"1"}));
        classifier.SetCnnWrapper(network.Wrapper);
        if (c.Kind < 0) {
            EXPECT_INTERNAL_ERROR(classifier.GetMainInputParams()) << c.Name << c.Channels;
            continue;
        }
        const CImageToMapClassifierInputParams params = classifier.GetMainInputParams();
        EXPECT_EQ(params.ImageKind, c.Kind) << c.Name << c.Channels;
        EXPECT_EQ(params.LayerName, c.Name);
        EXPECT_EQ(params.ScaleDivisor, 1);
    }
}

// A single map serves a target and its inversion alone; other targets need a map each.
TEST(ImageToImage, GivesAMapForEachTargetOrOneForATargetAndItsInversion)
{
    const struct {
        std::initializer_list<const wchar_t*> Ids;
        int Maps;
        bool IsAccepted;
    } cases[] = {{{L"1", L"~1"}, 1, true}, {{L"~1", L"1"}, 1, true}, {{L"1"}, 1, true}, {{L"1", L"2"}, 2, true},
        {{L"1", L"2"}, 1, false}, {{L"1", L"~2"}, 1, false}, {{L"~1", L"~1"}, 1, false}, {{L"1", L"~1"}, 2, true},
        {{L"1", L"~1", L"2"}, 1, false}, {{L"1"}, 2, false}};
    for (const auto& c : cases) {
        CHandNetwork network;
        const std::string source = network.Source("BWImage", 1, 8, 8, 1, WhitePositive());
        network.Sink(network.Conv(source, c.Maps, 1, std::vector(c.Maps, -0.5F), std::vector(c.Maps, 0.5F)));
        CImageToImageClassifier classifier(L"Count", {}, targets(c.Ids));
        classifier.SetCnnWrapper(network.Wrapper);
        const std::string error = ErrorTextOf([&] { classify(classifier, page().ToImage(), nullptr, true); });
        if (c.IsAccepted) {
            EXPECT_EQ(error, "") << c.Ids.size() << " targets, " << c.Maps << " maps";
        } else {
            EXPECT_THAT(error,
                testing::HasSubstr(Format("{} maps come for {} targets", {c.Maps, static_cast<int>(c.Ids.size())})));
        }
    }
}

TEST(ImageToImage, StoresItsNetworkAndRefusesAnInvalidRecord)
{
    const std::unique_ptr<CImageToImageClassifier> classifier = inkClassifier();
    const std::string bytes = ToBytes(*classifier);
    CImageToImageClassifier loaded;
    LoadBytes(bytes, [&](CArchive& archive) { loaded.Serialize(archive); });
    EXPECT_EQ(loaded.GetName(), L"Ink");
    EXPECT_EQ(CPixels::Of(classify(loaded, page().ToImage(), nullptr, true).First()), inkMap(page()));

    const CImageToImageClassifier empty(L"Empty", {}, targets({L"1"}));
    const std::string invalid = ToBytes(empty);
    CImageToImageClassifier refused;
    EXPECT_ERROR(BadArchive, LoadBytes(invalid, [&](CArchive& archive) { refused.Serialize(archive); }));
}

// Version 1 has no several-layers preprocessor, and version 0 two integers after the network.
TEST(ImageToImage, ReadsItsOlderRecords)
{
    const std::string current = ToBytes(*inkClassifier());
    const std::string fields = StoreBytes([](CArchive& archive) {
        CUnicodeString name = L"Ink";
        CArray<CUnicodeString> bases;
        CClassificationTargets inkTargets = targets({L"1", L"~1"});
        CMap<CUnicodeString, CUnicodeString> params;
        archive.Serialize(name, bases, inkTargets, params);
    });
    const std::string noPreprocessor(1, '\0');
    ASSERT_EQ(current.substr(0, fields.size() + 3), "\x02" + fields + noPreprocessor + noPreprocessor);
    const std::string network = current.substr(fields.size() + 3);
    const std::string older[] = {"\x01" + fields + noPreprocessor + network,
        std::string(1, '\0') + fields + noPreprocessor + network + CBytes().Int(7).Int(9).Get()};
    for (const std::string& bytes : older) {
        CImageToImageClassifier loaded;
        LoadBytes(bytes, [&](CArchive& archive) { loaded.Serialize(archive); });
        EXPECT_EQ(CPixels::Of(classify(loaded, page().ToImage(), nullptr, true).First()), inkMap(page()));
    }
}

TEST(ImageToImage, SetsItsSourcesBackWhenARunFails)
{
    const std::unique_ptr<CImageToImageClassifier> classifier = twoImagesClassifier();
    // The colour image does not suit its source of one channel, and the main source is replaced by then.
    const CPixels colour = CPixels::Make(20, 15, [](int, int) { return 0xFFFFFF; });
    EXPECT_INTERNAL_ERROR(classify(*classifier, page().ToImage(), colour.ToImage(TFormat::Color, 150), true));
    const CArray<CPtr<Lattix::CDnnBlob>> sources = classifier->GetCnnWrapper().GetSourceBlobs();
    EXPECT_EQ(sources[0]->DimSize(Lattix::BD_Width), 4);
    EXPECT_EQ(sources[1]->DimSize(Lattix::BD_Width), 8);
    EXPECT_EQ(sources[1]->DimSize(Lattix::BD_Height), 8);
}

TEST(Collection, FindsTheNetworksOfItsModels)
{
    CClassifiersCollection collection;
    std::unique_ptr<CImageToImageClassifier> ink = inkClassifier();
    const IFNCnnWrapperAccess* inkNetwork = ink.get();
    collection.Add(ink.release());
    EXPECT_EQ(collection.FindCnnWrapper(L"INK"), inkNetwork);
    EXPECT_EQ(collection.FindCnnWrapper(L"Other"), nullptr);
    EXPECT_TRUE(collection.IsValid());
    // An image classifier of the same name comes first, and its body has a network or none.
    const CPtr<CLattixCNNBasedRleImageClassifierBody> body = New<CLattixCNNBasedRleImageClassifierBody>();
    CHandNetwork network;
    AddInkLayer(network, network.Source("BWImage", 1, 8, 8, 1, WhitePositive()));
    body->SetCnnWrapper(network.Wrapper);
    collection.Add(new CImageClassifier(L"Ink", {}, targets({L"1", L"~1"}), nullptr, body));
    EXPECT_EQ(collection.FindCnnWrapper(L"ink"), static_cast<const IFNCnnWrapperAccess*>(body.Ptr()));
    EXPECT_FALSE(collection.IsValid());
    collection.Add(new CImageToImageClassifier(L"Empty", {}, targets({L"1"})));
    EXPECT_TRUE(collection.Remove(L"Ink"));
    EXPECT_FALSE(collection.IsValid());
}

TEST(ObjectsOnMap, KeepsPartsThatReachTheSize)
{
    const CPixels map = CPixels::Make(30, 10, [](int x, int y) { return x < 10 && y < 3 ? 200 : y == 8 ? 128 : 0; });
    CArray<CPtr<Image::IRegion>> regions;
    LocateObjectsOnMap(map.ToImage(TFormat::Gray), {0.5, 10, false}, regions);
    ASSERT_EQ(regions.Size(), 1);
    EXPECT_EQ(regions.First()->GetBoundingRect(), (CRect{0, 0, 10, 3}));
    LocateObjectsOnMap(map.ToImage(TFormat::Gray), {0.5, 11, false}, regions);
    EXPECT_TRUE(regions.IsEmpty());
    LocateObjectsOnMap(map.ToImage(TFormat::Gray), {0.49, 0, false}, regions);
    EXPECT_EQ(regions.Size(), 2);
}

} // namespace

} // namespace Testing
