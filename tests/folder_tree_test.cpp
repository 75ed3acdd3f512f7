// "Include sub-folders": the setting, and whole folder trees read, written, verified and
// dropped, through the real program.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "tests/scenario.h"
#include "tests/scenario_log.h"

namespace {

namespace fs = std::filesystem;
using scenario::HasLinesInOrder;
using scenario::LogOf;
using scenario::Quoted;

const char kSubfolders[] = "--subfolders";
// Each use flips the setting and stores the outcome: from off, one gives IncludeSubfolders=1 and
// two give 0.
const char kToggle[] = "sysmenu 102 32\n";

// Every entry below a host folder, relative, sorted; a folder ends in "/".
std::vector<std::string> TreeOf(const std::string& folder) {
    // The error_code overloads keep this from throwing on a folder that cannot be opened: the
    // iterator then equals the end and the list is empty. An empty result therefore does not tell
    // an empty folder from a missing one.
    std::vector<std::string> tree;
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(folder, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        std::string relative = fs::relative(it->path(), folder).string();
        // is_directory() looks through a link, so links are ruled out apart. A link to a folder is
        // listed without the slash and cannot pass for a real folder in a comparison; the iterator
        // does not descend into it either.
        if (it->is_directory() && !it->is_symlink()) relative += "/";
        tree.push_back(relative);
    }
    std::sort(tree.begin(), tree.end());
    return tree;
}

// Three files, an empty folder and a folder three deep.
const std::vector<std::string> kTree = {"DOCS/",  "DOCS/A.TXT", "DOCS/ONE/", "DOCS/ONE/TWO/", "DOCS/ONE/TWO/THREE.TXT",
                                        "EMPTY/", "README.TXT"};
// What a run with the setting off brings over from the same tree: no folder at all, not even the
// empty one.
const std::vector<std::string> kTopFiles = {"README.TXT"};

// The top is put straight in front of each name, so it must be empty or end in a slash, as
// "CopyTemp/" does.
void WriteTree(const scenario::Drives& drives, char drive, const std::string& top) {
    scenario::WriteFiles(drives, drive, {top + "README.TXT", top + "DOCS/A.TXT", top + "DOCS/ONE/TWO/THREE.TXT"});
    drives.makeFolder(drive, top + "EMPTY");
}

// The log lines that begin with the prefix, sorted (a walk meets names in listing order).
std::vector<std::string> LinesStartingWith(const scenario::Result& result, const std::string& prefix) {
    std::vector<std::string> found;
    std::string quoted = Quoted(prefix);
    // The log lines are compared in their quoted form, with backslashes doubled. Quoting the
    // prefix the same way and dropping its closing quote leaves text that can match the start of a
    // longer line.
    quoted.pop_back();
    for (const auto& line : LogOf(result)) {
        if (line.rfind(quoted, 0) == 0) found.push_back(line);
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Returns the dump line from "check=" to its end, so callers can compare it whole with "check=1".
// A control that is not in the dump gives a text that matches no expected value and names the
// missing id.
std::string DumpedCheck(const scenario::Result& result, int id) {
    const std::string control = "  control 102:" + std::to_string(id) + " checkbox ";
    for (const auto& line : result.lines) {
        if (line.rfind(control, 0) == 0) return line.substr(line.rfind("check="));
    }
    return "no check box " + std::to_string(id);
}

// ---- the setting ----

struct SettingCase {
    const char* name;
    const char* earlierRun;  // nullptr: none
    const char* script;      // before the dump
    bool flag;
    int expected;
    const char* stored;  // the profile value afterwards, nullptr: none written
};

class IncludeSubfoldersSetting : public ::testing::TestWithParam<SettingCase> {};

// The boxes are read from a dump taken just before the program is closed, and the profile is read
// after it has ended. That tells apart what a run shows from what it leaves behind: the command
// line flag shows 1 but must leave no key in the profile.
TEST_P(IncludeSubfoldersSetting, ShowsInTheIterationBoxesAndIsRemembered) {
    const SettingCase& c = GetParam();
    scenario::Drives drives;
    if (c.earlierRun != nullptr) {
        // The earlier run uses the same Drives object, so the profile it writes on C: is what the
        // second run starts from. In TurnedOffAfterTheLastRun the first toggle stores 1 and the
        // second run's toggle brings it back to 0.
        ASSERT_EQ(drives.run(std::string(c.earlierRun) + "click 1\n").status, 0);
    }
    std::vector<std::string> arguments;
    if (c.flag) arguments.push_back(kSubfolders);
    const auto result = drives.run(std::string(c.script) + "dump\nclick 1\n", arguments);
    EXPECT_EQ(result.status, 0) << result.errors;
    const std::string expected = "check=" + std::to_string(c.expected);
    EXPECT_EQ(DumpedCheck(result, 1017), expected) << "folders box";
    EXPECT_EQ(DumpedCheck(result, 1018), expected) << "recursion box";
    // These two boxes must keep their values in every case; only the folders and recursion boxes
    // follow the setting.
    EXPECT_EQ(DumpedCheck(result, 1016), "check=1") << "files box";
    EXPECT_EQ(DumpedCheck(result, 1021), "check=0") << "depth-first box";
    const std::string profile = drives.read('C', "WINDOWS/tandrel.INI");
    if (c.stored == nullptr) {
        EXPECT_EQ(profile.find("IncludeSubfolders"), std::string::npos) << profile;
    } else {
        // The key must stand directly under QuitNormal in the section whose name ends in a blank,
        // so the whole run of lines is searched for, not just the key.
        EXPECT_NE(
            profile.find(std::string("[Settings ]\r\nQuitNormal=0\r\n") + "IncludeSubfolders=" + c.stored + "\r\n"),
            std::string::npos)
            << "expected IncludeSubfolders=" << c.stored << " under [Settings ], got:\n"
            << profile;
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, IncludeSubfoldersSetting,
                         ::testing::Values(SettingCase{"OffByDefault", nullptr, "", false, 0, nullptr},
                                           SettingCase{"OnFromTheCommandLineNotStored", nullptr, "", true, 1, nullptr},
                                           SettingCase{"OnFromTheSystemMenu", nullptr, kToggle, false, 1, "1"},
                                           SettingCase{"OffAgainFromTheSystemMenu", nullptr,
                                                       "sysmenu 102 32\nsysmenu 102 32\n", false, 0, "0"},
                                           SettingCase{"RememberedFromTheLastRun", kToggle, "", false, 1, "1"},
                                           SettingCase{"TurnedOffAfterTheLastRun", kToggle, kToggle, false, 0, "0"}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// ---- read, write, verify and drop over a small tree ----

struct TreeCase {
    const char* name;
    bool subfolders;
    char sourceDrive;  // where the tree is laid out
    const char* sourceTop;
    const char* script;       // "{Z}" stands for drive Z:'s host folder
    const char* destination;  // host folder below the scenario's C: or A: that receives it
    char destinationDrive;
    std::vector<std::string> expected;
    const char* linePrefix;  // the per-file log line
    int lines;
    const char* progressRange;  // nullptr: no progress bar
};

class FolderTree : public ::testing::TestWithParam<TreeCase> {};

// One body serves reading, writing, verifying and dropping. It lays the tree out at the source,
// runs the script, then compares the whole destination with the expected list, so a surplus entry
// fails the test as surely as a missing one. The count of per-file lines and the absence of "***"
// check that the log tells the same story.
TEST_P(FolderTree, ArrivesWholeWithTheSettingOnAndAsTopFilesWithItOff) {
    const TreeCase& c = GetParam();
    scenario::Drives drives;
    WriteTree(drives, c.sourceDrive, c.sourceTop);
    // Left from an earlier read: a tree's emptying takes it whole.
    if (c.sourceDrive == 'A') drives.write('C', "CopyTemp/OLD/IN.TXT", "old");
    std::vector<std::string> arguments;
    if (c.subfolders) arguments.push_back(kSubfolders);
    std::string script = c.script;
    // The host folder of Z: is known only once the Drives object exists, so the table holds a mark
    // of three characters. Only the first one is replaced.
    if (const std::size_t at = script.find("{Z}"); at != std::string::npos) script.replace(at, 3, drives.folder('Z'));
    const auto result = drives.run(script + "click 1\n", arguments);
    EXPECT_EQ(result.status, 0) << result.errors;
    std::vector<std::string> expected = c.expected;
    // With the setting off, the emptying before a read is expected to leave the folder OLD but not
    // the file in it, so the table's list of top files is replaced here. With it on, OLD must be
    // gone and the table's list stands.
    if (c.sourceDrive == 'A' && !c.subfolders) expected = {"OLD/", "README.TXT"};
    EXPECT_EQ(TreeOf(drives.folder(c.destinationDrive) + "/" + c.destination), expected) << result.transcript;
    EXPECT_EQ(LinesStartingWith(result, c.linePrefix).size(), static_cast<std::size_t>(c.lines)) << result.transcript;
    EXPECT_TRUE(scenario::HasNoLineContaining(result, "***")) << result.transcript;
    if (c.progressRange != nullptr) {
        EXPECT_TRUE(HasLinesInOrder(result, {c.progressRange})) << result.transcript;
    }
}

const char kRead[] = "click 1027\n";
const char kWrite[] = "click 1019\n";
// The click on 1044 turns verification on and has to come before 1019, which starts the write.
const char kWriteAndVerify[] = "click 1044\nclick 1019\n";

// The progress range counts files, not entries: the full tree has seven entries but gives "range 0
// 3". The verify cases use that field for the "VERIFY DISK OK" line instead, since the test only
// asks that the line be in the output. They look in CopyVer, where the files read back from the
// disk end up.
INSTANTIATE_TEST_SUITE_P(
    Operations, FolderTree,
    ::testing::Values(TreeCase{"ReadOn", true, 'A', "", kRead, "CopyTemp", 'C', kTree, "Reading ... a:\\", 3,
                               "progress 102:1014 range 0 3"},
                      TreeCase{"ReadOff", false, 'A', "", kRead, "CopyTemp", 'C', kTopFiles, "Reading ... a:\\", 1,
                               "progress 102:1014 range 0 1"},
                      TreeCase{"WriteOn", true, 'C', "CopyTemp/", kWrite, "", 'A', kTree, "Writing ... C:\\CopyTemp\\",
                               3, "progress 102:1014 range 0 3"},
                      TreeCase{"WriteOff", false, 'C', "CopyTemp/", kWrite, "", 'A', kTopFiles,
                               "Writing ... C:\\CopyTemp\\", 1, "progress 102:1014 range 0 1"},
                      TreeCase{"VerifyOn", true, 'C', "CopyTemp/", kWriteAndVerify, "CopyVer", 'C', kTree,
                               "Verifying ... a:\\", 3, "list 102:1024 add \"VERIFY DISK OK\""},
                      TreeCase{"VerifyOff", false, 'C', "CopyTemp/", kWriteAndVerify, "CopyVer", 'C', kTopFiles,
                               "Verifying ... a:\\", 1, "list 102:1024 add \"VERIFY DISK OK\""},
                      TreeCase{"DropOn", true, 'Z', "DROP/", "drop 1024 \"{Z}/DROP\"\n", "CopyTemp/DROP", 'C', kTree,
                               "Reading ... Z:", 3, nullptr}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(FolderTree, ReadWithTheSettingOffSaysOnceHowManySubFoldersItLeftOut) {
    scenario::Drives drives;
    WriteTree(drives, 'A', "");
    const auto result = drives.run(kRead + std::string("click 1\n"));
    // The whole log is compared, so the notice can appear only once and nothing else may be said.
    // It counts the top folders DOCS and EMPTY; ONE and TWO, which lie deeper, are not added.
    EXPECT_EQ(LogOf(result),
              scenario::QuotedLines({"Reading ... a:\\README.TXT",
                                     "Not read: 2 sub-folders (Include sub-folders is off)", "End Of Reading", ""}));
}

TEST(FolderTree, DroppedFolderWithTheSettingOffGivesTheReadErrorLine) {
    scenario::Drives drives;
    WriteTree(drives, 'Z', "DROP/");
    const auto result = drives.run("drop 1024 \"" + drives.folder('Z') + "/DROP\"\nclick 1\n");
    // The odd spelling in the error line is the text the program writes, so it has to be matched
    // letter for letter.
    EXPECT_TRUE(scenario::HasConsecutiveLines(result, {"list 102:1024 add \"Reading ... Z:\\\\DROP\"",
                                                       "list 102:1024 add \"Z:\\\\DROP  *** ERRROR READING***\""}));
    // This holds whether CopyTemp was left empty or was never made, as TreeOf gives an empty list
    // for both.
    EXPECT_EQ(TreeOf(drives.folder('C') + "/CopyTemp"), std::vector<std::string>{});
}

// ---- folder times ----

void SetTime(const std::string& path, time_t seconds) {
    // The first entry is the access time and the second the last-write time; only the second is
    // read back by TimeOf.
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A folder that is not there gives -1, which equals none of the times set, so a missing copy fails
// the comparison.
time_t TimeOf(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_mtime : -1;
}

class FolderTimes : public ::testing::TestWithParam<const char*> {};

// Each folder of the copy has its master's last-write time, though files went into it after.
TEST_P(FolderTimes, FollowTheirContents) {
    // The parameter is a C string, so it is made a std::string to compare its text and not its
    // address.
    const bool reading = std::string(GetParam()) == kRead;
    scenario::Drives drives;
    const std::string source = reading ? drives.folder('A') : drives.folder('C') + "/CopyTemp";
    const std::string copy = reading ? drives.folder('C') + "/CopyTemp" : drives.folder('A');
    WriteTree(drives, reading ? 'A' : 'C', reading ? "" : "CopyTemp/");
    const std::vector<std::pair<std::string, time_t>> folders = {
        {"DOCS", 1000000000}, {"DOCS/ONE", 1100000000}, {"DOCS/ONE/TWO", 1200000000}, {"EMPTY", 1300000000}};
    // The times are set after the tree is complete, because making an entry in a folder changes
    // that folder's last-write time. Each folder has a time of its own, so one that got its
    // parent's or child's time is noticed.
    for (const auto& [folder, seconds] : folders) SetTime(source + "/" + folder, seconds);
    const auto result = drives.run(std::string(GetParam()) + "click 1\n", {kSubfolders});
    EXPECT_EQ(result.status, 0) << result.errors;
    for (const auto& [folder, seconds] : folders) EXPECT_EQ(TimeOf(copy + "/" + folder), seconds) << folder;
}

INSTANTIATE_TEST_SUITE_P(Operations, FolderTimes, ::testing::Values(kRead, kWrite));

// ---- limits: the DOS path limit, links, what cannot be made ----

struct LimitCase {
    const char* name;
    bool reading;
    int length;  // of the destination's whole DOS path
    bool copied;
};

class PathLimit : public ::testing::TestWithParam<LimitCase> {};

// C:\CopyTemp\ + 100 + \ + 100 + \ + the name; written to a:\ + a 20-character folder + \ + the same.
TEST_P(PathLimit, APathTooLongForTheTargetFailsWithTheErrorLineAndIsNeverCut) {
    // The name is sized so that the destination path comes to exactly c.length characters. 259 is
    // the longest that fits MAX_PATH (260) with its terminator, so the cases sit on both sides of
    // that edge.
    const LimitCase& c = GetParam();
    scenario::Drives drives;
    const std::string folders = std::string(100, 'D') + "/" + std::string(100, 'E') + "/";
    const std::string targetFolder = std::string(20, 'T');
    // "C:\CopyTemp\" has 12 characters; "a:\" has 3, and the folder of 20 with its backslash 21.
    // The two long folders take 202 with their separators and ".TXT" takes 4. Reading at 259 thus
    // leaves 259 - 12 - 202 - 4 = 41 letters N, and 12 + 202 + 45 is 259 again.
    const int prefix = c.reading ? 12 : 3 + 21;
    const std::string name = std::string(static_cast<std::size_t>(c.length - prefix - 202 - 4), 'N') + ".TXT";
    const std::string relative = folders + name;
    std::string dosRelative = relative;
    std::replace(dosRelative.begin(), dosRelative.end(), '/', '\\');
    drives.makeFolder('A', targetFolder);
    // The source path stays below the limit in every case: for a write of 260 it is 12 + 202 + 34
    // = 248 characters. Only the destination can be what is too long.
    drives.write(c.reading ? 'A' : 'C', (c.reading ? "" : "CopyTemp/") + relative, "data");
    const std::string script = c.reading ? "click 1027\n" : "type 1000 \"a:\\\\" + targetFolder + "\"\nclick 1019\n";
    const auto result = drives.run(script + "click 1\n", {kSubfolders});
    EXPECT_EQ(result.status, 0) << result.errors;
    const std::string copyFolder =
        c.reading ? drives.folder('C') + "/CopyTemp/" : drives.folder('A') + "/" + targetFolder + "/";
    EXPECT_EQ(fs::exists(copyFolder + relative), c.copied) << "path of " << c.length << " characters";
    // The deepest folder is listed as well, since a file stored under a shortened name would pass
    // the check for the full name alone.
    EXPECT_EQ(TreeOf(copyFolder + folders).size(), c.copied ? 1u : 0u) << "expected nothing cut or renamed";
    // A read names only the source file, while a write names the source and the folder it was
    // going to. The first 202 characters of the relative path are that folder's part: 100 + 1 +
    // 100 + 1, with the last backslash.
    const std::string errorLine = c.reading ? Quoted("a:\\" + dosRelative + "  *** ERRROR READING***")
                                            : Quoted("C:\\CopyTemp\\" + dosRelative + " to a:\\" + targetFolder + "\\" +
                                                     dosRelative.substr(0, 202) + "  *** ERROR WRITING ***");
    const auto log = LogOf(result);
    EXPECT_EQ(std::count(log.begin(), log.end(), errorLine), c.copied ? 0 : 1) << result.transcript;
}

INSTANTIATE_TEST_SUITE_P(Lengths, PathLimit,
                         ::testing::Values(LimitCase{"ReadAtTheLimit", true, 259, true},
                                           LimitCase{"ReadOneTooLong", true, 260, false},
                                           LimitCase{"WriteAtTheLimit", false, 259, true},
                                           LimitCase{"WriteOneTooLong", false, 260, false}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(FolderTree, ALinkToAFolderIsNotFollowed) {
    scenario::Drives drives;
    drives.write('A', "README.TXT", "r");
    drives.write('B', "OUTSIDE/SECRET.TXT", "s");
    fs::create_directory_symlink(drives.folder('B') + "/OUTSIDE", drives.folder('A') + "/LINK");
    const auto result = drives.run(kRead + std::string("click 1\n"), {kSubfolders});
    EXPECT_EQ(result.status, 0) << result.errors;
    // The link is neither followed nor copied as a link: only the file beside it arrives, and the
    // link gets an error line of its own.
    EXPECT_EQ(TreeOf(drives.folder('C') + "/CopyTemp"), std::vector<std::string>{"README.TXT"});
    EXPECT_TRUE(HasLinesInOrder(result, {"list 102:1024 add \"a:\\\\LINK  *** ERRROR READING***\""}))
        << result.transcript;
    EXPECT_TRUE(scenario::HasNoLineContaining(result, "SECRET"));
}

// A tmpfs this test mounts on a folder of its own, unmounted however the test ends.
class ScopedTmpfs {
public:
    // A failed mount does not throw. It is kept as a state with its reason, so the test can skip
    // itself where mounting is not permitted.
    explicit ScopedTmpfs(const std::string& point) : point_(point) {
        mounted_ = mount("tandrel-tree", point_.c_str(), "tmpfs", 0, "size=1m") == 0;
        // errno is turned into text at once, before another call can change it.
        if (!mounted_) error_ = std::strerror(errno);
    }
    ~ScopedTmpfs() {
        // A plain unmount fails while something still uses the mount. Detaching then takes it out
        // of the tree at once and lets the kernel finish when the last user is gone.
        if (mounted_ && umount(point_.c_str()) != 0) umount2(point_.c_str(), MNT_DETACH);
    }
    // A copy would unmount the same point a second time.
    ScopedTmpfs(const ScopedTmpfs&) = delete;
    ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;
    bool mounted() const { return mounted_; }
    const std::string& error() const { return error_; }

private:
    std::string point_;
    bool mounted_ = false;
    std::string error_;
};

TEST(FolderTree, AReadNeverEntersAFileSystemMountedInsideTheDisk) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    scenario::Drives drives;
    drives.write('A', "README.TXT", "r");
    drives.makeFolder('A', "MOUNTED");
    // Declared after the drives, so it is destroyed before them, and the mount is gone by the time
    // their own destructor runs. That order also holds when the test skips or stops early.
    ScopedTmpfs tmpfs(drives.folder('A') + "/MOUNTED");
    if (!tmpfs.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << tmpfs.error();
    // Written after the mount, so the file lies on the tmpfs and not in the folder beneath it.
    drives.write('A', "MOUNTED/INSIDE.TXT", "other file system");
    const auto result = drives.run(kRead + std::string("click 1\n"), {kSubfolders});
    EXPECT_EQ(result.status, 0) << result.errors;
    // The mount point itself still arrives, as an empty folder; what must stay out is its
    // contents.
    EXPECT_EQ(TreeOf(drives.folder('C') + "/CopyTemp"), (std::vector<std::string>{"MOUNTED/", "README.TXT"}));
    EXPECT_TRUE(scenario::HasNoLineContaining(result, "INSIDE"));
}

// A link on the disk where a folder of the tree belongs leads elsewhere: nothing goes through it.
TEST(FolderTree, AWriteNeverFollowsALinkOnTheDiskWhereAFolderBelongs) {
    scenario::Drives drives;
    WriteTree(drives, 'C', "CopyTemp/");
    drives.makeFolder('B', "ELSEWHERE");
    fs::create_directory_symlink(drives.folder('B') + "/ELSEWHERE", drives.folder('A') + "/DOCS");
    const auto result = drives.run(kWrite + std::string("click 1\n"), {kSubfolders});
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(TreeOf(drives.folder('B') + "/ELSEWHERE"), std::vector<std::string>{}) << result.transcript;
    // The folder gets an error line first, and the file below it then gets its own. The target is
    // shown as the folder being written into, so making DOCS reads "to a:\" and writing A.TXT
    // reads "to a:\DOCS\".
    EXPECT_TRUE(HasLinesInOrder(
        result, {"list 102:1024 add " + Quoted("C:\\CopyTemp\\DOCS\\ to a:\\  *** ERROR WRITING ***"),
                 "list 102:1024 add " + Quoted("C:\\CopyTemp\\DOCS\\A.TXT to a:\\DOCS\\  *** ERROR WRITING ***")}))
        << result.transcript;
    // The file's text is the path it was laid out under on C:, so this shows that the copy came
    // from the tree.
    EXPECT_EQ(drives.read('A', "README.TXT"), "CopyTemp/README.TXT") << "expected the rest of the tree written";
}

TEST(FolderTree, ADroppedFolderNeverGoesThroughALinkOfItsNameInTheTemporaryFolder) {
    scenario::Drives drives;
    WriteTree(drives, 'Z', "DROP/");
    drives.makeFolder('B', "ELSEWHERE");
    drives.makeFolder('C', "CopyTemp");
    // The link has the name the dropped folder would get in CopyTemp. Following it would put the
    // tree on B:, so the drop must fail as a whole with one line for the folder.
    fs::create_directory_symlink(drives.folder('B') + "/ELSEWHERE", drives.folder('C') + "/CopyTemp/DROP");
    const auto result = drives.run("drop 1024 \"" + drives.folder('Z') + "/DROP\"\nclick 1\n", {kSubfolders});
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(TreeOf(drives.folder('B') + "/ELSEWHERE"), std::vector<std::string>{}) << result.transcript;
    EXPECT_TRUE(HasLinesInOrder(result, {"list 102:1024 add " + Quoted("Z:\\DROP  *** ERRROR READING***")}))
        << result.transcript;
}

// The kind of obstacle decides how it is set up: a folder is made, while both kinds of file are
// written and the read-only one is locked afterwards.
enum class Blocker { File, Folder, ReadOnlyFile };

struct DefectCase {
    const char* name;
    const char* path;  // what stands on the disk in the way
    Blocker blocker;
    std::vector<std::string> writeErrors;
    const char* defect;  // the verification's line before "  *** DISK IS DEFECT ***"
};

class VerifyTree : public ::testing::TestWithParam<DefectCase> {};

// Something on the disk keeps a folder or file of the tree from being written: the write says
// so, and the verification that follows fails the disk on it, deep in the tree too.
TEST_P(VerifyTree, FailsTheDiskOnAFolderOrFileThatIsNotItsMasters) {
    const DefectCase& c = GetParam();
    scenario::Drives drives;
    WriteTree(drives, 'C', "CopyTemp/");
    if (c.blocker == Blocker::Folder) {
        drives.makeFolder('A', c.path);
    } else {
        drives.write('A', c.path, "in the way");
        // The text has to be in the file before it is made read-only. As that text is not the
        // master's, the verification finds a difference and not a missing file.
        if (c.blocker == Blocker::ReadOnlyFile) drives.makeReadOnly('A', c.path);
    }
    const auto result = drives.run(kWriteAndVerify + std::string("click 1\n"), {kSubfolders});
    EXPECT_EQ(result.status, 0) << result.errors;
    for (const auto& line : c.writeErrors)
        EXPECT_TRUE(HasLinesInOrder(result, {"list 102:1024 add " + Quoted(line)})) << line;
    // The line naming the entry at fault must come before the verdict on the disk.
    EXPECT_TRUE(HasLinesInOrder(
        result, {"list 102:1024 add " + Quoted(c.defect), "list 102:1024 add \"  *** DISK IS DEFECT ***\""}))
        << result.transcript;
    EXPECT_TRUE(scenario::HasNoLineContaining(result, "VERIFY DISK OK"));
}

// A file named DOCS stops the folder and both files below it, giving three write errors, yet the
// verification is expected to name the folder. An entry of the wrong kind counts as missing even
// though its name is there: a folder called README.TXT gives "MISSING ON DISK". An old file that
// could not be replaced is reported as differing.
INSTANTIATE_TEST_SUITE_P(
    Blockers, VerifyTree,
    ::testing::Values(
        DefectCase{"FileWhereAFolderBelongs",
                   "DOCS",
                   Blocker::File,
                   {"C:\\CopyTemp\\DOCS\\ to a:\\  *** ERROR WRITING ***",
                    "C:\\CopyTemp\\DOCS\\A.TXT to a:\\DOCS\\  *** ERROR WRITING ***",
                    "C:\\CopyTemp\\DOCS\\ONE\\TWO\\THREE.TXT to a:\\DOCS\\ONE\\TWO\\  *** ERROR WRITING ***"},
                   "a:\\DOCS\\  *** MISSING ON DISK ***"},
        DefectCase{"FolderWhereAFileBelongs",
                   "README.TXT",
                   Blocker::Folder,
                   {"C:\\CopyTemp\\README.TXT to a:\\  *** ERROR WRITING ***"},
                   "a:\\README.TXT  *** MISSING ON DISK ***"},
        DefectCase{"OldReadOnlyFileThreeDeep",
                   "DOCS/ONE/TWO/THREE.TXT",
                   Blocker::ReadOnlyFile,
                   {"C:\\CopyTemp\\DOCS\\ONE\\TWO\\THREE.TXT to a:\\DOCS\\ONE\\TWO\\  *** ERROR WRITING ***"},
                   "a:\\DOCS\\ONE\\TWO\\THREE.TXT  *** DIFFERS FROM C:\\CopyTemp ***"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// ---- a session ----

TEST(FolderTree, ASeekingSessionWritesTheTreeOntoEachOfThreeDisks) {
    // D:, E: and F: are never written to by their own letters. Their host folders play the three
    // disks, put into drive A: one after the other.
    scenario::Drives drives;
    WriteTree(drives, 'C', "CopyTemp/");
    for (char disk : {'D', 'E', 'F'}) drives.makeFolder(disk, "");
    // The drive is emptied before the session starts, so the first disk is met by the same wait as
    // the later ones. Verification (1044) is turned on as well, which is what gives each disk its
    // "VERIFY DISK OK" line.
    std::string script = "eject A\nclick 1048\nclick 1044\nclick 1042\nwait 1500\n";
    for (char disk : {'D', 'E', 'F'}) {
        script += "insert A \"" + drives.folder(disk) + "\"\nwait 1500\n";
        // The pause before ejecting leaves time to write and verify the disk, and the one after it
        // lets the program see the drive empty before the next disk goes in. Shortening either
        // could make a disk incomplete or two disks look like one.
        script += "wait 1000\neject A\nwait 1000\n";
    }
    script += "click 133:1046\nwait 1500\nclick 1\n";
    const auto result = drives.run(script, {kSubfolders});
    EXPECT_EQ(result.status, 0) << result.errors;
    // Each disk began as an empty folder, so an exact match shows that the whole tree was written
    // to every one and nothing besides.
    for (char disk : {'D', 'E', 'F'}) EXPECT_EQ(TreeOf(drives.folder(disk)), kTree) << "disk " << disk;
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "list 102:1024 add \"VERIFY DISK OK\""), 3);
    EXPECT_TRUE(HasLinesInOrder(result, {"progress 102:1014 range 0 3"}))
        << "expected the files of the whole tree counted";
    EXPECT_TRUE(scenario::HasNoLineContaining(result, "***"));
}

}  // namespace
