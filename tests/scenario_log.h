// Reading a scenario's log list and the host's listing order, shared by the operation tests.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/scenario.h"

namespace scenario {

// A text as the transcript quotes it: "a:\README.TXT" becomes "\"a:\\\\README.TXT\"".
inline std::string Quoted(std::string_view text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            quoted += '\\';
            quoted += c;
        } else if (c == '\n') {
            quoted += "\\n";
        } else if (c == '\t') {
            quoted += "\\t";
        } else if (byte < 0x20) {
            quoted += std::string("\\x") + hex[byte >> 4] + hex[byte & 15];
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

// The log lines added since the log was last cleared, each in quoted form.
inline std::vector<std::string> LogOf(const Result& result) {
    const std::string add = "list 102:1024 add ";
    std::vector<std::string> log;
    for (const auto& line : result.lines) {
        if (line == "list 102:1024 reset") log.clear();
        if (line.rfind(add, 0) == 0) log.push_back(line.substr(add.size()));
    }
    return log;
}

// Each text in quoted form, to compare with LogOf.
inline std::vector<std::string> QuotedLines(const std::vector<std::string>& texts) {
    std::vector<std::string> quoted;
    for (const auto& text : texts) quoted.push_back(Quoted(text));
    return quoted;
}

// Names of the non-folder entries of a host folder in the order the file system lists them,
// which is the order the program's walks meet them.
inline std::vector<std::string> ListingOrder(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_directory()) names.push_back(entry.path().filename());
    }
    return names;
}

// Writes each file (a path on the drive) with its own path as content.
inline void WriteFiles(const Drives& drives, char drive, const std::vector<std::string>& paths) {
    for (const auto& path : paths) drives.write(drive, path, path);
}

// The log of writing C:\CopyTemp to the target, with an error line after each failing name.
inline std::vector<std::string> WritingLog(const Drives& drives, const std::string& target,
                                           const std::vector<std::string>& failing = {}) {
    std::vector<std::string> log;
    for (const auto& name : ListingOrder(drives.folder('C') + "/CopyTemp")) {
        const std::string line = "C:\\CopyTemp\\" + name + " to " + target;
        log.push_back("Writing ... " + line);
        if (std::find(failing.begin(), failing.end(), name) != failing.end())
            log.push_back(line + "  *** ERROR WRITING ***");
    }
    log.push_back("End Of Copy");
    log.push_back("");
    return log;
}

}  // namespace scenario
