// Files on DOS paths: every call takes the drive map's one road (host::lookup) and sets a DOS
// error on failure. No call ever prompts; an empty drive fails at once.
#include <cerrno>

#include "platform/host/dos_attributes.h"
#include "platform/host/dos_error.h"
#include "platform/host/entry.h"
#include "platform/host/file_ops.h"
#include "platform/host/removable_drive.h"
#include "platform/win32/files/files.h"
#include "platform/win32/winbase.h"

using win32::failWith;
using win32::succeedOrFail;

namespace {

thread_local DWORD lastError = ERROR_SUCCESS;
UINT errorMode = 0;

template <class Operation>
BOOL onEntry(LPCSTR path, Operation operation) {
    if (!path) return failWith(ERROR_INVALID_PARAMETER);
    DWORD error = ERROR_SUCCESS;
    std::optional<host::Entry> entry = host::lookup(path, error);
    return entry ? succeedOrFail(operation(*entry)) : failWith(error);
}

}  // namespace

DWORD GetLastError() { return lastError; }

void SetLastError(DWORD error) { lastError = error; }

UINT SetErrorMode(UINT mode) {
    UINT previous = errorMode;
    errorMode = mode;
    return previous;
}

BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES) {
    return onEntry(path, [](const host::Entry& entry) { return host::createFolder(entry); });
}

BOOL RemoveDirectoryA(LPCSTR path) {
    return onEntry(path, [](const host::Entry& entry) { return host::removeFolder(entry); });
}

BOOL DeleteFileA(LPCSTR path) {
    return onEntry(path, [](const host::Entry& entry) { return host::removeFile(entry); });
}

BOOL CopyFileA(LPCSTR existing, LPCSTR destination, BOOL failIfExists) {
    if (!existing || !destination) return failWith(ERROR_INVALID_PARAMETER);
    DWORD error = ERROR_SUCCESS;
    std::optional<host::Entry> source = host::lookup(existing, error);
    if (!source) return failWith(error);
    std::optional<host::Entry> target = host::lookup(destination, error);
    if (!target) return failWith(error);
    return succeedOrFail(host::copyFile(*source, *target, failIfExists != FALSE));
}

DWORD GetFileAttributesA(LPCSTR path) {
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    // A bare drive ("a:") is asked about its medium: it reads as the drive's root. A drive of
    // removable media that has just let its medium go has none at this first look.
    std::string text = path;
    if (text.size() == 2 && text[1] == ':') {
        if (host::isRemovableMedium(text[0]) && host::removable::takeLetGoNotice(text[0])) {
            SetLastError(ERROR_NOT_READY);
            return INVALID_FILE_ATTRIBUTES;
        }
        text += '\\';
    }
    DWORD error = ERROR_SUCCESS;
    std::optional<host::Entry> entry = host::lookup(text, error);
    struct stat status {};
    if (entry && !host::statEntry(*entry, status)) error = host::dosErrorFromErrno(errno);
    else if (entry) return host::attributesAt(entry->folder->get(), entry->name, status);
    SetLastError(error);
    return INVALID_FILE_ATTRIBUTES;
}

BOOL SetFileAttributesA(LPCSTR path, DWORD attributes) {
    if (attributes == INVALID_FILE_ATTRIBUTES) return failWith(ERROR_INVALID_PARAMETER);
    return onEntry(path, [attributes](const host::Entry& entry) { return host::setAttributes(entry, attributes); });
}
