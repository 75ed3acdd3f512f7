// "Copy from disk" through the real program: what lands in C:\CopyTemp and what the log says.
#include "tests/scenario.h"
#include "tests/scenario_log.h"
#include "tests/script_builder.h"

#include <sys/stat.h>

#include <filesystem>

namespace {

using namespace scenario::scripting;

using scenario::HasLinesInOrder;
using scenario::LogOf;
using scenario::QuotedLines;

// One "Reading ... " line per file of A:'s top folder, in listing order, then the line that
// counts the sub-folders left out (when there are any) and the end lines.
std::vector<std::string> ReadingLog(const scenario::Drives& drives, const std::string& leftOut = "") {
    // Takes the names from ListingOrder, not sorted, because the log is compared line by line and
    // must follow the order in which the folder is listed. The folder is listed when this is
    // called, so A: must still hold the same files as during the run.
    std::vector<std::string> log;
    for (const auto& name : scenario::ListingOrder(drives.folder('A'))) log.push_back("Reading ... a:\\" + name);
    if (!leftOut.empty()) log.push_back(leftOut);
    log.push_back("End Of Reading");
    log.push_back("");
    return QuotedLines(log);
}

// Looks at the owner's write bit and does not try to open the file, since root may write to a file
// without that bit. A path that cannot be examined gives false, so a file that was never copied
// also fails an expectation of true.
bool IsReadOnly(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && (info.st_mode & S_IWUSR) == 0;
}

TEST(ReadDisk, ReadsTheTopFolderFilesOnlyIntoTheTemporaryFolder) {
    scenario::Drives drives;
    drives.write('A', "README.TXT", "read me");
    drives.write('A', "SETUP.EXE", "setup");
    // The nested file gives the disk one sub-folder, which has to appear in the log as a count and
    // must leave nothing in the temporary folder.
    drives.write('A', "SUB/INNER.TXT", "inner");
    const auto result = drives.run(Script().click(kCopyFromDisk).quit());
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(LogOf(result), ReadingLog(drives, "Not read: 1 sub-folder (Include sub-folders is off)"));
    // The listing includes folders as well as files, so the comparison would also fail if an empty
    // SUB had been created.
    EXPECT_EQ(drives.list('C', "CopyTemp"), (std::vector<std::string>{"README.TXT", "SETUP.EXE"}));
    EXPECT_EQ(drives.read('C', "CopyTemp/README.TXT"), "read me");
    // Pins the order of the run: three controls go off before the reading ends, and the same three
    // come back on after the beep. Other transcript lines may stand between these.
    EXPECT_TRUE(
        HasLinesInOrder(result, {"enable 102:1 0", "enable 102:1027 0", "enable 102:1019 0", "text 102:1000 \"a:\"",
                                 "list 102:1024 add \"End Of Reading\"", "beep 880 100", "enable 102:1 1",
                                 "enable 102:1027 1", "enable 102:1019 1", "anim 102:1051 stop"}));
}

// One starting state of C:\CopyTemp. The name becomes the end of the test's name, so it may hold
// only letters, digits and underscores.
struct TemporaryCase {
    const char* name;
    bool exists;
};

class ReadDiskTemporary : public ::testing::TestWithParam<TemporaryCase> {};

// An earlier run's files go, read-only ones too; a sub-folder that held files stays, emptied.
TEST_P(ReadDiskTemporary, HoldsExactlyTheDiskFilesAfterwards) {
    scenario::Drives drives;
    drives.write('A', "README.TXT", "new");
    // The source is made read-only so that the last check has an attribute to find on the copy.
    drives.makeReadOnly('A', "README.TXT");
    if (GetParam().exists) {
        drives.write('C', "CopyTemp/OLD.TXT", "old");
        drives.makeReadOnly('C', "CopyTemp/OLD.TXT");
        // This file has the same name as the one on the disk and is read-only, so the run must get
        // past the missing write bit and replace "stale" with "new".
        drives.write('C', "CopyTemp/README.TXT", "stale");
        drives.makeReadOnly('C', "CopyTemp/README.TXT");
        drives.write('C', "CopyTemp/SUB/IN.TXT", "in");
    }
    const auto result = drives.run(Script().click(kCopyFromDisk).quit());
    EXPECT_EQ(LogOf(result), ReadingLog(drives));
    const std::vector<std::string> expected =
        GetParam().exists ? std::vector<std::string>{"README.TXT", "SUB"} : std::vector<std::string>{"README.TXT"};
    EXPECT_EQ(drives.list('C', "CopyTemp"), expected);
    // Holds in both cases for different reasons: with earlier files SUB is there but empty, and
    // without them SUB does not exist, which list also returns as no names.
    EXPECT_EQ(drives.list('C', "CopyTemp/SUB"), std::vector<std::string>{});
    EXPECT_EQ(drives.read('C', "CopyTemp/README.TXT"), "new");
    EXPECT_TRUE(IsReadOnly(drives.folder('C') + "/CopyTemp/README.TXT"))
        << "expected the read-only attribute carried along";
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadDiskTemporary,
                         ::testing::Values(TemporaryCase{"Missing", false}, TemporaryCase{"WithEarlierFiles", true}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(ReadDisk, EmptyDriveLogsOnlyTheEndAndEmptiesTheTemporaryFolder) {
    scenario::Drives drives;
    // The file is written before the script ejects A:, so a log without README.TXT shows that the
    // ejected drive was treated as empty even though its host folder still has a file.
    drives.write('A', "README.TXT", "hi");
    drives.write('C', "CopyTemp/OLD.TXT", "old");
    const auto result = drives.run(Script().eject('A').click(kCopyFromDisk).quit());
    EXPECT_EQ(LogOf(result), QuotedLines({"End Of Reading", ""}));
    EXPECT_TRUE(HasLinesInOrder(result, {"eject A", "list 102:1024 add \"End Of Reading\"", "beep 880 100"}));
    // An empty drive is no error here: the transcript must show no message box at all.
    EXPECT_TRUE(scenario::HasNoLineContaining(result, "box "));
    EXPECT_EQ(drives.list('C', "CopyTemp"), std::vector<std::string>{});
}

// As root every permission check passes, so the file that cannot be read is a link to nothing.
TEST(ReadDisk, UnreadableFileIsReportedAndTheNextOneStillRead) {
    scenario::Drives drives;
    drives.write('A', "README.TXT", "hi");
    std::filesystem::create_symlink(drives.root() + "/nowhere", drives.folder('A') + "/BROKEN.LNK");
    // The script supplies an OK for the box that the failed read brings up. Reading must then go
    // on to its end, which the transcript check below confirms.
    const auto result = drives.run(Script().click(kErrorBox).click(kCopyFromDisk).answer("OK").quit());
    std::vector<std::string> log;
    // The broken link may be listed before or after README.TXT, so the expected log is built in
    // listing order and the two error lines are put right after the link's own line.
    for (const auto& name : scenario::ListingOrder(drives.folder('A'))) {
        log.push_back("Reading ... a:\\" + name);
        if (name == "BROKEN.LNK") {
            log.push_back("a:\\BROKEN.LNK  *** ERRROR READING***");
            log.push_back("");
        }
    }
    log.push_back("End Of Reading");
    log.push_back("");
    EXPECT_EQ(LogOf(result), QuotedLines(log));
    // The transcript doubles a backslash inside quotes and the C++ literal doubles it again, so
    // four in this source stand for the single one in a:\BROKEN.LNK.
    EXPECT_TRUE(HasLinesInOrder(
        result, {"list 102:1024 add \"a:\\\\BROKEN.LNK  *** ERRROR READING***\"", "list 102:1024 add \"\"",
                 "beep 50 300", "box \"tandrel\" \"a:\\\\BROKEN.LNK\\nRead Error\\n\" OK EXCLAMATION", "answer \"OK\"",
                 "list 102:1024 add \"End Of Reading\"", "exit 0"}));
    // The failed file must not leave an empty or partial copy under its name.
    EXPECT_EQ(drives.list('C', "CopyTemp"), std::vector<std::string>{"README.TXT"});
}

// Pumping before the loop: three counted items, then SetProgressPos(0); the fifth empty queue
// is the first file's SetProgressPos, so its CheckCancel ends the walk.
TEST(ReadDisk, CancelDuringTheLoopStopsAfterTheFileInHand) {
    scenario::Drives drives;
    scenario::WriteFiles(drives, 'A', {"ONE.TXT", "TWO.TXT", "THREE.TXT"});
    // The pumped click on Cancel is written before the click that starts the copy, because it has
    // to be waiting when the fifth empty queue comes round inside that copy.
    const auto result = drives.run(Script().pump(5).click(kCancel).click(kCopyFromDisk).quit());
    // Which of the three names comes first depends on the folder's listing, so it is looked up and
    // not assumed to be ONE.TXT.
    const std::string first = scenario::ListingOrder(drives.folder('A')).front();
    EXPECT_EQ(LogOf(result), QuotedLines({"Reading ... a:\\" + first, "End Of Reading", ""}));
    EXPECT_TRUE(HasLinesInOrder(
        result, {"progress 102:1014 range 0 3", "progress 102:1014 range 0 1", "beep 880 100", "enable 102:1019 1"}));
    // The file in hand when Cancel arrives is kept, while the two after it are never begun.
    EXPECT_EQ(drives.list('C', "CopyTemp"), std::vector<std::string>{first});
}

TEST(ReadDisk, QuitAndBothCopyButtonsCannotBeClickedWhileItRuns) {
    scenario::Drives drives;
    scenario::WriteFiles(drives, 'A', {"ONE.TXT", "TWO.TXT", "THREE.TXT"});
    // Each pump applies to the click after it, so three clicks fall inside the run. The second
    // click on kCopyFromDisk has no pump of its own and is the one that starts the run.
    const auto result = drives.run(Script()
                                       .pump(5)
                                       .click(kCopyToDisk)
                                       .pump(6)
                                       .click(kQuit)
                                       .pump(7)
                                       .click(kCopyFromDisk)
                                       .click(kCopyFromDisk)
                                       .quit());
    EXPECT_TRUE(HasLinesInOrder(
        result, {"anim 102:1051 play", "refused pump 5 click 1019: the control is disabled",
                 "refused pump 6 click 1: the control is disabled",
                 "refused pump 7 click 1027: the control is disabled", "list 102:1024 add \"End Of Reading\""}));
    // One reset of the list and three reading lines, one per file, show that the refused click on
    // kCopyFromDisk did not start a second run.
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "list 102:1024 reset"), 1);
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "list 102:1024 add \"Reading ... a:"), 3);
}

