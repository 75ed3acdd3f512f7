// Removable drives on the real udisks2 daemon (a private bus, udev, ext4 images on loop nodes):
// the medium that is in is claimed, mounted, written and left detached; media of the system and
// media the drive line's options refuse are never taken; two processes each take their own.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "tests/scenario.h"
#include "tests/udisks_bed.h"

namespace {

namespace fs = std::filesystem;
using udisks_bed::Bed;
using udisks_bed::Stick;

// The options are joined on without a separator, so they must bring their own leading comma:
// ",label=large" gives A=removable,label=large.
std::vector<std::string> removableDrive(const std::string& options = "") {
    return {"--drive", "A=removable" + options};
}

// Reads the output files at once, so the program must have ended by then. Callers pass the result
// of waitForExit as the status, and that argument is evaluated before this body runs.
scenario::Result transcriptOf(const std::string& outFile, const std::string& errFile, int status) {
    scenario::Result result;
    result.status = status;
    result.transcript = scenario::slurp(outFile);
    result.errors = scenario::slurp(errFile);
    std::istringstream lines(result.transcript);
    for (std::string line; std::getline(lines, line);) result.lines.push_back(line);
    return result;
}

// Starts the headless program with A: bound to removable media, and `extra` in its environment.
int startHeadless(const scenario::Drives& drives, const std::string& scriptFile, const std::vector<std::string>& extra,
                  const std::string& options, const std::string& outFile, const std::string& errFile,
                  const std::vector<std::string>& moreArguments = {}) {
    std::vector<std::string> args = {"/usr/bin/timeout", "60", TANDREL_BINARY, "--headless", "--script", scriptFile};
    // The drive flags of Drives already map A: to a folder. The removable flag follows them, and
    // tests that expect a stick to be written rely on this later flag taking effect.
    for (const auto& arg : drives.driveArguments()) args.push_back(arg);
    for (const auto& arg : removableDrive(options)) args.push_back(arg);
    // These come last for the same reason: B=removable must follow the folder mapping of B:.
    args.insert(args.end(), moreArguments.begin(), moreArguments.end());
    return scenario::startProcess(args, drives.environment(extra), outFile, errFile);
}

// Uses fixed file names under the drives' root, so a second run overwrites the first one's output.
// Programs that run side by side need startHeadless with names of their own.
scenario::Result runHeadless(const scenario::Drives& drives, const std::string& script,
                             const std::vector<std::string>& extra, const std::string& options = "",
                             const std::vector<std::string>& moreArguments = {}) {
    const std::string scriptFile = drives.root() + "/script.txt";
    // The unnamed stream is closed at the end of this statement, so the whole script is on disk
    // before the program starts.
    std::ofstream(scriptFile) << script;
    const std::string out = drives.root() + "/out.txt", err = drives.root() + "/err.txt";
    return transcriptOf(
        out, err, scenario::waitForExit(startHeadless(drives, scriptFile, extra, options, out, err, moreArguments)));
}

class RemovableDrive : public ::testing::Test {
protected:
    void SetUp() override {
        // The bed is a member and has already been built here. Where it cannot run, the skip
        // leaves SetUp early and the test body is not run, so machines without the needed services
        // report a skip and not a failure.
        if (!bed.unavailable().empty()) GTEST_SKIP() << bed.unavailable();
        drives.write('C', "CopyTemp/README.TXT", "read me\n");
        // The size matters: expectWritten looks for exactly 100000 bytes on the image.
        drives.write('C', "CopyTemp/SETUP.EXE", std::string(100000, 's'));
    }

    scenario::Result run(const std::string& script, const std::string& options = "") const {
        return runHeadless(drives, script, bed.environment(), options);
    }

    // The stick mounted by someone else, as a desktop's automounter would.
    void mountElsewhere(const Stick& stick) const {
        // A fatal assertion in a helper leaves only the helper, so callers must test
        // HasFatalFailure() themselves before going on. The bus address is set for this one
        // command, which keeps udisksctl on the private bus.
        ASSERT_EQ(std::system(("DBUS_SYSTEM_BUS_ADDRESS=" + bed.busAddress() + " udisksctl mount -b " + stick.device +
                               " >/dev/null")
                                  .c_str()),
                  0);
    }

