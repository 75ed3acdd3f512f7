// Copies and whole-file replacements that never leave a half-written file under the final
// name, the writes of whole disks, and the flush that puts them on a removable drive's medium.
#pragma once

#include <string>
#include <string_view>

#include <sys/stat.h>

#include "platform/host/entry.h"

namespace host {

// Copies a regular file (a link is refused), keeping its mode, DOS attributes and last-write
// time. The data goes to a temporary name beside the destination, renamed over it only once all
// of it is written and closed; any failure leaves nothing under the destination's name. A copy
// is whole only when exactly the size seen at open was read and the source's size and
// last-write time are unchanged at the end. A replacement that finds no room for the old and
// the new file at once removes the old one and writes again. A file that this same write put
// on a medium (see beginMediumWrite) is not replaced: on a target that does not tell case apart
// it is a name differing only in case. Copies onto a removable drive reach its medium with the
// drive's flush (flushMedium), once for a whole disk; reading back a file this process wrote
// onto one drops its cached pages first, so the medium itself is read; a file of an earlier
// write needs that once, as what the cache holds after it came from the medium.
DWORD copyFile(const Entry& source, const Entry& destination, bool failIfExists);
// The same copy, read from the medium itself and compared with `master` while it is read:
// `same` is false when a master file exists and the bytes or the size differ.
DWORD copyComparing(const Entry& source, const Entry& destination, const Entry& master, bool& same);

// A write of a whole disk begins or ends on the drive's medium.
void beginMediumWrite(const DriveRoot& root);
void endMediumWrite(const DriveRoot& root);

// The temporary names this program writes under. Walks never yield them; a stale one (no
// writer holds it any more) is removed before the next write into its folder.
bool isOwnTemporaryName(std::string_view name);
bool removeIfStaleTemporary(int folderFd, const std::string& name);
// A folder this process has just made in `parent` holds none, so its first write need not look.
void noteFolderMade(const OpenFolder& parent, const std::string& name);

// Flushes everything written to a removable drive's medium since `root` was opened; the first
// error is final. A fixed drive needs no flush.
DWORD flushMedium(const DriveRoot& root);

// A small text file (the profile) replaced whole the same safe way as a copy.
DWORD replaceFile(const Entry& entry, std::string_view contents);

// This process removed or replaced a file: it no longer needs reading back from its medium.
void forgetWrittenFile(const struct stat& gone);

}  // namespace host
