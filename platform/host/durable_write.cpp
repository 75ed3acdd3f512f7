// Copies and whole-file replacements: written beside the destination out of sight, put under
// the destination's name only when every byte is written. A replaced file on a removable drive
// is flushed at once; copies reach the medium with the drive's flush.
#include <cerrno>
#include <random>
#include <map>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/durable_write.h"

#include "platform/host/dos_error.h"
#include "platform/host/file_ops.h"

namespace host {

namespace {

std::string temporaryName()
{
    static std::mt19937 random{std::random_device{}()};
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = ".tandrel-";
    for (int i = 0; i < 8; ++i)
        name += letters[random() % (sizeof letters - 1)];
    return name + ".tmp";
}

// A file being written beside its destination, invisible until it is placed. Where the file
// system allows, it has no name at all until it is linked in under its final one, so nothing is
// left behind even by a crash; elsewhere it has a hidden temporary name, renamed into place.
class TemporaryFile {
public:
    static std::optional<TemporaryFile> create(const SharedFd& folder, mode_t mode, DWORD& error)
    {
        static const bool canLinkUnnamed = ::access("/proc/self/fd", X_OK) == 0;
        if (canLinkUnnamed) {
            int fd = ::openat(folder->get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode & 0777);
            if (fd >= 0)
                return TemporaryFile(folder, {}, Fd(fd));
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
                error = dosErrorFromErrno(errno, ERROR_PATH_NOT_FOUND);
                return std::nullopt;
            }
        }
        for (int attempt = 0; attempt < 64; ++attempt) {
            std::string name = temporaryName();
            int fd = ::openat(folder->get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 0777);
            if (fd >= 0)
                return TemporaryFile(folder, std::move(name), Fd(fd));
            if (errno != EEXIST) {
                error = dosErrorFromErrno(errno, ERROR_PATH_NOT_FOUND);
                return std::nullopt;
            }
        }
        error = ERROR_ACCESS_DENIED;
        return std::nullopt;
    }

    TemporaryFile(TemporaryFile&& other) noexcept
        : folder_(std::move(other.folder_)), name_(std::move(other.name_)), fd_(std::move(other.fd_)),
          placed_(std::exchange(other.placed_, true))
    {
    }
    TemporaryFile& operator=(TemporaryFile&&) = delete;
    ~TemporaryFile()
    {
        fd_.reset();
        if (!placed_ && !name_.empty())
            ::unlinkat(folder_->get(), name_.c_str(), 0);
    }

    int fd() const { return fd_.get(); }

    // Puts the written file under `name`, flushed first when the medium must hold it. The close
    // counts: some file systems report write errors only there.
    DWORD place(const std::string& name, bool flushToMedium, bool failIfExists)
    {
        if (flushToMedium && ::fsync(fd_.get()) != 0)
            return writeError(errno);
        DWORD error = name_.empty() ? linkUnnamed(name, failIfExists) : closeAndRename(name, failIfExists);
        if (error)
            return error;
        placed_ = true;
        noteNameAdded(folder_->get(), name);
        if (flushToMedium && ::fsync(folder_->get()) != 0) {
            // The name may not be on the medium: a failure, and no file left that looks done.
            error = writeError(errno);
            ::unlinkat(folder_->get(), name.c_str(), 0);
            noteNameRemoved(folder_->get(), name);
        }
        return error;
    }

    static DWORD writeError(int error) { return error == EIO ? ERROR_WRITE_FAULT : dosErrorFromErrno(error); }

private:
    TemporaryFile(SharedFd folder, std::string name, Fd fd)
        : folder_(std::move(folder)), name_(std::move(name)), fd_(std::move(fd))
    {
    }

    int linkAs(const std::string& name)
    {
        std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
        return ::linkat(AT_FDCWD, self.c_str(), folder_->get(), name.c_str(), AT_SYMLINK_FOLLOW);
    }

    DWORD linkUnnamed(const std::string& name, bool failIfExists)
    {
        if (linkAs(name) == 0) {
            if (fd_.closeChecked() == 0)
                return ERROR_SUCCESS;
            DWORD error = writeError(errno);
            ::unlinkat(folder_->get(), name.c_str(), 0);
            return error;
        }
        if (errno != EEXIST)
            return writeError(errno);
        if (failIfExists)
            return ERROR_FILE_EXISTS;
        // A file to replace: the new one gets a temporary name and is renamed over it.
        for (int attempt = 0; attempt < 64 && name_.empty(); ++attempt) {
            std::string temporary = temporaryName();
            if (linkAs(temporary) == 0)
                name_ = std::move(temporary);
            else if (errno != EEXIST)
                return writeError(errno);
        }
        return name_.empty() ? ERROR_ACCESS_DENIED : closeAndRename(name, false);
    }

