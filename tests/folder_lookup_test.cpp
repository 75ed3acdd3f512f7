// Folders reached by their DOS paths: a copy loop does not walk the path again for every file,
// yet every file lands where its path leads now, and nothing of ours keeps a removable medium
// open once its write is over.
#include <filesystem>
#include <functional>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/win32/winbase.h"
#include "tests/drive_sandbox.h"

namespace {

namespace fs = std::filesystem;

// Descriptors of this process open on anything below `hostFolder`.
int openBelow(const std::string& hostFolder) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = fs::read_symlink(entry.path(), error).string();
        if (!error && (target == hostFolder || target.rfind(hostFolder + "/", 0) == 0)) ++count;
    }
    return count;
}

HANDLE openVolume(char letter) {
    const std::string name = std::string("\\\\.\\") + letter + ":";
    return CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                       nullptr);
}

// What happens to the folder A\B of a drive between two copies into it.
struct PathChange {
    const char* name;
    bool needsMount;
    std::function<bool(DriveSandbox&, const std::string& drive)> change;  // false: could not be made
};

class RememberedFolder : public ::testing::TestWithParam<PathChange> {};

// The first copy into C:\A\B (or A:\A\B during a write of the whole disk) makes the folder
// known; after the change the second copy must land where the path leads now and never in the
// folder the first one reached.
TEST_P(RememberedFolder, IsLeftOnceItsPathLeadsElsewhere) {
    const PathChange& change = GetParam();
    if (change.needsMount && geteuid() != 0) GTEST_SKIP() << "mounting over the folder needs root";
    for (const char letter : {'C', 'A'}) {
        SCOPED_TRACE(std::string("drive ") + letter);
        DriveSandbox sandbox;
        const std::string drive = sandbox.folder(letter);
        sandbox.write(sandbox.root + "/source.txt", "payload");
        sandbox.map('Y', sandbox.root);
        fs::create_directories(drive + "/A/B");
        const HANDLE volume = letter == 'A' ? openVolume('A') : INVALID_HANDLE_VALUE;
        if (letter == 'A') {
            ASSERT_NE(volume, INVALID_HANDLE_VALUE) << "error " << GetLastError();
        }
        const std::string dos = std::string(1, letter) + ":\\A\\B\\";

        ASSERT_TRUE(CopyFileA("Y:\\source.txt", (dos + "ONE.TXT").c_str(), TRUE)) << "error " << GetLastError();
        ASSERT_TRUE(CopyFileA("Y:\\source.txt", (dos + "TWO.TXT").c_str(), TRUE)) << "error " << GetLastError();
        const int first = open((drive + "/A/B").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(first, 0);
        if (!change.change(sandbox, drive)) {
            close(first);
            if (volume != INVALID_HANDLE_VALUE) CloseHandle(volume);
            GTEST_SKIP() << "the change could not be made here";
        }
        EXPECT_TRUE(CopyFileA("Y:\\source.txt", (dos + "THREE.TXT").c_str(), TRUE)) << "error " << GetLastError();
        EXPECT_EQ(DriveSandbox::read(drive + "/A/B/THREE.TXT"), "payload") << "expected the file where the path leads";
        struct stat status {};
        EXPECT_NE(fstatat(first, "THREE.TXT", &status, AT_SYMLINK_NOFOLLOW), 0)
            << "expected nothing in the folder the path led to before";
        close(first);
        if (volume != INVALID_HANDLE_VALUE) CloseHandle(volume);
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, RememberedFolder,
                         ::testing::Values(PathChange{"ParentRenamedAndMadeAgain", false,
                                                      [](DriveSandbox&, const std::string& drive) {
                                                          fs::rename(drive + "/A", drive + "/A_old");
                                                          return fs::create_directories(drive + "/A/B");
                                                      }},
                                           PathChange{"FolderReplacedByALinkToAnother", false,
                                                      [](DriveSandbox&, const std::string& drive) {
                                                          fs::rename(drive + "/A/B", drive + "/A/B_old");
                                                          fs::create_directories(drive + "/elsewhere");
                                                          return symlink((drive + "/elsewhere").c_str(),
                                                                         (drive + "/A/B").c_str()) == 0;
                                                      }},
                                           PathChange{"FolderMountedOver", true,
                                                      [](DriveSandbox& sandbox, const std::string& drive) {
                                                          return sandbox.mountTmpfs(drive + "/A/B");
                                                      }}),
                         [](const ::testing::TestParamInfo<PathChange>& testCase) {
                             return std::string(testCase.param.name);
                         });

TEST(RememberedFolder, OfARemovableDriveHoldsNothingOpenOnceItsWriteIsOver) {
    DriveSandbox sandbox;
    sandbox.write(sandbox.path('C', "source.txt"), "payload");
    fs::create_directories(sandbox.path('A', "D"));
    const HANDLE volume = openVolume('A');
    ASSERT_NE(volume, INVALID_HANDLE_VALUE) << "error " << GetLastError();
    for (const char* name : {"A:\\D\\ONE.TXT", "A:\\D\\TWO.TXT"})
        ASSERT_TRUE(CopyFileA("C:\\source.txt", name, TRUE)) << name << ": error " << GetLastError();
    EXPECT_TRUE(CloseHandle(volume));
    EXPECT_EQ(openBelow(sandbox.folder('A')), 0) << "expected the medium free to be unmounted";
    ASSERT_TRUE(CopyFileA("C:\\source.txt", "A:\\D\\THREE.TXT", TRUE)) << "error " << GetLastError();
    EXPECT_EQ(openBelow(sandbox.folder('A')), 0) << "expected no folder of a removable drive kept outside a write";
}

// A stick taken out and put in again is mounted anew: even with the same folder on the same
// device, a write that began on the old mount must not go on on the new one.
TEST(MediumCheck, AMediumMountedAnewIsAnotherEvenWithTheSameFolderAndDevice) {
    if (geteuid() != 0) GTEST_SKIP() << "bind mounts need root";
    DriveSandbox sandbox;
    const std::string medium = sandbox.root + "/medium";
    const std::string mountpoint = sandbox.root + "/mountpoint";
    fs::create_directories(medium);
    fs::create_directories(mountpoint);
    sandbox.map('A', mountpoint, true);
    if (!sandbox.bindMount(medium, mountpoint)) GTEST_SKIP() << "this process may not mount";
    const HANDLE volume = openVolume('A');
    ASSERT_NE(volume, INVALID_HANDLE_VALUE) << "error " << GetLastError();
    DWORD returned = 0;
    EXPECT_TRUE(DeviceIoControl(volume, IOCTL_STORAGE_CHECK_VERIFY, nullptr, 0, nullptr, 0, &returned, nullptr))
        << "expected the medium the write began on";
    sandbox.unmount(mountpoint);
    EXPECT_FALSE(DeviceIoControl(volume, IOCTL_STORAGE_CHECK_VERIFY, nullptr, 0, nullptr, 0, &returned, nullptr))
        << "expected no medium once it is unmounted";
    ASSERT_TRUE(sandbox.bindMount(medium, mountpoint));
    EXPECT_FALSE(DeviceIoControl(volume, IOCTL_STORAGE_CHECK_VERIFY, nullptr, 0, nullptr, 0, &returned, nullptr))
        << "expected the new mount to count as another medium";
    CloseHandle(volume);
}

// Without the right to read any folder a process links a copy in through /proc: an ordinary
// user's copy lands whole under its name all the same, with no temporary file beside it.
TEST(OutOfSightCopy, AnOrdinaryUserGetsTheWholeFileUnderItsName) {
    if (geteuid() != 0) GTEST_SKIP() << "becoming another user needs root";
    DriveSandbox sandbox;
    sandbox.write(sandbox.path('C', "source.txt"), "payload");
    fs::create_directories(sandbox.path('C', "OUT"));
    for (const std::string& folder : {sandbox.root, sandbox.folder('C')}) chmod(folder.c_str(), 0755);
    chmod(sandbox.path('C', "source.txt").c_str(), 0644);
    chmod(sandbox.path('C', "OUT").c_str(), 0777);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(100);
        _exit(CopyFileA("C:\\source.txt", "C:\\OUT\\copy.txt", TRUE) ? 0 : static_cast<int>(GetLastError() % 100) + 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 100) << "could not become an ordinary user";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "expected the copy to succeed";
    EXPECT_EQ(DriveSandbox::read(sandbox.path('C', "OUT/copy.txt")), "payload");
    EXPECT_EQ(DriveSandbox::status(sandbox.path('C', "OUT/copy.txt")).st_uid, 65534u);
    EXPECT_EQ(DriveSandbox::listing(sandbox.path('C', "OUT")), std::vector<std::string>{"copy.txt"});
}

}  // namespace
