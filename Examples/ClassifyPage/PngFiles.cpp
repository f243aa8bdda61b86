#include "PngFiles.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>

#include <stb_image.h>
#include <stb_image_write.h>

namespace Example {

namespace {

constexpr int DefaultResolution = 300;

std::uint32_t bigEndian(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        value = value << 8 | static_cast<std::uint8_t>(bytes[i]);
    }
    return value;
}

// The "pHYs" chunk holds pixels per metre; stb does not read it.
int resolutionOf(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), {}};
    for (std::size_t at = 8; at + 12 <= bytes.size();) {
        const std::uint32_t length = bigEndian(bytes, at);
        const std::string type = bytes.substr(at + 4, 4);
        if (type == "pHYs" && length == 9 && at + 17 <= bytes.size() && bytes[at + 16] == 1) {
            return static_cast<int>(std::lround(bigEndian(bytes, at + 8) * 0.0254));
        }
        if (type == "IDAT" || length > bytes.size()) {
            break;
        }
        at += 12 + length;
    }
    return DefaultResolution;
}

} // namespace

std::optional<Bsl::CPtr<Image::IImage>> ReadPage(const std::string& path, std::string& error)
{
    int width = 0;
    int height = 0;
    int channels = 0;
    const std::unique_ptr<stbi_uc, void (*)(void*)> light(
        stbi_load(path.c_str(), &width, &height, &channels, 1), stbi_image_free);
    if (light == nullptr) {
        error = stbi_failure_reason();
        return std::nullopt;
    }
    if (width > Image::MaxImageSide || height > Image::MaxImageSide) {
        error = "the page is larger than " + std::to_string(Image::MaxImageSide) + " pixels on a side";
        return std::nullopt;
    }
    // A gray image counts darkness.
    const std::span<const std::uint8_t> pixels(light.get(), static_cast<std::size_t>(width) * height);
    std::vector<std::uint8_t> darkness(pixels.size());
    std::ranges::transform(pixels, darkness.begin(), [](std::uint8_t value) { return 255 - value; });
    const int resolution = resolutionOf(path);
    return Image::CreateImageFromPixels(
        Image::TInternalImageFormat::Gray, {width, height, resolution, resolution}, darkness);
}

bool WriteRgb(const std::string& path, int width, int height, const std::vector<std::uint8_t>& pixels)
{
    return stbi_write_png(path.c_str(), width, height, 3, pixels.data(), width * 3) != 0;
}

} // namespace Example
