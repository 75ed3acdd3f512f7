// The multiple-copy session: the seeking watch on virtual time, driven by insert and eject,
// and the manual loop, through the real program.
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tests/scenario.h"
#include "tests/script_builder.h"

namespace {

using namespace scenario::scripting;

// Leading part of the transcript line for a message box; box() adds the text, the buttons and the
// icon after it.
const char kBoxCaption[] = "box \"tandrel\" ";

// The text must come with its own quotes and in the transcript's escaped form, so a line break is
// a backslash and an n. For example box("\"Copying Cancelled\\n\"") gives: box "tandrel" "Copying
// Cancelled\n" OK EXCLAMATION.
std::string box(const std::string& quotedText, const std::string& buttons = "OK") {
    return kBoxCaption + quotedText + " " + buttons + " EXCLAMATION";
}

// Builds the transcript line for the insertion prompt. Ticks run from 1 to 20 while waiting; 0
// shows up when the wait resumes after a pause.
std::string insertText(int tick) { return "text 133:1047 \"Insert new disk (" + std::to_string(tick) + "/20)\""; }
// Counterpart for the removal prompt, with a limit of 30 instead of 20.
std::string removeText(int tick) {
    return "text 133:1047 \"Remove the disk from drive (" + std::to_string(tick) + "/30)\"";
}

// Folders that stand for the disks fed into drive A: host folders of otherwise unused letters.
class Session : public ::testing::Test {
protected:
    // Exactly two source files: expectWritten and the "range 0 2" progress check both depend on
    // that number. The three disks start as empty folders, so whatever a test finds on them was
    // written by its run.
    void SetUp() override {
        drives.write('C', "CopyTemp/F1.TXT", "first");
        drives.write('C', "CopyTemp/F2.TXT", "second");
        for (char disk : {'D', 'E', 'F'}) drives.makeFolder(disk, "");
    }
    // Gives a script line that puts the disk's host folder into drive A. The closing newline lets
    // tests join it directly to further commands.
    std::string insert(char disk) const { return "insert A \"" + drives.folder(disk) + "\"\n"; }
    // Compares the complete folder listing and not just the two names, so a stray extra file on
    // the disk fails as well.
    void expectWritten(char disk) const {
        EXPECT_EQ(drives.list(disk), (std::vector<std::string>{"F1.TXT", "F2.TXT"})) << "disk " << disk;
        EXPECT_EQ(drives.read(disk, "F1.TXT"), "first") << "disk " << disk;
        EXPECT_EQ(drives.read(disk, "F2.TXT"), "second") << "disk " << disk;
    }

