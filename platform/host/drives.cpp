/*
 * Keeps the table that maps drive letters to host folders and answers from it. configureDrives
 * fills it from defaults, config file and flags in that order, so the last mapping of a letter
 * wins. openDriveRoot turns a letter into an open folder marked with its medium, and
 * checkSameMedium later compares such a root with what the letter leads to now. dosPathFor goes
 * the other way, from host path to DOS path. Configuring, inserting and ejecting raise a
 * generation number, by which a holder of earlier answers can tell that the map has changed.
 */
#include "platform/host/drives.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/host/dos_path.h"
#include "platform/host/entry.h"
#include "platform/host/removable_drive.h"

namespace host {

namespace {

// A drive is either a fixed host folder or, with `removableMedia`, whatever medium the filter
// picks at the time of opening; its `folder` is then empty.
struct Drive {
    bool mapped = false;
    std::string folder;
    bool mountpoint = false;
    // Wider than `removableMedia`: floppy letters and mountpoint drives are removable too.
    bool removable = false;
    // The mapping stays while this is set, but opening the drive reports that it is not ready.
    bool ejected = false;
    bool removableMedia = false;
    udisks::MediaFilter filter;
};

std::array<Drive, 26> driveTable;
std::uint64_t generation = 0;

Drive* driveFor(char letter) {
    if (!isDriveLetter(letter)) return nullptr;
    return &driveTable[static_cast<std::size_t>(upperAscii(letter) - 'A')];
}

bool isFloppy(char letter) { return letter == 'A' || letter == 'B'; }
// The letter alone decides, so Z stays read-only even when it is mapped to another folder.
bool isReadOnlyDrive(char letter) { return letter == 'Z'; }

std::string workingFolder() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string("/");
}

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* user = getpwuid(getuid()); user && user->pw_dir) return user->pw_dir;
    return "/";
}

std::string userFolder(const char* variable, const char* fallbackBelowHome) {
    // A relative value is passed over as if the variable were not set.
    if (const char* value = std::getenv(variable); value && *value == '/') return value;
    return homeFolder() + "/" + fallbackBelowHome;
}

// Collapses "//", "." and ".." in an absolute host path, lexically.
std::string normalizeHostPath(const std::string& path) {
    // The result has no trailing slash except for "/" itself, and dosPathFor's prefix test relies
    // on that. As no link is looked up, "/a/b/../c" is "/a/c" even where b is a link.
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        start = end + 1;
    }
    std::string result;
    for (const std::string& part : parts) result += "/" + part;
    return result.empty() ? "/" : result;
}

std::string absoluteHostPath(const std::string& path, const std::string& base) {
    return normalizeHostPath(!path.empty() && path[0] == '/' ? path : base + "/" + path);
}

}  // namespace

std::string folderTextFault(std::string_view folder) {
    if (folder.empty()) return "the folder is missing";
    // A system call would stop at the NUL and use a shorter path than the one given.
    if (folder.find('\0') != std::string_view::npos) return "the folder holds a NUL byte";
    return {};
}

