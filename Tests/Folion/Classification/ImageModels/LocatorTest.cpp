#include "InkFiller.h"
#include "ModelSupport.h"
#include "TestSupport.h"

#include <Folion/ImageModels/ObjectsOnImageLocator.h>
#include <Folion/Module/ClassifiersManager.h>
#include <Lattix/DnnLayers.h>

namespace Testing {

using namespace Folion;

namespace {

CClassificationTargets markTarget()
{
    CClassificationTargets targets;
    targets.Add(CClassificationTarget(L"Mark"));
    return targets;
}

// The detector of cells over a source of its own filler.
Lattix::CDnnWrapper* detector(CHandNetwork& network, const std::vector<float>& classBiases = {10})
{
    const std::string source = network.Source("image", 1, 16, 16, 1, New<CDarknetDetectorDataFiller>());
    AddCellDetector(network, source, classBiases);
    return &network.Wrapper;
}

// Brings pages to 100 dpi exactly.
CPtr<const IImagePreprocessor> halving()
{
    CPtr<IImagePreprocessor> preprocessor =
        CreateObject<IImagePreprocessor>(L"Folion.AdjustResolutionImagePreprocessor");
    LoadBytes(CBytes().Small(1).Int(100).Int(0).Get(), [&](CArchive& archive) { preprocessor->Serialize(archive); });
    return preprocessor;
}

const CRect planted[] = {{0, 0, 16, 16}, {48, 16, 64, 32}, {80, 48, 96, 64}};

// 96 x 64 at 200 dpi: 48 x 32 at 100 dpi, 3 x 2 tiles.
CPixels page()
{
    return CPixels::Make(96, 64, [](int x, int y) {
        return std::ranges::any_of(planted,
            [&](const CRect& rect) { return x >= rect.Left && x < rect.Right && y >= rect.Top && y < rect.Bottom; });
    });
}

std::vector<CRect> rectsOf(const CArray<CLocatedObject>& objects)
{
    std::vector<CRect> rects;
    for (const CLocatedObject& object : objects) {
        rects.push_back(object.Rect);
    }
    std::ranges::sort(rects, [](const CRect& a, const CRect& b) { return a.Left < b.Left; });
    return rects;
}

TEST(ObjectsLocator, FindsMarksInThePagesCoordinates)
{
    const CPatternsFolder patterns;
    {
        CHandNetwork network;
        auto locator = std::make_unique<CObjectsOnImageLocator>(L"Marks", CArray<CUnicodeString>{}, halving());
        EXPECT_INTERNAL_ERROR(locator->SetCnnWrapper(*detector(network)));
        locator->SetTargets(markTarget());
        CHandNetwork again;
        locator->SetCnnWrapper(*detector(again));
        SaveCollectionOf(std::move(locator), patterns / L"Marks.clc");
    }
    const CObjectsOnImageLocator& locator =
        *CClassifiersManager::GetObjectW()->GetObjectsOnImageLocator(L"Marks", L"Marks");
    CArray<CLocatedObject> objects;
    locator.Locate(page().ToImage(TFormat::Bilevel, 200), objects);
    EXPECT_EQ(rectsOf(objects), std::vector<CRect>(std::begin(planted), std::end(planted)));
    for (const CLocatedObject& object : objects) {
        EXPECT_EQ(object.Target, CClassificationTarget(L"Mark"));
        EXPECT_EQ(object.Quality, CQuality(static_cast<int>(1.F / (1.F + std::exp(-10.F)) * 1024)));
    }
    CArray<CLocatedObject> onRect;
    locator.LocateOnRect(page().Cut({48, 16, 96, 64}).ToImage(TFormat::Bilevel, 200), {0, 0, 48, 48}, onRect);
    EXPECT_EQ(rectsOf(onRect), (std::vector<CRect>{{0, 0, 16, 16}, {32, 32, 48, 48}}));
    CArray<CLocatedObject> shifted;
    locator.LocateOnRect(page().ToImage(TFormat::Bilevel, 200), {48, 16, 96, 64}, shifted);
    EXPECT_EQ(rectsOf(shifted), (std::vector<CRect>{{48, 16, 64, 32}, {80, 48, 96, 64}}));
    // A mark at the objectness threshold is no object.
    CObjectsOnImageLocator strict(locator);
    strict.SetMinThreshold(1);
    CArray<CLocatedObject> none;
    strict.Locate(page().ToImage(TFormat::Bilevel, 200), none);
    EXPECT_TRUE(none.IsEmpty());
    CClassifiersManager::ReleaseObject();
}

// A mark where two tiles overlap is found twice, and the second box goes.
TEST(ObjectsLocator, KeepsOneOfOverlappingBoxes)
{
    CHandNetwork network;
    CObjectsOnImageLocator locator(L"Marks", {}, nullptr);
    locator.SetTargets(markTarget());
    locator.SetCnnWrapper(*detector(network));
    const CPixels picture = CPixels::Make(24, 16, [](int x, int y) { return x >= 8 && x < 16 && y < 8; });
    CArray<CLocatedObject> objects;
    locator.Locate(picture.ToImage(), objects);
    EXPECT_EQ(rectsOf(objects), (std::vector<CRect>{{8, 0, 16, 8}}));
    // Over 0.5, boxes that share half their union are both kept.
    CArray<CLocatedObject> kept;
    locator.Locate(CPixels::Make(24, 16, [](int x, int y) { return x < 16 && y < 8; }).ToImage(), kept);
    EXPECT_EQ(rectsOf(kept), (std::vector<CRect>{{0, 0, 8, 8}, {8, 0, 16, 8}}));
}

// A class score of sigmoid(-200), 0 in single precision, beats no class: the box has none and is skipped.
TEST(ObjectsLocator, SkipsBoxesThatNoClassClaims)
{
    CHandNetwork network;
    CObjectsOnImageLocator locator(L"Marks", {}, nullptr);
    locator.SetTargets(markTarget());
    locator.SetCnnWrapper(*detector(network, {-200}));
    CArray<CLocatedObject> objects;
    locator.Locate(CPixels::Make(16, 16, [](int x, int y) { return x < 8 && y < 8; }).ToImage(), objects);
    EXPECT_TRUE(objects.IsEmpty());
}

// Both classes score sigmoid(ln 9999) = 0.9999: the first takes the box, whose quality is the integer part of
// 0.9999 x 1024, where the nearest integer would be 1024.
TEST(ObjectsLocator, GivesATieToTheFirstClassAndTruncatesTheQuality)
{
    CHandNetwork network;
    CObjectsOnImageLocator locator(L"Marks", {}, nullptr);
    CClassificationTargets targets = markTarget();
    targets.Add(CClassificationTarget(L"Other"));
    locator.SetTargets(targets);
    const float even = std::log(9999.F);
    locator.SetCnnWrapper(*detector(network, {even, even}));
    CArray<CLocatedObject> objects;
    locator.Locate(CPixels::Make(16, 16, [](int x, int y) { return x >= 8 && y < 8; }).ToImage(), objects);
    ASSERT_EQ(objects.Size(), 1);
    EXPECT_EQ(objects[0].Rect, (CRect{8, 0, 16, 8}));
    EXPECT_EQ(objects[0].Target, CClassificationTarget(L"Mark"));
    EXPECT_EQ(objects[0].Quality, CQuality(1023));
}

TEST(ObjectsLocator, RefusesNetworksWithoutItsClasses)
{
    CHandNetwork network;
    CObjectsOnImageLocator locator(L"None", {}, nullptr);
    EXPECT_INTERNAL_ERROR(locator.SetCnnWrapper(*detector(network)));
    CHandNetwork plain;
    AddInkLayer(plain, plain.Source("image", 1, 16, 16, 1, New<CDarknetDetectorDataFiller>()));
    locator.SetTargets(markTarget());
    EXPECT_INTERNAL_ERROR(locator.SetCnnWrapper(plain.Wrapper));
    EXPECT_ERROR(BadArchive, ToBytes(CObjectsOnImageLocator()));
}

TEST(LocatedObjects, IntersectionOverUnion)
{
    struct CCase {
        CRect First;
        CRect Second;
        double Expected;
    };
    const CCase cases[] = {
        {{0, 0, 10, 10}, {0, 0, 10, 10}, 1},
        {{0, 0, 10, 10}, {5, 0, 15, 10}, 50.0 / 150},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, 0},
        {{0, 0, 0, 10}, {0, 0, 0, 10}, 0},
        // Areas of 2^31 and more are summed in 64 bits.
        {{0, 0, 65536, 32768}, {0, 0, 65536, 65536}, 0.5},
    };
    for (int index = 0; index < static_cast<int>(std::size(cases)); ++index) {
        EXPECT_DOUBLE_EQ(CalcIOU(cases[index].First, cases[index].Second), cases[index].Expected) << index;
    }
}

} // namespace

} // namespace Testing