    // Googletest builds a new fixture for each test, so no disk content carries over between
    // tests.
    scenario::Drives drives;
};

// Starts a seeking session with drive A empty.
const char kStartSeeking[] = "eject A\nclick 1048\nclick 1042\n";

// Insertion ticks are 1500 ms apart and removal ticks 1000 ms, and each wait in the script is
// sized to let a known tick fire. One pass of the loop is 1500 for the write, 1000 for a removal
// tick that still sees the disk, then 1000 for the tick that finds it gone and starts the next
// insertion wait.
TEST_F(Session, WritesThreeDisksFedOneAfterAnother) {
    std::string script = kStartSeeking;
    script += "wait 1500\n";  // insertion tick 1: no disk yet
    for (char disk : {'D', 'E', 'F'}) {
        script += insert(disk) + "wait 1500\n";       // the next insertion tick writes it
        script += "wait 1000\neject A\nwait 1000\n";  // removal tick 1: present; tick 2: gone
    }
    // The prompt's Cancel is acted on at a tick and not at the press, so another 1500 has to pass
    // before Quit for the session's end to reach the transcript.
    script += "click 133:1046\nwait 1500\nclick 1\n";
    const auto result = drives.run(script);
    EXPECT_EQ(result.status, 0) << result.errors;
    for (char disk : {'D', 'E', 'F'}) expectWritten(disk);

    // Runs from the start of the session to the moment the second disk is found. The first disk is
    // found on tick 2, because tick 1 met an empty drive; the second is found on tick 1, because
    // the count starts over with each new insertion wait.
    const std::vector<std::string> firstCycle = {
        "text 133:1047 \"Starting session\"",
        "show 133",
        "timer set 2 1500",
        "timer tick 2",
        insertText(1),
        "insert A",
        "timer tick 2",
        insertText(2),
        "hide 133",
        "timer kill 2",
        "enable 102:1 0",
        "list 102:1024 add \"End Of Copy\"",
        "beep 220 100",
        "beep 880 100",
        "text 133:1047 \"Copying finished\"",
        "show 133",
        "beep 440 100",
        "beep 220 100",
        "timer set 1 1000",
        "enable 102:1 1",
        "beep 200 40",
        "timer tick 1",
        removeText(1),
        "eject A",
        "timer tick 1",
        removeText(2),
        "timer kill 1",
        "timer set 2 1500",
        "beep 100 40",
        "insert A",
        "timer tick 2",
        insertText(1),
        "hide 133",
    };
    // The ordered check tolerates other lines in between, such as those for the single files.
    EXPECT_TRUE(scenario::HasLinesInOrder(result, firstCycle));
    // The end of a copy is checked for adjacency too: an extra line between the chimes and the
    // start of the removal timer would pass the ordered check above.
    EXPECT_TRUE(
        scenario::HasConsecutiveLines(result, {"beep 220 100", "beep 880 100", "text 133:1047 \"Copying finished\"",
                                               "show 133", "beep 440 100", "beep 220 100", "timer set 1 1000"}));
    // These counts are one per disk. The 100 Hz click marks a removed disk, and the third disk is
    // also taken out before Cancel, hence three and not two.
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "list 102:1024 add \"End Of Copy\""), 3);
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "beep 200 40"), 3);
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "beep 100 40"), 3);
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "text 133:1047 \"Copying finished\""), 3);
    // Control 102:1050 shows the number of disks written, going up by one with each cycle.
    EXPECT_TRUE(
        scenario::HasLinesInOrder(result, {"text 102:1050 \"1\"", "text 102:1050 \"2\"", "text 102:1050 \"3\""}));
    // The Cancel after the third cycle ends the insertion wait at its next tick.
    EXPECT_TRUE(scenario::HasConsecutiveLines(result, {"timer tick 2", insertText(1), "timer kill 2", "hide 133"}));
}

// 31500 ms is 21 ticks of 1500. Tick 20 still shows (20/20); tick 21 hides the prompt, stops the
// timer and opens the pause box. After OK the prompt is back at 0 and the next 1500 brings tick 1,
// so the full wait is available again.
TEST_F(Session, InsertionWaitPausesAtTheTwentyFirstTickAndCountsAgainFromZero) {
    const auto result = drives.run(std::string(kStartSeeking) +
                                   "wait 31500\ndump\nanswer \"OK\"\nwait 1500\nclick 133:1046\nwait 1500\nclick 1\n");
    EXPECT_EQ(result.status, 0) << result.errors;
    // The timer has to be stopped before the box opens; otherwise ticks would go on counting
    // behind an unanswered box.
    EXPECT_TRUE(scenario::HasLinesInOrder(
        result, {insertText(20), "timer tick 2", "hide 133", "timer kill 2", box("\"Insert new disk (Pause)\""),
                 "answer \"OK\"", "timer set 2 1500", insertText(0), "show 133", "timer tick 2", insertText(1)}));
    EXPECT_TRUE(scenario::HasNoLineContaining(result, "(21/20)"));
    // The dump is taken while the pause box is open, and shows the prompt hidden but not disabled.
    EXPECT_TRUE(scenario::HasLinesInOrder(result, {"dump-begin", "window 133 \"Tandrel\" visible=0 enabled=1"}));
    EXPECT_EQ(drives.list('D'), std::vector<std::string>{});
}

