// The guard of every emptying walk, through the kit: where an emptying may start, what a walk
// enters, and that removing never reaches a file outside the walked tree, even in a race.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/unc/unc.h"
#include "platform/win32/winbase.h"
#include "tests/canary.h"
#include "tests/drive_sandbox.h"

namespace {

namespace fs = std::filesystem;

// Every item of an emptying walk removed as the program's emptying walks remove them; the
// texts of the items met.
std::vector<std::string> emptyingWalk(const char* pattern) {
    std::vector<std::string> items;
    UncIterator iterator(pattern);
    for (iterator.Start(1, 1, 1, 0); !iterator.IsEnd(); iterator.Next()) {
        // The text is taken before the removal, while the item it describes still exists.
        items.push_back(iterator.FullText());
        // The result is ignored on purpose of the walk: an item that cannot be removed does not
        // stop it, and callers judge by what is left on the host.
        iterator.Remove(1);
    }
    iterator.Close();
    return items;
}

// ---- Where an emptying may start ----

struct StartCase {
    const char* name;
    // Runs after the home and outside folders exist and before the question is asked, so it can
    // map drives to them or link to them.
    std::function<void(DriveSandbox&)> prepare;
    const char* folder;  // the DOS folder asked about
    int refusal;         // what IsProtected returns; non-zero means refused
};

class EmptyingStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(EmptyingStart, IsRefusedExactlyWhereNoEmptyingMayStart) {
    DriveSandbox sandbox;
    fs::create_directories(sandbox.root + "/home/sub");
    fs::create_directories(sandbox.root + "/outside/sub");
    GetParam().prepare(sandbox);
    // Starts at a value that is neither answer, so a call that leaves the flag unset fails the
    // check below.
    int isProtected = -1;
    int refusal = UncStandardActor().IsProtected(UncPath(GetParam().folder), &isProtected);
    EXPECT_EQ(refusal, GetParam().refusal) << "for " << GetParam().folder;
    // The flag and the returned code must agree: 1 with any refusal and 0 without one.
    EXPECT_EQ(isProtected, GetParam().refusal != 0 ? 1 : 0) << "for " << GetParam().folder;
}

void mapHome(DriveSandbox& sandbox) { sandbox.map('H', sandbox.root + "/home"); }
// An ASSERT in a helper returns only from the helper. The test itself goes on, with the failure
// recorded.
void linkOutside(DriveSandbox& sandbox) {
    ASSERT_EQ(symlink((sandbox.root + "/outside").c_str(), sandbox.path('A', "lnk").c_str()), 0);
}

// The cases mark the borders of the rule. Home and the folders above it are refused, but a folder
// below home is not; a missing folder is not refused either. A link met below the drive's root
// gives a different code from a protected place.
INSTANTIATE_TEST_SUITE_P(
    Folders, EmptyingStart,
    ::testing::Values(
        StartCase{"HomeFolder", mapHome, "H:\\", ERROR_ACCESS_DENIED},
        StartCase{"HomeFolderAsABareDrive", mapHome, "h:", ERROR_ACCESS_DENIED},
        StartCase{"SubFolderOfHome", mapHome, "H:\\sub\\", 0},
        StartCase{"FolderThatHoldsHome", [](DriveSandbox& s) { s.map('H', s.root); }, "H:\\", ERROR_ACCESS_DENIED},
        StartCase{"HostRoot", [](DriveSandbox& s) { s.map('Y', "/"); }, "Y:\\", ERROR_ACCESS_DENIED},
        StartCase{"HomeBehindAMappedRootThatIsALink",
                  [](DriveSandbox& s) {
                      // The mapped root is itself a link to home. The expected code is access
                      // denied and not the link code, so the root has to be resolved before it is
                      // compared with home.
                      ASSERT_EQ(symlink((s.root + "/home").c_str(), (s.root + "/homelink").c_str()), 0);
                      s.map('H', s.root + "/homelink");
                  },
                  "H:\\", ERROR_ACCESS_DENIED},
        StartCase{"OrdinaryDrive", [](DriveSandbox&) {}, "C:\\", 0},
        StartCase{"MissingFolder", [](DriveSandbox&) {}, "A:\\GONE\\", 0},
        StartCase{"LinkAsTheFolderItself", linkOutside, "A:\\lnk\\", ERROR_CANT_RESOLVE_FILENAME},
        StartCase{"LinkOnTheWay", linkOutside, "A:\\lnk\\sub\\", ERROR_CANT_RESOLVE_FILENAME},
        StartCase{"LinkNamedInAnotherCase", linkOutside, "a:\\LNK\\", ERROR_CANT_RESOLVE_FILENAME},
        StartCase{"DanglingLink",
                  [](DriveSandbox& s) { ASSERT_EQ(symlink("/nowhere/at/all", s.path('A', "dead").c_str()), 0); },
                  "A:\\dead\\", ERROR_CANT_RESOLVE_FILENAME},
        StartCase{"MappedRootThatIsALink",
                  [](DriveSandbox& s) {
                      fs::create_directories(s.root + "/disk/sub");
                      // The counterpart of the home link above: a mapped root that is a link to an
                      // ordinary folder is accepted, since only links below the root count as
                      // links on the way.
                      ASSERT_EQ(symlink((s.root + "/disk").c_str(), (s.root + "/disklink").c_str()), 0);
                      s.map('D', s.root + "/disklink");
                  },
                  "D:\\sub\\", 0}),
    [](const ::testing::TestParamInfo<StartCase>& testCase) { return std::string(testCase.param.name); });

// ---- A walk that started where no emptying may start removes nothing ----

struct RefusedWalk {
    const char* name;
    const char* pattern;
    DWORD refusal;
};

class RefusedWalks : public ::testing::TestWithParam<RefusedWalk> {};

TEST_P(RefusedWalks, ListButRemoveNothing) {
    DriveSandbox sandbox;
    // The canary lies inside home so that one canary serves both cases: the link points straight
    // at it, and the walk at H: would reach it as a sub-folder.
    Canary canary(sandbox.root + "/home/canary");
    ASSERT_EQ(symlink(canary.folder().c_str(), sandbox.path('A', "lnk").c_str()), 0);
    sandbox.map('H', sandbox.root + "/home");
    UncIterator iterator(GetParam().pattern);
    // The walk must find an item first. With nothing listed, the removal below would fail for
    // another reason and prove nothing about the guard.
    ASSERT_EQ(iterator.Start(1, 1, 1, 0), 1) << "expected the walk to list the folder";
    EXPECT_EQ(iterator.Remove(1), 0) << "expected " << iterator.FullText() << " kept";
    // Read straight after the removal, because later calls may replace the thread's last error.
    EXPECT_EQ(GetLastError(), GetParam().refusal);
    iterator.Close();
    EXPECT_TRUE(canary.IsIntact());
}

INSTANTIATE_TEST_SUITE_P(Starts, RefusedWalks,
                         ::testing::Values(RefusedWalk{"ThroughALink", "a:\\lnk\\*.*", ERROR_CANT_RESOLVE_FILENAME},
                                           RefusedWalk{"AtHome", "H:\\*.*", ERROR_ACCESS_DENIED}),
                         [](const ::testing::TestParamInfo<RefusedWalk>& testCase) {
                             return std::string(testCase.param.name);
                         });

// Without a call to Start no check made there has run, so the removal has to examine the path by
// itself.
TEST(EmptyingWalk, NeverStartedIteratorRemovesNothingThroughALink) {
    DriveSandbox sandbox;
    Canary canary(sandbox.root + "/outside");
    ASSERT_EQ(symlink(canary.folder().c_str(), sandbox.path('A', "lnk").c_str()), 0);
    EXPECT_EQ(UncIterator("a:\\lnk\\NOTES.TXT").Remove(1), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANT_RESOLVE_FILENAME));
    EXPECT_TRUE(canary.IsIntact());
}

