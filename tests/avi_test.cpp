/*
 * Checks win32::readAviClip against the clip committed in res, small clips assembled in memory,
 * and damaged copies of both. Most tests follow one path: get a byte vector, pass it through
 * readClip, which parses an exactly sized copy, and inspect the optional clip that comes back.
 * AviWriter and buildClip produce files whose layout is known byte by byte, so the decoded pixels
 * can be compared with constants. The damage cases find header fields by searching for chunk ids
 * and overwrite or cut the file there. The committed file is read once and shared, so a test must
 * copy it before changing it.
 */
#include "platform/win32/resources/avi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

// Compiled into the program from res/busy.avi.
extern const unsigned char tandrel_clip[];
extern const std::size_t tandrel_clip_size;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Binary mode and stream-buffer iterators keep each byte, whitespace included. A file that cannot
// be opened gives an empty vector instead of an error, which then shows up as a clip that does not
// read.
Bytes readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

const Bytes& committedClip() {
    // The directory macro must expand to a string literal, as it is joined to the path at compile
    // time.
    static const Bytes bytes = readFile(TANDREL_SOURCE_DIR "/res/busy.avi");
    return bytes;
}

// Parses a copy of exactly `size` bytes, so a read past the end lands outside the allocation.
std::optional<win32::Clip> readClipPrefix(const Bytes& bytes, std::size_t size) {
    // Requires size <= bytes.size(); a larger value would form an iterator past the end of the
    // source.
    const Bytes copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    return win32::readAviClip(copy.data(), copy.size());
}

std::optional<win32::Clip> readClip(const Bytes& bytes) { return readClipPrefix(bytes, bytes.size()); }

// Where the first chunk with this id (or the list with this type) starts in the file.
std::size_t offsetOf(const Bytes& bytes, const char (&code)[5]) {
    // Compares four characters, leaving out the literal's terminating zero. The search looks at
    // raw bytes, not chunk structure, so the first match counts even if it lies inside other data.
    const auto found = std::search(bytes.begin(), bytes.end(), code, code + 4);
    // Throwing fails the test at once; returning a position would let a damage case patch the
    // wrong place and pass for the wrong reason.
    if (found == bytes.end()) throw std::runtime_error(std::string("no ") + code + " in the clip");
    return static_cast<std::size_t>(found - bytes.begin());
}

