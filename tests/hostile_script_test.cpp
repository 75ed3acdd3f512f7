// Hostile script lines through the real program: each gets one clear line, never a crash,
// a hang or a cut value.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/scenario.h"

namespace {

bool hasControlBytes(const std::string& line) {
    return std::any_of(line.begin(), line.end(), [](unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7f; });
}

TEST(HostileScript, ARefusedLineIsOneLineWithItsControlBytesInHexForm) {
    scenario::Drives drives;
    const auto result = drives.run("click 1\x1b[2J\ndrop 1024 \"/no\\n\\x1b[2J\"\nclick 1\n");
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_TRUE(
        scenario::HasLinesInOrder(result, {
                                              "refused click 1\\x1B[2J: '1\\x1B[2J' names no control",
                                              "refused drop 1024 \"/no\\n\\x1b[2J\": no drive holds /no\\x0A\\x1B[2J",
                                              "exit 0",
                                          }));
    for (const std::string& line : result.lines)
        EXPECT_FALSE(hasControlBytes(line)) << "a transcript line carries a control byte: " << line;
}

// Two waits bring the virtual clock to its end; the session's timer would next be due past it.
TEST(HostileScript, WaitsToTheClocksEndLeaveATimerThatNeverTicksAndNoHang) {
    scenario::Drives drives;
    const auto result =
        drives.run("wait 9223372036854775807\nwait 9223372036854775807\neject A\nclick 1048\nclick 1042\ndump\n");
    EXPECT_EQ(result.status, 3) << "expected the script to end while the session waits, got status " << result.status
                                << "\n"
                                << result.errors;
    EXPECT_TRUE(scenario::HasLinesInOrder(result, {"timer set 2 1500", "dump-begin", "script-ended"}));
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "timer tick"), 0) << result.transcript;
}

// A NUL byte cuts a text at every host call, so a typed path or a host folder holding one would
// name a shorter path than the line says: a folder that holds the one meant. An empty folder
// would be the working folder. Each such line is refused whole; the emptying of drive A that
// follows then never reaches b:\keep, which only the cut text names.
struct NulLine {
    const char* name;
    const char* line;    // "@" stands for the scenario's root
    const char* reason;  // what the refusal says after the line
    // Whether the emptying follows. Not after a line that would map drive A to the working
    // folder of the tests: that one is judged by its refusal alone.
    bool thenEmpty;
};

class NulLines : public ::testing::TestWithParam<NulLine> {};

TEST_P(NulLines, AreRefusedWholeNeverCut) {
    scenario::Drives drives;
    drives.write('B', "keep/KEEP.TXT", "keep");
    drives.write('B', "keep/deeper/DEEP.TXT", "deep");
    drives.write('C', "CopyTemp/MASTER.TXT", "master");
    std::string line = GetParam().line;
    for (std::size_t at = line.find('@'); at != std::string::npos; at = line.find('@', at + 1))
        line.replace(at, 1, drives.root());
    const auto result =
        drives.run(line + (GetParam().thenEmpty ? "\nclick 1049\nclick 1019\nclick 1\n" : "\nclick 1\n"));
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_TRUE(scenario::HasLinesInOrder(result, {"refused " + line + ": " + GetParam().reason, "exit 0"}));
    EXPECT_EQ(std::count(result.lines.begin(), result.lines.end(), "insert A"), 0) << "expected drive A left as it was";
    EXPECT_EQ(drives.list('C', "CopyTemp"), std::vector<std::string>{"MASTER.TXT"}) << "expected nothing dropped";
    EXPECT_EQ(drives.read('B', "keep/KEEP.TXT"), "keep") << "expected b:\\keep kept: no line named it whole";
    EXPECT_EQ(drives.read('B', "keep/deeper/DEEP.TXT"), "deep");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, NulLines,
    ::testing::Values(
        NulLine{"TypedDiskPath", "type 1000 \"b:\\\\keep\\x00\\\\deeper\"", "a NUL byte cannot be typed", true},
        NulLine{"InsertedFolder", "insert A \"@/drive_b/keep\\x00/deeper\"", "the folder holds a NUL byte", true},
        NulLine{"InsertedEmptyFolder", "insert A \"\"", "the folder is missing", false},
        NulLine{"DroppedFile", "drop 1024 \"@/drive_b/keep/KEEP.TXT\\x00.bak\"", "the path holds a NUL byte", true}),
    [](const ::testing::TestParamInfo<NulLine>& testCase) { return std::string(testCase.param.name); });

// The configuration file is read as bytes: a folder with a NUL byte in it would map the drive to
// the folder before it.
TEST(HostileOptions, AConfigLineWithANulByteStopsTheStartWithOneLine) {
    scenario::Drives drives;
    std::filesystem::create_directories(drives.root() + "/config/tandrel");
    std::ofstream(drives.root() + "/config/tandrel/drives.conf") << std::string("Q=\0/elsewhere\n", 14);
    const auto result = drives.run("click 1\n");
    EXPECT_EQ(result.status, 2) << "expected the start refused, got " << result.status << "\n" << result.transcript;
    EXPECT_EQ(result.errors, "tandrel: " + drives.root() +
                                 "/config/tandrel/drives.conf:1: bad drive 'Q=\\x00/elsewhere': "
                                 "the folder holds a NUL byte (expected X=PATH, X=PATH,mountpoint or "
                                 "X=removable[,label=NAME][,minsize=SIZE][,maxsize=SIZE])\n");
}

}  // namespace
