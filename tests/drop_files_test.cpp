// Files dropped on the log go into the temporary folder, through the real program.
#include "tests/scenario.h"
#include "tests/script_builder.h"

namespace {

using namespace scenario::scripting;

// The transcript escapes backslashes and quotes its texts, so callers pass text that is already
// escaped: "Z:\\\\in" in this source becomes Z:\\in in the expected line.
std::string logLine(const std::string& text) { return "list 102:1024 add \"" + text + "\""; }

// Dropped files come from the file manager as host paths; Z: maps to the folder they sit in.
class DropFiles : public ::testing::Test {
protected:
    // Only joins strings and does not check that anything exists, so a test has to create the
    // files or folders it names before the script runs.
    std::vector<std::string> onZ(const std::vector<std::string>& relatives) const {
        std::vector<std::string> paths;
        for (const auto& relative : relatives) paths.push_back(drives.folder('Z') + "/" + relative);
        return paths;
    }
    scenario::Drives drives;
};

TEST_F(DropFiles, OnlyTheFirstOfSeveralFilesIsCopied) {
    // Each file holds its own name as its content, so the later read tells which of the three was
    // copied as well as under which name.
    for (const char* name : {"ONE.TXT", "TWO.TXT", "THREE.TXT"}) drives.write('Z', std::string("in/") + name, name);
    const auto result = drives.run(Script().drop(kLog, onZ({"in/ONE.TXT", "in/TWO.TXT", "in/THREE.TXT"})).quit());
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(drives.list('C', "CopyTemp"), std::vector<std::string>{"ONE.TXT"});
    EXPECT_EQ(drives.read('C', "CopyTemp/ONE.TXT"), "ONE.TXT");
    // The prefix stops before the path, so a reading line for TWO.TXT or THREE.TXT would raise the
    // count above 1.
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "list 102:1024 add \"Reading ... "), 1);
    // Pins the whole order of one drop: three controls are locked, the file is read, the closing
    // beep sounds, and only then are the same three unlocked.
    EXPECT_TRUE(scenario::HasConsecutiveLines(
        result, {"enable 102:1 0", "enable 102:1027 0", "enable 102:1019 0", logLine("Reading ... Z:\\\\in\\\\ONE.TXT"),
                 "beep 880 10", "enable 102:1 1", "enable 102:1027 1", "enable 102:1019 1"}));
    // A reset line would mean the log had been cleared. A drop adds to the log and leaves its
    // earlier lines in place.
    EXPECT_TRUE(scenario::HasNoLineContaining(result, "list 102:1024 reset"));
}

TEST_F(DropFiles, FolderGivesTheReadErrorLine) {
    // The folder holds a file so that copying its contents by mistake would show up in the list of
    // CopyTemp below.
    drives.write('Z', "in/INSIDE.TXT", "i");
    const auto result = drives.run(Script().drop(kLog, onZ({"in"})).quit());
    EXPECT_EQ(result.status, 0) << result.errors;
    // The reading line still comes before the error, and the usual closing beep still follows the
    // error tone, so a failed drop ends the same way as a good one.
    EXPECT_TRUE(scenario::HasConsecutiveLines(
        result,
        {logLine("Reading ... Z:\\\\in"), logLine("Z:\\\\in  *** ERRROR READING***"), "beep 50 300", "beep 880 10"}));
    EXPECT_EQ(drives.list('C', "CopyTemp"), std::vector<std::string>{});
}

TEST_F(DropFiles, FolderWithErrorBoxTickedAlsoShowsTheBox) {
    drives.makeFolder('Z', "in");
    // The box must be ticked before the drop to affect it, and the answer has to follow the drop
    // because the box waits for it.
    const auto result = drives.run(Script().click(kErrorBox).drop(kLog, onZ({"in"})).answer("OK").quit());
    EXPECT_EQ(result.status, 0) << result.errors;
    // The box opens between the error tone and the closing beep, so the drop is not finished until
    // the operator has answered.
    EXPECT_TRUE(scenario::HasConsecutiveLines(
        result, {logLine("Z:\\\\in  *** ERRROR READING***"), "beep 50 300",
                 "box \"tandrel\" \"Z:\\\\in\\nRead Error\" OK EXCLAMATION", "answer \"OK\"", "beep 880 10"}));
}

