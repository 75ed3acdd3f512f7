// Copies and whole-file replacements that never leave a half-written file under the final
// name, and the flush that puts them on a removable drive's medium.
#pragma once

#include <string_view>

#include <sys/stat.h>

#include "platform/host/entry.h"

namespace host {

// Copies a regular file (a link is refused), keeping its mode and last-write time. The data
// goes to a temporary name beside the destination, renamed over it only once all of it is
// written and closed; any failure leaves nothing under the destination's name. Copies onto a
// removable drive reach its medium with the drive's flush (flushMedium), once for a whole disk;
// the first read back of a file this process wrote onto one drops its cached pages first, so the
// medium itself is read; what the cache holds after that came from the medium.
DWORD copyFile(const Entry& source, const Entry& destination, bool failIfExists);

// Flushes everything written to a removable drive's medium since `root` was opened; the first
// error is final. A fixed drive needs no flush.
DWORD flushMedium(const DriveRoot& root);

// A small text file (the profile) replaced whole the same safe way as a copy.
DWORD replaceFile(const Entry& entry, std::string_view contents);

// This process removed a file: it no longer needs reading back from its medium.
void forgetWrittenFile(const struct stat& removed);

}  // namespace host
