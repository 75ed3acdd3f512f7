#include "platform/host/removable_drive.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/desktop/diagnostic.h"
#include "platform/host/fd.h"
#include "platform/host/udisks_client.h"

namespace host::removable {

namespace {

struct Claim {
    std::uint64_t id = 0;
    char letter = 0;
    std::string object;
    Fd lock;
    std::string folder;  // where it is mounted, once known
    // Left safe to pull, or unusable: the drive holds it no more, and while it stays in, neither
    // this drive nor another process takes it again.
    bool spent = false;
};

std::list<Claim> claims;
std::uint64_t lastClaim = 0;
std::array<bool, 26> letGo{};
udisks::SystemDevices systemDevices;

char upper(char letter) { return letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter; }

Claim* heldBy(char letter) {
    auto held = std::find_if(claims.begin(), claims.end(),
                             [&](const Claim& claim) { return claim.letter == upper(letter) && !claim.spent; });
    return held == claims.end() ? nullptr : &*held;
}

Claim* claimWithId(char letter, std::uint64_t id) {
    auto found = std::find_if(claims.begin(), claims.end(),
                              [&](const Claim& claim) { return claim.letter == upper(letter) && claim.id == id; });
    return found == claims.end() ? nullptr : &*found;
}

bool isClaimedHere(const std::string& object) {
    return std::any_of(claims.begin(), claims.end(), [&](const Claim& claim) { return claim.object == object; });
}

// A medium that left (or lost its file system) frees its claim.
void dropDepartedClaims(const udisks::State& state) {
    claims.remove_if([&](const Claim& claim) {
        auto block = state.blocks.find(claim.object);
        return block == state.blocks.end() || !block->second.hasFilesystem;
    });
}

std::string lockPath(const udisks::BlockDevice& block) {
    const auto number = static_cast<dev_t>(block.deviceNumber);
    return lockFolder() + "/tandrel-medium-" + std::to_string(major(number)) + "-" + std::to_string(minor(number)) +
           ".lock";
}

// A lock file another user made is opened as it is: creating over it in a sticky folder could
// be refused (protected_regular).
Fd openLockFile(const std::string& path) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        Fd lock(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (lock || errno != ENOENT) return lock;
        lock = Fd(::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        if (lock || errno != EEXIST) return lock;
    }
    return Fd();
}

// The first user medium the filter takes that no drive of any process holds, locked for this one.
Claim* takeMedium(char letter, const udisks::State& state, const udisks::MediaFilter& filter) {
    for (const auto& [object, block] : state.blocks) {
        if (isClaimedHere(object) || udisks::refusal(state, object, systemDevices) || !udisks::accepts(filter, block))
            continue;
        Fd lock = openLockFile(lockPath(block));
        if (!lock || ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) continue;
        claims.push_back(Claim{++lastClaim, upper(letter), object, std::move(lock), {}, false});
        return &claims.back();
    }
    return nullptr;
}

bool isMountedAt(const udisks::BlockDevice& block, const std::string& folder) {
    return std::find(block.mountPoints.begin(), block.mountPoints.end(), folder) != block.mountPoints.end();
}

// The client with the signals taken in and departed media let go; nullptr without udisks2.
udisks::Client* currentClient() {
    udisks::Client* client = udisks::Client::instance();
    if (client) {
        client->update();
        dropDepartedClaims(client->state());
    }
    return client;
}

}  // namespace

std::string lockFolder() {
    const char* folder = std::getenv("TANDREL_LOCK_DIR");
    if (folder && *folder == '/') return folder;
    // Where /run/lock is kept for root alone, every user can still meet in /tmp.
    return ::access("/run/lock", W_OK) == 0 ? "/run/lock" : "/tmp";
}

void start() {
    claims.clear();
    letGo = {};
    systemDevices = udisks::systemDevices();
    udisks::Client::instance();
}

std::optional<Medium> medium(char letter, const udisks::MediaFilter& filter) {
    udisks::Client* client = currentClient();
    if (!client) return std::nullopt;
    const udisks::State& state = client->state();
    Claim* claim = heldBy(letter);
    if (!claim) claim = takeMedium(letter, state, filter);
    if (!claim) return std::nullopt;
    const udisks::BlockDevice& block = state.blocks.at(claim->object);
    if (claim->folder.empty() || !isMountedAt(block, claim->folder)) {
        // Mounted already (by the desktop, or by us before the signal came): used where it is.
        if (!block.mountPoints.empty()) {
            claim->folder = block.mountPoints.front();
        } else {
            std::string error;
            std::optional<std::string> point = client->mount(claim->object, error);
            if (!point) {
                // Tried once: a medium that cannot be mounted is not asked again at every look.
                std::fprintf(stderr, "tandrel: cannot mount %s: %s\n", desktop::oneLine(block.device).c_str(),
                             desktop::oneLine(error).c_str());
                claim->spent = true;
                return std::nullopt;
            }
            claim->folder = *point;
        }
    }
    return Medium{claim->folder, claim->id, block.deviceNumber};
}

DWORD dismount(char letter, std::uint64_t id) {
    udisks::Client* client = currentClient();
    Claim* claim = client ? claimWithId(letter, id) : nullptr;
    if (!claim || claim->spent || claim->folder.empty()) return ERROR_NOT_READY;
    Fd folder(::open(claim->folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder && ::syncfs(folder.get()) != 0) return ERROR_WRITE_FAULT;
    folder.reset();
    std::string error;
    if (!client->unmount(claim->object, error)) {
        client->update();
        auto block = client->state().blocks.find(claim->object);
        if (block != client->state().blocks.end() && !block->second.mountPoints.empty()) return ERROR_BUSY;
    }
    claim->spent = true;
    claim->folder.clear();
    letGo[static_cast<std::size_t>(claim->letter - 'A')] = true;
    return ERROR_SUCCESS;
}

bool takeLetGoNotice(char letter) {
    const char drive = upper(letter);
    if (drive < 'A' || drive > 'Z') return false;
    return std::exchange(letGo[static_cast<std::size_t>(drive - 'A')], false);
}

DWORD eject(char letter, std::uint64_t id) {
    udisks::Client* client = currentClient();
    Claim* claim = client ? claimWithId(letter, id) : nullptr;
    if (!claim || !claim->spent) return ERROR_NOT_READY;
    const std::vector<udisks::Release> releases = udisks::releasesFor(client->state(), claim->object);
    if (releases.empty()) return ERROR_NOT_SUPPORTED;
    for (udisks::Release how : releases) {
        std::string error;
        if (client->release(claim->object, how, error)) return ERROR_SUCCESS;
    }
    return ERROR_GEN_FAILURE;
}

}  // namespace host::removable
