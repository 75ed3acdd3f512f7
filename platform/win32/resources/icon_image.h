// Reads the picture of an ICO file, for the window and dialog icons.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace win32 {

struct IconImage {
    int width = 0;
    int height = 0;
    // Four bytes a pixel (red, green, blue, alpha), top-down, no padding.
    std::vector<std::uint8_t> rgba;
};

// Every uncompressed 32-bit bitmap of the file, in the file's order; images of other depths
// and PNG images are passed over. Anything malformed or truncated, or a file without such an
// image, gives nullopt; nothing outside [data, data + size) is ever read.
std::optional<std::vector<IconImage>> readIconImages(const std::uint8_t* data, std::size_t size);

// The largest of those images.
std::optional<IconImage> readIcon(const std::uint8_t* data, std::size_t size);

}  // namespace win32
