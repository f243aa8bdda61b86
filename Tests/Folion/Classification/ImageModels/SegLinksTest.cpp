#include "InkFiller.h"
#include "ModelSupport.h"
#include "TestSupport.h"

#include <Folion/ImageModels/SegLinksNetModel.h>
#include <Folion/Module/ClassifiersCreator.h>
#include <Folion/Module/ClassifiersManager.h>
#include <Lattix/DnnLayers.h>

namespace Testing {

using namespace Folion;
using CSegment = CSegLinksNetModel::CSegment;

namespace {

Lattix::IMathEngine& engine()
{
    return Lattix::GetDefaultCpuMathEngine();
}

// The heads of each scale of cells of these sides, finest first; the text of a cell is the share of black in it.
void addHeads(CHandNetwork& network, const CArray<int>& cells)
{
    const std::string source = network.Source("image", 1, 16, 16, 1, WhitePositive());
    const auto heads = [&](int cell, bool hasCrossLinks) {
        return AddSegmentHeads(network, source, cell, -0.5F / static_cast<float>(cell * cell), hasCrossLinks);
    };
    std::string output = heads(cells.First(), false);
    for (int scale = 1; scale < cells.Size(); ++scale) {
        output = network.Concat(output, heads(cells[scale], true));
    }
    network.Sink(output);
}

std::unique_ptr<CSegLinksNetModel> model(const CArray<int>& scaleSizes)
{
    CHandNetwork network;
    addHeads(network, scaleSizes);
    auto result =
        std::make_unique<CSegLinksNetModel>(L"Lines", CArray<CUnicodeString>{}, scaleSizes.Size(), 200, scaleSizes);
    result->SetCnnWrapper(network.Wrapper);
    return result;
}

// A line across the border of the first two patches of either mode.
const CPixels page = CPixels::Make(2100, 24, [](int x, int y) { return y >= 8 && y < 16 && x >= 1700 && x < 2090; });

int blackIn(const CRect& rect)
{
    int count = 0;
    for (int y = rect.Top; y < rect.Bottom; ++y) {
        for (int x = rect.Left; x < rect.Right; ++x) {
            count += page.At(x, y);
        }
    }
    return count;
}

// Every cell tells how much of it is black on the page, where it lies there.
void expectCellsOnTheLine(const CPointerArray<CSegLinksNetModel::CPatchMap>& result, const CArray<int>& cells)
{
    int cellsOnTheLine = 0;
    for (const auto& map : result) {
        for (int scale = 0; scale < map->Size(); ++scale) {
            const int cell = cells[std::min(scale, cells.Size() - 1)];
            for (const auto& row : (*map)[scale]) {
                for (const CSegment& segment : row) {
                    ASSERT_EQ(segment.Rect.Width(), cell);
                    ASSERT_EQ(segment.Text.Units(), blackIn(segment.Rect) * 1024 / (cell * cell));
                    ASSERT_EQ(segment.Links[7], CQuality(512));
                    ASSERT_EQ(segment.CrossLinks[0], scale > 0 ? CQuality(512) : CSegLinksNetModel::NoLink);
                    cellsOnTheLine += segment.Text == CQuality::BestQuality ? 1 : 0;
                }
            }
        }
    }
    EXPECT_GT(cellsOnTheLine, 0);
}

TEST(SegLinks, SingleScaleCellsLandOnTheLineAcrossPatches)
{
    const CPatternsFolder patterns;
    SaveCollectionOf(model({8}), patterns / L"Lines.clc");
    const CSegLinksNetModel& lines = *CClassifiersManager::GetObjectW()->GetSegLinksNetModel(L"Lines", L"Lines");
    CPointerArray<CSegLinksNetModel::CPatchMap> result;
    int inputs = 0;
    lines.Run(page.ToImage(TFormat::Bilevel, 200), result, 200, [&](const wchar_t* text, const Image::IImage* input) {
        EXPECT_EQ(CUnicodeString(text), L"Net input: scale 0");
        EXPECT_EQ(input->GetInfo().Height, 24);
        ++inputs;
    });
    // Patches (0, 0, 2048, 24) and (2048, 0, 2100, 24); the second is cut from 1844.
    ASSERT_EQ(result.Size(), 2);
    EXPECT_EQ(inputs, 2);
    ASSERT_EQ(result[1]->Size(), 1);
    EXPECT_EQ((*result[1])[0][0][0].Rect, (CRect{1844, 0, 1852, 8}));
    expectCellsOnTheLine(result, {8});
    EXPECT_INTERNAL_ERROR(lines.Run(page.ToImage(), result, 0));
    CClassifiersManager::ReleaseObject();
}

TEST(SegLinks, MultiScaleCellsLandOnTheLineAcrossPatches)
{
    const std::unique_ptr<CSegLinksNetModel> lines = model({8, 16});
    CPointerArray<CSegLinksNetModel::CPatchMap> result;
    lines->Run(page.ToImage(TFormat::Bilevel, 200), result, 200, {}, true);
    // Patches (0, 0, 1792, 24) and (1792, 0, 2100, 24), inputs padded white to multiples of 16.
    ASSERT_EQ(result.Size(), 2);
    ASSERT_EQ(result[0]->Size(), 2);
    EXPECT_EQ((*result[0])[1].Size(), 2);
    EXPECT_EQ((*result[1])[0][0].Size(), 62);
    expectCellsOnTheLine(result, {8, 16});

    CSegLinksNetModel copy(*lines);
    const std::string bytes = ToBytes(copy);
    CSegLinksNetModel loaded;
    LoadBytes(bytes, [&](CArchive& archive) { loaded.Serialize(archive); });
    EXPECT_EQ(loaded.GetScaleSize(1), 16);
    EXPECT_INTERNAL_ERROR(loaded.GetScaleSize(2));
}

// A large page of 1.25 times the work resolution and more is brought to it; the network sees what the callback sees.
TEST(SegLinks, ResizesLargePagesOfHighResolution)
{
    const std::unique_ptr<CSegLinksNetModel> lines = model({8});
    struct CCase {
        int Resolution;
        CSize Input;
    };
    for (const CCase& test : {CCase{250, {800, 32}}, CCase{249, {1008, 40}}}) {
        const CPixels wide = CPixels::Make(1001, 40, [](int x, int) { return x % 7 == 0; });
        std::vector<CSize> inputs;
        CPointerArray<CSegLinksNetModel::CPatchMap> result;
        lines->Run(wide.ToImage(TFormat::Bilevel, test.Resolution), result, test.Resolution,
            [&](const wchar_t*, const Image::IImage* input) { inputs.push_back(input->GetInfo().Size()); });
        ASSERT_EQ(inputs.size(), 2U) << test.Resolution;
        EXPECT_EQ(inputs.front(), test.Input) << test.Resolution;
    }
}

// A record of version 0 has no cell sides and takes 8, 16 and so on.
TEST(SegLinks, ReadsItsOlderRecord)
{
    const std::string current = ToBytes(*model({8, 32}));
    const std::string sides = CBytes().Int(2).Int(8).Int(32).Get();
    ASSERT_EQ(current.substr(current.size() - sides.size()), sides);
    CSegLinksNetModel loaded;
    LoadBytes(std::string(1, '\0') + current.substr(1, current.size() - 1 - sides.size()),
        [&](CArchive& archive) { loaded.Serialize(archive); });
    EXPECT_EQ(loaded.GetScalesCount(), 2);
    EXPECT_EQ(loaded.GetScaleSize(0), 8);
    EXPECT_EQ(loaded.GetScaleSize(1), 16);
}

TEST(SegLinks, RefusesWhatItCannotRun)
{
    EXPECT_INTERNAL_ERROR(CSegLinksNetModel(L"L", {}, 1, 200, {0}));
    EXPECT_INTERNAL_ERROR(CSegLinksNetModel(L"L", {}, 1, 99, {8}));
    EXPECT_ERROR(BadArchive, ToBytes(CSegLinksNetModel()));
    // An output with the texts of its cells alone is too small for its grids.
    CHandNetwork network;
    const std::string source = network.Source("image", 1, 16, 16, 1, WhitePositive());
    network.Sink(network.Then(New<Lattix::CFlattenLayer>(engine()), network.Conv(source, 1, 1, {1}, {0}, 8)));
    CSegLinksNetModel texts(L"L", {}, 1, 200, {8});
    texts.SetCnnWrapper(network.Wrapper);
    CPointerArray<CSegLinksNetModel::CPatchMap> result;
    EXPECT_INTERNAL_ERROR(texts.Run(page.Cut({0, 0, 32, 16}).ToImage(TFormat::Bilevel, 200), result, 200));
}

// A single scale reads no sizes, so fewer sizes than scales are built, stored, read and run; a model that would run
// a scale without a size is refused as it reads it.
TEST(SegLinks, RefusesAMissingScaleSizeWhenItIsRead)
{
    CHandNetwork oneScale;
    addHeads(oneScale, {8});
    std::unique_ptr<CSegLinksNetModel> built(CClassifiersCreator().CreateSegLinksNetModel(L"Lines", {}, 1, 200, {}));
    built->SetCnnWrapper(oneScale.Wrapper);
    const CPatternsFolder patterns;
    SaveCollectionOf(std::move(built), patterns / L"Lines.clc");
    const CSegLinksNetModel& lines = *CClassifiersManager::GetObjectW()->GetSegLinksNetModel(L"Lines", L"Lines");
    CPointerArray<CSegLinksNetModel::CPatchMap> result;
    lines.Run(page.ToImage(TFormat::Bilevel, 200), result, 200);
    ASSERT_EQ(result.Size(), 2);
    expectCellsOnTheLine(result, {8});
    EXPECT_THAT(ErrorTextOf([&] { lines.GetScaleSize(0); }),
        testing::AllOf(testing::StartsWith("Internal error (SegLinksNetModel"),
            testing::HasSubstr(R"("Lines" has 0 scale sizes and none for scale 0 of 1: a scale runs on its size)")));
    CClassifiersManager::ReleaseObject();

    CHandNetwork twoScales;
    addHeads(twoScales, {8, 16});
    CSegLinksNetModel threeScales(L"Lines", {}, 3, 200, {8, 16});
    threeScales.SetCnnWrapper(twoScales.Wrapper);
    CSegLinksNetModel loaded;
    LoadBytes(ToBytes(threeScales), [&](CArchive& archive) { loaded.Serialize(archive); });
    EXPECT_EQ(loaded.GetScaleSize(1), 16);
    EXPECT_THAT(ErrorTextOf([&] { loaded.Run(page.ToImage(TFormat::Bilevel, 200), result, 200, {}, true); }),
        testing::AllOf(testing::StartsWith("Internal error (SegLinksNetModel"),
            testing::HasSubstr("has 2 scale sizes and none for scale 2 of 3")));
}

TEST(SegLinks, PolygonOfASegment)
{
    CSegLinksNetModel::CHWSegment segment;
    segment.Rect = {0, 0, 8, 8};
    segment.Geometry = {0, 0, 0, 0};
    segment.Angle = 0;
    const Corbel::Geometry::CConvexPolygon square = segment.GetPolygon();
    ASSERT_EQ(square.GetPointsCount(), 4);
    const CPoint corners[] = {{0, 0}, {8, 0}, {8, 8}, {0, 8}};
    for (int index = 0; index < 4; ++index) {
        EXPECT_EQ(square.GetPoint(index), corners[index]);
    }
    segment.Rect = {0, 0, 8, 6};
    EXPECT_EQ(segment.GetPolygon().GetPointsCount(), 4);
    Corbel::Geometry::CConvexPolygon polygon;
    EXPECT_INTERNAL_ERROR(CalcSegmentPolygon({0, 0, 8, 6}, 0, 0, 0, 0, 0, polygon));
    CSegLinksNetModel::CSegment plain;
    EXPECT_THAT(plain.GetDescription().Ptr(), testing::StartsWith(L"Text: 0\nVertical: 0\n"));
}

} // namespace

} // namespace Testing