    DWORD closeAndRename(const std::string& name, bool failIfExists)
    {
        if (fd_.closeChecked() != 0)
            return writeError(errno);
        int folder = folder_->get();
        int renamed = -1;
        if (failIfExists) {
            renamed = ::renameat2(folder, name_.c_str(), folder, name.c_str(), RENAME_NOREPLACE);
            struct stat existing {};
            if (renamed != 0 && errno == EINVAL && ::fstatat(folder, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0)
                renamed = ::renameat(folder, name_.c_str(), folder, name.c_str());  // no RENAME_NOREPLACE here
            else if (renamed != 0 && errno == EINVAL)
                errno = EEXIST;
        } else {
            renamed = ::renameat(folder, name_.c_str(), folder, name.c_str());
        }
        if (renamed != 0)
            return errno == EEXIST ? ERROR_FILE_EXISTS : writeError(errno);
        return ERROR_SUCCESS;
    }

    SharedFd folder_;
    std::string name_;  // empty while the file has no name
    Fd fd_;
    bool placed_ = false;
};

DWORD writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return TemporaryFile::writeError(errno);
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return ERROR_SUCCESS;
}

DWORD copyByReading(int in, int out)
{
    static std::vector<char> buffer(1 << 20);
    for (;;) {
        ssize_t count = ::read(in, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return ERROR_READ_FAULT;
        if (count == 0)
            return ERROR_SUCCESS;
        if (DWORD error = writeAll(out, buffer.data(), static_cast<std::size_t>(count)))
            return error;
    }
}

// Files this process put on removable media, and whether a flush of their medium has passed
// since. Reading one back must reach the medium: the page cache holds what was written, not
// what the medium kept. Other files are read as they come.
std::map<std::pair<dev_t, ino_t>, bool>& writtenToMedia()
{
    static std::map<std::pair<dev_t, ino_t>, bool> files;
    return files;
}

// In-kernel copies first; they fall back when the file systems cannot do them. `size` is the
// source's size when the copy began: the copy stops there rather than asking for its end.
DWORD copyData(int in, int out, off_t size, bool mustReadMedium)
{
    bool fallBack = mustReadMedium;  // a reflink would skip reading the medium at all
    off_t copied = 0;
    for (bool first = true; !fallBack && copied < size; first = false) {
        ssize_t count = ::copy_file_range(in, nullptr, out, nullptr, static_cast<std::size_t>(size - copied), 0);
        if (count == 0)
            return ERROR_SUCCESS;
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            if (first && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                          errno == EBADF || errno == EPERM))
                fallBack = true;
            else
                return TemporaryFile::writeError(errno);
        }
        copied += count > 0 ? count : 0;
    }
    if (!fallBack)
        return ERROR_SUCCESS;
    for (bool first = true; copied < size || mustReadMedium; first = false) {
        ssize_t count = ::sendfile(out, in, nullptr, 1 << 30);
        if (count == 0)
            return ERROR_SUCCESS;
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            if (first && (errno == EINVAL || errno == ENOSYS))
                return copyByReading(in, out);
            return errno == EIO ? ERROR_READ_FAULT : TemporaryFile::writeError(errno);
        }
        copied += count;
    }
    return ERROR_SUCCESS;
}

// What a destination name allows: a read-only file or a folder is never replaced.
DWORD checkDestination(const Entry& destination, bool failIfExists, const struct stat* source)
{
    struct stat existing {};
    if (!statEntry(destination, existing))
        return errno == ENOENT ? ERROR_SUCCESS : dosErrorFromErrno(errno, ERROR_PATH_NOT_FOUND);
    if (failIfExists)
        return ERROR_FILE_EXISTS;
    if (S_ISDIR(existing.st_mode) || (attributesOf(existing, destination.name) & FILE_ATTRIBUTE_READONLY))
        return ERROR_ACCESS_DENIED;
    if (source && existing.st_dev == source->st_dev && existing.st_ino == source->st_ino)
        return ERROR_ACCESS_DENIED;  // a file is not copied onto itself
    return ERROR_SUCCESS;
}

// Mode and times the destination's file system cannot hold (a FAT medium) are not a failure.
bool isUnsupported(int error) { return error == EPERM || error == EOPNOTSUPP || error == ENOTSUP; }

// What the process's umask leaves of a mode at creation, read once: nothing here changes it.
mode_t createdMode(mode_t mode)
{
    static const mode_t mask = [] {
        mode_t current = ::umask(0);
        ::umask(current);
        return current;
    }();
    return mode & 0777 & ~mask;
}

