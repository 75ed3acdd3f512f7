// Volumes opened as files: a handle on the medium a drive held when it was opened, to flush
// what was written onto it and to tell whether the drive still holds it.
#include <cctype>
#include <memory>
#include <set>

#include "platform/host/drives.h"
#include "platform/host/file_ops.h"
#include "platform/win32/windows.h"

namespace {

struct Volume {
    host::DriveRoot root;
};

std::set<Volume*>& openVolumes() {
    static std::set<Volume*> volumes;
    return volumes;
}

Volume* volumeOf(HANDLE handle) {
    auto* volume = static_cast<Volume*>(handle);
    return openVolumes().count(volume) != 0 ? volume : nullptr;
}

}  // namespace

HANDLE CreateFileA(LPCSTR name, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition, DWORD, HANDLE) {
    const std::string text = name != nullptr ? name : "";
    const bool volumeName = text.size() == 6 && text.compare(0, 4, "\\\\.\\") == 0 &&
                            std::isalpha(static_cast<unsigned char>(text[4])) && text[5] == ':';
    if (!volumeName || disposition != OPEN_EXISTING) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return INVALID_HANDLE_VALUE;
    }
    DWORD error = ERROR_SUCCESS;
    std::optional<host::DriveRoot> root = host::openDriveRoot(text[4], error);
    if (!root) {
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    // The volume is opened for a write of the whole disk: files it writes are told apart.
    host::beginMediumWrite(*root);
    auto* volume = new Volume{std::move(*root)};
    openVolumes().insert(volume);
    return volume;
}

BOOL FlushFileBuffers(HANDLE file) {
    Volume* volume = volumeOf(file);
    if (volume == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const DWORD error = host::flushMedium(volume->root);
    SetLastError(error);
    return error == ERROR_SUCCESS ? TRUE : FALSE;
}

BOOL DeviceIoControl(HANDLE device, DWORD code, LPVOID, DWORD, LPVOID, DWORD, LPDWORD returned, LPOVERLAPPED) {
    Volume* volume = volumeOf(device);
    if (volume == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (code != IOCTL_STORAGE_CHECK_VERIFY) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    if (returned != nullptr) *returned = 0;
    const DWORD error = host::checkSameMedium(volume->root);
    SetLastError(error);
    return error == ERROR_SUCCESS ? TRUE : FALSE;
}

BOOL CloseHandle(HANDLE handle) {
    Volume* volume = volumeOf(handle);
    if (volume == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    openVolumes().erase(volume);
    host::endMediumWrite(volume->root);
    delete volume;
    return TRUE;
}
