#include "platform/host/emptying_guard.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace host {

namespace {

// The home folder as the environment names it and as the user database does; both are kept.
std::vector<std::string> homeFolders() {
    std::vector<std::string> homes;
    if (const char* home = std::getenv("HOME"); home && *home) homes.emplace_back(home);
    if (const passwd* user = getpwuid(getuid()); user && user->pw_dir && *user->pw_dir)
        homes.emplace_back(user->pw_dir);
    return homes;
}

}  // namespace

ProtectedFolders::ProtectedFolders() {
    // From each protected folder up to the root by "..": every folder met holds it.
    std::vector<std::string> starts = homeFolders();
    starts.insert(starts.begin(), "/");
    for (const std::string& start : starts) {
        Fd folder(::open(start.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        while (folder) {
            struct stat status {};
            if (fstat(folder.get(), &status) != 0) break;
            std::pair<dev_t, ino_t> id{status.st_dev, status.st_ino};
            if (std::find(folders_.begin(), folders_.end(), id) != folders_.end())
                break;  // the chain from here up is in already
            folders_.push_back(id);
            folder = Fd(::openat(folder.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        }
    }
}

bool ProtectedFolders::contains(int folderFd) const {
    struct stat status {};
    if (fstat(folderFd, &status) != 0) return true;  // a folder that cannot be told apart is not emptied
    return contains(status.st_dev, status.st_ino);
}

bool ProtectedFolders::contains(dev_t device, ino_t inode) const {
    return std::find(folders_.begin(), folders_.end(), std::pair<dev_t, ino_t>{device, inode}) != folders_.end();
}

WalkBounds::WalkBounds(int startFd) {
    if (std::optional<OpenFolder::Identity> start = identityOf(startFd)) {
        device_ = start->device;
        mount_ = start->mountId;
    }
}

bool WalkBounds::mayEnter(int folderFd) const {
    std::optional<OpenFolder::Identity> folder = identityOf(folderFd);
    return folder && !folder->mountRoot && folder->device == device_ && folder->mountId == mount_ &&
           !protected_.contains(folder->device, folder->inode);
}

namespace {

// The refusal of a folder opened without links, or of the road to it that failed.
DWORD refusalOf(const std::optional<Folder>& withoutLinks, DWORD error) {
    if (!withoutLinks) return error == ERROR_CANT_RESOLVE_FILENAME ? error : ERROR_SUCCESS;
    return ProtectedFolders().contains(withoutLinks->fd->get()) ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

}  // namespace

std::optional<WalkStart> openWalkStart(std::string_view dosFolder, DWORD& error) {
    std::optional<Folder> folder = openFolderWithoutLinks(dosFolder, error);
    DWORD refusal = refusalOf(folder, error);
    if (!folder && refusal != ERROR_SUCCESS) folder = openFolder(dosFolder, error);
    if (!folder) return std::nullopt;
    return WalkStart{std::move(*folder), refusal};
}

DWORD emptyingRefusal(std::string_view dosFolder) {
    DWORD error = ERROR_SUCCESS;
    std::optional<Folder> folder = openFolderWithoutLinks(dosFolder, error);
    return refusalOf(folder, error);
}

}  // namespace host
