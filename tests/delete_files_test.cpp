// The pop-up menu and its "Delete Disk" commands, through the real program.
#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "tests/scenario.h"
#include "tests/script_builder.h"

namespace {

using namespace scenario::scripting;

namespace fs = std::filesystem;

// The context menu's Delete Disk/A:\ and Yes to its question.
Script deleteA() { return Script().rclick(kLog).menu("Delete Disk/A:\\").answer("Yes"); }
const char kAskA[] = "box \"tandrel\" \"Are sure to delete all files from A:\\\\\" YESNO EXCLAMATION";
const char kCannotDeleteA[] = "box \"tandrel\" \"Cannot delete A:\" OK EXCLAMATION";

// The text goes in as it is, so a caller must already have doubled its backslashes for the
// transcript.
std::string logLine(const std::string& text) { return "list 102:1024 add \"" + text + "\""; }

// Names of a host folder in the order the file system lists them, "." and ".." left out.
std::vector<std::string> listingOrder(const std::string& folder) {
    // The order of readdir is up to the file system, so a test that depends on it has to ask for
    // it, and has to do so before the run removes entries. A folder that cannot be opened gives an
    // empty list.
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = readdir(dir)) {
        // The name is copied at once because the next readdir may overwrite the entry.
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    return names;
}

// The test framework makes a new fixture for each test, so each starts with its own drives. The
// usual course is to put files on the drives, run a script of operator actions, and then compare
// both the transcript and what is left on the drives.
class DeleteFiles : public ::testing::Test {
protected:
    scenario::Drives drives;
};

// The walk example: f1, f2, S1 {g1, T1 {h1}}, S2 {k1}. All entries of the top folder come
// before anything inside a sub-folder, so the first folder met still holds something and
// ends the run; the entries listed after it stay.
TEST_F(DeleteFiles, WalkTakesTopEntriesInListingOrderAndStopsAtTheFirstFolderThatHoldsSomething) {
    drives.write('A', "f1", "1");
    drives.write('A', "f2", "2");
    drives.makeFolder('A', "S1");
    drives.write('A', "S1/g1", "g");
    drives.makeFolder('A', "S1/T1");
    drives.write('A', "S1/T1/h1", "h");
    drives.makeFolder('A', "S2");
    drives.write('A', "S2/k1", "k");

    // The expected transcript is worked out from the real listing, because which entry comes first
    // differs between file systems. With the order f1, S1, S2, f2, for example, f1 is deleted, S1
    // is refused, and S1, S2 and f2 stay.
    std::vector<std::string> expected = {kAskA, "answer \"Yes\"", "list 102:1024 reset",
                                         logLine("Deleting ... from  A:")};
    std::vector<std::string> deleted, kept;
    bool stopped = false;
    for (const auto& name : listingOrder(drives.folder('A'))) {
        // Nothing after the refused folder may appear in the log, so these names are only noted as
        // kept.
        if (stopped) {
            kept.push_back(name);
            continue;
        }
        const bool folder = fs::is_directory(drives.folder('A') + "/" + name);
        // A folder is logged with a backslash after its name and a file without one.
        expected.push_back(logLine("Deleting ... A:\\\\" + name + (folder ? "\\\\" : "")));
        if (folder) {
            // The attempt is logged before the refusal: first the "Deleting" line, then the box
            // and its answer, then the line saying that it failed.
            expected.insert(expected.end(), {kCannotDeleteA, "answer \"OK\"", logLine("....Cannot be deleted ")});
            kept.push_back(name);
            stopped = true;
        } else {
            deleted.push_back(name);
        }
    }
    // A run that stops early still ends with the same two lines as a complete one.
    expected.insert(expected.end(), {logLine("Finished ! "), logLine("")});

    // S1 and S2 both hold something, so whichever is listed first brings up the box that OK
    // answers.
    const auto result = drives.run(deleteA().answer("OK").quit());
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_TRUE(scenario::HasConsecutiveLines(result, expected));
    for (const auto& name : deleted) EXPECT_FALSE(drives.exists('A', name)) << "expected " << name << " deleted";
    for (const auto& name : kept) EXPECT_TRUE(drives.exists('A', name)) << "expected " << name << " kept";
    // These hold for any listing order: whether S1 or S2 ends the run, nothing inside either is
    // touched.
    EXPECT_TRUE(drives.exists('A', "S1/T1/h1"));
    EXPECT_TRUE(drives.exists('A', "S2/k1"));
}

TEST_F(DeleteFiles, ReadOnlyFilesAndEmptyFoldersGoWithoutAMessage) {
    drives.write('A', "LOCKED.TXT", "keep?");
    drives.makeReadOnly('A', "LOCKED.TXT");
    drives.makeFolder('A', "SUB");
    drives.write('A', "PLAIN.TXT", "x");
    const auto result = drives.run(deleteA().quit());
    EXPECT_EQ(result.status, 0) << result.errors;
    // The script holds no answer beyond the Yes, and an empty list means that the read-only file
    // and the empty folder went along with the plain file.
    EXPECT_EQ(drives.list('A'), std::vector<std::string>{});
    EXPECT_TRUE(
        scenario::HasLinesInOrder(result, {logLine("Deleting ... from  A:"), logLine("Finished ! "), logLine("")}));
    // The two items are looked for in separate calls because their order in the listing is not
    // known.
    EXPECT_TRUE(scenario::HasLinesInOrder(result, {logLine("Deleting ... A:\\\\SUB\\\\")}));
    EXPECT_TRUE(scenario::HasLinesInOrder(result, {logLine("Deleting ... A:\\\\LOCKED.TXT")}));
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "box "), 1) << "expected only the confirmation box";
}

