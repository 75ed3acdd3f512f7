#include "platform/win32/resources/avi.h"

#include <cstdint>
#include <cstdlib>

namespace win32 {
namespace {

constexpr std::uint32_t fourcc(char a, char b, char c, char d) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24;
}

constexpr std::uint32_t fourcc(const char (&code)[5]) { return fourcc(code[0], code[1], code[2], code[3]); }

// A window on the input. Callers check holds() before they read, so no read leaves the window.
class ByteView {
public:
    ByteView(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::size_t size() const { return size_; }
    const std::uint8_t* data() const { return data_; }
    bool holds(std::size_t offset, std::size_t count) const { return offset <= size_ && count <= size_ - offset; }

    ByteView sub(std::size_t offset, std::size_t count) const { return {data_ + offset, count}; }
    std::uint16_t u16(std::size_t offset) const {
        return static_cast<std::uint16_t>(data_[offset] | data_[offset + 1] << 8);
    }
    std::uint32_t u32(std::size_t offset) const {
        return static_cast<std::uint32_t>(u16(offset)) | static_cast<std::uint32_t>(u16(offset + 2)) << 16;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

struct Chunk {
    std::uint32_t id;
    // For a LIST: its list type, and a body that starts after it.
    std::uint32_t listType;
    ByteView body;
};

// Calls visit(chunk) for each chunk that fills `area`, in order. Fails when a chunk header or
// body does not fit, or when visit fails. The pad byte after an odd-sized last chunk may be
// missing, as some writers leave it off.
template <typename Visit>
bool forEachChunk(ByteView area, Visit visit) {
    std::size_t at = 0;
    while (at < area.size()) {
        if (!area.holds(at, 8)) return false;
        const std::uint32_t id = area.u32(at);
        const std::uint32_t size = area.u32(at + 4);
        if (!area.holds(at + 8, size)) return false;
        Chunk chunk{id, 0, area.sub(at + 8, size)};
        if (id == fourcc("LIST")) {
            if (size < 4) return false;
            chunk.listType = chunk.body.u32(0);
            chunk.body = chunk.body.sub(4, size - 4);
        }
        if (!visit(chunk)) return false;
        at += 8 + std::size_t{size} + (size & 1);
    }
    return true;
}

struct VideoFormat {
    int streamIndex = -1;
    int width = 0;
    int height = 0;
    bool bottomUp = true;
    std::size_t stride = 0;
};

constexpr std::uint32_t biRgb = 0;
// Far beyond any clip a dialog shows; keeps every size computation well inside its type.
constexpr std::int64_t maxDimension = 16384;

bool readVideoFormat(ByteView strf, VideoFormat& format) {
    if (!strf.holds(0, 40) || strf.u32(0) < 40 || strf.u32(0) > strf.size()) return false;
    const std::int64_t width = static_cast<std::int32_t>(strf.u32(4));
    const std::int64_t height = static_cast<std::int32_t>(strf.u32(8));
    const std::uint16_t planes = strf.u16(12);
    const std::uint16_t bitCount = strf.u16(14);
    const std::uint32_t compression = strf.u32(16);
    if (planes != 1 || bitCount != 24 || compression != biRgb) return false;
    if (width <= 0 || width > maxDimension || height == 0 || std::llabs(height) > maxDimension) return false;
    format.width = static_cast<int>(width);
    format.height = static_cast<int>(std::llabs(height));
    // A negative height marks a top-down bitmap.
    format.bottomUp = height > 0;
    // BI_RGB rows are padded to a multiple of four bytes.
    format.stride = (static_cast<std::size_t>(format.width) * 3 + 3) / 4 * 4;
    return true;
}

struct Headers {
    std::uint32_t microsecondsPerFrame = 0;
    VideoFormat video;
};

// Only the first 'vids' stream counts: if its format is not uncompressed 24-bit, the clip is
// refused rather than another stream tried.
bool readStream(ByteView strl, int streamIndex, Headers& headers) {
    std::optional<ByteView> strh;
    std::optional<ByteView> strf;
    const bool walked = forEachChunk(strl, [&](const Chunk& chunk) {
        if (chunk.id == fourcc("strh") && !strh) strh = chunk.body;
        else if (chunk.id == fourcc("strf") && !strf) strf = chunk.body;
        return true;
    });
    if (!walked || !strh || !strh->holds(0, 48)) return false;
    if (strh->u32(0) != fourcc("vids")) return true;
    VideoFormat format;
    if (!strf || !readVideoFormat(*strf, format)) return false;
    format.streamIndex = streamIndex;
    headers.video = format;
    return true;
}

bool readHeaders(ByteView hdrl, Headers& headers) {
    bool haveMainHeader = false;
    int streamCount = 0;
    const bool walked = forEachChunk(hdrl, [&](const Chunk& chunk) {
        if (chunk.id == fourcc("avih")) {
            if (!chunk.body.holds(0, 40)) return false;
            headers.microsecondsPerFrame = chunk.body.u32(0);
            haveMainHeader = true;
            return true;
        }
        if (chunk.id != fourcc("LIST") || chunk.listType != fourcc("strl")) return true;
        const int streamIndex = streamCount++;
        return headers.video.streamIndex >= 0 || readStream(chunk.body, streamIndex, headers);
    });
    return walked && haveMainHeader && headers.microsecondsPerFrame > 0 && headers.video.streamIndex >= 0;
}

// A stream's data chunks are named by its two-digit number; 'db' and 'dc' both carry video.
bool isFrameChunk(std::uint32_t id, int streamIndex) {
    if (streamIndex > 99) return false;
    const char tens = static_cast<char>('0' + streamIndex / 10);
    const char ones = static_cast<char>('0' + streamIndex % 10);
    return id == fourcc(tens, ones, 'd', 'b') || id == fourcc(tens, ones, 'd', 'c');
}

std::vector<std::uint8_t> decodeFrame(ByteView bits, const VideoFormat& format) {
    const std::size_t rowBytes = static_cast<std::size_t>(format.width) * 3;
    std::vector<std::uint8_t> frame(rowBytes * static_cast<std::size_t>(format.height));
    for (int y = 0; y < format.height; ++y) {
        const int sourceRow = format.bottomUp ? format.height - 1 - y : y;
        const std::uint8_t* source = bits.data() + static_cast<std::size_t>(sourceRow) * format.stride;
        std::uint8_t* target = frame.data() + static_cast<std::size_t>(y) * rowBytes;
        for (std::size_t x = 0; x < rowBytes; x += 3) {
            target[x] = source[x + 2];
            target[x + 1] = source[x + 1];
            target[x + 2] = source[x];
        }
    }
    return frame;
}

// Takes the video frames in file order, looking inside 'rec ' groups too.
bool collectFrames(ByteView area, const VideoFormat& format, std::vector<std::vector<std::uint8_t>>& frames) {
    const std::size_t frameBytes = format.stride * static_cast<std::size_t>(format.height);
    return forEachChunk(area, [&](const Chunk& chunk) {
        if (chunk.id == fourcc("LIST"))
            return chunk.listType != fourcc("rec ") || collectFrames(chunk.body, format, frames);
        if (!isFrameChunk(chunk.id, format.streamIndex)) return true;
        if (chunk.body.size() < frameBytes) return false;
        frames.push_back(decodeFrame(chunk.body, format));
        return true;
    });
}

}  // namespace

std::optional<Clip> readAviClip(const std::uint8_t* data, std::size_t size) {
    if (data == nullptr) return std::nullopt;
    const ByteView file(data, size);
    if (!file.holds(0, 12) || file.u32(0) != fourcc("RIFF") || file.u32(8) != fourcc("AVI ")) return std::nullopt;
    const std::uint32_t riffSize = file.u32(4);
    if (riffSize < 4 || !file.holds(8, riffSize)) return std::nullopt;

    std::optional<ByteView> hdrl;
    std::optional<ByteView> movi;
    const bool walked = forEachChunk(file.sub(12, riffSize - 4), [&](const Chunk& chunk) {
        if (chunk.id == fourcc("LIST") && chunk.listType == fourcc("hdrl") && !hdrl) hdrl = chunk.body;
        else if (chunk.id == fourcc("LIST") && chunk.listType == fourcc("movi") && !movi) movi = chunk.body;
        return true;
    });
    if (!walked || !hdrl || !movi) return std::nullopt;

    Headers headers;
    if (!readHeaders(*hdrl, headers)) return std::nullopt;

    Clip clip;
    if (!collectFrames(*movi, headers.video, clip.frames) || clip.frames.empty()) return std::nullopt;
    clip.width = headers.video.width;
    clip.height = headers.video.height;
    clip.frameCount = static_cast<int>(clip.frames.size());
    clip.microsecondsPerFrame = headers.microsecondsPerFrame;
    return clip;
}

}  // namespace win32
