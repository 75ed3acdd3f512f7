/*
 * Checks how DOS paths find host files: letter case is ignored unless an exact match exists, `..`
 * stops at the drive root, and unusable names fail with a set error code. The tests prepare a
 * DriveSandbox on the host side, go in by the DOS path, and compare what both sides see.
 * GetLastError is read right after the failing call, since a later call may overwrite it.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/host/entry.h"
#include "platform/win32/winbase.h"
#include "tests/drive_sandbox.h"

namespace {

// The host name and folder a DOS path resolves to, as "folder-inode/name".
std::string resolved(const std::string& dosPath) {
    // A failed lookup turns into text such as "error 3", so one string comparison covers both
    // outcomes.
    DWORD error = 0;
    std::optional<host::Entry> entry = host::lookup(dosPath, error);
    if (!entry) return "error " + std::to_string(error);
    return entry->name;
}

TEST(DosToHost, FindsNamesCaseInsensitivelyAtEveryLevel) {
    DriveSandbox sandbox;
    sandbox.write(sandbox.path('C', "Data/Sub Dir/ReadMe.Txt"), "deep");
    EXPECT_EQ(resolved("C:\\DATA\\SUB DIR\\README.TXT"), "ReadMe.Txt");
    EXPECT_EQ(DriveSandbox::read(sandbox.path('C', "Data/Sub Dir/ReadMe.Txt")), "deep");
    DWORD attributes = GetFileAttributesA("c:\\data\\sub dir\\readme.txt");
    EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES) << "expected the file, got error " << GetLastError();
}

TEST(DosToHost, ExactMatchWinsOverOtherCases) {
    DriveSandbox sandbox;
    // Needs a host file system that tells case apart; elsewhere the three writes would land in one
    // file.
    for (const char* name : {"readme.txt", "README.TXT", "ReadMe.txt"}) sandbox.write(sandbox.path('C', name), name);
    for (const char* name : {"readme.txt", "README.TXT", "ReadMe.txt"})
        EXPECT_EQ(resolved(std::string("C:\\") + name), name);
    // Without an exact match the first case-insensitive one in the host's listing order wins.
    std::string first;
    // WINDOWS shares the drive root but cannot match the name asked for, so it must not count as
    // the first match.
    for (const std::string& name : DriveSandbox::listing(sandbox.folder('C')))
        if (first.empty() && name != "WINDOWS") first = name;
    EXPECT_EQ(resolved("C:\\rEADME.TXT"), first);
}

TEST(DosToHost, MissingNameResolvesToNameAsWritten) {
    DriveSandbox sandbox;
    // Only the last part may be missing: it comes back as typed, while a missing folder before it
    // is an error.
    EXPECT_EQ(resolved("C:\\New File.txt"), "New File.txt");
    EXPECT_EQ(resolved("C:\\missing\\file.txt"), "error " + std::to_string(ERROR_PATH_NOT_FOUND));
}

TEST(DosToHost, DotDotNeverClimbsAboveDriveRoot) {
    DriveSandbox sandbox;
    sandbox.write(sandbox.root + "/outside.txt");
    sandbox.write(sandbox.path('C', "inside.txt"));
    // The surplus `..` is dropped, so this means C:\outside.txt, which does not exist.
    EXPECT_EQ(GetFileAttributesA("C:\\..\\outside.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_NE(GetFileAttributesA("C:\\..\\..\\inside.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesA("C:\\WINDOWS\\..\\.\\inside.txt"), INVALID_FILE_ATTRIBUTES);
}

TEST(DosToHost, OverlongPathIsRefusedNotCut) {
    DriveSandbox sandbox;
    std::string name(MAX_PATH, 'x');
    std::string path = "C:\\" + name;
    EXPECT_FALSE(CreateDirectoryA(path.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
    // "C:\" plus 200 characters gives a path of 203. That the folder is absent must be checked
    // before the last call creates it.
    std::string cut = "C:\\" + name.substr(0, 200);
    EXPECT_FALSE(DriveSandbox::exists(sandbox.path('C', name.substr(0, 200)))) << "expected nothing made";
    EXPECT_TRUE(CreateDirectoryA(cut.c_str(), nullptr)) << "expected a path within MAX_PATH to work";
}

TEST(DosToHost, NamesDosCannotCarryAreInvalid) {
    DriveSandbox sandbox;
    // The test makes no C:\dir, yet the last path must fail for its second colon, not for the
    // missing folder.
    for (const char* path : {"C:\\a|b", "C:\\a\"b", "C:\\a<b", "C:\\dir\\x:y"}) {
        EXPECT_FALSE(CreateDirectoryA(path, nullptr)) << path;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME)) << path;
    }
}

}  // namespace

namespace {

TEST(DosToHost, FolderReachedBeforeIsLookedUpAgainWhenReplacedOrRemapped) {
    DriveSandbox sandbox;
    sandbox.write(sandbox.path('C', "source.txt"), "s");
    std::filesystem::create_directories(sandbox.path('C', "CopyTemp"));
    ASSERT_TRUE(CopyFileA("C:\\source.txt", "C:\\CopyTemp\\first.txt", FALSE));

    // The folder moves on the host with no DOS call involved, so a result remembered from the
    // first copy would put second.txt into Old.
    std::filesystem::rename(sandbox.path('C', "CopyTemp"), sandbox.path('C', "Old"));
    EXPECT_FALSE(CopyFileA("C:\\source.txt", "C:\\CopyTemp\\second.txt", FALSE)) << "expected the folder gone";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    std::filesystem::create_directories(sandbox.path('C', "CopyTemp"));
    ASSERT_TRUE(CopyFileA("C:\\source.txt", "C:\\CopyTemp\\third.txt", FALSE));
    EXPECT_TRUE(DriveSandbox::exists(sandbox.path('C', "CopyTemp/third.txt"))) << "expected the new folder";
    EXPECT_EQ(DriveSandbox::listing(sandbox.path('C', "Old")), std::vector<std::string>{"first.txt"});

    // The two sources differ, "s" and "o", so reading "o" back proves that source and target both
    // went through the new map.
    sandbox.write(sandbox.root + "/other_c/source.txt", "o");
    std::filesystem::create_directories(sandbox.root + "/other_c/CopyTemp");
    sandbox.map('C', sandbox.root + "/other_c");
    ASSERT_TRUE(CopyFileA("C:\\source.txt", "C:\\CopyTemp\\fourth.txt", FALSE));
    EXPECT_EQ(DriveSandbox::read(sandbox.root + "/other_c/CopyTemp/fourth.txt"), "o") << "expected the new map";
}

}  // namespace
