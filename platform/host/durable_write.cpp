// Copies and whole-file replacements: written beside the destination out of sight, put under
// the destination's name only when every byte is written. A replaced file on a removable drive
// is flushed at once; copies reach the medium with the drive's flush.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/durable_write.h"

#include "platform/host/dos_attributes.h"
#include "platform/host/dos_error.h"
#include "platform/host/dos_path.h"
#include "platform/host/file_ops.h"

namespace host {

namespace {

bool isNameCharacter(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// An 8.3 name, so that on FAT it costs one directory entry, as a plain copy does.
std::string temporaryName() {
    static std::mt19937 random{std::random_device{}()};
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name = "~TD";
    for (int i = 0; i < 5; ++i) name += letters[random() % (sizeof letters - 1)];
    return name + ".TMP";
}

// Whether a file of ours is still being written: its writer holds a lock on it while it exists.
bool isStale(int folderFd, const std::string& name) {
    Fd fd(::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    return fd && ::fstat(fd.get(), &status) == 0 && S_ISREG(status.st_mode) &&
           ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0;
}

// Folders already rid of stale temporary files by this process, under the current drive map.
// The mount counts too: each medium mounted in a drive is a folder of its own, even where the
// device and the root's inode stay the same.
std::set<std::tuple<std::uint64_t, std::uint64_t, dev_t, ino_t>>& sweptFolders() {
    static std::set<std::tuple<std::uint64_t, std::uint64_t, dev_t, ino_t>> swept;
    return swept;
}

bool firstWriteInto(const OpenFolder& folder) {
    const std::optional<OpenFolder::Identity>& identity = folder.identity();
    if (!identity) return true;
    // insert, not emplace: a folder met before costs no node made and thrown away.
    return sweptFolders().insert({driveMapGeneration(), identity->mountId, identity->device, identity->inode}).second;
}

// True when it removed any.
bool sweepBeforeFirstWrite(const OpenFolder& folder) {
    if (!firstWriteInto(folder)) return false;
    const int folderFd = folder.get();
    std::vector<std::string> names;
    Listing listing(folderFd);
    while (const dirent* item = listing.next())
        if (isOwnTemporaryName(item->d_name)) names.emplace_back(item->d_name);
    bool removed = false;
    for (const std::string& name : names) removed = removeIfStaleTemporary(folderFd, name) || removed;
    return removed;
}

// Mode and times the destination's file system cannot hold (a FAT medium) are not a failure.
bool isUnsupported(int error) { return error == EPERM || error == EOPNOTSUPP || error == ENOTSUP; }

DWORD writeError(int error) { return error == EIO ? ERROR_WRITE_FAULT : dosErrorFromErrno(error); }

// What is done to a file once it has its name: drivers that stamp a rename get its times again,
// and on FAT it loses the hidden mark it had while it was out of sight.
struct Finish {
    std::optional<DWORD> fatAttributes;
    std::optional<std::array<timespec, 2>> times;
};

// The kernel's own file systems: a file's status tells exactly the mode it was given, and link
// and rename never touch its times, so a placed file keeps the times it was given without a look.
bool isKernelOwn(long fileSystemType) {
    return fileSystemType == EXT4_SUPER_MAGIC || fileSystemType == XFS_SUPER_MAGIC ||
           fileSystemType == BTRFS_SUPER_MAGIC || fileSystemType == TMPFS_MAGIC;
}

// A file being written beside its destination, invisible until it is placed. Where the file
// system allows, it has no name at all until it is linked in under its final one, so nothing is
// left behind even by a crash; elsewhere it has a temporary name (hidden on FAT), renamed into
// place. A named one is locked while it exists, so a stale one of a crashed writer can be told
// apart; one without a name cannot be met by anybody.
class TemporaryFile {
public:
    static std::optional<TemporaryFile> create(const SharedFd& folder, mode_t mode, DWORD& error) {
        static const bool canLinkUnnamed = ::access("/proc/self/fd", X_OK) == 0;
        // The folder as it was before this file changed it; nothing asks for names before the
        // file is placed.
        std::optional<struct stat> before = statusBeforeChange(*folder);
        if (sweepBeforeFirstWrite(*folder)) before = statusBeforeChange(*folder);
        if (canLinkUnnamed) {
            int fd = ::openat(folder->get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode & 0777);
            if (fd >= 0) return TemporaryFile(folder, {}, Fd(fd), before);
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
                error = dosErrorFromErrno(errno, ERROR_PATH_NOT_FOUND);
                return std::nullopt;
            }
        }
        for (int attempt = 0; attempt < 64; ++attempt) {
            std::string name = temporaryName();
            int fd = ::openat(folder->get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 0777);
            if (fd >= 0) {
                ::flock(fd, LOCK_EX | LOCK_NB);
                if (isFatFileSystem(*folder)) applyAttributes(fd, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE, name);
                return TemporaryFile(folder, std::move(name), Fd(fd), before);
            }
            if (errno != EEXIST) {
                error = dosErrorFromErrno(errno, ERROR_PATH_NOT_FOUND);
                return std::nullopt;
            }
        }
        error = ERROR_ACCESS_DENIED;
        return std::nullopt;
    }

    TemporaryFile(TemporaryFile&& other) noexcept
        : folder_(std::move(other.folder_)),
          name_(std::move(other.name_)),
          fd_(std::move(other.fd_)),
          before_(other.before_),
          placed_(std::exchange(other.placed_, true)) {}
    TemporaryFile& operator=(TemporaryFile&&) = delete;
    ~TemporaryFile() {
        // The name goes before the lock, so no sweeper takes a file still being removed here.
        if (!placed_ && !name_.empty()) ::unlinkat(folder_->get(), name_.c_str(), 0);
        fd_.reset();
    }

    int fd() const { return fd_.get(); }
    // A file without a name cannot be renamed over another: placing it fails while its name is
    // taken.
    bool named() const { return !name_.empty(); }

    // Puts the written file under `name`, flushed first when the medium must hold it. The close
    // counts: some file systems report write errors only there.
    DWORD place(const std::string& name, bool flushToMedium, bool failIfExists, const Finish& finish = {}) {
        if (flushToMedium && ::fsync(fd_.get()) != 0) return writeError(errno);
        DWORD error = name_.empty() ? linkUnnamed(name, failIfExists) : closeAndRename(name, failIfExists);
        if (error) return error;
        placed_ = true;
        if (before_) noteNameAdded(folder_->get(), name, *before_);
        error = finishPlaced(name, finish);
        if (!error && flushToMedium && ::fsync(folder_->get()) != 0)
            error = writeError(errno);  // the name may not be on the medium
        if (error) {
            // A failure, and no file left that looks done.
            ::unlinkat(folder_->get(), name.c_str(), 0);
            noteNameRemoved(folder_->get(), name);
        }
        return error;
    }

private:
    TemporaryFile(SharedFd folder, std::string name, Fd fd, const std::optional<struct stat>& before)
        : folder_(std::move(folder)), name_(std::move(name)), fd_(std::move(fd)), before_(before) {}

    DWORD finishPlaced(const std::string& name, const Finish& finish) {
        if (finish.fatAttributes) {
            Fd placed(::openat(folder_->get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            if (!placed) return writeError(errno);
            if (DWORD error = applyAttributes(placed.get(), *finish.fatAttributes, name)) return error;
            if (finish.times && ::futimens(placed.get(), finish.times->data()) != 0 && !isUnsupported(errno))
                return writeError(errno);
            return placed.closeChecked() == 0 ? ERROR_SUCCESS : writeError(errno);
        }
        if (!finish.times || isKernelOwn(folder_->fileSystemType())) return ERROR_SUCCESS;
        // Only a driver that stamped the rename needs the time again.
        struct stat placed {};
        const timespec& lastWrite = (*finish.times)[1];
        if (::fstatat(folder_->get(), name.c_str(), &placed, AT_SYMLINK_NOFOLLOW) == 0 &&
            placed.st_mtim.tv_sec == lastWrite.tv_sec && placed.st_mtim.tv_nsec == lastWrite.tv_nsec)
            return ERROR_SUCCESS;
        if (::utimensat(folder_->get(), name.c_str(), finish.times->data(), AT_SYMLINK_NOFOLLOW) != 0 &&
            !isUnsupported(errno))
            return writeError(errno);
        return ERROR_SUCCESS;
    }

    // By the descriptor itself where the host lets this process (it asks for the right to read
    // any folder), else through its /proc link.
    int linkAs(const std::string& name) {
        static bool byDescriptor = true;
        if (byDescriptor) {
            if (::linkat(fd_.get(), "", folder_->get(), name.c_str(), AT_EMPTY_PATH) == 0) return 0;
            if (errno != ENOENT && errno != EPERM) return -1;
            byDescriptor = false;
        }
        std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
        return ::linkat(AT_FDCWD, self.c_str(), folder_->get(), name.c_str(), AT_SYMLINK_FOLLOW);
    }

    DWORD linkUnnamed(const std::string& name, bool failIfExists) {
        if (linkAs(name) == 0) {
            if (fd_.closeChecked() == 0) return ERROR_SUCCESS;
            DWORD error = writeError(errno);
            ::unlinkat(folder_->get(), name.c_str(), 0);
            return error;
        }
        if (errno != EEXIST) return writeError(errno);
        if (failIfExists) return ERROR_FILE_EXISTS;
        // A file to replace: the new one gets a temporary name and is renamed over it, locked
        // before it has that name, as every named temporary file is.
        ::flock(fd_.get(), LOCK_EX | LOCK_NB);
        for (int attempt = 0; attempt < 64 && name_.empty(); ++attempt) {
            std::string temporary = temporaryName();
            if (linkAs(temporary) == 0) name_ = std::move(temporary);
            else if (errno != EEXIST) return writeError(errno);
        }
        return name_.empty() ? ERROR_ACCESS_DENIED : closeAndRename(name, false);
    }

    DWORD closeAndRename(const std::string& name, bool failIfExists) {
        if (fd_.closeChecked() != 0) return writeError(errno);
        int folder = folder_->get();
        int renamed = -1;
        if (failIfExists) {
            renamed = ::renameat2(folder, name_.c_str(), folder, name.c_str(), RENAME_NOREPLACE);
            struct stat existing {};
            if (renamed != 0 && errno == EINVAL && ::fstatat(folder, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0)
                renamed = ::renameat(folder, name_.c_str(), folder, name.c_str());  // no RENAME_NOREPLACE here
            else if (renamed != 0 && errno == EINVAL) errno = EEXIST;
        } else {
            renamed = ::renameat(folder, name_.c_str(), folder, name.c_str());
        }
        if (renamed != 0) return errno == EEXIST ? ERROR_FILE_EXISTS : writeError(errno);
        return ERROR_SUCCESS;
    }

    SharedFd folder_;
    std::string name_;  // empty while the file has no name
    Fd fd_;
    std::optional<struct stat> before_;
    bool placed_ = false;
};

DWORD writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return writeError(errno);
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return ERROR_SUCCESS;
}

// Reads up to `size` bytes at `offset`, as many as there are.
ssize_t readFully(int fd, char* data, std::size_t size, off_t offset) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t count = ::pread(fd, data + done, size - done, offset + static_cast<off_t>(done));
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return -1;
        if (count == 0) break;
        done += static_cast<std::size_t>(count);
    }
    return static_cast<ssize_t>(done);
}

// The master a read-back copy is held against, and whether every byte so far was the same.
struct Comparison {
    int masterFd = -1;
    off_t masterSize = 0;
    bool same = true;
};

// A block of memory that starts on a page. On some processors the kernel's copies to and from a
// buffer that does not are several times slower: with the 16 bytes past a page that malloc
// gives a large block, reading a cached master took four times as long.
class PageAlignedBuffer {
public:
    static constexpr std::size_t alignment = 4096;

    explicit PageAlignedBuffer(std::size_t size)
        : data_(static_cast<char*>(std::aligned_alloc(alignment, size))), size_(size) {
        if (!data_) throw std::bad_alloc();
    }

    char* data() const { return data_.get(); }
    std::size_t size() const { return size_; }

private:
    struct Free {
        void operator()(char* data) const { std::free(data); }
    };
    std::unique_ptr<char, Free> data_;
    std::size_t size_;
};

// Copies `size` bytes through memory, each block compared with the master as it goes by.
DWORD copyByReading(int in, int out, off_t size, Comparison* comparison) {
    static const PageAlignedBuffer buffer(1 << 20);
    static const PageAlignedBuffer master(buffer.size());
    for (off_t copied = 0; copied < size;) {
        std::size_t wanted =
            static_cast<std::size_t>(std::min<off_t>(size - copied, static_cast<off_t>(buffer.size())));
        ssize_t count = ::read(in, buffer.data(), wanted);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return ERROR_READ_FAULT;  // unreadable, or it ended before its size
        if (comparison && comparison->same) {
            auto length = static_cast<std::size_t>(count);
            comparison->same = readFully(comparison->masterFd, master.data(), length, copied) == count &&
                               std::memcmp(master.data(), buffer.data(), length) == 0;
        }
        if (DWORD error = writeAll(out, buffer.data(), static_cast<std::size_t>(count))) return error;
        copied += count;
    }
    if (comparison && comparison->masterSize != size) comparison->same = false;
    return ERROR_SUCCESS;
}

// Files this process put on removable media: whether a flush of their medium has passed since,
// and the write (see beginMediumWrite) that put them there. Reading one back must reach the
// medium: the page cache holds what was written, not what the medium kept.
struct WrittenFile {
    bool flushed = false;
    std::uint64_t write = 0;
};

std::map<std::pair<dev_t, ino_t>, WrittenFile>& writtenToMedia() {
    static std::map<std::pair<dev_t, ino_t>, WrittenFile> files;
    return files;
}

// The write under way on each device, 0 when none is.
std::map<dev_t, std::uint64_t>& currentWrites() {
    static std::map<dev_t, std::uint64_t> writes;
    return writes;
}

std::uint64_t currentWrite(dev_t device) {
    auto found = currentWrites().find(device);
    return found == currentWrites().end() ? 0 : found->second;
}

void rememberWritten(const struct stat& copy) {
    writtenToMedia()[{copy.st_dev, copy.st_ino}] = WrittenFile{false, currentWrite(copy.st_dev)};
}

// In-kernel copies first; they fall back when the file systems cannot do them. `size` is the
// source's size when the copy began: exactly that much is copied, and a source that ends
// before it fails the copy.
DWORD copyData(int in, int out, off_t size, bool mustReadMedium, Comparison* comparison) {
    if (comparison) return copyByReading(in, out, size, comparison);
    bool fallBack = mustReadMedium;  // a reflink would skip reading the medium at all
    off_t copied = 0;
    for (bool first = true; !fallBack && copied < size; first = false) {
        ssize_t count = ::copy_file_range(in, nullptr, out, nullptr, static_cast<std::size_t>(size - copied), 0);
        if (count == 0) return ERROR_READ_FAULT;
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            if (first && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                          errno == EBADF || errno == EPERM))
                fallBack = true;
            else return writeError(errno);
        }
        copied += count > 0 ? count : 0;
    }
    for (bool first = true; copied < size; first = false) {
        ssize_t count = ::sendfile(out, in, nullptr, static_cast<std::size_t>(std::min<off_t>(size - copied, 1 << 30)));
        if (count == 0) return ERROR_READ_FAULT;
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            if (first && (errno == EINVAL || errno == ENOSYS)) return copyByReading(in, out, size, nullptr);
            return errno == EIO ? ERROR_READ_FAULT : writeError(errno);
        }
        copied += count;
    }
    return ERROR_SUCCESS;
}

