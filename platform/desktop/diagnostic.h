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

// How long the well-formed UTF-8 sequence at `at` is; 0 when none starts there.
inline std::size_t utf8Length(const std::string& text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    if (length == 0 || at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
    }
    // No overlong form, no surrogate, nothing beyond U+10FFFF.
    const unsigned char second = byte(at + 1);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second > 0x8F))
        return 0;
    return length;
}

// The text with every control byte but a tab in \xHH form: C0 and DEL, and the C1 controls
// U+0080 to U+009F (a terminal takes U+009B as an escape, U+0085 as a new line), as UTF-8 or as
// a bare byte 0x80 to 0x9F that no sequence holds. Other bytes from 0x80 up stay as they are.
inline std::string oneLine(const std::string& text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const auto c = static_cast<unsigned char>(text[at]);
        const std::size_t length = c >= 0x80 ? utf8Length(text, at) : 0;
        const bool c1 = length == 2 && c == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F;
        if (length > 0 && !c1) {
            out.append(text, at, length);
            at += length;
        } else if (c1) {
            appendHexByte(out, c);
            appendHexByte(out, static_cast<unsigned char>(text[at + 1]));
            at += 2;
        } else {
            if ((isControlByte(c) && c != '\t') || (c >= 0x80 && c <= 0x9F)) {
                appendHexByte(out, c);
            } else {
                out += static_cast<char>(c);
            }
            ++at;
        }
    }
    return out;
}

}  // namespace desktop
