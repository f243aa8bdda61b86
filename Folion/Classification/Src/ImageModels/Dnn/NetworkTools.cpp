/*
 * Puts images into a network's source blobs, takes its results back to host memory and turns them
 * into gray bytes, qualities and coordinates. An image enters through the filler of its source, as
 * object 0 of either a new blob of the image's size or the blob already there. After a run the
 * first sink's blob is handed out once it is known to hold one object of depth 1, and its floats
 * can then be copied and written channel by channel into a gray image. The functions keep no state
 * between calls.
 */
#include "NetworkTools.h"

#include <cmath>
#include <limits>

namespace Folion::NetworkTools {

const CImageSourceBlobFillerBase& GetImageFiller(const Lattix::CDnnWrapper& network, int index)
{
    const auto& fillers = network.GetSourceBlobsFillers();
    RequireIndex(index, fillers.Size());
    return *CheckCast<const CImageSourceBlobFillerBase>(fillers[index].Ptr());
}

CPtr<Lattix::CDnnBlob> CreateBlobOfSize(Lattix::IMathEngine& engine, Lattix::CBlobDesc desc, int height, int width)
{
    desc.SetDimSize(Lattix::BD_Height, height);
    desc.SetDimSize(Lattix::BD_Width, width);
    return Lattix::CDnnBlob::CreateBlob(engine, desc.GetDataType(), desc);
}

void SetSourceImage(Lattix::CDnnWrapper& network, int index, const Image::IImage* image)
{
    Require(image != nullptr, "the image is null");
    // The blob that the network describes is replaced, so it need not be made.
    const CArray<const Lattix::CBlobDesc*> sources = network.GetSourceDescs();
    RequireIndex(index, sources.Size());
    Require(sources[index] != nullptr, "the source {} has no blob", index);
    const Image::CImageInfo& info = image->GetInfo();
    // Only height and width are replaced, so the new blob keeps the data type and the other
    // dimensions of the source's description.
    CPtr<Lattix::CDnnBlob> blob = CreateBlobOfSize(network.GetMathEngine(), *sources[index], info.Height, info.Width);
    GetImageFiller(network, index).FillBlob(image, *blob, 0);
    network.SetSourceBlob(index, blob);
}

void FillSourceImage(const Lattix::CDnnWrapper& network, int index, const Image::IImage* image)
{
    const CArray<Lattix::CSourceLayer*>& sources = network.GetSourceLayers();
    RequireIndex(index, sources.Size());
    GetImageFiller(network, index).FillBlob(image, *sources[index]->GetBlob(), 0);
}

void RequireSingleObject(const Lattix::CDnnBlob& blob)
{
    Require(blob.GetObjectCount() == 1, "the network gives {} objects in the place of one", blob.GetObjectCount());
    Require(blob.DimSize(Lattix::BD_Depth) == 1, "the network gives a depth of {}", blob.DimSize(Lattix::BD_Depth));
}

CPtr<Lattix::CDnnBlob> GetSingleObjectSink(const Lattix::CDnnWrapper& network)
{
    const CArray<Lattix::CSinkLayer*>& sinks = network.GetSinkLayers();
    Require(!sinks.IsEmpty(), "the network has no sink");
    CPtr<Lattix::CDnnBlob> blob = sinks.First()->GetBlob();
    Require(blob != nullptr, "the sink {} holds no blob", sinks.First()->GetName());
    RequireSingleObject(*blob);
    return blob;
}

std::vector<float> ReadBlob(const Lattix::CDnnBlob& blob)
{
    Require(blob.GetDataType() == Lattix::CT_Float, "the blob does not hold floats");
    std::vector<float> values(blob.GetDataSize());
    blob.CopyTo(values);
    return values;
}

CArray<CRect> CreateTileGrid(CSize image, CSize tile)
{
    Require(tile.Width > 0 && tile.Height > 0, "the tile of {} x {} is empty", tile.Width, tile.Height);
    // A smaller image would give tiles with a negative left or top, because each tile is measured
    // back from its right and bottom edges.
    Require(image.Width >= tile.Width && image.Height >= tile.Height, "an image of {} x {} is smaller than a tile",
        image.Width, image.Height);
    // Both divisions round up. A width of 250 with tiles of 100 gives 3 columns with right edges
    // at 100, 200 and 250, so the last tile covers 150 to 250 and overlaps the second by 50.
    const int rows = (image.Height + tile.Height - 1) / tile.Height;
    const int columns = (image.Width + tile.Width - 1) / tile.Width;
    CArray<CRect> tiles;
    tiles.SetBufferSize(rows * columns);
    for (int row = 0; row < rows; ++row) {
        const int bottom = std::min((row + 1) * tile.Height, image.Height);
        for (int column = 0; column < columns; ++column) {
            const int right = std::min((column + 1) * tile.Width, image.Width);
            tiles.Add(CRect{right - tile.Width, bottom - tile.Height, right, bottom});
        }
    }
    return tiles;
}

std::uint8_t ToGrayByte(float value)
{
    const double scaled = static_cast<double>(value * 255.F);
    // The negated comparison also catches NaN, whose conversion to an integer would be undefined.
    if (!(scaled > 0)) {
        return 0;
    }
    // The cap comes before the cast, since a double above 255 does not fit the byte. A value of
    // 0.5 gives 127.5 and becomes 128.
    return static_cast<std::uint8_t>(std::min(std::trunc(scaled + 0.5), 255.0));
}

void WriteChannel(const float* values, CSize size, int channels, int channel, Image::IImage& image, const CRect& rect)
{
    Require(rect.Size() == size, "a map of {} x {} goes into a place of {} x {}", size.Width, size.Height, rect.Width(),
        rect.Height());
    Require(image.GetInfo().Rect().Includes(rect), "the place ({}, {}, {}, {}) lies outside the map", rect.Left,
        rect.Top, rect.Right, rect.Bottom);
    RequireIndex(channel, channels);
    const CPtr<Image::IGrayImageWriter> writer = image.GetGrayWriter();
    for (int y = 0; y < size.Height; ++y) {
        std::uint8_t* line = writer->GetLineBuffer(rect.Top + y) + rect.Left;
        // Channels are interleaved, so the next value of one channel lies `channels` floats
        // further. With width 4 and 3 channels, channel 1 of row 2 starts at 2 x 4 x 3 + 1 = 25.
        const float* value = values + std::ptrdiff_t{y} * size.Width * channels + channel;
        for (int x = 0; x < size.Width; ++x, value += channels) {
            line[x] = ToGrayByte(*value);
        }
        writer->CommitLine(rect.Top + y);
    }
}

CQuality ToQuality(double value)
{
    return CQuality::FromProbability(value);
}

int RoundToInt(double value)
{
    const double rounded = std::trunc(value > 0 ? value + 0.5 : value - 0.5);
    // NaN fails both comparisons and is refused here, before the cast.
    Require(rounded >= std::numeric_limits<int>::min() && rounded <= std::numeric_limits<int>::max(),
        "the network value {} does not fit a coordinate", value);
    return static_cast<int>(rounded);
}

} // namespace Folion::NetworkTools
