// Copies and whole-file replacements: written under a temporary name, renamed into place only
// when every byte is written, and flushed to the medium on removable drives.
#include <cerrno>
#include <random>
#include <vector>

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/dos_error.h"
#include "platform/host/file_ops.h"

namespace host {

namespace {

// A file being written beside its destination; removed again unless it was renamed into place.
class TemporaryFile {
public:
    static std::optional<TemporaryFile> create(const SharedFd& folder, DWORD& error)
    {
        static std::mt19937 random{std::random_device{}()};
        static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        for (int attempt = 0; attempt < 64; ++attempt) {
            std::string name = ".tandrel-";
            for (int i = 0; i < 8; ++i)
                name += letters[random() % (sizeof letters - 1)];
            name += ".tmp";
            int fd = ::openat(folder->get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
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
        if (!placed_)
            ::unlinkat(folder_->get(), name_.c_str(), 0);
    }

    int fd() const { return fd_.get(); }

    // Closes (the close counts: some file systems report write errors only there), flushes
    // first when the medium must hold it, and renames the file over `name`.
    DWORD place(const std::string& name, bool flushToMedium, bool failIfExists)
    {
        if (flushToMedium && ::fsync(fd_.get()) != 0)
            return writeError(errno);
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
        placed_ = true;
        if (flushToMedium && ::fsync(folder_->get()) != 0) {
            // The name may not be on the medium: a failure, and no file left that looks done.
            DWORD error = writeError(errno);
            ::unlinkat(folder_->get(), name.c_str(), 0);
            return error;
        }
        return ERROR_SUCCESS;
    }

    static DWORD writeError(int error) { return error == EIO ? ERROR_WRITE_FAULT : dosErrorFromErrno(error); }

private:
    TemporaryFile(SharedFd folder, std::string name, Fd fd)
        : folder_(std::move(folder)), name_(std::move(name)), fd_(std::move(fd))
    {
    }

    SharedFd folder_;
    std::string name_;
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

// In-kernel copies first; they fall back when the file systems cannot do them.
DWORD copyData(int in, int out, bool mustReadMedium)
{
    bool fallBack = mustReadMedium;  // a reflink would skip reading the medium at all
    for (bool first = true; !fallBack; first = false) {
        ssize_t count = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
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
    }
    for (bool first = true;; first = false) {
        ssize_t count = ::sendfile(out, in, nullptr, 1 << 30);
        if (count == 0)
            return ERROR_SUCCESS;
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            if (first && (errno == EINVAL || errno == ENOSYS))
                return copyByReading(in, out);
            return TemporaryFile::writeError(errno);
        }
    }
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

}  // namespace

DWORD copyFile(const Entry& source, const Entry& destination, bool failIfExists)
{
    if (destination.drive.readOnly || destination.isRoot() || source.isRoot())
        return ERROR_ACCESS_DENIED;
    struct stat status {};
    if (!statEntry(source, status))
        return dosErrorFromErrno(errno);
    if (!S_ISREG(status.st_mode))
        return ERROR_ACCESS_DENIED;  // folders, links and devices are not copied
    Fd in(::openat(source.folder->get(), source.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!in || ::fstat(in.get(), &status) != 0)
        return dosErrorFromErrno(errno);
    if (!S_ISREG(status.st_mode))
        return ERROR_ACCESS_DENIED;
    if (DWORD error = checkDestination(destination, failIfExists, &status))
        return error;
    if (source.drive.removable) {
        // Read the medium, not what the page cache remembers of it.
        ::fdatasync(in.get());
        ::posix_fadvise(in.get(), 0, 0, POSIX_FADV_DONTNEED);
    }
    DWORD error = ERROR_SUCCESS;
    std::optional<TemporaryFile> temporary = TemporaryFile::create(destination.folder, error);
    if (!temporary)
        return error;
    if ((error = copyData(in.get(), temporary->fd(), source.drive.removable)))
        return error;
    if (::fchmod(temporary->fd(), status.st_mode & 07777) != 0 && !isUnsupported(errno))
        return TemporaryFile::writeError(errno);
    const timespec times[2] = {status.st_atim, status.st_mtim};
    if (::futimens(temporary->fd(), times) != 0 && !isUnsupported(errno))
        return TemporaryFile::writeError(errno);
    return temporary->place(destination.name, destination.drive.removable, failIfExists);
}

DWORD replaceFile(const Entry& entry, std::string_view contents)
{
    if (entry.drive.readOnly || entry.isRoot())
        return ERROR_ACCESS_DENIED;
    if (DWORD error = checkDestination(entry, false, nullptr))
        return error;
    struct stat existing {};
    mode_t mode = 0;
    if (statEntry(entry, existing) && S_ISREG(existing.st_mode)) {
        mode = existing.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    DWORD error = ERROR_SUCCESS;
    std::optional<TemporaryFile> temporary = TemporaryFile::create(entry.folder, error);
    if (!temporary)
        return error;
    if ((error = writeAll(temporary->fd(), contents.data(), contents.size())))
        return error;
    if (::fchmod(temporary->fd(), mode) != 0 && !isUnsupported(errno))
        return TemporaryFile::writeError(errno);
    return temporary->place(entry.name, entry.drive.removable, false);
}

}  // namespace host
