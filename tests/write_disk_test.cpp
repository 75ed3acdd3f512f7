// "Copy To Disk" (and WriteDisk through a manual "Multiple Copy") through the real program.
#include "tests/scenario.h"
#include "tests/scenario_log.h"
#include "tests/script_builder.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <fstream>

namespace {

using namespace scenario::scripting;

using scenario::HasLinesInOrder;
using scenario::HasNoLineContaining;
using scenario::LogOf;
using scenario::QuotedLines;
using scenario::WritingLog;

// A read-only file on the target costs only itself: the run goes on, replaces the other file and
// still ends normally with status 0.
TEST(WriteDisk, ReadOnlyFileOnTheTargetFailsTheOthersAreReplaced) {
    scenario::Drives drives;
    drives.write('C', "CopyTemp/README.TXT", "new readme");
    drives.write('C', "CopyTemp/SETUP.EXE", "new setup");
    drives.write('C', "CopyTemp/SUB/IN.TXT", "not written");
    drives.write('A', "README.TXT", "old readme");
    drives.write('A', "SETUP.EXE", "old setup");
    drives.makeReadOnly('A', "SETUP.EXE");
    const auto result = drives.run(Script().click(kCopyToDisk).quit());
    EXPECT_EQ(result.status, 0) << result.errors;
    // The names in braces are the files whose write is expected to fail, so the helper builds the
    // error line for SETUP.EXE and a plain line for the other.
    EXPECT_EQ(LogOf(result), QuotedLines(WritingLog(drives, "a:\\", {"SETUP.EXE"})));
    EXPECT_EQ(drives.read('A', "README.TXT"), "new readme");
    EXPECT_EQ(drives.read('A', "SETUP.EXE"), "old setup");
    // The exact listing also proves that sub folders of the temporary folder are not copied:
    // neither SUB nor IN.TXT turns up on a:.
    EXPECT_EQ(drives.list('A'), (std::vector<std::string>{"README.TXT", "SETUP.EXE"}));
    // The disk counter goes to 1 although one file failed. The error tone (50 Hz) must come before
    // the closing chime (440 Hz), and Copy, disabled at the start, must be enabled again before
    // the animation stops.
    EXPECT_TRUE(HasLinesInOrder(
        result, {"enable 102:1019 0", "text 102:1000 \"a:\"", "text 102:1050 \"1\"", "anim 102:1051 play",
                 "beep 50 300", "beep 440 100", "list 102:1024 add \"End Of Copy\"", "enable 102:1 1",
                 "enable 102:1027 1", "enable 102:1019 1", "anim 102:1051 stop"}));
}

// Deleting reaches files at every depth and takes read-only ones too, unlike copying, which fails
// on them.
TEST(WriteDisk, DeleteBeforeCopyEmptiesEverySubFolderFirst) {
    scenario::Drives drives;
    drives.write('C', "CopyTemp/README.TXT", "new");
    drives.write('A', "OLD.TXT", "old");
    drives.makeReadOnly('A', "OLD.TXT");
    drives.write('A', "SUB/IN.TXT", "in");
    drives.makeReadOnly('A', "SUB/IN.TXT");
    drives.write('A', "SUB/DEEP/X.TXT", "x");
    drives.makeFolder('A', "EMPTY");
    const auto result = drives.run(Script().click(kDeleteBeforeCopy).click(kCopyToDisk).quit());
    const auto log = LogOf(result);
    ASSERT_FALSE(log.empty());
    // The line for the whole disk comes first, before any line for a single file.
    EXPECT_EQ(log.front(), scenario::Quoted("Deleting ... a:\\*.*"));
    // Each file is looked up anywhere in the log, so the order in which the folders are walked is
    // left open.
    for (const char* deleted : {"a:\\OLD.TXT", "a:\\SUB\\IN.TXT", "a:\\SUB\\DEEP\\X.TXT"}) {
        EXPECT_NE(std::find(log.begin(), log.end(), scenario::Quoted(std::string("Deleting ... ") + deleted)),
                  log.end())
            << "expected a delete line for " << deleted;
    }
    // No box may open even though files are deleted: a: is a floppy drive, and the questions are
    // asked for other drives.
    EXPECT_TRUE(HasNoLineContaining(result, "box "));
    // EMPTY, which held nothing from the start, is gone, while SUB stays because it held something
    // when the deletion reached it. The next two checks show the same one level down: DEEP loses
    // X.TXT but remains as an empty folder.
    EXPECT_EQ(drives.list('A'), (std::vector<std::string>{"README.TXT", "SUB"}));
    EXPECT_EQ(drives.list('A', "SUB"), std::vector<std::string>{"DEEP"});
    EXPECT_EQ(drives.list('A', "SUB/DEEP"), std::vector<std::string>{});
}

// With the error box ticked, the run stops at the failed file until the box is answered. Without
// the tick the same failure gives only the tone and the log line.
TEST(WriteDisk, ErrorBoxFollowsTheErrorToneWhenTicked) {
    scenario::Drives drives;
    drives.write('C', "CopyTemp/SETUP.EXE", "new");
    drives.write('A', "SETUP.EXE", "old");
    drives.makeReadOnly('A', "SETUP.EXE");
    const auto result = drives.run(Script().click(kErrorBox).click(kCopyToDisk).answer("OK").quit());
    // The output escapes backslashes inside quotes, so one backslash of the path is two in the
    // output and four in this literal. The closing chime comes after the answer, which shows that
    // the copy waited for it.
    EXPECT_TRUE(
        HasLinesInOrder(result, {"list 102:1024 add \"C:\\\\CopyTemp\\\\SETUP.EXE to a:\\\\  *** ERROR WRITING ***\"",
                                 "beep 50 300", "box \"tandrel\" \"Write Error\\n\" OK EXCLAMATION", "answer \"OK\"",
                                 "beep 440 100", "list 102:1024 add \"End Of Copy\""}));
}

// One way through the questions asked for a drive that is not a floppy, with the result expected
// on the disk.
struct ConfirmCase {
    const char* name;
    bool deleteFirst;
    std::vector<std::string> answers;  // in the order the boxes open
    // Whether OLD.TXT is expected to be gone afterwards. This is separate from `written`, as the
    // deletion can go through and the copy still be refused.
    bool emptied;
    // Whether README.TXT is expected on d: and the disk counter at 1 instead of 0.
    bool written;
};

class WriteDiskOffFloppy : public ::testing::TestWithParam<ConfirmCase> {};

// The two questions are independent: the first guards the deletion, the second the copy, and
// Cancel on either ends the run with the buttons usable again.
TEST_P(WriteDiskOffFloppy, AsksBeforeDeletingAndBeforeCopying) {
    const ConfirmCase& c = GetParam();
    scenario::Drives drives;
    drives.makeFolder('C', "disk_d");
    // D: is a folder inside C:'s folder, so its files are written and checked through drive C as
    // disk_d/...
    drives.map('D', drives.folder('C') + "/disk_d");
    drives.write('C', "CopyTemp/README.TXT", "new");
    drives.write('C', "disk_d/OLD.TXT", "old");
    std::string script = "type 1000 \"d:\\\\\"\n";
    // The delete option has to be ticked before the copy button is clicked, since that click
    // starts the run.
    if (c.deleteFirst) script += "click 1049\n";
    script += "click 1019\n";
    for (const auto& answer : c.answers) script += "answer \"" + answer + "\"\n";
    // The dump must come before the click on Quit, while the window still has controls to list.
    const auto result = drives.run(script + "dump\nclick 1\n");
    EXPECT_EQ(result.status, 0) << result.errors;

    std::vector<std::string> expected;
    if (c.deleteFirst)
        expected.push_back("box \"tandrel\" \"Are sure to delete files from \\nd:\" OKCANCEL EXCLAMATION");
    // The copy question opens if no deletion was asked for or its box got OK. For DeleteCancelled
    // the first answer is Cancel, so only the delete box is expected; for DeleteOkCopyCancelled
    // both are.
    if (!c.deleteFirst || c.answers.front() == "OK") {
        expected.push_back("box \"tandrel\" \"Are sure to copy files to \\nd:\" OKCANCEL EXCLAMATION");
    }
    expected.push_back("enable 102:1019 1");
    expected.push_back(std::string("  control 102:1050 edit \"") + (c.written ? "1" : "0") + "\" visible=1 enabled=1");
    EXPECT_TRUE(HasLinesInOrder(result, expected));
    // The ordered check alone would let an extra box pass; the count does not. One box per answer
    // means that nothing more is asked after a Cancel.
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "box "), static_cast<int>(c.answers.size()));
    // In DeleteOkCopyCancelled both files are absent: the old one is already deleted when the copy
    // is refused, and nothing brings it back.
    EXPECT_EQ(drives.exists('C', "disk_d/OLD.TXT"), !c.emptied);
    EXPECT_EQ(drives.exists('C', "disk_d/README.TXT"), c.written);
    EXPECT_TRUE(HasLinesInOrder(result, {"  control 102:1019 button \"Copy To Disk\" visible=1 enabled=1",
                                         "  control 102:1027 button \"Copy from disk\" visible=1 enabled=1",
                                         "  control 102:1 button \"Quit\" visible=1 enabled=1"}));
}

