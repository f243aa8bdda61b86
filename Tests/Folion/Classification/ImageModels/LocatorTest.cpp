#include "InkFiller.h"
#include "ModelSupport.h"
#include "NonMaxSuppression.h"
#include "TestSupport.h"

#include <Folion/ImageModels/ObjectsOnImageLocator.h>
#include <Folion/Module/ClassifiersManager.h>
#include <Lattix/DnnLayers.h>
#include <Toolset/ImageWrapper.h>

#include <limits>
#include <random>
#include <span>
#include <tuple>

#include <xmmintrin.h>

namespace Testing {

using namespace Folion;

namespace {

CClassificationTargets markTarget()
{
    CClassificationTargets targets;
    targets.Add(CClassificationTarget(L"Mark"));
    return targets;
}

// "Mark", then "Other".
CClassificationTargets markAndOtherTargets()
{
    CClassificationTargets targets = markTarget();
    targets.Add(CClassificationTarget(L"Other"));
    return targets;
}

// The detector of cells over a source of its own filler, two cells a side.
Lattix::CDnnWrapper* detector(CHandNetwork& network, const std::vector<float>& classBiases = {10}, int cell = 8,
    const std::vector<float>& whiteWeights = {})
{
    const std::string source = network.Source("image", 1, 2 * cell, 2 * cell, 1, New<CDarknetDetectorDataFiller>());
    AddCellDetector(network, source, classBiases, cell, whiteWeights);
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
    // Boxes side by side are both kept.
    CArray<CLocatedObject> kept;
    locator.Locate(CPixels::Make(24, 16, [](int x, int y) { return x < 16 && y < 8; }).ToImage(), kept);
    EXPECT_EQ(rectsOf(kept), (std::vector<CRect>{{0, 0, 8, 8}, {8, 0, 16, 8}}));
}

// Tiles of 12 in cells of 6 over a page of 14 x 12: the black cell at the left of the first tile is found again two
// pixels further in the second tile, and the two boxes overlap by 24 / (36 + 36 - 24) = 0.5 exactly.
TEST(ObjectsLocator, KeepsBoxesThatOverlapByExactlyTheThreshold)
{
    CHandNetwork network;
    CObjectsOnImageLocator locator(L"Marks", {}, nullptr);
    locator.SetTargets(markTarget());
    locator.SetCnnWrapper(*detector(network, {10}, 6));
    const CPtr<Image::IImage> picture = CPixels::Make(14, 12, [](int x, int y) { return x < 8 && y < 6; }).ToImage();
    CArray<CLocatedObject> objects;
    locator.Locate(picture, objects);
    EXPECT_EQ(rectsOf(objects), (std::vector<CRect>{{0, 0, 6, 6}, {2, 0, 8, 6}}));
    // Just below the overlap one box goes; of equal qualities, either.
    locator.SetNonMaxIOUThreshold(std::nextafter(0.5, 0.0));
    CArray<CLocatedObject> one;
    locator.Locate(picture, one);
    ASSERT_EQ(one.Size(), 1);
    EXPECT_THAT(one[0].Rect, testing::AnyOf(CRect{0, 0, 6, 6}, CRect{2, 0, 8, 6}));
}

// Tiles of 16 over a page of 18 x 16, "Other" scoring 1 more for each white pixel of a cell. The first tile's left
// cell, whose first column of 8 pixels is white, scores sigmoid(-4 + 8) = 0.982 as "Other" against sigmoid(2) = 0.881
// as "Mark"; the black cell two pixels further in the second tile is a "Mark". They overlap by 48 / 80 = 0.6, and the
// better suppresses the other whatever its class.
TEST(ObjectsLocator, SuppressesOverlappingObjectsOfOtherClasses)
{
    CHandNetwork network;
    CObjectsOnImageLocator locator(L"Marks", {}, nullptr);
    locator.SetTargets(markAndOtherTargets());
    locator.SetCnnWrapper(*detector(network, {2, -4}, 8, {0, 1}));
    const CPtr<Image::IImage> picture =
        CPixels::Make(18, 16, [](int x, int y) { return x >= 1 && x < 10 && y < 8; }).ToImage();
    CArray<CLocatedObject> objects;
    locator.Locate(picture, objects);
    ASSERT_EQ(objects.Size(), 1);
    EXPECT_EQ(objects[0].Rect, (CRect{0, 0, 8, 8}));
    EXPECT_EQ(objects[0].Target, CClassificationTarget(L"Other"));
    EXPECT_EQ(objects[0].Quality, CQuality(1005));
    // At the overlap itself both stay, each of its own class.
    locator.SetNonMaxIOUThreshold(0.6);
    CArray<CLocatedObject> both;
    locator.Locate(picture, both);
    ASSERT_EQ(both.Size(), 2);
    EXPECT_EQ(both[1].Rect, (CRect{2, 0, 10, 8}));
    EXPECT_EQ(both[1].Target, CClassificationTarget(L"Mark"));
    EXPECT_EQ(both[1].Quality, CQuality(901));
}

// Pages prepared as Locate prepares them, padded with white on the right and below up to a tile, and cut into tiles
// of 16 x 16 whose last column and row end at the page's edges.
TEST(ObjectsLocator, AppendsTheTilesOfThePreparedPage)
{
    struct CCase {
        CSize Page;
        CSize Prepared;
        std::vector<CPoint> Offsets;
    };
    const CCase cases[] = {
        {{8, 8}, {16, 16}, {{0, 0}}},
        {{32, 16}, {32, 16}, {{0, 0}, {16, 0}}},
        {{17, 10}, {17, 16}, {{0, 0}, {1, 0}}},
        {{17, 33}, {17, 33}, {{0, 0}, {1, 0}, {0, 16}, {1, 16}, {0, 17}, {1, 17}}},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.Page.Width * 100 + test.Page.Height);
        const CPixels page =
            CPixels::Make(test.Page.Width, test.Page.Height, [](int x, int y) { return (3 * x + 5 * y) % 7 < 3; });
        // The array is appended to.
        CArray<CTiledImage> tiles{{CPoint{-1, -1}, nullptr}};
        CPtr<const Image::IImage> prepared;
        CPtr<Image::ICompoundCoordinatesConverter> converter = CreateCompoundConverter();
        CObjectsOnImageLocator::AppendTileImages(page.ToImage(), nullptr, {16, 16}, tiles, prepared, converter);
        EXPECT_EQ(CPixels::Of(prepared), page.Cut({0, 0, test.Prepared.Width, test.Prepared.Height}));
        ASSERT_EQ(tiles.Size(), static_cast<int>(test.Offsets.size()) + 1);
        EXPECT_EQ(tiles[0].Offset, (CPoint{-1, -1}));
        for (int index = 1; index < tiles.Size(); ++index) {
            const CPoint offset = test.Offsets[index - 1];
            EXPECT_EQ(tiles[index].Offset, offset);
            EXPECT_EQ(
                CPixels::Of(tiles[index].TileImage), page.Cut({offset.X, offset.Y, offset.X + 16, offset.Y + 16}));
        }
        EXPECT_EQ(converter->ToSource(CRect{1, 2, 17, 10}), (CRect{1, 2, 17, 10}));
    }
    // A preprocessor that halves the page: 34 x 20 at 200 dpi is 17 x 10 at 100, padded to 17 x 16, and the converter
    // takes the tiles' coordinates back to the page.
    CArray<CTiledImage> tiles;
    CPtr<const Image::IImage> prepared;
    CPtr<Image::ICompoundCoordinatesConverter> converter = CreateCompoundConverter();
    const CPtr<Image::IImage> page =
        CPixels::Make(34, 20, [](int x, int) { return x < 2; }).ToImage(TFormat::Bilevel, 200);
    CObjectsOnImageLocator::AppendTileImages(page, halving(), {16, 16}, tiles, prepared, converter);
    EXPECT_EQ(prepared->GetInfo().Size(), (CSize{17, 16}));
    ASSERT_EQ(tiles.Size(), 2);
    EXPECT_EQ(tiles[1].Offset, (CPoint{1, 0}));
    EXPECT_EQ(converter->ToSource(CRect{1, 0, 17, 10}), (CRect{2, 0, 34, 20}));
    EXPECT_INTERNAL_ERROR(
        CObjectsOnImageLocator::AppendTileImages(nullptr, nullptr, {16, 16}, tiles, prepared, converter));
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
    locator.SetTargets(markAndOtherTargets());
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

constexpr int lowest = std::numeric_limits<int>::min();
constexpr int highest = std::numeric_limits<int>::max();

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
        // Boxes over the whole range of coordinates have areas near 2^64: the left half of the range is
        // 2^31 x (2^32 - 1), the whole (2^32 - 1)^2.
        {{lowest, lowest, highest, highest}, {lowest, lowest, highest, highest}, 1},
        {{lowest, lowest, 0, highest}, {lowest, lowest, highest, highest}, 2147483648.0 / 4294967295.0},
        {{lowest, lowest, 0, highest}, {0, lowest, highest, highest}, 0},
    };
    for (int index = 0; index < static_cast<int>(std::size(cases)); ++index) {
        EXPECT_DOUBLE_EQ(CalcIOU(cases[index].First, cases[index].Second), cases[index].Expected) << index;
    }
}

