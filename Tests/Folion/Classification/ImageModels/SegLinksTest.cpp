#include "InkFiller.h"
#include "ModelSupport.h"
#include "TestSupport.h"

#include <Folion/ImageModels/SegLinksNetModel.h>
#include <Folion/Module/ClassifiersCreator.h>
#include <Folion/Module/ClassifiersManager.h>
#include <Lattix/DnnLayers.h>

#include <cmath>
#include <numbers>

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

// Squares of `block` pixels, three of every seven black along a row and along a column.
CPixels blocks(int width, int height, int block)
{
    return CPixels::Make(width, height, [=](int x, int y) { return (x / block * 5 + y / block * 3) % 7 < 3 ? 1 : 0; });
}

// The grid of cells of `side` pixels on the page from `origin`, rows by columns, each telling the share of black in
// its square of the page, where the page's outside counts as `outside`.
void expectCellsOnPage(
    const CSegLinksNetModel::CGrid& grid, const CPixels& pixels, CPoint origin, int side, CSize cells, int outside)
{
    ASSERT_EQ(grid.Size(), cells.Height);
    for (int row = 0; row < grid.Size(); ++row) {
        ASSERT_EQ(grid[row].Size(), cells.Width) << row;
        for (int column = 0; column < cells.Width; ++column) {
            const CRect expected{origin.X + column * side, origin.Y + row * side, origin.X + (column + 1) * side,
                origin.Y + (row + 1) * side};
            const CSegment& segment = grid[row][column];
            ASSERT_EQ(segment.Rect, expected) << row << ", " << column;
            int black = 0;
            for (const int pixel : pixels.Cut(expected, outside).Values) {
                black += pixel;
            }
            ASSERT_EQ(segment.Text.Units(), black * 1024 / (side * side)) << row << ", " << column;
        }
    }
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
    // The sides stop at 8 << 27, the last that an int holds; a scale beyond it has none, refused when it is read.
    const std::string scales = CBytes().Int(2).Get();
    const std::string record = current.substr(1, current.size() - 1 - sides.size() - scales.size());
    ASSERT_EQ(current.substr(record.size() + 1, scales.size()), scales);
    CSegLinksNetModel many;
    LoadBytes(
        std::string(1, '\0') + record + CBytes().Int(30).Get(), [&](CArchive& archive) { many.Serialize(archive); });
    EXPECT_EQ(many.GetScaleSize(27), 1 << 30);
    EXPECT_THAT(
        ErrorTextOf([&] { many.GetScaleSize(28); }), testing::HasSubstr("has 28 scale sizes and none for scale 28"));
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

// Past its first scale a single-scale model halves the patch once more for each scale, fills it black up to whole
// cells and puts every cell back on the page, where a cell of scale s covers 8 << s pixels.
TEST(SegLinks, SingleScalePyramidHalvesFillsBlackAndPlacesCells)
{
    const CPixels squares = blocks(2108, 72, 4);
    const std::unique_ptr<CSegLinksNetModel> lines = model({8});
    std::vector<std::pair<CUnicodeString, CSize>> inputs;
    CPointerArray<CSegLinksNetModel::CPatchMap> result;
    lines->Run(squares.ToImage(TFormat::Bilevel, 200), result, 200,
        [&](const wchar_t* text, const Image::IImage* input) { inputs.emplace_back(text, input->GetInfo().Size()); });
    // Patches (0, 0, 2048, 72) and (2048, 0, 2108, 72), the second cut from 1844. Heights of 72, 36 and 18, padded to
    // 72, 40 and 24; widths of 2048, 1024 and 512, and of 264, 132 and 66, padded to 264, 136 and 72.
    const std::vector<std::pair<CUnicodeString, CSize>> expected{{L"Net input: scale 0", {2048, 72}},
        {L"Net input: scale 1", {1024, 40}}, {L"Net input: scale 2", {512, 24}}, {L"Net input: scale 0", {264, 72}},
        {L"Net input: scale 1", {136, 40}}, {L"Net input: scale 2", {72, 24}}};
    ASSERT_EQ(inputs, expected);
    ASSERT_EQ(result.Size(), 2);
    const int cutLefts[] = {0, 1844};
    for (int patch = 0; patch < 2; ++patch) {
        ASSERT_EQ(result[patch]->Size(), 3);
        for (int scale = 0; scale < 3; ++scale) {
            SCOPED_TRACE(testing::Message() << "patch " << patch << ", scale " << scale);
            const CSize input = expected[patch * 3 + scale].second;
            expectCellsOnPage((*result[patch])[scale], squares, {cutLefts[patch], 0}, 8 << scale,
                {input.Width / 8, input.Height / 8}, 1);
        }
    }
}

// An image is resampled only when it is off the work resolution, by the resolution that the caller gives; with
// several scales, keepSize false asks for it. The cells are on the page either way.
TEST(SegLinks, ResamplesOnlyAnImageOffTheWorkResolution)
{
    struct CCase {
        CArray<int> Cells;
        CSize Page;
        int OwnResolution;
        int GivenResolution;
        bool KeepSize;
        CSize Input;
        // On the page, of the first scale.
        int CellSide;
    };
    const CCase cases[] = {
        // Large enough that one scale would resize it from the 300 dpi given.
        {{8}, {1200, 16}, 200, 300, false, {1200, 16}, 8},
        {{8, 16}, {96, 48}, 200, 300, false, {96, 48}, 8},
        {{8, 16}, {96, 48}, 300, 300, false, {64, 32}, 12},
        {{8, 16}, {96, 48}, 300, 600, false, {32, 16}, 24},
        {{8, 16}, {96, 48}, 300, 300, true, {96, 48}, 8},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(testing::Message() << test.Cells.Size() << " scales at " << test.OwnResolution << " given "
                                        << test.GivenResolution << (test.KeepSize ? ", kept" : ""));
        const CPixels squares = blocks(test.Page.Width, test.Page.Height, 12);
        std::vector<CSize> inputs;
        CPointerArray<CSegLinksNetModel::CPatchMap> result;
        const std::unique_ptr<CSegLinksNetModel> lines = model(test.Cells);
        lines->Run(
            squares.ToImage(TFormat::Bilevel, test.OwnResolution), result, test.GivenResolution,
            [&](const wchar_t*, const Image::IImage* input) { inputs.push_back(input->GetInfo().Size()); },
            test.KeepSize);
        ASSERT_EQ(inputs, std::vector<CSize>{test.Input});
        ASSERT_EQ(result.Size(), 1);
        ASSERT_EQ(result[0]->Size(), test.Cells.Size());
        for (int scale = 0; scale < test.Cells.Size(); ++scale) {
            const int cell = test.Cells[scale];
            expectCellsOnPage((*result[0])[scale], squares, {}, test.CellSide * cell / 8,
                {test.Input.Width / cell, test.Input.Height / cell}, 0);
        }
    }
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

// The box turns about the cell's centre, moves by the offsets in cell sides, has sides of the exponentials of the
// logarithms in cell sides, each value clipped to 10 either way, and is the hull of its corners taken to whole
// pixels, from the lowest point round.
TEST(SegLinks, PolygonOfASegment)
{
    struct CCase {
        CRect Cell;
        std::array<float, 4> Geometry;
        float Angle;
        std::vector<CPoint> Corners;
    };
    const CCase cases[] = {
        {{0, 0, 8, 8}, {0, 0, 0, 0}, 0, {{0, 0}, {8, 0}, {8, 8}, {0, 8}}},
        // 16 by 8 about (4, 4), turned by 30 degrees, moved by (4, -2): (3.07, -5.46), (16.93, 2.54), (12.93, 9.46)
        // and (-0.93, 1.46).
        {{0, 0, 8, 8}, {0.5F, -0.25F, std::log(2.F), 0}, std::numbers::pi_v<float> / 6,
            {{3, -5}, {17, 3}, {13, 9}, {-1, 1}}},
        // 8 by 24 about (16, 24).
        {{8, 16, 24, 32}, {0, 0, std::log(0.5F), std::log(1.5F)}, 0, {{12, 12}, {20, 12}, {20, 36}, {12, 36}}},
        // Sides of e^10 x 8 = 176211.72 about (4, 4), moved by (80, -80).
        {{0, 0, 8, 8}, {20, -20, 20, 20}, 0, {{-88022, -88182}, {88190, -88182}, {88190, 88030}, {-88022, 88030}}},
        // Sides of e^-10 x 40000 = 1.82 about (20000, 20000), moved by (-400000, 0).
        {{0, 0, 40000, 40000}, {-20, 0, -20, -20}, 0,
            {{-380001, 19999}, {-379999, 19999}, {-379999, 20001}, {-380001, 20001}}},
    };
    for (const CCase& test : cases) {
        CSegLinksNetModel::CHWSegment segment;
        segment.Rect = test.Cell;
        segment.Geometry = test.Geometry;
        segment.Angle = test.Angle;
        const Corbel::Geometry::CConvexPolygon polygon = segment.GetPolygon();
        std::vector<CPoint> corners;
        for (int index = 0; index < polygon.GetPointsCount(); ++index) {
            corners.push_back(polygon.GetPoint(index));
        }
        EXPECT_EQ(corners, test.Corners) << test.Geometry[0] << " " << test.Angle;
    }
    CSegLinksNetModel::CHWSegment segment;
    segment.Rect = {0, 0, 8, 8};
    segment.Geometry = {0, 0, 0, 0};
    ASSERT_EQ(segment.GetPolygon().GetPointsCount(), 4);
    segment.Rect = {0, 0, 8, 6};
    EXPECT_EQ(segment.GetPolygon().GetPointsCount(), 4);
    Corbel::Geometry::CConvexPolygon polygon;
    EXPECT_INTERNAL_ERROR(CalcSegmentPolygon({0, 0, 8, 6}, 0, 0, 0, 0, 0, polygon));
}

TEST(SegLinks, DescriptionsListEveryValue)
{
    CSegLinksNetModel::CSegment plain;
    EXPECT_THAT(plain.GetDescription().Ptr(), testing::StartsWith(L"Text: 0\nVertical: 0\n"));
    CSegment segment;
    segment.Text = CQuality(64);
    segment.Vertical = CQuality(128);
    segment.Inverted = CQuality(192);
    for (int index = 0; index < 8; ++index) {
        segment.Links[index] = CQuality(256 + 64 * index);
    }
    for (int index = 0; index < 4; ++index) {
        segment.CrossLinks[index] = CQuality(768 + 64 * index);
    }
    EXPECT_EQ(segment.GetDescription(),
        CUnicodeString(L"Text: 0.0625\nVertical: 0.125\nInverted: 0.1875\n==== LINKS ====\nLink to top: 0.25\n"
                       L"Link to top right: 0.3125\nLink to right: 0.375\nLink to bottom right: 0.4375\n"
                       L"Link to bottom: 0.5\nLink to bottom left: 0.5625\nLink to left: 0.625\n"
                       L"Link to top left: 0.6875\n==== CROSSLINKS ====\nLink to top left : 0.75\n"
                       L"Link to top right : 0.8125\nLink to bottom right : 0.875\nLink to bottom left : 0.9375\n"));

    CSegLinksNetModel::CHWSegment written;
    written.Text = CQuality(32);
    for (int index = 0; index < 24; ++index) {
        written.Links[index] = CQuality(64 + 32 * index);
    }
    for (int index = 0; index < 4; ++index) {
        written.CrossLinks[index] = CQuality(832 + 32 * index);
    }
    // The angle as a double.
    written.Angle = 0.1F;
    EXPECT_EQ(written.GetDescription(),
        CUnicodeString(
            L"Text: 0.03125\n==== LINKS ====\nLink to top: 0.0625\nLink to top right: 0.09375\n"
            L"Link to right: 0.125\nLink to bottom right: 0.15625\nLink to bottom: 0.1875\n"
            L"Link to bottom left: 0.21875\nLink to left: 0.25\nLink to top left: 0.28125\n"
            L"Link_8: 0.3125\nLink_9: 0.34375\nLink_10: 0.375\nLink_11: 0.40625\nLink_12: 0.4375\n"
            L"Link_13: 0.46875\nLink_14: 0.5\nLink_15: 0.53125\nLink_16: 0.5625\nLink_17: 0.59375\n"
            L"Link_18: 0.625\nLink_19: 0.65625\nLink_20: 0.6875\nLink_21: 0.71875\nLink_22: 0.75\n"
            L"Link_23: 0.78125\n==== CROSSLINKS ====\nLink to top left : 0.8125\nLink to top right : 0.84375\n"
            L"Link to bottom right : 0.875\nLink to bottom left : 0.90625\nAngle : 0.10000000149011612\n"));
}

} // namespace

} // namespace Testing