// ---- Mounts inside the walked tree ----

struct BoundInside {
    const char* name;
    // A function and not a string, because the path depends on the sandbox and canary that each
    // test creates for itself.
    std::function<std::string(DriveSandbox&, const Canary&)> source;  // host path bound on A:\bound
    // A bind mount needs a target of the same kind as its source, so this decides whether a file
    // or a folder is created as the mount point.
    bool file;
};

class BindMounts : public ::testing::TestWithParam<BoundInside> {};

TEST_P(BindMounts, AreNeverEnteredNorEmptied) {
    if (geteuid() != 0) GTEST_SKIP() << "a bind mount needs root";
    DriveSandbox sandbox;
    Canary canary(sandbox.root + "/home/canary");
    // An ordinary file beside the mount. Its removal shows that the walk did empty the folder and
    // did not pass merely by doing nothing.
    sandbox.write(sandbox.path('A', "OWN.TXT"));
    const std::string bound = sandbox.path('A', "bound");
    if (GetParam().file) sandbox.write(bound, "");
    else fs::create_directories(bound);
    // Even root may lack the right to mount, for instance in a container, so a failure here skips
    // the test and does not fail it.
    if (!sandbox.bindMount(GetParam().source(sandbox, canary), bound))
        GTEST_SKIP() << "cannot make a bind mount here: " << std::strerror(errno);
    std::vector<std::string> items = emptyingWalk("a:\\*.*");
    // A folder's entries come in no fixed order, so the list is sorted before it is compared.
    std::sort(items.begin(), items.end());
    // A folder's text ends with a backslash and a file's does not, which is why the expected text
    // of the mount depends on its kind.
    EXPECT_EQ(items, (std::vector<std::string>{"a:\\OWN.TXT", GetParam().file ? "a:\\bound" : "a:\\bound\\"}))
        << "expected only OWN.TXT and the mount itself, nothing from inside it";
    EXPECT_FALSE(DriveSandbox::exists(sandbox.path('A', "OWN.TXT")));
    EXPECT_TRUE(canary.IsIntact());
}

