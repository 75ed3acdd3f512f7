/*
 * Checks how the Win32 path calls turn a DOS name into a full path, keep a current folder per
 * drive, and name the Windows folder and the running program. Every test first builds a
 * DriveSandbox, whose drive letters stand for host folders, so folders made through the host file
 * system are what the calls under test see. Where a buffer is too short, the expected return is
 * the size needed with the terminator; otherwise it is the length without it.
 */
#include <climits>
#include <cstring>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/win32/winbase.h"
#include "tests/drive_sandbox.h"

namespace {

// A zero return becomes "error N", so a failing name can sit in the same table as the paths: the
// empty name gives "error 123".
std::string fullPath(const char* name) {
    char buffer[MAX_PATH];
    DWORD length = GetFullPathNameA(name, sizeof buffer, buffer, nullptr);
    return length ? std::string(buffer, length) : "error " + std::to_string(GetLastError());
}

TEST(FullPathName, ResolvesAgainstPerDriveCurrentFolders) {
    DriveSandbox sandbox;
    std::filesystem::create_directories(sandbox.path('C', "work/sub"));
    std::filesystem::create_directories(sandbox.path('A', "disk"));
    ASSERT_TRUE(SetCurrentDirectoryA("A:\\disk"));
    // C: must be set last. That makes it the current drive while A: keeps \disk as its own folder,
    // so "a:x" gives A:\disk\x and "file.txt" gives C:\work\file.txt.
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\work"));
    const std::pair<const char*, const char*> cases[] = {
        {"sub\\", "C:\\work\\sub\\"},
        {"..\\", "C:\\"},
        {"..", "C:\\"},
        {"..\\..\\..\\x", "C:\\x"},
        {".", "C:\\work"},
        {"file.txt", "C:\\work\\file.txt"},
        {"\\root.txt", "C:\\root.txt"},
        {"a:", "A:\\disk"},
        {"a:x", "A:\\disk\\x"},
        {"a:\\", "a:\\"},
        {"a:..", "A:\\"},
        {"b:", "B:\\"},
        {"C:\\a\\.\\b\\..\\c", "C:\\a\\c"},
        {"C:/a//b/", "C:\\a\\b\\"},
        {"c:\\a b\\x.y.\\", "c:\\a b\\x.y.\\"},
        {"C:\\a\\\\b", "C:\\a\\b"},
        {"C:\\a\\b/c", "C:\\a\\b\\c"},
        {"C:\\a\\..", "C:\\"},
        {"C:\\a\\.\\", "C:\\a\\"},
        {"\\\\server\\share\\a\\..\\b", "\\\\server\\share\\b"},
        {"", "error 123"},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(fullPath(name), expected) << "for '" << name << "'";
}

TEST(FullPathName, ReturnsNeededSizeWhenBufferIsShortAndNeverCuts) {
    DriveSandbox sandbox;
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    // The path has 18 characters, so 19 bytes are needed with the terminator. Eight do not hold
    // it, and the '#' fill shows that nothing was written.
    EXPECT_EQ(GetFullPathNameA("C:\\folder\\name.txt", sizeof buffer, buffer, nullptr), 19u);
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(8, '#')) << "expected the buffer untouched";
    char exact[19];
    LPSTR filePart = nullptr;
    EXPECT_EQ(GetFullPathNameA("C:\\folder\\name.txt", sizeof exact, exact, &filePart), 18u);
    EXPECT_STREQ(exact, "C:\\folder\\name.txt");
    EXPECT_STREQ(filePart, "name.txt");
    EXPECT_EQ(GetFullPathNameA("C:\\folder\\", sizeof exact, exact, &filePart), 10u);
    EXPECT_EQ(filePart, nullptr) << "expected no file part for a folder";
}

TEST(CurrentFolder, IsKeptPerDriveAndRefusedOnEmptyDrive) {
    DriveSandbox sandbox;
    std::filesystem::create_directories(sandbox.path('A', "sub"));
    ASSERT_TRUE(SetCurrentDirectoryA("a:\\SUB")) << GetLastError();
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\WINDOWS"));
    char buffer[MAX_PATH];
    EXPECT_EQ(std::string(buffer, GetCurrentDirectoryA(sizeof buffer, buffer)), "C:\\WINDOWS");
    // A bare drive name goes back to the folder kept for A:, in the spelling it was set with, not
    // to the root.
    ASSERT_TRUE(SetCurrentDirectoryA("a:"));
    EXPECT_EQ(std::string(buffer, GetCurrentDirectoryA(sizeof buffer, buffer)), "a:\\SUB");
    EXPECT_EQ(GetCurrentDirectoryA(3, buffer), 7u) << "expected the size needed";

    EXPECT_FALSE(SetCurrentDirectoryA("C:\\missing"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    host::ejectMedium('B');
    EXPECT_FALSE(SetCurrentDirectoryA("b:"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY));
    EXPECT_EQ(std::string(buffer, GetCurrentDirectoryA(sizeof buffer, buffer)), "a:\\SUB") << "expected A: kept";
}

TEST(ProgramFiles, WindowsFolderAndModuleName) {
    DriveSandbox sandbox;
    char buffer[MAX_PATH];
    EXPECT_EQ(std::string(buffer, GetWindowsDirectoryA(buffer, sizeof buffer)), "C:\\WINDOWS");
    EXPECT_EQ(GetWindowsDirectoryA(buffer, 4), 11u);

    char self[PATH_MAX];
    // readlink adds no terminator, so the string is built from the returned length.
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0);
    std::string hostPath(self, static_cast<std::size_t>(length));
    std::string name = hostPath.substr(hostPath.rfind('/') + 1);
    DWORD size = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    std::string module(buffer, size);
    EXPECT_EQ(module.substr(0, 3), "Z:\\") << "expected the Z: fallback, got " << module;
    EXPECT_EQ(module.substr(module.rfind('\\') + 1), name);

    sandbox.map('D', hostPath.substr(0, hostPath.rfind('/')));
    size = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, size), "D:\\" + name) << "expected the program through its drive";
}

}  // namespace
