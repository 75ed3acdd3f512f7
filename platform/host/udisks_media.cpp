/*
 * Judges, from a State and without changing it, whether a block device may serve as a removable
 * medium and how it can be let go. refusal() gives the first reason against a device, weighing it
 * both by its own properties and by the other devices on its drive; systemDevices() gathers the
 * device numbers it compares with. accepts() applies a drive's own limits, and releasesFor() turns
 * the recorded abilities into an ordered list.
 */
#include "platform/host/udisks_media.h"

#include <cctype>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace host::udisks {

namespace {

bool isBelow(const std::string& path, std::string_view folder) {
    // The slash after the folder's name is required: "/media/stick" lies below "/media", but
    // "/media" itself and "/mediafiles" do not.
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

bool isMediaMountPoint(const std::string& path) {
    return isBelow(path, "/media") || isBelow(path, "/run/media") || isBelow(path, "/mnt");
}

bool sameTextIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

SystemDevices systemDevices() {
    SystemDevices devices;
    for (const char* folder : {"/", "/boot", "/boot/efi", "/home", "/usr", "/var", "/opt", "/srv"}) {
        struct stat status {};
        // A folder that does not exist is left out. Folders sharing one file system give the same
        // number, which the set keeps once.
        if (::stat(folder, &status) == 0) devices.insert(makedev(major(status.st_dev), minor(status.st_dev)));
    }
    return devices;
}

std::optional<std::string> refusal(const State& state, const std::string& object, const SystemDevices& system) {
    auto found = state.blocks.find(object);
    if (found == state.blocks.end()) return "udisks2 does not know it";
    const BlockDevice& block = found->second;
    if (!block.hasFilesystem || block.idUsage != "filesystem") return "it holds no file system";
    if (block.hintSystem) return "udisks2 marks it as a system device";
    if (block.hintIgnore) return "udisks2 marks it to be ignored";
    // All devices are searched, because a neighbour can rule this one out: with one partition
    // mounted at "/", an unmounted partition of the same drive is refused too.
    for (const auto& [path, other] : state.blocks) {
        bool holdsSystem = system.count(other.deviceNumber) != 0;
        // One mount point outside the media folders, such as "/data", is enough, even when the
        // device number is not in the set.
        for (const std::string& point : other.mountPoints) holdsSystem = holdsSystem || !isMediaMountPoint(point);
        if (!holdsSystem) continue;
        if (path == object) return "the system mounts it";
        // "/" means no drive, so two devices without one must not count as sharing a disk.
        if (block.drive != "/" && other.drive == block.drive) return "it lies on the system disk";
    }
    return std::nullopt;
}

bool accepts(const MediaFilter& filter, const BlockDevice& block) {
    if (!filter.label.empty() && !sameTextIgnoringCase(filter.label, block.idLabel)) return false;
    return block.size >= filter.minSize && block.size <= filter.maxSize;
}

std::optional<std::uint64_t> parseSize(std::string_view text) {
    std::uint64_t value = 0;
    std::size_t i = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        // Stops before the next step could wrap, reckoning with 9 as the digit to come.
        if (value > (std::numeric_limits<std::uint64_t>::max() - 9) / 10) return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
    }
    // At least one digit and at most one character after the digits: "M" and "16MB" both fail
    // here.
    if (i == 0 || text.size() - i > 1) return std::nullopt;
    int shift = 0;
    if (i < text.size()) {
        switch (std::toupper(static_cast<unsigned char>(text[i]))) {
        case 'K': shift = 10; break;
        case 'M': shift = 20; break;
        case 'G': shift = 30; break;
        case 'T': shift = 40; break;
        default: return std::nullopt;
        }
    }
    // Refuses a size whose high bits the shift would lose. "16M" passes and becomes 16 << 20 =
    // 16777216.
    if (shift && value > (std::numeric_limits<std::uint64_t>::max() >> shift)) return std::nullopt;
    return value << shift;
}

std::vector<Release> releasesFor(const State& state, const std::string& object) {
    std::vector<Release> releases;
    auto block = state.blocks.find(object);
    if (block == state.blocks.end()) return releases;
    if (block->second.hasLoop) releases.push_back(Release::LoopDelete);
    auto drive = state.drives.find(block->second.drive);
    if (drive != state.drives.end()) {
        if (drive->second.canPowerOff) releases.push_back(Release::PowerOff);
        if (drive->second.ejectable) releases.push_back(Release::Eject);
    }
    return releases;
}

std::string pathFromBytes(const void* bytes, std::size_t size) {
    std::string path(static_cast<const char*>(bytes), size);
    while (!path.empty() && path.back() == '\0') path.pop_back();
    return path;
}

}  // namespace host::udisks
