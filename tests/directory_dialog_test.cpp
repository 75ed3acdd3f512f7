// The "Open directory" dialog behind "...", through the real program.
#include <string>

#include "tests/scenario.h"

namespace {

// Runs the program from short scripts and reads the transcript it leaves. A script opens the
// dialog, selects entries, closes it with OK or Cancel, dumps the controls and quits. Entries are
// selected by position, which depends on the folder shown, so a first run dumps the list to find
// the index and a second run uses it. The dialog and the main window both answer to "click 1", so
// which of them it reaches depends on whether the dialog is still open.
const char kOpen[] = "click 1030\n";
const char kQuit[] = "click 1\n";

std::string diskPathLine(const std::string& quoted) {
    return "  control 102:1000 edit " + quoted + " visible=1 enabled=1";
}

// Index of an entry in the folder list of the last dump, -1 when it is not listed.
int entryIndex(const scenario::Result& result, const std::string& entry) {
    int found = -1;
    bool inList = false;
    for (const auto& line : result.lines) {
        // List entries follow the line of their control, so each control line switches the flag on
        // or off for the entries below it.
        if (line.rfind("  control ", 0) == 0) inList = line.rfind("  control 131:1019 listbox", 0) == 0;
        if (!inList || line.rfind("    line ", 0) != 0) continue;
        const std::size_t quote = line.find(" \"");
        if (line.substr(quote + 2, line.size() - quote - 3) == entry) found = std::stoi(line.substr(9, quote - 9));
    }
    return found;
}

class DirectoryDialog : public ::testing::Test {
protected:
    // The inner folder gives SUB a list of its own, so a test can tell that SUB was really
    // entered.
    void SetUp() override { drives.makeFolder('C', "SUB/INNER"); }

    // The index of an entry as the dialog lists it after the given selections.
    int indexAfter(const std::string& selections, const std::string& entry) const {
        // Replays the selections in a run of its own, dumps while the dialog is still open and
        // leaves by Cancel. The index holds only for a script that makes the same selections
        // first.
        const auto listing = drives.run(kOpen + selections + "dump\nclick 2\n" + kQuit);
        const int index = entryIndex(listing, entry);
        // An ASSERT can't be used in a function that returns a value, so a missing entry is
        // reported here and -1 is still returned.
        EXPECT_GE(index, 0) << "expected " << entry << " listed, got transcript:\n" << listing.transcript;
        return index;
    }
    std::string select(int index) const { return "select 131:1019 " + std::to_string(index) + "\n"; }

    scenario::Drives drives;
};

TEST_F(DirectoryDialog, OkAtOnceLeavesTheDiskPath) {
    const auto result = drives.run(std::string(kOpen) + "click 1\ndump\n" + kQuit);
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_TRUE(scenario::HasLinesInOrder(
        result, {"open 131 \"Open directory\"", "destroy 131", "dump-begin", diskPathLine("\"a:\\\\\"")}));
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "text 102:1000 "), 1)
        << "expected only the start-up text of the disk path";
}

TEST_F(DirectoryDialog, SubFolderThenParentGivesTheParentPath) {
    const std::string toSub = select(indexAfter("", "[SUB]"));
    // The parent entry exists in SUB's list, not in the first one, so its index is looked up after
    // the selection of SUB.
    const std::string toParent = select(indexAfter(toSub, "[..]"));
    const auto inSub = drives.run(kOpen + toSub + "click 1\ndump\n" + kQuit);
    EXPECT_EQ(inSub.status, 0) << inSub.errors;
    EXPECT_TRUE(
        scenario::HasLinesInOrder(inSub, {"list 131:1019 add \"[INNER]\"", "text 131:1037 \"C:\\\\SUB\"", "destroy 131",
                                          "text 102:1000 \"C:\\\\SUB\\\\\"", diskPathLine("\"C:\\\\SUB\\\\\"")}));
    const auto back = drives.run(kOpen + toSub + toParent + "click 1\ndump\n" + kQuit);
    EXPECT_EQ(back.status, 0) << back.errors;
    EXPECT_TRUE(scenario::HasLinesInOrder(back, {"text 102:1000 \"C:\\\\\"", diskPathLine("\"C:\\\\\"")}));
}

TEST_F(DirectoryDialog, DriveEntryGivesThatDrivesFolder) {
    drives.makeFolder('B', "ON_B");
    const std::string toB = select(indexAfter("", "[-b-]"));
    // Two dumps are needed: the first shows the folder list while the dialog is open, the second
    // the disk path after it has closed.
    const auto result = drives.run(kOpen + toB + "dump\nclick 1\ndump\n" + kQuit);
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_TRUE(
        scenario::HasLinesInOrder(result, {"text 131:1037 \"B:\\\\\"", "destroy 131", diskPathLine("\"B:\\\\\"")}));
    EXPECT_GE(entryIndex(result, "[ON_B]"), 0) << "expected drive B's folders listed";
}

TEST_F(DirectoryDialog, CancelLeavesTheDiskPath) {
    const std::string toSub = select(indexAfter("", "[SUB]"));
    const auto result = drives.run(kOpen + toSub + "click 2\ndump\n" + kQuit);
    EXPECT_EQ(result.status, 0) << result.errors;
    // The dialog had already moved to SUB, so this shows that Cancel discards a real change of
    // folder.
    EXPECT_TRUE(
        scenario::HasLinesInOrder(result, {"text 131:1037 \"C:\\\\SUB\"", "destroy 131", diskPathLine("\"a:\\\\\"")}));
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "text 102:1000 "), 1);
}

