// The one guard of every walk that empties a folder. Such a walk never starts at, nor goes into,
// the host's root folder, the user's home folder or a folder that holds either (compared by
// device and inode); its starting folder is reached below the drive's own folder without
// following a symbolic link; and it never crosses a mount boundary, a bind mount of the same
// file system included.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/types.h>

#include "platform/host/entry.h"

namespace host {

// The folders no emptying walk may start at or enter, as they are when it is asked.
class ProtectedFolders {
public:
    ProtectedFolders();
    bool contains(int folderFd) const;
    bool contains(dev_t device, ino_t inode) const;

private:
    std::vector<std::pair<dev_t, ino_t>> folders_;
};

// Where a walk that started at a folder may go: into a sub-folder only on the start's own mount
// and never into a protected folder.
class WalkBounds {
public:
    explicit WalkBounds(int startFd);
    bool mayEnter(int folderFd) const;

private:
    ProtectedFolders protected_;
    dev_t device_ = 0;
    std::uint64_t mount_ = 0;
};

// The folder a walk over a DOS folder starts at. `emptyingRefusal` is ERROR_SUCCESS when an
// emptying walk may start there; ERROR_ACCESS_DENIED for a protected folder, and
// ERROR_CANT_RESOLVE_FILENAME for a path that needs a symbolic link below the drive's folder
// (the folder is then reached through it, for walks that only read).
struct WalkStart {
    Folder folder;
    DWORD emptyingRefusal = ERROR_SUCCESS;
};
std::optional<WalkStart> openWalkStart(std::string_view dosFolder, DWORD& error);

// Why no emptying walk may start at a DOS folder; ERROR_SUCCESS when one may, and when the folder
// is not there (nothing to empty).
DWORD emptyingRefusal(std::string_view dosFolder);

}  // namespace host
