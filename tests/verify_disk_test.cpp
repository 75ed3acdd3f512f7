// Verification after "Copy To Disk" with "Verify (slow)" ticked, through the real program.
#include "tests/scenario.h"
#include "tests/scenario_log.h"
#include "tests/script_builder.h"

#include <filesystem>

namespace {

using namespace scenario::scripting;

using scenario::HasLinesInOrder;
using scenario::LogOf;
using scenario::QuotedLines;

TEST(VerifyDisk, ReadsEveryDiskFileBackAndPasses) {
    scenario::Drives drives;
    drives.write('C', "CopyTemp/README.TXT", "read me");
    drives.write('C', "CopyTemp/SETUP.EXE", "setup");
    drives.write('C', "CopyVer/OLD.TXT", "from the last check");
    drives.makeReadOnly('C', "CopyVer/OLD.TXT");
    const auto result = drives.run(Script().click(kVerify).click(kCopyToDisk).quit());
    auto expected = scenario::WritingLog(drives, "a:\\");
    for (const auto& name : scenario::ListingOrder(drives.folder('A'))) expected.push_back("Verifying ... a:\\" + name);
    expected.push_back("VERIFY DISK OK");
    EXPECT_EQ(LogOf(result), QuotedLines(expected));
    EXPECT_EQ(drives.list('C', "CopyVer"), (std::vector<std::string>{"README.TXT", "SETUP.EXE"}));
    EXPECT_EQ(drives.read('C', "CopyVer/SETUP.EXE"), "setup");
    const std::string lastCheck = "list 102:1024 add " + QuotedLines(expected).rbegin()[1];
    EXPECT_TRUE(
        HasLinesInOrder(result, {"beep 440 100", lastCheck, "progress 102:1014 range 0 2", "progress 102:1014 pos 0",
                                 "list 102:1024 add \"VERIFY DISK OK\"", "enable 102:1 1", "anim 102:1051 stop"}));
}

// As root every permission check passes, so the disk file that cannot be read back is a link
// to nothing, left on the disk from before: the first one read back in listing order fails.
TEST(VerifyDisk, UnreadableFileMarksTheDiskDefectAndEndsTheCheck) {
    scenario::Drives drives;
    drives.write('C', "CopyTemp/README.TXT", "read me");
    drives.write('C', "CopyTemp/SETUP.EXE", "setup");
    std::filesystem::create_symlink(drives.root() + "/nowhere", drives.folder('A') + "/BROKEN.LNK");
    const auto result = drives.run(Script().click(kErrorBox).click(kVerify).click(kCopyToDisk).answer("OK").quit());
    auto expected = scenario::WritingLog(drives, "a:\\");
    for (const auto& name : scenario::ListingOrder(drives.folder('A'))) {
        expected.push_back("Verifying ... a:\\" + name);
        if (name == "BROKEN.LNK") break;
    }
    expected.push_back("a:\\BROKEN.LNK  *** ERRROR READING***");
    expected.push_back("  *** DISK IS DEFECT ***");
    EXPECT_EQ(LogOf(result), QuotedLines(expected));
    EXPECT_TRUE(HasLinesInOrder(
        result, {"beep 440 100", "list 102:1024 add \"a:\\\\BROKEN.LNK  *** ERRROR READING***\"", "beep 50 300",
                 "beep 40 300", "box \"tandrel\" \"a:\\\\BROKEN.LNK\\nVerify Error\" OK EXCLAMATION", "answer \"OK\"",
                 "list 102:1024 add \"  *** DISK IS DEFECT ***\"", "enable 102:1019 1"}));
    EXPECT_TRUE(scenario::HasNoLineContaining(result, "VERIFY DISK OK"));
}

struct PassingCase {
    const char* name;
    const char* before;  // script lines before the click on "Copy To Disk"
};

class VerifyDiskWithoutFiles : public ::testing::TestWithParam<PassingCase> {};

// No file to read back: an empty disk, or a drive that cannot be listed at all.
TEST_P(VerifyDiskWithoutFiles, PassesAndLeavesTheVerificationFolderEmpty) {
    scenario::Drives drives;
    drives.write('C', "CopyVer/OLD.TXT", "from the last check");
    const auto result = drives.run(std::string(GetParam().before) + "click 1044\nclick 1019\nclick 1\n");
    EXPECT_EQ(LogOf(result), QuotedLines({"End Of Copy", "", "VERIFY DISK OK"}));
    EXPECT_EQ(drives.list('C', "CopyVer"), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Disks, VerifyDiskWithoutFiles,
                         ::testing::Values(PassingCase{"EmptyDisk", ""}, PassingCase{"NoDisk", "eject A\n"}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Queue drains before the check: two counted items, SetProgressPos(0), two per file written,
// SetProgressPos(0) after the loop, the check's SetProgressPos(0): the tenth empty queue is
// the first read-back's SetProgressPos, so its CheckCancel stops the check.
TEST(VerifyDisk, CancelStopsAfterTheFileInHand) {
    scenario::Drives drives;
    drives.write('C', "CopyTemp/README.TXT", "read me");
    drives.write('C', "CopyTemp/SETUP.EXE", "setup");
    const auto result = drives.run(Script().click(kVerify).pump(10).click(kCancel).click(kCopyToDisk).quit());
    auto expected = scenario::WritingLog(drives, "a:\\");
    expected.push_back("Verifying ... a:\\" + scenario::ListingOrder(drives.folder('A')).front());
    expected.push_back(" *** User Cancel ***");
    EXPECT_EQ(LogOf(result), QuotedLines(expected));
    EXPECT_TRUE(HasLinesInOrder(
        result, {"list 102:1024 add \" *** User Cancel ***\"", "progress 102:1014 range 0 1", "enable 102:1019 1"}));
}

// A file named CopyVer stands where the folder should be: no read-back can be written.
TEST(VerifyDisk, VerificationFolderThatCannotBeMadeFailsTheFirstFile) {
    scenario::Drives drives;
    drives.write('C', "CopyTemp/README.TXT", "read me");
    drives.write('C', "CopyVer", "a file, not a folder");
    const auto result = drives.run(Script().click(kVerify).click(kCopyToDisk).quit());
    auto expected = scenario::WritingLog(drives, "a:\\");
    expected.push_back("Verifying ... a:\\README.TXT");
    expected.push_back("a:\\README.TXT  *** ERRROR READING***");
    expected.push_back("  *** DISK IS DEFECT ***");
    EXPECT_EQ(scenario::LogOf(result), scenario::QuotedLines(expected));
    EXPECT_EQ(drives.read('C', "CopyVer"), "a file, not a folder");
}

}  // namespace

namespace {

// A read-only file of a master's name stays on the disk (its write fails): it reads back whole,
// but it is not the master, so the disk fails with its own line.
TEST(VerifyDisk, FileThatDiffersFromItsMasterMarksTheDiskDefect) {
    scenario::Drives drives;
    drives.write('C', "CopyTemp/README.TXT", "new text");
    drives.write('A', "README.TXT", "old text");
    drives.makeReadOnly('A', "README.TXT");
    const auto result =
        drives.run(Script().click(kErrorBox).click(kVerify).click(kCopyToDisk).answer("OK").answer("OK").quit());
    EXPECT_TRUE(HasLinesInOrder(
        result, {"list 102:1024 add \"Verifying ... a:\\\\README.TXT\"",
                 "list 102:1024 add \"a:\\\\README.TXT  *** DIFFERS FROM C:\\\\CopyTemp ***\"", "beep 50 300",
                 "beep 40 300", "box \"tandrel\" \"a:\\\\README.TXT\\nVerify Error\" OK EXCLAMATION",
                 "list 102:1024 add \"  *** DISK IS DEFECT ***\""}));
    EXPECT_TRUE(scenario::HasNoLineContaining(result, "VERIFY DISK OK"));
    EXPECT_EQ(drives.read('C', "CopyVer/README.TXT"), "old text") << "expected the read-back copy kept for a look";
}

}  // namespace