namespace {

// One ",name=value" option of a removable drive.
bool parseMediaOption(std::string_view option, udisks::MediaFilter& filter, std::string& why) {
    std::size_t equals = option.find('=');
    std::string_view name = option.substr(0, equals);
    std::string_view value = equals == std::string_view::npos ? std::string_view() : option.substr(equals + 1);
    // An option without '=' and one with nothing after it are refused alike.
    if (equals == std::string_view::npos || value.empty()) {
        why = "option '" + std::string(option) + "' needs a value";
        return false;
    }
    if (name == "label") {
        filter.label = value;
        return true;
    }
    if (name == "minsize" || name == "maxsize") {
        std::optional<std::uint64_t> size = udisks::parseSize(value);
        if (!size) {
            why = "size '" + std::string(value) + "' is not a number with an optional K, M, G or T";
            return false;
        }
        (name == "minsize" ? filter.minSize : filter.maxSize) = *size;
        return true;
    }
    why = "unknown option '" + std::string(name) + "'";
    return false;
}

std::optional<DriveSpec> parseSpec(std::string_view text, const std::string& base, std::string& error) {
    auto fail = [&](const std::string& why) -> std::optional<DriveSpec> {
        error = "bad drive '" + std::string(text) + "': " + why +
                " (expected X=PATH, X=PATH,mountpoint or X=removable[,label=NAME][,minsize=SIZE][,maxsize=SIZE])";
        return std::nullopt;
    };
    if (text.size() < 2 || !isDriveLetter(text[0]) || text[1] != '=')
        return fail("it must begin with one drive letter A-Z and '='");
    std::string_view rest = text.substr(2);
    DriveSpec spec;
    spec.letter = upperAscii(text[0]);
    std::size_t comma = rest.find(',');
    // The first comma ends the folder, so a host path that contains a comma cannot be written
    // here.
    std::string_view folder = rest.substr(0, comma);
    if (folder == "removable") {
        spec.removableMedia = true;
        // Each round cuts off the text up to the last comma found and parses up to the next:
        // ",label=X,minsize=1M" gives "label=X", then "minsize=1M". An empty option, as after a
        // final comma, fails for want of a value.
        while (comma != std::string_view::npos) {
            rest = rest.substr(comma + 1);
            comma = rest.find(',');
            std::string why;
            if (!parseMediaOption(rest.substr(0, comma), spec.filter, why)) return fail(why);
        }
        // Tested after the loop so that the two sizes may come in either order.
        if (spec.filter.minSize > spec.filter.maxSize) return fail("minsize is above maxsize");
        return spec;
    }
    if (comma != std::string_view::npos) {
        std::string_view option = rest.substr(comma + 1);
        if (option != "mountpoint") return fail("unknown option '" + std::string(option) + "'");
        spec.mountpoint = true;
    }
    if (std::string fault = folderTextFault(folder); !fault.empty()) return fail(fault);
    spec.folder = absoluteHostPath(std::string(folder), base);
    return spec;
}

void mapDrive(const DriveSpec& spec) {
    Drive& drive = *driveFor(spec.letter);
    // Starting from a blank record keeps an eject or filter of the previous mapping from living
    // on. The letter must be a valid one, as driveFor's result is used unchecked.
    drive = Drive{};
    drive.mapped = true;
    drive.folder = spec.folder;
    drive.mountpoint = spec.mountpoint;
    drive.removableMedia = spec.removableMedia;
    drive.filter = spec.filter;
    drive.removable = isFloppy(spec.letter) || spec.mountpoint || spec.removableMedia;
}

bool readConfigFile(std::vector<DriveSpec>& specs, std::string& error) {
    std::string path = configFilePath();
    std::ifstream file(path);
    if (!file) return true;  // no config file: nothing to add
    // Relative folders in the config file count from the file's own folder, whereas those in flags
    // count from the working folder.
    std::string base = path.substr(0, path.rfind('/'));
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        std::string lineError;
        std::optional<DriveSpec> spec = parseConfigLine(line, base, lineError);
        // No spec and no error text means a blank or comment line, which is skipped; the first bad
        // line ends the reading.
        if (!spec && !lineError.empty()) {
            error = path + ":" + std::to_string(number) + ": " + lineError;
            return false;
        }
        if (spec) specs.push_back(*spec);
    }
    return true;
}

// Makes a folder and the folders above it; false, with the reason, when it is not a folder after.
bool makeFolders(const std::string& folder, std::string& error) {
    // The search starts at 1 to pass the leading slash. For "/a/b" the steps are "/a" and then
    // "/a/b", the last one when no further slash is found.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string step = folder.substr(0, slash);
        // EEXIST can also mean a plain file of that name; the stat after the loop settles whether
        // the end result is a folder.
        if (::mkdir(step.c_str(), 0777) != 0 && errno != EEXIST) {
            error = "cannot make the folder " + step + ": " + std::strerror(errno);
            return false;
        }
        if (slash == std::string::npos) break;
    }
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        error = folder + " is not a folder";
        return false;
    }
    return true;
}

// The profile lands in C:\WINDOWS, so that folder is made at start when C: has none.
bool ensureWindowsFolder(std::string& error) {
    DWORD dosError = 0;
    std::optional<DriveRoot> root = openDriveRoot('C', dosError);
    // A C: that cannot be opened, such as a removable drive without a medium, does not stop the
    // start.
    if (!root || findName(root->folder->get(), "WINDOWS")) return true;
    // EEXIST is accepted because another process may have made the folder since the look above.
    if (::mkdirat(root->folder->get(), "WINDOWS", 0777) != 0 && errno != EEXIST) {
        error = "cannot make the folder " + root->hostFolder + "/WINDOWS for the settings: " + std::strerror(errno);
        return false;
    }
    return true;
}

