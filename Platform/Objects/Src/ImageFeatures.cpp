/*
 * Holds a map of feature values in one flat array, row by row, with the channels of a place side
 * by side.
 */
#include <Folion/Objects/ImageFeatures.h>

namespace Folion {

CImageFeatures::CImageFeatures(
    CArray<float> values, int height, int width, int channels, CPtr<const Image::ICoordinatesConverter> converter) :
    values(std::move(values)), height(height), width(width), channels(channels), converter(std::move(converter))
{
    // The parameter was moved from, so the member is measured.
    Require(
        height >= 0 && width >= 0 && channels >= 0 && std::int64_t{height} * width * channels == this->values.Size(),
        "{} values do not make a map of {} x {} x {}", this->values.Size(), height, width, channels);
    Require(this->converter != nullptr, "the converter is null");
}

float CImageFeatures::GetValue(int x, int y, int channel) const
{
    RequireIndex(x, width);
    RequireIndex(y, height);
    RequireIndex(channel, channels);
    // With width 4 and 3 channels, x 2, y 1, channel 1 is value 19.
    return values[(y * width + x) * channels + channel];
}

} // namespace Folion
