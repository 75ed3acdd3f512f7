// The DOS attributes R, H, S and A of host files. On FAT they are the file system's own field;
// on other file systems H, S and A live in an extended attribute and R is the owner's write
// bit; where neither is there, a leading dot means hidden and every file is archive.
#pragma once

#include <string_view>

#include <sys/stat.h>

#include "platform/host/dos_codes.h"
#include "platform/host/fd.h"

namespace host {

// The attribute bits a copy carries along.
constexpr DWORD kCarriedAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

bool isFatFileSystem(int fd);
bool isFatFileSystem(const OpenFolder& folder);
// Whether a file held open in `folder` lies on FAT: on the folder's device it is the folder's
// file system, asked once; only a file mounted there on its own is asked for itself.
bool isFatFileSystem(const OpenFolder& folder, int fd, const struct stat& status);

// The attributes of a file held open; `name` is its name in its folder, `onFat` where it lies.
DWORD attributesOfOpen(int fd, const struct stat& status, std::string_view name, bool onFat);
// The attributes of an entry of a folder, a final link not followed.
DWORD attributesAt(int folderFd, std::string_view name, const struct stat& status);

// Gives a file held open the carried bits of `attributes`, as it will be named `name`. On FAT
// that is its attribute field (read-only included); elsewhere the extended attribute, written
// only when the bits differ from what the name and mode already say. A file system that can
// hold none of them is no failure.
DWORD applyAttributes(int fd, DWORD attributes, std::string_view name);
// The same for a new regular file off FAT, which has no extended attribute yet and whose mode
// is `mode`: nothing is written when the name and the mode already say it all.
DWORD keepAttributesOfNewFile(int fd, DWORD attributes, mode_t mode, std::string_view name);

}  // namespace host
