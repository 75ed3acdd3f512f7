// Entries of host folders and the one road from a DOS path to them: join the drive's folder and
// the components, find each name case-insensitively (an exact match first), never above the root.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <dirent.h>
#include <sys/stat.h>

#include "platform/host/drives.h"
#include "platform/host/fd.h"

namespace host {

// One entry: the folder it lies in (held open) and its host name. Operations on an entry act on
// that name in that folder and never re-read a DOS text, so any host name works.
struct Entry {
    SharedFd folder;   // for a drive root: the root itself
    std::string name;  // empty for a drive root
    DriveRef drive;
    unsigned char type = DT_UNKNOWN;  // as a listing reported it, which saves a status call

    bool isRoot() const { return name.empty(); }
    const char* hostName() const { return name.empty() ? "." : name.c_str(); }
};

// The entry itself, a final link not followed; false with errno set when it is not there.
bool statEntry(const Entry& entry, struct stat& status);

// The entry a DOS path names (relative paths against the current folders); it need not exist.
// A path longer than MAX_PATH is refused (ERROR_FILENAME_EXCED_RANGE), never cut.
std::optional<Entry> lookup(std::string_view dosPath, DWORD& error);

// A folder opened for listing or as a parent, with the drive it belongs to.
struct Folder {
    SharedFd fd;
    DriveRef drive;
};
std::optional<Folder> openFolder(std::string_view dosPath, DWORD& error);
std::optional<Folder> openFolder(const Entry& entry, DWORD& error);
// The same folder reached without following any symbolic link below the drive's own folder;
// a path that needs one fails with ERROR_CANT_RESOLVE_FILENAME.
std::optional<Folder> openFolderWithoutLinks(std::string_view dosPath, DWORD& error);

// A removable drive's folders are remembered for quick lookups only while `remember` is set:
// while a write of a whole disk holds its medium open anyway, so that nothing of ours keeps the
// medium from being unmounted after it. Fixed drives' folders are remembered always.
void rememberFoldersOf(char drive, bool remember);

// The host name in the folder that a DOS name finds: the exact name when it is there, else the
// first case-insensitive match in listing order.
std::optional<std::string> findName(int folderFd, const std::string& dosName);
// This process added or removed a name in a folder. findName's memory of the folder stays
// only when `before`, the folder's status just before the change, shows that nobody else changed
// it since the memory was made; without it the memory is dropped.
// The folder's status just before this process changes it, for noteNameAdded: only while
// findName's memory is of this folder, as no other needs it.
std::optional<struct stat> statusBeforeChange(const OpenFolder& folder);
void noteNameAdded(int folderFd, const std::string& name, const struct stat& before);
void noteNameAdded(int folderFd, const std::string& name);
void noteNameRemoved(int folderFd, const std::string& name);

// A folder's names in the order the host lists them, "." and ".." left out. It reads through its
// own open file description, so several listings of one folder never disturb each other, and
// reads the host's records straight, with no checks of a folder already known to be one.
class Listing {
public:
    explicit Listing(int folderFd);
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;
    ~Listing();

    bool isOpen() const { return static_cast<bool>(own_); }
    int folderFd() const { return own_.get(); }
    // The next entry, or nullptr at the end (or at an error). Valid until the next call.
    const dirent* next();

private:
    Fd own_;
    std::unique_ptr<char[]> records_;
    std::size_t filled_ = 0;
    std::size_t position_ = 0;
    bool ended_ = false;
};

}  // namespace host
