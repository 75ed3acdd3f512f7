// Start, the profile value and Quit, through the real program.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/scenario.h"
#include "tests/script_builder.h"

namespace {

using namespace scenario::scripting;

// The dump fixes the state before any input: Beep ticked, Verify not, the source path shown but
// disabled, and the disk count at 0.
TEST(Startup, OpensWithDefaultsWritesTheProfileAndQuits) {
    scenario::Drives drives;
    const auto result = drives.run(Script().dump().quit());
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_TRUE(scenario::HasLinesInOrder(
        result, {
                    "open 102 \"Tandrel\"",
                    "  control 102:1000 edit \"a:\\\\\" visible=1 enabled=1",
                    "  control 102:1040 edit \"C:\\\\CopyTemp\" visible=1 enabled=0",
                    "  control 102:1043 checkbox \"Beep\" visible=1 enabled=1 check=1",
                    "  control 102:1044 checkbox \"Verify (slow)\" visible=1 enabled=1 check=0",
                    "  control 102:1050 edit \"0\" visible=1 enabled=1",
                    "exit 0",
                }));
    // The whole file is compared, including the CRLF line ends and the blank before the bracket,
    // which is part of the section name.
    EXPECT_EQ(drives.read('C', "WINDOWS/tandrel.INI"), "[Settings ]\r\nQuitNormal=0\r\n");
}

}  // namespace

