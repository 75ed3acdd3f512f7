/*
 * Turns the bytes of an ICO file into top-down RGBA pictures. readIconImages walks the directory,
 * checks that each entry lies inside the file and hands the image bytes to readBitmap. The variant
 * that comes back separates damage, which rejects the whole file, from a different depth, which
 * skips that one image. readIcon builds on the list and keeps the picture with the largest area.
 * The byte readers check nothing themselves, so their callers must prove the length first.
 */
#include "platform/win32/resources/icon_image.h"

#include <algorithm>
#include <cstdint>
#include <variant>

namespace win32 {
namespace {

// Assembled byte by byte, low byte first, so neither alignment nor the host's byte order matters:
// 0x28 0x00 gives 40.
std::uint16_t u16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | at[1] << 8); }
std::uint32_t u32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(u16(at)) | static_cast<std::uint32_t>(u16(at + 2)) << 16;
}

// Subtracts rather than adding offset and count, so a huge value cannot wrap round and pass: with
// size 100, offset 90 leaves room for 10.
bool fits(std::size_t size, std::uint64_t offset, std::uint64_t count) {
    return offset <= size && count <= size - offset;
}

constexpr std::uint32_t biRgb = 0;
constexpr std::int32_t maxIconSide = 256;
constexpr std::uint32_t maxColourTable = 256;

// Makes readIconImages give up on the whole file.
struct Malformed {};
// Makes readIconImages skip this image and go on to the next.
struct NotTrueColour {};
using ImageResult = std::variant<Malformed, NotTrueColour, IconImage>;

bool isPng(const std::uint8_t* image, std::size_t size) {
    static constexpr std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The length is tested first, so the comparison cannot run past a short image.
    return size >= sizeof signature && std::equal(std::begin(signature), std::end(signature), image);
}

// An icon bitmap is a BITMAPINFOHEADER with the height of colour and mask together, the colour
// rows, then the AND mask: one bit a pixel, rows padded to four bytes, both bottom-up.
ImageResult readBitmap(const std::uint8_t* image, std::size_t size) {
    if (size < 40) return Malformed{};
    const std::uint32_t headerSize = u32(image);
    const std::int32_t width = static_cast<std::int32_t>(u32(image + 4));
    const std::int32_t doubledHeight = static_cast<std::int32_t>(u32(image + 8));
    const std::uint16_t bitCount = u16(image + 14);
    const std::uint32_t compression = u32(image + 16);
    const std::uint32_t coloursUsed = u32(image + 32);
    // The stored height counts colour and mask rows together, so it must be even: a 32 by 32 icon
    // stores 64. The side limits also keep the size arithmetic below small.
    if (headerSize < 40 || headerSize > size || width <= 0 || width > maxIconSide || doubledHeight <= 0 ||
        doubledHeight % 2 != 0 || doubledHeight / 2 > maxIconSide)
        return Malformed{};
    // Tested after the dimensions, so an image of another depth with impossible dimensions still
    // rejects the file.
    if (bitCount != 32 || compression != biRgb) return NotTrueColour{};
    if (coloursUsed > maxColourTable) return Malformed{};

    const int height = doubledHeight / 2;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Even a 32-bit image may carry a colour table; its four-byte entries lie between header and
    // pixels and are stepped over.
    const std::size_t colourOffset = headerSize + std::size_t{coloursUsed} * 4;
    const std::size_t colourBytes = pixels * 4;
    // One bit a pixel, rounded up to whole 32-bit words: width 48 gives (48 + 31) / 32 * 4 = 8
    // bytes.
    const std::size_t maskStride = (static_cast<std::size_t>(width) + 31) / 32 * 4;
    if (!fits(size, colourOffset, colourBytes + maskStride * static_cast<std::size_t>(height))) return Malformed{};
    const std::uint8_t* colour = image + colourOffset;
    const std::uint8_t* mask = colour + colourBytes;

    // Old 32-bit icons leave every alpha byte zero and rely on the mask alone.
    bool hasAlpha = false;
    // A single non-zero alpha byte switches the whole image to its own alpha, and the mask is then
    // ignored.
    for (std::size_t i = 0; i < pixels && !hasAlpha; ++i) hasAlpha = colour[i * 4 + 3] != 0;

    IconImage icon{width, height, std::vector<std::uint8_t>(colourBytes)};
    for (int y = 0; y < height; ++y) {
        // Colour and mask rows are flipped alike: at height 32, target row 0 comes from stored row
        // 31.
        const std::size_t sourceRow = static_cast<std::size_t>(height - 1 - y);
        const std::uint8_t* source = colour + sourceRow * static_cast<std::size_t>(width) * 4;
        const std::uint8_t* maskRow = mask + sourceRow * maskStride;
        std::uint8_t* target = icon.rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* pixel = source + x * 4;
            // The leftmost pixel is the highest bit: x = 10 tests byte 1 with 0x80 >> 2 = 0x20. A
            // set bit means transparent.
            const bool masked = (maskRow[x / 8] & (0x80 >> (x % 8))) != 0;
            // Stored order is blue, green, red, so the outer two change places.
            target[x * 4] = pixel[2];
            target[x * 4 + 1] = pixel[1];
            target[x * 4 + 2] = pixel[0];
            target[x * 4 + 3] = hasAlpha ? pixel[3] : (masked ? 0 : 255);
        }
    }
    return icon;
}

}  // namespace

std::optional<std::vector<IconImage>> readIconImages(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t directoryHeader = 6;
    constexpr std::size_t entrySize = 16;
    constexpr std::uint16_t iconType = 1;
    if (data == nullptr || size < directoryHeader || u16(data) != 0 || u16(data + 2) != iconType) return std::nullopt;
    const std::uint16_t count = u16(data + 4);
    if (count == 0 || !fits(size, directoryHeader, std::uint64_t{count} * entrySize)) return std::nullopt;

    std::vector<IconImage> images;
    for (std::size_t index = 0; index < count; ++index) {
        const std::uint8_t* entry = data + directoryHeader + index * entrySize;
        const std::uint32_t imageSize = u32(entry + 8);
        const std::uint32_t imageOffset = u32(entry + 12);
        if (!fits(size, imageOffset, imageSize)) return std::nullopt;
        const std::uint8_t* image = data + imageOffset;
        // Must come before readBitmap, which would take the PNG signature for a bad header size
        // and reject the file.
        if (isPng(image, imageSize)) continue;
        ImageResult result = readBitmap(image, imageSize);
        if (std::holds_alternative<Malformed>(result)) return std::nullopt;
        if (auto* icon = std::get_if<IconImage>(&result)) images.push_back(std::move(*icon));
    }
    if (images.empty()) return std::nullopt;
    return images;
}

std::optional<IconImage> readIcon(const std::uint8_t* data, std::size_t size) {
    auto images = readIconImages(data, size);
    if (!images) return std::nullopt;
    // The list is never empty here, so the result can be dereferenced. Among equal areas the
    // earliest image wins.
    auto largest = std::max_element(images->begin(), images->end(), [](const IconImage& a, const IconImage& b) {
        return a.width * a.height < b.width * b.height;
    });
    return std::move(*largest);
}

}  // namespace win32
