// A seeking session on real time with real media: a tmpfs mounted and unmounted at a
// `mountpoint` drive. The window desktop (offscreen) runs the script's wait on the real clock,
// so the watch's ticks find the mounts this test makes while the program runs.
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "tests/scenario.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The program, started with its window desktop on the offscreen platform and ended by the test.
class RunningProgram {
public:
    RunningProgram(const scenario::Drives& drives, const std::string& mountPoint) {
        const std::string script = drives.root() + "/session.txt";
        std::ofstream(script) << "click 1048\nclick 1042\nwait 120000\n";
        std::vector<std::string> args = {TANDREL_BINARY, "--script", script};
        for (const auto& arg : drives.driveArguments()) args.push_back(arg);
        // A later --drive wins: A: becomes the mount point.
        args.insert(args.end(), {"--drive", "A=" + mountPoint + ",mountpoint"});
        pid_ = scenario::startProcess(
            args, drives.environment({"QT_QPA_PLATFORM=offscreen", "TANDREL_BEEP_WAV=" + drives.root() + "/tones.wav"}),
            "", "");
    }
    ~RunningProgram() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;
    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

// The inode of a file once it appears, waiting up to the deadline.
std::optional<ino_t> inodeOnceThere(const std::string& path, Clock::duration patience) {
    const auto deadline = Clock::now() + patience;
    struct stat status {};
    while (Clock::now() < deadline) {
        if (stat(path.c_str(), &status) == 0) return status.st_ino;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

// An unmount waits for the program to let go of the medium, as an operator's eject would.
bool unmountWhenFree(const std::string& point) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (umount(point.c_str()) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return umount2(point.c_str(), MNT_DETACH) == 0;
}

TEST(SessionOnRealMedia, WritesEachMountOfATmpfsOnce) {
    if (!TANDREL_HAS_WINDOW_DESKTOP)
        GTEST_SKIP() << "the session runs on the real clock of the window desktop, not built here";
    if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    scenario::Drives drives;
    drives.write('C', "CopyTemp/README.TXT", "read me\n");
    const std::string point = drives.root() + "/floppy";
    fs::create_directories(point);
    if (mount("tandrel-probe", point.c_str(), "tmpfs", 0, "size=1m") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    }
    umount(point.c_str());

    RunningProgram program(drives, point);
    ASSERT_TRUE(program.started());
    const std::string file = point + "/README.TXT";
    for (int disk = 1; disk <= 2; ++disk) {
        ASSERT_EQ(mount("tandrel-disk", point.c_str(), "tmpfs", 0, "size=1m"), 0) << std::strerror(errno);
        const auto written = inodeOnceThere(file, std::chrono::seconds(20));
        ASSERT_TRUE(written) << "disk " << disk << " was never written";
        // While the disk stays in, the removal wait ticks and writes nothing again.
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        struct stat now {};
        ASSERT_EQ(stat(file.c_str(), &now), 0);
        EXPECT_EQ(now.st_ino, *written) << "disk " << disk << " was written a second time";
        std::ifstream in(file);
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(content, "read me\n");
        in.close();
        ASSERT_TRUE(unmountWhenFree(point));
        // The removal tick (every second) must see the disk gone before the next one goes in.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    }
}

}  // namespace
