// What udisks2 tells of block devices and drives, and the rules that pick the media a removable
// drive may take: pure functions of that state, with no bus in them.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace host::udisks {

// One block device object, with what its Block, Filesystem and Loop interfaces say.
struct BlockDevice {
    bool hasFilesystem = false;
    bool hasLoop = false;
    std::string device;  // /dev/sdb1
    std::uint64_t deviceNumber = 0;
    std::uint64_t size = 0;
    std::string idUsage, idLabel, idUuid;
    bool hintSystem = true;  // udisks2 says otherwise for user media
    bool hintIgnore = false;
    std::string drive = "/";  // the Drive object, "/" for none
    std::vector<std::string> mountPoints;
};

// A Drive object.
struct DriveFacts {
    bool canPowerOff = false;
    bool ejectable = false;
};

// udisks2's objects by their paths.
struct State {
    std::map<std::string, BlockDevice> blocks;
    std::map<std::string, DriveFacts> drives;
};

// Limits a drive line sets on the media it takes ("label=", "minsize=", "maxsize=").
struct MediaFilter {
    std::string label;  // compared without regard to case; empty takes any
    std::uint64_t minSize = 0;
    std::uint64_t maxSize = std::numeric_limits<std::uint64_t>::max();

    bool operator==(const MediaFilter&) const = default;
};

// The device numbers (makedev form, as udisks2 reports them) holding the system's own mounts.
using SystemDevices = std::set<std::uint64_t>;
SystemDevices systemDevices();

// Why udisks2's device is no user medium, or nullopt when it is one: a usable file system, not
// marked for the system or to be ignored, not on the system disk, mounted (if at all) only where
// media are mounted (/media, /run/media, /mnt).
std::optional<std::string> refusal(const State& state, const std::string& object, const SystemDevices& system);

bool accepts(const MediaFilter& filter, const BlockDevice& block);

// "123", "64K", "16M", "2G", "1T" (powers of 1024); nullopt for anything else.
std::optional<std::uint64_t> parseSize(std::string_view text);

// What leaves an unmounted medium safe to pull, in the order tried.
enum class Release { LoopDelete, PowerOff, Eject };
std::vector<Release> releasesFor(const State& state, const std::string& object);

// A mount point as udisks2 sends it: bytes, maybe ending in a zero.
std::string pathFromBytes(const void* bytes, std::size_t size);

}  // namespace host::udisks