// The fields after the name are deleteFirst, answers, emptied and written. The lambda turns the
// name into the test's suffix, so names must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Answers, WriteDiskOffFloppy,
                         ::testing::Values(ConfirmCase{"CopyOk", false, {"OK"}, false, true},
                                           ConfirmCase{"CopyCancelled", false, {"Cancel"}, false, false},
                                           ConfirmCase{"DeleteCancelled", true, {"Cancel"}, false, false},
                                           ConfirmCase{"DeleteOkCopyCancelled", true, {"OK", "Cancel"}, true, false},
                                           ConfirmCase{"BothOk", true, {"OK", "OK"}, true, true}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// A path as the user types it, and the drive on which the file must arrive.
struct FloppyCase {
    const char* typed;
    char drive;
};

class WriteDiskToFloppy : public ::testing::TestWithParam<FloppyCase> {};

// The delete option is ticked as well, so this covers both questions at once, and the script holds
// no answer for a box.
TEST_P(WriteDiskToFloppy, AsksNothing) {
    scenario::Drives drives;
    drives.write('C', "CopyTemp/README.TXT", "new");
    const auto result =
        drives.run("click 1049\ntype 1000 " + scenario::Quoted(GetParam().typed) + "\nclick 1019\nclick 1\n");
    EXPECT_TRUE(HasNoLineContaining(result, "box "));
    EXPECT_EQ(drives.read(GetParam().drive, "README.TXT"), "new");
}

// The paths vary the letter's case, leave out the trailing backslash and use the second floppy
// drive; each must still count as a floppy.
INSTANTIATE_TEST_SUITE_P(Paths, WriteDiskToFloppy,
                         ::testing::Values(FloppyCase{"a:\\", 'A'}, FloppyCase{"A:\\", 'A'}, FloppyCase{"b:", 'B'}));

// Pumping before the loop: three counted items, then SetProgressPos(0); the fifth empty queue
// is the first file's SetProgressPos, so its CheckCancel ends the loop. The verification still
// reads the whole disk, and fails it: two master files never reached it.
TEST(WriteDisk, CancelDuringTheLoopWritesTheFileInHandAndStillVerifies) {
    scenario::Drives drives;
    scenario::WriteFiles(drives, 'C', {"CopyTemp/ONE.TXT", "CopyTemp/TWO.TXT", "CopyTemp/THREE.TXT"});
    drives.write('A', "EXTRA.TXT", "not from the temporary folder");
    const auto result = drives.run(Script().click(kVerify).pump(5).click(kCancel).click(kCopyToDisk).quit());
    // The order in which a folder lists its files depends on the file system, so the file written
    // before the cancel is looked up and not assumed to be ONE.TXT.
    const std::string first = scenario::ListingOrder(drives.folder('C') + "/CopyTemp").front();
    // The empty string is the blank log line that separates the copy from the verification.
    std::vector<std::string> expected = {"Writing ... C:\\CopyTemp\\" + first + " to a:\\", "End Of Copy", ""};
    // EXTRA.TXT is read and listed like any other file and gets no error line of its own, though
    // the temporary folder has no such file.
    for (const auto& name : scenario::ListingOrder(drives.folder('A'))) expected.push_back("Verifying ... a:\\" + name);
    // Index 1 is the second file in listing order, the first that was not written. Two are
    // missing, but the log names just this one before the verdict.
    const std::string missing = scenario::ListingOrder(drives.folder('C') + "/CopyTemp")[1];
    expected.push_back("a:\\" + missing + "  *** MISSING ON DISK ***");
    expected.push_back("  *** DISK IS DEFECT ***");
    EXPECT_EQ(LogOf(result), QuotedLines(expected));
    // EXTRA.TXT sorts before ONE, THREE and TWO, so this order holds whichever file came first.
    EXPECT_EQ(drives.list('A'), (std::vector<std::string>{"EXTRA.TXT", first}));
    EXPECT_TRUE(HasLinesInOrder(result, {"beep 440 100", "list 102:1024 add \"  *** DISK IS DEFECT ***\"",
                                         "enable 102:1019 1", "anim 102:1051 stop"}));
}

// A cancel clicked while nothing ran is consumed by the count: range 1, every file written.
TEST(WriteDisk, PendingCancelOnlyShortensTheRange) {
    scenario::Drives drives;
    scenario::WriteFiles(drives, 'C', {"CopyTemp/ONE.TXT", "CopyTemp/TWO.TXT"});
    const auto result = drives.run(Script().click(kCancel).click(kCopyToDisk).quit());
    EXPECT_EQ(LogOf(result), QuotedLines(WritingLog(drives, "a:\\")));
    // Two files are waiting but the range ends at 1, because the count stopped early. The copy
    // loop does not see that cancel any more.
    EXPECT_TRUE(HasLinesInOrder(result, {"progress 102:1014 range 0 1", "list 102:1024 add \"End Of Copy\""}));
    EXPECT_EQ(drives.list('A'), (std::vector<std::string>{"ONE.TXT", "TWO.TXT"}));
}

class EmptyDiskPath : public ::testing::TestWithParam<const char*> {};

// An empty path would name the root of C:, the drive of the temporary folder.
TEST_P(EmptyDiskPath, IsRefusedWithNothingWrittenOrDeleted) {
    scenario::Drives drives;
    drives.write('C', "CopyTemp/README.TXT", "new");
    drives.write('C', "ROOT.TXT", "keep");
    // The parameter goes in front, so the delete option is ticked, if at all, before the path is
    // emptied and the copy started. The single answer closes the refusal box.
    const auto result =
        drives.run(std::string(GetParam()) + "type 1000 \"\"\nclick 1019\nanswer \"OK\"\ndump\nclick 1\n");
    EXPECT_EQ(result.status, 0) << result.errors;
    // Exactly one box, whatever its text: the refusal replaces the questions about deleting and
    // copying.
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "box \"tandrel\" "), 1);
    EXPECT_TRUE(HasNoLineContaining(result, "Writing"));
    EXPECT_TRUE(HasNoLineContaining(result, "Deleting"));
    EXPECT_TRUE(HasLinesInOrder(result, {"enable 102:1019 0", "answer \"OK\"", "enable 102:1 1", "enable 102:1027 1",
                                         "enable 102:1019 1", "  control 102:1050 edit \"0\" visible=1 enabled=1"}));
    // ROOT.TXT would be lost if the empty path were taken as the root of C: with the delete option
    // on, and README.TXT would appear here if the copy ran. WINDOWS is there without this test
    // making it.
    EXPECT_EQ(drives.list('C'), (std::vector<std::string>{"CopyTemp", "ROOT.TXT", "WINDOWS"}));
    EXPECT_EQ(drives.list('C', "CopyTemp"), std::vector<std::string>{"README.TXT"});
}

