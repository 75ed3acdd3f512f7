#include "platform/unc/UncIterator.h"

#include <cerrno>
#include <deque>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/host/dos_error.h"
#include "platform/host/dos_path.h"
#include "platform/host/emptying_guard.h"
#include "platform/host/entry.h"
#include "platform/host/file_ops.h"
#include "platform/host/wildcard.h"
#include "platform/win32/winbase.h"

namespace {

struct Item {
    host::Entry entry;
    std::string text;
    bool isFolder = false;
};

struct Level {
    host::SharedFd folder;
    std::unique_ptr<host::Listing> listing;  // null once read to its end
    std::string text;                        // the folder's DOS text, ready for a name
    std::deque<std::string> subfolders;      // met in the listing, entered after it
    std::optional<Item> folderItem;          // depth first: the folder, reported after its contents
};

// Splits "C:\A\*.*" into the folder text "C:\A\" and the pattern "*.*".
std::pair<std::string, std::string> splitPattern(const std::string& text) {
    std::size_t cut = text.find_last_of("\\/");
    if (cut == std::string::npos && text.size() >= 2 && text[1] == ':') cut = 1;
    if (cut == std::string::npos) return {std::string(), text};
    return {text.substr(0, cut + 1), text.substr(cut + 1)};
}

bool isFolderEntry(int folderFd, const dirent& item) {
    if (item.d_type != DT_UNKNOWN) return item.d_type == DT_DIR;
    struct stat status {};
    return fstatat(folderFd, item.d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

struct UncIterator::Walk {
    bool files = false, directories = false, recursive = false, depthFirst = false;
    std::string pattern;
    host::DriveRef drive;
    std::optional<host::WalkBounds> bounds;
    DWORD emptyingRefusal = ERROR_SUCCESS;  // why nothing of this walk may be removed
    std::deque<Level> levels;
    std::optional<Item> current;

    // A sub-folder is entered without following a link and only within the walk's bounds, so a
    // folder swapped for a link, a mount inside the tree or a protected folder is never walked into.
    std::optional<Level> enter(const host::SharedFd& parent, const std::string& name, const std::string& levelText) {
        host::Fd fd(openat(parent->get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd || !bounds->mayEnter(fd.get())) return std::nullopt;
        return makeLevel(host::share(std::move(fd)), levelText);
    }

    Level makeLevel(host::SharedFd folder, std::string levelText) {
        Level level;
        level.listing = std::make_unique<host::Listing>(folder->get());
        level.folder = std::move(folder);
        level.text = std::move(levelText);
        return level;
    }

    bool qualifies(const Item& item) const {
        return (item.isFolder ? directories : files) && host::matchesWildcard(pattern, item.entry.name);
    }

    void advance() {
        current.reset();
        while (!levels.empty()) {
            Level& top = levels.back();
            if (top.listing) {
                const dirent* found = top.listing->next();
                if (!found) {
                    top.listing.reset();
                    continue;
                }
                Item item;
                item.entry = host::Entry{top.folder, found->d_name, drive, found->d_type};
                item.isFolder = isFolderEntry(top.listing->folderFd(), *found);
                if (!item.isFolder && host::isOwnTemporaryName(item.entry.name)) {
                    // The program's own temporary files are no items; an emptying walk takes
                    // the stale ones with it.
                    if (files && directories && recursive && emptyingRefusal == ERROR_SUCCESS && !drive.readOnly)
                        host::removeIfStaleTemporary(top.folder->get(), item.entry.name);
                    continue;
                }
                item.text.reserve(top.text.size() + item.entry.name.size() + 1);
                item.text += top.text;
                item.text += item.entry.name;
                if (item.isFolder) item.text += '\\';
                bool wanted = qualifies(item);
                if (item.isFolder && recursive && depthFirst) {
                    if (std::optional<Level> child = enter(top.folder, item.entry.name, item.text)) {
                        if (wanted) child->folderItem = std::move(item);
                        levels.push_back(std::move(*child));
                        continue;
                    }
                } else if (item.isFolder && recursive) {
                    top.subfolders.push_back(item.entry.name);
                }
                if (wanted) {
                    current = std::move(item);
                    return;
                }
                continue;
            }
            if (!top.subfolders.empty()) {
                std::string name = std::move(top.subfolders.front());
                top.subfolders.pop_front();
                // A sub-folder removed or replaced since it was listed is skipped.
                if (std::optional<Level> child = enter(top.folder, name, top.text + name + "\\"))
                    levels.push_back(std::move(*child));
                continue;
            }
            std::optional<Item> finished = std::move(top.folderItem);
            levels.pop_back();
            if (finished) {
                current = std::move(finished);
                return;
            }
        }
    }
};

UncIterator::UncIterator(const char* wildcardText, int urlStyle)
    : text(wildcardText ? wildcardText : ""), url(urlStyle) {}

UncIterator::UncIterator(const UncIterator& other) : text(other.text), url(other.url) {}

UncIterator& UncIterator::operator=(const UncIterator& other) {
    if (this != &other) {
        walk.reset();
        text = other.text;
        url = other.url;
    }
    return *this;
}

UncIterator::~UncIterator() = default;

int UncIterator::Start(int files, int directories, int recursive, int depthFirst) {
    walk = std::make_unique<Walk>();
    walk->files = files != 0;
    walk->directories = directories != 0;
    walk->recursive = recursive != 0;
    walk->depthFirst = depthFirst != 0;
    auto [folderText, pattern] = splitPattern(text);
    walk->pattern = pattern.empty() ? "*" : pattern;

    DWORD error = ERROR_SUCCESS;
    std::optional<host::WalkStart> start = host::openWalkStart(folderText.empty() ? "." : folderText, error);
    if (!start) return 0;
    walk->drive = start->folder.drive;
    walk->bounds.emplace(start->folder.fd->get());
    walk->emptyingRefusal = start->emptyingRefusal;
    walk->levels.push_back(walk->makeLevel(start->folder.fd, folderText));
    walk->advance();
    return walk->current ? 1 : 0;
}

bool UncIterator::IsEnd() const { return walk && !walk->current; }

int UncIterator::Next() {
    if (!walk || !walk->current) return 0;
    walk->advance();
    return walk->current ? 1 : 0;
}

void UncIterator::Close() {
    if (!walk) walk = std::make_unique<Walk>();
    walk->levels.clear();
    walk->current.reset();
}

std::string UncIterator::FullText() const {
    if (!walk) return text;
    return walk->current ? walk->current->text : std::string();
}

namespace {

// The item an operation acts on: the walk's current one, or, before Start, the path the text names.
std::optional<Item> actingItem(const std::optional<Item>* walkCurrent, const std::string& text, DWORD& error) {
    if (walkCurrent) {
        if (!*walkCurrent) error = ERROR_NO_MORE_FILES;
        return *walkCurrent;
    }
    std::optional<host::Entry> entry = host::lookup(text, error);
    if (!entry) return std::nullopt;
    struct stat status {};
    if (!host::statEntry(*entry, status)) {
        error = host::dosErrorFromErrno(errno);
        return std::nullopt;
    }
    return Item{*entry, text, S_ISDIR(status.st_mode)};
}

// Before Start, the item the text names as a removal reaches it: in a folder that passes the
// emptying guard, found there by its name alone.
std::optional<Item> namedItemToRemove(const std::string& text, DWORD& error) {
    std::string path = text;
    if (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    auto [folderText, name] = splitPattern(path);
    if (!host::isCarriableName(name) || name == "." || name == "..") {
        error = name.empty() ? ERROR_ACCESS_DENIED : ERROR_INVALID_NAME;
        return std::nullopt;
    }
    std::optional<host::WalkStart> start = host::openWalkStart(folderText.empty() ? "." : folderText, error);
    if (!start) return std::nullopt;
    if (start->emptyingRefusal) {
        error = start->emptyingRefusal;
        return std::nullopt;
    }
    const host::Folder& folder = start->folder;
    host::Entry entry{folder.fd, host::findName(folder.fd->get(), name).value_or(name), folder.drive};
    struct stat status {};
    if (!host::statEntry(entry, status)) {
        error = host::dosErrorFromErrno(errno);
        return std::nullopt;
    }
    return Item{std::move(entry), text, S_ISDIR(status.st_mode)};
}

// The file an operation copies: a folder is refused.
std::optional<Item> actingFile(const std::optional<Item>* walkCurrent, const std::string& text, DWORD& error) {
    std::optional<Item> item = actingItem(walkCurrent, text, error);
    if (item && item->isFolder) {
        error = ERROR_ACCESS_DENIED;
        return std::nullopt;
    }
    return item;
}

// A name is never cut to fit: a destination path that would reach MAX_PATH is refused.
bool fitsDosPath(const UncPath& folder, const std::string& name) {
    return folder.FullText().size() + name.size() < MAX_PATH;
}

int reportResult(DWORD error) {
    SetLastError(error);
    return error == ERROR_SUCCESS ? 1 : 0;
}

}  // namespace

int UncIterator::CopyTo(UncPath destination, int overwrite) {
    DWORD error = ERROR_SUCCESS;
    std::optional<Item> item = actingFile(walk ? &walk->current : nullptr, text, error);
    if (!item) return reportResult(error);
    std::optional<host::Entry> target;
    if (destination.Name().empty() && destination.Extension().empty()) {
        std::optional<host::Folder> folder = host::openFolder(destination.FullText(), error);
        // On a removable medium a file whose name differs only in case is the one replaced, as
        // on the platform; there the look costs little beside the flush. Elsewhere the name is
        // taken as it is, which keeps a copy loop free of folder listings.
        std::string name = item->entry.name;
        if (folder && folder->drive.removable) name = host::findName(folder->fd->get(), name).value_or(name);
        if (folder && !fitsDosPath(destination, name)) return reportResult(ERROR_FILENAME_EXCED_RANGE);
        if (folder) target = host::Entry{folder->fd, name, folder->drive};
    } else {
        target = host::lookup(destination.FullText(), error);
    }
    if (!target) return reportResult(error);
    return reportResult(host::copyFile(item->entry, *target, overwrite == 0));
}

int UncIterator::CopyFolderTimesTo(UncPath destination) {
    DWORD error = ERROR_SUCCESS;
    std::optional<Item> item = actingItem(walk ? &walk->current : nullptr, text, error);
    if (!item) return reportResult(error);
    std::optional<host::Entry> target = host::lookup(destination.FullText(), error);
    if (!target) return reportResult(error);
    return reportResult(host::copyFolderTimes(item->entry, *target));
}

int UncIterator::VerifyTo(UncPath destination, UncPath master) {
    DWORD error = ERROR_SUCCESS;
    std::optional<Item> item = actingFile(walk ? &walk->current : nullptr, text, error);
    if (!item) return reportResult(error);
    std::optional<host::Folder> folder = host::openFolder(destination.FullText(), error);
    if (!folder) return reportResult(error);
    // The master is found by its name in the master's folder: a long name may make the two texts
    // together longer than a path, and the file must be compared all the same.
    std::optional<host::Folder> masters = host::openFolder(master.FullText(), error);
    host::Entry target{folder->fd, item->entry.name, folder->drive};
    bool same = true;
    if (masters) {
        std::string name = host::findName(masters->fd->get(), item->entry.name).value_or(item->entry.name);
        error = host::copyComparing(item->entry, target, host::Entry{masters->fd, name, masters->drive}, same);
    } else {
        error = host::copyFile(item->entry, target, false);
    }
    if (error) return reportResult(error);
    SetLastError(ERROR_SUCCESS);
    return same ? 1 : 2;
}

int UncIterator::Remove(int force) {
    DWORD error = ERROR_SUCCESS;
    std::optional<Item> item = walk ? actingItem(&walk->current, text, error) : namedItemToRemove(text, error);
    if (!item) return reportResult(error);
    if (walk && walk->emptyingRefusal) return reportResult(walk->emptyingRefusal);
    if (item->isFolder) return reportResult(host::removeFolder(item->entry));
    return reportResult(host::removeFile(item->entry, force != 0));
}