    // The program with its window desktop on the offscreen platform, which runs the script's
    // waits on the real clock; ended by the test, failed or not.
    class Window {
    public:
        // Starts the program directly, without the timeout wrapper, so pid_ is the program itself
        // and the kill in the destructor reaches it. The transcript is discarded because the
        // output name is empty; the error stream goes to a file.
        Window(const RemovableDrive& test, const std::string& script) : errors_(test.drives.root() + "/window.err") {
            const std::string file = test.drives.root() + "/window.txt";
            std::ofstream(file) << script;
            std::vector<std::string> args = {TANDREL_BINARY, "--script", file};
            for (const auto& arg : test.drives.driveArguments()) args.push_back(arg);
            for (const auto& arg : removableDrive()) args.push_back(arg);
            std::vector<std::string> environment = test.bed.environment();
            environment.insert(environment.end(),
                               {"QT_QPA_PLATFORM=offscreen", "TANDREL_BEEP_WAV=" + test.drives.root() + "/tones.wav"});
            pid_ = scenario::startProcess(args, test.drives.environment(environment), "", errors_);
        }
        // The script may still be in a long wait, so the program is killed and not asked to quit.
        // Waiting afterwards reaps it and makes sure it no longer uses the temporary folder when
        // the fixture is torn down.
        ~Window() {
            if (pid_ > 0) {
                kill(pid_, SIGKILL);
                scenario::waitForExit(pid_);
            }
        }
        // A copy would hold the same process id, and the second destructor would signal a process
        // that has already been reaped.
        Window(const Window&) = delete;
        Window& operator=(const Window&) = delete;
        // True once the process has been spawned, which says nothing about whether its window is
        // up yet.
        bool started() const { return pid_ > 0; }
        // May be called while the program still runs, and then gives what has been written so far.
        std::string errors() const { return scenario::slurp(errors_); }

    private:
        std::string errors_;
        int pid_ = -1;
    };

    // Reads from the image file and not through a mount point, so it works after the stick has
    // been unmounted and detached. A missing README.TXT shows as "(missing)" and a missing
    // SETUP.EXE as size 0.
    static void expectWritten(const Stick& stick) {
        EXPECT_EQ(Bed::fileOnImage(stick.image, "README.TXT").value_or("(missing)"), "read me\n") << stick.image;
        EXPECT_EQ(Bed::fileOnImage(stick.image, "SETUP.EXE").value_or("").size(), 100000u) << stick.image;
    }

