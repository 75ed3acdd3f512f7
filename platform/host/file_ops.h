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
DWORD removeFolder(const Entry& entry);
// A link is removed as a link; its target is never touched.
DWORD removeFile(const Entry& entry);
// Only FILE_ATTRIBUTE_READONLY has a host form (the owner write bit); others are accepted.
DWORD setAttributes(const Entry& entry, DWORD attributes);

// Small text files (the profile): read whole; replaced whole by replaceFile (durable_write.h).
std::optional<std::string> readFile(const Entry& entry, DWORD& error);

}  // namespace host
