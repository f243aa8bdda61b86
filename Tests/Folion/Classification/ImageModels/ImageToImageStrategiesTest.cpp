#include "ImageToImage/ImageToImageStrategies.h"
#include "InkFiller.h"
#include "TestSupport.h"

#include <Lattix/DnnLayers.h>

#include <functional>
#include <memory>

namespace Testing {

using namespace Folion;

namespace {

// Zeros in the shape it is given: the height and width of its own, or the input's where they are 0, the depth, and
// the channels of each run in turn, the last for the runs after them. The network shapes it again after a run while
// the count changes.
class CShapeLayer : public Lattix::CBaseLayer {
public:
    struct CShape {
        int Height = 0;
        int Width = 0;
        int Depth = 1;
        std::vector<int> Channels{1};
    };

    CShapeLayer(Lattix::IMathEngine& engine, CShape shape) : CBaseLayer(engine, "Shape", false), shape(std::move(shape))
    {}

protected:
    void Reshape() override
    {
        CheckSingleInput();
        Lattix::CBlobDesc desc = inputDescs[0];
        desc.SetDimSize(Lattix::BD_Height, shape.Height > 0 ? shape.Height : desc.Height());
        desc.SetDimSize(Lattix::BD_Width, shape.Width > 0 ? shape.Width : desc.Width());
        desc.SetDimSize(Lattix::BD_Depth, shape.Depth);
        desc.SetDimSize(Lattix::BD_Channels, shape.Channels[std::min(runs, std::ssize(shape.Channels) - 1)]);
        outputDescs.Add(desc);
    }
    void RunOnce() override
    {
        outputBlobs[0]->Fill(0);
        if (++runs < std::ssize(shape.Channels)) {
            ForceReshape();
        }
    }

private:
    CShape shape;
    std::ptrdiff_t runs = 0;
};

// A source "BWImage" of 8 x 8 behind a shape, after a source "GrayImage" of 4 x 4 that nothing reads when there
// are two.
std::unique_ptr<CHandNetwork> shapedNetwork(const CShapeLayer::CShape& shape, bool hasGraySource = false)
{
    auto network = std::make_unique<CHandNetwork>();
    if (hasGraySource) {
        network->Source("GrayImage", 1, 4, 4, 1, WhitePositive());
    }
    const std::string source = network->Source("BWImage", 1, 8, 8, 1, WhitePositive());
    network->Sink(network->Then(New<CShapeLayer>(network->Wrapper.GetMathEngine(), shape), source));
    return network;
}

std::string tilingError(int line)
{
    return "InternalError TilingImageToImageClassificationStrategy " + std::to_string(line);
}

TEST(TilingStrategy, RefusesANetworkWithoutOneMainSourceOrNotValid)
{
    const struct {
        const char* Network;
        std::function<void(CHandNetwork&)> Build;
        std::string Error;
    } cases[] = {
        {"no source", [](CHandNetwork&) {}, tilingError(27)},
        {"three sources",
            [](CHandNetwork& network) {
                for (const char* name : {"BWImage", "GrayImage", "Other"}) {
                    const std::string sink = name + std::string("Sink");
                    AddInkLayer(network, network.Source(name, 1, 8, 8, 1, WhitePositive()), sink.c_str());
                }
            },
            tilingError(27)},
        {"\"GrayImage\" and \"bwimage\"",
            [](CHandNetwork& network) {
                network.Source("GrayImage", 1, 4, 4, 1, WhitePositive());
                AddInkLayer(network, network.Source("bwimage", 1, 8, 8, 1, WhitePositive()));
            },
            tilingError(31)},
        {"no sink", [](CHandNetwork& network) { network.Source("BWImage", 1, 8, 8, 1, WhitePositive()); },
            tilingError(41)},
        {"\"GrayImage\" and \"BWImage\"",
            [](CHandNetwork& network) {
                network.Source("GrayImage", 1, 4, 4, 1, WhitePositive());
                AddInkLayer(network, network.Source("BWImage", 1, 8, 8, 1, WhitePositive()));
            },
            ""},
    };
    for (const auto& c : cases) {
        CHandNetwork network;
        c.Build(network);
        EXPECT_EQ(ErrorOf([&] { CTilingImageToImageClassificationStrategy tiling(network.Wrapper); }), c.Error)
            << c.Network;
    }
}

TEST(TilingStrategy, RefusesWhatItCannotMap)
{
    const CPtr<Image::IImage> image = CPixels::Make(16, 8, [](int x, int y) { return (x + y) % 2; }).ToImage();
    const CPtr<Image::IImage> gray = CPixels::Make(8, 4, [](int, int) { return 0; }).ToImage(TFormat::Gray, 150);
    const auto tile = [](CHandNetwork& network, const Image::IImage* main, const Image::IImage* additional,
                          CArray<CPtr<Image::IImage>> outputs = {}) {
        return ErrorOf([&] {
            CTilingImageToImageClassificationStrategy tiling(network.Wrapper);
            if (additional != nullptr) {
                tiling.Classify(main, additional, outputs, nullptr);
            } else {
                tiling.Classify(main, outputs, nullptr);
            }
        });
    };
    CHandNetwork ink;
    AddInkLayer(ink, ink.Source("BWImage", 1, 8, 8, 1, WhitePositive()));
    EXPECT_EQ(tile(ink, nullptr, nullptr), tilingError(52));
    EXPECT_EQ(tile(ink, image, nullptr, {image}), tilingError(53));
    EXPECT_EQ(tile(ink, image, nullptr), "");

    // The network gives two objects, a depth of 2, or another count of channels for the second tile than for the
    // first, of one image and of a pair.
    CHandNetwork twoObjects;
    AddInkLayer(twoObjects, twoObjects.Source("BWImage", 2, 8, 8, 1, WhitePositive()));
    EXPECT_EQ(tile(twoObjects, image, nullptr), tilingError(268));
    EXPECT_EQ(tile(*shapedNetwork({.Depth = 2}), image, nullptr), tilingError(269));
    EXPECT_EQ(tile(*shapedNetwork({.Channels = {1, 2}}), image, nullptr), tilingError(78));
    EXPECT_EQ(tile(*shapedNetwork({.Channels = {1, 2}}, true), image, gray), tilingError(125));
    EXPECT_EQ(tile(*shapedNetwork({.Channels = {2, 2}}, true), image, gray), "");
}

// Weights of the two maps for the pixels of a cell of 2 x 2, row by row; dyadic, so that each value is exact in
// single precision.
constexpr float halvingWeights[2][4] = {{-0.25F, -0.125F, -0.0625F, -0.03125F}, {0.03125F, -0.25F, 0.125F, -0.0625F}};

// Two maps of half the size of its input: 0.5 plus the weighted pixels of each cell of 2 x 2, white +1 and black -1.
void addHalvingMaps(CHandNetwork& network, int tile)
{
    std::vector<float> filter(std::begin(halvingWeights[0]), std::end(halvingWeights[0]));
    filter.insert(filter.end(), std::begin(halvingWeights[1]), std::end(halvingWeights[1]));
    network.Sink(
        network.Cells(network.Source("BWImage", 1, tile, tile, 1, WhitePositive()), 2, 2, filter, {0.5F, 0.5F}));
}

// The maps by a plain loop over tiles of `tile` pixels on the image padded white to one tile: row by row, each from
// its column and row times the tile, the last column and row moved back to end at the border. A tile gives half its
// size at its column and row times that in maps of half the padded size, rounded up, moved back likewise, over what
// an earlier tile left there.
std::vector<CPixels> halvingMapsOfTiles(const CPixels& picture, int tile)
{
    const int width = std::max(picture.Width, tile);
    const int height = std::max(picture.Height, tile);
    const int half = tile / 2;
    const int mapWidth = (width + 1) / 2;
    const int mapHeight = (height + 1) / 2;
    std::vector<CPixels> maps(2, CPixels{mapWidth, mapHeight, std::vector<int>(mapWidth * mapHeight)});
    for (int row = 0; row < (height + tile - 1) / tile; ++row) {
        for (int column = 0; column < (width + tile - 1) / tile; ++column) {
            const int left = std::min((column + 1) * tile, width) - tile;
            const int top = std::min((row + 1) * tile, height) - tile;
            const int mapLeft = std::min((column + 1) * half, mapWidth) - half;
            const int mapTop = std::min((row + 1) * half, mapHeight) - half;
            for (int y = 0; y < half; ++y) {
                for (int x = 0; x < half; ++x) {
                    for (int map = 0; map < 2; ++map) {
                        double value = 0.5;
                        for (int cell = 0; cell < 4; ++cell) {
                            const int pixel = picture.At(left + 2 * x + cell % 2, top + 2 * y + cell / 2);
                            value += halvingWeights[map][cell] * (pixel == 1 ? -1 : 1);
                        }
                        maps[map].Values[(mapTop + y) * mapWidth + mapLeft + x] =
                            static_cast<int>(std::floor(value * 255 + 0.5));
                    }
                }
            }
        }
    }
    return maps;
}

TEST(TilingStrategy, PutsTheMapsOfAHalvingNetworkTogetherTileByTile)
{
    const struct {
        int Tile;
        int Width, Height;
        Image::CImageInfo Maps;
    } cases[] = {
        // Columns of tiles from 0, 8 and 13 and rows from 0, 8 and 11 give their maps from 0, 4 and 7 and from 0,
        // 4 and 6: the last ones one pixel back from twice those places.
        {8, 21, 19, {11, 10, 150, 150}},
        // Padded to 8 x 19.
        {8, 6, 19, {4, 10, 150, 150}},
        {8, 24, 16, {12, 8, 150, 150}},
        // The third column of tiles from 688, whose maps start at 344.
        {512, 1200, 1000, {600, 500, 150, 150}},
    };
    CRandomImages random(11);
    for (const auto& c : cases) {
        CHandNetwork network;
        addHalvingMaps(network, c.Tile);
        const CPixels picture = random.Pixels(c.Width, c.Height);
        CArray<CPtr<Image::IImage>> maps;
        CTilingImageToImageClassificationStrategy(network.Wrapper).Classify(picture.ToImage(), maps, nullptr);
        ASSERT_EQ(maps.Size(), 2);
        const std::vector<CPixels> expected = halvingMapsOfTiles(picture, c.Tile);
        for (int map = 0; map < 2; ++map) {
            EXPECT_EQ(maps[map]->GetInfo(), c.Maps) << c.Width << " x " << c.Height;
            EXPECT_EQ(CPixels::Of(maps[map]), expected[map]) << c.Width << " x " << c.Height << ", map " << map;
        }
    }
}

// Over 1000 x 800 pixels at 300 dpi, the exact resolutions of a sink are 300 x width / 1000 and 300 x height / 800.
TEST(AdaptiveStrategy, RoundsTheResolutionsOfTheMapsUp)
{
    const struct {
        int Width, Height;
        // The mean of the two rounded up for one image; each rounded up for a pair.
        int Resolution;
        int PairX, PairY;
    } cases[] = {
        {250, 200, 75, 75, 75},
        // (75.3 + 75) / 2
        {251, 200, 76, 76, 75},
        // (75.3 + 74.625) / 2
        {251, 199, 75, 76, 75},
    };
    const CPtr<Image::IImage> image = CPixels::Make(1000, 800, [](int, int) { return 0; }).ToImage();
    const CPtr<Image::IImage> gray = CPixels::Make(500, 400, [](int, int) { return 0; }).ToImage(TFormat::Gray, 150);
    for (const auto& c : cases) {
        const std::unique_ptr<CHandNetwork> single = shapedNetwork({.Height = c.Height, .Width = c.Width});
        CArray<CPtr<Image::IImage>> maps;
        CAdaptiveImageToImageClassificationStrategy(single->Wrapper).Classify(image, maps, nullptr);
        ASSERT_EQ(maps.Size(), 1);
        EXPECT_EQ(maps.First()->GetInfo(), (Image::CImageInfo{c.Width, c.Height, c.Resolution, c.Resolution}));

        const std::unique_ptr<CHandNetwork> pair = shapedNetwork({.Height = c.Height, .Width = c.Width}, true);
        CArray<CPtr<Image::IImage>> pairMaps;
        CAdaptiveImageToImageClassificationStrategy(pair->Wrapper).Classify(image, gray, pairMaps, nullptr);
        ASSERT_EQ(pairMaps.Size(), 1);
        EXPECT_EQ(pairMaps.First()->GetInfo(), (Image::CImageInfo{c.Width, c.Height, c.PairX, c.PairY}));
    }
}

} // namespace

} // namespace Testing