// Nothing to walk: an empty disk, no disk at all, or a folder that is not there.
struct NothingToDelete {
    // Script lines to run before the command, each ending in its own newline, or nothing at all.
    const char* before;
    const char* command;
    const char* header;  // escaped as in the transcript
};

class NothingToDeleteCases : public DeleteFiles, public ::testing::WithParamInterface<NothingToDelete> {};

TEST_P(NothingToDeleteCases, LogOnlyTheHeaderAndTheEnd) {
    // This script is raw text, so the parameters carry backslashes already doubled for it, while
    // the menu call in deleteA is given a single one.
    const auto result = drives.run(std::string(GetParam().before) + "rclick 1024\nmenu \"" + GetParam().command +
                                   "\"\nanswer \"Yes\"\nclick 1\n");
    EXPECT_EQ(result.status, 0) << result.errors;
    // The lines must follow each other directly, which proves that no item was logged between the
    // header and the end.
    EXPECT_TRUE(scenario::HasConsecutiveLines(
        result, {"list 102:1024 reset", logLine(std::string("Deleting ... from  ") + GetParam().header),
                 logLine("Finished ! "), logLine("")}));
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "box "), 1) << "expected only the confirmation box";
}

// The two drive commands log the bare "A:", while the Path command logs the location just as it
// was typed.
INSTANTIATE_TEST_SUITE_P(Places, NothingToDeleteCases,
                         ::testing::Values(NothingToDelete{"", "Delete Disk/A:\\\\", "A:"},
                                           NothingToDelete{"eject A\n", "Delete Disk/A:\\\\", "A:"},
                                           NothingToDelete{"type 1000 \"a:\\\\GONE\"\n", "Delete Disk/Path",
                                                           "a:\\\\GONE"}));

TEST_F(DeleteFiles, PendingCancelStopsAfterTheFirstItem) {
    for (const char* name : {"ONE", "TWO", "THREE"}) drives.write('A', name, name);
    // Cancel is clicked before the deletion begins, and the request is still pending when the walk
    // looks for it. The check comes after an item is handled, so one of the three files goes and
    // two stay.
    const auto result = drives.run(Script().click(kCancel).then(deleteA()).quit());
    EXPECT_EQ(result.status, 0) << result.errors;
    // Only the number is checked, since the listing order decides which file goes.
    EXPECT_EQ(drives.list('A').size(), 2u) << "expected two files left, got " << drives.list('A').size();
    // The header does not count here: it reads "Deleting ... from", which does not start with
    // "Deleting ... A:".
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "list 102:1024 add \"Deleting ... A:"), 1);
    EXPECT_TRUE(scenario::HasLinesInOrder(result, {logLine("Deleting ... from  A:"), logLine(" *** User Cancel ***"),
                                                   logLine("Finished ! "), logLine("")}));
}

TEST_F(DeleteFiles, NoAtTheConfirmationLeavesDiskAndLogAsTheyWere) {
    drives.write('A', "KEEP.TXT", "k");
    // The deletion on B comes first to leave lines in the log. After No to the question about A,
    // the dump must still show those lines, which tells an untouched log from one that was
    // cleared.
    const auto result = drives.run(
        "rclick 1024\nmenu \"Delete Disk/B:\\\\\"\nanswer \"Yes\"\n"
        "rclick 1024\nmenu \"Delete Disk/A:\\\\\"\nanswer \"No\"\ndump\nclick 1\n");
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_TRUE(drives.exists('A', "KEEP.TXT"));
    // The single reset belongs to the run on B; a second one would mean that the log is cleared
    // before the question is answered.
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "list 102:1024 reset"), 1);
    EXPECT_TRUE(
        scenario::HasLinesInOrder(result, {kAskA, "answer \"No\"", "dump-begin", "    line 0 \"Deleting ... from  B:\"",
                                           "    line 1 \"Finished ! \"", "dump-end"}));
}