// The disk is in the drive from the start, so the first 1500 writes it on insertion tick 1. The
// 31000 after that is 31 removal ticks of 1000 with the disk left in, and the 31st pauses.
// Ejecting after OK then lets removal tick 1 end the wait and start the insertion timer.
TEST_F(Session, RemovalWaitPausesAtTheThirtyFirstTickAndCountsAgainFromZero) {
    const auto result = drives.run(std::string(kStartSeeking) + insert('D') + "wait 1500\nwait 31000\nanswer \"OK\"\n" +
                                   "eject A\nwait 1000\nclick 133:1046\nwait 1500\nclick 1\n");
    EXPECT_EQ(result.status, 0) << result.errors;
    expectWritten('D');
    EXPECT_TRUE(scenario::HasLinesInOrder(
        result,
        {removeText(30), "timer tick 1", "hide 133", "timer kill 1", box("\"Remove the disk from drive (Pause)\""),
         "answer \"OK\"", "timer set 1 1000", removeText(0), "show 133", "eject A", "timer tick 1", removeText(1),
         "timer kill 1", "timer set 2 1500", "beep 100 40"}));
    EXPECT_TRUE(scenario::HasNoLineContaining(result, "(31/30)"));
}

// Cancel is pressed twice between tick 1 and tick 2, and the pair must act like a single press.
// The long waits afterwards, the last with a disk in the drive, would bring further ticks and a
// write if the timer had survived.
TEST_F(Session, CancelInThePromptEndsTheInsertionWaitAtItsNextTick) {
    const auto result =
        drives.run(std::string(kStartSeeking) + "wait 1500\nclick 133:1046\nclick 133:1046\nwait 1500\nwait 15000\n" +
                   insert('D') + "wait 3000\nclick 1\n");
    EXPECT_EQ(result.status, 0) << result.errors;
    // The ending tick still updates the count to 2 before it stops the timer and hides the prompt.
    EXPECT_TRUE(scenario::HasConsecutiveLines(result, {"timer tick 2", insertText(2), "timer kill 2", "hide 133"}));
    // The prefix covers both timers, so the total also rules out a removal wait.
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "timer tick"), 2);
    EXPECT_EQ(drives.list('D'), std::vector<std::string>{});
}

// An empty drive at a removal tick normally starts the next insertion wait. Here Cancel and the
// eject both come before removal tick 1, and Cancel must win: the prompt closes, and disk E,
// inserted afterwards, stays empty.
TEST_F(Session, CancelInThePromptEndsTheRemovalWaitEvenWithTheDiskOut) {
    const auto result =
        drives.run(std::string(kStartSeeking) + insert('D') + "wait 1500\nclick 133:1046\neject A\nwait 1000\n" +
                   insert('E') + "wait 10000\nclick 1\n");
    EXPECT_EQ(result.status, 0) << result.errors;
    expectWritten('D');
    EXPECT_TRUE(scenario::HasConsecutiveLines(result, {"timer tick 1", removeText(1), "timer kill 1", "hide 133"}));
    // The single start of timer 2 is the one from the session's beginning; a second would mean
    // that a new insertion wait had opened.
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "timer set 2"), 1);
    EXPECT_TRUE(scenario::HasNoLineContaining(result, "beep 100 40"));
    EXPECT_EQ(drives.list('E'), std::vector<std::string>{});
}

// Cancel is pressed before the first insertion tick, but a disk is in the drive when that tick
// comes. The tick ends the wait and the disk is written all the same, with chimes and a removal
// wait. That wait lasts one tick although the disk is still in the drive, because the eject comes
// only after it.
TEST_F(Session, DiskInsertedAfterCancelIsStillWrittenAndTheFirstRemovalTickEnds) {
    const auto result = drives.run(std::string(kStartSeeking) + "click 133:1046\n" + insert('D') +
                                   "wait 1500\nwait 1000\n" + "eject A\nwait 10000\nclick 1\n");
    EXPECT_EQ(result.status, 0) << result.errors;
    expectWritten('D');
    // Stopping the timer before hiding the prompt is the order of a cancelled wait; a plain write
    // hides the prompt first, as in the three-disk test.
    EXPECT_TRUE(scenario::HasLinesInOrder(
        result, {"timer tick 2", insertText(1), "timer kill 2", "hide 133", "list 102:1024 add \"End Of Copy\"",
                 "text 133:1047 \"Copying finished\"", "timer set 1 1000", "beep 200 40", "timer tick 1", removeText(1),
                 "timer kill 1", "hide 133"}));
    // One insertion tick and one removal tick. The 10000 at the end would add more if either timer
    // were still running.
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "timer tick"), 2);
}

