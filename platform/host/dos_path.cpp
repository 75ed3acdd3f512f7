/*
 * Resolves DOS paths purely as text, against a table holding one current folder per drive.
 * fullPathName picks a root and the components to start from, appendComponents adds those of the
 * text, and assemble joins the result; splitFullPath runs the same walk over a finished path. Dots
 * are settled while the component list grows, so a result need not exist on the host.
 */
#include "platform/host/dos_path.h"

#include <algorithm>

namespace host {

// Bytes outside a-z pass unchanged whatever the locale, so accented letters compare by their exact
// bytes.
char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upperAscii(a[i]) != upperAscii(b[i])) return false;
    return true;
}

namespace {

bool startsWithDrive(std::string_view text) { return text.size() >= 2 && text[1] == ':' && isDriveLetter(text[0]); }

// The letter must already be known as a drive letter, because the result indexes the folder table:
// 'c' gives 2.
std::size_t letterIndex(char letter) { return static_cast<std::size_t>(upperAscii(letter) - 'A'); }

// Appends the components of `text` to `parts`, resolving "." and ".." as DOS does.
void appendComponents(std::string_view text, std::vector<std::string>& parts) {
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = start;
        while (end < text.size() && !isSeparator(text[end])) ++end;
        std::string_view part = text.substr(start, end - start);
        if (part == "..") {
            // A ".." with nothing left to remove is dropped, which keeps the path at its root:
            // "..\A\.\B\..\C" leaves {A, C}.
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.emplace_back(part);
        }
        start = end + 1;
    }
}

bool endsInNamedSeparator(std::string_view text) {
    // "sub\" keeps its separator; "sub\." and "..\.." name folders without one.
    return !text.empty() && isSeparator(text.back());
}

// `root` brings its own separator, so "C:\" with {A, B} and `trailing` gives "C:\A\B\", while a
// bare root gets no second one.
std::string assemble(std::string_view root, const std::vector<std::string>& parts, bool trailing) {
    std::string result(root);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) result += '\\';
        result += parts[i];
    }
    if (trailing && !parts.empty()) result += '\\';
    return result;
}

}  // namespace

CurrentFolders::CurrentFolders() {
    for (std::size_t i = 0; i < folders_.size(); ++i) folders_[i] = std::string(1, static_cast<char>('A' + i)) + ":\\";
}

void CurrentFolders::setDrive(char letter) {
    if (isDriveLetter(letter)) drive_ = upperAscii(letter);
}

// Unlike the setters this does not check the letter; the caller must pass a drive letter.
const std::string& CurrentFolders::folder(char letter) const { return folders_[letterIndex(letter)]; }

void CurrentFolders::setFolder(char letter, const std::string& dosFolder) {
    if (!isDriveLetter(letter)) return;
    std::string folder = dosFolder;
    // The length test spares "C:\", whose separator is part of the root; "C:\WORK\" becomes
    // "C:\WORK".
    if (folder.size() > 3 && isSeparator(folder.back())) folder.pop_back();
    folders_[letterIndex(letter)] = folder;
}

void CurrentFolders::resetFolder(char letter) {
    if (isDriveLetter(letter)) folders_[letterIndex(letter)] = std::string(1, upperAscii(letter)) + ":\\";
}

CurrentFolders& currentFolders() {
    static CurrentFolders folders;
    return folders;
}

namespace {

// "X:\name\name", with at most a trailing separator, and neither "." nor ".." nor an empty name
// between separators: a path that is full already, as a program hands out every path it built.
bool isFullAlready(std::string_view text) {
    if (text.size() < 3 || !startsWithDrive(text) || text[2] != '\\') return false;
    std::size_t start = 3;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find_first_of("\\/", start), text.size());
        const std::string_view part = text.substr(start, end - start);
        // A forward slash also fails the test, because the full resolution has to turn it into a
        // backslash. "C:\A\" passes, since the loop ends right after its last separator, but
        // "C:\A\\" does not.
        if (part.empty() || part == "." || part == ".." || (end < text.size() && text[end] != '\\')) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

std::string fullPathName(std::string_view text, const CurrentFolders& current) {
    if (text.empty()) return {};
    if (isFullAlready(text)) return std::string(text);
    std::vector<std::string> parts;
    std::string root;
    std::string_view rest;
    if (text.size() >= 2 && isSeparator(text[0]) && isSeparator(text[1])) {
        // A network path: its server and share stay as they are, the rest is resolved.
        std::string_view body = text.substr(2);
        root = "\\\\";
        // Server and share become part of the root, out of reach of "..": "\\srv\share\..\b" gives
        // "\\srv\share\b".
        for (int fixed = 0; fixed < 2 && !body.empty(); ++fixed) {
            std::size_t end = 0;
            while (end < body.size() && !isSeparator(body[end])) ++end;
            root += std::string(body.substr(0, end)) + "\\";
            body = end < body.size() ? body.substr(end + 1) : std::string_view();
        }
        appendComponents(body, parts);
        // The loop put a separator after the share; without further components it stays only if
        // the text had one.
        if (parts.empty() && !endsInNamedSeparator(text)) root.pop_back();
        return assemble(root, parts, endsInNamedSeparator(text));
    }
    if (startsWithDrive(text)) {
        rest = text.substr(2);
        if (!rest.empty() && isSeparator(rest[0])) {
            root = std::string(text.substr(0, 2)) + "\\";
        } else {
            const std::string& base = current.folder(text[0]);
            // The stored folder must begin with "X:\", as its first three characters serve as the
            // root and the rest as components.
            root = base.substr(0, 3);
            appendComponents(std::string_view(base).substr(3), parts);
        }
    } else {
        rest = text;
        const std::string& base = current.folder(current.drive());
        root = base.substr(0, 3);
        // A leading separator means the current drive's root, so its current folder is left out.
        if (!isSeparator(rest[0])) appendComponents(std::string_view(base).substr(3), parts);
    }
    appendComponents(rest, parts);
    return assemble(root, parts, endsInNamedSeparator(rest));
}

std::optional<DosPath> splitFullPath(std::string_view fullPath) {
    if (!startsWithDrive(fullPath)) return std::nullopt;
    DosPath path;
    path.drive = upperAscii(fullPath[0]);
    std::string_view rest = fullPath.substr(2);
    // One more than the number of separators is the upper bound for the components, so the list
    // does not grow again.
    path.components.reserve(static_cast<std::size_t>(std::count_if(rest.begin(), rest.end(), isSeparator)) + 1);
    appendComponents(rest, path.components);
    path.trailingSeparator = !path.components.empty() && endsInNamedSeparator(rest);
    return path;
}

bool isCarriableName(std::string_view name) {
    for (char c : name) {
        // Where char is signed, bytes from 0x80 up would be negative and fail the control
        // character test.
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) return false;
        switch (c) {
        case '\\':
        case '/':
        case ':':
        case '*':
        case '?':
        case '"':
        case '<':
        case '>':
        case '|': return false;
        default: break;
        }
    }
    return !name.empty();
}

bool hasWildcard(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

}  // namespace host