// A bind mount from the same file system has the same device number as the tree around it, so
// comparing device numbers alone would not reveal the first case.
INSTANTIATE_TEST_SUITE_P(
    Sources, BindMounts,
    ::testing::Values(BoundInside{"FolderOfTheSameFileSystem",
                                  [](DriveSandbox&, const Canary& c) { return c.folder(); }, false},
                      BoundInside{"HomeFolder", [](DriveSandbox& s, const Canary&) { return s.root + "/home"; }, false},
                      BoundInside{"ReadOnlyFile", [](DriveSandbox&, const Canary& c) { return c.path("KEY"); }, true}),
    [](const ::testing::TestParamInfo<BoundInside>& testCase) { return std::string(testCase.param.name); });

// ---- Other names of outside files ----

struct OutsideName {
    const char* name;
    const char* inTree;   // host path below A:
    const char* outside;  // the canary file it names
    bool hardLink;
};

class OutsideNames : public ::testing::TestWithParam<OutsideName> {};

TEST_P(OutsideNames, GoWithoutAnyChangeToTheOutsideFile) {
    DriveSandbox sandbox;
    Canary canary(sandbox.root + "/outside");
    const std::string name = sandbox.path('A', GetParam().inTree);
    // Needed for the name in a sub-folder: "sub/IN.TXT" requires "sub" before the link can be
    // made.
    fs::create_directories(fs::path(name).parent_path());
    const std::string target = canary.path(GetParam().outside);
    // A hard link shares its mode with the outside file, so clearing the read-only state through
    // the name in the tree would change the outside file too. A symbolic link carries the same
    // danger when a mode change follows it.
    ASSERT_EQ(GetParam().hardLink ? link(target.c_str(), name.c_str()) : symlink(target.c_str(), name.c_str()), 0)
        << std::strerror(errno);
    emptyingWalk("a:\\*.*");
    EXPECT_FALSE(DriveSandbox::exists(name)) << "expected the name in the tree removed";
    EXPECT_TRUE(canary.IsIntact());
}

INSTANTIATE_TEST_SUITE_P(
    Names, OutsideNames,
    ::testing::Values(OutsideName{"ReadOnlyHardLink", "KEY", "KEY", true},
                      OutsideName{"ReadOnlyHardLinkInASubFolder", "sub/IN.TXT", "locked/IN.TXT", true},
                      OutsideName{"LinkToAReadOnlyFile", "KEY", "KEY", false}),
    [](const ::testing::TestParamInfo<OutsideName>& testCase) { return std::string(testCase.param.name); });

