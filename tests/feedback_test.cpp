// Operation feedback through the real program: the tones of each operation and the "Beep"
// option, and how a cancel request meets the counting.
#include "tests/scenario.h"
#include "tests/scenario_log.h"
#include "tests/script_builder.h"

#include <filesystem>

namespace {

using namespace scenario::scripting;

using scenario::HasLinesInOrder;

struct ToneCase {
    const char* name;
    const char* script;  // runs after the drives are filled; the window's defaults hold
    std::vector<std::string> tones;
};

// A: and C:\CopyTemp each hold README.TXT and a link to nothing, a file that cannot be read.
void FillDrives(scenario::Drives& drives) {
    for (const std::string folder : {"A", "C/CopyTemp"}) {
        const char drive = folder[0];
        const std::string sub = folder.size() > 1 ? folder.substr(2) + "/" : "";
        drives.write(drive, sub + "README.TXT", "hi");
        std::filesystem::create_symlink(drives.root() + "/nowhere", drives.folder(drive) + "/" + sub + "BROKEN.LNK");
    }
}

std::vector<std::string> TonesOf(const scenario::Result& result) {
    std::vector<std::string> tones;
    for (const auto& line : result.lines) {
        if (line.rfind("beep ", 0) == 0) tones.push_back(line);
    }
    return tones;
}

class Tones : public ::testing::TestWithParam<ToneCase> {};

TEST_P(Tones, SoundInOrderWithBeepTicked) {
    scenario::Drives drives;
    FillDrives(drives);
    const auto result = drives.run(std::string(GetParam().script) + "click 1\n");
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(TonesOf(result), GetParam().tones) << result.transcript;
}

TEST_P(Tones, StaySilentWithBeepUnticked) {
    scenario::Drives drives;
    FillDrives(drives);
    const auto result = drives.run("click 1043\n" + std::string(GetParam().script) + "click 1\n");
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_TRUE(HasLinesInOrder(result, {"list 102:1024 add \"\"", "exit 0"}));
    EXPECT_EQ(TonesOf(result), std::vector<std::string>{}) << result.transcript;
}

INSTANTIATE_TEST_SUITE_P(
    Operations, Tones,
    ::testing::Values(ToneCase{"ReadEnd", "type 1000 \"b:\\\\\"\nclick 1027\n", {"beep 880 100"}},
                      ToneCase{"ReadErrorThenReadEnd", "click 1027\n", {"beep 50 300", "beep 880 100"}},
                      ToneCase{"WriteErrorThenWriteEnd", "click 1019\n", {"beep 50 300", "beep 440 100"}},
                      ToneCase{"VerifyFailure",
                               "click 1044\nclick 1019\n",
                               {"beep 50 300", "beep 440 100", "beep 50 300", "beep 40 300"}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A read of an empty disk polls nothing, so the request waits for the next operation.
TEST(Feedback, CancelRequestSurvivesAReadThatPollsNothing) {
    scenario::Drives drives;
    scenario::WriteFiles(drives, 'A', {"ONE.TXT", "TWO.TXT"});
    const auto result = drives.run(Script()
                                       .type(kDiskPath, "b:")
                                       .click(kCancel)
                                       .click(kCopyFromDisk)
                                       .type(kDiskPath, "a:")
                                       .click(kCopyFromDisk)
                                       .quit());
    EXPECT_TRUE(HasLinesInOrder(result, {"progress 102:1014 range 0 0", "list 102:1024 add \"End Of Reading\"",
                                         "progress 102:1014 range 0 1", "list 102:1024 add \"End Of Reading\""}));
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "list 102:1024 add \"Reading ... a:"), 2);
}

// The counting drains the queue once per item; a cancel clicked at its second poll ends the
// count at two, and the read still handles all three files.
TEST(Feedback, CancelDuringCountingShortensTheRangeOnly) {
    scenario::Drives drives;
    scenario::WriteFiles(drives, 'A', {"ONE.TXT", "TWO.TXT", "THREE.TXT"});
    const auto result = drives.run(Script().pump(2).click(kCancel).click(kCopyFromDisk).quit());
    EXPECT_TRUE(HasLinesInOrder(result, {"progress 102:1014 range 0 2", "progress 102:1014 range 0 3", "exit 0"}));
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "list 102:1024 add \"Reading ... a:"), 3);
    EXPECT_EQ(drives.list('C', "CopyTemp").size(), 3u);
}

}  // namespace
