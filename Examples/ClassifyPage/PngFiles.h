#pragma once

#include <Folion/Classification.h>

#include <optional>
#include <string>

// PNG files for the example, read and written with stb.
namespace Example {

// The page as a gray image, whatever the file's colours, at the resolution that the file gives (300 dpi when it gives
// none). Empty when the file cannot be read; the reason is then in `error`.
std::optional<Bsl::CPtr<Image::IImage>> ReadPage(const std::string& path, std::string& error);

// Writes rows of red, green and blue bytes. False when the file cannot be written.
bool WriteRgb(const std::string& path, int width, int height, const std::vector<std::uint8_t>& pixels);

} // namespace Example
