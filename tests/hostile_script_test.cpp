// Hostile script lines through the real program: each gets one clear line, never a crash,
// a hang or a cut value.
#include <algorithm>

#include "tests/scenario.h"

namespace {

bool hasControlBytes(const std::string& line) {
    return std::any_of(line.begin(), line.end(), [](unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7f; });
}

TEST(HostileScript, ARefusedLineIsOneLineWithItsControlBytesInHexForm) {
    scenario::Drives drives;
    const auto result = drives.run("click 1\x1b[2J\ndrop 1024 \"/no\\n\\x1b[2J\"\nclick 1\n");
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_TRUE(scenario::HasLinesInOrder(result, {
        "refused click 1\\x1B[2J: '1\\x1B[2J' names no control",
        "refused drop 1024 \"/no\\n\\x1b[2J\": no drive holds /no\\x0A\\x1B[2J",
        "exit 0",
    }));
    for (const std::string& line : result.lines) EXPECT_FALSE(hasControlBytes(line)) << "a transcript line carries a control byte: " << line;
}

// Two waits bring the virtual clock to its end; the session's timer would next be due past it.
TEST(HostileScript, WaitsToTheClocksEndLeaveATimerThatNeverTicksAndNoHang) {
    scenario::Drives drives;
    const auto result = drives.run("wait 9223372036854775807\nwait 9223372036854775807\neject A\nclick 1048\nclick 1042\ndump\n");
    EXPECT_EQ(result.status, 3) << "expected the script to end while the session waits, got status " << result.status
                                << "\n" << result.errors;
    EXPECT_TRUE(scenario::HasLinesInOrder(result, {"timer set 2 1500", "dump-begin", "script-ended"}));
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "timer tick"), 0) << result.transcript;
}

}  // namespace
