// What makes a copy whole and honest on the host's own file systems: a source that ends early,
// attributes kept in an extended attribute, replacements on a full medium, names that differ only
// in case, the program's own temporary files, and the memory of a folder's names.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/host/entry.h"
#include "platform/host/file_ops.h"
#include "platform/unc/unc.h"
#include "platform/win32/winbase.h"
#include "tests/drive_sandbox.h"

namespace {

constexpr const char* kKept = "user.tandrel.attributes";

// A kernel file that reports a size of a page but reads only its few bytes: a source whose
// reads end before its size, as a file truncated during the copy or a short FUSE file does.
TEST(WholeCopy, SourceThatReadsLessThanItsSizeFailsAndLeavesNothing) {
    DriveSandbox sandbox;
    host::Fd folder(::open("/sys/devices/system/cpu", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat status {};
    if (!folder || ::fstatat(folder.get(), "online", &status, 0) != 0 || status.st_size <= 16)
        GTEST_SKIP() << "needs sysfs's /sys/devices/system/cpu/online";
    const host::Entry source{host::share(std::move(folder)), "online", host::DriveRef{'Y', true, false}, DT_REG};
    DWORD error = ERROR_SUCCESS;
    std::optional<host::Entry> destination = host::lookup("A:\\ONLINE.TXT", error);
    ASSERT_TRUE(destination) << error;
    EXPECT_NE(host::copyFile(source, *destination, false), static_cast<DWORD>(ERROR_SUCCESS))
        << "expected a copy that read less than the size seen at open to fail";
    EXPECT_TRUE(DriveSandbox::listing(sandbox.folder('A')).empty()) << "expected nothing under the destination's name";
}

TEST(WholeCopy, HiddenSystemAndArchiveTravelInAnExtendedAttribute) {
    DriveSandbox sandbox;
    sandbox.write(sandbox.path('A', "SYSTEM.SYS"), "system");
    sandbox.write(sandbox.path('A', "PLAIN.TXT"), "plain");
    if (::setxattr(sandbox.path('A', "SYSTEM.SYS").c_str(), kKept, "0x26", 4, 0) != 0)
        GTEST_SKIP() << "the temporary folder's file system keeps no user extended attributes";
    ::setxattr(sandbox.path('A', "PLAIN.TXT").c_str(), kKept, "0x00", 4, 0);
    chmod(sandbox.path('A', "PLAIN.TXT").c_str(), 0444);

    ASSERT_TRUE(CopyFileA("A:\\SYSTEM.SYS", "C:\\SYSTEM.SYS", FALSE)) << GetLastError();
    ASSERT_TRUE(CopyFileA("A:\\PLAIN.TXT", "C:\\PLAIN.TXT", FALSE)) << GetLastError();
    EXPECT_EQ(GetFileAttributesA("C:\\SYSTEM.SYS"),
              static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(GetFileAttributesA("C:\\PLAIN.TXT"), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(CopyFileA("C:\\SYSTEM.SYS", "B:\\SYSTEM.SYS", FALSE)) << GetLastError();
    EXPECT_EQ(GetFileAttributesA("B:\\SYSTEM.SYS"),
              static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE));

    // Where nothing is kept, a leading dot means hidden and a file is archive.
    sandbox.write(sandbox.path('A', ".profile"), "dot");
    EXPECT_EQ(GetFileAttributesA("A:\\.profile"), static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
}

TEST(WholeCopy, ReplacementFitsWhereAPlainCopyFits) {
    DriveSandbox sandbox;
    if (!sandbox.mountTmpfs(sandbox.root + "/small")) GTEST_SKIP() << "needs to mount a 64 KiB tmpfs (run as root)";
    sandbox.map('D', sandbox.root + "/small", true);
    sandbox.write(sandbox.root + "/small/BIG.BIN", std::string(40 * 1024, 'o'));
    sandbox.write(sandbox.path('C', "BIG.BIN"), std::string(40 * 1024, 'n'));
    EXPECT_TRUE(CopyFileA("C:\\BIG.BIN", "D:\\BIG.BIN", FALSE))
        << "expected the new file to fit once the old one went, got " << GetLastError();
    EXPECT_EQ(DriveSandbox::read(sandbox.root + "/small/BIG.BIN"), std::string(40 * 1024, 'n'));
    EXPECT_EQ(DriveSandbox::listing(sandbox.root + "/small"), std::vector<std::string>{"BIG.BIN"});
}

// A case-sensitive master holds both names; on a removable target a name differing only in case
// is the one replaced, so within one write the later file fails instead of overwriting.
TEST(WholeCopy, LaterNameDifferingOnlyInCaseFailsWithinOneWrite) {
    DriveSandbox sandbox;
    sandbox.write(sandbox.path('C', "README.TXT"), "upper");
    sandbox.write(sandbox.path('C', "readme.txt"), "lower");
    HANDLE volume = CreateFileA("\\\\.\\A:", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(volume, INVALID_HANDLE_VALUE);
    UncIterator first("C:\\README.TXT");
    UncIterator second("C:\\readme.txt");
    EXPECT_EQ(first.CopyTo(UncPath("A:\\"), 1), 1);
    EXPECT_EQ(second.CopyTo(UncPath("A:\\"), 1), 0) << "expected the later file to fail";
    CloseHandle(volume);
    EXPECT_EQ(DriveSandbox::listing(sandbox.folder('A')), std::vector<std::string>{"README.TXT"});
    EXPECT_EQ(DriveSandbox::read(sandbox.path('A', "README.TXT")), "upper");

    // The next write replaces it as usual.
    volume = CreateFileA("\\\\.\\A:", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(second.CopyTo(UncPath("A:\\"), 1), 1);
    CloseHandle(volume);
    EXPECT_EQ(DriveSandbox::read(sandbox.path('A', "README.TXT")), "lower");
}

TEST(OwnTemporaryFiles, AreNeverWalkedAndStaleOnesGoWithTheNextWrite) {
    DriveSandbox sandbox;
    sandbox.write(sandbox.path('C', "CopyTemp/README.TXT"), "read me");
    sandbox.write(sandbox.path('C', "CopyTemp/~TDAB12C.TMP"), "partial");
    sandbox.write(sandbox.path('C', "CopyTemp/.tandrel-ab12cd34.tmp"), "partial");
    sandbox.write(sandbox.path('A', "~TDQQ111.TMP"), "stale");
    sandbox.write(sandbox.path('A', "~TDLIVE1.TMP"), "being written");
    // A writer that still holds its file: not stale.
    host::Fd live(::open(sandbox.path('A', "~TDLIVE1.TMP").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(live.get(), LOCK_EX), 0);

    std::vector<std::string> walked;
    UncIterator walk("C:\\CopyTemp\\*.*");
    for (walk.Start(1, 0, 0, 0); !walk.IsEnd(); walk.Next()) walked.push_back(walk.FullText());
    EXPECT_EQ(walked, std::vector<std::string>{"C:\\CopyTemp\\README.TXT"});

    UncIterator copy("C:\\CopyTemp\\README.TXT");
    EXPECT_EQ(copy.CopyTo(UncPath("A:\\"), 1), 1);
    auto onDisk = DriveSandbox::listing(sandbox.folder('A'));
    std::sort(onDisk.begin(), onDisk.end());
    EXPECT_EQ(onDisk, (std::vector<std::string>{"README.TXT", "~TDLIVE1.TMP"}))
        << "expected the stale one gone, the held one kept";

    // An emptying walk takes the stale ones with it, and yields them no more than any walk.
    walked.clear();
    UncIterator emptying("C:\\CopyTemp\\*.*");
    for (emptying.Start(1, 1, 1, 0); !emptying.IsEnd(); emptying.Next()) {
        walked.push_back(emptying.FullText());
        emptying.Remove(1);
    }
    EXPECT_EQ(walked, std::vector<std::string>{"C:\\CopyTemp\\README.TXT"});
    EXPECT_TRUE(DriveSandbox::listing(sandbox.path('C', "CopyTemp")).empty());
}

TEST(OwnTemporaryFiles, NamesOfOursAreTold) {
    for (const char* name : {"~TDAB12C.TMP", "~tdab12c.tmp", ".tandrel-ab12cd34.tmp"})
        EXPECT_TRUE(host::isOwnTemporaryName(name)) << name;
    for (const char* name : {"~TDAB12.TMP", "~TDAB12C.TXT", "~TDAB-2C.TMP", "README.TXT", ".tandrel-ab12cd3.tmp"})
        EXPECT_FALSE(host::isOwnTemporaryName(name)) << name;
}

// The road: the index of a folder's names is made, another process adds Readme.txt,
// the program makes a folder there; a lookup of README.TXT must still find Readme.txt.
TEST(NameIndex, ChangeByAnotherProcessIsNotHiddenByOurOwn) {
    DriveSandbox sandbox;
    sandbox.write(sandbox.path('C', "OTHER.TXT"), "x");
    EXPECT_EQ(GetFileAttributesA("C:\\README.TXT"), INVALID_FILE_ATTRIBUTES);
    sandbox.write(sandbox.path('C', "Readme.txt"), "from outside");
    ASSERT_TRUE(CreateDirectoryA("C:\\SUB", nullptr));
    EXPECT_NE(GetFileAttributesA("C:\\README.TXT"), INVALID_FILE_ATTRIBUTES) << "expected the outside file found";
    sandbox.write(sandbox.path('C', "NEW.TXT"), "new");
    ASSERT_TRUE(CopyFileA("C:\\NEW.TXT", "C:\\README.TXT", FALSE)) << GetLastError();
    EXPECT_EQ(DriveSandbox::read(sandbox.path('C', "Readme.txt")), "new")
        << "expected Readme.txt replaced, not a second file";
}

}  // namespace
