// The drive map: DOS drive letters on host folders, media presence, and the process's current
// drive. Set up once at start (flags, config file, defaults); media change through the
// desktop boundary's Media interface.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/dos_codes.h"
#include "platform/host/fd.h"
#include "platform/host/udisks_media.h"

namespace host {

struct DriveSpec {
    char letter = 0;               // 'A'..'Z'
    std::string folder;            // absolute host folder
    bool mountpoint = false;       // holds a medium only while the folder is a mount point
    bool removableMedia = false;   // no folder: the user medium claimed through udisks2
    udisks::MediaFilter filter{};  // which media a removableMedia drive takes
};

// One `--drive` value: "X=PATH", "X=PATH,mountpoint", or "X=removable" with any of the options
// ",label=NAME", ",minsize=SIZE", ",maxsize=SIZE" (SIZE as 512M or 64G). A relative PATH is made
// absolute.
std::optional<DriveSpec> parseDriveFlag(std::string_view text, std::string& error);

// One line of the config file, a relative PATH taken from base: a spec, or nullopt with an
// empty error for a blank or comment line, or nullopt with why.
std::optional<DriveSpec> parseConfigLine(std::string_view line, const std::string& base, std::string& error);

// Where the config file lives: $XDG_CONFIG_HOME (or ~/.config) + "/tandrel/drives.conf".
std::string configFilePath();
// Where the default drive folders live: $XDG_DATA_HOME (or ~/.local/share) + "/tandrel".
std::string dataFolder();

// Defaults, then the config file, then `flags` (later wins). Creates the default folders and
// C:\WINDOWS, and makes the host's working folder the current DOS folder when a drive holds it.
bool configureDrives(const std::vector<DriveSpec>& flags, std::string& error);

// Why a host folder given as text cannot be taken as written: empty, or holding a NUL byte, where
// every host call would cut it and so reach a shorter path, a folder that holds the one meant.
// Empty when it can be taken.
std::string folderTextFault(std::string_view folder);

void insertMedium(char drive, const std::string& hostFolder);
void ejectMedium(char drive);

// Changes with every configure, insert and eject; what was resolved under an older map is void.
std::uint64_t driveMapGeneration();

// The DOS path of a host file through the most specific drive; nullopt when no drive reaches it
// or a name on the way cannot be carried by a DOS path.
std::optional<std::string> dosPathFor(const std::string& hostPath);

bool isRemovable(char drive);
// The drive takes its media through udisks2 (and can leave them safe to pull).
bool isRemovableMedium(char drive);

// Which file an open file or a path is, and the mount it lies on (statx, else /proc/self/fdinfo
// for an open file). A path's answer has a mount id or is none.
std::optional<OpenFolder::Identity> identityOf(int fd);
std::optional<OpenFolder::Identity> identityAt(const std::string& path);

// What an entry needs to know of its drive.
struct DriveRef {
    char letter = 0;
    bool readOnly = false;
    bool removable = false;
};

// The root folder of a drive that holds a medium, checked afresh on every call.
// Errors: ERROR_INVALID_DRIVE (unmapped), ERROR_NOT_READY (no medium).
struct DriveRoot {
    SharedFd folder;
    DriveRef drive;
    std::string hostFolder;
    std::uint64_t medium = 0;  // a removable-media drive's claim on the medium it held then
};
std::optional<DriveRoot> openDriveRoot(char letter, DWORD& error);

// Whether the drive is mapped as it was and holds the medium `root` was opened on at the same
// host folder, without looking at that folder.
bool stillHoldsMedium(const DriveRoot& root);

// Whether the drive still holds the medium `root` was opened on (the same folder on the same
// mount): ERROR_SUCCESS, ERROR_MEDIA_CHANGED for another medium, ERROR_NOT_READY for none.
DWORD checkSameMedium(const DriveRoot& root);

}  // namespace host
