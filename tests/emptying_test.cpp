// Emptying only what the operator named, and writing only the medium a write began on, through
// the real program: every emptying refuses the root, the home folder, a folder holding it and a
// folder reached through a link, before anything goes; a swapped medium fails the disk.
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/canary.h"
#include "tests/scenario.h"
#include "tests/script_builder.h"

namespace {

using namespace scenario::scripting;

namespace fs = std::filesystem;

using scenario::HasLinesInOrder;
using scenario::HasNoLineContaining;

const std::string kHomeReason = "\\nIt is the system's root folder or your home folder.";
const std::string kLinkReason = "\\nIts path passes through a symbolic link.";

std::string refusalBox(const std::string& location, const std::string& reason) {
    return "box \"tandrel\" \"Cannot delete " + location + reason + "\" OK EXCLAMATION";
}

// Every occurrence of "@" in a script stands for the scenario's root folder.
std::string withRoot(std::string text, const std::string& root) {
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + root.size()))
        text.replace(at, 1, root);
    return text;
}

// The home folder and a folder beside the drives, both canaries; the temporary folder holds one
// file and drive A one more, so that anything read, written or deleted shows.
class Emptying : public ::testing::Test {
public:
    void SetUp() override {
        drives.write('C', "CopyTemp/MASTER.TXT", "master");
        drives.write('A', "ON_DISK.TXT", "on disk");
    }
    void linkTo(const std::string& target, char drive, const std::string& name) const {
        ASSERT_EQ(symlink(target.c_str(), (drives.folder(drive) + "/" + name).c_str()), 0) << std::strerror(errno);
    }

    scenario::Drives drives;
    Canary home{drives.root() + "/home"};
    Canary outside{drives.root() + "/outside"};
};

struct Refusal {
    const char* name;
    std::function<void(Emptying&)> prepare;
    const char* script;               // the operator's part up to the refusal; "@" is the scenario's root
    const char* location;             // as the refusal box names it, escaped as in the transcript
    bool throughLink;                 // the reason: a link on the way, or the root or home folder
    std::vector<std::string> after;   // transcript lines that follow the refusal, in order
    std::vector<std::string> absent;  // texts no transcript line holds
};

class Refusals : public Emptying, public ::testing::WithParamInterface<Refusal> {
protected:
    void SetUp() override {
        Emptying::SetUp();
        GetParam().prepare(*this);
    }
};

TEST_P(Refusals, ComeBeforeAnythingIsRemovedAndTheOperationGoesNoFurther) {
    const Refusal& refusal = GetParam();
    const auto result = drives.run(withRoot(refusal.script, drives.root()) + "answer \"OK\"\nanswer \"OK\"\nclick 1\n");
    EXPECT_EQ(result.status, 0) << result.errors;
    std::vector<std::string> expected = {refusalBox(refusal.location, refusal.throughLink ? kLinkReason : kHomeReason),
                                         "answer \"OK\""};
    expected.insert(expected.end(), refusal.after.begin(), refusal.after.end());
    EXPECT_TRUE(HasLinesInOrder(result, expected));
    EXPECT_TRUE(HasNoLineContaining(result, "list 102:1024 add \"Deleting ... "));
    for (const std::string& text : refusal.absent) EXPECT_TRUE(HasNoLineContaining(result, text));
    EXPECT_TRUE(HasNoLineContaining(result, "Are sure")) << "expected the refusal before any question";
    EXPECT_TRUE(home.IsIntact());
    EXPECT_TRUE(outside.IsIntact());
    EXPECT_TRUE(drives.exists('A', "ON_DISK.TXT"));
    if (!fs::is_symlink(drives.folder('C') + "/CopyTemp")) {
        EXPECT_EQ(drives.read('C', "CopyTemp/MASTER.TXT"), "master");
    }
}

void nothing(Emptying&) {}

const char kCancelled[] = "box \"tandrel\" \"Copying Cancelled\\n\" OK EXCLAMATION";

