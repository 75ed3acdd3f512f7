// Finding the program's resources by number: dialogs, menus, strings and icons.
#include <cstring>
#include <memory>
#include <optional>

#include "platform/win32/resources/images.h"
#include "platform/win32/windows.h"

// What an HICON points to. LoadIconA keeps ownership and hands out bare pointers, so callers must
// not delete them.
struct HICON__ {
    win32::IconImage image;
};

// Empty because only its address is used, as the module handle.
struct HINSTANCE__ {};

namespace win32 {

std::vector<std::uint8_t> iconPicture(HICON icon, int& width, int& height) {
    // A null icon leaves width and height untouched.
    if (icon == nullptr) return {};
    width = icon->image.width;
    height = icon->image.height;
    return icon->image.rgba;
}

}  // namespace win32

using namespace win32;

HINSTANCE GetModuleHandleA(LPCSTR) {
    static HINSTANCE__ module;
    return &module;
}

const DialogTemplate* FindDialogTemplate(HINSTANCE, int id) {
    for (const DialogTemplate& dialog : programResources().dialogs) {
        if (dialog.id == id) return &dialog;
    }
    return nullptr;
}

HICON LoadIconA(HINSTANCE, LPCSTR name) {
    // Icons are found by number only; a pointer to a real name gives null.
    if (!IS_INTRESOURCE(name)) return nullptr;
    const int id = static_cast<int>(reinterpret_cast<UINT_PTR>(name));
    // Icons live as long as the program, as resources do.
    static std::vector<std::pair<int, std::unique_ptr<HICON__>>> loaded;
    // Each icon sits behind its own unique_ptr, so handles already given out stay valid when the
    // vector grows.
    for (const auto& [loadedId, icon] : loaded) {
        if (loadedId == id) return icon.get();
    }
    for (const auto& [iconId, bytes] : programResources().icons) {
        if (iconId != id) continue;
        std::optional<IconImage> image = readIcon(bytes.data(), bytes.size());
        // A failed decode is not remembered, so the next call tries again.
        if (!image) return nullptr;
        loaded.emplace_back(id, std::make_unique<HICON__>(HICON__{std::move(*image)}));
        return loaded.back().second.get();
    }
    return nullptr;
}

int LoadStringA(HINSTANCE, UINT id, LPSTR buffer, int size) {
    if (buffer == nullptr || size <= 0) return 0;
    for (const auto& [stringId, text] : programResources().strings) {
        if (stringId != id) continue;
        // One byte is kept for the terminator: "Hello" with size 4 copies "Hel" and returns 3.
        const int length = std::min(static_cast<int>(text.size()), size - 1);
        std::memcpy(buffer, text.data(), static_cast<std::size_t>(length));
        buffer[length] = '\0';
        return length;
    }
    buffer[0] = '\0';
    return 0;
}