    // Must stay declared before bed: bed is built from this root, and members are destroyed in
    // reverse order, so the bed is gone before its folder is deleted.
    scenario::Drives drives;
    Bed bed{drives.root()};
};

TEST_F(RemovableDrive, CopyToDiskWritesTheStickThatIsInAndLeavesItUnmountedAndDetached) {
    std::optional<Stick> stick = bed.plug("STICK1");
    ASSERT_TRUE(stick) << "cannot plug a stick";
    // Here click 1044 comes before the copy, and the verify line is expected below. Scripts in
    // this group without that click do not look for one.
    const auto result = run("click 1044\nclick 1019\nclick 1\n");
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_TRUE(
        scenario::HasLinesInOrder(result, {"list 102:1024 add \"Writing ... C:\\\\CopyTemp\\\\README.TXT to a:\\\\\"",
                                           "list 102:1024 add \"End Of Copy\"", "list 102:1024 add \"VERIFY DISK OK\"",
                                           "list 102:1024 add \"Ejected ... a: (safe to remove)\""}));
    // The failure lines checked in these tests carry "***", so this one search rules them all out.
    EXPECT_TRUE(scenario::HasNoLineContaining(result, "***"));
    EXPECT_FALSE(Bed::mountPoint(*stick))
        << "expected the stick unmounted, got it at " << Bed::mountPoint(*stick).value_or("");
    // Checked apart from the mount point, since a loop device can be unmounted and still be
    // attached.
    EXPECT_FALSE(Bed::isAttached(*stick)) << "expected the loop detached";
    expectWritten(*stick);
}

TEST_F(RemovableDrive, AMediumTheDesktopMountedIsWrittenWhereItIs) {
    std::optional<Stick> stick = bed.plug("DESKTOP");
    ASSERT_TRUE(stick) << "cannot plug a stick";
    mountElsewhere(*stick);
    // Without this the test would carry on with an unmounted stick and no longer cover the case it
    // is named for.
    if (HasFatalFailure()) return;
    const auto result = run("click 1019\nclick 1\n");
    // The program must eject the stick even though another client of udisks2 mounted it.
    EXPECT_TRUE(scenario::HasLinesInOrder(
        result, {"list 102:1024 add \"End Of Copy\"", "list 102:1024 add \"Ejected ... a: (safe to remove)\""}));
    EXPECT_FALSE(Bed::isAttached(*stick));
    expectWritten(*stick);
}

TEST_F(RemovableDrive, AMediumThatCannotBeUnmountedFailsTheDiskAndStaysIn) {
    std::optional<Stick> stick = bed.plug("BUSY");
    ASSERT_TRUE(stick) << "cannot plug a stick";
    mountElsewhere(*stick);
    if (HasFatalFailure()) return;
    const std::optional<std::string> point = Bed::mountPoint(*stick);
    ASSERT_TRUE(point);
    // Someone else keeps a file of the stick open.
    std::ofstream(*point + "/OPEN.TXT") << "in use\n";
    // An open file keeps the file system busy, so unmounting it is refused. The stream is a local
    // and closes when the test body ends, before the fixture takes the bed down.
    std::ifstream held(*point + "/OPEN.TXT");
    // If the file were not really open, the unmount could succeed and the expectations below would
    // fail for the wrong reason.
    ASSERT_TRUE(held.is_open());
    const auto result = run("click 1048\nclick 1042\nwait 2000\nanswer \"OK\"\nclick 1\n");
    // The copy itself ends first, and the error comes from the eject after it. Files that were
    // written in full therefore do not make the disk count as done.
    EXPECT_TRUE(scenario::HasLinesInOrder(
        result, {"list 102:1024 add \"End Of Copy\"", "list 102:1024 add \"a:  *** ERROR EJECTING ***\"", "beep 50 300",
                 "box \"tandrel\" \"Copying Cancelled\\n\" OK EXCLAMATION"}));
    EXPECT_TRUE(scenario::HasNoLineContaining(result, "Ejected"));
    EXPECT_EQ(Bed::mountPoint(*stick), point) << "expected the stick still mounted where it was";
    EXPECT_TRUE(Bed::isAttached(*stick));
}

TEST_F(RemovableDrive, ASystemLoopDeviceIsNeverTaken) {
    // The last argument asks for a system device. It is the only medium plugged in, so the program
    // has nothing else to take.
    std::optional<Stick> system = bed.plug("SYSTEM", 16, true);
    ASSERT_TRUE(system) << "cannot attach a system loop";
    const auto result = run("click 1019\nclick 1\n");
    // Refusing the device looks the same to the user as an empty drive: the write fails and the
    // copy still reaches its end.
    EXPECT_TRUE(scenario::HasLinesInOrder(
        result, {"list 102:1024 add \"C:\\\\CopyTemp\\\\README.TXT to a:\\\\  *** ERROR WRITING ***\"",
                 "list 102:1024 add \"End Of Copy\""}));
    EXPECT_TRUE(scenario::HasNoLineContaining(result, "Ejected"));
    EXPECT_FALSE(Bed::mountPoint(*system)) << "expected the system device never mounted";
    EXPECT_TRUE(Bed::isAttached(*system));
    // Looks inside the image as well, to show that nothing was written to it by any route.
    EXPECT_FALSE(Bed::fileOnImage(system->image, "README.TXT"));
}

TEST_F(RemovableDrive, TwoRemovableDrivesOfOneProcessTakeTwoSticks) {
    std::optional<Stick> first = bed.plug("FIRST"), second = bed.plug("SECOND");
    ASSERT_TRUE(first && second) << "cannot plug two sticks";
    const auto result = runHeadless(drives, "click 1019\ntype 1000 \"b:\\\\\"\nclick 1019\nclick 1\n",
                                    bed.environment(), "", {"--drive", "B=removable"});
    EXPECT_TRUE(scenario::HasLinesInOrder(result, {"list 102:1024 add \"Ejected ... a: (safe to remove)\"",
                                                   "list 102:1024 add \"Ejected ... b: (safe to remove)\""}));
    EXPECT_TRUE(scenario::HasNoLineContaining(result, "***"));
    // Which drive took which stick is left open. Both images must hold the files, so neither stick
    // may be used twice or passed over.
    expectWritten(*first);
    expectWritten(*second);
}

// Two sticks in two ports: the removal wait sees the written one gone at its first tick and takes
// nothing, so the insertion wait after it writes the other.
TEST_F(RemovableDrive, ASeekingSessionWritesTheStickInTheOtherPortAfterTheFirstIsLetGo) {
    std::optional<Stick> first = bed.plug("FIRST"), second = bed.plug("SECOND");
    ASSERT_TRUE(first && second) << "cannot plug two sticks";
    const auto result = run("click 1048\nclick 1042\nwait 5000\n");
    // Exactly two ejects: fewer would mean that a stick was missed, more that one was written
    // again.
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "list 102:1024 add \"Ejected ... a: (safe to remove)\""), 2)
        << result.transcript;
    // The two timer ticks between the ejects separate the stages: tick 1 belongs to the removal
    // wait and tick 2 to the insertion wait that finds the other stick.
    EXPECT_TRUE(scenario::HasLinesInOrder(
        result, {"list 102:1024 add \"Ejected ... a: (safe to remove)\"", "timer tick 1", "beep 100 40", "timer tick 2",
                 "list 102:1024 add \"Ejected ... a: (safe to remove)\""}));
    expectWritten(*first);
    expectWritten(*second);
}

