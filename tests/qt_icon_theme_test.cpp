// The icon theme's PNGs, written at build time from res/tandrel.ico, read back by Qt's own PNG
// reader: one for every size of the icon file, pixel for pixel.
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/win32/resources/icon_image.h"

namespace {

// Decodes the icon file into its images and, for each one, loads the theme's PNG from the folder
// named after its size, such as 32x32, then compares dimensions and pixels. An unreadable icon or
// PNG ends the test at once, since there would be nothing to compare.
TEST(IconTheme, EverySizeOfTheIconIsAPngWithItsPixels) {
    std::ifstream file(TANDREL_SOURCE_DIR "/res/tandrel.ico", std::ios::binary);
    const std::vector<std::uint8_t> ico((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto images = win32::readIconImages(ico.data(), ico.size());
    ASSERT_TRUE(images.has_value()) << "expected res/tandrel.ico to hold icon images, got none";
    for (const auto& image : *images) {
        const std::string size = std::to_string(image.width) + "x" + std::to_string(image.height);
        const std::string path = TANDREL_ICON_THEME_DIR "/" + size + "/apps/tandrel.png";
        const QImage png(QString::fromStdString(path), "PNG");
        ASSERT_FALSE(png.isNull()) << "expected " << path << " to read as a PNG, got nothing";
        EXPECT_EQ(png.width(), image.width) << "expected width " << image.width << ", got " << png.width();
        EXPECT_EQ(png.height(), image.height) << "expected height " << image.height << ", got " << png.height();
        // This format fixes the bytes in memory as R, G, B, A on any machine, so rows can be
        // compared directly with the icon's data.
        const QImage rgba = png.convertToFormat(QImage::Format_RGBA8888);
        int differing = 0;
        const std::size_t stride = static_cast<std::size_t>(image.width) * 4;
        // Each row adds 0 or 1, so the sum counts differing rows, not pixels. For a 32-pixel width
        // a row is 32 * 4 = 128 bytes.
        for (int y = 0; y < image.height && y < rgba.height(); ++y)
            differing += std::memcmp(rgba.constScanLine(y), image.rgba.data() + static_cast<std::size_t>(y) * stride,
                                     stride) != 0;
        EXPECT_EQ(differing, 0) << "expected the " << size << " PNG to hold the icon's pixels, got " << differing
                                << " rows differing";
    }
}

}  // namespace
