/*
 * Fixes how UncPath divides a DOS or network path into drive, directory, name and extension, and
 * that assignment puts a new text in place of the old.
 */
#include <gtest/gtest.h>

#include "platform/unc/UncPath.h"

namespace {

// In each row the four parts joined in order give the text again: the directory keeps its
// backslashes, the extension its dot, and a missing part is empty.
struct PathCase {
    const char* text;
    const char* drive;
    const char* directory;
    const char* name;
    const char* extension;
};

TEST(UncPath, SplitsDriveDirectoryNameAndExtension) {
    // The last dot after the last backslash starts the extension: c.tar.gz splits into c.tar and
    // .gz, while the dot in a.b stays in the directory.
    const PathCase cases[] = {
        {"a:", "a:", "", "", ""},
        {"a:\\", "a:", "\\", "", ""},
        {"a:\\data", "a:", "\\", "data", ""},
        {"C:\\CopyTemp\\README.TXT", "C:", "\\CopyTemp\\", "README", ".TXT"},
        {"C:\\CopyTemp\\", "C:", "\\CopyTemp\\", "", ""},
        {"C:\\a.b\\c.tar.gz", "C:", "\\a.b\\", "c.tar", ".gz"},
        {"C:\\dir\\.profile", "C:", "\\dir\\", "", ".profile"},
        {"a:file.txt", "a:", "", "file", ".txt"},
        {"\\folder\\x", "", "\\folder\\", "x", ""},
        {"relative", "", "", "relative", ""},
        {"\\\\server\\share\\dir\\f.c", "\\\\server\\share", "\\dir\\", "f", ".c"},
        {"", "", "", "", ""},
    };
    for (const PathCase& c : cases) {
        UncPath path(c.text);
        EXPECT_EQ(path.FullText(), c.text);
        EXPECT_EQ(path.Drive(), c.drive) << "drive of '" << c.text << "'";
        EXPECT_EQ(path.Directory(), c.directory) << "directory of '" << c.text << "'";
        EXPECT_EQ(path.Name(), c.name) << "name of '" << c.text << "'";
        EXPECT_EQ(path.Extension(), c.extension) << "extension of '" << c.text << "'";
    }
}

TEST(UncPath, AssignmentReplacesTheText) {
    UncPath path(0);
    EXPECT_EQ(path.FullText(), "");
    path = "C:\\CopyTemp\\";
    EXPECT_EQ(path.FullText(), "C:\\CopyTemp\\");
    EXPECT_EQ(path.Name(), "");
}

}  // namespace