// Button 2 of the main window does not end the wait: tick 2 passes as usual after the press. The
// press takes effect in the write that tick 3 starts, which stops after one of the two files and
// reports the cancelled copy.
TEST_F(Session, MainWindowCancelWhileWaitingStopsTheNextWriteAfterItsFirstFile) {
    const auto result = drives.run(std::string(kStartSeeking) + "wait 1500\nclick 2\nwait 1500\n" + insert('D') +
                                   "wait 1500\nanswer \"OK\"\nwait 5000\nclick 1\n");
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(drives.list('D').size(), 1u) << "expected one file written, got " << drives.list('D').size();
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "list 102:1024 add \"Writing ... "), 1);
    EXPECT_TRUE(scenario::HasLinesInOrder(
        result, {insertText(3), box("\"Copying Cancelled\\n\""), "answer \"OK\"", "enable 102:1 1", "beep 200 40"}));
    // Three insertion ticks and nothing more: the 5000 after the box would show a removal wait or
    // a new insertion wait.
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "timer tick"), 3);
    EXPECT_TRUE(scenario::HasNoLineContaining(result, "Copying finished"));
}

// The press is held back by the pump command so that it arrives while the following wait is
// writing the disk. The third source file is there so that a write stopped after two files differs
// from a complete one.
TEST_F(Session, MainWindowCancelDuringTheWriteEndsTheSession) {
    drives.write('C', "CopyTemp/F3.TXT", "third");
    const auto result = drives.run(std::string(kStartSeeking) + insert('D') +
                                   "pump 4 click 2\nwait 1500\nanswer \"OK\"\nwait 5000\nclick 1\n");
    EXPECT_EQ(result.status, 0) << result.errors;
    // More than one file shows the press came during the write, not before it.
    EXPECT_EQ(drives.list('D').size(), 2u)
        << "expected the write stopped after its second file, got " << drives.list('D').size();
    // The closing click still sounds after a cancelled copy, but the finish message and the
    // removal wait do not follow.
    EXPECT_TRUE(scenario::HasLinesInOrder(
        result, {"timer tick 2", box("\"Copying Cancelled\\n\""), "answer \"OK\"", "beep 200 40"}));
    EXPECT_TRUE(scenario::HasNoLineContaining(result, "Copying finished"));
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "timer tick"), 1);
}

// Disk D still counts as inserted, so the write starts and fails on its first file. The failure
// takes the same way out as a cancelled copy: box, click, and no removal timer.
TEST_F(Session, WriteErrorEndsTheSession) {
    drives.makeFolder('D', "F1.TXT");  // a folder where a file must go
    const auto result =
        drives.run(std::string(kStartSeeking) + insert('D') + "wait 1500\nanswer \"OK\"\nwait 5000\nclick 1\n");
    EXPECT_EQ(result.status, 0) << result.errors;
    // Backslashes are doubled twice, once by the transcript and once by C++, so four in the source
    // stand for one in the path.
    EXPECT_TRUE(scenario::HasLinesInOrder(
        result, {"list 102:1024 add \"C:\\\\CopyTemp\\\\F1.TXT to a:\\\\  *** ERROR WRITING ***\"",
                 box("\"Copying Cancelled\\n\""), "answer \"OK\"", "beep 200 40"}));
    EXPECT_TRUE(scenario::HasNoLineContaining(result, "timer set 1"));
    EXPECT_TRUE(scenario::HasNoLineContaining(result, "Copying finished"));
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "timer tick"), 1);
}

// Verify is ticked through control 1044. The link's target does not exist, so the entry is listed
// on the disk but cannot be read. The two source files are written without trouble, which is why
// "End Of Copy" comes before the read error; only the check afterwards fails and ends the session.
TEST_F(Session, VerifyFailureEndsTheSession) {
    // An ASSERT, because without the link the verify would have nothing to fail on and the rest of
    // the test would mean nothing.
    ASSERT_EQ(symlink((drives.root() + "/nowhere").c_str(), (drives.folder('D') + "/DANGLING").c_str()), 0)
        << std::strerror(errno);
    const auto result = drives.run(std::string(kStartSeeking) + "click 1044\n" + insert('D') +
                                   "wait 1500\nanswer \"OK\"\nwait 5000\nclick 1\n");
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_TRUE(scenario::HasLinesInOrder(
        result, {"list 102:1024 add \"End Of Copy\"", "list 102:1024 add \"a:\\\\DANGLING  *** ERRROR READING***\"",
                 "list 102:1024 add \"  *** DISK IS DEFECT ***\"", box("\"Copying Cancelled\\n\""), "answer \"OK\"",
                 "beep 200 40"}));
    EXPECT_TRUE(scenario::HasNoLineContaining(result, "Copying finished"));
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "timer tick"), 1);
}

