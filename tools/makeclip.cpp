// Draws the program's busy clip (res/busy.avi) and icon (res/tandrel.ico) from code.
// The files are committed and compiled in; this tool regenerates them byte for byte:
//     makeclip RESDIR
// Everything is integer arithmetic with no clock or randomness, so every run writes the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Rgba {
    std::uint8_t r, g, b, a;
};

constexpr Rgba transparent{0, 0, 0, 0};
constexpr Rgba background{192, 192, 192, 255};
constexpr Rgba outline{24, 24, 32, 255};
constexpr Rgba sourceBody{32, 64, 160, 255};
constexpr Rgba targetBody{56, 56, 64, 255};
constexpr Rgba shutterMetal{224, 224, 232, 255};
constexpr Rgba shutterSlot{72, 72, 80, 255};
constexpr Rgba label{252, 252, 248, 255};
constexpr Rgba labelRule{168, 176, 200, 255};
// The blocks are the source disk's data, so they wear its colour.
constexpr Rgba blockFill = sourceBody;
constexpr Rgba blockHighlight{104, 144, 232, 255};
constexpr Rgba arrowFill{32, 168, 48, 255};
constexpr Rgba arrowHighlight{128, 224, 120, 255};

// Top-down pixels; drawing outside the canvas is clipped.
class Canvas {
public:
    Canvas(int width, int height, Rgba fill)
        : width_(width), height_(height), pixels_(static_cast<std::size_t>(width * height), fill) {}

    int width() const { return width_; }
    int height() const { return height_; }

    Rgba at(int x, int y) const { return pixels_[static_cast<std::size_t>(y * width_ + x)]; }

    void set(int x, int y, Rgba colour) {
        if (x >= 0 && y >= 0 && x < width_ && y < height_) pixels_[static_cast<std::size_t>(y * width_ + x)] = colour;
    }

    void fillRect(int left, int top, int right, int bottom, Rgba colour) {
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) set(x, y, colour);
    }

    // Fills every pixel inside the shape and outlines it with the pixels that touch it from outside.
    template <typename Inside>
    void paintShape(Inside inside, Rgba fill, Rgba edge) {
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                if (inside(x, y)) set(x, y, fill);
                else if (inside(x - 1, y) || inside(x + 1, y) || inside(x, y - 1) || inside(x, y + 1)) set(x, y, edge);
            }
        }
    }

private:
    int width_;
    int height_;
    std::vector<Rgba> pixels_;
};

// A 3.5-inch disk of `size` pixels square with its top-left at (left, top): body with the cut
// corner, the metal shutter with its slot, and the paper label.
void drawFloppy(Canvas& canvas, int left, int top, int size, Rgba body) {
    const int right = left + size - 1;
    const int bottom = top + size - 1;
    const int notch = size / 7;
    canvas.paintShape(
        [&](int x, int y) { return x > left && x < right && y > top && y < bottom && (right - x) + (y - top) > notch; },
        body, outline);

    const int shutterLeft = left + size / 4;
    const int shutterRight = right - size / 4;
    const int shutterBottom = top + size * 3 / 8;
    canvas.fillRect(shutterLeft, top + 1, shutterRight, shutterBottom, shutterMetal);
    const int slotLeft = shutterLeft + (shutterRight - shutterLeft) * 3 / 5;
    canvas.fillRect(slotLeft, top + 1 + size / 10, slotLeft + size / 10, shutterBottom - size / 10, shutterSlot);

    const int labelLeft = left + size / 7 + 1;
    const int labelRight = right - size / 7 - 1;
    const int labelTop = top + size / 2;
    canvas.fillRect(labelLeft, labelTop, labelRight, bottom - 1, label);
    for (int y = labelTop + 3; y < bottom - 1; y += 3) canvas.fillRect(labelLeft + 1, y, labelRight - 1, y, labelRule);
}

// --- The busy clip: blocks fly in an arc from the source disk on the left into the target on
// the right. Each block goes once round a 100-pixel loop in 50 frames, so frame 49 runs into
// frame 0; outside the gap between the disks a block is inside one of them and not drawn.

constexpr int clipWidth = 100;
constexpr int clipHeight = 22;
constexpr int clipFrames = 50;
constexpr std::uint32_t microsecondsPerFrame = 41667;
constexpr std::uint32_t framesPerSecond = 24;

constexpr int diskSize = 20;
constexpr int sourceLeft = 2;
constexpr int targetLeft = clipWidth - 2 - diskSize;
constexpr int diskTop = 1;
constexpr int gapLeft = sourceLeft + diskSize;
constexpr int gapRight = targetLeft - 1;

constexpr int blockCount = 5;
constexpr int loopLength = 100;
constexpr int pixelsPerFrame = loopLength / clipFrames;
constexpr int blockWidth = 6;
constexpr int blockHeight = 5;
constexpr int arcHeight = 4;
// Phase chosen so the idle frame shows three whole blocks evenly spread in flight.
constexpr int firstBlockPhase = 10;

