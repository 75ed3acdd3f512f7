// DOS path resolution against any text and current folder: a full path resolves to itself,
// splits into components without "." or "..", and the reader never reads out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "platform/host/dos_path.h"

namespace {

void check(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    host::CurrentFolders current;
    current.setDrive(input.ConsumeIntegral<char>());
    // The current folder comes from a resolved path, as changing folders sets it.
    const std::string folder = host::fullPathName(input.ConsumeRandomLengthString(64), current);
    if (auto split = host::splitFullPath(folder)) current.setFolder(split->drive, folder);
    const std::string text = input.ConsumeRemainingBytesAsString();

    const std::string full = host::fullPathName(text, current);
    check(full.empty() == text.empty());
    check(host::fullPathName(full, current) == full);
    if (auto split = host::splitFullPath(full)) {
        for (const std::string& component : split->components)
            check(!component.empty() && component != "." && component != "..");
    }
    return 0;
}
