// Folder searches with DOS wildcards. Entries come in the host's listing order; "." and ".."
// come first in a folder below a root and never in a drive's root, as on the platform.
#include <cerrno>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include <fcntl.h>

#include "platform/host/dos_attributes.h"
#include "platform/host/dos_path.h"
#include "platform/host/entry.h"
#include "platform/host/file_ops.h"
#include "platform/host/wildcard.h"
#include "platform/win32/files/files.h"
#include "platform/win32/winbase.h"

namespace {

// Runs folder searches behind handles that are really Search pointers. FindFirstFileA splits the
// path into folder and pattern, opens the folder and fetches the first match; FindNextFileA goes
// on from there through the same nextMatch, and FindClose frees the search. A handle must be in
// liveSearches before it is dereferenced, so an unknown one fails with ERROR_INVALID_HANDLE.
struct Search {
    host::SharedFd folder;
    std::unique_ptr<host::Listing> listing;  // null for a search of one name
    std::string pattern;
    std::vector<std::string> queued;  // reported before the listing: "." and "..", or the one name sought
};

// Owns the searches by raw pointer, from the release in FindFirstFileA to the delete in FindClose.
std::set<Search*> liveSearches;

// FILETIME counts 100 ns since 1601-01-01; the host counts from 1970.
FILETIME fileTimeOf(const timespec& time) {
    constexpr std::int64_t secondsFrom1601To1970 = 11644473600LL;
    // The shift is added while the value is still signed, so times between 1601 and 1970 work too.
    // 1.5 s after 1970 adds 15000000 ticks to those of 1970 itself.
    std::uint64_t ticks = static_cast<std::uint64_t>(time.tv_sec + secondsFrom1601To1970) * 10000000ULL +
                          static_cast<std::uint64_t>(time.tv_nsec / 100);
    return FILETIME{static_cast<DWORD>(ticks & 0xffffffffULL), static_cast<DWORD>(ticks >> 32)};
}

bool fill(int folderFd, const std::string& name, LPWIN32_FIND_DATAA data) {
    struct stat status {};
    // A link is described itself, not its target. A name of MAX_PATH characters or more would
    // leave no room for its zero in cFileName; on false, nextMatch passes over the entry.
    if (fstatat(folderFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || name.size() >= MAX_PATH) return false;
    // The zeroing also ends cFileName, as name.copy writes no zero, and leaves a folder's size at
    // 0.
    std::memset(data, 0, sizeof *data);
    data->dwFileAttributes = host::attributesAt(folderFd, name, status);
    data->ftCreationTime = fileTimeOf(status.st_mtim);
    data->ftLastAccessTime = fileTimeOf(status.st_atim);
    data->ftLastWriteTime = fileTimeOf(status.st_mtim);
    if (!S_ISDIR(status.st_mode)) {
        auto size = static_cast<std::uint64_t>(status.st_size);
        // A file of 5368709120 bytes gives high 1 and low 1073741824.
        data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
        data->nFileSizeLow = static_cast<DWORD>(size & 0xffffffffULL);
    }
    name.copy(data->cFileName, name.size());
    return true;
}

bool nextMatch(Search& search, LPWIN32_FIND_DATAA data) {
    while (!search.queued.empty()) {
        std::string name = search.queued.front();
        search.queued.erase(search.queued.begin());
        if (fill(search.folder->get(), name, data)) return true;
    }
    // A search for one name has no listing, so it ends once its queue is empty.
    if (!search.listing) return false;
    while (const dirent* item = search.listing->next()) {
        if (host::matchesWildcard(search.pattern, item->d_name) && fill(search.listing->folderFd(), item->d_name, data))
            return true;
    }
    return false;
}

bool isValidPattern(const std::string& pattern) {
    for (char c : pattern)
        if (c != '*' && c != '?' && !host::isCarriableName(std::string_view(&c, 1))) return false;
    return !pattern.empty();
}

}  // namespace

HANDLE FindFirstFileA(LPCSTR text, LPWIN32_FIND_DATAA data) {
    if (!text || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string path = text;
    std::size_t cut = path.find_last_of("\\/");
    // "a:*.txt" has no separator, so it is cut after the colon into "a:" and "*.txt".
    if (cut == std::string::npos && path.size() >= 2 && path[1] == ':') cut = 1;
    // The separator stays with the folder: "C:\*" must search "C:\", the root, as "C:" alone means
    // the drive's current folder.
    std::string folderText = cut == std::string::npos ? std::string(".") : path.substr(0, cut + 1);
    auto search = std::make_unique<Search>();
    search->pattern = cut == std::string::npos ? path : path.substr(cut + 1);

    DWORD error = ERROR_SUCCESS;
    if (host::fullPathName(path, host::currentFolders()).size() >= MAX_PATH) error = ERROR_FILENAME_EXCED_RANGE;
    else if (search->pattern.empty()) error = ERROR_FILE_NOT_FOUND;
    else if (!isValidPattern(search->pattern)) error = ERROR_INVALID_NAME;
    std::optional<host::Entry> entry;
    std::optional<host::Folder> folder;
    // Runs only if no check above set an error. Any failure leaves `folder` empty, so the one test
    // below covers them all.
    if (!error && (entry = host::lookup(folderText, error))) folder = host::openFolder(*entry, error);
    if (!folder) {
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    search->folder = folder->fd;
    // Without a wildcard the name found in the folder is queued; if none is found, queue and
    // listing both stay empty and the first nextMatch fails.
    if (!host::hasWildcard(search->pattern)) {
        std::optional<std::string> name = host::findName(search->folder->get(), search->pattern);
        if (name) search->queued.push_back(*name);
    } else {
        if (!entry->isRoot())
            for (const char* special : {".", ".."})
                if (host::matchesWildcard(search->pattern, special)) search->queued.emplace_back(special);
        search->listing = std::make_unique<host::Listing>(search->folder->get());
    }
    // The unique_ptr still owns the search here, so a search without a match is freed and leaves
    // no handle to close.
    if (!nextMatch(*search, data)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    Search* handle = search.release();
    liveSearches.insert(handle);
    return handle;
}

BOOL FindNextFileA(HANDLE handle, LPWIN32_FIND_DATAA data) {
    auto* search = static_cast<Search*>(handle);
    if (!liveSearches.count(search) || !data) return win32::failWith(ERROR_INVALID_HANDLE);
    return nextMatch(*search, data) ? TRUE : win32::failWith(ERROR_NO_MORE_FILES);
}

BOOL FindClose(HANDLE handle) {
    auto* search = static_cast<Search*>(handle);
    // The pointer is only compared until erase confirms it, so delete never runs on a handle that
    // is not in the set.
    if (!liveSearches.erase(search)) return win32::failWith(ERROR_INVALID_HANDLE);
    delete search;
    return TRUE;
}