INSTANTIATE_TEST_SUITE_P(
    Places, Refusals,
    ::testing::Values(Refusal{"DeleteBeforeCopyOntoHome",
                              [](Emptying& fixture) { fixture.drives.map('D', fixture.drives.root() + "/home"); },
                              "type 1000 \"d:\\\\\"\nclick 1049\nclick 1019\n",
                              "d:",
                              false,
                              {"enable 102:1019 1"},
                              {"Writing ... "}},
                      Refusal{"DeleteBeforeCopyOntoTheFolderThatHoldsHome",
                              [](Emptying& fixture) { fixture.drives.map('D', fixture.drives.root()); },
                              "type 1000 \"d:\\\\\"\nclick 1049\nclick 1019\n",
                              "d:",
                              false,
                              {"enable 102:1019 1"},
                              {"Writing ... "}},
                      Refusal{"DeleteBeforeCopyInASeekingSession",
                              nothing,
                              "eject A\nclick 1048\nclick 1049\nclick 1042\ninsert A \"@/home\"\nwait 1500\n",
                              "a:",
                              false,
                              {kCancelled, "answer \"OK\""},
                              {"Writing ... "}},
                      Refusal{"DeleteBeforeCopyInTheManualLoop",
                              [](Emptying& fixture) { fixture.drives.map('D', fixture.drives.root() + "/home"); },
                              "type 1000 \"d:\\\\\"\nclick 1049\nclick 1042\n",
                              "d:",
                              false,
                              {"enable 102:1019 1"},
                              {"Writing ... ", "Insert new disk"}},
                      Refusal{"DeleteBeforeCopyThroughALink",
                              [](Emptying& fixture) { fixture.linkTo(fixture.outside.folder(), 'A', "lnk"); },
                              "type 1000 \"a:\\\\lnk\"\nclick 1049\nclick 1019\n",
                              "a:\\\\lnk",
                              true,
                              {"enable 102:1019 1"},
                              {"Writing ... "}},
                      Refusal{"ReadingIntoATemporaryFolderThatIsALink",
                              [](Emptying& fixture) {
                                  fs::remove_all(fixture.drives.folder('C') + "/CopyTemp");
                                  fixture.linkTo(fixture.outside.folder(), 'C', "CopyTemp");
                              },
                              "click 1027\n",
                              "C:\\\\CopyTemp",
                              true,
                              {"enable 102:1027 1"},
                              {"Reading ... ", "End Of Reading"}},
                      Refusal{"VerifyingIntoAVerificationFolderThatIsALink",
                              [](Emptying& fixture) { fixture.linkTo(fixture.outside.folder(), 'C', "CopyVer"); },
                              "click 1044\nclick 1019\n",
                              "C:\\\\CopyVer",
                              true,
                              {"enable 102:1019 1"},
                              {"Verifying ... ", "VERIFY DISK OK"}},
                      Refusal{"DeleteDiskPathThroughALink",
                              [](Emptying& fixture) { fixture.linkTo(fixture.outside.folder(), 'A', "lnk"); },
                              "type 1000 \"a:\\\\lnk\\\\\"\nrclick 1024\nmenu \"Delete Disk/Path\"\n",
                              "a:\\\\lnk\\\\",
                              true,
                              {},
                              {"Finished ! "}},
                      Refusal{"DeleteDiskTemporaryThatIsALink",
                              [](Emptying& fixture) {
                                  fs::remove_all(fixture.drives.folder('C') + "/CopyTemp");
                                  fixture.linkTo(fixture.outside.folder(), 'C', "CopyTemp");
                              },
                              "rclick 1024\nmenu \"Delete Disk/Temporary\"\n",
                              "C:\\\\CopyTemp",
                              true,
                              {},
                              {"Finished ! "}}),
    [](const ::testing::TestParamInfo<Refusal>& testCase) { return std::string(testCase.param.name); });

// A read-only file on the target that is another name of an outside file goes, and the outside
// file keeps its mode.
TEST_F(Emptying, DeleteBeforeCopyRemovesAReadOnlyHardLinkAndLeavesItsOtherNameAlone) {
    ASSERT_EQ(link(outside.path("KEY").c_str(), (drives.folder('A') + "/KEY").c_str()), 0) << std::strerror(errno);
    const auto result = drives.run(Script().click(kDeleteBeforeCopy).click(kCopyToDisk).quit());
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_TRUE(
        HasLinesInOrder(result, {"list 102:1024 add \"Deleting ... a:\\\\KEY\"", "list 102:1024 add \"End Of Copy\""}));
    EXPECT_EQ(drives.list('A'), std::vector<std::string>{"MASTER.TXT"});
    EXPECT_TRUE(outside.IsIntact());
    EXPECT_TRUE(home.IsIntact());
}