// The path points to a folder that does exist on the inserted disk, and still no tick accepts it
// as a disk. Each 31500 is 21 ticks and so one full wait up to the pause, which makes two pause
// boxes before Cancel.
TEST_F(Session, DiskPathNamingAFolderNeverCountsAsADisk) {
    drives.makeFolder('D', "data");
    const auto result = drives.run("type 1000 \"a:\\\\data\"\nclick 1048\n" + insert('D') + "click 1042\nwait 31500\n" +
                                   "answer \"OK\"\nwait 31500\nanswer \"OK\"\nclick 133:1046\nwait 1500\nclick 1\n");
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(scenario::CountLinesStartingWith(result, box("\"Insert new disk (Pause)\"")), 2);
    EXPECT_TRUE(scenario::HasNoLineContaining(result, "Writing ... "));
    // Both listings matter: nothing went into the named folder, and nothing into the root beside
    // it.
    EXPECT_EQ(drives.list('D', "data"), std::vector<std::string>{});
    EXPECT_EQ(drives.list('D'), std::vector<std::string>{"data"});
}

// Both waits run side by side on one tick counter, so the insertion tick after a removal tick
// counts 2.
TEST_F(Session, SecondPressDuringTheRemovalWaitWritesTheDiskOnceMore) {
    // The first write ends at 1500 and starts the removal timer; the second press at that same
    // moment starts the insertion timer. The removal tick therefore comes at 2500 and counts 1,
    // and the insertion tick at 3000 counts 2, finds the disk still in the drive and writes it
    // again.
    const auto result =
        drives.run(std::string(kStartSeeking) + insert('D') + "wait 1500\nclick 1042\nwait 1500\nwait 1000\n" +
                   "click 133:1046\nwait 1000\nclick 1\n");
    EXPECT_EQ(result.status, 0) << result.errors;
    expectWritten('D');
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "list 102:1024 add \"End Of Copy\""), 2);
    // The "0" in 102:1050 shows that the second press starts the disk count over.
    EXPECT_TRUE(scenario::HasLinesInOrder(
        result, {"text 133:1047 \"Copying finished\"", "timer set 1 1000", "text 102:1050 \"0\"",
                 "text 133:1047 \"Starting session\"", "timer set 2 1500", "timer tick 1", removeText(1),
                 "timer tick 2", insertText(2), "hide 133", "list 102:1024 add \"End Of Copy\""}));
}

// Without the seeking option the first copy starts at once, and the box appears only after each
// copy. OK therefore buys the second copy and Cancel ends the loop: two boxes, two copies. No disk
// is changed, so both copies land in drive A's own folder.
TEST_F(Session, ManualLoopWritesADiskPerOkAndEndsOnCancel) {
    const auto result = drives.run(Script().click(kMultipleCopy).answer("OK").answer("Cancel").quit());
    EXPECT_EQ(result.status, 0) << result.errors;
    const std::string nextDisk = box("\"Insert new disk and press OK\\n\"", "OKCANCEL");
    // Button 1 is disabled once before the first copy and enabled again only after Cancel, so it
    // stays off while the boxes are open.
    EXPECT_TRUE(scenario::HasLinesInOrder(
        result, {"enable 102:1 0", "list 102:1024 add \"End Of Copy\"", "beep 220 100", "beep 880 100", nextDisk,
                 "answer \"OK\"", "list 102:1024 add \"End Of Copy\"", "beep 220 100", "beep 880 100", nextDisk,
                 "answer \"Cancel\"", "beep 440 100", "beep 220 100", "enable 102:1 1"}));
    EXPECT_EQ(scenario::CountLinesStartingWith(result, nextDisk), 2);
    EXPECT_TRUE(scenario::HasNoLineContaining(result, "timer"));
    EXPECT_EQ(drives.list('A'), (std::vector<std::string>{"F1.TXT", "F2.TXT"}));
}