bool isMountRoot(int fd) {
    struct statx extended {};
    // The mask tells whether the kernel reports this attribute at all; without it a clear bit
    // would prove nothing, and the comparison with the parent decides.
    if (statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS, &extended) == 0 &&
        (extended.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT))
        return (extended.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    struct stat self {
    }, parent{};
    if (fstat(fd, &self) != 0 || fstatat(fd, "..", &parent, 0) != 0) return false;
    // A mount shows as a change of device from the parent folder; the root of the tree is its own
    // parent, hence the equal inode.
    return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

}  // namespace

std::string configFilePath() { return userFolder("XDG_CONFIG_HOME", ".config") + "/tandrel/drives.conf"; }

std::string dataFolder() { return userFolder("XDG_DATA_HOME", ".local/share") + "/tandrel"; }

std::optional<DriveSpec> parseDriveFlag(std::string_view text, std::string& error) {
    return parseSpec(text, workingFolder(), error);
}

std::optional<DriveSpec> parseConfigLine(std::string_view line, const std::string& base, std::string& error) {
    // Callers tell a skipped line from a bad one by this text, so a message left from an earlier
    // line must not survive.
    error.clear();
    std::size_t first = line.find_first_not_of(" \t\r");
    std::size_t last = line.find_last_not_of(" \t\r");
    if (first == std::string_view::npos || line[first] == '#') return std::nullopt;
    return parseSpec(line.substr(first, last - first + 1), base, error);
}

bool configureDrives(const std::vector<DriveSpec>& flags, std::string& error) {
    std::vector<DriveSpec> specs;
    // The file is read before the table is cleared, so a bad line leaves the present mapping as it
    // was.
    if (!readConfigFile(specs, error)) return false;
    specs.insert(specs.end(), flags.begin(), flags.end());

    driveTable = {};
    ++generation;
    const std::string data = dataFolder();
    std::vector<DriveSpec> defaults = {{.letter = 'A', .folder = data + "/drive_a"},
                                       {.letter = 'B', .folder = data + "/drive_b"},
                                       {.letter = 'C', .folder = data + "/drive_c"},
                                       {.letter = 'Z', .folder = "/"}};
    for (const DriveSpec& spec : defaults) mapDrive(spec);
    for (const DriveSpec& spec : specs) mapDrive(spec);
    // This has to come before the look for C:\WINDOWS, since opening C: may already ask for a
    // medium.
    if (std::any_of(driveTable.begin(), driveTable.end(), [](const Drive& drive) { return drive.removableMedia; }))
        removable::start();
    // Folders are made just for defaults that are still in use; a folder named in the config file
    // or a flag is not created unless it equals the default.
    for (const DriveSpec& spec : defaults)
        if (spec.letter != 'Z' && driveFor(spec.letter)->folder == spec.folder && !makeFolders(spec.folder, error))
            return false;
    if (!ensureWindowsFolder(error)) return false;

    CurrentFolders& current = currentFolders();
    current = CurrentFolders{};
    // If no drive covers the working folder, or a name on the way does not fit a DOS path, the
    // program starts in C:\.
    std::optional<std::string> here = dosPathFor(workingFolder());
    if (here) {
        current.setDrive((*here)[0]);
        current.setFolder((*here)[0], *here);
    }
    return true;
}

void insertMedium(char letter, const std::string& hostFolder) {
    Drive* drive = driveFor(letter);
    if (!drive) return;
    ++generation;
    // Read before mapDrive overwrites the record: a letter that was mapped as fixed stays fixed,
    // and one not mapped until now becomes removable.
    bool wasRemovable = !drive->mapped || drive->removable;
    mapDrive({.letter = upperAscii(letter), .folder = absoluteHostPath(hostFolder, workingFolder())});
    // mapDrive has judged by the letter alone, which would make a former mountpoint drive D:
    // fixed.
    drive->removable = wasRemovable;
    currentFolders().resetFolder(letter);
}

void ejectMedium(char letter) {
    Drive* drive = driveFor(letter);
    if (!drive || !drive->mapped) return;
    ++generation;
    // The folder stays in the record; insertMedium clears the mark by mapping the letter anew.
    drive->ejected = true;
    currentFolders().resetFolder(letter);
}

std::uint64_t driveMapGeneration() { return generation; }