// One set of drive options and the stick they must select. The options keep their leading comma
// because they are joined straight onto A=removable.
struct Choice {
    const char* name;
    const char* options;
    int taken;  // which of the two sticks: 0 "SMALL" (16M) or 1 "LARGE" (32M)
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one that RemovableDrive already has.
class RemovableDriveOption : public RemovableDrive, public ::testing::WithParamInterface<Choice> {};

TEST_P(RemovableDriveOption, TakesOnlyTheMediumItsOptionsAllow) {
    // Both sticks are in before the program starts, so the options have to make the choice and not
    // the order of arrival.
    std::optional<Stick> small = bed.plug("SMALL", 16), large = bed.plug("LARGE", 32);
    ASSERT_TRUE(small && large) << "cannot plug two sticks";
    const auto result = run("click 1019\nclick 1\n", GetParam().options);
    EXPECT_TRUE(scenario::HasLinesInOrder(result, {"list 102:1024 add \"Ejected ... a: (safe to remove)\""}));
    const Stick& taken = GetParam().taken == 0 ? *small : *large;
    const Stick& left = GetParam().taken == 0 ? *large : *small;
    expectWritten(taken);
    // The stick left over must be untouched in every respect: no file on its image, still attached
    // and never left mounted.
    EXPECT_FALSE(Bed::fileOnImage(left.image, "README.TXT")) << "the other stick was written too";
    EXPECT_TRUE(Bed::isAttached(left));
    EXPECT_FALSE(Bed::mountPoint(left));
}

// The sticks are 16M and 32M, so minsize=24M rules out the small one, maxsize=20M the large one,
// and 20M to 40M admits just the large one. The labels are written in another case than the
// sticks' own, so matching must ignore case.
INSTANTIATE_TEST_SUITE_P(Filters, RemovableDriveOption,
                         ::testing::Values(Choice{"LabelOfTheLarge", ",label=large", 1},
                                           Choice{"LabelOfTheSmall", ",label=Small", 0},
                                           Choice{"AtLeast24M", ",minsize=24M", 1},
                                           Choice{"AtMost20M", ",maxsize=20M", 0},
                                           Choice{"RangeAroundTheLarge", ",minsize=20M,maxsize=40M", 1}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(RemovableDrive, AStickPulledDuringAWriteFailsTheDisk) {
    // 3000 files of 8192 bytes are about 24.6 million bytes, which gives the other thread time to
    // cut the stick in mid-copy. A stick of 128M has room for them all, so a failure does not come
    // from a full disk.
    for (int i = 0; i < 3000; ++i) drives.write('C', "CopyTemp/F" + std::to_string(i) + ".DAT", std::string(8192, 'f'));
    std::optional<Stick> stick = bed.plug("PULLED", 128);
    ASSERT_TRUE(stick) << "cannot plug a stick";
    // Written by the puller thread and read by this one only after the join, so it needs no lock.
    std::string point;
    std::thread puller([&] {
        // After 30 seconds the stick is cut even if no file was seen, so the thread ends and the
        // join cannot wait for ever on this loop.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            point = Bed::mountPoint(*stick).value_or("");
            // A folder that cannot be opened gives an end iterator and counts as 0 entries, so the
            // loop tries again. One entry is lost+found alone; two mean that copying has begun.
            std::error_code ignored;
            // The first file written (lost+found is there from the start).
            if (!point.empty() && std::distance(fs::directory_iterator(point, ignored), fs::directory_iterator()) > 1)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        bed.cut(*stick);
    });
    const auto result = run("click 1019\nclick 1\n");
    // Must come before the first use of point below, and before the thread object is destroyed,
    // which would end the test program if it were still joinable.
    puller.join();
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_TRUE(scenario::HasLinesInOrder(result, {"beep 50 300", "list 102:1024 add \"End Of Copy\""}));
    // Which file is being written at the cut varies from run to run, so the test searches for the
    // error text and not for a whole line.
    bool failed = false;
    for (const auto& line : result.lines) failed = failed || line.find("*** ERROR WRITING ***") != std::string::npos;
    // The transcript can run to thousands of lines, so the message shows just its last 3000
    // characters.
    EXPECT_TRUE(failed) << "expected the pulled disk to fail, got:\n"
                        << result.transcript.substr(result.transcript.size() > 3000 ? result.transcript.size() - 3000
                                                                                    : 0);
    EXPECT_TRUE(scenario::HasNoLineContaining(result, "Ejected"));
    // Once the medium has gone, its mount point is a folder of the system disk: nothing lands there.
    std::error_code ignored;
    EXPECT_FALSE(!point.empty() && fs::exists(point, ignored) && !fs::is_empty(point, ignored))
        << "files were written into " << point << " after the medium had gone";
    // Clears away a leftover mount folder, but only once nothing is mounted there. fs::remove
    // deletes no folder that still has contents, so stray files stay to be looked at.
    if (!point.empty() && !Bed::mountPoint(*stick)) fs::remove(point, ignored);
}

// Two programs started at once, each with a seeking session on its own A:, both verifying into
// the one C:\CopyVer.
TEST_F(RemovableDrive, TwoProcessesWriteTwoSticksEachOnce) {
    std::optional<Stick> first = bed.plug("FIRST"), second = bed.plug("SECOND");
    ASSERT_TRUE(first && second) << "cannot plug two sticks";
    const std::string script = drives.root() + "/session.txt";
    // Both processes read this one script. It has no click 1, so the session is still open when
    // the script runs out.
    std::ofstream(script) << "click 1044\nclick 1048\nclick 1042\nwait 4000\n";
    std::vector<int> pids;
    // Both are started before either is waited for, so that they compete for the sticks. Each has
    // its own output files because they share one root folder.
    for (int process = 0; process < 2; ++process) {
        const std::string name = drives.root() + "/process" + std::to_string(process);
        pids.push_back(startHeadless(drives, script, bed.environment(), "", name + ".out", name + ".err"));
    }
    for (int process = 0; process < 2; ++process) {
        const std::string name = drives.root() + "/process" + std::to_string(process);
        const scenario::Result result =
            transcriptOf(name + ".out", name + ".err", scenario::waitForExit(pids[process]));
        // Status 3 is the expected end here, unlike the 0 of runs that finish with click 1.
        EXPECT_EQ(result.status, 3) << "process " << process << ": expected the script to end the session; "
                                    << result.errors;
        // One copy each is the heart of the test: a process that took both sticks would show 2,
        // and the other would show 0.
        EXPECT_EQ(scenario::CountLinesStartingWith(result, "list 102:1024 add \"End Of Copy\""), 1)
            << "process " << process;
        EXPECT_TRUE(scenario::HasLinesInOrder(
            result, {"list 102:1024 add \"VERIFY DISK OK\"", "list 102:1024 add \"Ejected ... a: (safe to remove)\"",
                     "text 133:1047 \"Copying finished\""}))
            << "process " << process;
        EXPECT_TRUE(scenario::HasNoLineContaining(result, "***"));
    }
    EXPECT_FALSE(Bed::isAttached(*first));
    EXPECT_FALSE(Bed::isAttached(*second));
    expectWritten(*first);
    expectWritten(*second);
}

// A seeking session on real time (the window desktop, offscreen, runs the script's wait on the
// real clock), fed stick after stick as an operator would.
TEST_F(RemovableDrive, ASeekingSessionServesThreeSticksPluggedOneAfterAnother) {
    // The program is already seeking before any stick is plugged in. The wait of 120000 ms
    // outlasts the normal course of the loop below, and the destructor of Window ends the program
    // when the test is done.
    Window window(*this, "click 1048\nclick 1042\nwait 120000\n");
    ASSERT_TRUE(window.started());
    for (const char* label : {"FIRST", "SECOND", "THIRD"}) {
        std::optional<Stick> stick = bed.plug(label);
        ASSERT_TRUE(stick) << "cannot plug " << label;
        // Detaching is the last thing the program does to a stick, so once it is seen the image
        // can be checked and the stick pulled.
        EXPECT_TRUE(Bed::waitUntilDetached(*stick, 20000))
            << label << " was never written and detached; " << window.errors();
        expectWritten(*stick);
        bed.pull(*stick);
        // The removal wait ticks every second: the next stick goes in once it has seen this one go.
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    }
}

// The window desktop (offscreen) runs the script's waits on the real clock, so the program
// starts while udisks2 is away, and takes the stick that was in all along once udisks2 is back.
TEST_F(RemovableDrive, AStickIsTakenOnceUdisksComesBackAfterTheProgramStarted) {
    std::optional<Stick> stick = bed.plug("LATE");
    ASSERT_TRUE(stick) << "cannot plug a stick";
    // Must come before the window is started, or the program would find udisks2 at its first
    // attempt.
    bed.stopUdisks();
    // The copy is clicked 4000 ms into the script, while udisks2 is started again after about 1000
    // ms. The program therefore has roughly three seconds to notice it.
    Window window(*this, "wait 4000\nclick 1019\nwait 60000\n");
    ASSERT_TRUE(window.started());
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const bool back = bed.startUdisks();
    // Skips the wait of 20 seconds when udisks2 did not come back. The assertion after it then
    // names that cause first.
    const bool detached = back && Bed::waitUntilDetached(*stick, 20000);
    ASSERT_TRUE(back) << bed.unavailable();
    EXPECT_TRUE(detached) << "the stick was never written and detached; " << window.errors();
    expectWritten(*stick);
    // The complaint from the time without udisks2 must be in the error output even though the copy
    // succeeded later.
    const std::string said = window.errors();
    EXPECT_NE(said.find("tandrel: removable drives hold no medium: udisks2 does not answer"), std::string::npos)
        << said;
}

struct Missing {
    const char* name;
    bool bus;  // a bus without udisks2, or no bus at all
};

// Does not build on RemovableDrive, whose tests are skipped when its bed is unavailable; here the
// absence of udisks2 is the very thing under test.
class NoUdisks : public ::testing::TestWithParam<Missing> {};

TEST_P(NoUdisks, ARemovableDriveHoldsNoMediumAndOneLineSaysWhy) {
    scenario::Drives drives;
    drives.write('C', "CopyTemp/README.TXT", "read me\n");
    // Stays empty in the NoBus case. It is declared after drives, so it is destroyed before the
    // folder it was built in.
    std::optional<Bed> bed;
    // Nothing creates this socket, so the program is given a well-formed bus address that cannot
    // be connected to.
    std::string address = "unix:path=" + drives.root() + "/no-bus.sock";
    if (GetParam().bus) {
        bed.emplace(drives.root(), Bed::Pieces::BusOnly);
        if (!bed->unavailable().empty()) GTEST_SKIP() << bed->unavailable();
        address = bed->busAddress();
    }
    // The environment is spelled out by hand because the NoBus case has no bed to ask for one.
    const auto result = runHeadless(drives, "click 1019\nclick 1\n",
                                    {"DBUS_SYSTEM_BUS_ADDRESS=" + address, "TANDREL_LOCK_DIR=" + drives.root()});
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_TRUE(scenario::HasLinesInOrder(
        result, {"list 102:1024 add \"C:\\\\CopyTemp\\\\README.TXT to a:\\\\  *** ERROR WRITING ***\"",
                 "list 102:1024 add \"End Of Copy\""}));
    EXPECT_TRUE(scenario::HasNoLineContaining(result, "Ejected"));
    // Counts line ends, so a message repeated for each attempt to reach udisks2 would fail here.
    EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << "expected one line, got:\n"
                                                                               << result.errors;
    // Only the fixed beginning is compared; the reason after the colon is left open, as the two
    // cases share this check.
    EXPECT_NE(result.errors.find("tandrel: removable drives hold no medium: "), std::string::npos) << result.errors;
}

INSTANTIATE_TEST_SUITE_P(Missing, NoUdisks,
                         ::testing::Values(Missing{"BusWithoutUdisks", true}, Missing{"NoBus", false}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