namespace {

// One starting state of the profile file. The name becomes the suffix of the test's name, so it
// may hold only letters and digits.
struct ProfileCase {
    const char* name;
    const char* before;  // nullptr: no profile file yet
    // Pieces of text that must survive, looked up as substrings; a piece may span several lines,
    // so it also fixes that a key still follows its section header.
    std::vector<std::string> keptLines;
};

class StartupProfile : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(StartupProfile, SetsQuitNormalToZeroAndKeepsTheRest) {
    scenario::Drives drives;
    // With a null pointer nothing is written, so the program meets a drive that has no profile
    // yet.
    if (GetParam().before != nullptr) drives.write('C', "WINDOWS/tandrel.INI", GetParam().before);
    const auto result = drives.run(Script().quit());
    EXPECT_EQ(result.status, 0) << result.errors;
    const std::string profile = drives.read('C', "WINDOWS/tandrel.INI");
    // A search and not a full comparison, since other sections and keys may surround the entry.
    // The key must stand directly under its header.
    EXPECT_NE(profile.find("[Settings ]\r\nQuitNormal=0\r\n"), std::string::npos)
        << "expected QuitNormal=0 under [Settings ], got:\n"
        << profile;
    // 1 and 7 are the old values used in the table. Looking for them catches a run that adds a new
    // line and leaves the old one in place.
    EXPECT_EQ(profile.find("QuitNormal=1"), std::string::npos) << "expected the old value gone, got:\n" << profile;
    EXPECT_EQ(profile.find("QuitNormal=7"), std::string::npos) << "expected the old value gone, got:\n" << profile;
    for (const auto& line : GetParam().keptLines) {
        EXPECT_NE(profile.find(line), std::string::npos) << "expected " << line << " kept, got:\n" << profile;
    }
}

// The last row puts a foreign section before the entry and another key after it, so a rewrite that
// drops either side fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartupProfile,
    ::testing::Values(ProfileCase{"NoFile", nullptr, {}}, ProfileCase{"OldOne", "[Settings ]\r\nQuitNormal=1\r\n", {}},
                      ProfileCase{"OldSevenAmongOthers",
                                  "[Other]\r\nKey=v\r\n[Settings ]\r\nQuitNormal=7\r\nKeep=yes\r\n",
                                  {"[Other]\r\nKey=v\r\n", "Keep=yes\r\n"}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The script runs out without pressing Quit, which gives status 3 instead of 0. The profile is the
// same as after a normal Quit.
TEST(Startup, QuitNormalStaysZeroWhenTheRunEndsWithoutQuit) {
    scenario::Drives drives;
    const auto result = drives.run(Script().dump());
    EXPECT_EQ(result.status, 3) << "expected the script-ended status 3, got " << result.status;
    EXPECT_EQ(drives.read('C', "WINDOWS/tandrel.INI"), "[Settings ]\r\nQuitNormal=0\r\n");
}

}  // namespace

namespace {

// A single script line of 10000 nested "pump 1 " prefixes, about 70000 characters, to show that
// such nesting ends in an ordinary one-line refusal. It is a namespace-level constant defined
// before the table because BadStart stores only the pointer from c_str().
const std::string kNestedPumps = [] {
    std::string line;
    for (int i = 0; i < 10000; ++i) line += "pump 1 ";
    return line + "click 1\n";
}();

// A start that must be refused: the script, extra command-line arguments, and a part of the
// expected message. The pointers are not owned, so the texts must outlive the tests.
struct BadStart {
    const char* name;
    const char* script;
    std::vector<std::string> arguments;
    const char* says;
};

class RefusedStart : public ::testing::TestWithParam<BadStart> {};

// Nothing opens: the one-line reason goes to standard error and the status is 2.
TEST_P(RefusedStart, SaysWhyInOneLineAndEndsWithStatusTwo) {
    scenario::Drives drives;
    const auto result = drives.run(GetParam().script, GetParam().arguments);
    EXPECT_EQ(result.status, 2);
    // Standard output must stay empty; the reason may appear only on standard error.
    EXPECT_TRUE(result.lines.empty()) << result.transcript;
    EXPECT_NE(result.errors.find(GetParam().says), std::string::npos)
        << "expected " << GetParam().says << ", got " << result.errors;
    // Exactly one newline means a single line, even when the rejected input itself contained one.
    EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
    // The last character is left out because it is the message's own newline; with an empty
    // message nothing is subtracted, which keeps the range valid. Taking unsigned char matters
    // where char is signed: a byte such as 0xC3 would otherwise be negative and count as below
    // 0x20.
    const bool controlBytes = std::any_of(result.errors.begin(), result.errors.end() - (result.errors.empty() ? 0 : 1),
                                          [](unsigned char c) { return c < 0x20 || c == 0x7f; });
    EXPECT_FALSE(controlBytes) << "expected control bytes written as \\xHH, got: " << result.errors;
    // A refused start must be decided before the profile is touched.
    EXPECT_FALSE(drives.exists('C', "WINDOWS/tandrel.INI"));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, RefusedStart,
    ::testing::Values(
        BadStart{"UnknownCommand", "click 1\nfrobnicate 3\n", {}, "script line 2: unknown command"},
        BadStart{"UnterminatedString", "type 1000 \"a:\n", {}, "script line 1: unterminated string"},
        BadStart{"MissingArgument", "dump\n\nselect 1024\n", {}, "script line 3: usage: select CONTROL INDEX"},
        BadStart{"DriveWithoutLetter", "click 1\n", {"--drive", "=/tmp"}, "bad drive"},
        BadStart{"DriveWithUnknownOption", "click 1\n", {"--drive", "D=/tmp,readonly"}, "D=/tmp,readonly"},
        BadStart{"UnknownOption", "click 1\n", {"--frobnicate"}, "unknown option --frobnicate"},
        BadStart{
            "TenThousandNestedPumps", kNestedPumps.c_str(), {}, "script line 1: pump carries out an input command"},
        BadStart{"IndexBeyondInt", "select 1024 4294967296\n", {}, "script line 1: usage: select CONTROL INDEX"},
        BadStart{"EscapeSequenceAsACommand", "\x1b[2J\x1b[31mred\n", {}, "unknown command '\\x1B[2J\\x1B[31mred'"},
        BadStart{"ControlByteInAnEscape", "type 1000 \"\\\x07\"\n", {}, "unknown escape \\\\x07"},
        BadStart{"NewlineInADriveFlag", "click 1\n", {"--drive", "D=/tmp/a\nb,readonly"}, "/tmp/a\\x0Ab,readonly"},
        BadStart{"UnknownOptionWithAnEscape", "click 1\n", {"--x\x1b[2J"}, "unknown option --x\\x1B[2J"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace

namespace {

// The arguments that select standard input as the script's source.
struct StandardInputCase {
    const char* name;
    std::vector<std::string> arguments;
};

class ScriptFromStandardInput : public ::testing::TestWithParam<StandardInputCase> {};

// Starts the process itself instead of using run(), so that the script arrives through standard
// input and not through a named file.
TEST_P(ScriptFromStandardInput, IsReadAndPlayed) {
    scenario::Drives drives;
    const std::string script = drives.root() + "/stdin-script.txt", out = drives.root() + "/stdin-out.txt";
    // The temporary stream is closed at the end of the statement, so the script is complete on
    // disk before the process opens it.
    std::ofstream(script) << "click 1\n";
    // The timeout command ends a run that hangs waiting for input after 60 seconds, so the test
    // fails and does not block the suite.
    std::vector<std::string> args = {"/usr/bin/timeout", "60", TANDREL_BINARY, "--headless"};
    args.insert(args.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    // The drive mappings must be passed by hand here; without them the program would use its
    // default drive folders.
    for (const auto& arg : drives.driveArguments()) args.push_back(arg);
    const int status = scenario::waitForExit(scenario::startProcess(args, drives.environment(), out, "", script));
    EXPECT_EQ(status, 0) << "expected the script's Quit to end the run, got status " << status;
    EXPECT_NE(scenario::slurp(out).find("exit 0"), std::string::npos) << scenario::slurp(out);
}

// A dash after --script and no --script at all must lead to the same result.
INSTANTIATE_TEST_SUITE_P(Cases, ScriptFromStandardInput,
                         ::testing::Values(StandardInputCase{"Dash", {"--script", "-"}},
                                           StandardInputCase{"NoScriptOption", {}}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace

namespace {

// The default drive folders are made at start; when they cannot be, the run says so and stops
// rather than running on drives that lead nowhere.
TEST(Startup, ADefaultDriveFolderThatCannotBeMadeStopsTheStartWithItsReason) {
    scenario::Drives drives;
    const std::string data = drives.root() + "/data";
    // The folder must go first, because a file cannot be created under a name that a folder holds.
    std::filesystem::remove_all(data);
    // A plain file in the folder's place makes creating anything below it fail for every user,
    // root included, which a permission bit would not do.
    std::ofstream(data) << "a file where the data folder should be\n";
    const std::string script = drives.root() + "/quit.txt", out = drives.root() + "/out.txt",
                      err = drives.root() + "/err.txt";
    std::ofstream(script) << "click 1\n";
    // No drive arguments are given, since the default folders are made only for drives that fall
    // back to them. The environment leads those defaults into the data path blocked above.
    const int status = scenario::waitForExit(scenario::startProcess(
        {"/usr/bin/timeout", "60", TANDREL_BINARY, "--headless", "--script", script}, drives.environment(), out, err));
    EXPECT_EQ(status, 2) << "expected the refused-start status, got " << status;
    const std::string errors = scenario::slurp(err);
    // The message must name the folder that could not be made, not just say that the start failed.
    EXPECT_NE(errors.find("cannot make the folder " + data + "/tandrel"), std::string::npos)
        << "expected the folder and the reason, got: " << errors;
    EXPECT_EQ(scenario::slurp(out).find("open 102"), std::string::npos) << "expected no window to open";
}

}  // namespace

namespace {

// --help and --version answer at once: no window, no drive touched, no profile written.
TEST(Startup, HelpNamesEveryOptionOnOneScreenAndExitsZero) {
    // The script would open the window and quit normally, so the missing profile at the end shows
    // that --help answers before any of that.
    scenario::Drives drives;
    const auto result = drives.run("click 1\n", {"--help"});
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_TRUE(result.errors.empty()) << "expected nothing on standard error, got " << result.errors;
    // Options are searched for together with their argument forms, so a change to a form in the
    // help text must be made here too.
    for (const char* option : {"--drive X=PATH[,mountpoint]", "--headless", "--script FILE", "--screenshot FILE.png",
                               "--subfolders", "--help", "--version"})
        EXPECT_NE(result.transcript.find(option), std::string::npos) << "expected " << option << " in the help, got:\n"
                                                                     << result.transcript;
    // 24 lines by 79 columns fits a classic 80 by 24 terminal without scrolling or wrapping.
    EXPECT_LE(result.lines.size(), 24u) << "expected the help to fit one screen of 24 lines, got "
                                        << result.lines.size();
    for (const auto& line : result.lines)
        EXPECT_LE(line.size(), 79u) << "expected lines within 79 columns, got: " << line;
    EXPECT_FALSE(drives.exists('C', "WINDOWS/tandrel.INI"));
}

TEST(Startup, VersionPrintsTheBuildsVersionAndExitsZero) {
    scenario::Drives drives;
    const auto result = drives.run("click 1\n", {"--version"});
    EXPECT_EQ(result.status, 0) << result.errors;
    // TANDREL_VERSION has to be a string literal macro, because it is joined to its neighbours at
    // compile time. The comparison is exact, so nothing else may be printed.
    EXPECT_EQ(result.transcript, "tandrel " TANDREL_VERSION "\n");
    EXPECT_FALSE(drives.exists('C', "WINDOWS/tandrel.INI"));
}

}  // namespace
