// Files dropped from the shell: a drop handle holds the DOS paths of the dropped files.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/windowing/window_object.h"
#include "platform/win32/windows.h"

// Carries the paths of dropped files to the window that receives them: makeDrop allocates the
// handle, DragQueryFileA reads it and DragFinish frees it.
struct HDROP__ {
    std::vector<std::string> files;
};

namespace win32 {

HDROP makeDrop(std::vector<std::string> dosPaths) { return new HDROP__{std::move(dosPaths)}; }

}  // namespace win32

UINT DragQueryFileA(HDROP drop, UINT index, LPSTR buffer, UINT size) {
    if (drop == nullptr) return 0;
    if (index == 0xFFFFFFFF) return static_cast<UINT>(drop->files.size());
    if (index >= drop->files.size()) return 0;
    const std::string& name = drop->files[index];
    // The length leaves out the terminator, so a caller needs a buffer one byte larger.
    if (buffer == nullptr) return static_cast<UINT>(name.size());
    if (size == 0) return 0;
    // One byte is kept for the terminator: with a size of 4, "C:\A.TXT" is cut to "C:\" and 3 is
    // returned.
    const std::size_t length = std::min<std::size_t>(name.size(), size - 1);
    std::memcpy(buffer, name.data(), length);
    buffer[length] = '\0';
    return static_cast<UINT>(length);
}

// The handle must not be used after this.
void DragFinish(HDROP drop) { delete drop; }

void DragAcceptFiles(HWND window, BOOL accept) {
    if (window == nullptr) return;
    if (accept) {
        window->exStyle |= WS_EX_ACCEPTFILES;
    } else {
        window->exStyle &= ~WS_EX_ACCEPTFILES;
    }
}