TEST_F(DropFiles, NameAlreadyInTheTemporaryFolderIsReplacedAndTheRestKept) {
    drives.write('C', "CopyTemp/SAME.TXT", "old");
    // This file is not part of the drop. It shows that a drop does not empty the temporary folder
    // before it copies.
    drives.write('C', "CopyTemp/OTHER.TXT", "other");
    drives.write('Z', "SAME.TXT", "new");
    const auto result = drives.run(Script().drop(kLog, onZ({"SAME.TXT"})).quit());
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(drives.read('C', "CopyTemp/SAME.TXT"), "new");
    EXPECT_EQ(drives.read('C', "CopyTemp/OTHER.TXT"), "other");
    EXPECT_TRUE(scenario::HasNoLineContaining(result, "ERRROR"));
}

// A drop that arrives while a read pumps messages waits for the read to end, so it neither
// unlocks the buttons in the middle of the read nor gets emptied away by it.
TEST_F(DropFiles, DropDuringAReadIsHandledAfterTheReadEnds) {
    for (const char* name : {"A1.TXT", "A2.TXT", "A3.TXT"}) drives.write('A', name, name);
    drives.write('Z', "LATE.TXT", "late");
    // The pump step comes before the click because it only schedules the drop. The click then
    // starts the read, whose message pumping delivers the drop on the second round.
    const auto result = drives.run(Script().pump(2).drop(kLog, onZ({"LATE.TXT"})).click(kCopyFromDisk).quit());
    EXPECT_EQ(result.status, 0) << result.errors;
    // The first unlocking belongs to the read and must come before the dropped file's reading
    // line; the last one belongs to the drop.
    EXPECT_TRUE(scenario::HasLinesInOrder(
        result, {logLine("Reading ... a:\\\\A1.TXT"), logLine("End Of Reading"), "enable 102:1 1",
                 logLine("Reading ... Z:\\\\LATE.TXT"), "beep 880 10", "enable 102:1 1"}));
    // One unlocking for the read and one for the drop. The order check above would not notice an
    // extra one in the middle of the read.
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "enable 102:1 1"), 2);
    // LATE.TXT beside the three files from the disk shows that the read's emptying of the folder
    // did not come after the drop.
    EXPECT_EQ(drives.list('C', "CopyTemp"), (std::vector<std::string>{"A1.TXT", "A2.TXT", "A3.TXT", "LATE.TXT"}));
    EXPECT_EQ(drives.read('C', "CopyTemp/LATE.TXT"), "late");
}

TEST_F(DropFiles, DropOutsideTheLogIsRefused) {
    drives.write('Z', "F.TXT", "f");
    // Two different controls outside the log are tried, and each must produce its own refusal,
    // hence the count of 2 below.
    const auto result = drives.run(Script().drop(kDiskPath, onZ({"F.TXT"})).drop(kMultipleCopy, onZ({"F.TXT"})).quit());
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "refused drop "), 2);
    EXPECT_TRUE(scenario::HasNoLineContaining(result, "Reading"));
    EXPECT_EQ(drives.list('C', "CopyTemp"), std::vector<std::string>{});
}