// A bind mount of an outside folder inside the target, of the same file system: the emptying
// before the copy removes the target's own files and never goes into the mount.
TEST_F(Emptying, DeleteBeforeCopyNeverGoesIntoABindMount) {
    if (geteuid() != 0) GTEST_SKIP() << "a bind mount needs root";
    const std::string bound = drives.folder('A') + "/bound";
    fs::create_directories(bound);
    if (mount(outside.folder().c_str(), bound.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "cannot make a bind mount here: " << std::strerror(errno);
    struct Unmount {
        std::string folder;
        ~Unmount() { umount2(folder.c_str(), MNT_DETACH); }
    } unmount{bound};
    const auto result = drives.run(Script().click(kDeleteBeforeCopy).click(kCopyToDisk).quit());
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_TRUE(HasLinesInOrder(
        result, {"list 102:1024 add \"Deleting ... a:\\\\bound\\\\\"", "list 102:1024 add \"End Of Copy\""}));
    EXPECT_TRUE(HasNoLineContaining(result, "NOTES.TXT")) << "expected nothing from inside the mount";
    EXPECT_FALSE(drives.exists('A', "ON_DISK.TXT"));
    EXPECT_TRUE(outside.IsIntact());
}

// ---- A medium swapped in the middle of a write ----

struct MediumSwap {
    const char* name;
    const char* before;  // script lines before the write starts; "@" is the scenario's root
    const char* start;   // the line that starts the write
    const char* end;     // what follows the write
    bool session;
};

class MediumSwaps : public ::testing::TestWithParam<MediumSwap> {
protected:
    void SetUp() override {
        for (const char* name : {"F1.TXT", "F2.TXT", "F3.TXT", "F4.TXT"})
            drives.write('C', std::string("CopyTemp/") + name, name);
        drives.makeFolder('D', "");
        drives.makeFolder('E', "");
    }
    scenario::Drives drives;
};

// Whatever the moment of the swap: every file logged before it is on the first medium whole,
// every file after it fails with its error line, the second medium receives nothing, and the
// disk fails.
TEST_P(MediumSwaps, FailEveryFileLeftAndTheDisk) {
    const MediumSwap& swap = GetParam();
    const std::string script =
        withRoot(std::string("insert A \"@/drive_d\"\n") + swap.before + swap.start + swap.end, drives.root());
    const auto result = drives.run(script);
    EXPECT_EQ(result.status, 0) << result.errors;

    const std::string writing = "list 102:1024 add \"Writing ... C:\\\\CopyTemp\\\\";
    bool writeBegun = false, swapped = false;
    int failed = 0, written = 0;
    for (std::size_t i = 0; i < result.lines.size(); ++i) {
        const std::string& line = result.lines[i];
        if (line == "list 102:1024 reset") writeBegun = true;
        if (writeBegun && (line == "insert A" || line == "eject A")) swapped = true;
        if (line.rfind(writing, 0) != 0) continue;
        const std::string name = line.substr(writing.size(), line.find(' ', writing.size()) - writing.size());
        const bool errorLine =
            i + 1 < result.lines.size() && result.lines[i + 1].find("*** ERROR WRITING ***") != std::string::npos;
        if (swapped) {
            EXPECT_TRUE(errorLine) << "expected " << name << ", written after the swap, to fail";
            EXPECT_FALSE(drives.exists('D', name)) << "expected " << name << " nowhere";
            ++failed;
        } else {
            EXPECT_FALSE(errorLine) << "expected " << name << ", written before the swap, to succeed";
            EXPECT_EQ(drives.read('D', name), name) << "expected " << name << " on the first medium";
            ++written;
        }
    }
    EXPECT_GT(failed, 0) << "expected the swap to fall inside the write";
    EXPECT_EQ(failed + written, 4);
    EXPECT_EQ(drives.list('E'), std::vector<std::string>{}) << "expected nothing on the second medium";
    if (swap.session) EXPECT_TRUE(HasLinesInOrder(result, {"box \"tandrel\" \"Copying Cancelled\\n\" OK EXCLAMATION"}));
    else EXPECT_TRUE(HasLinesInOrder(result, {"list 102:1024 add \"End Of Copy\"", "enable 102:1019 1"}));
}

// The pump counts place the swap: "Copy To Disk" drains the queue once for each file it counts,
// then twice for each file it writes.
INSTANTIATE_TEST_SUITE_P(
    Moments, MediumSwaps,
    ::testing::Values(
        MediumSwap{"BeforeTheFirstFile", "pump 6 insert A \"@/drive_e\"\n", "click 1019\n", "click 1\n", false},
        MediumSwap{"AfterTheFirstFile", "pump 7 insert A \"@/drive_e\"\n", "click 1019\n", "click 1\n", false},
        MediumSwap{"AfterTheThirdFile", "pump 12 insert A \"@/drive_e\"\n", "click 1019\n", "click 1\n", false},
        MediumSwap{"TakenOut", "pump 8 eject A\n", "click 1019\n", "click 1\n", false},
        MediumSwap{"InASeekingSession",
                   "eject A\nclick 1048\nclick 1042\ninsert A \"@/drive_d\"\npump 4 insert A \"@/drive_e\"\n",
                   "wait 1500\n", "answer \"OK\"\nclick 1\n", true}),
    [](const ::testing::TestParamInfo<MediumSwap>& testCase) { return std::string(testCase.param.name); });

}  // namespace
