#include "platform/host/file_ops.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "platform/host/dos_error.h"

namespace host {

DWORD attributesOf(const struct stat& status, std::string_view name) {
    DWORD attributes = S_ISDIR(status.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if (!S_ISLNK(status.st_mode) && !(status.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
    if (!name.empty() && name[0] == '.' && name != "." && name != "..") attributes |= FILE_ATTRIBUTE_HIDDEN;
    return attributes;
}

namespace {

// The entry's status before a change; nothing on a read-only drive or a drive's root changes.
DWORD statBeforeChange(const Entry& entry, struct stat& status) {
    if (entry.drive.readOnly || entry.isRoot()) return ERROR_ACCESS_DENIED;
    return statEntry(entry, status) ? ERROR_SUCCESS : dosErrorFromErrno(errno);
}

}  // namespace

DWORD createFolder(const Entry& entry) {
    if (entry.drive.readOnly) return ERROR_ACCESS_DENIED;
    if (entry.isRoot()) return ERROR_ALREADY_EXISTS;
    // The folder as it was just before, so that the index of its names outlives this change: a
    // tree of many folders would otherwise list their parent again for every one made.
    const std::optional<struct stat> before = statusBeforeChange(*entry.folder);
    if (::mkdirat(entry.folder->get(), entry.name.c_str(), 0777) != 0)
        return dosErrorFromErrno(errno, ERROR_PATH_NOT_FOUND);
    if (before) noteNameAdded(entry.folder->get(), entry.name, *before);
    noteFolderMade(*entry.folder, entry.name);
    return ERROR_SUCCESS;
}

DWORD copyFolderTimes(const Entry& source, const Entry& folder) {
    struct stat sourceStatus {};
    if (!statEntry(source, sourceStatus)) return dosErrorFromErrno(errno);
    struct stat folderStatus {};
    if (DWORD error = statBeforeChange(folder, folderStatus)) return error;
    if (!S_ISDIR(folderStatus.st_mode)) return ERROR_DIRECTORY;
    const timespec times[2] = {sourceStatus.st_atim, sourceStatus.st_mtim};
    if (::utimensat(folder.folder->get(), folder.name.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        return dosErrorFromErrno(errno);
    return ERROR_SUCCESS;
}

DWORD removeFolder(const Entry& entry) {
    struct stat status {};
    if (DWORD error = statBeforeChange(entry, status)) return error;
    if (!S_ISDIR(status.st_mode)) return ERROR_DIRECTORY;
    if (::unlinkat(entry.folder->get(), entry.name.c_str(), AT_REMOVEDIR) != 0)
        return errno == EEXIST ? ERROR_DIR_NOT_EMPTY : dosErrorFromErrno(errno);
    noteNameRemoved(entry.folder->get(), entry.name);
    return ERROR_SUCCESS;
}

DWORD removeFile(const Entry& entry, bool clearingReadOnly) {
    struct stat status {};
    if (DWORD error = statBeforeChange(entry, status)) return error;
    if (S_ISDIR(status.st_mode) || (!clearingReadOnly && (attributesOf(status, entry.name) & FILE_ATTRIBUTE_READONLY)))
        return ERROR_ACCESS_DENIED;
    if (::unlinkat(entry.folder->get(), entry.name.c_str(), 0) != 0) return dosErrorFromErrno(errno);
    noteNameRemoved(entry.folder->get(), entry.name);
    if (status.st_nlink <= 1) forgetWrittenFile(status);
    return ERROR_SUCCESS;
}

DWORD setAttributes(const Entry& entry, DWORD attributes) {
    if (entry.drive.readOnly) return ERROR_ACCESS_DENIED;
    // The status and the change both go through this descriptor, so a name swapped for a link
    // in between cannot aim the change at another file.
    Fd own(::openat(entry.folder->get(), entry.hostName(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (!own || fstat(own.get(), &status) != 0) return dosErrorFromErrno(errno);
    bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (S_ISLNK(status.st_mode))
        return readOnly ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;  // a link has no mode of its own
    mode_t mode = status.st_mode & 07777;
    mode = readOnly ? (mode & ~static_cast<mode_t>(S_IWUSR)) : (mode | S_IWUSR);
    if (mode == (status.st_mode & 07777)) return ERROR_SUCCESS;
    // A descriptor opened for a path only takes a mode through its own entry in /proc.
    std::string self = "/proc/self/fd/" + std::to_string(own.get());
    if (::chmod(self.c_str(), mode) != 0) return dosErrorFromErrno(errno);
    return ERROR_SUCCESS;
}

std::optional<std::string> readFile(const Entry& entry, DWORD& error) {
    Fd fd(::openat(entry.folder->get(), entry.hostName(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        error = dosErrorFromErrno(errno);
        return std::nullopt;
    }
    std::string contents;
    char buffer[16384];
    for (;;) {
        ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            error = errno == EISDIR ? ERROR_ACCESS_DENIED : ERROR_READ_FAULT;
            return std::nullopt;
        }
        if (count == 0) return contents;
        contents.append(buffer, static_cast<std::size_t>(count));
    }
}

}  // namespace host