// The objects with what tells them apart: each target names the object's place in the input.
std::vector<std::tuple<CRect, int, CUnicodeString>> described(const CArray<CLocatedObject>& objects)
{
    std::vector<std::tuple<CRect, int, CUnicodeString>> result;
    for (const CLocatedObject& object : objects) {
        result.emplace_back(object.Rect, object.Quality.Units(), object.Target.GetDescription());
    }
    return result;
}

CArray<CLocatedObject> objectsOf(const std::vector<std::pair<CRect, int>>& boxes)
{
    CArray<CLocatedObject> objects;
    for (const auto& [rect, quality] : boxes) {
        objects.Add({rect, CClassificationTarget(CUnicodeString(std::to_wstring(objects.Size()))), CQuality(quality)});
    }
    return objects;
}

using CSuppression = void (*)(CArray<CLocatedObject>&, double);
const std::pair<const char*, CSuppression> suppressions[] = {
    {"grid", NonMaxSuppression::Suppress}, {"pairwise", NonMaxSuppression::SuppressPairwise}};

// The steps by hand: an object that is suppressed suppresses nothing, an object of the worst quality goes, and an
// empty box overlaps nothing.
TEST(NonMaxSuppression, KeepsTheObjectsThatNoBetterKeptObjectOverlapsEnough)
{
    // Boxes of 10 x 10 at 0, 5 and 10: next ones overlap by 1/3, the outer ones not at all.
    const std::vector<std::pair<CRect, int>> row{{{5, 0, 15, 10}, 800}, {{0, 0, 10, 10}, 900}, {{10, 0, 20, 10}, 700}};
    struct CCase {
        std::vector<std::pair<CRect, int>> Boxes;
        double Threshold;
        std::vector<CUnicodeString> Kept;
    };
    const CCase cases[] = {
        {row, 0.3, {L"1", L"2"}},
        {row, 1.0 / 3, {L"1", L"0", L"2"}},
        {row, 0, {L"1", L"2"}},
        {row, -1, {L"1"}},
        {row, std::numeric_limits<double>::quiet_NaN(), {L"1", L"0", L"2"}},
        {{{{0, 0, 10, 10}, 0}, {{0, 0, 10, 10}, 1}}, 0.5, {L"1"}},
        {{{{0, 0, 10, 10}, 0}}, -1, {}},
        {{{{0, 0, 10, 10}, 5}, {{0, 0, 10, 10}, 4}}, 1, {L"0", L"1"}},
        {{{{0, 0, 10, 10}, 5}, {{3, 3, 3, 8}, 9}, {{0, 0, 10, 10}, 4}}, 0, {L"1", L"0"}},
        // A pixel in the far corner of the whole range overlaps it by 1 / (2^32 - 1)^2, about 5.4e-20.
        {{{{lowest, lowest, highest, highest}, 5}, {{highest - 1, highest - 1, highest, highest}, 9}}, 0, {L"1"}},
        {{{{lowest, lowest, highest, highest}, 5}, {{highest - 1, highest - 1, highest, highest}, 9}}, 1e-19,
            {L"1", L"0"}},
    };
    for (const auto& [name, suppress] : suppressions) {
        for (int index = 0; index < static_cast<int>(std::size(cases)); ++index) {
            CArray<CLocatedObject> objects = objectsOf(cases[index].Boxes);
            suppress(objects, cases[index].Threshold);
            std::vector<CUnicodeString> kept;
            for (const CLocatedObject& object : objects) {
                kept.push_back(object.Target.GetDescription());
            }
            EXPECT_EQ(kept, cases[index].Kept) << name << " " << index;
        }
    }
}