TEST_F(DeleteFiles, SymbolicLinkIsRemovedAsALinkAndItsTargetSurvives) {
    // The target lies beside the drives and holds a file, so following the link would show in two
    // ways: the file's name in the log, or the file gone.
    const std::string outside = drives.root() + "/outside";
    fs::create_directories(outside);
    {
        std::FILE* f = std::fopen((outside + "/PRECIOUS.TXT").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    ASSERT_EQ(symlink(outside.c_str(), (drives.folder('A') + "/LINK").c_str()), 0) << std::strerror(errno);
    // The OK would answer a "Cannot delete" box if the link were taken for a folder that holds
    // something. The count of one box below shows that none came.
    const auto result = drives.run(deleteA().answer("OK").quit());
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_TRUE(fs::exists(outside + "/PRECIOUS.TXT")) << "expected the link's target kept";
    EXPECT_FALSE(drives.exists('A', "LINK")) << "expected the link removed";
    EXPECT_TRUE(scenario::HasNoLineContaining(result, "PRECIOUS"));
    // LINK is logged without a backslash at its end, so it is handled like a file although it
    // points to a folder.
    EXPECT_TRUE(scenario::HasLinesInOrder(result, {logLine("Deleting ... A:\\\\LINK"), logLine("Finished ! ")}));
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "box "), 1) << "expected only the confirmation box";
}

TEST_F(DeleteFiles, PathCommandUsesTheDiskPathAsTyped) {
    drives.write('A', "F.TXT", "f");
    const auto result = drives.run(Script().rclick(kLog).menu("Delete Disk/Path").answer("Yes").quit());
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_TRUE(scenario::HasLinesInOrder(
        result, {"box \"tandrel\" \"Are sure to delete all files from a:\\\\\" YESNO EXCLAMATION",
                 logLine("Deleting ... from  a:\\\\"), logLine("Deleting ... a:\\\\F.TXT"), logLine("Finished ! ")}));
    EXPECT_FALSE(drives.exists('A', "F.TXT"));
}

TEST_F(DeleteFiles, TemporaryCommandEmptiesTheTemporaryFolder) {
    drives.write('C', "CopyTemp/T.TXT", "t");
    drives.write('C', "OTHER.TXT", "o");
    const auto result = drives.run(Script().rclick(kLog).menu("Delete Disk/Temporary").answer("Yes").quit());
    EXPECT_EQ(result.status, 0) << result.errors;
    // This location has no backslash at its end, so one is put between it and the name:
    // C:\CopyTemp and T.TXT give C:\CopyTemp\T.TXT.
    EXPECT_TRUE(scenario::HasLinesInOrder(
        result, {"box \"tandrel\" \"Are sure to delete all files from C:\\\\CopyTemp\" YESNO EXCLAMATION",
                 logLine("Deleting ... from  C:\\\\CopyTemp"), logLine("Deleting ... C:\\\\CopyTemp\\\\T.TXT"),
                 logLine("Finished ! ")}));
    EXPECT_FALSE(drives.exists('C', "CopyTemp/T.TXT"));
    // Only the contents go; the folder itself and its neighbour on drive C stay.
    EXPECT_TRUE(drives.exists('C', "CopyTemp"));
    EXPECT_TRUE(drives.exists('C', "OTHER.TXT"));
}

// An empty disk path would name the root of the current drive: refused before any question.
TEST_F(DeleteFiles, EmptyDiskPathIsRefused) {
    drives.write('C', "SYSTEM.TXT", "s");
    const auto result =
        drives.run(Script().type(kDiskPath, "").rclick(kLog).menu("Delete Disk/Path").answer("OK").quit());
    // The one OK in the script answers the refusal. The two searches below show that neither the
    // question nor any deletion followed.
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_TRUE(scenario::HasLinesInOrder(result, {"box \"tandrel\" \"No disk path is given.\\nType the drive or "
                                                   "folder to delete from, for example a:\\\\\" OK EXCLAMATION",
                                                   "answer \"OK\""}));
    EXPECT_TRUE(scenario::HasNoLineContaining(result, "Are sure"));
    EXPECT_TRUE(scenario::HasNoLineContaining(result, "Deleting"));
    EXPECT_TRUE(drives.exists('C', "SYSTEM.TXT"));
}

