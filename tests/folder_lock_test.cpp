// The working folders between processes: another process's lock on C:\CopyTemp or C:\CopyVer
// (taken here by the test, as a second Tandrel would take it) makes the program say so in its
// log and wait, and then do its work; locks that go together do not wait.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/scenario.h"

namespace {

struct LockCase {
    const char* name;
    const char* folder;  // below drive C:
    int lock;            // LOCK_SH or LOCK_EX, held by the other process
    const char* script;
    bool waits;
    const char* after;  // a log line that follows the wait
};

class FolderLock : public ::testing::TestWithParam<LockCase> {};

TEST_P(FolderLock, AnOperationWaitsOnlyForALockThatExcludesIt) {
    const LockCase& c = GetParam();
    scenario::Drives drives;
    drives.write('C', "CopyTemp/README.TXT", "read me\n");
    drives.write('A', "README.TXT", "read me\n");
    drives.write('Z', "in/DROP.TXT", "dropped\n");
    drives.makeFolder('C', "CopyVer");
    const std::string folder = drives.folder('C') + "/" + c.folder;
    const int held = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, c.lock), 0);
    // The other process lets go once the program has had time to reach the lock.
    std::thread other([held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        flock(held, LOCK_UN);
        close(held);
    });
    std::string script = c.script;
    const std::string dropped = "\"" + drives.folder('Z') + "/in/DROP.TXT\"";
    if (const auto at = script.find("DROPPED"); at != std::string::npos) script.replace(at, 7, dropped);
    const auto result = drives.run(script + "click 1\n");
    other.join();
    EXPECT_EQ(result.status, 0) << result.errors;
    const std::string waiting =
        "list 102:1024 add \"Waiting ... C:\\\\" + std::string(c.folder) + " is in use by another process\"";
    if (c.waits) {
        EXPECT_TRUE(scenario::HasLinesInOrder(result, {waiting, "list 102:1024 add \"" + std::string(c.after) + "\""}));
    } else {
        EXPECT_TRUE(scenario::HasNoLineContaining(result, "Waiting ..."));
        EXPECT_TRUE(scenario::HasLinesInOrder(result, {"list 102:1024 add \"" + std::string(c.after) + "\""}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, FolderLock,
    ::testing::Values(LockCase{"ReadingWaitsForAWriter", "CopyTemp", LOCK_SH, "click 1027\n", true,
                               "Reading ... a:\\\\README.TXT"},
                      LockCase{"WritingWaitsForAReader", "CopyTemp", LOCK_EX, "click 1019\n", true,
                               "Writing ... C:\\\\CopyTemp\\\\README.TXT to a:\\\\"},
                      LockCase{"WritersShareTheFolder", "CopyTemp", LOCK_SH, "click 1019\n", false, "End Of Copy"},
                      LockCase{"ADropWaitsForAWriter", "CopyTemp", LOCK_SH, "drop 1024 DROPPED\n", true,
                               "Reading ... Z:\\\\in\\\\DROP.TXT"},
                      LockCase{"EmptyingWaitsForAWriter", "CopyTemp", LOCK_SH,
                               "rclick 1024\nmenu \"Delete Disk/Temporary\"\nanswer \"Yes\"\n", true,
                               "Deleting ... C:\\\\CopyTemp\\\\README.TXT"},
                      LockCase{"VerifyingWaitsForAnotherVerifier", "CopyVer", LOCK_EX, "click 1044\nclick 1019\n", true,
                               "Verifying ... a:\\\\README.TXT"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
