#include "platform/host/entry.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>

#include "platform/host/dos_error.h"
#include "platform/host/dos_path.h"

namespace host {

bool statEntry(const Entry& entry, struct stat& status)
{
    return fstatat(entry.folder->get(), entry.hostName(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

Listing::Listing(int folderFd)
{
    int own = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own < 0)
        return;
    stream_ = fdopendir(own);
    if (!stream_)
        ::close(own);
}

Listing::~Listing()
{
    if (stream_)
        closedir(stream_);
}

const dirent* Listing::next()
{
    if (!stream_)
        return nullptr;
    while (const dirent* item = readdir(stream_)) {
        if (std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0)
            return item;
    }
    return nullptr;
}

std::optional<std::string> findName(int folderFd, const std::string& dosName)
{
    struct stat status {};
    if (fstatat(folderFd, dosName.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0)
        return dosName;
    Listing listing(folderFd);
    while (const dirent* item = listing.next())
        if (equalsIgnoreCase(item->d_name, dosName))
            return std::string(item->d_name);
    return std::nullopt;
}

std::optional<Entry> lookup(std::string_view dosPath, DWORD& error)
{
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
    std::optional<DriveRoot> root = openDriveRoot(path->drive, error);
    if (!root) {
        // The platform names the drive itself as not ready; anything below it as not found.
        if (!path->components.empty())
            error = ERROR_PATH_NOT_FOUND;
        return std::nullopt;
    }
    Entry entry{root->folder, {}, root->drive};
    for (std::size_t i = 0; i < path->components.size(); ++i) {
        const std::string& component = path->components[i];
        std::string name = findName(entry.folder->get(), component).value_or(component);
        if (i + 1 == path->components.size()) {
            entry.name = std::move(name);
            break;
        }
        Fd next(openat(entry.folder->get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!next) {
            error = dosErrorFromErrno(errno, ERROR_PATH_NOT_FOUND);
            return std::nullopt;
        }
        entry.folder = share(std::move(next));
    }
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

std::optional<Folder> openFolder(const Entry& entry, DWORD& error)
{
    if (entry.isRoot())
        return Folder{entry.folder, entry.drive};
    Fd fd(openat(entry.folder->get(), entry.name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) {
        error = dosErrorFromErrno(errno, ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    return Folder{share(std::move(fd)), entry.drive};
}

std::optional<Folder> openFolder(std::string_view dosPath, DWORD& error)
{
    std::optional<Entry> entry = lookup(dosPath, error);
    if (!entry)
        return std::nullopt;
    return openFolder(*entry, error);
}

}  // namespace host