void putU16(Bytes& bytes, std::size_t offset, std::uint16_t value) {
    // Low byte first, as AVI stores numbers: 41667 is 0xA2C3 and becomes C3 A2. Both bytes must
    // already exist, since this overwrites and does not grow the vector.
    bytes[offset] = static_cast<std::uint8_t>(value);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void putU32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
    putU16(bytes, offset, static_cast<std::uint16_t>(value));
    putU16(bytes, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

void putFourcc(Bytes& bytes, std::size_t offset, const char (&code)[5]) { std::memcpy(&bytes[offset], code, 4); }

// Writes small AVI files whose layout each test chooses.
class AviWriter {
public:
    void u16(std::uint16_t value) {
        bytes_.push_back(static_cast<std::uint8_t>(value));
        bytes_.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    void u32(std::uint32_t value) {
        u16(static_cast<std::uint16_t>(value));
        u16(static_cast<std::uint16_t>(value >> 16));
    }
    void fourcc(const char (&code)[5]) { bytes_.insert(bytes_.end(), code, code + 4); }
    void raw(const Bytes& data) { bytes_.insert(bytes_.end(), data.begin(), data.end()); }

    // Writes the id and a zero length, and returns where the body starts. Pass that position to
    // close, which fills in the length once the body is complete.
    std::size_t open(const char (&id)[5]) {
        fourcc(id);
        u32(0);
        return bytes_.size();
    }
    // The returned position lies before the type, so the four type bytes count towards the list's
    // length, as RIFF requires.
    std::size_t openList(const char (&id)[5], const char (&type)[5]) {
        const std::size_t body = open(id);
        fourcc(type);
        return body;
    }
    // Takes everything written since the body began as its length, so inner chunks must be closed
    // before the list around them.
    void close(std::size_t body) {
        // The length is stored before the padding is added: a 7-byte body records 7 but occupies 8
        // bytes, which keeps the next chunk on an even offset. An enclosing list, closed later,
        // does count the padding.
        putU32(bytes_, body - 4, static_cast<std::uint32_t>(bytes_.size() - body));
        if (bytes_.size() % 2 != 0) bytes_.push_back(0);
    }
    void chunk(const char (&id)[5], const Bytes& data) {
        const std::size_t body = open(id);
        raw(data);
        close(body);
    }

    Bytes bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

// The defaults describe a 2x2 picture of 24 bits: a row has 6 bytes, padded to 8, so each frame
// must hold 16 bytes unless a test wants it refused.
struct SmallClip {
    std::int32_t width = 2;
    std::int32_t height = 2;
    std::uint16_t bitCount = 24;
    // Each frame as stored: BGR rows padded to four bytes, in the file's row order.
    std::vector<Bytes> frames;
    // Puts an audio stream first, so the video is stream 01 and audio chunks sit between frames.
    bool audioFirst = false;
    // Wraps the frames after the first in a 'rec ' group.
    bool groupRecords = false;
};

void writeStreamHeader(AviWriter& out, const char (&type)[5]) {
    const std::size_t strh = out.open("strh");
    out.fourcc(type);
    // Thirteen 32-bit fields after the four-byte type make up the 56 bytes of an AVI stream
    // header.
    for (int field = 0; field < 13; ++field) out.u32(field == 4 ? 24 : field == 3 ? 1 : 0);
    out.close(strh);
}

Bytes buildClip(const SmallClip& clip) {
    AviWriter out;
    const std::size_t riff = out.openList("RIFF", "AVI ");
    const std::size_t hdrl = out.openList("LIST", "hdrl");
    const std::size_t avih = out.open("avih");
    // The main header's first field is the frame duration in microseconds, here 1,000,000 / 24
    // rounded. The other 13 fields are zero, width and height among them, so the picture size is
    // given in the stream format alone.
    out.u32(41667);
    for (int field = 1; field < 14; ++field) out.u32(0);
    out.close(avih);
    // Streams are numbered by the order of their 'strl' lists, so writing this one first makes
    // audio stream 00 and moves video to 01. The chunk ids chosen below depend on that.
    if (clip.audioFirst) {
        const std::size_t strl = out.openList("LIST", "strl");
        writeStreamHeader(out, "auds");
        out.chunk("strf", Bytes(18, 0));
        out.close(strl);
    }
    const std::size_t strl = out.openList("LIST", "strl");
    writeStreamHeader(out, "vids");
    const std::size_t strf = out.open("strf");
    // The header states its own size: three 4-byte fields, two 2-byte ones and six more 4-byte
    // ones make 40.
    out.u32(40);
    out.u32(static_cast<std::uint32_t>(clip.width));
    // A negative height keeps its bit pattern through the cast: -2 is written as 0xFFFFFFFE, which
    // reads back as -2 when taken as signed.
    out.u32(static_cast<std::uint32_t>(clip.height));
    out.u16(1);
    out.u16(clip.bitCount);
    // The first of these zeros is the compression field, where 0 means plain uncompressed pixels.
    for (int field = 0; field < 6; ++field) out.u32(0);
    out.close(strf);
    out.close(strl);
    out.close(hdrl);

    const std::size_t movi = out.openList("LIST", "movi");
    // Zero means no group is open. It cannot be mistaken for a real position, because headers
    // precede any group.
    std::size_t rec = 0;
    for (std::size_t index = 0; index < clip.frames.size(); ++index) {
        // Seven bytes is deliberately odd in effect: the reader must step over a padding byte to
        // find the video chunk that follows.
        if (clip.audioFirst) out.chunk("00wb", Bytes(7, 0x55));
        if (clip.groupRecords && index == 1) rec = out.openList("LIST", "rec ");
        out.chunk(clip.audioFirst ? "01db" : "00db", clip.frames[index]);
    }
    // The group ends before 'movi' does, or its length would be wrong. With fewer than two frames
    // no group was opened and there is nothing to close.
    if (rec != 0) out.close(rec);
    out.close(movi);
    // An index entry takes 16 bytes. The entries are zero, so this chunk has a plausible length
    // but gives no usable frame positions.
    out.chunk("idx1", Bytes(16 * clip.frames.size(), 0));
    out.close(riff);
    return out.bytes();
}

// Two pixels a row are six bytes, so each stored row carries two bytes of padding (0xEE).
const Bytes bottomRowThenTopRow = {
    0x03, 0x02, 0x01, 0x06, 0x05, 0x04, 0xEE, 0xEE,  // bottom: (1,2,3) (4,5,6)
    0x13, 0x12, 0x11, 0x16, 0x15, 0x14, 0xEE, 0xEE,  // top: (17,18,19) (20,21,22)
};
// The same pixels as above after decoding: top row first, each BGR triple turned round to RGB,
// padding gone, 12 bytes instead of 16.
const Bytes topDownRgb = {0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06};

Bytes solidFrame(std::uint8_t value) { return Bytes(16, value); }

// Counts a pixel once however many of its three channels differ. Both frames must have the same
// size, since only the first one's length bounds the loop.
std::size_t changedPixels(const Bytes& from, const Bytes& to) {
    std::size_t changed = 0;
    for (std::size_t at = 0; at + 2 < from.size(); at += 3)
        changed += from[at] != to[at] || from[at + 1] != to[at + 1] || from[at + 2] != to[at + 2];
    return changed;
}

TEST(AviClip, CommittedClipHasFiftyFramesOf100By22At41667Microseconds) {
    const auto clip = readClip(committedClip());
    ASSERT_TRUE(clip.has_value()) << "expected res/busy.avi to read as a clip, got nullopt";
    EXPECT_EQ(clip->width, 100) << "expected width 100, got " << clip->width;
    EXPECT_EQ(clip->height, 22) << "expected height 22, got " << clip->height;
    EXPECT_EQ(clip->frameCount, 50) << "expected 50 frames, got " << clip->frameCount;
    EXPECT_EQ(clip->frames.size(), 50u) << "expected 50 decoded frames, got " << clip->frames.size();
    EXPECT_EQ(clip->microsecondsPerFrame, 41667u) << "expected 41667 us a frame, got " << clip->microsecondsPerFrame;
    for (std::size_t index = 0; index < clip->frames.size(); ++index)
        ASSERT_EQ(clip->frames[index].size(), 100u * 22u * 3u)
            << "expected frame " << index << " to hold 6600 bytes, got " << clip->frames[index].size();
}

TEST(AviClip, CommittedClipAnimates) {
    const auto clip = readClip(committedClip());
    ASSERT_TRUE(clip.has_value()) << "expected res/busy.avi to read as a clip, got nullopt";
    // Frame 25 is half way through the 50, where a clip that moves should look different from its
    // start.
    EXPECT_NE(clip->frames[0], clip->frames[25]) << "expected frame 25 to differ from frame 0, got the same picture";
}

TEST(AviClip, CommittedClipLoopsWithoutAJump) {
    const auto clip = readClip(committedClip());
    ASSERT_TRUE(clip.has_value()) << "expected res/busy.avi to read as a clip, got nullopt";
    std::size_t largestStep = 0;
    for (std::size_t index = 1; index < clip->frames.size(); ++index)
        largestStep = std::max(largestStep, changedPixels(clip->frames[index - 1], clip->frames[index]));
    // The largest change between neighbouring frames serves as the yardstick, so the test needs no
    // fixed pixel limit. A wrap of zero is refused too, as a repeated first frame would make the
    // loop pause.
    const std::size_t wrapStep = changedPixels(clip->frames.back(), clip->frames.front());
    EXPECT_GT(wrapStep, 0u) << "expected the last frame to lead on to the first, got the first frame repeated";
    EXPECT_LE(wrapStep, largestStep) << "expected the wrap from the last frame to the first to change no more than "
                                     << largestStep << " pixels like any other step, got " << wrapStep;
}

TEST(AviClip, CommittedIdleFrameShowsPicturesOnANeutralLightGreyBackground) {
    const auto clip = readClip(committedClip());
    ASSERT_TRUE(clip.has_value()) << "expected res/busy.avi to read as a clip, got nullopt";
    const Bytes& idle = clip->frames[0];
    // The top-left pixel stands for the background, so the strip's corner must stay undrawn.
    const std::uint8_t r = idle[0], g = idle[1], b = idle[2];
    EXPECT_TRUE(r == g && g == b && r >= 160 && r < 255)
        << "expected the corner to be neutral light grey, got (" << int(r) << "," << int(g) << "," << int(b) << ")";
    // Both ends of the strip carry a picture (the disks), not just background.
    for (const int left : {0, 80}) {
        // Looks at two blocks of 20 by 22 pixels, 440 each, at the left and right ends. Only red
        // is compared with the background, so a drawn pixel with the same red is not counted and
        // the total can only come out too low.
        int drawn = 0;
        for (int y = 0; y < 22; ++y)
            for (int x = left; x < left + 20; ++x) drawn += idle[static_cast<std::size_t>((y * 100 + x) * 3)] != r;
        EXPECT_GT(drawn, 200) << "expected most of columns " << left << ".." << left + 19
                              << " of frame 0 to be drawn, got " << drawn << " pixels";
    }
}

TEST(AviClip, EmbeddedClipIsTheCommittedFile) {
    const Bytes embedded(tandrel_clip, tandrel_clip + tandrel_clip_size);
    // Comparing sizes first gives a short, readable failure when the embedded bytes and the file
    // have drifted apart.
    EXPECT_EQ(embedded.size(), committedClip().size())
        << "expected " << committedClip().size() << " embedded bytes, got " << embedded.size();
    EXPECT_TRUE(embedded == committedClip()) << "expected the embedded clip to equal res/busy.avi, got other bytes";
}

TEST(AviClip, BottomUpRowsArriveTopDownInRgbWithoutPadding) {
    SmallClip small;
    small.frames = {bottomRowThenTopRow};
    const auto clip = readClip(buildClip(small));
    ASSERT_TRUE(clip.has_value()) << "expected the 2x2 clip to read, got nullopt";
    ASSERT_EQ(clip->frames.size(), 1u) << "expected 1 frame, got " << clip->frames.size();
    EXPECT_EQ(clip->frames[0], topDownRgb) << "expected the top row first, red first, padding dropped";
}

TEST(AviClip, NegativeHeightIsATopDownBitmap) {
    SmallClip small;
    small.height = -2;
    small.frames = {bottomRowThenTopRow};
    const auto clip = readClip(buildClip(small));
    ASSERT_TRUE(clip.has_value()) << "expected the top-down 2x2 clip to read, got nullopt";
    EXPECT_EQ(clip->height, 2) << "expected height 2, got " << clip->height;
    const Bytes storedOrder = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16};
    EXPECT_EQ(clip->frames[0], storedOrder) << "expected the rows in stored order for a top-down bitmap";
}

TEST(AviClip, FrameShorterThanItsPaddedRowsIsRefused) {
    SmallClip small;
    // The decoded form is reused as stored data because its 12 bytes are exactly two unpadded
    // rows. A reader that forgot the padding would accept them.
    small.frames = {topDownRgb};
    EXPECT_FALSE(readClip(buildClip(small)).has_value())
        << "expected nullopt for a 12-byte frame where padded rows need 16, got a clip";
}

TEST(AviClip, FramesOfTheVideoStreamComeInFileOrderAcrossRecordGroups) {
    SmallClip small;
    small.audioFirst = true;
    small.groupRecords = true;
    // Each frame is filled with its own number, so a frame out of order, or audio bytes (0x55)
    // taken for video, shows in the comparison. The expected 12 bytes are the 16 stored ones
    // without padding.
    small.frames = {solidFrame(1), solidFrame(2), solidFrame(3)};
    const auto clip = readClip(buildClip(small));
    ASSERT_TRUE(clip.has_value()) << "expected the clip with an audio stream to read, got nullopt";
    ASSERT_EQ(clip->frameCount, 3) << "expected 3 video frames, got " << clip->frameCount;
    for (int index = 0; index < 3; ++index)
        EXPECT_EQ(clip->frames[static_cast<std::size_t>(index)], Bytes(12, static_cast<std::uint8_t>(index + 1)))
            << "expected frame " << index << " to be the stream's frame " << index;
}

TEST(AviClip, EveryTruncationOfASmallClipIsRefused) {
    SmallClip small;
    small.audioFirst = true;
    small.frames = {solidFrame(1), solidFrame(2)};
    const Bytes whole = buildClip(small);
    ASSERT_TRUE(readClip(whole).has_value()) << "expected the whole clip to read, got nullopt";
    // This clip takes 446 bytes, and its RIFF length says 438 after the first 8. Any shorter
    // prefix breaks that promise, even when just the end of the index is lost and both frames are
    // complete.
    for (std::size_t size = 0; size < whole.size(); ++size)
        EXPECT_FALSE(readClipPrefix(whole, size).has_value())
            << "expected nullopt for the first " << size << " of " << whole.size() << " bytes, got a clip";
}

TEST(AviClip, NullDataIsRefused) {
    EXPECT_FALSE(win32::readAviClip(nullptr, 0).has_value()) << "expected nullopt for no data, got a clip";
}

// The name also becomes the test's suffix, so it must be unique and made of letters, digits or
// underscores. The function changes the bytes in place.
struct Damage {
    const char* name;
    std::function<void(Bytes&)> apply;
};

// GoogleTest finds this overload by argument type and prints the name instead of the struct's raw
// bytes.
void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

class DamagedClip : public testing::TestWithParam<Damage> {};

TEST_P(DamagedClip, IsRefused) {
    Bytes bytes = committedClip();
    // Proves the starting point reads, so that a refusal afterwards can be put down to the damage
    // alone.
    ASSERT_TRUE(readClip(bytes).has_value()) << "expected the undamaged clip to read, got nullopt";
    GetParam().apply(bytes);
    EXPECT_FALSE(readClip(bytes).has_value()) << "expected nullopt for " << GetParam().name << ", got a clip";
}

void truncateTo(Bytes& bytes, std::size_t size) { bytes.resize(size); }

// Offsets inside the BITMAPINFOHEADER, counted from the 'strf' id.
constexpr std::size_t strfWidth = 8 + 4;
// The leading 8 skips the chunk's id and length; the second number is the field's place in the
// header, so the height starts 16 bytes after the 'strf' id.
constexpr std::size_t strfHeight = 8 + 8;
constexpr std::size_t strfBitCount = 8 + 14;
constexpr std::size_t strfCompression = 8 + 16;

// Each case damages its own copy, so cases do not affect each other. For a chunk, +4 is its length
// and +8 its first field; for a list type the length lies at -4. Some values miss by little: the
// RIFF length should be the file size minus 8, so writing the full size claims 8 bytes too many,
// and a height of 23 needs 23 * 300 = 6900 bytes where a frame has 6600.
INSTANTIATE_TEST_SUITE_P(
    AviClip, DamagedClip,
    testing::Values(Damage{"Empty", [](Bytes& b) { truncateTo(b, 0); }},
                    Damage{"CutInRiffHeader", [](Bytes& b) { truncateTo(b, 11); }},
                    Damage{"CutAfterRiffHeader", [](Bytes& b) { truncateTo(b, 12); }},
                    Damage{"CutInsideMainHeader", [](Bytes& b) { truncateTo(b, offsetOf(b, "avih") + 30); }},
                    Damage{"CutInsideFormat", [](Bytes& b) { truncateTo(b, offsetOf(b, "strf") + 20); }},
                    Damage{"CutBeforeMovi", [](Bytes& b) { truncateTo(b, offsetOf(b, "movi") - 8); }},
                    Damage{"CutInsideFrame", [](Bytes& b) { truncateTo(b, offsetOf(b, "00db") + 3000); }},
                    Damage{"CutInIndex", [](Bytes& b) { truncateTo(b, offsetOf(b, "idx1") + 100); }},
                    Damage{"LastByteMissing", [](Bytes& b) { truncateTo(b, b.size() - 1); }},
                    Damage{"NotRiff", [](Bytes& b) { putFourcc(b, 0, "RIFX"); }},
                    Damage{"NotAvi", [](Bytes& b) { putFourcc(b, 8, "WAVE"); }},
                    Damage{"NoVideoStream", [](Bytes& b) { putFourcc(b, offsetOf(b, "strh") + 8, "auds"); }},
                    Damage{"NoHeaderList", [](Bytes& b) { putFourcc(b, offsetOf(b, "hdrl"), "hdrX"); }},
                    Damage{"NoMoviList", [](Bytes& b) { putFourcc(b, offsetOf(b, "movi"), "movX"); }},
                    Damage{"NoFrames",
                           [](Bytes& b) {
                               // Renames each match, not just the first, since one remaining
                               // '00db' chunk would still count as a frame. The bound keeps the
                               // four-byte comparison inside the vector.
                               for (std::size_t at = offsetOf(b, "00db"); at + 4 <= b.size(); ++at)
                                   if (std::memcmp(&b[at], "00db", 4) == 0) putFourcc(b, at, "00pc");
                           }},
                    Damage{"MotionJpeg", [](Bytes& b) { putFourcc(b, offsetOf(b, "strf") + strfCompression, "MJPG"); }},
                    Damage{"RunLengthEncoded", [](Bytes& b) { putU32(b, offsetOf(b, "strf") + strfCompression, 1); }},
                    Damage{"EightBitPalette", [](Bytes& b) { putU16(b, offsetOf(b, "strf") + strfBitCount, 8); }},
                    Damage{"ThirtyTwoBit", [](Bytes& b) { putU16(b, offsetOf(b, "strf") + strfBitCount, 32); }},
                    Damage{"ZeroWidth", [](Bytes& b) { putU32(b, offsetOf(b, "strf") + strfWidth, 0); }},
                    Damage{"ZeroHeight", [](Bytes& b) { putU32(b, offsetOf(b, "strf") + strfHeight, 0); }},
                    Damage{"FramesLargerThanTheirChunks",
                           [](Bytes& b) { putU32(b, offsetOf(b, "strf") + strfHeight, 23); }},
                    Damage{"ZeroFrameDuration", [](Bytes& b) { putU32(b, offsetOf(b, "avih") + 8, 0); }},
                    Damage{"RiffLongerThanFile", [](Bytes& b) { putU32(b, 4, static_cast<std::uint32_t>(b.size())); }},
                    Damage{"MainHeaderLengthHuge", [](Bytes& b) { putU32(b, offsetOf(b, "avih") + 4, 0xFFFFFFF0); }},
                    Damage{"FormatLengthPastItsList", [](Bytes& b) { putU32(b, offsetOf(b, "strf") + 4, 4000); }},
                    Damage{"MoviLengthPastTheFile", [](Bytes& b) { putU32(b, offsetOf(b, "movi") - 4, 0x7FFFFFFF); }},
                    Damage{"FrameLengthHuge", [](Bytes& b) { putU32(b, offsetOf(b, "00db") + 4, 0xFFFFFFFF); }}),
    [](const testing::TestParamInfo<Damage>& testCase) { return std::string(testCase.param.name); });

}  // namespace
