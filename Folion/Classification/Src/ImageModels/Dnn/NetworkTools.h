#pragma once

#include <Folion/ImageModels/ImageSourceBlobFiller.h>
#include <Folion/Objects/Quality.h>

// What the models on the engine share: their fillers, runs at an image's size, grids of tiles and gray maps.
namespace Folion::NetworkTools {

// The filler of source `index`, which must be one of the module's.
const CImageSourceBlobFillerBase& GetImageFiller(const Lattix::CDnnWrapper& network, int index);

// A blob on the engine with the description but the given height and width.
CPtr<Lattix::CDnnBlob> CreateBlobOfSize(Lattix::IMathEngine& engine, Lattix::CBlobDesc desc, int height, int width);

// Gives source `index` a blob of the image's size and fills its object 0 with the image.
void SetSourceImage(Lattix::CDnnWrapper& network, int index, const Image::IImage* image);
// Fills object 0 of the source blob as it is.
void FillSourceImage(const Lattix::CDnnWrapper& network, int index, const Image::IImage* image);

// The blob of the first sink after a run, which holds one object of depth 1.
CPtr<Lattix::CDnnBlob> GetSingleObjectSink(const Lattix::CDnnWrapper& network);
void RequireSingleObject(const Lattix::CDnnBlob& blob);

// The values of a blob in the host's memory.
std::vector<float> ReadBlob(const Lattix::CDnnBlob& blob);

// Tiles of exactly the tile's size over an image at least that large, row by row: they do not overlap, except that
// the last column and row are moved back to end at the image's border.
CArray<CRect> CreateTileGrid(CSize image, CSize tile);

// A probability as a gray byte: v x 255 rounded half away from zero and kept in 0..255. NaN gives 0.
std::uint8_t ToGrayByte(float value);

// Writes channel `channel` of an object of `size` pixels and `channels` channels into the rectangle of a gray image,
// whose size is the object's.
void WriteChannel(const float* values, CSize size, int channels, int channel, Image::IImage& image, const CRect& rect);

// A network value in [0, 1] as a quality; anything else, NaN included, is an internal error.
CQuality ToQuality(double value);

// Rounds half away from zero. A value that is not a number or does not fit an int is an internal error.
int RoundToInt(double value);

} // namespace Folion::NetworkTools
