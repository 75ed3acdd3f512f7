// Drives bound to removable media through udisks2 ("--drive X=removable"). Such a drive holds a
// medium while a user medium that udisks2 reports is present and claimed by this process. The
// claim is a lock on a file of our own, so several processes each take a different medium; the
// medium is mounted through udisks2 when first used, and left safe to pull on request.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/host/dos_codes.h"
#include "platform/host/udisks_media.h"

namespace host::removable {

// Connects to udisks2 once (saying once what is missing) and lets go of every claim.
void start();

struct Medium {
    std::string folder;        // where it is mounted
    std::uint64_t claim = 0;   // which claim: a medium taken later has another
    std::uint64_t device = 0;  // its device number: the folder, once opened, must lie on it
};

// The medium the drive holds, claiming and mounting one when it has none; nullopt when it holds
// none. Answered from the signals taken in so far, with no round trip unless a medium must be
// mounted.
std::optional<Medium> medium(char letter, const udisks::MediaFilter& filter);

// Unmounts the claimed medium (written data reaches it first); from then on the drive holds it
// no more. ERROR_SUCCESS, ERROR_NOT_READY (that medium is gone), ERROR_WRITE_FAULT or ERROR_BUSY.
DWORD dismount(char letter, std::uint64_t claim);
// Detaches, powers off or ejects the medium dismount left; ERROR_NOT_SUPPORTED when none of
// those can be done (the medium is unmounted and safe to pull all the same).
DWORD eject(char letter, std::uint64_t claim);

// Whether the drive has let a medium go (dismount) since this was last asked. A look at the
// drive's medium alone (is there one?) then answers "none" once without taking another: a wait
// for the written medium to go ends at once, before another medium in another port is taken.
bool takeLetGoNotice(char letter);

// Where the claim locks are kept: $TANDREL_LOCK_DIR, else /run/lock (or /tmp where only root
// may write in /run/lock).
std::string lockFolder();

}  // namespace host::removable