// What a destination name allows: a read-only file or a folder is never replaced, and neither is
// a file that this same write put there before (a name that differs only in case, on a target
// that does not tell case apart).
DWORD checkDestination(const Entry& destination, bool failIfExists, const struct stat* source, bool& exists) {
    struct stat existing {};
    exists = false;
    if (!statEntry(destination, existing))
        return errno == ENOENT ? ERROR_SUCCESS : dosErrorFromErrno(errno, ERROR_PATH_NOT_FOUND);
    exists = true;
    if (failIfExists) return ERROR_FILE_EXISTS;
    if (S_ISDIR(existing.st_mode) || (attributesOf(existing, destination.name) & FILE_ATTRIBUTE_READONLY))
        return ERROR_ACCESS_DENIED;
    if (source && existing.st_dev == source->st_dev && existing.st_ino == source->st_ino)
        return ERROR_ACCESS_DENIED;  // a file is not copied onto itself
    auto written = writtenToMedia().find({existing.st_dev, existing.st_ino});
    if (written != writtenToMedia().end() && written->second.write != 0 &&
        written->second.write == currentWrite(existing.st_dev))
        return ERROR_FILE_EXISTS;
    return ERROR_SUCCESS;
}

// What the process's umask leaves of a mode at creation, read once: nothing here changes it.
mode_t createdMode(mode_t mode) {
    static const mode_t mask = [] {
        mode_t current = ::umask(0);
        ::umask(current);
        return current;
    }();
    return mode & 0777 & ~mask;
}