std::optional<std::string> dosPathFor(const std::string& hostPath) {
    std::string path = absoluteHostPath(hostPath, workingFolder());
    std::vector<std::string> candidates = {path};
    // The path is tried both as given and with links resolved, since a drive's folder may be known
    // by either form. For a path that does not exist realpath fails and just the given form is
    // left.
    if (char real[PATH_MAX]; realpath(path.c_str(), real) && path != real) candidates.emplace_back(real);

    char bestLetter = 0;
    std::string bestRest;
    std::size_t bestLength = 0;
    for (std::size_t i = 0; i < driveTable.size(); ++i) {
        const Drive& drive = driveTable[i];
        // A drive that looks for its medium has no folder of its own to compare with.
        if (!drive.mapped || drive.ejected || drive.removableMedia) continue;
        std::vector<std::string> folders = {drive.folder};
        if (char real[PATH_MAX]; realpath(drive.folder.c_str(), real) && drive.folder != real)
            folders.emplace_back(real);
        for (const std::string& folder : folders) {
            for (const std::string& candidate : candidates) {
                // The slash after the prefix keeps the folder "/home/al" from claiming
                // "/home/alice".
                bool inside = folder == "/" || candidate == folder ||
                              (candidate.compare(0, folder.size(), folder) == 0 && candidate[folder.size()] == '/');
                // The deepest folder wins: with C: at "/data/c" and Z: at "/", the path
                // "/data/c/WORK" becomes C:\WORK and not Z:\data\c\WORK. Between equal lengths the
                // earlier letter stays.
                if (inside && (bestLetter == 0 || folder.size() > bestLength)) {
                    bestLetter = static_cast<char>('A' + i);
                    bestLength = folder.size();
                    // For "/" nothing is cut off, so that what remains begins with a slash in both
                    // cases, as the walk below expects.
                    bestRest = candidate.substr(folder == "/" ? 0 : folder.size());
                }
            }
        }
    }
    if (!bestLetter) return std::nullopt;
    std::string dos = std::string(1, bestLetter) + ":\\";
    std::size_t start = 1;
    while (start < bestRest.size()) {
        std::size_t end = bestRest.find('/', start);
        if (end == std::string::npos) end = bestRest.size();
        std::string name = bestRest.substr(start, end - start);
        // One name that DOS cannot write, such as "a:b", leaves the whole path without a DOS form.
        if (!isCarriableName(name)) return std::nullopt;
        if (dos.back() != '\\') dos += '\\';
        dos += name;
        start = end + 1;
    }
    return dos;
}

bool isRemovable(char letter) {
    const Drive* drive = driveFor(letter);
    return drive && drive->mapped && drive->removable;
}

bool isRemovableMedium(char letter) {
    const Drive* drive = driveFor(letter);
    return drive && drive->mapped && drive->removableMedia;
}