TEST_F(DirectoryDialog, ReopensInTheFolderEnteredLast) {
    const std::string toSub = select(indexAfter("", "[SUB]"));
    // The first opening is cancelled, yet the second starts in SUB: Cancel keeps the disk path as
    // it was but not the dialog's folder. The single dump is made in the second opening.
    const auto result = drives.run(kOpen + toSub + "click 2\n" + kOpen + "dump\nclick 2\n" + kQuit);
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "open 131 "), 2);
    EXPECT_GE(entryIndex(result, "[INNER]"), 0) << "expected the reopened list to show SUB's folders";
    EXPECT_EQ(entryIndex(result, "[SUB]"), -1);
    EXPECT_TRUE(scenario::HasLinesInOrder(
        result, {"destroy 131", "open 131 \"Open directory\"", "text 131:1037 \"C:\\\\SUB\""}));
}

TEST_F(DirectoryDialog, DriveWithoutADiskIsNamedAllTheSame) {
    const std::string toA = select(indexAfter("", "[-a-]"));
    // The brackets make a std::string first, since two character arrays can't be added. The index
    // was found in a run with the disk still in drive A.
    const auto result = drives.run("eject A\n" + (kOpen + toA) + "click 1\ndump\n" + kQuit);
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_TRUE(scenario::HasLinesInOrder(
        result, {"eject A", "destroy 131", "text 102:1000 \"A:\\\\\"", diskPathLine("\"A:\\\\\"")}));
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "box "), 0);
}

// The double click's first click enters the folder and refills the list, so the notification
// that follows finds no selection: the dialog stays where it is.
TEST_F(DirectoryDialog, NotificationWithoutSelectionChangesNothing) {
    const int sub = indexAfter("", "[SUB]");
    const auto result =
        drives.run(kOpen + ("dblclick 131:1019 " + std::to_string(sub) + "\n") + "dump\nclick 1\ndump\n" + kQuit);
    EXPECT_EQ(result.status, 0) << result.errors;
    // One text comes from opening the dialog and one from entering SUB. A third would mean the
    // notification had moved it again.
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "text 131:1037 "), 2)
        << "expected the first folder and SUB only";
    EXPECT_GE(entryIndex(result, "[INNER]"), 0);
    EXPECT_TRUE(scenario::HasLinesInOrder(result, {"destroy 131", diskPathLine("\"C:\\\\SUB\\\\\"")}));
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "box "), 0);
}

// A cut name would enter another folder, which a later delete could empty.
TEST_F(DirectoryDialog, TooLongFolderNameIsRefusedVisibly) {
    const std::string name(70, 'L');
    drives.makeFolder('C', name);
    const std::string toLong = select(indexAfter("", "[" + name + "]"));
    // The box appears during the selection, so its answer must be the next line of the script,
    // before the click that closes the dialog.
    const auto result = drives.run(kOpen + toLong + "answer \"OK\"\nclick 1\ndump\n" + kQuit);
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_TRUE(scenario::HasLinesInOrder(
        result, {"box \"tandrel\" \"This folder's name is too long to be entered:\\n" + name + "\\\\\" OK EXCLAMATION",
                 "answer \"OK\"", "destroy 131", diskPathLine("\"a:\\\\\"")}));
    // The one text is from opening, so the refused folder never became the dialog's folder and OK
    // leaves the disk path alone.
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "text 131:1037 "), 1);
}

// A full path that does not fit is refused rather than cut to another folder's path.
TEST_F(DirectoryDialog, TooLongFullPathIsRefusedVisibly) {
    std::string folder, selections;
    // Each name is 56 + 1 = 57 characters, short enough to be entered by itself. With "C:\" and a
    // backslash after each name, four levels make 3 + 4 x 58 = 235 characters and five make 293,
    // so it is the whole path that grows too long.
    for (char level = '1'; level <= '5'; ++level) folder += std::string(56, 'P') + level + "/";
    drives.makeFolder('C', folder);
    // Each lookup replays every level chosen so far, so the script grows by one selection a turn.
    // The fifth entry is found in the fourth folder's list without being entered.
    for (char level = '1'; level <= '5'; ++level)
        selections += select(indexAfter(selections, "[" + std::string(56, 'P') + level + "]"));
    const auto result = drives.run(kOpen + selections + "answer \"OK\"\nclick 1\ndump\n" + kQuit);
    EXPECT_EQ(result.status, 0) << result.errors;
    // The expected path ends at the fourth level: the refusal leaves the dialog in the last folder
    // that fitted, and OK takes that one.
    const std::string fourth = "C:\\\\" + std::string(56, 'P') + "1\\\\" + std::string(56, 'P') + "2\\\\" +
                               std::string(56, 'P') + "3\\\\" + std::string(56, 'P') + "4\\\\";
    EXPECT_TRUE(
        scenario::HasLinesInOrder(result, {"box \"tandrel\" \"This folder's path is too long to be entered:\\n" +
                                               std::string(56, 'P') + "5\\\\\" OK EXCLAMATION",
                                           "answer \"OK\"", "destroy 131", diskPathLine("\"" + fourth + "\"")}));
}

}  // namespace
