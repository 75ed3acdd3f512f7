#include "platform/host/entry.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include <fcntl.h>

#include "platform/host/dos_error.h"
#include "platform/host/dos_path.h"

namespace host {

bool statEntry(const Entry& entry, struct stat& status) {
    return fstatat(entry.folder->get(), entry.hostName(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

namespace {

// The host hands out its records as dirent64, which is dirent on this platform.
static_assert(sizeof(dirent) == sizeof(dirent64) && offsetof(dirent, d_name) == offsetof(dirent64, d_name) &&
              offsetof(dirent, d_reclen) == offsetof(dirent64, d_reclen));
constexpr std::size_t kRecordsSize = 32 * 1024;

}  // namespace

Listing::Listing(int folderFd)
    : own_(openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
      records_(own_ ? std::make_unique_for_overwrite<char[]>(kRecordsSize) : nullptr) {}

Listing::~Listing() = default;

const dirent* Listing::next() {
    for (;;) {
        if (position_ >= filled_) {
            if (ended_ || !own_) return nullptr;
            const ssize_t got = getdents64(own_.get(), records_.get(), kRecordsSize);
            if (got <= 0) {
                ended_ = true;
                return nullptr;
            }
            filled_ = static_cast<std::size_t>(got);
            position_ = 0;
        }
        const auto* item = reinterpret_cast<const dirent*>(records_.get() + position_);
        position_ += item->d_reclen;
        if (std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0) return item;
    }
}

namespace {

std::string folded(std::string_view name) {
    std::string lower(name);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// The names of the last folder searched for a case variant, kept while the folder is
// unchanged (same inode, same modification and change times) or changed only by this process.
// Copying many new files into one folder then lists it once, not once for every file.
struct NameIndex {
    bool valid = false;
    struct stat stamp {};
    std::unordered_map<std::string, std::string> names;  // folded name -> name as the host has it

    bool holds(const struct stat& folder) const {
        return valid && folder.st_dev == stamp.st_dev && folder.st_ino == stamp.st_ino &&
               sameTime(folder.st_mtim, stamp.st_mtim) && sameTime(folder.st_ctim, stamp.st_ctim);
    }
    bool isOf(const struct stat& folder) const {
        return valid && folder.st_dev == stamp.st_dev && folder.st_ino == stamp.st_ino;
    }
};

NameIndex nameIndex;

// Brings the index up to date after this process changed the folder, when it was fresh until
// that change; an index that another process may have outdated is dropped.
void noteChange(int folderFd, const std::string& name, bool added, const struct stat* before) {
    struct stat folder {};
    if (!nameIndex.valid || fstat(folderFd, &folder) != 0 || !nameIndex.isOf(folder)) return;
    if (!before || !nameIndex.holds(*before)) {
        nameIndex = NameIndex{};
        return;
    }
    if (added) nameIndex.names.emplace(folded(name), name);
    else nameIndex.names.erase(folded(name));
    nameIndex.stamp = folder;
}

}  // namespace

std::optional<std::string> findName(int folderFd, const std::string& dosName) {
    struct stat status {};
    if (fstatat(folderFd, dosName.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) return dosName;
    struct stat folder {};
    if (fstat(folderFd, &folder) != 0) return std::nullopt;
    if (!nameIndex.holds(folder)) {
        nameIndex = NameIndex{true, folder, {}};
        Listing listing(folderFd);
        while (const dirent* item = listing.next()) nameIndex.names.emplace(folded(item->d_name), item->d_name);
    }
    auto found = nameIndex.names.find(folded(dosName));
    if (found == nameIndex.names.end()) return std::nullopt;
    return found->second;
}

std::optional<struct stat> statusBeforeChange(const OpenFolder& folder) {
    const std::optional<OpenFolder::Identity>& identity = folder.identity();
    struct stat status {};
    if (!nameIndex.valid || !identity || identity->device != nameIndex.stamp.st_dev ||
        identity->inode != nameIndex.stamp.st_ino || fstat(folder.get(), &status) != 0)
        return std::nullopt;
    return status;
}

void noteNameAdded(int folderFd, const std::string& name, const struct stat& before) {
    noteChange(folderFd, name, true, &before);
}

void noteNameAdded(int folderFd, const std::string& name) { noteChange(folderFd, name, true, nullptr); }

void noteNameRemoved(int folderFd, const std::string& name) { noteChange(folderFd, name, false, nullptr); }

namespace {

// Folders lately reached, so that a copy loop into one folder does not walk its path again for
// every file. A memo holds only exact names and follows links, as the host's own path lookup
// does: the host path joined from its names leads where the walk led exactly when it ends at the
// same folder on the same mount, so one look at that path stands for a look at every step. It is
// used only while the drive holds the medium it was made on, which is asked afresh every time.
struct FolderMemo {
    std::uint64_t generation = 0;
    std::string key;  // drive letter and upper-cased components
    DriveRoot root;
    std::string hostPath;  // the folder's path on the host, joined from the exact names
    SharedFd folder;
};

std::array<FolderMemo, 4> memos;
std::size_t nextMemo = 0;

std::string memoKey(const DosPath& path, std::size_t count) {
    std::string key(1, path.drive);
    for (std::size_t i = 0; i < count; ++i) {
        key += '\\';
        for (char c : path.components[i]) key += upperAscii(c);
    }
    return key;
}

bool stillHolds(const FolderMemo& memo) {
    if (memo.generation != driveMapGeneration() || !stillHoldsMedium(memo.root)) return false;
    const std::optional<OpenFolder::Identity>& then = memo.folder->identity();
    return then && identityAt(memo.hostPath) == then;
}

// Drives whose folders may be remembered: every fixed one, a removable one only while asked.
std::array<bool, 26> removableRemembered{};

std::optional<Folder> recalled(const std::string& key) {
    for (FolderMemo& memo : memos) {
        if (memo.key != key) continue;
        if (stillHolds(memo)) return Folder{memo.folder, memo.root.drive};
        memo = FolderMemo{};
    }
    return std::nullopt;
}

void remember(FolderMemo memo) {
    auto slot = std::find_if(memos.begin(), memos.end(), [&](const FolderMemo& m) { return m.key == memo.key; });
    if (slot == memos.end()) {
        slot = memos.begin() + static_cast<std::ptrdiff_t>(nextMemo);
        nextMemo = (nextMemo + 1) % memos.size();
    }
    *slot = std::move(memo);
}

std::size_t driveIndex(char letter) { return static_cast<std::size_t>(letter - 'A'); }

// The folder that the first `count` components of a path lead to. Errors of the drive itself
// (not ready, invalid) come back as they are, for the caller to name. Without `followLinks` a
// component that is a symbolic link ends the road with ERROR_CANT_RESOLVE_FILENAME; the drive's
// own folder may still be one.
std::optional<Folder> walkFolders(const DosPath& path, std::size_t count, DWORD& error, bool followLinks = true) {
    std::string key = memoKey(path, count);
    if (followLinks) {
        if (std::optional<Folder> folder = recalled(key)) return folder;
    }
    std::optional<DriveRoot> root = openDriveRoot(path.drive, error);
    if (!root) return std::nullopt;
    bool memoize = followLinks && (!root->drive.removable || removableRemembered[driveIndex(root->drive.letter)]);
    std::string hostPath = root->hostFolder;
    SharedFd folder = root->folder;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& component = path.components[i];
        const int parent = folder->get();
        const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW);
        // The exact name first, as findName would take it when it is there; only a name that is
        // not there is looked for in another case.
        std::string name = component;
        Fd next(openat(parent, name.c_str(), flags));
        if (!next && errno == ENOENT) {
            name = findName(parent, component).value_or(component);
            if (name != component) next = Fd(openat(parent, name.c_str(), flags));
            else errno = ENOENT;
        }
        memoize = memoize && name == component;  // a case-insensitive find could be beaten later
        if (!next) {
            error = dosErrorFromErrno(errno, ERROR_PATH_NOT_FOUND);
            struct stat status {};
            if (!followLinks && fstatat(parent, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(status.st_mode))
                error = ERROR_CANT_RESOLVE_FILENAME;
            return std::nullopt;
        }
        (hostPath += '/') += name;
        folder = share(std::move(next));
    }
    if (memoize && hostPath.size() < PATH_MAX && folder->identity())
        remember(FolderMemo{driveMapGeneration(), key, *root, hostPath, folder});
    return Folder{folder, root->drive};
}

std::optional<DosPath> checkedPath(std::string_view dosPath, DWORD& error) {
    std::string full = fullPathName(dosPath, currentFolders());
    if (full.empty()) {
        error = ERROR_PATH_NOT_FOUND;
        return std::nullopt;
    }
    if (full.size() >= MAX_PATH) {
        error = ERROR_FILENAME_EXCED_RANGE;
        return std::nullopt;
    }
    std::optional<DosPath> path = splitFullPath(full);
    if (!path) {
        error = ERROR_PATH_NOT_FOUND;  // a network path: no drive serves it
        return std::nullopt;
    }
    for (const std::string& component : path->components) {
        if (!isCarriableName(component)) {
            error = ERROR_INVALID_NAME;
            return std::nullopt;
        }
    }
    return path;
}

// The platform names the drive itself as not ready; anything below it as not found.
void nameDriveError(const DosPath& path, DWORD& error) {
    if (!path.components.empty() && (error == ERROR_NOT_READY || error == ERROR_INVALID_DRIVE))
        error = ERROR_PATH_NOT_FOUND;
}

}  // namespace

std::optional<Entry> lookup(std::string_view dosPath, DWORD& error) {
    std::optional<DosPath> path = checkedPath(dosPath, error);
    if (!path) return std::nullopt;
    std::size_t count = path->components.size();
    std::optional<Folder> folder = walkFolders(*path, count == 0 ? 0 : count - 1, error);
    if (!folder) {
        nameDriveError(*path, error);
        return std::nullopt;
    }
    Entry entry{folder->fd, {}, folder->drive};
    if (count > 0) entry.name = findName(folder->fd->get(), path->components.back()).value_or(path->components.back());
    if (path->trailingSeparator) {
        // "name\" names a folder: a file of that name does not answer to it.
        struct stat status {};
        if (fstatat(entry.folder->get(), entry.hostName(), &status, 0) == 0 && !S_ISDIR(status.st_mode)) {
            error = ERROR_INVALID_NAME;
            return std::nullopt;
        }
    }
    return entry;
}

std::optional<Folder> openFolder(const Entry& entry, DWORD& error) {
    if (entry.isRoot()) return Folder{entry.folder, entry.drive};
    Fd fd(openat(entry.folder->get(), entry.name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) {
        error = dosErrorFromErrno(errno, ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    return Folder{share(std::move(fd)), entry.drive};
}

namespace {

std::optional<Folder> openFolderOf(std::string_view dosPath, DWORD& error, bool followLinks) {
    std::optional<DosPath> path = checkedPath(dosPath, error);
    if (!path) return std::nullopt;
    std::optional<Folder> folder = walkFolders(*path, path->components.size(), error, followLinks);
    if (!folder) nameDriveError(*path, error);
    return folder;
}

}  // namespace

void rememberFoldersOf(char drive, bool remember) {
    const char letter = upperAscii(drive);
    if (letter < 'A' || letter > 'Z') return;
    removableRemembered[driveIndex(letter)] = remember;
    if (remember) return;
    for (FolderMemo& memo : memos)
        if (memo.root.drive.letter == letter && memo.root.drive.removable) memo = FolderMemo{};
}

std::optional<Folder> openFolder(std::string_view dosPath, DWORD& error) { return openFolderOf(dosPath, error, true); }

std::optional<Folder> openFolderWithoutLinks(std::string_view dosPath, DWORD& error) {
    return openFolderOf(dosPath, error, false);
}

}  // namespace host
