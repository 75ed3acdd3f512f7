// Start, the profile value and Quit, through the real program.
#include "tests/scenario.h"

namespace {

TEST(Startup, OpensWithDefaultsWritesTheProfileAndQuits) {
    scenario::Drives drives;
    const auto result = drives.run("dump\nclick 1\n");
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_TRUE(scenario::HasLinesInOrder(result, {
        "open 102 \"Tandrel\"",
        "  control 102:1000 edit \"a:\\\\\" visible=1 enabled=1",
        "  control 102:1040 edit \"C:\\\\CopyTemp\" visible=1 enabled=0",
        "  control 102:1043 checkbox \"Beep\" visible=1 enabled=1 check=1",
        "  control 102:1044 checkbox \"Verify (slow)\" visible=1 enabled=1 check=0",
        "  control 102:1050 edit \"0\" visible=1 enabled=1",
        "exit 0",
    }));
    EXPECT_EQ(drives.read('C', "WINDOWS/tandrel.INI"), "[Settings ]\r\nQuitNormal=0\r\n");
}

}  // namespace