TEST(AttributeChange, OfALinkNeverReachesItsTarget) {
    DriveSandbox sandbox;
    Canary canary(sandbox.root + "/outside");
    ASSERT_EQ(symlink(canary.path("KEY").c_str(), sandbox.path('A', "KEY").c_str()), 0);
    // Clearing succeeds without touching anything, while setting read-only below has to fail. An
    // ordinary chmod would follow the link and change KEY.
    EXPECT_EQ(SetFileAttributesA("a:\\KEY", FILE_ATTRIBUTE_NORMAL), TRUE) << "a link has no mode to clear";
    EXPECT_EQ(SetFileAttributesA("a:\\KEY", FILE_ATTRIBUTE_READONLY), FALSE);
    EXPECT_TRUE(canary.IsIntact());
}

// ---- A race: names swapped for links to the outside while the walk runs ----

struct Swap {
    const char* name;
    const char* pattern;  // the emptying walk
    const char* swapped;  // below A:, swapped again and again for a link
    const char* outside;  // what the link points at, in the canary ("" for the canary itself)
};

class RenameRace : public ::testing::TestWithParam<Swap> {};

// A tree of files, a read-only file and sub-folders under A:\work.
void makeWorkTree(const DriveSandbox& sandbox) {
    // Makes 6 plain files, 1 read-only file and 4 folders of 4 files, 23 files in all, which gives
    // the swapper time to act while a walk runs.
    for (int i = 0; i < 6; ++i) sandbox.write(sandbox.path('A', "work/f" + std::to_string(i)));
    sandbox.write(sandbox.path('A', "work/ro.txt"));
    chmod(sandbox.path('A', "work/ro.txt").c_str(), 0444);
    for (int s = 0; s < 4; ++s)
        for (int i = 0; i < 4; ++i)
            sandbox.write(sandbox.path('A', "work/s" + std::to_string(s) + "/x" + std::to_string(i)));
}

TEST_P(RenameRace, NeverReachesTheOutside) {
    DriveSandbox sandbox;
    Canary canary(sandbox.root + "/outside");
    const std::string swapped = sandbox.path('A', GetParam().swapped);
    const std::string away = swapped + ".away";
    const std::string target = canary.path(GetParam().outside);
    // Whether a swap falls at a critical moment depends on scheduling, so one round proves little.
    // The tree is built anew each time because the walks consume it.
    for (int round = 0; round < 150; ++round) {
        makeWorkTree(sandbox);
        std::atomic<bool> stop{false};
        std::thread swapper([&] {
            while (!stop.load()) {
                // Fails once the walk has removed the name, or while it is not there; the loop
                // then tries again until it is told to stop.
                if (rename(swapped.c_str(), away.c_str()) != 0) continue;
                symlink(target.c_str(), swapped.c_str());
                // Gives the walking thread a chance to meet the link before it is taken away
                // again.
                std::this_thread::yield();
                unlink(swapped.c_str());
                // Each full pass tries to put the real item back, so the walk meets the same name
                // sometimes as the item and sometimes as a link.
                rename(away.c_str(), swapped.c_str());
            }
        });
        emptyingWalk(GetParam().pattern);
        // A second walk meets what the first one left behind and gives the race another chance in
        // the same round.
        emptyingWalk(GetParam().pattern);
        stop = true;
        // The join must come before the checks and the clean-up: the thread uses this round's
        // variables by reference, and destroying a thread that is not joined ends the program.
        swapper.join();
        ASSERT_TRUE(canary.IsIntact()) << "in round " << round;
        // With an error code the removal reports a failure without throwing, so leftovers of the
        // race do not end the test.
        std::error_code ignored;
        fs::remove_all(sandbox.path('A', "work"), ignored);
    }
}

// The three swaps aim at different steps: entering a sub-folder, handling a read-only file, and
// using the folder the walk started from.
INSTANTIATE_TEST_SUITE_P(Names, RenameRace,
                         ::testing::Values(Swap{"SubFolder", "a:\\work\\*.*", "work/s2", ""},
                                           Swap{"ReadOnlyFile", "a:\\work\\*.*", "work/ro.txt", "KEY"},
                                           Swap{"StartingFolder", "a:\\work\\*.*", "work", ""}),
                         [](const ::testing::TestParamInfo<Swap>& testCase) {
                             return std::string(testCase.param.name);
                         });

}  // namespace