// The three answers go to three different boxes: OK closes the refusal, OK asks the manual loop
// for a second copy, and Cancel ends that loop. The refusal also unticks the seeking option, and
// the copy goes ahead without another press.
TEST_F(Session, HardDriveRefusesSeekingAndRunsTheManualLoop) {
    drives.makeFolder('C', "target");
    const auto result =
        drives.run("type 1000 \"c:\\\\target\"\nclick 1048\nclick 1042\nanswer \"OK\"\nanswer \"OK\"\n" +
                   std::string("answer \"Cancel\"\nclick 1\n"));
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_TRUE(scenario::HasLinesInOrder(result, {box("\"Hard drive doesn't support seeking\""), "answer \"OK\"",
                                                   "check 102:1048 0", "enable 102:1 0"}));
    EXPECT_TRUE(scenario::HasNoLineContaining(result, "timer set"));
    EXPECT_TRUE(scenario::HasNoLineContaining(result, "Starting session"));
}

// Beep is ticked at start, so one click on 1043 turns it off. The 220, 440 and 880 Hz chimes obey
// it; the short 200 and 100 Hz clicks that mark the start and end of a removal wait do not.
TEST_F(Session, ClicksSoundWithBeepUntickedAndChimesDoNot) {
    const auto result =
        drives.run("click 1043\n" + std::string(kStartSeeking) + insert('D') +
                   "wait 1500\nwait 1000\neject A\nwait 1000\n" + "click 133:1046\nwait 1500\nclick 1\n");
    EXPECT_EQ(result.status, 0) << result.errors;
    expectWritten('D');
    EXPECT_TRUE(scenario::HasLinesInOrder(
        result, {"text 133:1047 \"Copying finished\"", "beep 200 40", "eject A", "beep 100 40"}));
    EXPECT_TRUE(scenario::HasNoLineContaining(result, "beep 220 100"));
    EXPECT_TRUE(scenario::HasNoLineContaining(result, "beep 880 100"));
    EXPECT_TRUE(scenario::HasNoLineContaining(result, "beep 440 100"));
}

// Each write begins with a data exchange, so an option ticked between disks counts from the
// next disk on.
TEST_F(Session, VerifyTickedBetweenDisksAppliesToTheNextDisk) {
    // Verify is ticked during the removal wait for D, after D has been written. Only E is
    // verified, so exactly one "VERIFY DISK OK" is expected, and it must come after the count has
    // reached 2.
    const auto result =
        drives.run(std::string(kStartSeeking) + insert('D') + "wait 1500\nclick 1044\neject A\nwait 1000\n" +
                   insert('E') + "wait 1500\nclick 133:1046\nwait 1000\nclick 1\n");
    EXPECT_EQ(result.status, 0) << result.errors;
    expectWritten('D');
    expectWritten('E');
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "list 102:1024 add \"VERIFY DISK OK\""), 1);
    EXPECT_TRUE(scenario::HasLinesInOrder(
        result, {"text 102:1050 \"2\"", "list 102:1024 add \"End Of Copy\"", "list 102:1024 add \"VERIFY DISK OK\"",
                 "text 133:1047 \"Copying finished\""}));
}

// The count is taken at the start, so a file added between disks is written while the
// progress range stays.
TEST_F(Session, FileDroppedBetweenDisksGoesOntoTheNextDisk) {
    // Drive Z only holds the file to be dropped. The drop comes after D was written, so D keeps
    // two files while E gets three.
    drives.write('Z', "LATE.TXT", "late");
    const auto result = drives.run(std::string(kStartSeeking) + insert('D') + "wait 1500\ndrop 1024 \"" +
                                   drives.folder('Z') + "/LATE.TXT\"\neject A\nwait 1000\n" + insert('E') +
                                   "wait 1500\nclick 133:1046\nwait 1000\nclick 1\n");
    EXPECT_EQ(result.status, 0) << result.errors;
    expectWritten('D');
    EXPECT_EQ(drives.list('E'), (std::vector<std::string>{"F1.TXT", "F2.TXT", "LATE.TXT"}));
    EXPECT_EQ(drives.read('E', "LATE.TXT"), "late");
    // The range is set once per disk and stays at 2 for E as well, although three files go onto
    // it.
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "progress 102:1014 range 0 2"), 2);
    EXPECT_TRUE(scenario::HasNoLineContaining(result, "progress 102:1014 range 0 3"));
}

