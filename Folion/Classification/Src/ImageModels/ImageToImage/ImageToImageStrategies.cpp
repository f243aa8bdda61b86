/*
 * Runs an image-to-image network in one of two ways and writes each channel of its output into a
 * gray map. The adaptive strategy gives the sources the size of the images and runs once. The
 * tiling strategy pads the image to at least one tile, runs the network on each tile of a grid and
 * assembles the outputs into maps of the whole image. In a pair the main image goes to the source
 * named "BWImage" and the additional one to the other, with the ratio of their resolutions tying
 * the coordinates together. A converter, when given, is told of each change of size in the order
 * it happens.
 */
#include "Dnn/NetworkTools.h"
#include "ImageToImageStrategies.h"

#include <Toolset/ImageWrapper.h>

#include <limits>

namespace Folion {

namespace {

constexpr const char* tilingSource = "TilingImageToImageClassificationStrategy";

const char* const bwImageLayerName = "BWImage";

// The checks that both strategies make of a network's sources and of a pair of images. The tiling strategy
// publishes numbers for them; the adaptive one does not.
struct CPairSites {
    CCheckSite SourceCount{"the network has {} sources"};
    CCheckSite MainName{"neither source of the network is named \"BWImage\""};
    CCheckSite Ratio{"the main resolution {} is below the additional one {}"};
    CCheckSite Height{"a main image {} high pairs with one {} high"};
    CCheckSite Width{"a main image {} wide pairs with one {} wide"};
};

constexpr CPairSites adaptiveSites{};

// Keeps the message of the adaptive site and adds the source and the number, so each text is
// written once for both strategies.
constexpr CCheckSite tilingSite(CCheckSite site, int line)
{
    return {tilingSource, line, site.Reason};
}

constexpr CPairSites tilingSites{tilingSite(adaptiveSites.SourceCount, 27), tilingSite(adaptiveSites.MainName, 31),
    tilingSite(adaptiveSites.Ratio, 89), tilingSite(adaptiveSites.Height, 93), tilingSite(adaptiveSites.Width, 94)};

// The source that takes the main image: 0 for one source; for two, the one named "BWImage".
int findMainIndex(const Lattix::CDnnWrapper& network, const CPairSites& sites)
{
    const CArray<Lattix::CSourceLayer*>& layers = network.GetSourceLayers();
    if (layers.Size() == 1) {
        return 0;
    }
    Require(layers.Size() == 2, sites.SourceCount, layers.Size());
    if (std::string_view(layers[0]->GetName()) == bwImageLayerName) {
        return 0;
    }
    Require(std::string_view(layers[1]->GetName()) == bwImageLayerName, sites.MainName);
    // The result is 0 or 1, which lets callers find the source of the additional image as 1 -
    // main.
    return 1;
}

// The map of every channel of an output of `size` pixels.
void appendMaps(const std::vector<float>& values, CSize size, int channels, const Image::CImageInfo& info,
    CArray<CPtr<Image::IImage>>& outputs)
{
    Require(info.Size() == size, "a map of {} x {} is described as {} x {}", size.Width, size.Height, info.Width,
        info.Height);
    // Maps are appended in channel order, so the first new map belongs to channel 0.
    for (int channel = 0; channel < channels; ++channel) {
        CPtr<Image::IImage> map = Image::CreateBlankImage(Image::TInternalImageFormat::Gray, info);
        NetworkTools::WriteChannel(values.data(), size, channels, channel, *map, info.Rect());
        outputs.Add(map);
    }
}

void appendScaling(Image::ICompoundCoordinatesConverter* converter, CSize source, CSize target)
{
    if (converter != nullptr) {
        converter->Append(CreateConvertersCreator()->CreateScalingConverter(source, target));
    }
}

// The quotient of the main and additional resolutions, at least 1, between which the sizes agree.
int resolutionRatio(const Image::IImage& main, const Image::IImage& additional, const CPairSites& sites)
{
    const int additionalResolution = additional.GetInfo().Resolution();
    const int mainResolution = main.GetInfo().Resolution();
    // Must come before the division below, which a resolution of 0 would break.
    Require(additionalResolution > 0, "the additional image has a resolution of {}", additionalResolution);
    // Whole division: 300 against 100 gives 3, and then a main height of 1001 pairs with 333,
    // since 1001 / 3 is 333. With 300 against 200 the ratio is 1, and the sizes must be equal.
    const int ratio = mainResolution / additionalResolution;
    Require(ratio >= 1, sites.Ratio, mainResolution, additionalResolution);
    Require(main.GetInfo().Height / ratio == additional.GetInfo().Height, sites.Height, main.GetInfo().Height,
        additional.GetInfo().Height);
    Require(main.GetInfo().Width / ratio == additional.GetInfo().Width, sites.Width, main.GetInfo().Width,
        additional.GetInfo().Width);
    return ratio;
}

// Rounds a / b up for a positive a.
std::int64_t divideUp(std::int64_t a, std::int64_t b)
{
    // With b = 2, a = 7 gives 8 / 2 = 4 and a = 6 gives 7 / 2 = 3. The divisor must be positive.
    return a > 0 ? (a + b - 1) / b : a / b;
}

int toResolution(std::int64_t value)
{
    // mapInfoOf sends the sides of a map through here as well as its resolutions, so the cast
    // below loses nothing for any of the four.
    Require(value >= 0 && value <= std::numeric_limits<int>::max(), "a map's resolution of {} is out of range", value);
    return static_cast<int>(value);
}

// Sets the former source blobs back when it goes, whatever happened meanwhile.
class CSourceBlobsKeeper {
public:
    // Has to be made before the sources are changed, because it remembers the blobs set at that
    // moment. Its pointers keep them alive while others stand in their place.
    explicit CSourceBlobsKeeper(Lattix::CDnnWrapper& network) : network(network), blobs(network.GetSourceBlobs()) {}
    // A copy would set the blobs back a second time, at a moment of its own.
    CSourceBlobsKeeper(const CSourceBlobsKeeper&) = delete;
    CSourceBlobsKeeper& operator=(const CSourceBlobsKeeper&) = delete;
    ~CSourceBlobsKeeper()
    {
        for (int index = 0; index < blobs.Size(); ++index) {
            network.SetSourceBlob(index, blobs[index]);
        }
    }

private:
    Lattix::CDnnWrapper& network;
    CArray<CPtr<Lattix::CDnnBlob>> blobs;
};

struct CRunOutput {
    CSize Size;
    int Channels = 0;
    // A copy of the blob's values, so an output stays intact when the network runs again.
    std::vector<float> Values;
};

CSize blobSize(const Lattix::CDnnBlob& blob)
{
    return {blob.DimSize(Lattix::BD_Width), blob.DimSize(Lattix::BD_Height)};
}

CRunOutput readOutput(const Lattix::CDnnBlob& blob)
{
    // Comes first because CRunOutput has room for the width, height and channels of one object
    // only.
    NetworkTools::RequireSingleObject(blob);
    return {blobSize(blob), blob.DimSize(Lattix::BD_Channels), NetworkTools::ReadBlob(blob)};
}

// The image with white margins at the right and the bottom, up to at least `least` on each side.
CPtr<const Image::IImage> padTo(
    const Image::IImage* image, CSize least, Image::ICompoundCoordinatesConverter* converter)
{
    const CSize size = image->GetInfo().Size();
    // A side that is already long enough gets no margin: an image of 300 x 900 with a least size
    // of 512 x 512 grows by 212 on the right and by 0 at the bottom.
    return PadImage(image, 0, 0, std::max(0, least.Width - size.Width), std::max(0, least.Height - size.Height),
        Image::WhiteColor, converter);
}

// The tiles of the additional image of a pair, none without one. Each has the size of its own source blob, placed at
// the main tile's place over the ratio and moved back inside the image where the ratio does not divide the place.
class CAdditionalTiles {
public:
    CAdditionalTiles(const Image::IImage* image, CSize tile, int ratio) :
        tile(tile), ratio(ratio), padded(image != nullptr ? padTo(image, tile, nullptr) : nullptr)
    {}