static_assert(pixelsPerFrame * clipFrames == loopLength, "a block must close its loop in one clip");

// How far a block whose centre is at column x has risen: a parabola over the gap.
int arcRise(int centreX) {
    const int half = (gapRight - gapLeft) / 2;
    const int middle = gapLeft + half;
    const int offset = centreX - middle;
    const int rise = arcHeight * (half * half - offset * offset) / (half * half);
    return rise > 0 ? rise : 0;
}

void drawBlock(Canvas& frame, int leadingEdge) {
    const int left = leadingEdge - blockWidth + 1;
    const int top = diskTop + diskSize / 2 - blockHeight / 2 - arcRise(left + blockWidth / 2);
    for (int x = left; x <= leadingEdge; ++x) {
        if (x < gapLeft || x > gapRight) continue;
        frame.set(x, top, blockHighlight);
        for (int y = top + 1; y < top + blockHeight; ++y) frame.set(x, y, blockFill);
    }
}

Canvas drawClipFrame(int index) {
    Canvas frame(clipWidth, clipHeight, background);
    for (int block = 0; block < blockCount; ++block) {
        const int position = (pixelsPerFrame * index + firstBlockPhase + block * loopLength / blockCount) % loopLength;
        drawBlock(frame, gapLeft - 1 + position);
    }
    drawFloppy(frame, sourceLeft, diskTop, diskSize, sourceBody);
    drawFloppy(frame, targetLeft, diskTop, diskSize, targetBody);
    return frame;
}

// --- The icon: a disk with a copy arrow across its lower right corner.

constexpr int iconSize = 32;

Canvas drawIcon() {
    Canvas icon(iconSize, iconSize, transparent);
    drawFloppy(icon, 0, 0, 27, sourceBody);
    constexpr int shaftLeft = 11, shaftTop = 21, shaftBottom = 25;
    constexpr int headBase = 23, tip = 30, axis = 23, headHalf = 7;
    icon.paintShape(
        [](int x, int y) {
            const bool shaft = x >= shaftLeft && x < headBase && y >= shaftTop && y <= shaftBottom;
            const int dy = y > axis ? y - axis : axis - y;
            const bool head = x >= headBase && x <= tip && dy <= headHalf * (tip - x) / (tip - headBase);
            return shaft || head;
        },
        arrowFill, outline);
    for (int x = shaftLeft; x < headBase + 2; ++x) icon.set(x, shaftTop, arrowHighlight);
    return icon;
}

// --- File formats.

