// Diagnostics as one line: a control byte, written raw, could break the line or carry a
// terminal's escape sequence, so each is written in the script's \xHH form. Header-only, so
// the program and both desktops use the one definition.
#pragma once

#include <cstdio>
#include <string>

namespace desktop {

inline bool isControlByte(unsigned char c) { return c < 0x20 || c == 0x7f; }

inline void appendHexByte(std::string& out, unsigned char c) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", c);
    out += hex;
}

// The text with every control byte but a tab in \xHH form; bytes from 0x80 up as they are.
inline std::string oneLine(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (isControlByte(c) && c != '\t') {
            appendHexByte(out, c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace desktop
