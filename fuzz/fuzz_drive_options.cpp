// --drive values and drives.conf lines against any bytes: a spec names one drive letter and an
// absolute, normalised host folder that no host call would cut, or no folder and a size range
// for removable media; anything else is refused with a reason.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/host/drives.h"

namespace {

void check(bool holds) {
    if (!holds) std::abort();
}

void checkSpec(const std::optional<host::DriveSpec>& spec, const std::string& error, bool blankAllowed) {
    if (!spec) {
        check(blankAllowed || !error.empty());
        return;
    }
    check(spec->letter >= 'A' && spec->letter <= 'Z');
    const std::string& folder = spec->folder;
    if (spec->removableMedia) {
        check(folder.empty() && !spec->mountpoint && spec->filter.minSize <= spec->filter.maxSize);
        return;
    }
    check(!folder.empty() && folder[0] == '/');
    check(folder.find('\0') == std::string::npos);
    check(folder.find("//") == std::string::npos);
    check(folder == "/" || folder.back() != '/');
    check(folder.find("/./") == std::string::npos && folder.find("/../") == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    checkSpec(host::parseDriveFlag(text, error), error, false);
    const auto line = host::parseConfigLine(text, "/home/user/.config/tandrel", error);
    checkSpec(line, error, true);
    return 0;
}
