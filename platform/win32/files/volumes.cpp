// Volumes and folders opened as files: a handle on the medium a drive held when it was opened, to
// flush what was written onto it, to tell whether the drive still holds it and to leave it safe
// to pull; a handle on a folder, to lock it against other processes.
#include <cerrno>
#include <memory>
#include <set>

#include <fcntl.h>
#include <sys/file.h>

#include "platform/host/dos_path.h"
#include "platform/host/drives.h"
#include "platform/host/entry.h"
#include "platform/host/file_ops.h"
#include "platform/host/removable_drive.h"
#include "platform/win32/files/files.h"
#include "platform/win32/windows.h"

namespace {

struct OpenFile {
    std::optional<host::DriveRoot> volume;
    host::Fd folder;  // an open file description of its own, so that its lock is its own
};

std::set<OpenFile*>& openFiles() {
    static std::set<OpenFile*> files;
    return files;
}

OpenFile* fileOf(HANDLE handle) {
    auto* file = static_cast<OpenFile*>(handle);
    return openFiles().count(file) != 0 ? file : nullptr;
}

HANDLE handleFor(OpenFile file) {
    auto* open = new OpenFile(std::move(file));
    openFiles().insert(open);
    return open;
}

HANDLE openFolder(const std::string& path) {
    DWORD error = ERROR_SUCCESS;
    std::optional<host::Folder> folder = host::openFolder(path, error);
    if (!folder) {
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    host::Fd own(::openat(folder->fd->get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!own) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    return handleFor(OpenFile{std::nullopt, std::move(own)});
}

}  // namespace

HANDLE CreateFileA(LPCSTR name, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition, DWORD flags, HANDLE) {
    const std::string text = name != nullptr ? name : "";
    if (disposition == OPEN_EXISTING && (flags & FILE_FLAG_BACKUP_SEMANTICS) != 0) return openFolder(text);
    const bool volumeName =
        text.size() == 6 && text.compare(0, 4, "\\\\.\\") == 0 && host::isDriveLetter(text[4]) && text[5] == ':';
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
    return handleFor(OpenFile{std::move(root), {}});
}

BOOL FlushFileBuffers(HANDLE handle) {
    OpenFile* file = fileOf(handle);
    if (file == nullptr || !file->volume || !file->volume->folder) return win32::failWith(ERROR_INVALID_HANDLE);
    return win32::succeedOrFail(host::flushMedium(*file->volume));
}

BOOL DeviceIoControl(HANDLE handle, DWORD code, LPVOID, DWORD, LPVOID, DWORD, LPDWORD returned, LPOVERLAPPED) {
    OpenFile* file = fileOf(handle);
    if (file == nullptr || !file->volume) return win32::failWith(ERROR_INVALID_HANDLE);
    if (returned != nullptr) *returned = 0;
    if (code == IOCTL_STORAGE_CHECK_VERIFY) {
        // A dismounted volume holds its medium no more.
        if (!file->volume->folder) return win32::failWith(ERROR_NOT_READY);
        return win32::succeedOrFail(host::checkSameMedium(*file->volume));
    }
    if (!host::isRemovableMedium(file->volume->drive.letter)) return win32::failWith(ERROR_NOT_SUPPORTED);
    switch (code) {
    case FSCTL_DISMOUNT_VOLUME:
        // The handle's own hold on the file system would keep it busy.
        host::endMediumWrite(*file->volume);
        file->volume->folder.reset();
        return win32::succeedOrFail(host::removable::dismount(file->volume->drive.letter, file->volume->medium));
    case IOCTL_STORAGE_EJECT_MEDIA:
        return win32::succeedOrFail(host::removable::eject(file->volume->drive.letter, file->volume->medium));
    default: return win32::failWith(ERROR_NOT_SUPPORTED);
    }
}

BOOL LockFileEx(HANDLE handle, DWORD flags, DWORD, DWORD, DWORD, LPOVERLAPPED) {
    OpenFile* file = fileOf(handle);
    if (file == nullptr || !file->folder) return win32::failWith(ERROR_INVALID_HANDLE);
    int operation = (flags & LOCKFILE_EXCLUSIVE_LOCK) != 0 ? LOCK_EX : LOCK_SH;
    if ((flags & LOCKFILE_FAIL_IMMEDIATELY) != 0) operation |= LOCK_NB;
    while (::flock(file->folder.get(), operation) != 0) {
        if (errno == EWOULDBLOCK) return win32::failWith(ERROR_LOCK_VIOLATION);
        if (errno != EINTR) return win32::failWith(ERROR_ACCESS_DENIED);
    }
    return TRUE;
}

BOOL UnlockFileEx(HANDLE handle, DWORD, DWORD, DWORD, LPOVERLAPPED) {
    OpenFile* file = fileOf(handle);
    if (file == nullptr || !file->folder) return win32::failWith(ERROR_INVALID_HANDLE);
    ::flock(file->folder.get(), LOCK_UN);
    return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
    OpenFile* file = fileOf(handle);
    if (file == nullptr) return win32::failWith(ERROR_INVALID_HANDLE);
    openFiles().erase(file);
    if (file->volume && file->volume->folder) host::endMediumWrite(*file->volume);
    delete file;
    return TRUE;
}