    CPtr<Image::IImage> Cut(const CRect& mainTile) const
    {
        if (padded == nullptr) {
            // Null tells runOnTile that there is no second source to fill.
            return nullptr;
        }
        const CSize size = padded->GetInfo().Size();
        // With a ratio of 2, a main tile that starts at 100 maps to 50. If the additional image is
        // 100 wide and its tile 64, the start moves back to min(50, 100 - 64) = 36. The padding
        // has made the image at least one tile wide and high, so the limit does not go below 0.
        const int left = std::min(mainTile.Left / ratio, size.Width - tile.Width);
        const int top = std::min(mainTile.Top / ratio, size.Height - tile.Height);
        return CutImageRect(padded, {left, top, left + tile.Width, top + tile.Height}, nullptr);
    }

private:
    CSize tile;
    int ratio;
    CPtr<const Image::IImage> padded;
};

// The maps of a padded image whose tiles of `tile` pixels each give an output of `output` pixels.
Image::CImageInfo mapInfoOf(const Image::CImageInfo& image, CSize tile, CSize output)
{
    const auto scale = [](int value, int outputSide, int tileSide) {
        // With tiles of 512 and outputs of 128, a width of 1000 gives 128000 / 512 = 250, and one
        // of 1001 gives 250.25, rounded up to 251. A resolution of 300 becomes 75 by the same
        // rule. The product is formed in 64 bits.
        return toResolution(divideUp(std::int64_t{value} * outputSide, tileSide));
    };
    return {scale(image.Width, output.Width, tile.Width), scale(image.Height, output.Height, tile.Height),
        scale(image.XResolution, output.Width, tile.Width), scale(image.YResolution, output.Height, tile.Height)};
}

// The output of the tile at that column and row into the maps, moved back inside them at their right and bottom.
void writeTile(const CRunOutput& output, int column, int row, CSize map, CArray<CPtr<Image::IImage>>& maps)
{
    // For outputs of 128 on a map 251 wide, column 0 covers 0 to 128. Column 1 would end at 256,
    // so it is moved back to cover 123 to 251 and overlaps the first by 5 pixels. The place keeps
    // the full size of the output.
    const int right = std::min((column + 1) * output.Size.Width, map.Width);
    const int bottom = std::min((row + 1) * output.Size.Height, map.Height);
    const CRect place{right - output.Size.Width, bottom - output.Size.Height, right, bottom};
    for (int channel = 0; channel < maps.Size(); ++channel) {
        NetworkTools::WriteChannel(output.Values.data(), output.Size, output.Channels, channel, *maps[channel], place);
    }
}

// The one sink's output of a run with sources of the images' sizes.
CRunOutput runWholeImage(Lattix::CDnnWrapper& network, const Image::IImage* image, const Image::IImage* additional)
{
    // Declared first and so destroyed last: the setting still holds while the keeper puts the
    // former blobs back.
    const CMemoryManagerSwitcher defaultAllocation(nullptr);
    const int main = findMainIndex(network, adaptiveSites);
    // Stands before the sources are set, so that the blobs it remembers are the former ones, and a
    // failed check further down still restores them.
    const CSourceBlobsKeeper keeper(network);
    NetworkTools::SetSourceImage(network, main, image);
    if (additional != nullptr) {
        NetworkTools::SetSourceImage(network, 1 - main, additional);
    }
    network.GetNet().RunOnce();
    const CArray<Lattix::CSinkLayer*>& sinks = network.GetSinkLayers();
    Require(sinks.Size() == 1, "the network has {} sinks in the place of one", sinks.Size());
    Require(sinks.First()->GetBlob() != nullptr, "the sink {} holds no blob", sinks.First()->GetName());
    return readOutput(*sinks.First()->GetBlob());
}

} // namespace

CAdaptiveImageToImageClassificationStrategy::CAdaptiveImageToImageClassificationStrategy(Lattix::CDnnWrapper& network) :
    network(network)
{
    Require(network.IsValid(), "the network is not valid");
}

void CAdaptiveImageToImageClassificationStrategy::Classify(
    const Image::IImage* image, CArray<CPtr<Image::IImage>>& outputs, Image::ICompoundCoordinatesConverter* converter)
{
    Require(image != nullptr, "the image is null");
    Require(outputs.IsEmpty(), "the outputs hold {} images already", outputs.Size());
    const CRunOutput output = runWholeImage(network, image, nullptr);
    const Image::CImageInfo& info = image->GetInfo();
    // The smallest whole resolution not below the mean of the two exact ones.
    const std::int64_t area = std::int64_t{info.Width} * info.Height;
    // Both quotients are brought to one denominator so that rounding happens once. An image of
    // 1000 x 500 at 300 with an output of 250 x 126 gives 37500000 + 37800000 = 75300000, and
    // divided by 2 * 500000 that is 75.3, rounded up to 76. The casts come first in each product
    // to keep it in 64 bits.
    const std::int64_t numerator = std::int64_t{info.XResolution} * output.Size.Width * info.Height
        + std::int64_t{info.YResolution} * output.Size.Height * info.Width;
    const int resolution = toResolution(divideUp(numerator, 2 * area));
    // Waits for the run, as the size of the output is not known before it.
    appendScaling(converter, info.Size(), output.Size);
    appendMaps(output.Values, output.Size, output.Channels,
        {output.Size.Width, output.Size.Height, resolution, resolution}, outputs);
}

void CAdaptiveImageToImageClassificationStrategy::Classify(const Image::IImage* image,
    const Image::IImage* additionalImage, CArray<CPtr<Image::IImage>>& outputs,
    Image::ICompoundCoordinatesConverter* converter)
{
    Require(image != nullptr && additionalImage != nullptr, "an image is null");
    // Called for its checks alone: both images go in whole, so the ratio itself is not needed.
    resolutionRatio(*image, *additionalImage, adaptiveSites);
    Require(outputs.IsEmpty(), "the outputs hold {} images already", outputs.Size());
    const CRunOutput output = runWholeImage(network, image, additionalImage);
    const Image::CImageInfo& info = image->GetInfo();
    // Each axis keeps its own resolution here, unlike in the form for one image, which gives both
    // axes the same value. A width of 1000 at 300 with an output 250 wide gives 75.
    const int xResolution = toResolution(divideUp(std::int64_t{info.XResolution} * output.Size.Width, info.Width));
    const int yResolution = toResolution(divideUp(std::int64_t{info.YResolution} * output.Size.Height, info.Height));
    appendScaling(converter, info.Size(), output.Size);
    appendMaps(output.Values, output.Size, output.Channels,
        {output.Size.Width, output.Size.Height, xResolution, yResolution}, outputs);
}

// Lets the class name a result type of its own while the fields stay in CRunOutput, which is local
// to this namespace block.
struct CTilingImageToImageClassificationStrategy::CTileOutput : CRunOutput {};

CTilingImageToImageClassificationStrategy::CTilingImageToImageClassificationStrategy(Lattix::CDnnWrapper& network) :
    network(&network), mainIndex(findMainIndex(network, tilingSites))
{
    Require(network.IsValid(), {tilingSource, 41, "the network is not valid"});
}

CTilingImageToImageClassificationStrategy::CTileOutput CTilingImageToImageClassificationStrategy::runOnTile(
    const Image::IImage* tile, const Image::IImage* additionalTile) const
{
    const CMemoryManagerSwitcher defaultAllocation(nullptr);
    // Tiles arrive cut to the size of their source blobs, so the sources keep one shape from tile
    // to tile, whereas runWholeImage gives them the size of the images.
    NetworkTools::FillSourceImage(*network, mainIndex, tile);
    if (additionalTile != nullptr) {
        NetworkTools::FillSourceImage(*network, 1 - mainIndex, additionalTile);
    }
    network->GetNet().RunOnce();
    const CArray<Lattix::CSinkLayer*>& sinks = network->GetSinkLayers();
    Require(!sinks.IsEmpty() && sinks.First()->GetBlob() != nullptr, "the network gives no output");
    const Lattix::CDnnBlob& blob = *sinks.First()->GetBlob();
    // Both checks stand before readOutput, so these failures carry the source and number of the
    // tiling strategy.
    Require(blob.GetObjectCount() == 1, {tilingSource, 268, "the network gives {} objects"}, blob.GetObjectCount());
    Require(blob.DimSize(Lattix::BD_Depth) == 1, {tilingSource, 269, "the network gives a depth of {}"},
        blob.DimSize(Lattix::BD_Depth));
    return {readOutput(blob)};
}

void CTilingImageToImageClassificationStrategy::Classify(
    const Image::IImage* image, CArray<CPtr<Image::IImage>>& outputs, Image::ICompoundCoordinatesConverter* converter)
{
    Require(image != nullptr, {tilingSource, 52, "the image is null"});
    Require(outputs.IsEmpty(), {tilingSource, 53, "the outputs hold {} images already"}, outputs.Size());
    // A single image is a pair without its second half. The ratio of 1 has no effect, because the
    // additional tiles are null.
    classify(image, nullptr, 1, outputs, converter);
}

void CTilingImageToImageClassificationStrategy::Classify(const Image::IImage* image,
    const Image::IImage* additionalImage, CArray<CPtr<Image::IImage>>& outputs,
    Image::ICompoundCoordinatesConverter* converter)
{
    Require(image != nullptr && additionalImage != nullptr, "an image is null");
    const int ratio = resolutionRatio(*image, *additionalImage, tilingSites);
    Require(outputs.IsEmpty(), {tilingSource, 95, "the outputs hold {} images already"}, outputs.Size());
    classify(image, additionalImage, ratio, outputs, converter);
}

void CTilingImageToImageClassificationStrategy::classify(const Image::IImage* image,
    const Image::IImage* additionalImage, int ratio, CArray<CPtr<Image::IImage>>& outputs,
    Image::ICompoundCoordinatesConverter* converter)
{
    const CArray<CPtr<Lattix::CDnnBlob>> sources = network->GetSourceBlobs();
    const CSize tile = blobSize(*sources[mainIndex]);
    // The padding is reported to the converter here and the scaling further down, in the order in
    // which they apply to a point.
    const CPtr<const Image::IImage> padded = padTo(image, tile, converter);
    // Without an additional image the size stays empty and is not used, since Cut returns before
    // it reads it.
    const CAdditionalTiles additional(
        additionalImage, additionalImage != nullptr ? blobSize(*sources[1 - mainIndex]) : CSize{}, ratio);
    const Image::CImageInfo& info = padded->GetInfo();
    Require(info.Width <= Image::MaxImageSide && info.Height <= Image::MaxImageSide, "the image is too large to tile");
    const CArray<CRect> tiles = NetworkTools::CreateTileGrid(info.Size(), tile);
    // Rounds up: a width of 1001 with tiles of 512 gives 1512 / 512 = 2 columns. The loop below
    // relies on the grid listing its tiles row by row with this many in each row.
    const int columns = (info.Width + tile.Width - 1) / tile.Width;
    // The first tile is run ahead of the loop because its output settles the size of the maps and
    // the number of channels.
    CTileOutput first = runOnTile(CutImageRect(padded, tiles.First(), nullptr), additional.Cut(tiles.First()));
    const Image::CImageInfo mapInfo = mapInfoOf(info, tile, first.Size);
    // Starts from the padded size, as the converter already accounts for the margins.
    appendScaling(converter, info.Size(), mapInfo.Size());

    // The form of two images publishes its own numbers for the same checks.
    const bool isPair = additionalImage != nullptr;
    CArray<CPtr<Image::IImage>> maps;
    for (int channel = 0; channel < first.Channels; ++channel) {
        maps.Add(Image::CreateBlankImage(Image::TInternalImageFormat::Gray, mapInfo));
    }
    // Where tiles overlap, the later tile's values stay.
    for (int index = 0; index < tiles.Size(); ++index) {
        // The output of the first tile is moved in rather than computed again. Nothing reads first
        // after this.
        const CTileOutput output = index == 0
            ? std::move(first)
            : runOnTile(CutImageRect(padded, tiles[index], nullptr), additional.Cut(tiles[index]));
        // The maps were made for the channels of the first tile, so the other tiles have to give
        // the same number.
        Require(output.Channels == maps.Size(),
            {tilingSource, isPair ? 125 : 78, "a tile gives {} channels in the place of {}"}, output.Channels,
            maps.Size());
        // With 2 columns, index 3 is column 1 of row 1.
        writeTile(output, index % columns, index / columns, mapInfo.Size(), maps);
    }
    // An output without channels makes no maps, passes through the loop without writing and is
    // refused here.
    Require(!maps.IsEmpty(), {tilingSource, isPair ? 118 : 72, "the network gives no channel"});
    // The caller's list is touched only at the end, so a failure on some tile leaves it empty.
    outputs.Append(maps);
}

} // namespace Folion
