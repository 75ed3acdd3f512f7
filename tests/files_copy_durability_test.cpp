/*
 * Copies files with CopyFileA and UncIterator between host folders that stand for drive letters,
 * then reads those folders directly to see what a copy really left. Tests that need a small disk
 * or a real mount put a tmpfs below the sandbox root and skip where mounting is refused. The tmpfs
 * has to be in place before files are written there, or they land in the plain folder underneath.
 */
#include <string>

#include <gtest/gtest.h>

#include "platform/unc/unc.h"
#include "platform/win32/winbase.h"
#include "tests/drive_sandbox.h"

namespace {

// The 256 KiB source cannot fit on 64 KiB even when the disk is empty, so both attempts must fail
// whatever is removed first.
TEST(CopyDurability, FullDiskLeavesNoPartialFileAndNoTemporary) {
    DriveSandbox sandbox;
    if (!sandbox.mountTmpfs(sandbox.root + "/small")) GTEST_SKIP() << "needs to mount a 64 KiB tmpfs (run as root)";
    sandbox.map('D', sandbox.root + "/small");
    sandbox.write(sandbox.path('C', "big.bin"), std::string(256 * 1024, 'x'));
    sandbox.write(sandbox.path('C', "fits.txt"), "small");

    EXPECT_FALSE(CopyFileA("C:\\big.bin", "D:\\big.bin", FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_TRUE(DriveSandbox::listing(sandbox.root + "/small").empty()) << "expected no file left on the disk";

    // Replacing means the old file goes; when even then the new one does not fit, nothing is left.
    sandbox.write(sandbox.root + "/small/big.bin", "old");
    EXPECT_FALSE(CopyFileA("C:\\big.bin", "D:\\big.bin", FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_TRUE(DriveSandbox::listing(sandbox.root + "/small").empty())
        << "expected neither the old file nor a partial one";

    // This also shows that the failed copies gave their space back: pages still held by a leftover
    // would make even five bytes fail.
    EXPECT_TRUE(CopyFileA("C:\\fits.txt", "D:\\fits.txt", FALSE))
        << "expected a file that fits, got " << GetLastError();
}

// Each file is 40 KiB, so the first leaves at most 24 KiB of 64 and the second cannot fit. Which
// one comes first is left open, so the test counts results and looks up the name that arrived.
TEST(CopyDurability, IteratorCopyOntoFullRemovableDiskFailsCleanly) {
    DriveSandbox sandbox;
    if (!sandbox.mountTmpfs(sandbox.root + "/floppy")) GTEST_SKIP() << "needs to mount a 64 KiB tmpfs (run as root)";
    sandbox.map('A', sandbox.root + "/floppy", true);
    sandbox.write(sandbox.path('C', "CopyTemp/1.bin"), std::string(40 * 1024, '1'));
    sandbox.write(sandbox.path('C', "CopyTemp/2.bin"), std::string(40 * 1024, '2'));
    int copied = 0, failed = 0;
    UncIterator walk("C:\\CopyTemp\\*.*");
    // The conditional picks one of the two counters itself, so the increment lands on it.
    for (walk.Start(1, 0, 0, 0); !walk.IsEnd(); walk.Next()) (walk.CopyTo(UncPath("a:\\"), 1) ? copied : failed)++;
    EXPECT_EQ(copied, 1);
    EXPECT_EQ(failed, 1);
    std::vector<std::string> names = DriveSandbox::listing(sandbox.root + "/floppy");
    ASSERT_EQ(names.size(), 1u) << "expected only the file that fitted";
    EXPECT_EQ(DriveSandbox::read(sandbox.root + "/floppy/" + names[0]),
              DriveSandbox::read(sandbox.path('C', "CopyTemp/" + names[0])));
}

TEST(CopyDurability, CopiesToAndFromRemovableDrivesCarryTheirData) {
    DriveSandbox sandbox;
    std::string payload(300 * 1024, '\0');
    // Multiplying by 7 runs through all 256 byte values, zero included, before repeating.
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 7);
    sandbox.write(sandbox.path('C', "data.bin"), payload);
    ASSERT_TRUE(CopyFileA("C:\\data.bin", "A:\\data.bin", FALSE)) << GetLastError();
    ASSERT_TRUE(CopyFileA("A:\\data.bin", "B:\\back.bin", FALSE)) << GetLastError();
    EXPECT_EQ(DriveSandbox::read(sandbox.path('B', "back.bin")), payload);
}

TEST(MountpointDrive, HoldsAMediumOnlyWhileMounted) {
    DriveSandbox sandbox;
    std::string point = sandbox.root + "/mnt/stick";
    // Written before the mount, so the folder exists and is not empty, yet must not count as a
    // medium.
    sandbox.write(point + "/under_the_mount.txt");
    sandbox.map('D', point, true);
    EXPECT_EQ(GetFileAttributesA("D:"), INVALID_FILE_ATTRIBUTES) << "expected no medium before the mount";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY));
    EXPECT_EQ(GetFileAttributesA("D:\\under_the_mount.txt"), INVALID_FILE_ATTRIBUTES);
    if (!sandbox.mountTmpfs(point)) GTEST_SKIP() << "needs to mount a tmpfs (run as root)";
    sandbox.write(point + "/on_the_stick.txt");
    DWORD attributes = GetFileAttributesA("D:");
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        << "expected the mounted medium, got error " << GetLastError();
    EXPECT_NE(GetFileAttributesA("D:\\on_the_stick.txt"), INVALID_FILE_ATTRIBUTES);
    sandbox.unmount(point);
    // The host folder is still there and shows its earlier file again, so only the missing mount
    // can explain the failure.
    EXPECT_EQ(GetFileAttributesA("D:\\"), INVALID_FILE_ATTRIBUTES) << "expected the medium gone with the mount";
}

}  // namespace