// Only the first character of the disk path decides whether seeking may start.
struct SeekPath {
    const char* typed;  // as the script types it
    bool seeks;
};

// Session already derives from Test, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class SeekPaths : public Session, public ::testing::WithParamInterface<SeekPath> {};

// One fixed script serves both outcomes; its answers are there for the refusal box and for the
// manual loop that follows a refusal.
TEST_P(SeekPaths, StartASessionOnlyForFloppyLetters) {
    const auto result =
        drives.run(std::string("type 1000 \"") + GetParam().typed + "\"\nclick 1048\nclick 1042\nanswer \"OK\"\n" +
                   "answer \"OK\"\nanswer \"Cancel\"\nanswer \"Cancel\"\nclick 1\n");
    EXPECT_EQ(result.status, 0) << result.errors;
    // Kept as a value and not asserted directly, because rows that start a session must show that
    // the refusal did not appear.
    const bool refused = scenario::HasLinesInOrder(
        result, {box("\"Hard drive doesn't support seeking\""), "answer \"OK\"", "check 102:1048 0"});
    EXPECT_EQ(refused, !GetParam().seeks)
        << "expected " << (GetParam().seeks ? "a session" : "the refusal") << " for " << GetParam().typed;
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "text 133:1047 \"Starting session\""), GetParam().seeks ? 1 : 0);
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "timer set 2 1500"), GetParam().seeks ? 1 : 0);
}

// Either case of the letter will do, and so will the letter alone without a colon. A leading blank
// is refused even though a: follows it, and an empty path has no first character to accept.
INSTANTIATE_TEST_SUITE_P(Paths, SeekPaths,
                         ::testing::Values(SeekPath{"a:\\\\", true}, SeekPath{"A:", true}, SeekPath{"b:\\\\", true},
                                           SeekPath{"a", true}, SeekPath{"c:\\\\", false}, SeekPath{" a:\\\\", false},
                                           SeekPath{"", false}));

// Presence of a mount-point drive through the watch's probe: a tmpfs mounted at the drive's
// folder is a disk and is written; the same folder unmounted is no disk. The clock is virtual,
// so the mount is made before the run rather than during it.
TEST_F(Session, MountPointDriveIsADiskOnlyWhileMounted) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    const std::string point = drives.folder('M');
    drives.makeFolder('M', "");
    // The last argument makes drive A a mount-point drive, so the folder's mere existence does not
    // count as a disk.
    drives.map('A', point, true);
    // The same script fits both runs. Unmounted, insertion ticks fall at 1500 and 3000, and the
    // second sees Cancel. Mounted, the write is at 1500 and removal ticks follow at 2500 and 3500,
    // the latter seeing Cancel. The final wait reaches 3500 and so covers either ending.
    const std::string script = "click 1048\nclick 1042\nwait 1500\nwait 1000\nclick 133:1046\nwait 1000\nclick 1\n";

    const auto unmounted = drives.run(script);
    EXPECT_EQ(unmounted.status, 0) << unmounted.errors;
    EXPECT_TRUE(scenario::HasNoLineContaining(unmounted, "Writing ... "));
    EXPECT_EQ(drives.list('M'), std::vector<std::string>{});

    if (mount("tandrel-test", point.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    const auto mounted = drives.run(script);
    // The listing has to be taken before umount, since a tmpfs loses its content when it is
    // unmounted.
    const auto onMedium = drives.list('M');
    umount(point.c_str());
    EXPECT_EQ(mounted.status, 0) << mounted.errors;
    EXPECT_EQ(scenario::CountLinesStartingWith(mounted, "list 102:1024 add \"End Of Copy\""), 1);
    EXPECT_EQ(onMedium, (std::vector<std::string>{"F1.TXT", "F2.TXT"}));
    // With the tmpfs gone the folder underneath is empty, so the files were written to the mounted
    // medium and not to the host folder.
    EXPECT_EQ(drives.list('M'), std::vector<std::string>{});
}

}  // namespace
