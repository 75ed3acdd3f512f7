/*
 * Reads and writes the DOS attribute bits of host files, with one path for FAT and another for
 * other file systems. Off FAT, the readers work out what mode and name imply, then let a parsable
 * stored text replace the hidden, system and archive bits. The writers compare against that same
 * implied value and store a text when it differs, so a plain file carries nothing extra.
 * Derivation and storage must therefore agree: a change in what is implied also changes what
 * unmarked files report.
 */
#include "platform/host/dos_attributes.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <linux/magic.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/host/dos_error.h"
#include "platform/host/fd.h"

namespace host {

namespace {

// Where the bits are kept off FAT: a short hexadecimal text, such as "0x26".
constexpr const char* kAttributeName = "user.tandrel.attributes";
// Read-only is left out because off FAT it is read from the mode, and a stored copy could
// contradict a later chmod.
constexpr DWORD kKeptBits = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

bool isDotName(std::string_view name) { return !name.empty() && name[0] == '.' && name != "." && name != ".."; }

// What the mode and the name say when nothing else is kept.
DWORD derivedAttributes(const struct stat& status, std::string_view name) {
    DWORD attributes = S_ISDIR(status.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    // Mode 0444 gives read-only. A link is exempt, since its own permission bits do not govern
    // access.
    if (!S_ISLNK(status.st_mode) && !(status.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
    if (isDotName(name)) attributes |= FILE_ATTRIBUTE_HIDDEN;
    return attributes;
}

// The stored value has no terminator, so it is copied by its length, and the whole text must be a
// number. "0x27" yields 0x26, losing the read-only bit; "0x26z" or an empty value is refused and
// leaves `bits` untouched.
bool parseKept(const char* text, ssize_t length, DWORD& bits) {
    std::string value(text, static_cast<std::size_t>(length > 0 ? length : 0));
    char* end = nullptr;
    unsigned long parsed = std::strtoul(value.c_str(), &end, 16);
    if (value.empty() || end != value.c_str() + value.size()) return false;
    bits = static_cast<DWORD>(parsed) & kKeptBits;
    return true;
}

// The stored bits replace the derived ones instead of adding to them: a dot file (0x22) with 0x20
// stored is no longer hidden.
DWORD withKept(DWORD derived, DWORD kept) { return (derived & ~kKeptBits) | kept; }

DWORD fatAttributes(int fd, const struct stat& status, std::string_view name) {
    __u32 bits = 0;
    if (::ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &bits) != 0) return derivedAttributes(status, name);
    DWORD attributes = bits & (kCarriedAttributes | FILE_ATTRIBUTE_DIRECTORY);
    return attributes;
}

}  // namespace

bool isFatFileSystem(int fd) {
    struct statfs system {};
    return ::fstatfs(fd, &system) == 0 && system.f_type == MSDOS_SUPER_MAGIC;
}

bool isFatFileSystem(const OpenFolder& folder) { return folder.fileSystemType() == MSDOS_SUPER_MAGIC; }

bool isFatFileSystem(const OpenFolder& folder, int fd, const struct stat& status) {
    const std::optional<OpenFolder::Identity>& identity = folder.identity();
    if (identity && identity->device == status.st_dev) return isFatFileSystem(folder);
    return isFatFileSystem(fd);
}

DWORD attributesOfOpen(int fd, const struct stat& status, std::string_view name, bool onFat) {
    if (onFat) return fatAttributes(fd, status, name);
    char value[32];
    DWORD kept = 0;
    // A value longer than the buffer makes the call fail, so it counts as not stored and the
    // derived bits stand.
    ssize_t length = ::fgetxattr(fd, kAttributeName, value, sizeof value);
    DWORD derived = derivedAttributes(status, name);
    return length > 0 && parseKept(value, length, kept) ? withKept(derived, kept) : derived;
}

DWORD attributesAt(int folderFd, std::string_view name, const struct stat& status) {
    DWORD derived = derivedAttributes(status, name);
    // Special files get the derived bits alone: opening a device can have effects, and user
    // extended attributes belong to regular files and folders.
    if (S_ISLNK(status.st_mode) || !(S_ISREG(status.st_mode) || S_ISDIR(status.st_mode))) return derived;
    std::string hostName(name.empty() ? "." : name);
    if (isFatFileSystem(folderFd)) {
        // O_NONBLOCK keeps the open from waiting if a FIFO has taken the name since `status` was
        // read.
        Fd fd(::openat(folderFd, hostName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        return fd ? fatAttributes(fd.get(), status, name) : derived;
    }
    // No call reads an extended attribute relative to a folder; its /proc path does, without
    // following a final link.
    std::string path = "/proc/self/fd/" + std::to_string(folderFd) + "/" + hostName;
    char value[32];
    DWORD kept = 0;
    ssize_t length = ::lgetxattr(path.c_str(), kAttributeName, value, sizeof value);
    return length > 0 && parseKept(value, length, kept) ? withKept(derived, kept) : derived;
}

namespace {

DWORD writeKept(int fd, DWORD kept) {
    char value[16];
    std::snprintf(value, sizeof value, "0x%02x", static_cast<unsigned>(kept));
    if (::fsetxattr(fd, kAttributeName, value, std::char_traits<char>::length(value), 0) != 0 && errno == EIO)
        return ERROR_WRITE_FAULT;
    return ERROR_SUCCESS;  // a file system without user extended attributes keeps the name's rules
}

}  // namespace

DWORD keepAttributesOfNewFile(int fd, DWORD attributes, mode_t mode, std::string_view name) {
    struct stat status {};
    status.st_mode = S_IFREG | mode;
    // For a 0644 file "notes.txt" the derived bits are 0x20: asking for archive writes nothing,
    // while asking for no attributes writes "0x00" to switch archive off.
    DWORD kept = attributes & kKeptBits;
    return kept == (derivedAttributes(status, name) & kKeptBits) ? ERROR_SUCCESS : writeKept(fd, kept);
}

DWORD applyAttributes(int fd, DWORD attributes, std::string_view name) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return dosErrorFromErrno(errno);
    if (isFatFileSystem(fd)) {
        __u32 bits = attributes & kCarriedAttributes;
        if (S_ISDIR(status.st_mode)) bits |= ATTR_DIR;
        if (::ioctl(fd, FAT_IOCTL_SET_ATTRIBUTES, &bits) == 0) return ERROR_SUCCESS;
        // A mount that makes S immutable for others keeps it off; the rest still goes on.
        if (errno == EPERM && (bits & ATTR_SYS)) {
            bits &= ~static_cast<__u32>(ATTR_SYS);
            if (::ioctl(fd, FAT_IOCTL_SET_ATTRIBUTES, &bits) == 0) return ERROR_SUCCESS;
        }
        return errno == EIO ? ERROR_WRITE_FAULT : ERROR_SUCCESS;
    }
    DWORD kept = attributes & kKeptBits;
    if (kept != (derivedAttributes(status, name) & kKeptBits)) return writeKept(fd, kept);
    // A value stored earlier has to go, or it would go on overriding the derived bits. Having none
    // to remove is no failure.
    if (::fremovexattr(fd, kAttributeName) != 0 && errno == EIO) return ERROR_WRITE_FAULT;
    return ERROR_SUCCESS;
}

}  // namespace host
