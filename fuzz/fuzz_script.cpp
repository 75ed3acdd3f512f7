// The script reader against any bytes: it never crashes, an error is one line, a command's
// text is one line, and every string it reads quotes back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/desktop/headless/script.h"

namespace {

// No C0 control but a tab, no DEL, and no C1 control written in UTF-8.
bool isOneLine(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F &&
            static_cast<unsigned char>(text[i + 1]) >= 0x80)
            return false;
    }
    return true;
}

void check(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::string error;
    const auto commands = desktop::headless::parseScript(in, error);
    if (!commands) {
        check(!error.empty() && isOneLine(error));
        return 0;
    }
    for (const auto& command : *commands) {
        check(command.text.find('\n') == std::string::npos);
        for (const std::string& text : command.strings) {
            std::string why;
            const auto again = desktop::headless::parseLine("type 1 " + desktop::headless::quote(text), 1, why);
            check(again.has_value() && again->strings.size() == 1 && again->strings[0] == text);
        }
    }
    return 0;
}
