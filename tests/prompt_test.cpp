// The prompt window of a seeking session: when it shows and hides, and its keys.
#include "tests/scenario.h"
#include "tests/script_builder.h"

namespace {

using namespace scenario::scripting;

// A seeking session started with no disk in A:.
Script startSeeking() { return Script().eject('A').click(kSeekNextDisk).click(kMultipleCopy); }

class Prompt : public ::testing::Test {
protected:
    // Gives the session one file to copy; the key tests inherit it too.
    void SetUp() override { drives.write('C', "CopyTemp/F1.TXT", "first"); }
    scenario::Drives drives;
};

TEST_F(Prompt, IsHiddenUntilASessionStartsAndThenShowsItsStatus) {
    const auto result = drives.run(
        Script().dump().then(startSeeking()).close(kPromptWindow).dump().click(kPromptCancel).wait(1500).quit());
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_TRUE(scenario::HasLinesInOrder(
        result, {"open 133 \"Tandrel\"", "open 102 \"Tandrel\"", "dump-begin",
                 "window 133 \"Tandrel\" visible=0 enabled=1", "dump-end", "text 133:1047 \"Starting session\"",
                 "show 133", "dump-begin", "window 133 \"Tandrel\" visible=1 enabled=1",
                 "  control 133:1047 static \"Starting session\" visible=1 enabled=1", "dump-end"}));
    // The close comes before the second dump, which still shows visible=1: the refused close left
    // the prompt as it was.
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "refused close 133"), 1)
        << "expected no close box on the prompt";
    // Ids 1 and 2 are the standard IDOK and IDCANCEL, which dialog keyboard handling uses for
    // Enter and Escape even though both buttons are hidden here. The Cancel that can be clicked is
    // 1046.
    EXPECT_TRUE(scenario::HasLinesInOrder(result, {"  control 133:1 button \"OK\" visible=0 enabled=1",
                                                   "  control 133:2 button \"Cancel\" visible=0 enabled=1",
                                                   "  control 133:1046 button \"Cancel\" visible=1 enabled=1"}));
}

TEST_F(Prompt, IsHiddenWhileADiskIsWritten) {
    drives.makeFolder('D', "");
    const auto result = drives.run(startSeeking()
                                       .insert('A', drives.folder('D'))
                                       .pump(3)
                                       .dump()
                                       .wait(1500)
                                       .click(kPromptCancel)
                                       .wait(1000)
                                       .quit());
    EXPECT_EQ(result.status, 0) << result.errors;
    // Backslashes are escaped twice, once by the output and once by C++: the path C:\CopyTemp is
    // printed as C:\\CopyTemp and so needs four in the literal.
    EXPECT_TRUE(scenario::HasLinesInOrder(
        result, {"timer tick 2", "hide 133", "list 102:1024 add \"Writing ... C:\\\\CopyTemp\\\\F1.TXT to a:\\\\\"",
                 "list 102:1024 add \"End Of Copy\"", "text 133:1047 \"Copying finished\"", "show 133"}));
    // Shows that the dump was taken between the hide and the show; the check above doesn't place
    // it.
    EXPECT_TRUE(scenario::HasLinesInOrder(
        result, {"hide 133", "dump-begin", "window 133 \"Tandrel\" visible=0 enabled=1", "dump-end", "show 133"}));
}

// A key pressed in the prompt while its Cancel button has the focus. Enter takes the hidden
// default OK: the window hides until the next tick shows it again. Escape is the cancel command.
// Either way the click on Cancel has already asked the run to stop.
struct PromptKey {
    const char* key;
    // The state between the key press and the next tick, not the final one: the prompt ends hidden
    // for both keys.
    bool visibleAfter;
};

class PromptKeys : public Prompt, public ::testing::WithParamInterface<PromptKey> {};

TEST_P(PromptKeys, HideOrKeepTheWindowUntilTheNextTick) {
    const PromptKey& param = GetParam();
    // The first wait brings the 1/20 tick. The second brings the 2/20 tick, which notices the
    // cancel, kills the timer and hides the prompt. The last wait spans six more periods of 1500
    // ms, in which a timer left running would raise the tick count above two.
    const auto result =
        drives.run(startSeeking().wait(1500).click(kPromptCancel).key(param.key).dump().wait(1500).wait(9000).quit());
    EXPECT_EQ(result.status, 0) << result.errors;
    const std::string window =
        std::string("window 133 \"Tandrel\" visible=") + (param.visibleAfter ? "1" : "0") + " enabled=1";
    EXPECT_TRUE(scenario::HasLinesInOrder(
        result, {"text 133:1047 \"Insert new disk (1/20)\"", "dump-begin", window, "dump-end", "timer tick 2",
                 "text 133:1047 \"Insert new disk (2/20)\"", "timer kill 2", "hide 133"}));
    // With Enter the prompt is shown at the start, hidden by the key, shown by the tick and hidden
    // at the stop, so two of each. With Escape only the start and the stop count.
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "show 133"), param.visibleAfter ? 1 : 2);
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "hide 133"), param.visibleAfter ? 1 : 2);
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "timer tick"), 2);
}

INSTANTIATE_TEST_SUITE_P(Keys, PromptKeys, ::testing::Values(PromptKey{"Enter", false}, PromptKey{"Escape", true}));

TEST_F(Prompt, NewSessionClearsAnEarlierCancel) {
    // The first session is cancelled before its only tick, which ends it. The second must then
    // count to 2/20 before its own cancel takes effect at 3/20; a cancel left over from the first
    // would have stopped it at its first tick.
    const auto result = drives.run(
        "eject A\nclick 1048\nclick 1042\nclick 133:1046\nwait 1500\nclick 1042\nwait 1500\nwait 1500\n"
        "click 133:1046\nwait 1500\nclick 1\n");
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_TRUE(scenario::HasLinesInOrder(
        result, {"timer tick 2", "timer kill 2", "hide 133", "text 133:1047 \"Starting session\"", "show 133",
                 "timer set 2 1500", "timer tick 2", "text 133:1047 \"Insert new disk (1/20)\"", "timer tick 2",
                 "text 133:1047 \"Insert new disk (2/20)\"", "timer tick 2", "text 133:1047 \"Insert new disk (3/20)\"",
                 "timer kill 2"}));
    // One tick from the first session and three from the second.
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "timer tick"), 4);
}

}  // namespace