class ByteWriter {
public:
    void u8(std::uint8_t value) { bytes_.push_back(value); }
    void u16(std::uint16_t value) {
        u8(static_cast<std::uint8_t>(value));
        u8(static_cast<std::uint8_t>(value >> 8));
    }
    void u32(std::uint32_t value) {
        u16(static_cast<std::uint16_t>(value));
        u16(static_cast<std::uint16_t>(value >> 16));
    }
    void fourcc(const char (&code)[5]) {
        for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(code[i]));
    }
    void zeros(std::size_t count) { bytes_.insert(bytes_.end(), count, 0); }

    std::size_t size() const { return bytes_.size(); }
    void patchU32(std::size_t offset, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes_[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

    // Opens a chunk (or a LIST/RIFF with its form type) and returns where its size goes.
    std::size_t beginChunk(const char (&id)[5]) {
        fourcc(id);
        u32(0);
        return size() - 4;
    }
    std::size_t beginList(const char (&id)[5], const char (&form)[5]) {
        const std::size_t sizeAt = beginChunk(id);
        fourcc(form);
        return sizeAt;
    }
    // RIFF keeps chunks on even offsets; the pad byte is not counted in the size.
    void endChunk(std::size_t sizeAt) {
        patchU32(sizeAt, static_cast<std::uint32_t>(size() - sizeAt - 4));
        if (size() % 2 != 0) u8(0);
    }

private:
    std::vector<std::uint8_t> bytes_;
};

constexpr std::uint32_t biRgb = 0;

void writeBitmapInfoHeader(ByteWriter& out, int width, int height, int bitCount, std::uint32_t imageSize) {
    out.u32(40);
    out.u32(static_cast<std::uint32_t>(width));
    out.u32(static_cast<std::uint32_t>(height));
    out.u16(1);
    out.u16(static_cast<std::uint16_t>(bitCount));
    out.u32(biRgb);
    out.u32(imageSize);
    out.zeros(16);
}

// Bitmap rows as BI_RGB stores them: bottom-up, blue first, each row padded to four bytes.
std::uint32_t bitmapStride(int width, int bytesPerPixel) {
    return static_cast<std::uint32_t>((width * bytesPerPixel + 3) / 4 * 4);
}

void writeBitmapRows(ByteWriter& out, const Canvas& canvas, bool withAlpha) {
    const int bytesPerPixel = withAlpha ? 4 : 3;
    for (int y = canvas.height() - 1; y >= 0; --y) {
        for (int x = 0; x < canvas.width(); ++x) {
            const Rgba pixel = canvas.at(x, y);
            out.u8(pixel.b);
            out.u8(pixel.g);
            out.u8(pixel.r);
            if (withAlpha) out.u8(pixel.a);
        }
        const auto rowBytes = static_cast<std::uint32_t>(canvas.width() * bytesPerPixel);
        out.zeros(bitmapStride(canvas.width(), bytesPerPixel) - rowBytes);
    }
}

std::vector<std::uint8_t> encodeAvi(const std::vector<Canvas>& frames) {
    const std::uint32_t frameBytes = bitmapStride(clipWidth, 3) * clipHeight;
    const std::uint32_t frameCount = static_cast<std::uint32_t>(frames.size());
    constexpr std::uint32_t avifHasIndex = 0x10;
    constexpr std::uint32_t aviifKeyframe = 0x10;

    ByteWriter out;
    const std::size_t riff = out.beginList("RIFF", "AVI ");

    const std::size_t hdrl = out.beginList("LIST", "hdrl");
    const std::size_t avih = out.beginChunk("avih");
    out.u32(microsecondsPerFrame);
    out.u32(frameBytes * framesPerSecond);
    out.u32(0);
    out.u32(avifHasIndex);
    out.u32(frameCount);
    out.u32(0);
    out.u32(1);
    out.u32(frameBytes);
    out.u32(clipWidth);
    out.u32(clipHeight);
    out.zeros(16);
    out.endChunk(avih);

    const std::size_t strl = out.beginList("LIST", "strl");
    const std::size_t strh = out.beginChunk("strh");
    out.fourcc("vids");
    out.fourcc("DIB ");
    out.u32(0);
    out.u16(0);
    out.u16(0);
    out.u32(0);
    out.u32(1);
    out.u32(framesPerSecond);
    out.u32(0);
    out.u32(frameCount);
    out.u32(frameBytes);
    out.u32(0xFFFFFFFF);
    out.u32(0);
    out.u16(0);
    out.u16(0);
    out.u16(clipWidth);
    out.u16(clipHeight);
    out.endChunk(strh);
    const std::size_t strf = out.beginChunk("strf");
    writeBitmapInfoHeader(out, clipWidth, clipHeight, 24, frameBytes);
    out.endChunk(strf);
    out.endChunk(strl);
    out.endChunk(hdrl);

    const std::size_t movi = out.beginList("LIST", "movi");
    const std::size_t moviFourcc = movi + 4;
    std::vector<std::uint32_t> frameOffsets;
    for (const Canvas& frame : frames) {
        frameOffsets.push_back(static_cast<std::uint32_t>(out.size() - moviFourcc));
        const std::size_t chunk = out.beginChunk("00db");
        writeBitmapRows(out, frame, false);
        out.endChunk(chunk);
    }
    out.endChunk(movi);

    const std::size_t idx1 = out.beginChunk("idx1");
    for (std::uint32_t offset : frameOffsets) {
        out.fourcc("00db");
        out.u32(aviifKeyframe);
        out.u32(offset);
        out.u32(frameBytes);
    }
    out.endChunk(idx1);

    out.endChunk(riff);
    return out.bytes();
}

// One 32-bit image with its AND mask; the mask marks the fully transparent pixels.
std::vector<std::uint8_t> encodeIcon(const Canvas& icon) {
    const int size = icon.width();
    const std::uint32_t maskStride = static_cast<std::uint32_t>((size + 31) / 32 * 4);
    const auto imageBytes = static_cast<std::uint32_t>(size * size * 4) + maskStride * static_cast<std::uint32_t>(size);
    constexpr std::uint32_t directoryBytes = 6 + 16;

    ByteWriter out;
    out.u16(0);
    out.u16(1);
    out.u16(1);
    out.u8(static_cast<std::uint8_t>(size));
    out.u8(static_cast<std::uint8_t>(size));
    out.u8(0);
    out.u8(0);
    out.u16(1);
    out.u16(32);
    out.u32(40 + imageBytes);
    out.u32(directoryBytes);

    writeBitmapInfoHeader(out, size, size * 2, 32, imageBytes);
    writeBitmapRows(out, icon, true);
    for (int y = size - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(maskStride, 0);
        for (int x = 0; x < size; ++x)
            if (icon.at(x, y).a == 0)
                row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        for (std::uint8_t byte : row) out.u8(byte);
    }
    return out.bytes();
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
        std::fprintf(stderr, "makeclip: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: makeclip RESDIR (writes RESDIR/busy.avi and RESDIR/tandrel.ico)\n");
        return EXIT_FAILURE;
    }
    const std::string folder = argv[1];

    std::vector<Canvas> frames;
    for (int index = 0; index < clipFrames; ++index) frames.push_back(drawClipFrame(index));

    const bool written = writeFile(folder + "/busy.avi", encodeAvi(frames)) &&
                         writeFile(folder + "/tandrel.ico", encodeIcon(drawIcon()));
    return written ? EXIT_SUCCESS : EXIT_FAILURE;
}
