// Private profile files: INI text in the Windows folder unless the name carries a folder.
// Sections match their bracketed name with its blanks exactly ("Settings " is not "Settings"),
// letters in any case as on the platform; every other section, key and comment is kept.
#include <optional>
#include <string>
#include <vector>

#include "platform/host/dos_path.h"
#include "platform/host/entry.h"
#include "platform/host/file_ops.h"
#include "platform/win32/files/files.h"
#include "platform/win32/winbase.h"

namespace {

// Reads and edits INI files as a list of lines. A write loads the file, lets writeKey change the
// list and replaces the whole file with the joined lines; GetPrivateProfileIntA loads it the same
// way and parses one value. Both match sections through findSection and keys through isKeyLine, so
// they agree on what a name finds, and the first match wins. Nothing is cached between calls.
std::string profilePath(const std::string& fileName) {
    if (fileName.find_first_of("\\/:") != std::string::npos) return fileName;
    return "C:\\WINDOWS\\" + fileName;
}

// Accepts "\n" and "\r\n" ends, and a final one adds no empty line: "a\r\nb\r\n" gives "a" and
// "b". As the writer ends each line with "\r\n", a write converts bare "\n" ends.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::string trimBlanks(const std::string& text) {
    std::size_t first = text.find_first_not_of(" \t");
    // A text of blanks only must stop here, since substr throws when it starts at npos.
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Blanks before the bracket are skipped, those inside are kept and text after "]" is ignored: "
// [Settings ] x" gives "Settings ". A line without "]" is no header and stays in the section above
// it.
std::optional<std::string> sectionName(const std::string& line) {
    std::size_t open = line.find_first_not_of(" \t");
    if (open == std::string::npos || line[open] != '[') return std::nullopt;
    std::size_t close = line.find(']', open);
    if (close == std::string::npos) return std::nullopt;
    return line.substr(open + 1, close - open - 1);
}

// Only the text before the first "=" counts, so "Name = a=b" matches "name". ";Name=1" does not,
// because its key is ";Name".
bool isKeyLine(const std::string& line, const std::string& key) {
    std::size_t equals = line.find('=');
    return equals != std::string::npos && host::equalsIgnoreCase(trimBlanks(line.substr(0, equals)), key);
}

// Where a section's lines are: its header, and one past its last line.
struct SectionSpan {
    std::size_t header = 0, end = 0;
};

// For "[A]", "x=1", "[B]", section A has header 0 and end 2.
std::optional<SectionSpan> findSection(const std::vector<std::string>& lines, const std::string& section) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::optional<std::string> name = sectionName(lines[i]);
        if (!name || !host::equalsIgnoreCase(*name, section)) continue;
        SectionSpan span{i, i + 1};
        while (span.end < lines.size() && !sectionName(lines[span.end])) ++span.end;
        return span;
    }
    return std::nullopt;
}

std::optional<std::string> readProfile(const std::string& fileName, DWORD& error) {
    std::optional<host::Entry> entry = host::lookup(profilePath(fileName), error);
    return entry ? host::readFile(*entry, error) : std::nullopt;
}

// A null key removes the whole section and a null value removes the key; `section` itself must not
// be null.
void writeKey(std::vector<std::string>& lines, LPCSTR section, LPCSTR key, LPCSTR value) {
    std::optional<SectionSpan> span = findSection(lines, section);
    if (!span) {
        // There is nothing to remove from a section that does not exist, so none is created for
        // it.
        if (!key || !value) return;
        if (!lines.empty() && !trimBlanks(lines.back()).empty()) lines.emplace_back();
        std::string header = "[";
        header.append(section).append("]");
        lines.push_back(std::move(header));
        lines.push_back(std::string(key) + "=" + value);
        return;
    }
    auto at = [&](std::size_t index) { return lines.begin() + static_cast<std::ptrdiff_t>(index); };
    if (!key) {
        // Takes the header and all up to the next header, comments and blank lines included.
        lines.erase(at(span->header), at(span->end));
        return;
    }
    for (std::size_t i = span->header + 1; i < span->end; ++i) {
        // The changed line keeps its place but takes the caller's spelling of the key. Leaving
        // after the first match also matters because an erase makes span->end outdated.
        if (!isKeyLine(lines[i], key)) continue;
        if (value) lines[i] = std::string(key) + "=" + value;
        else lines.erase(at(i));
        return;
    }
    if (!value) return;
    // Steps back over trailing blank lines: in "[A]", "x=1", "", "[B]" the new key goes in at 2,
    // not 3, and the blank line still separates the sections.
    std::size_t insertAt = span->end;
    while (insertAt > span->header + 1 && trimBlanks(lines[insertAt - 1]).empty()) --insertAt;
    lines.insert(at(insertAt), std::string(key) + "=" + value);
}

}  // namespace

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    if (!section || !fileName) return win32::failWith(ERROR_INVALID_PARAMETER);
    DWORD error = ERROR_SUCCESS;
    std::optional<host::Entry> entry = host::lookup(profilePath(fileName), error);
    if (!entry) return win32::failWith(error);
    std::optional<std::string> contents = host::readFile(*entry, error);
    // A missing file counts as empty, but any other read error stops here, before replaceFile
    // could overwrite contents that were not read.
    if (!contents && error != ERROR_FILE_NOT_FOUND) return win32::failWith(error);
    std::vector<std::string> lines = splitLines(contents.value_or(""));
    writeKey(lines, section, key, value);
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return win32::succeedOrFail(host::replaceFile(*entry, text));
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName) {
    if (!section || !key || !fileName) return static_cast<UINT>(defaultValue);
    DWORD error = ERROR_SUCCESS;
    std::optional<std::string> contents = readProfile(fileName, error);
    if (!contents) return static_cast<UINT>(defaultValue);
    std::vector<std::string> lines = splitLines(*contents);
    std::optional<SectionSpan> span = findSection(lines, section);
    // Without a section the `span` test ends the loop at once and the default is returned.
    for (std::size_t i = span ? span->header + 1 : lines.size(); span && i < span->end; ++i) {
        if (!isKeyLine(lines[i], key)) continue;
        std::string text = trimBlanks(lines[i].substr(lines[i].find('=') + 1));
        bool negative = !text.empty() && text[0] == '-';
        long long number = 0;
        // Reading stops at the first non-digit, so "12abc" gives 12 and "abc" gives 0, not the
        // default. The mask keeps 32 bits at each step, so a long number wraps and cannot
        // overflow: "4294967297" gives 1.
        for (std::size_t at = negative ? 1 : 0; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
            number = (number * 10 + (text[at] - '0')) & 0xffffffffLL;
        // A negative value comes back in its unsigned form: "-5" gives 4294967291, which is -5
        // again as an int.
        return static_cast<UINT>(negative ? -number : number);
    }
    return static_cast<UINT>(defaultValue);
}
