// Full path names, the per-drive current folders and the program's own file names.
#include <climits>

#include <unistd.h>

#include "platform/host/dos_path.h"
#include "platform/host/drives.h"
#include "platform/host/emptying_guard.h"
#include "platform/host/entry.h"
#include "platform/win32/files/files.h"
#include "platform/win32/winbase.h"

// Answers path questions in DOS terms. Relative names are resolved against the shared
// host::currentFolders(), which SetCurrentDirectoryA changes, so a successful change affects later
// calls here. Most texts go back through win32::returnText, which reports the size needed when the
// buffer is too small; GetModuleFileNameA cuts its text instead.
DWORD GetFullPathNameA(LPCSTR name, DWORD bufferLength, LPSTR buffer, LPSTR* filePart) {
    std::string full = name ? host::fullPathName(name, host::currentFolders()) : std::string();
    if (full.empty()) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    DWORD length = win32::returnText(full, buffer, bufferLength);
    // For "C:\A" a 5-byte buffer gives 4, below 5, but a 4-byte one gives 5, and filePart is left
    // alone. A path ending in a backslash has no file part.
    if (filePart && length < bufferLength)
        *filePart = full.back() == '\\' ? nullptr : buffer + full.find_last_of('\\') + 1;
    return length;
}

DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer) {
    const host::CurrentFolders& current = host::currentFolders();
    return win32::returnText(current.folder(current.drive()), buffer, bufferLength);
}

BOOL SetCurrentDirectoryA(LPCSTR path) {
    std::string full = path ? host::fullPathName(path, host::currentFolders()) : std::string();
    if (full.empty()) return win32::failWith(ERROR_INVALID_NAME);
    DWORD error = ERROR_SUCCESS;
    // Opened only to prove that the folder can be reached; on failure the current folders stay as
    // they were.
    if (!host::openFolder(full, error)) return win32::failWith(error);
    host::CurrentFolders& current = host::currentFolders();
    // A path on another drive also makes that drive the current one.
    current.setFolder(full[0], full);
    current.setDrive(full[0]);
    return TRUE;
}

DWORD GetModuleFileNameA(HMODULE, LPSTR buffer, DWORD size) {
    char hostPath[PATH_MAX];
    // readlink writes no zero, so one byte is kept back for it.
    ssize_t length = readlink("/proc/self/exe", hostPath, sizeof hostPath - 1);
    if (length <= 0) return win32::failWith(ERROR_FILE_NOT_FOUND);
    hostPath[length] = '\0';
    // Only the name counts when no drive reaches the program: read it as Z: would show it.
    std::string dos = host::dosPathFor(hostPath).value_or("Z:" + std::string(hostPath));
    for (char& c : dos)
        if (c == '/') c = '\\';
    if (!buffer || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // With size 4, "C:\APP" is cut to "C:\" plus its zero, and the return value is 4, the full
    // size, with ERROR_INSUFFICIENT_BUFFER set.
    DWORD copied = static_cast<DWORD>(std::min<std::size_t>(dos.size(), size - 1));
    dos.copy(buffer, copied);
    buffer[copied] = '\0';
    if (copied < dos.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    return copied;
}

UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) { return win32::returnText("C:\\WINDOWS", buffer, size); }

DWORD win32::emptyingRefusal(LPCSTR dosFolder) { return host::emptyingRefusal(dosFolder != nullptr ? dosFolder : ""); }