// Sets the floating-point mode of the thread (MXCSR) for its life.
class CFloatingPointMode {
public:
    explicit CFloatingPointMode(unsigned mode) : saved(_mm_getcsr()) { _mm_setcsr(mode); }
    ~CFloatingPointMode() { _mm_setcsr(saved); }
    CFloatingPointMode(const CFloatingPointMode&) = delete;
    CFloatingPointMode& operator=(const CFloatingPointMode&) = delete;

private:
    unsigned saved;
};

// Rounding to nearest, down, up and toward zero; flushing denormals, reading them as zero, and both.
constexpr unsigned floatingPointModes[] = {0x1F80, 0x3F80, 0x5F80, 0x7F80, 0x9F80, 0x1FC0, 0x9FC0};

// Boxes on a small page, so that they overlap often and by the same amounts, some empty or reaching far beyond it,
// of few qualities, so that many are equal, the worst included.
CArray<CLocatedObject> randomObjects(std::mt19937& random, int count, int page, int longestSide)
{
    std::uniform_int_distribution<int> coordinate(-4, page);
    std::uniform_int_distribution<int> side(-1, longestSide);
    std::uniform_int_distribution<int> reach(0, longestSide);
    std::uniform_int_distribution<int> quality(0, 6);
    std::uniform_int_distribution<int> kind(0, 24);
    std::vector<std::pair<CRect, int>> boxes;
    for (int index = 0; index < count; ++index) {
        const int left = coordinate(random);
        const int top = coordinate(random);
        switch (kind(random)) {
            case 0:
                boxes.emplace_back(CRect{lowest, lowest, highest, highest}, quality(random));
                break;
            case 1:
                boxes.emplace_back(CRect{lowest, top, highest, top + side(random)}, quality(random));
                break;
            case 2:
                boxes.emplace_back(CRect{left, top, left + page * 8, top + 2}, quality(random));
                break;
            case 3:
                boxes.emplace_back(
                    CRect{highest - reach(random), lowest, highest, lowest + reach(random)}, quality(random));
                break;
            default:
                boxes.emplace_back(CRect{left, top, left + side(random), top + side(random)}, quality(random));
        }
    }
    return objectsOf(boxes);
}

