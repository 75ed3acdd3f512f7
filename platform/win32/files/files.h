// Files and volumes: the file, search, path, profile, volume and string calls of winbase.h go
// to the host's one road from a DOS path. Shared by them: failing with an error code, and
// handing a text back through a caller's buffer the way the platform's calls do; and the
// emptying guard the path kit asks, which the platform itself has no call for.
#pragma once

#include <string>

#include "platform/win32/winbase.h"

namespace win32 {

inline BOOL failWith(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Success (ERROR_SUCCESS) or the failure's code, as a BOOL with the last error set.
inline BOOL succeedOrFail(DWORD error) { return error == ERROR_SUCCESS ? TRUE : failWith(error); }

// Copies `text` and its zero into `buffer` and returns its length; when it does not fit, leaves
// the buffer alone and returns the size needed, zero included. Nothing is ever cut.
inline DWORD returnText(const std::string& text, LPSTR buffer, DWORD bufferLength) {
    DWORD needed = static_cast<DWORD>(text.size() + 1);
    if (!buffer || bufferLength < needed) return needed;
    text.copy(buffer, text.size());
    buffer[text.size()] = '\0';
    return needed - 1;
}

// Why no walk that empties folders may start at a DOS folder (host/emptying_guard.h), or
// ERROR_SUCCESS when one may.
DWORD emptyingRefusal(LPCSTR dosFolder);

}  // namespace win32