// The first value leaves the delete option off, the second ticks it.
INSTANTIATE_TEST_SUITE_P(DeleteOption, EmptyDiskPath, ::testing::Values("", "click 1049\n"));

// Puts drive A on a tiny file system of its own, so that a write really runs out of space.
class FullDisk : public ::testing::Test {
protected:
    void SetUp() override {
        disk_ = drives_.root() + "/small";
        std::filesystem::create_directories(disk_);
        // The mount point must exist before this call. Without the right to mount, the test is
        // skipped and not failed.
        if (mount("tmpfs", disk_.c_str(), "tmpfs", 0, "size=64k") != 0) {
            GTEST_SKIP() << "a full disk needs a 64 KiB tmpfs mount, which needs root: " << std::strerror(errno);
        }
        // Set only after a successful mount, because TearDown also runs after a skip and must then
        // not unmount.
        mounted_ = true;
        drives_.map('A', disk_);
    }
    void TearDown() override {
        // Unmounting happens here, before the members are destroyed, because a folder cannot be
        // removed while something is mounted on it.
        if (mounted_) umount(disk_.c_str());
    }
    scenario::Drives drives_;
    std::string disk_;
    bool mounted_ = false;
};

TEST_F(FullDisk, FileLargerThanTheDiskFailsAndLeavesNoPart) {
    // 200 KiB is 204800 bytes against the 65536 of the disk, so this file cannot fit even when the
    // disk is empty.
    drives_.write('C', "CopyTemp/BIG.BIN", std::string(200 * 1024, 'x'));
    drives_.write('C', "CopyTemp/SMALL.TXT", "small");
    const auto result = drives_.run(Script().click(kCopyToDisk).quit());
    EXPECT_EQ(LogOf(result), QuotedLines(WritingLog(drives_, "a:\\", {"BIG.BIN"})));
    EXPECT_TRUE(HasLinesInOrder(
        result, {"list 102:1024 add \"C:\\\\CopyTemp\\\\BIG.BIN to a:\\\\  *** ERROR WRITING ***\"", "beep 50 300"}));
    // The part already written must be removed. That also frees the space SMALL.TXT needs if it is
    // copied after BIG.BIN.
    EXPECT_FALSE(std::filesystem::exists(disk_ + "/BIG.BIN")) << "expected no partial BIG.BIN on the full disk";
    std::ifstream small(disk_ + "/SMALL.TXT");
    EXPECT_TRUE(small.good()) << "expected SMALL.TXT written";
}