// Always on the descriptor: some drivers ignore the mode given at creation.
DWORD setMode(int fd, mode_t mode) {
    if (::fchmod(fd, mode) != 0 && !isUnsupported(errno)) return writeError(errno);
    return ERROR_SUCCESS;
}

// The source's mode as its copy may carry it. Set-user-ID and set-group-ID run a program as its
// file's owner and group, and a copy belongs to whoever made it: they stay only where the copy
// has the source's owner or group, so no user's program comes to run as the root who copies it.
// `copy` is the copy's status, null when unknown.
mode_t carriedMode(const struct stat& source, const struct stat* copy) {
    mode_t mode = source.st_mode & 07777;
    if (!copy || copy->st_uid != source.st_uid) mode &= ~static_cast<mode_t>(S_ISUID);
    if (!copy || copy->st_gid != source.st_gid) mode &= ~static_cast<mode_t>(S_ISGID);
    return mode;
}

mode_t carriedMode(const struct stat& source, int copyFd) {
    struct stat copy {};
    return carriedMode(source, ::fstat(copyFd, &copy) == 0 ? &copy : nullptr);
}

// The source still is what it was when the copy began, so every byte read belongs to one file.
bool unchangedSince(int fd, const struct stat& before) {
    struct stat after {};
    return ::fstat(fd, &after) == 0 && after.st_size == before.st_size &&
           after.st_mtim.tv_sec == before.st_mtim.tv_sec && after.st_mtim.tv_nsec == before.st_mtim.tv_nsec;
}