// The current folder is C:\ (the program starts outside every mapped folder).
TEST(ReadDisk, EmptyDiskPathReadsTheRootOfTheCurrentDrive) {
    scenario::Drives drives;
    drives.write('C', "ROOT.TXT", "root");
    // With no drive in the path, the name is logged with just a backslash before it, as \ROOT.TXT.
    const auto result = drives.run(Script().type(kDiskPath, "").click(kCopyFromDisk).quit());
    // The root holds the temporary folder and the Windows folder, which are not read.
    EXPECT_EQ(LogOf(result),
              QuotedLines({"Reading ... \\ROOT.TXT", "Not read: 2 sub-folders (Include sub-folders is off)",
                           "End Of Reading", ""}));
    // Reading the text back proves that the bare backslash led to C:, where the test put the file.
    EXPECT_EQ(drives.read('C', "CopyTemp/ROOT.TXT"), "root");
}

TEST(ReadDisk, ResetsTheDiskCounter) {
    scenario::Drives drives;
    drives.write('C', "CopyTemp/README.TXT", "hi");
    const auto result =
        drives.run(Script().type(kDiskPath, "b:").click(kCopyToDisk).click(kCopyToDisk).click(kCopyFromDisk).quit());
    // The search for "0" begins after the "2", so a counter set to 0 at program start cannot
    // satisfy it. The zero must also come before the reading ends.
    EXPECT_TRUE(HasLinesInOrder(result, {"text 102:1050 \"1\"", "text 102:1050 \"2\"", "text 102:1050 \"0\"",
                                         "list 102:1024 add \"End Of Reading\""}));
}

}  // namespace
