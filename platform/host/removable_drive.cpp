#include "platform/host/removable_drive.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/host/fd.h"
#include "platform/host/udisks_client.h"

namespace host::removable {

namespace {

struct Claim {
    std::uint64_t id = 0;
    std::string object;
    Fd lock;
    std::string folder;        // where it is mounted, once known
    bool dismounted = false;   // left safe to pull: held no more, but not taken again while it stays
};

std::array<std::optional<Claim>, 26> claims;
std::uint64_t lastClaim = 0;
udisks::SystemDevices systemDevices;

std::optional<Claim>& claimOf(char letter)
{
    const char upper = letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
    return claims[static_cast<std::size_t>(upper - 'A')];
}

bool isClaimedHere(const std::string& object)
{
    return std::any_of(claims.begin(), claims.end(),
                       [&](const std::optional<Claim>& claim) { return claim && claim->object == object; });
}

// A medium that left (or lost its file system) frees its claim.
void dropDepartedClaims(const udisks::State& state)
{
    for (std::optional<Claim>& claim : claims) {
        if (!claim)
            continue;
        auto block = state.blocks.find(claim->object);
        if (block == state.blocks.end() || !block->second.hasFilesystem)
            claim.reset();
    }
}

std::string lockPath(const udisks::BlockDevice& block)
{
    const auto number = static_cast<dev_t>(block.deviceNumber);
    return lockFolder() + "/tandrel-medium-" + std::to_string(major(number)) + "-" + std::to_string(minor(number)) +
           ".lock";
}

// The first user medium the filter takes that no drive of any process holds, locked for this one.
std::optional<Claim> takeMedium(const udisks::State& state, const udisks::MediaFilter& filter)
{
    for (const auto& [object, block] : state.blocks) {
        if (isClaimedHere(object) || udisks::refusal(state, object, systemDevices) || !udisks::accepts(filter, block))
            continue;
        Fd lock(::open(lockPath(block).c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644));
        if (!lock || ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        return Claim{++lastClaim, object, std::move(lock), {}, false};
    }
    return std::nullopt;
}

bool isMountedAt(const udisks::BlockDevice& block, const std::string& folder)
{
    return std::find(block.mountPoints.begin(), block.mountPoints.end(), folder) != block.mountPoints.end();
}

}  // namespace

std::string lockFolder()
{
    const char* folder = std::getenv("TANDREL_LOCK_DIR");
    return folder && *folder == '/' ? folder : "/run/lock";
}

void start()
{
    for (std::optional<Claim>& claim : claims)
        claim.reset();
    systemDevices = udisks::systemDevices();
    udisks::Client::instance();
}

std::optional<Medium> medium(char letter, const udisks::MediaFilter& filter)
{
    udisks::Client* client = udisks::Client::instance();
    if (!client)
        return std::nullopt;
    client->update();
    const udisks::State& state = client->state();
    dropDepartedClaims(state);
    std::optional<Claim>& claim = claimOf(letter);
    if (!claim)
        claim = takeMedium(state, filter);
    if (!claim || claim->dismounted)
        return std::nullopt;
    const udisks::BlockDevice& block = state.blocks.at(claim->object);
    if (claim->folder.empty() || !isMountedAt(block, claim->folder)) {
        // Mounted already (by the desktop, or by us before the signal came): used where it is.
        if (!block.mountPoints.empty()) {
            claim->folder = block.mountPoints.front();
        } else {
            std::string error;
            std::optional<std::string> point = client->mount(claim->object, error);
            if (!point)
                return std::nullopt;
            claim->folder = *point;
        }
    }
    return Medium{claim->folder, claim->id};
}

DWORD dismount(char letter, std::uint64_t id)
{
    udisks::Client* client = udisks::Client::instance();
    if (client)
        client->update();
    if (client)
        dropDepartedClaims(client->state());
    std::optional<Claim>& claim = claimOf(letter);
    if (!client || !claim || claim->id != id || claim->dismounted || claim->folder.empty())
        return ERROR_NOT_READY;
    Fd folder(::open(claim->folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder && ::syncfs(folder.get()) != 0)
        return ERROR_WRITE_FAULT;
    folder.reset();
    std::string error;
    if (!client->unmount(claim->object, error)) {
        client->update();
        auto block = client->state().blocks.find(claim->object);
        if (block != client->state().blocks.end() && !block->second.mountPoints.empty())
            return ERROR_BUSY;
    }
    claim->dismounted = true;
    claim->folder.clear();
    return ERROR_SUCCESS;
}

DWORD eject(char letter, std::uint64_t id)
{
    udisks::Client* client = udisks::Client::instance();
    std::optional<Claim>& claim = claimOf(letter);
    if (!client || !claim || claim->id != id || !claim->dismounted)
        return ERROR_NOT_READY;
    const std::vector<udisks::Release> releases = udisks::releasesFor(client->state(), claim->object);
    if (releases.empty())
        return ERROR_NOT_SUPPORTED;
    for (udisks::Release how : releases) {
        std::string error;
        if (client->release(claim->object, how, error))
            return ERROR_SUCCESS;
    }
    return ERROR_GEN_FAILURE;
}

}  // namespace host::removable
