// Writes each picture of an ICO file as a PNG, for the desktop's icon theme:
//     icon_png FILE.ico FOLDER
// makes FOLDER/WxH/apps/tandrel.png for every size the file has.
// The PNGs are stored uncompressed: the icons are small, and the tool needs no library.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/win32/resources/icon_image.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// CRC-32 in the form PNG asks for. The table is built on the first call and holds, for each byte
// value, the effect of shifting its eight bits through the polynomial.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> entries{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            // The bits go lowest first, hence the right shifts and the reversed polynomial. For n
            // = 128, seven shifts leave 1 and the eighth gives 0xEDB88320.
            for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// PNG and the zlib checksum store the highest byte first: 32 becomes 00 00 00 20 in hex. The shift
// must be signed for the loop to end below zero.
void appendBigEndian(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The length counts the body alone, while the CRC covers the type and the body. The type is four
// letters; the array's fifth element is the terminator and is not written.
void appendChunk(Bytes& out, const char (&type)[5], const Bytes& body) {
    appendBigEndian(out, static_cast<std::uint32_t>(body.size()));
    // Kept as an offset because the inserts below may move the buffer.
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    appendBigEndian(out, crc32(out.data() + typeAt, out.size() - typeAt));
}

// A zlib stream of stored deflate blocks.
Bytes storedZlib(const Bytes& data) {
    Bytes out = {0x78, 0x01};
    // A stored block gives its length in 16 bits, so 70000 bytes become blocks of 65535 and 4465.
    constexpr std::size_t maxBlock = 65535;
    std::size_t at = 0;
    // The loop runs at least once, so empty data still gets the final block a stream must end
    // with.
    do {
        const std::size_t length = std::min(maxBlock, data.size() - at);
        const bool last = at + length == data.size();
        // The lowest bit marks the last block and the zero bits above it mean "stored". The length
        // follows, low byte first, then its complement.
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<std::uint8_t>(length));
        out.push_back(static_cast<std::uint8_t>(length >> 8));
        out.push_back(static_cast<std::uint8_t>(~length));
        out.push_back(static_cast<std::uint8_t>(~length >> 8));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                   data.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    } while (at < data.size());
    // Adler-32 over the data alone, without the block headers. Reducing at each step keeps both
    // sums below 65536, so they fit in 16 bits each.
    std::uint32_t a = 1, b = 0;
    for (const std::uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    appendBigEndian(out, b << 16 | a);
    return out;
}

// Expects `rgba` to hold the top row first, four bytes a pixel with no padding between rows.
Bytes encodePng(const win32::IconImage& image) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes header;
    appendBigEndian(header, static_cast<std::uint32_t>(image.width));
    appendBigEndian(header, static_cast<std::uint32_t>(image.height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits a channel, RGBA, no interlace
    appendChunk(png, "IHDR", header);
    const std::size_t stride = static_cast<std::size_t>(image.width) * 4;
    Bytes rows;
    for (int y = 0; y < image.height; ++y) {
        // Each row starts with its filter byte, so a 32x32 picture gives 32 * 129 = 4128 bytes
        // before the zlib wrapping.
        rows.push_back(0);  // no filter
        const auto row = image.rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * stride);
        rows.insert(rows.end(), row, row + static_cast<std::ptrdiff_t>(stride));
    }
    appendChunk(png, "IDAT", storedZlib(rows));
    appendChunk(png, "IEND", {});
    return png;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: icon_png FILE.ico FOLDER\n", stderr);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    // The extra parentheses keep this from being read as a function declaration.
    const Bytes ico((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto images = win32::readIconImages(ico.data(), ico.size());
    if (!images) {
        std::fprintf(stderr, "icon_png: %s holds no 32-bit icon image\n", argv[1]);
        return 1;
    }
    for (const auto& image : *images) {
        const std::string size = std::to_string(image.width) + "x" + std::to_string(image.height);
        // The path depends on the size alone, so a second picture of the same size would overwrite
        // the first.
        const std::filesystem::path folder = std::filesystem::path(argv[2]) / size / "apps";
        std::error_code error;
        // With the error argument this does not throw; the result is checked below together with
        // the write.
        std::filesystem::create_directories(folder, error);
        const Bytes png = encodePng(image);
        std::ofstream out(folder / "tandrel.png", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        // The flush brings out a write error that the destructor would swallow. Pictures written
        // before a failure stay in place.
        if (error || !out.flush()) {
            std::fprintf(stderr, "icon_png: cannot write %s\n", (folder / "tandrel.png").c_str());
            return 1;
        }
    }
    return 0;
}