DWORD copyUnderOwnName(int in, const struct stat& status, const Entry& destination, DWORD attributes,
                       const Finish& finish, Comparison* comparison) {
    int folder = destination.folder->get();
    const std::string& name = destination.name;
    if (::lseek(in, 0, SEEK_SET) != 0) return ERROR_READ_FAULT;
    Fd out(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createdMode(status.st_mode)));
    if (!out) return writeError(errno);
    noteNameAdded(folder, name);
    applyAttributes(out.get(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE, name);
    DWORD error = copyData(in, out.get(), status.st_size, false, comparison);
    if (!error && !unchangedSince(in, status)) error = ERROR_READ_FAULT;
    if (!error) error = setMode(out.get(), carriedMode(status, out.get()));
    if (!error) error = applyAttributes(out.get(), attributes, name);
    if (!error && ::futimens(out.get(), finish.times->data()) != 0 && !isUnsupported(errno)) error = writeError(errno);
    if (!error && out.closeChecked() != 0) error = writeError(errno);
    if (error) {
        out.reset();
        ::unlinkat(folder, name.c_str(), 0);
        noteNameRemoved(folder, name);
    }
    return error;
}

DWORD copyChecked(const Entry& source, const Entry& destination, bool failIfExists, const Entry* master, bool* same) {
    if (destination.drive.readOnly || destination.isRoot() || source.isRoot()) return ERROR_ACCESS_DENIED;
    struct stat status {};
    // Only a regular file is opened, so no device or pipe is ever touched by a copy.
    if (source.type != DT_REG && !statEntry(source, status)) return dosErrorFromErrno(errno);
    if (source.type != DT_REG && !S_ISREG(status.st_mode))
        return ERROR_ACCESS_DENIED;  // folders, links and devices are not copied
    Fd in(::openat(source.folder->get(), source.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!in || ::fstat(in.get(), &status) != 0) return dosErrorFromErrno(errno);
    if (!S_ISREG(status.st_mode)) return ERROR_ACCESS_DENIED;
    // Whether the destination may be taken is asked before a named copy is renamed over it, and
    // for a copy without a name only once placing it finds the name taken: most destinations
    // are new, and the failed placing answers for them without a look of its own.
    bool replacing = false;
    bool destinationChecked = false;
    auto checkDestinationOnce = [&]() -> DWORD {
        if (std::exchange(destinationChecked, true)) return ERROR_SUCCESS;
        return checkDestination(destination, failIfExists, &status, replacing);
    };

    Fd masterFd;
    Comparison comparison;
    if (master) {
        masterFd =
            Fd(::openat(master->folder->get(), master->hostName(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat masterStatus {};
        if (masterFd && ::fstat(masterFd.get(), &masterStatus) == 0 && S_ISREG(masterStatus.st_mode))
            comparison = Comparison{masterFd.get(), masterStatus.st_size, true};
        else masterFd.reset();  // not a file of the master: only read
    }
    auto written = writtenToMedia().find({status.st_dev, status.st_ino});
    const bool readMedium = (source.drive.removable && written != writtenToMedia().end()) || master;
    if (readMedium) {
        // Read the medium, not what the page cache remembers of it: only clean pages can go, so
        // a file whose pages cannot be made clean cannot be read back and fails. A file system
        // that cannot sync here (read-only, or no sync at all) holds nothing of ours to write.
        if ((written == writtenToMedia().end() || !written->second.flushed) && ::fdatasync(in.get()) != 0 &&
            errno != EROFS && errno != EINVAL)
            return errno == EIO ? ERROR_READ_FAULT : dosErrorFromErrno(errno);
        ::posix_fadvise(in.get(), 0, 0, POSIX_FADV_DONTNEED);
    }

    const DWORD attributes =
        attributesOfOpen(in.get(), status, source.name, isFatFileSystem(*source.folder, in.get(), status));
    const mode_t mode = status.st_mode & 07777;
    const bool fatTarget = isFatFileSystem(*destination.folder);
    Finish finish;
    finish.times = std::array<timespec, 2>{status.st_atim, status.st_mtim};
    if (fatTarget) finish.fatAttributes = attributes;

    bool failedToPlace = false;
    bool again = false;
    auto attempt = [&]() -> DWORD {
        if (std::exchange(again, true) && ::lseek(in.get(), 0, SEEK_SET) != 0) return ERROR_READ_FAULT;
        DWORD error = ERROR_SUCCESS;
        // Writable by its owner until its mode is set, after the extended attribute: without
        // privilege, a file that lacks the write bit takes none.
        std::optional<TemporaryFile> temporary =
            TemporaryFile::create(destination.folder, createdMode(mode) | S_IWUSR, error);
        if (!temporary) return error;
        if (temporary->named() && (error = checkDestinationOnce())) return error;
        if ((error = copyData(in.get(), temporary->fd(), status.st_size, readMedium, masterFd ? &comparison : nullptr)))
            return error;
        if (!unchangedSince(in.get(), status)) return ERROR_READ_FAULT;
        if (!fatTarget && (error = keepAttributesOfNewFile(temporary->fd(), attributes, mode, destination.name)))
            return error;
        struct stat copy {};
        const bool copyKnown = ::fstat(temporary->fd(), &copy) == 0;
        const mode_t carried = carriedMode(status, copyKnown ? &copy : nullptr);
        // Where the kernel's own file system shows the mode is there already, setting it again
        // would change nothing.
        const bool modeThere =
            copyKnown && (copy.st_mode & 07777) == carried && isKernelOwn(destination.folder->fileSystemType());
        if (!modeThere && (error = setMode(temporary->fd(), carried))) return error;
        if (::futimens(temporary->fd(), finish.times->data()) != 0 && !isUnsupported(errno)) return writeError(errno);
        struct stat replaced {};
        const bool known = destination.drive.removable && copyKnown;
        bool replacingKnown = known && replacing && statEntry(destination, replaced);
        error = temporary->place(destination.name, false, failIfExists || !destinationChecked, finish);
        if (error == ERROR_FILE_EXISTS && !destinationChecked) {
            if ((error = checkDestinationOnce())) return error;
            replacingKnown = known && replacing && statEntry(destination, replaced);
            error = temporary->place(destination.name, false, failIfExists, finish);
        }
        if (error) {
            failedToPlace = true;
            return error;
        }
        if (replacingKnown) forgetWrittenFile(replaced);
        if (known) rememberWritten(copy);
        return ERROR_SUCCESS;
    };
    DWORD error = attempt();
    // Out of sight, a replacement needs room for the old file and the new one at once; a plain
    // copy over the old file would not. So the old one goes, and the new one is written again.
    if (error == ERROR_DISK_FULL && !destinationChecked) {
        if (DWORD refused = checkDestinationOnce()) return refused;
    }
    if (error == ERROR_DISK_FULL && replacing) {
        if (::unlinkat(destination.folder->get(), destination.name.c_str(), 0) != 0) return error;
        noteNameRemoved(destination.folder->get(), destination.name);
        replacing = false;
        failedToPlace = false;
        comparison.same = true;
        error = attempt();
    }
    // A FAT folder with one entry left holds the written file, but cannot rename it: the rename
    // needs a second entry for a moment. The file is then written under its own name, hidden
    // until it is whole, and removed on any failure. That is also where a replacement in a full
    // FAT root ends, once the old file has given up its entry.
    if (error == ERROR_DISK_FULL && failedToPlace && !replacing && fatTarget) {
        comparison.same = true;
        error = copyUnderOwnName(in.get(), status, destination, attributes, finish, masterFd ? &comparison : nullptr);
        struct stat copy {};
        if (!error && destination.drive.removable && statEntry(destination, copy)) rememberWritten(copy);
    }
    if (!error && same) *same = !masterFd || comparison.same;
    // The cache now holds what the medium gave, so a file of a write that is over needs no
    // second drop; one of the write under way stays known, as the write guards it.
    written = writtenToMedia().find({status.st_dev, status.st_ino});
    if (!error && readMedium && written != writtenToMedia().end() &&
        written->second.write != currentWrite(status.st_dev))
        writtenToMedia().erase(written);
    return error;
}

}  // namespace

bool isOwnTemporaryName(std::string_view name) {
    auto allNameCharacters = [&](std::size_t from, std::size_t to) {
        return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(from),
                           name.begin() + static_cast<std::ptrdiff_t>(to), isNameCharacter);
    };
    if (name.size() == 12 && equalsIgnoreCase(name.substr(0, 3), "~TD") && equalsIgnoreCase(name.substr(8), ".TMP"))
        return allNameCharacters(3, 8);
    // The long form that earlier versions left.
    if (name.size() == 21 && name.substr(0, 9) == ".tandrel-" && name.substr(17) == ".tmp")
        return allNameCharacters(9, 17);
    return false;
}

void noteFolderMade(const OpenFolder& parent, const std::string& name) {
    const std::optional<OpenFolder::Identity>& identity = parent.identity();
    struct stat made {};
    if (identity && ::fstatat(parent.get(), name.c_str(), &made, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(made.st_mode) &&
        made.st_dev == identity->device)
        sweptFolders().emplace(driveMapGeneration(), identity->mountId, made.st_dev, made.st_ino);
}

bool removeIfStaleTemporary(int folderFd, const std::string& name) {
    if (!isOwnTemporaryName(name) || !isStale(folderFd, name) || ::unlinkat(folderFd, name.c_str(), 0) != 0)
        return false;
    noteNameRemoved(folderFd, name);
    return true;
}

DWORD copyFile(const Entry& source, const Entry& destination, bool failIfExists) {
    return copyChecked(source, destination, failIfExists, nullptr, nullptr);
}

DWORD copyComparing(const Entry& source, const Entry& destination, const Entry& master, bool& same) {
    same = true;
    return copyChecked(source, destination, false, &master, &same);
}

void beginMediumWrite(const DriveRoot& root) {
    static std::uint64_t writes = 0;
    struct stat folder {};
    if (::fstat(root.folder->get(), &folder) == 0) currentWrites()[folder.st_dev] = ++writes;
    rememberFoldersOf(root.drive.letter, true);
}

void endMediumWrite(const DriveRoot& root) {
    struct stat folder {};
    if (::fstat(root.folder->get(), &folder) == 0) currentWrites().erase(folder.st_dev);
    rememberFoldersOf(root.drive.letter, false);
}

DWORD replaceFile(const Entry& entry, std::string_view contents) {
    if (entry.drive.readOnly || entry.isRoot()) return ERROR_ACCESS_DENIED;
    bool exists = false;
    if (DWORD error = checkDestination(entry, false, nullptr, exists)) return error;
    struct stat existing {};
    mode_t mode =
        statEntry(entry, existing) && S_ISREG(existing.st_mode) ? existing.st_mode & 07777 : createdMode(0666);
    Finish finish;
    if (isFatFileSystem(*entry.folder))
        finish.fatAttributes =
            exists ? attributesAt(entry.folder->get(), entry.name, existing) : FILE_ATTRIBUTE_ARCHIVE;
    DWORD error = ERROR_SUCCESS;
    std::optional<TemporaryFile> temporary = TemporaryFile::create(entry.folder, createdMode(mode), error);
    if (!temporary) return error;
    if ((error = writeAll(temporary->fd(), contents.data(), contents.size()))) return error;
    if ((error = setMode(temporary->fd(), mode))) return error;
    return temporary->place(entry.name, entry.drive.removable, false, finish);
}

void forgetWrittenFile(const struct stat& gone) { writtenToMedia().erase({gone.st_dev, gone.st_ino}); }

DWORD flushMedium(const DriveRoot& root) {
    if (!root.drive.removable) return ERROR_SUCCESS;
    // syncfs reports the write-back errors of the file system since this folder was opened.
    if (::syncfs(root.folder->get()) != 0) return writeError(errno);
    struct stat folder {};
    if (::fstat(root.folder->get(), &folder) == 0) {
        for (auto& [file, written] : writtenToMedia())
            if (file.first == folder.st_dev) written.flushed = true;
    }
    return ERROR_SUCCESS;
}

}  // namespace host