struct SessionCase {
    const char* name;
    bool failing;
};

class ManualMultipleCopy : public ::testing::TestWithParam<SessionCase> {};

// A failed disk ends the manual run at once: the falling chime and no "Insert new disk" box.
TEST_P(ManualMultipleCopy, EndsAtOnceAfterAFailedDisk) {
    scenario::Drives drives;
    drives.write('C', "CopyTemp/README.TXT", "new");
    drives.write('C', "CopyTemp/SETUP.EXE", "new");
    if (GetParam().failing) {
        drives.write('A', "SETUP.EXE", "old");
        drives.makeReadOnly('A', "SETUP.EXE");
    }
    // The same script serves both cases. The Cancel answers the "Insert new disk" box after a good
    // disk; after a failed one no such box opens.
    const auto result = drives.run(Script().click(kMultipleCopy).answer("Cancel").quit());
    EXPECT_TRUE(HasLinesInOrder(
        result, {"list 102:1024 add \"End Of Copy\"", "beep 440 100", "beep 220 100", "enable 102:1019 1"}));
    // These counts tell the cases apart, as the lines checked above are the same in both: the box
    // and the 880 Hz beep come once after a written disk and not at all after a failed one.
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "box \"tandrel\" \"Insert new disk and press OK\\n\""),
              GetParam().failing ? 0 : 1);
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "beep 880 100"), GetParam().failing ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Disks, ManualMultipleCopy,
                         ::testing::Values(SessionCase{"Failing", true}, SessionCase{"Written", false}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