namespace {

#ifndef STATX_MNT_ID_UNIQUE
// Older system headers lack the name. A kernel that does not know the bit leaves it out of the
// answer's mask, so asking for it does no harm.
#define STATX_MNT_ID_UNIQUE 0x00004000U
#endif

// The kernel's unique mount id where it has one: the short ids are handed out again once a mount
// is gone, so a medium mounted anew in the same place could take its predecessor's.
constexpr unsigned kIdentityMask = STATX_INO | STATX_MNT_ID | STATX_MNT_ID_UNIQUE;

std::optional<OpenFolder::Identity> identityIn(const struct statx& status) {
    // Without an inode number the answer cannot tell two folders apart, so it counts as none.
    if (!(status.stx_mask & STATX_INO)) return std::nullopt;
    OpenFolder::Identity identity{
        makedev(status.stx_dev_major, status.stx_dev_minor), status.stx_ino, 0,
        (status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (status.stx_attributes & STATX_ATTR_MOUNT_ROOT)};
    // A mount id of 0 stands for unknown, and the callers test for it.
    if (status.stx_mask & (STATX_MNT_ID | STATX_MNT_ID_UNIQUE)) identity.mountId = status.stx_mnt_id;
    return identity;
}

std::uint64_t mountIdFromFdInfo(int fd) {
    std::ifstream info("/proc/self/fdinfo/" + std::to_string(fd));
    // The line reads "mnt_id:" followed by a tab and the number; 7 is the length of the label, and
    // strtoull passes over the tab.
    for (std::string line; std::getline(info, line);)
        if (line.rfind("mnt_id:", 0) == 0) return std::strtoull(line.c_str() + 7, nullptr, 10);
    return 0;
}

}  // namespace

std::optional<OpenFolder::Identity> identityOf(int fd) {
    struct statx status {};
    std::optional<OpenFolder::Identity> identity;
    if (statx(fd, "", AT_EMPTY_PATH, kIdentityMask, &status) == 0) identity = identityIn(status);
    if (!identity) {
        struct stat plain {};
        if (::fstat(fd, &plain) != 0) return std::nullopt;
        // Device and inode from a plain fstat stand in when statx gives nothing usable; the mount
        // id then comes from /proc below.
        identity = OpenFolder::Identity{plain.st_dev, plain.st_ino, 0, false};
    }
    if (identity->mountId == 0) identity->mountId = mountIdFromFdInfo(fd);
    return identity;
}

std::optional<OpenFolder::Identity> identityAt(const std::string& path) {
    struct statx status {};
    // With no flags a final link is followed, just as the open in openDriveRoot does, so both look
    // at the same folder.
    if (statx(AT_FDCWD, path.c_str(), 0, kIdentityMask, &status) != 0) return std::nullopt;
    std::optional<OpenFolder::Identity> identity = identityIn(status);
    if (!identity || identity->mountId == 0) return std::nullopt;  // only a whole answer counts
    return identity;
}

std::optional<DriveRoot> openDriveRoot(char letter, DWORD& error) {
    const Drive* drive = driveFor(letter);
    if (!drive || !drive->mapped) {
        error = ERROR_INVALID_DRIVE;
        return std::nullopt;
    }
    // Set ahead for the refusals that follow: no medium, a failed open and a missing mount alike
    // read as a drive that is not ready.
    error = ERROR_NOT_READY;
    if (drive->ejected) return std::nullopt;
    char upper = upperAscii(letter);
    // A fixed folder is treated as a medium with zero for its numbers, which is why
    // stillHoldsMedium expects 0 there.
    std::optional<removable::Medium> medium =
        drive->removableMedia ? removable::medium(upper, drive->filter) : removable::Medium{drive->folder, 0, 0};
    if (!medium) return std::nullopt;
    Fd fd(::open(medium->folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // When nothing is mounted, the mountpoint folder can still be opened but shows the disk below
    // it; the mount test turns that into not ready.
    if (!fd || (drive->mountpoint && !isMountRoot(fd.get()))) return std::nullopt;
    // A medium pulled out unmounts before udisks2 says so: its folder then lies on another disk.
    struct stat status {};
    if (drive->removableMedia &&
        (::fstat(fd.get(), &status) != 0 || static_cast<std::uint64_t>(status.st_dev) != medium->device))
        return std::nullopt;
    error = ERROR_SUCCESS;
    return DriveRoot{share(std::move(fd)), DriveRef{upper, isReadOnlyDrive(upper), drive->removable}, medium->folder,
                     medium->claim};
}

// Compares the table and the current medium with what was opened, without opening the folder
// again. A fixed drive matches by its folder text, a removable one by claim, folder and device
// together.
bool stillHoldsMedium(const DriveRoot& root) {
    const Drive* drive = driveFor(root.drive.letter);
    if (!drive || !drive->mapped || drive->ejected) return false;
    if (!drive->removableMedia) return drive->folder == root.hostFolder && root.medium == 0;
    std::optional<removable::Medium> medium = removable::medium(root.drive.letter, drive->filter);
    const std::optional<OpenFolder::Identity>& opened = root.folder->identity();
    return medium && opened && medium->claim == root.medium && medium->folder == root.hostFolder &&
           static_cast<std::uint64_t>(opened->device) == medium->device;
}

DWORD checkSameMedium(const DriveRoot& root) {
    // The usual answer with one look: the same medium, and its folder still leads to the very
    // folder, on the very mount, that was opened.
    if (stillHoldsMedium(root) && root.folder->identity() && identityAt(root.hostFolder) == root.folder->identity())
        return ERROR_SUCCESS;
    // The quick look can fail for want of a full identity, not just through a change, so the drive
    // is opened afresh before a verdict.
    DWORD error = ERROR_SUCCESS;
    std::optional<DriveRoot> now = openDriveRoot(root.drive.letter, error);
    if (!now) return ERROR_NOT_READY;
    // A new claim means another medium even if it is mounted at the same path.
    if (now->medium != root.medium) return ERROR_MEDIA_CHANGED;
    // Without an identity on the old root sameness cannot be shown, and the answer is that the
    // medium changed.
    if (!root.folder->identity() || now->folder->identity() != root.folder->identity()) return ERROR_MEDIA_CHANGED;
    return ERROR_SUCCESS;
}

}  // namespace host
