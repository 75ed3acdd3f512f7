/*
 * Cuts a path text into drive, directory, name and extension by position, storing nothing but the
 * text. driveLength finds the drive's end, fileStart builds on it to find the final component, and
 * extensionStart builds on both. The parts are neighbouring cuts, so joined in order they give
 * back the full text.
 */
#include "platform/unc/UncPath.h"

#include "platform/host/dos_path.h"

namespace {

using host::isSeparator;

std::size_t driveLength(const std::string& text) {
    if (text.size() >= 2 && text[1] == ':' && host::isDriveLetter(text[0])) return 2;
    if (text.size() >= 2 && isSeparator(text[0]) && isSeparator(text[1])) {
        // "\\server\share": the drive of a network path is its server and share.
        std::size_t at = 2;
        for (int part = 0; part < 2; ++part) {
            while (at < text.size() && !isSeparator(text[at])) ++at;
            if (part == 0 && at < text.size()) ++at;
        }
        return at;
    }
    return 0;
}

std::size_t fileStart(const std::string& text) {
    std::size_t drive = driveLength(text);
    std::size_t last = text.find_last_of("\\/");
    // A separator inside the drive does not count: "\\server\share" has an empty directory and an
    // empty name.
    return (last == std::string::npos || last < drive) ? drive : last + 1;
}

std::size_t extensionStart(const std::string& text) {
    std::size_t start = fileStart(text);
    std::size_t dot = text.rfind('.');
    // A dot in a folder's name is no extension: for "C:\a.b\c" the dot lies before the final
    // component, so the extension is empty.
    if (dot == std::string::npos || dot < start) return text.size();
    std::string file = text.substr(start);
    return (file == "." || file == "..") ? text.size() : dot;
}

}  // namespace

UncPath::UncPath(int) {}

UncPath::UncPath(const char* pathText, int) : text(pathText ? pathText : "") {}

UncPath& UncPath::operator=(const char* newText) {
    text = newText ? newText : "";
    return *this;
}

std::string UncPath::FullText() const { return text; }

std::string UncPath::Drive() const { return text.substr(0, driveLength(text)); }

std::string UncPath::Directory() const {
    std::size_t drive = driveLength(text);
    return text.substr(drive, fileStart(text) - drive);
}

std::string UncPath::Name() const {
    std::size_t start = fileStart(text);
    return text.substr(start, extensionStart(text) - start);
}

std::string UncPath::Extension() const { return text.substr(extensionStart(text)); }
