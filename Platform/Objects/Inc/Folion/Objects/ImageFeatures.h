#pragma once

#include <Folion/Objects/Foundation.h>
#include <Image/CoordinatesConverter.h>

namespace Folion {

// A map of features over an image: height x width x channels floats, row by row, the channels of a pixel next to
// each other, and the converter from the image's coordinates to the map's. Read-only once made, so any number of
// threads may read it. A breach of the rules below, a position outside the map included, is an internal error.
class BSL_EXPORT CImageFeatures : public IObject {
public:
    // The values must be height x width x channels; the converter must not be null.
    CImageFeatures(
        CArray<float> values, int height, int width, int channels, CPtr<const Image::ICoordinatesConverter> converter);

    const CArray<float>& GetValues() const { return values; }
    int GetHeight() const { return height; }
    int GetWidth() const { return width; }
    int GetChannels() const { return channels; }
    const Image::ICoordinatesConverter& GetConverter() const { return *converter; }
    // The value of channel c at (x, y).
    float GetValue(int x, int y, int channel) const;

private:
    CArray<float> values;
    int height;
    int width;
    int channels;
    CPtr<const Image::ICoordinatesConverter> converter;
};

} // namespace Folion