// A cut path could name another file that exists (here the short one), which would then be
// copied onto every disk.
TEST_F(DropFiles, LongPathIsCopiedWholeNotCut) {
    const std::string folder = "a_folder_with_a_rather_long_name_for_a_floppy_disk_tool";
    const std::string longName = folder + "/LONGFILE.TXT";
    drives.write('Z', longName, "the long one");
    const std::string dosPath = "Z:\\" + folder + "\\LONGFILE.TXT";
    // If the path fitted in 62 characters, the name built below would be the whole LONGFILE.TXT
    // and would overwrite the long file with the wrong content.
    ASSERT_GT(dosPath.size(), 62u);
    // Creates the file that a path cut at 62 characters would name. The folder has 55 characters,
    // so the last backslash is at index 58 and the name starts at 59; the cut keeps indexes 59 to
    // 61, which gives "LON".
    drives.write('Z', folder + "/" + dosPath.substr(0, 62).substr(dosPath.rfind('\\') + 1), "a cut name");
    const auto result = drives.run(Script().drop(kLog, onZ({longName})).quit());
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_TRUE(scenario::HasConsecutiveLines(
        result, {logLine("Reading ... Z:\\\\" + folder + "\\\\LONGFILE.TXT"), "beep 880 10"}));
    EXPECT_EQ(drives.list('C', "CopyTemp"), std::vector<std::string>{"LONGFILE.TXT"});
    EXPECT_EQ(drives.read('C', "CopyTemp/LONGFILE.TXT"), "the long one");
}

// A path the platform cannot carry is refused with the read error line, not cut.
TEST_F(DropFiles, PathLongerThanThePlatformCarriesGivesTheReadErrorLine) {
    std::string folder;
    // Each level is 55 letters, a digit and a slash, 57 in all, so five levels make 285. With
    // DEEP.TXT and the drive prefix the DOS path has 296 characters, though no single name exceeds
    // 56.
    for (char level = '1'; level <= '5'; ++level) folder += std::string(55, 'D') + level + "/";
    drives.write('Z', folder + "DEEP.TXT", "deep");
    const auto result = drives.run(Script().drop(kLog, onZ({folder + "DEEP.TXT"})).quit());
    EXPECT_EQ(result.status, 0) << result.errors;
    // Matches only up to the end of the first folder name, so the check does not depend on how
    // much of the long path the line shows. A reading line would not match, as its text does not
    // begin with the drive.
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "list 102:1024 add \"Z:\\\\" + std::string(55, 'D') + "1"), 1);
    // The controls must be unlocked after the refusal too, otherwise the operator could not go on.
    EXPECT_TRUE(scenario::HasLinesInOrder(result, {"beep 50 300", "beep 880 10", "enable 102:1 1"}));
    EXPECT_EQ(drives.list('C', "CopyTemp"), std::vector<std::string>{});
}

TEST_F(DropFiles, DropDuringASessionWriteIsHandledAfterTheWrite) {
    drives.write('C', "CopyTemp/F1.TXT", "1");
    drives.write('C', "CopyTemp/F2.TXT", "2");
    drives.write('Z', "LATE.TXT", "late");
    // An empty folder that plays the disk: the script inserts it in A, so what the session writes
    // is found under D.
    drives.makeFolder('D', "");
    // A starts empty so that the session has to wait for a disk. The first wait lets the timer
    // notice the insertion and the write run, with the drop arriving on its second pump; the
    // cancel then ends the session before the program quits.
    const auto result = drives.run(Script()
                                       .eject('A')
                                       .click(kSeekNextDisk)
                                       .click(kMultipleCopy)
                                       .insert('A', drives.folder('D'))
                                       .pump(2)
                                       .drop(kLog, onZ({"LATE.TXT"}))
                                       .wait(1500)
                                       .click(kPromptCancel)
                                       .wait(1000)
                                       .quit());
    EXPECT_EQ(result.status, 0) << result.errors;
    // The drop waits for the whole tick: the insertion tone ends it before the drop is read.
    EXPECT_TRUE(scenario::HasLinesInOrder(
        result, {"timer tick 2", logLine("End Of Copy"), "text 133:1047 \"Copying finished\"", "enable 102:1 1",
                 "beep 200 40", logLine("Reading ... Z:\\\\LATE.TXT"), "beep 880 10"}));
    // LATE.TXT must be missing here: it reached the temporary folder only after this disk had been
    // written.
    EXPECT_EQ(drives.list('D'), (std::vector<std::string>{"F1.TXT", "F2.TXT"}));
    EXPECT_EQ(drives.read('C', "CopyTemp/LATE.TXT"), "late");
}

}  // namespace