// The operator's home folder is never emptied, however a location reaches it.
struct HomeRoute {
    const char* driveB;    // folder of drive B, relative to the scenario's root
    const char* script;    // what the operator does
    const char* location;  // as the refusal names it, escaped as in the transcript
};

class HomeRoutes : public DeleteFiles, public ::testing::WithParamInterface<HomeRoute> {};

TEST_P(HomeRoutes, AreRefused) {
    // The sub-folder gives the home folder something to lose, so its survival can be checked at
    // the end.
    const std::string home = drives.root() + "/home";
    fs::create_directories(home + "/Documents");
    // The drive is mapped per case: with "/home" it is the home folder itself, and with an empty
    // string it is the folder above, from which the typed path leads down.
    drives.map('B', drives.root() + GetParam().driveB);
    const auto result = drives.run(std::string(GetParam().script) + "answer \"OK\"\nclick 1\n");
    EXPECT_EQ(result.status, 0) << result.errors;
    // The refusal takes the place of the question, so the script answers OK and no Yes is ever
    // given.
    EXPECT_TRUE(
        scenario::HasLinesInOrder(result, {std::string("box \"tandrel\" \"Cannot delete ") + GetParam().location +
                                           "\\nIt is the system's root folder or your home folder.\" OK EXCLAMATION"}));
    EXPECT_TRUE(scenario::HasNoLineContaining(result, "Deleting"));
    EXPECT_TRUE(fs::exists(home + "/Documents"));
}

// The first route names a drive and the second a path with a backslash at its end, so the refusal
// must depend on the folder reached and not on how it is written.
INSTANTIATE_TEST_SUITE_P(
    Routes, HomeRoutes,
    ::testing::Values(HomeRoute{"/home", "rclick 1024\nmenu \"Delete Disk/B:\\\\\"\n", "B:"},
                      HomeRoute{"", "type 1000 \"b:\\\\home\\\\\"\nrclick 1024\nmenu \"Delete Disk/Path\"\n",
                                "b:\\\\home\\\\"}));

TEST_F(DeleteFiles, ShiftF10OpensTheMenuAndCopyAndPasteDoNothing) {
    drives.write('A', "F.TXT", "f");
    const auto result = drives.run(Script()
                                       .key("F10 shift")
                                       .menu("Copy")
                                       .key("F10 shift")
                                       .menu("Paste")
                                       .key("F10")
                                       .rclick(kLog)
                                       .dismissMenu()
                                       .quit());
    EXPECT_EQ(result.status, 0) << result.errors;
    // Four actions could open a menu but three do: Shift+F10 twice and the right click. F10
    // without Shift must not.
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "menu \"Copy\" \"Paste\" \"Delete Disk\""), 3);
    EXPECT_TRUE(scenario::HasNoLineContaining(result, "box "));
    // Not even a reset of the log may appear, so Copy and Paste leave the list alone.
    EXPECT_TRUE(scenario::HasNoLineContaining(result, "list 102:1024"));
    EXPECT_TRUE(scenario::HasNoLineContaining(result, "refused"));
    EXPECT_TRUE(drives.exists('A', "F.TXT"));
}

TEST_F(DeleteFiles, RightClickOnAnyControlOpensTheMenu) {
    const auto result = drives.run(Script()
                                       .rclick(kMultipleCopy)
                                       .dismissMenu()
                                       .rclick(kDiskPath)
                                       .dismissMenu()
                                       .rclick(kBeep)
                                       .dismissMenu()
                                       .quit());
    EXPECT_EQ(result.status, 0) << result.errors;
    // One menu for each of the three controls clicked. Each is dismissed before the next click.
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "menu \"Copy\" \"Paste\" \"Delete Disk\""), 3);
    EXPECT_TRUE(scenario::HasNoLineContaining(result, "refused"));
}

// While an operation pumps messages nothing pre-translates them, so Shift+F10 opens no menu.
TEST_F(DeleteFiles, ShiftF10DuringAReadOpensNoMenu) {
    for (const char* name : {"A1.TXT", "A2.TXT", "A3.TXT"}) drives.write('A', name, name);
    // The key stands before the click in the script so that it arrives during the read which the
    // click starts.
    const auto result = drives.run(Script().pump(2).key("F10 shift").click(kCopyFromDisk).quit());
    EXPECT_EQ(result.status, 0) << result.errors;
    // The end line shows that the read ran through in spite of the key.
    EXPECT_TRUE(scenario::HasLinesInOrder(result, {logLine("Reading ... a:\\\\A1.TXT"), logLine("End Of Reading")}));
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "menu "), 0);
    EXPECT_EQ(drives.list('A').size(), 3u);
}

}  // namespace
