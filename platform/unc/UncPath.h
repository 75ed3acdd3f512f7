// A path of the kit: a text, taken apart into drive, directory, name and extension on demand.
#pragma once

#include <string>

class UncPath {
public:
    // The kit's url flag chooses the separator style; 0, backslashes, is the only one in use.
    explicit UncPath(int url = 0);
    UncPath(const char* text, int url = 0);
    UncPath& operator=(const char* text);

    // The text as given; one ending in a separator names a folder ("a:\", "C:\CopyTemp\").
    std::string FullText() const;
    std::string Drive() const;      // "a:", "\\server\share", or empty
    std::string Directory() const;  // after the drive, up to and including the last separator
    std::string Name() const;       // the final component without its extension
    std::string Extension() const;  // from the final component's last dot on (".TXT"), or empty

private:
    std::string text;
};
