/*
 * Calls the Win32 functions that delete, copy, create, remove and set attributes, and checks both
 * sides of each outcome: the return value with its last error, and the state of the host file.
 * Host paths are used to prepare files and to inspect them, drive paths for the calls under test,
 * often in another case to show that names match regardless of it. The larger tables hold calls as
 * functions, so that each runs just before its error code is read.
 */
#include <filesystem>
#include <functional>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/win32/winbase.h"
#include "tests/drive_sandbox.h"

namespace {

// Looks at a link itself, not its target, and keeps the set-id and sticky bits along with the
// permissions. A missing file gives 0, because the structure starts zeroed.
mode_t modeOf(const std::string& hostPath) {
    struct stat status {};
    lstat(hostPath.c_str(), &status);
    return status.st_mode & 07777;
}

// Read-only is stored as a cleared owner write bit. On the host, deleting depends on the folder's
// permissions and not on the file's, so the refusal has to come from the call itself.
TEST(FileCalls, DeleteRefusesReadOnlyFileUntilCleared) {
    DriveSandbox sandbox;
    sandbox.write(sandbox.path('C', "locked.txt"));
    ASSERT_TRUE(SetFileAttributesA("C:\\LOCKED.TXT", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(modeOf(sandbox.path('C', "locked.txt")) & S_IWUSR, 0u) << "expected the owner write bit cleared";
    EXPECT_FALSE(DeleteFileA("C:\\locked.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(DriveSandbox::exists(sandbox.path('C', "locked.txt")));
    // Setting the normal attribute takes read-only away again, which is what lets the second
    // delete through.
    ASSERT_TRUE(SetFileAttributesA("C:\\locked.txt", FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(DeleteFileA("C:\\locked.txt"));
    EXPECT_FALSE(DriveSandbox::exists(sandbox.path('C', "locked.txt")));
}

TEST(FileCalls, DeleteOfALinkRemovesOnlyTheLink) {
    DriveSandbox sandbox;
    sandbox.write(sandbox.root + "/target.txt", "kept");
    // The target is made read-only so that a check which followed the link would refuse the
    // delete.
    chmod((sandbox.root + "/target.txt").c_str(), 0444);
    symlink((sandbox.root + "/target.txt").c_str(), sandbox.path('C', "link").c_str());
    EXPECT_TRUE(DeleteFileA("C:\\link")) << "expected the link deleted, got error " << GetLastError();
    EXPECT_FALSE(DriveSandbox::exists(sandbox.path('C', "link")));
    EXPECT_EQ(DriveSandbox::read(sandbox.root + "/target.txt"), "kept");
}

TEST(FileCalls, FoldersAreCreatedOnceAndRemovedOnlyWhenEmpty) {
    DriveSandbox sandbox;
    ASSERT_TRUE(CreateDirectoryA("C:\\CopyTemp", nullptr));
    // The same folder in another case counts as existing; a second folder beside it would be
    // possible on a case-sensitive host.
    EXPECT_FALSE(CreateDirectoryA("C:\\COPYTEMP", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // Only the last part of a path is created, so a missing parent is an error and is not made
    // along the way.
    EXPECT_FALSE(CreateDirectoryA("C:\\missing\\x", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    sandbox.write(sandbox.path('C', "CopyTemp/file"));
    EXPECT_FALSE(RemoveDirectoryA("C:\\CopyTemp"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
    ASSERT_TRUE(DeleteFileA("C:\\CopyTemp\\file"));
    EXPECT_TRUE(RemoveDirectoryA("C:\\CopyTemp"));
    EXPECT_FALSE(DriveSandbox::exists(sandbox.path('C', "CopyTemp")));
}

TEST(FileCalls, CopyKeepsModeAndLastWriteTime) {
    DriveSandbox sandbox;
    sandbox.write(sandbox.path('C', "source.txt"), "payload");
    // The nanoseconds are not a multiple of 100 on purpose: a time passed through 100 ns ticks
    // would come back as 123456700.
    DriveSandbox::stamp(sandbox.path('C', "source.txt"), 0750, {1234567890, 123456789});
    ASSERT_TRUE(CopyFileA("C:\\source.txt", "A:\\copy.txt", TRUE)) << "error " << GetLastError();
    struct stat status = DriveSandbox::status(sandbox.path('A', "copy.txt"));
    EXPECT_EQ(DriveSandbox::read(sandbox.path('A', "copy.txt")), "payload");
    EXPECT_EQ(status.st_mode & 07777, 0750u);
    EXPECT_EQ(status.st_mtim.tv_sec, 1234567890);
    EXPECT_EQ(status.st_mtim.tv_nsec, 123456789);
}

// The copy is made under the process's umask and then given the source's mode, whichever of
// the two differs.
TEST(FileCalls, CopyKeepsTheModeWhateverTheUmask) {
    DriveSandbox sandbox;
    for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{0}}) {
        // For example, mode 0666 under umask 022 would end as 0644 if the copy relied on creation
        // alone, and 0644 under 077 as 0600.
        for (const mode_t mode : {mode_t{0644}, mode_t{0750}, mode_t{0444}, mode_t{0666}}) {
            SCOPED_TRACE("umask " + std::to_string(mask) + ", mode " + std::to_string(mode));
            sandbox.write(sandbox.path('C', "source.txt"), "payload");
            chmod(sandbox.path('C', "source.txt").c_str(), mode);
            // The copy is told to fail if its destination exists, so the previous round's file has
            // to go first.
            unlink(sandbox.path('A', "copy.txt").c_str());
            const mode_t before = umask(mask);
            const BOOL copied = CopyFileA("C:\\source.txt", "A:\\copy.txt", TRUE);
            // The umask belongs to the whole process, so it is restored before the assertion,
            // which may leave the test early.
            umask(before);
            ASSERT_TRUE(copied) << "error " << GetLastError();
            EXPECT_EQ(modeOf(sandbox.path('A', "copy.txt")), mode);
        }
    }
}

// Set-user-ID and set-group-ID run a program as its file's owner and group. A copy belongs to
// whoever made it, so those bits go with it only where it has the source's owner or group: a
// user's own program on a disk must not turn into one that runs as the root who copies it.
TEST(FileCalls, CopyKeepsSetIdBitsOnlyWhereTheCopyHasTheSourcesOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "giving the source another owner needs root";
    DriveSandbox sandbox;
    sandbox.write(sandbox.path('C', "own"), "own program");
    sandbox.write(sandbox.path('C', "foreign"), "another user's program");
    // The owner is changed before the mode is set, because on Linux a chown clears the set-id bits
    // of an executable file.
    ASSERT_EQ(chown(sandbox.path('C', "foreign").c_str(), 65534, 65534), 0);
    chmod(sandbox.path('C', "own").c_str(), 06755);
    chmod(sandbox.path('C', "foreign").c_str(), 06755);
    ASSERT_TRUE(CopyFileA("C:\\own", "A:\\own", TRUE)) << "error " << GetLastError();
    ASSERT_TRUE(CopyFileA("C:\\foreign", "A:\\foreign", TRUE)) << "error " << GetLastError();
    EXPECT_EQ(modeOf(sandbox.path('A', "own")), 06755u) << "expected the copier's own program to keep its bits";
    // Only the 06000 part is dropped; the ordinary permissions 0755 still arrive.
    EXPECT_EQ(modeOf(sandbox.path('A', "foreign")), 0755u) << "expected no set-id bit on a copy of another's program";
}

// The same destination is tried three times: with replacing forbidden, with replacing allowed but
// the file read-only, and at last writable. Only the third may change its content.
TEST(FileCalls, CopyRefusesExistingReadOnlyOrFolderDestination) {
    DriveSandbox sandbox;
    sandbox.write(sandbox.path('C', "new.txt"), "new");
    sandbox.write(sandbox.path('A', "old.txt"), "old");
    EXPECT_FALSE(CopyFileA("C:\\new.txt", "A:\\old.txt", TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    chmod(sandbox.path('A', "old.txt").c_str(), 0444);
    EXPECT_FALSE(CopyFileA("C:\\new.txt", "A:\\old.txt", FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(DriveSandbox::read(sandbox.path('A', "old.txt")), "old");
    chmod(sandbox.path('A', "old.txt").c_str(), 0644);
    EXPECT_TRUE(CopyFileA("C:\\new.txt", "A:\\OLD.TXT", FALSE)) << "expected the replace, got " << GetLastError();
    EXPECT_EQ(DriveSandbox::read(sandbox.path('A', "old.txt")), "new");
    // The replaced file keeps its own spelling, and no second file named OLD.TXT appears beside
    // it.
    EXPECT_EQ(DriveSandbox::listing(sandbox.folder('A')), std::vector<std::string>{"old.txt"});
    EXPECT_FALSE(CopyFileA("C:\\WINDOWS", "A:\\w", FALSE)) << "expected a folder not to be copied";
    EXPECT_FALSE(DriveSandbox::exists(sandbox.path('A', "w")));
}

TEST(FileCalls, NothingOnZChanges) {
    DriveSandbox sandbox;
    sandbox.write(sandbox.path('Z', "file.txt"), "z");
    std::filesystem::create_directories(sandbox.path('Z', "empty"));
    sandbox.write(sandbox.path('C', "source.txt"));
    // Each call would succeed on a writable drive, so the refusal can only come from the drive.
    // The entries cover both existing and new names.
    const std::pair<const char*, std::function<BOOL()>> calls[] = {
        {"DeleteFileA", [] { return DeleteFileA("Z:\\file.txt"); }},
        {"RemoveDirectoryA", [] { return RemoveDirectoryA("Z:\\empty"); }},
        {"CreateDirectoryA", [] { return CreateDirectoryA("Z:\\new", nullptr); }},
        {"CopyFileA onto", [] { return CopyFileA("C:\\source.txt", "Z:\\file.txt", FALSE); }},
        {"CopyFileA new", [] { return CopyFileA("C:\\source.txt", "Z:\\new.txt", FALSE); }},
        {"SetFileAttributesA", [] { return SetFileAttributesA("Z:\\file.txt", FILE_ATTRIBUTE_READONLY); }},
        {"WritePrivateProfileStringA", [] { return WritePrivateProfileStringA("S", "k", "v", "Z:\\p.ini"); }},
    };
    for (const auto& [name, call] : calls) {
        EXPECT_FALSE(call()) << name << ": expected a refusal";
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << name;
    }
    EXPECT_EQ(DriveSandbox::read(sandbox.path('Z', "file.txt")), "z");
    // A refused attribute change must leave the owner write bit set.
    EXPECT_EQ(modeOf(sandbox.path('Z', "file.txt")) & S_IWUSR, static_cast<mode_t>(S_IWUSR));
    std::vector<std::string> names = DriveSandbox::listing(sandbox.folder('Z'));
    std::sort(names.begin(), names.end());
    // None of the new names, the folder, the copy or the ini file, may have appeared, and the
    // empty folder must still be there.
    EXPECT_EQ(names, (std::vector<std::string>{"empty", "file.txt"}));
    EXPECT_TRUE(CopyFileA("Z:\\file.txt", "C:\\from_z.txt", FALSE)) << "expected Z: to be read";
}

// The function returns true when the call failed in its own way, since some signal failure with
// FALSE and others with a special value. The error is the code expected right afterwards.
struct EmptyDriveCase {
    const char* what;
    std::function<bool()> call;
    DWORD error;
};

TEST(FileCalls, EmptyOrUnmappedDriveFailsAtOnceWithPlatformErrors) {
    DriveSandbox sandbox;
    sandbox.write(sandbox.path('C', "source.txt"));
    host::ejectMedium('A');
    // Declared before the table because the search entry holds a reference to it.
    WIN32_FIND_DATAA data;
    // Naming or searching the root of an empty drive reports that it is not ready, while a path
    // below it reports "path not found". A letter with no mapping differs only at its root, where
    // the drive itself is invalid.
    const EmptyDriveCase cases[] = {
        {"attributes of a:", [] { return GetFileAttributesA("a:") == INVALID_FILE_ATTRIBUTES; }, ERROR_NOT_READY},
        {"attributes of a:\\", [] { return GetFileAttributesA("a:\\") == INVALID_FILE_ATTRIBUTES; }, ERROR_NOT_READY},
        {"attributes of a file", [] { return GetFileAttributesA("a:\\x") == INVALID_FILE_ATTRIBUTES; },
         ERROR_PATH_NOT_FOUND},
        {"search of the root", [&] { return FindFirstFileA("a:\\*.*", &data) == INVALID_HANDLE_VALUE; },
         ERROR_NOT_READY},
        {"copy onto it", [] { return !CopyFileA("C:\\source.txt", "a:\\x", FALSE); }, ERROR_PATH_NOT_FOUND},
        {"enter it", [] { return !SetCurrentDirectoryA("a:"); }, ERROR_NOT_READY},
        {"unmapped root", [] { return GetFileAttributesA("q:\\") == INVALID_FILE_ATTRIBUTES; }, ERROR_INVALID_DRIVE},
        {"unmapped file", [] { return GetFileAttributesA("q:\\x") == INVALID_FILE_ATTRIBUTES; }, ERROR_PATH_NOT_FOUND},
    };
    for (const EmptyDriveCase& c : cases) {
        EXPECT_TRUE(c.call()) << c.what << ": expected a failure";
        EXPECT_EQ(GetLastError(), c.error) << c.what << ": expected " << c.error << ", got " << GetLastError();
    }
}

}  // namespace