// Thresholds on and around the edges of [0, 1], and often the overlap of two of the objects exactly.
double randomThreshold(std::mt19937& random, const CArray<CLocatedObject>& objects)
{
    const double fixed[] = {-1, -0.0, 0, std::numeric_limits<double>::denorm_min(),
        -std::numeric_limits<double>::denorm_min(), 1.0 / 3, 0.5, 1, 2, std::numeric_limits<double>::quiet_NaN()};
    switch (std::uniform_int_distribution<int>(0, 2)(random)) {
        case 0:
            return fixed[std::uniform_int_distribution<std::size_t>(0, std::size(fixed) - 1)(random)];
        case 1:
            if (!objects.IsEmpty()) {
                std::uniform_int_distribution<int> any(0, objects.Size() - 1);
                return CalcIOU(objects[any(random)].Rect, objects[any(random)].Rect);
            }
            return 0.5;
        default:
            return std::uniform_real_distribution<double>(0, 1)(random);
    }
}

void expectFormsAgree(
    const CArray<CLocatedObject>& objects, double threshold, const std::string& what, std::span<const unsigned> modes)
{
    for (const unsigned mode : modes) {
        CArray<CLocatedObject> fast = objects;
        CArray<CLocatedObject> plain = objects;
        {
            const CFloatingPointMode inMode(mode);
            NonMaxSuppression::Suppress(fast, threshold);
            NonMaxSuppression::SuppressPairwise(plain, threshold);
        }
        ASSERT_EQ(described(fast), described(plain)) << what << ", threshold " << threshold << ", mode " << mode;
    }
}

TEST(NonMaxSuppression, AgreesWithThePairwiseFormOnRandomBoxes)
{
    std::mt19937 random(17);
    for (int round = 0; round < 300; ++round) {
        const CArray<CLocatedObject> objects =
            randomObjects(random, std::uniform_int_distribution<int>(0, 80)(random), 24, 8);
        expectFormsAgree(
            objects, randomThreshold(random, objects), "round " + std::to_string(round), floatingPointModes);
    }
    // Many small boxes on a large page, over many cells of the grid, in the default mode.
    for (int round = 0; round < 3; ++round) {
        const CArray<CLocatedObject> objects = randomObjects(random, 3000, 2000, 40);
        expectFormsAgree(objects, randomThreshold(random, objects), "page round " + std::to_string(round),
            std::span(floatingPointModes, 1));
    }
}

} // namespace

} // namespace Testing
