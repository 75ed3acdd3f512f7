// The kernel's string calls on the single-byte code page: no lead bytes, so every character is
// one byte. Null pointers read as empty texts, as the platform tolerates them.
#include <cstring>

#include "platform/host/dos_path.h"
#include "platform/win32/winbase.h"

namespace {

int sign(int difference) { return (difference > 0) - (difference < 0); }

}  // namespace

int lstrlenA(LPCSTR text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

LPSTR lstrcpyA(LPSTR destination, LPCSTR source) {
    if (!destination) return nullptr;
    return std::strcpy(destination, source ? source : "");
}

LPSTR lstrcpynA(LPSTR destination, LPCSTR source, int length) {
    // Copies at most length - 1 characters and always ends the text, cutting when it must.
    if (!destination || length <= 0) return destination;
    int copied = 0;
    for (; source && copied < length - 1 && source[copied]; ++copied) destination[copied] = source[copied];
    destination[copied] = '\0';
    return destination;
}

LPSTR lstrcatA(LPSTR destination, LPCSTR source) {
    if (!destination) return nullptr;
    return std::strcat(destination, source ? source : "");
}

int lstrcmpA(LPCSTR a, LPCSTR b) { return sign(std::strcmp(a ? a : "", b ? b : "")); }

int lstrcmpiA(LPCSTR a, LPCSTR b) {
    const auto* left = reinterpret_cast<const unsigned char*>(a ? a : "");
    const auto* right = reinterpret_cast<const unsigned char*>(b ? b : "");
    for (;; ++left, ++right) {
        int l = static_cast<unsigned char>(host::upperAscii(static_cast<char>(*left)));
        int r = static_cast<unsigned char>(host::upperAscii(static_cast<char>(*right)));
        if (l != r || l == 0) return sign(l - r);
    }
}

LPSTR CharNextA(LPCSTR text) {
    if (!text) return nullptr;
    return const_cast<LPSTR>(*text ? text + 1 : text);
}

BOOL IsDBCSLeadByte(BYTE) { return FALSE; }
