// Resources, images and clips: the program's resources found by number (resources.h), the
// pictures of its icons and the frames of its clips, read from the files it embeds.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32/resources/avi.h"
#include "platform/win32/resources/icon_image.h"
#include "platform/win32/windef.h"

namespace win32 {

// The picture of a loaded icon, four bytes a pixel (red, green, blue, alpha), top-down.
std::vector<std::uint8_t> iconPicture(HICON icon, int& width, int& height);

}  // namespace win32
