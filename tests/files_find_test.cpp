/*
 * Searches mapped drives with FindFirstFileA and FindNextFileA and compares names, attributes,
 * sizes, times and error codes with files made directly on the host. Name checks go through one
 * helper that runs a search to its end. Checks of a single entry call FindFirstFileA themselves
 * and read the data it filled in.
 */
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/win32/winbase.h"
#include "tests/drive_sandbox.h"

namespace {

// Returns an empty list when the search cannot start, so a caller cannot tell a bad pattern from
// no match; the error codes have their own test.
std::vector<std::string> found(const char* pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(pattern, &data);
    if (search == INVALID_HANDLE_VALUE) return names;
    // The first call has already filled in an entry, so it is stored before the next one is asked
    // for.
    do names.emplace_back(data.cFileName);
    while (FindNextFileA(search, &data));
    // Read before FindClose, which could change the last error. A search that broke off early
    // would show another code here.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    FindClose(search);
    return names;
}

std::vector<std::string> withDots(std::vector<std::string> names) {
    names.insert(names.begin(), {".", ".."});
    return names;
}

// The lists are compared unsorted, so the search must also yield entries in the order of the host
// listing.
TEST(FindFile, ListsDotEntriesFirstInSubfolderButNotInRoot) {
    DriveSandbox sandbox;
    for (const char* name : {"one.txt", "two", "three.dat"})
        sandbox.write(sandbox.path('A', std::string("sub/") + name));
    sandbox.write(sandbox.path('A', "top.txt"));
    EXPECT_EQ(found("A:\\SUB\\*.*"), withDots(DriveSandbox::listing(sandbox.path('A', "sub"))));
    EXPECT_EQ(found("A:\\*.*"), DriveSandbox::listing(sandbox.folder('A')));
    // Without a backslash after the colon the path is relative to the drive's current folder, here
    // still the root.
    EXPECT_EQ(found("a:*.*"), DriveSandbox::listing(sandbox.folder('A'))) << "expected drive A's current folder";
}

TEST(FindFile, AppliesWildcardsAndFindsOneNameInAnyCase) {
    DriveSandbox sandbox;
    for (const char* name : {"README", "notes.txt", "Data.TXT"}) sandbox.write(sandbox.path('A', name));
    std::vector<std::string> texts = found("A:\\*.txt");
    // Sorted because folder order is not fixed; in byte order the capital D comes before the small
    // n.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"Data.TXT", "notes.txt"}));
    // A pattern ending in a dot matches names without an extension, which leaves out both text
    // files.
    EXPECT_EQ(found("A:\\*."), std::vector<std::string>{"README"});
    // The result carries the spelling on disk, not that of the pattern.
    EXPECT_EQ(found("A:\\readme"), std::vector<std::string>{"README"});
}

TEST(FindFile, FillsAttributesSizeAndTimes) {
    DriveSandbox sandbox;
    sandbox.write(sandbox.path('A', "plain.txt"), "12345");
    sandbox.write(sandbox.path('A', ".hidden"));
    sandbox.write(sandbox.path('A', "locked.txt"));
    std::filesystem::create_directories(sandbox.path('A', "folder"));
    chmod(sandbox.path('A', "locked.txt").c_str(), 0444);
    // 2000-01-01 00:00:00 UTC is 125911584000000000 in 100 ns ticks since 1601.
    const timespec times[2] = {{946684800, 0}, {946684800, 500}};
    // The second entry is the modification time. Its 500 ns are 5 ticks of 100 ns, hence the final
    // 5 in the expected tick count.
    utimensat(AT_FDCWD, sandbox.path('A', "plain.txt").c_str(), times, 0);
    // A sparse file of 5 GiB needs the high half of the size.
    int fd = open(sandbox.path('A', "big.bin").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_EQ(ftruncate(fd, 5LL << 30), 0);
    close(fd);

    struct Expected {
        const char* path;
        DWORD attributes;
    };
    // Attributes are compared for equality, so an extra bit fails too, such as archive on the
    // folder.
    const Expected cases[] = {{"A:\\plain.txt", FILE_ATTRIBUTE_ARCHIVE},
                              {"A:\\.hidden", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN},
                              {"A:\\locked.txt", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY},
                              {"A:\\folder", FILE_ATTRIBUTE_DIRECTORY}};
    WIN32_FIND_DATAA data;
    for (const Expected& c : cases) {
        HANDLE search = FindFirstFileA(c.path, &data);
        ASSERT_NE(search, INVALID_HANDLE_VALUE) << c.path;
        EXPECT_EQ(data.dwFileAttributes, c.attributes)
            << c.path << ": expected " << c.attributes << ", got " << data.dwFileAttributes;
        EXPECT_EQ(GetFileAttributesA(c.path), c.attributes) << c.path;
        FindClose(search);
    }
    HANDLE search = FindFirstFileA("A:\\plain.txt", &data);
    FindClose(search);
    EXPECT_EQ(data.nFileSizeLow, 5u);
    std::uint64_t ticks =
        (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    EXPECT_EQ(ticks, 125911584000000005ULL);
    search = FindFirstFileA("A:\\big.bin", &data);
    FindClose(search);
    // 5 GiB is 4 GiB plus 1 GiB: one unit in the high half and 2^30 in the low half.
    EXPECT_EQ(data.nFileSizeHigh, 1u);
    EXPECT_EQ(data.nFileSizeLow, 1u << 30);
}

TEST(FindFile, ReportsWhyNothingWasFound) {
    DriveSandbox sandbox;
    WIN32_FIND_DATAA data;
    struct Case {
        const char* pattern;
        DWORD error;
    };
    // An existing folder without a match gives "file not found", a missing folder "path not
    // found". A bare root names no entry to find, and a bar is not allowed in a name.
    const Case cases[] = {{"A:\\*.zip", ERROR_FILE_NOT_FOUND},
                          {"A:\\missing\\*.*", ERROR_PATH_NOT_FOUND},
                          {"A:\\", ERROR_FILE_NOT_FOUND},
                          {"A:\\a|b*", ERROR_INVALID_NAME}};
    for (const Case& c : cases) {
        EXPECT_EQ(FindFirstFileA(c.pattern, &data), INVALID_HANDLE_VALUE) << c.pattern;
        EXPECT_EQ(GetLastError(), c.error) << c.pattern << ": expected " << c.error << ", got " << GetLastError();
    }
    EXPECT_FALSE(FindClose(reinterpret_cast<HANDLE>(&data))) << "expected a foreign handle to be refused";
}

}  // namespace
