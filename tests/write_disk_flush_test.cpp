// A disk that takes the files but cannot keep them: an ext4 image on a loop device whose
// backing file is cut short after mounting, so writes reach the page cache and fail on the
// way to the medium. Only the flush of the written disk can see that.
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/scenario.h"
#include "tests/script_builder.h"

namespace {

using namespace scenario::scripting;

namespace fs = std::filesystem;

bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

std::string output(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
        pclose(pipe);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// A mounted file system on a device that fails every write past its first mebibyte.
class FailingMedium {
public:
    explicit FailingMedium(const std::string& root) : image_(root + "/medium.img"), point_(root + "/medium") {
        fs::create_directories(point_);
        if (geteuid() != 0) {
            why_ = "a loop device needs root";
            return;
        }
        if (!run("truncate -s 8M " + image_) || !run("mkfs.ext4 -q -F " + image_)) {
            why_ = "cannot make an ext4 image (mkfs.ext4)";
            return;
        }
        device_ = output("losetup -f --show " + image_ + " 2>/dev/null");
        if (device_.empty()) {
            why_ = "no loop device can be had here";
            return;
        }
        if (mount(device_.c_str(), point_.c_str(), "ext4", 0, nullptr) != 0) {
            why_ = "cannot mount the image";
            return;
        }
        mounted_ = true;
        if (!run("truncate -s 1M " + image_) || !run("losetup -c " + device_))
            why_ = "cannot cut the loop device short";
    }
    ~FailingMedium() {
        if (mounted_) umount2(point_.c_str(), MNT_DETACH);
        if (!device_.empty()) run("losetup -d " + device_);
    }
    FailingMedium(const FailingMedium&) = delete;
    FailingMedium& operator=(const FailingMedium&) = delete;

    const std::string& unavailable() const { return why_; }
    const std::string& folder() const { return point_; }

private:
    std::string image_, point_, device_, why_;
    bool mounted_ = false;
};

class WriteDiskFlush : public ::testing::Test {
protected:
    void SetUp() override {
        if (!medium.unavailable().empty()) GTEST_SKIP() << medium.unavailable();
        drives.write('C', "CopyTemp/BIG.DAT", std::string(3 * 1024 * 1024, 'x'));
        drives.map('A', medium.folder());
    }
    scenario::Drives drives;
    FailingMedium medium{drives.root()};
};

TEST_F(WriteDiskFlush, AFailedFlushIsAnErrorLineNamingTheTargetWithTheErrorTone) {
    const auto result = drives.run(Script().click(kCopyToDisk).quit());
    EXPECT_EQ(result.status, 0) << result.errors;
    // The file itself was taken; the disk fails at its flush, before End Of Copy.
    EXPECT_TRUE(
        scenario::HasLinesInOrder(result, {"list 102:1024 add \"Writing ... C:\\\\CopyTemp\\\\BIG.DAT to a:\\\\\"",
                                           "list 102:1024 add \"a:\\\\  *** ERROR WRITING ***\"", "beep 50 300",
                                           "beep 440 100", "list 102:1024 add \"End Of Copy\""}));
    EXPECT_TRUE(scenario::HasNoLineContaining(result, "BIG.DAT to a:\\\\  ***"));
}

TEST_F(WriteDiskFlush, AFailedFlushFailsTheDiskOfAMultipleCopy) {
    const auto result = drives.run(Script().click(kMultipleCopy).quit());
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_TRUE(
        scenario::HasLinesInOrder(result, {"list 102:1024 add \"a:\\\\  *** ERROR WRITING ***\"",
                                           "list 102:1024 add \"End Of Copy\"", "beep 440 100", "beep 220 100"}));
    EXPECT_TRUE(scenario::HasNoLineContaining(result, "Insert new disk"));
}

}  // namespace
