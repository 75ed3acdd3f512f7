// What the platform's file calls do to one entry, with its rules enforced here, even for root:
// a read-only file is neither deleted nor replaced, a folder goes only when empty, and nothing
// on a read-only drive (Z:) changes. Each returns ERROR_SUCCESS or the DOS error.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <sys/stat.h>

#include "platform/host/durable_write.h"
#include "platform/host/entry.h"

namespace host {

// Directory; read-only = no owner write bit; hidden = leading dot; a file is archive.
DWORD attributesOf(const struct stat& status, std::string_view name);

DWORD createFolder(const Entry& entry);
// Gives a folder the access and last-write times of another entry (a link's own times are
// taken); a folder's times are set once everything inside it is written.
DWORD copyFolderTimes(const Entry& source, const Entry& folder);
DWORD removeFolder(const Entry& entry);
// A link is removed as a link; its target is never touched. A read-only file is refused unless
// `clearingReadOnly`: it then goes as if its read-only attribute had been cleared just before,
// with no change made to the file itself (unlinking needs no write bit on it), so another name
// of it, a hard link outside, keeps its mode.
DWORD removeFile(const Entry& entry, bool clearingReadOnly = false);
// Only FILE_ATTRIBUTE_READONLY has a host form (the owner write bit); others are accepted. The
// mode is changed through a descriptor of the entry opened without following a link.
DWORD setAttributes(const Entry& entry, DWORD attributes);

// Small text files (the profile): read whole; replaced whole by replaceFile (durable_write.h).
std::optional<std::string> readFile(const Entry& entry, DWORD& error);

}  // namespace host
