#include "platform/host/wildcard.h"

#include "platform/host/dos_path.h"

namespace host {

namespace {

// Plain '*' / '?' matching; '*' spans dots too ("*.txt" matches "a.b.txt").
bool globMatch(std::string_view pattern, std::string_view name) {
    std::size_t p = 0, n = 0;
    std::size_t starAt = std::string_view::npos, resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            resumeAt = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || upperAscii(pattern[p]) == upperAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starAt != std::string_view::npos) {
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool hasExtension(std::string_view name) {
    return name != "." && name != ".." && name.find('.') != std::string_view::npos;
}

}  // namespace

bool matchesWildcard(std::string_view pattern, std::string_view name) {
    // The patterns of a whole folder match every name, as the rules below would find.
    if (pattern == "*" || pattern == "*.*") return true;
    if (pattern.size() > 1 && pattern.back() == '.' && pattern != "..")
        return !hasExtension(name) && globMatch(pattern.substr(0, pattern.size() - 1), name);
    if (globMatch(pattern, name)) return true;
    // A name without a dot still matches a pattern ending in ".*", as if it ended in a bare dot.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" && !hasExtension(name))
        return globMatch(pattern.substr(0, pattern.size() - 2), name);
    return false;
}

}  // namespace host
