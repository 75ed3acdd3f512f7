// DOS path texts: full path names against per-drive current folders, splitting, and the names a
// DOS path can carry. Pure text work; nothing here touches the host.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

constexpr bool isSeparator(char c) { return c == '\\' || c == '/'; }
constexpr bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char upperAscii(char c);
bool equalsIgnoreCase(std::string_view a, std::string_view b);

// The process's current drive and each drive's current folder, as the platform keeps them:
// "C:\" for a root, "C:\WORK" below it (no trailing separator).
class CurrentFolders {
public:
    CurrentFolders();
    char drive() const { return drive_; }
    void setDrive(char letter);
    const std::string& folder(char letter) const;
    void setFolder(char letter, const std::string& dosFolder);
    void resetFolder(char letter);

private:
    char drive_ = 'C';
    std::array<std::string, 26> folders_;
};

CurrentFolders& currentFolders();

// The full DOS path of `text`, resolved lexically against `current` as GetFullPathNameA does:
// "a:" is drive A's current folder, "\x" is x in the current drive's root, "." and ".." never
// climb above a root, a trailing separator stays. Empty for an empty text.
std::string fullPathName(std::string_view text, const CurrentFolders& current);

// A full DOS path taken apart: "C:\A\B\" is drive 'C', components {A, B}, trailing separator.
struct DosPath {
    char drive = 0;  // upper case; 0 for a network path, which no drive serves
    std::vector<std::string> components;
    bool trailingSeparator = false;
};
std::optional<DosPath> splitFullPath(std::string_view fullPath);

// A name a DOS path can carry: no \ / : * ? " < > | and no control character.
bool isCarriableName(std::string_view name);
bool hasWildcard(std::string_view name);

}  // namespace host
