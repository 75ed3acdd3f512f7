/*
 * Checks the icon reader with two kinds of input: the icon committed in the source tree and small
 * icons assembled in memory. The builders lay out a directory and its images byte by byte, so a
 * test can state exactly which pixels should come back or which field is wrong. The refusal tests
 * start from bytes that are known to read, change one thing and expect nullopt, so the change must
 * be the cause. Offsets into the committed icon assume that it holds one image with a 40-byte
 * header directly after the directory.
 */
#include "platform/win32/resources/icon_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

// Compiled into the program from res/tandrel.ico.
extern const unsigned char tandrel_icon[];
// The array is declared without a bound, so its length has to come from this separate symbol.
extern const std::size_t tandrel_icon_size;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The file is read once, on first use, and every test shares the result. It is handed out as
// const, so a test that edits bytes has to take its own copy. A file that cannot be opened gives
// an empty vector, which the tests notice when their first read or comparison fails.
const Bytes& committedIcon() {
    static const Bytes bytes = [] {
        std::ifstream file(TANDREL_SOURCE_DIR "/res/tandrel.ico", std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }();
    return bytes;
}

// Parses a copy of exactly `size` bytes, so a read past the end lands outside the allocation.
std::optional<win32::IconImage> readIconPrefix(const Bytes& bytes, std::size_t size) {
    // size must not exceed bytes.size(), since the end iterator is computed without a check.
    const Bytes copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    return win32::readIcon(copy.data(), copy.size());
}

std::optional<win32::IconImage> readIconBytes(const Bytes& bytes) { return readIconPrefix(bytes, bytes.size()); }

// Overwrites width bytes in place, lowest byte first: 400 with width 2 becomes 0x90, 0x01. The
// vector must already reach offset + width.
void putLittleEndian(Bytes& bytes, std::size_t offset, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i)
        bytes[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Grows the vector first and then fills the new tail, because putLittleEndian only writes into
// existing bytes.
void appendLittleEndian(Bytes& bytes, std::uint32_t value, int width) {
    bytes.resize(bytes.size() + static_cast<std::size_t>(width));
    putLittleEndian(bytes, bytes.size() - static_cast<std::size_t>(width), value, width);
}

// One image to be written by buildIcon. The pixels and mask are used only for a 32-bit entry that
// is not marked png; otherwise imageBody makes up the body itself.
struct IconEntry {
    int width = 0;
    int height = 0;
    std::uint16_t bitCount = 32;
    // For 32-bit images: BGRA rows, then the AND mask rows, both bottom-up as stored.
    Bytes pixels;
    Bytes mask;
    bool png = false;
};

IconEntry entryOf(int width, int height, std::uint16_t bitCount) {
    IconEntry entry;
    entry.width = width;
    entry.height = height;
    entry.bitCount = bitCount;
    return entry;
}

// The png flag is tested before the bit count, so an entry marked png never gets a bitmap header
// even though its directory entry still says 32 bits.
Bytes imageBody(const IconEntry& entry) {
    if (entry.png) return Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13};
    Bytes body;
    appendLittleEndian(body, 40, 4);
    appendLittleEndian(body, static_cast<std::uint32_t>(entry.width), 4);
    // The stored height counts colour rows and mask rows together, so a 32-pixel image stores 64.
    appendLittleEndian(body, static_cast<std::uint32_t>(entry.height * 2), 4);
    appendLittleEndian(body, 1, 2);
    appendLittleEndian(body, entry.bitCount, 2);
    // The fields so far take 16 bytes. Zeroing the other 24 leaves the compression and colour
    // count at 0, so the pixels follow the header directly.
    body.resize(40, 0);
    if (entry.bitCount != 32) {
        // A palette image: its header is all the reader looks at.
        body.resize(body.size() + 64, 0);
        return body;
    }
    body.insert(body.end(), entry.pixels.begin(), entry.pixels.end());
    body.insert(body.end(), entry.mask.begin(), entry.mask.end());
    return body;
}

// Writes the 6-byte file header, then 16 bytes for each entry, then the image bodies. Bodies are
// gathered in a separate buffer because the directory must be complete before the first one. With
// two entries the first image starts at 6 + 32 = 38.
Bytes buildIcon(const std::vector<IconEntry>& entries) {
    Bytes file;
    appendLittleEndian(file, 0, 2);
    appendLittleEndian(file, 1, 2);
    appendLittleEndian(file, static_cast<std::uint32_t>(entries.size()), 2);
    Bytes images;
    const std::size_t firstImage = 6 + 16 * entries.size();
    for (const IconEntry& entry : entries) {
        const Bytes body = imageBody(entry);
        // Width and height have one byte each here, so a side of 256 would be stored as 0.
        file.push_back(static_cast<std::uint8_t>(entry.width));
        file.push_back(static_cast<std::uint8_t>(entry.height));
        appendLittleEndian(file, 0, 2);
        appendLittleEndian(file, 1, 2);
        appendLittleEndian(file, entry.bitCount, 2);
        appendLittleEndian(file, static_cast<std::uint32_t>(body.size()), 4);
        // images holds only the earlier bodies at this point, so its size is the distance from the
        // first image to this one. Appending the body before this line would make each offset
        // point past its image.
        appendLittleEndian(file, static_cast<std::uint32_t>(firstImage + images.size()), 4);
        images.insert(images.end(), body.begin(), body.end());
    }
    file.insert(file.end(), images.begin(), images.end());
    return file;
}

// The mask has one bit per pixel, with rows padded to 4 bytes. Width 2 gives 33 / 32 * 4 = 4 bytes
// a row, so 8 for two rows; a 32x32 mask takes 128.
std::size_t maskBytes(int width, int height) { return static_cast<std::size_t>((width + 31) / 32 * 4 * height); }

// An opaque square whose blue value marks it. Tests pass the side length as blue, so a pixel tells
// which image was read.
IconEntry solidImage(int size, std::uint8_t blue) {
    IconEntry entry = entryOf(size, size, 32);
    for (int pixel = 0; pixel < size * size; ++pixel) entry.pixels.insert(entry.pixels.end(), {blue, 0, 0, 255});
    entry.mask.assign(maskBytes(size, size), 0);
    return entry;
}

// A 2x2 image, bottom row stored first: (B,G,R,A) = (1,2,3,255) (4,5,6,128), then (7,8,9,0) (10,11,12,255).
IconEntry twoByTwo() {
    IconEntry entry = entryOf(2, 2, 32);
    entry.pixels = {1, 2, 3, 255, 4, 5, 6, 128, 7, 8, 9, 0, 10, 11, 12, 255};
    entry.mask.assign(maskBytes(2, 2), 0);
    return entry;
}

// Alpha is the fourth byte of each RGBA pixel, hence the start at 3 and the step of 4.
std::vector<std::uint8_t> alphas(const win32::IconImage& icon) {
    std::vector<std::uint8_t> result;
    for (std::size_t at = 3; at < icon.rgba.size(); at += 4) result.push_back(icon.rgba[at]);
    return result;
}

TEST(IconImage, CommittedIconIs32By32WithOpaqueAndTransparentPixels) {
    const auto icon = readIconBytes(committedIcon());
    ASSERT_TRUE(icon.has_value()) << "expected res/tandrel.ico to read as an icon, got nullopt";
    EXPECT_EQ(icon->width, 32) << "expected width 32, got " << icon->width;
    EXPECT_EQ(icon->height, 32) << "expected height 32, got " << icon->height;
    ASSERT_EQ(icon->rgba.size(), 32u * 32u * 4u) << "expected 4096 bytes of pixels, got " << icon->rgba.size();
    int opaque = 0;
    int transparent = 0;
    for (const std::uint8_t alpha : alphas(*icon)) {
        // Each comparison adds 1 or 0. Partly transparent pixels count in neither total.
        opaque += alpha == 255;
        transparent += alpha == 0;
    }
    EXPECT_GT(opaque, 32 * 32 / 2) << "expected the picture to cover most of the icon, got " << opaque
                                   << " opaque pixels";
    EXPECT_GT(transparent, 0) << "expected some transparent pixels around the picture, got none";
}

// Reads the icon once with its own alpha and once with the mask alone. The mask can give only 0 or
// 255, so a partly transparent pixel in the committed icon would also fail the comparison.
TEST(IconImage, CommittedIconMaskAgreesWithItsAlpha) {
    const auto icon = readIconBytes(committedIcon());
    ASSERT_TRUE(icon.has_value()) << "expected res/tandrel.ico to read as an icon, got nullopt";
    // With every alpha byte cleared the reader falls back to the AND mask.
    Bytes withoutAlpha = committedIcon();
    // The directory ends at 6 + 16 = 22 and the header takes 40 more, so pixels start at 62. The
    // loop then clears bytes 65, 69 and so on up to 4157, and the mask from 4158 on stays intact.
    const std::size_t pixels = 22 + 40;
    for (std::size_t at = pixels + 3; at < pixels + 32 * 32 * 4; at += 4) withoutAlpha[at] = 0;
    const auto masked = readIconBytes(withoutAlpha);
    ASSERT_TRUE(masked.has_value()) << "expected the icon without alpha to read, got nullopt";
    EXPECT_EQ(alphas(*masked), alphas(*icon)) << "expected the mask to hide exactly the transparent pixels";
}

TEST(IconImage, EmbeddedIconIsTheCommittedFile) {
    const Bytes embedded(tandrel_icon, tandrel_icon + tandrel_icon_size);
    EXPECT_EQ(embedded.size(), committedIcon().size())
        << "expected " << committedIcon().size() << " embedded bytes, got " << embedded.size();
    // Compared as a bool, so a mismatch does not print the contents of both vectors.
    EXPECT_TRUE(embedded == committedIcon()) << "expected the embedded icon to equal res/tandrel.ico, got other bytes";
}

// Rows are flipped and blue and red swapped: the first stored pixel (1,2,3,255) comes out third,
// as (3,2,1,255).
TEST(IconImage, PixelsArriveTopDownAsRgba) {
    const auto icon = readIconBytes(buildIcon({twoByTwo()}));
    ASSERT_TRUE(icon.has_value()) << "expected the 2x2 icon to read, got nullopt";
    const Bytes expected = {9, 8, 7, 0, 12, 11, 10, 255, 3, 2, 1, 255, 6, 5, 4, 128};
    EXPECT_EQ(icon->rgba, expected) << "expected the top row first, red first, alpha kept";
}

TEST(IconImage, MaskGivesTransparencyWhenEveryAlphaIsZero) {
    IconEntry entry = twoByTwo();
    for (std::size_t at = 3; at < entry.pixels.size(); at += 4) entry.pixels[at] = 0;
    // Stored bottom-up: the bottom row masks its right pixel, the top row its left.
    entry.mask = {0x40, 0, 0, 0, 0x80, 0, 0, 0};
    const auto icon = readIconBytes(buildIcon({entry}));
    ASSERT_TRUE(icon.has_value()) << "expected the 2x2 icon to read, got nullopt";
    const std::vector<std::uint8_t> expected = {0, 255, 255, 0};
    EXPECT_EQ(alphas(*icon), expected) << "expected the masked pixels transparent and the rest opaque";
}

// The palette and PNG images are larger than 32x32 but do not qualify. The expected image is
// neither first nor last of the 32-bit ones, so picking by position would fail too.
TEST(IconImage, LargestThirtyTwoBitImageIsChosen) {
    const IconEntry palette = entryOf(48, 48, 8);
    IconEntry png = entryOf(64, 64, 32);
    png.png = true;
    const Bytes file = buildIcon({solidImage(16, 16), palette, png, solidImage(32, 32), solidImage(24, 24)});
    const auto icon = readIconBytes(file);
    ASSERT_TRUE(icon.has_value()) << "expected the five-image icon to read, got nullopt";
    EXPECT_EQ(icon->width, 32) << "expected the 32x32 image, got width " << icon->width;
    // Byte 2 of the first pixel is its blue value, which solidImage set to 32.
    EXPECT_EQ(icon->rgba[2], 32) << "expected the 32x32 image's blue 32, got " << int(icon->rgba[2]);
}

// Skipped entries leave no gap in the list, and 32 before 24 shows that it is not sorted by size.
TEST(IconImage, EveryThirtyTwoBitImageIsListedInTheFilesOrder) {
    const IconEntry palette = entryOf(48, 48, 8);
    IconEntry png = entryOf(64, 64, 32);
    png.png = true;
    const Bytes file = buildIcon({solidImage(16, 16), palette, png, solidImage(32, 32), solidImage(24, 24)});
    const auto images = win32::readIconImages(file.data(), file.size());
    ASSERT_TRUE(images.has_value()) << "expected the five-image icon to read, got nullopt";
    std::vector<int> sides;
    for (const auto& image : *images) sides.push_back(image.width);
    EXPECT_EQ(sides, (std::vector<int>{16, 32, 24})) << "expected the three 32-bit images 16, 32, 24";
}

TEST(IconImage, OneMalformedImageSpoilsTheWholeFile) {
    Bytes bytes = buildIcon({solidImage(32, 32), solidImage(16, 16)});
    ASSERT_TRUE(readIconBytes(bytes).has_value()) << "expected the two-image icon to read, got nullopt";
    // Takes the low two bytes of the offset in the second directory entry. The first image starts
    // at 38 and takes 40 + 4096 + 128 bytes, so the result is 4302, which fits in two bytes. The
    // damaged image is the smaller one, so the file is refused even though the 32x32 image is
    // intact.
    const std::size_t secondImage = bytes[6 + 16 + 12] | bytes[6 + 16 + 13] << 8;
    // An odd doubled height: colour and mask no longer split evenly.
    bytes[secondImage + 8] = 31;
    EXPECT_FALSE(readIconBytes(bytes).has_value())
        << "expected nullopt when the second image is malformed, got an icon";
}

TEST(IconImage, IconWithoutThirtyTwoBitImageIsRefused) {
    EXPECT_FALSE(readIconBytes(buildIcon({entryOf(32, 32, 8)})).has_value())
        << "expected nullopt for a palette-only icon, got one";
}

// Runs from the empty prefix to one byte short of the whole, so even the last mask byte is
// required. The check of the whole icon comes first because an empty file would let the loop pass
// without testing anything.
TEST(IconImage, EveryTruncationOfTheCommittedIconIsRefused) {
    const Bytes& whole = committedIcon();
    ASSERT_TRUE(readIconBytes(whole).has_value()) << "expected the whole icon to read, got nullopt";
    for (std::size_t size = 0; size < whole.size(); ++size)
        EXPECT_FALSE(readIconPrefix(whole, size).has_value())
            << "expected nullopt for the first " << size << " of " << whole.size() << " bytes, got an icon";
}

TEST(IconImage, NullDataIsRefused) {
    EXPECT_FALSE(win32::readIcon(nullptr, 0).has_value()) << "expected nullopt for no data, got an icon";
}

// A named edit made in place on a copy of the committed icon. The name also becomes part of the
// test name, so it must be unique and use only letters, digits or underscores.
struct Damage {
    const char* name;
    std::function<void(Bytes&)> apply;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Damage.
void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

class DamagedIcon : public testing::TestWithParam<Damage> {};

TEST_P(DamagedIcon, IsRefused) {
    Bytes bytes = committedIcon();
    ASSERT_TRUE(readIconBytes(bytes).has_value()) << "expected the undamaged icon to read, got nullopt";
    GetParam().apply(bytes);
    EXPECT_FALSE(readIconBytes(bytes).has_value()) << "expected nullopt for " << GetParam().name << ", got an icon";
}

// Where the one directory entry and its bitmap header keep their fields.
constexpr std::size_t entryBytes = 6 + 8;
constexpr std::size_t entryOffset = 6 + 12;
// The image starts right after the 6-byte file header and the single 16-byte entry.
constexpr std::size_t header = 22;

void put16(Bytes& bytes, std::size_t offset, std::uint32_t value) { putLittleEndian(bytes, offset, value, 2); }
void put32(Bytes& bytes, std::size_t offset, std::uint32_t value) { putLittleEndian(bytes, offset, value, 4); }

// Each case breaks one field. 400 entries would need 6 + 6400 bytes of directory, more than the
// file has. A length of 40 + 4096 covers header and colours but lacks the 128 mask bytes. Width 33
// needs 4224 bytes of colour where 4096 are stored. One colour table entry moves the pixels on by
// 4 bytes, so the mask ends 4 past the image. 0x40000000 entries of 4 bytes make 2^32, which wraps
// to 0 in 32-bit arithmetic and would look like no table at all.
INSTANTIATE_TEST_SUITE_P(
    IconImage, DamagedIcon,
    testing::Values(
        Damage{"ReservedNotZero", [](Bytes& b) { put16(b, 0, 1); }},
        Damage{"CursorNotIcon", [](Bytes& b) { put16(b, 2, 2); }}, Damage{"NoImages", [](Bytes& b) { put16(b, 4, 0); }},
        Damage{"MoreEntriesThanTheFileHolds", [](Bytes& b) { put16(b, 4, 400); }},
        Damage{"ImageOffsetPastTheFile", [](Bytes& b) { put32(b, entryOffset, static_cast<std::uint32_t>(b.size())); }},
        Damage{"ImageLengthPastTheFile", [](Bytes& b) { put32(b, entryBytes, static_cast<std::uint32_t>(b.size())); }},
        Damage{"ImageLengthHuge", [](Bytes& b) { put32(b, entryBytes, 0xFFFFFFFF); }},
        Damage{"ImageTooShortForItsPixels", [](Bytes& b) { put32(b, entryBytes, 40 + 32 * 32 * 4); }},
        Damage{"HeaderSizeTooSmall", [](Bytes& b) { put32(b, header, 12); }},
        Damage{"HeaderSizePastTheImage", [](Bytes& b) { put32(b, header, 5000); }},
        Damage{"ZeroWidth", [](Bytes& b) { put32(b, header + 4, 0); }},
        Damage{"WidthBeyondAnyIcon", [](Bytes& b) { put32(b, header + 4, 300); }},
        Damage{"WidthLargerThanThePixels", [](Bytes& b) { put32(b, header + 4, 33); }},
        Damage{"OddHeight", [](Bytes& b) { put32(b, header + 8, 63); }},
        Damage{"NegativeHeight", [](Bytes& b) { put32(b, header + 8, static_cast<std::uint32_t>(-64)); }},
        Damage{"TwentyFourBitOnly", [](Bytes& b) { put16(b, header + 14, 24); }},
        Damage{"BitfieldsCompression", [](Bytes& b) { put32(b, header + 16, 3); }},
        Damage{"ColourTablePushesPixelsPastTheEnd", [](Bytes& b) { put32(b, header + 32, 1); }},
        Damage{"ColourTableHuge", [](Bytes& b) { put32(b, header + 32, 0x40000000); }}),
    [](const testing::TestParamInfo<Damage>& testCase) { return std::string(testCase.param.name); });

}  // namespace
