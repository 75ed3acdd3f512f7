// Reads an uncompressed AVI clip into plain frames, for the animation control to play.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace win32 {

struct Clip {
    int width = 0;
    int height = 0;
    int frameCount = 0;
    std::uint32_t microsecondsPerFrame = 0;
    // Each frame is RGB24, top-down, width * 3 bytes a row with no padding.
    std::vector<std::vector<std::uint8_t>> frames;
};

// Accepts a RIFF 'AVI ' file whose first video stream is uncompressed 24-bit RGB and takes its
// frames from the movi list in file order. Anything malformed, truncated or compressed gives
// nullopt; nothing outside [data, data + size) is ever read.
std::optional<Clip> readAviClip(const std::uint8_t* data, std::size_t size);

}  // namespace win32