// Gives the temporary file `mode` when creation did not already.
DWORD setMode(int fd, mode_t mode)
{
    if (createdMode(mode) != mode && ::fchmod(fd, mode) != 0 && !isUnsupported(errno))
        return TemporaryFile::writeError(errno);
    return ERROR_SUCCESS;
}

}  // namespace

DWORD copyFile(const Entry& source, const Entry& destination, bool failIfExists)
{
    if (destination.drive.readOnly || destination.isRoot() || source.isRoot())
        return ERROR_ACCESS_DENIED;
    struct stat status {};
    // Only a regular file is opened, so no device or pipe is ever touched by a copy.
    if (source.type != DT_REG && !statEntry(source, status))
        return dosErrorFromErrno(errno);
    if (source.type != DT_REG && !S_ISREG(status.st_mode))
        return ERROR_ACCESS_DENIED;  // folders, links and devices are not copied
    Fd in(::openat(source.folder->get(), source.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!in || ::fstat(in.get(), &status) != 0)
        return dosErrorFromErrno(errno);
    if (!S_ISREG(status.st_mode))
        return ERROR_ACCESS_DENIED;
    if (DWORD error = checkDestination(destination, failIfExists, &status))
        return error;
    auto written = writtenToMedia().find({status.st_dev, status.st_ino});
    const bool readMedium = source.drive.removable && written != writtenToMedia().end();
    if (readMedium) {
        // Read the medium, not what the page cache remembers of it: only clean pages can go, so
        // a file that cannot be made clean cannot be read back and fails.
        if (!written->second && ::fdatasync(in.get()) != 0)
            return TemporaryFile::writeError(errno);
        ::posix_fadvise(in.get(), 0, 0, POSIX_FADV_DONTNEED);
    }
    mode_t mode = status.st_mode & 07777;
    DWORD error = ERROR_SUCCESS;
    std::optional<TemporaryFile> temporary = TemporaryFile::create(destination.folder, createdMode(mode), error);
    if (!temporary)
        return error;
    if ((error = copyData(in.get(), temporary->fd(), status.st_size, readMedium)))
        return error;
    // What the page cache holds of it now came from the medium.
    if (readMedium)
        writtenToMedia().erase(written);
    if ((error = setMode(temporary->fd(), mode)))
        return error;
    const timespec times[2] = {status.st_atim, status.st_mtim};
    if (::futimens(temporary->fd(), times) != 0 && !isUnsupported(errno))
        return TemporaryFile::writeError(errno);
    struct stat copy {}, replaced {};
    const bool known = destination.drive.removable && ::fstat(temporary->fd(), &copy) == 0;
    const bool replacing = known && statEntry(destination, replaced);
    if ((error = temporary->place(destination.name, false, failIfExists)))
        return error;
    if (replacing)
        forgetWrittenFile(replaced);
    if (known)
        writtenToMedia()[{copy.st_dev, copy.st_ino}] = false;
    return ERROR_SUCCESS;
}

DWORD replaceFile(const Entry& entry, std::string_view contents)
{
    if (entry.drive.readOnly || entry.isRoot())
        return ERROR_ACCESS_DENIED;
    if (DWORD error = checkDestination(entry, false, nullptr))
        return error;
    struct stat existing {};
    mode_t mode = statEntry(entry, existing) && S_ISREG(existing.st_mode) ? existing.st_mode & 07777 : createdMode(0666);
    DWORD error = ERROR_SUCCESS;
    std::optional<TemporaryFile> temporary = TemporaryFile::create(entry.folder, createdMode(mode), error);
    if (!temporary)
        return error;
    if ((error = writeAll(temporary->fd(), contents.data(), contents.size())))
        return error;
    if ((error = setMode(temporary->fd(), mode)))
        return error;
    return temporary->place(entry.name, entry.drive.removable, false);
}

void forgetWrittenFile(const struct stat& removed)
{
    writtenToMedia().erase({removed.st_dev, removed.st_ino});
}

DWORD flushMedium(const DriveRoot& root)
{
    if (!root.drive.removable)
        return ERROR_SUCCESS;
    // syncfs reports the write-back errors of the file system since this folder was opened.
    if (::syncfs(root.folder->get()) != 0)
        return TemporaryFile::writeError(errno);
    struct stat folder {};
    if (::fstat(root.folder->get(), &folder) == 0) {
        for (auto& [file, flushed] : writtenToMedia())
            if (file.first == folder.st_dev)
                flushed = true;
    }
    return ERROR_SUCCESS;
}

}  // namespace host
