// The main window's own handling: About, the cancel request, Enter as Quit and the trimmed
// disk path, through the real program.
#include "tests/scenario.h"
#include "tests/scenario_log.h"

namespace {

using scenario::HasLinesInOrder;

// The parameter is the script line that closes the About box.
class AboutBox : public ::testing::TestWithParam<const char*> {};

// The first dump is taken while the box is open and must show the main window disabled; the
// second, after closing, must show it enabled again. The click between them goes to the main
// window and has to be refused.
TEST_P(AboutBox, OpensFromTheSystemMenuAndHoldsTheMainWindowUntilClosed) {
    scenario::Drives drives;
    const auto result =
        drives.run("sysmenu 102 16\ndump\nclick 102:1027\n" + std::string(GetParam()) + "\ndump\nclick 1\n");
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_TRUE(HasLinesInOrder(result, {
                                            "open 100 \"About Tandrel\"",
                                            "window 102 \"Tandrel\" visible=1 enabled=0",
                                            "  control 100:-1 static \"Tandrel Version 1.0.0.3\" visible=1 enabled=1",
                                            "  control 100:1 button \"OK\" visible=1 enabled=1",
                                            "refused click 102:1027: its window is disabled",
                                            "destroy 100",
                                            "window 102 \"Tandrel\" visible=1 enabled=1",
                                            "exit 0",
                                        }));
    // Control 1027 starts a read, so a line with "Reading" would mean that the refused click had
    // worked after all.
    EXPECT_TRUE(scenario::HasNoLineContaining(result, "Reading"));
}

INSTANTIATE_TEST_SUITE_P(Closing, AboutBox, ::testing::Values("click 1", "key Enter", "key Escape", "close 100"));

// Each parameter is one way to ask for cancel while nothing is running.
class CancelWhileIdle : public ::testing::TestWithParam<const char*> {};

// The request stays pending: the next read's count consumes it (range 1) and reads every file.
TEST_P(CancelWhileIdle, LeavesTheWindowOpenAndTheNextCountConsumesIt) {
    scenario::Drives drives;
    scenario::WriteFiles(drives, 'A', {"ONE.TXT", "TWO.TXT", "THREE.TXT"});
    // The dump right after the request shows the window still open. Only then does click 1027
    // start a read, and click 1 quits.
    const auto result = drives.run(std::string(GetParam()) + "\ndump\nclick 1027\nclick 1\n");
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_TRUE(HasLinesInOrder(result, {"window 102 \"Tandrel\" visible=1 enabled=1", "progress 102:1014 range 0 1",
                                         "list 102:1024 add \"End Of Reading\"", "destroy 102", "exit 0"}));
    // One line for each of the three files shows that the pending request did not cut the read
    // short.
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "list 102:1024 add \"Reading ... "), 3);
    // A single destroy belongs to the final click 1; the cancel request must not add one.
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "destroy 102"), 1);
}

INSTANTIATE_TEST_SUITE_P(Inputs, CancelWhileIdle,
                         ::testing::Values("click 2", "key Escape", "close 102", "sysmenu 102 61536"));

// quits tells whether Enter should end the program with the given control focused.
struct EnterCase {
    const char* name;
    const char* focusing;  // the line that puts the focus somewhere
    bool quits;
};

class EnterKey : public ::testing::TestWithParam<EnterCase> {};

// The window has no default push button: Enter is Quit unless a push button holds the focus.
TEST_P(EnterKey, QuitsUnlessAPushButtonHasTheFocus) {
    scenario::Drives drives;
    const auto result = drives.run(std::string(GetParam().focusing) + "\nkey Enter\ndump\nclick 1\n");
    EXPECT_EQ(result.status, 0) << result.errors;
    // If Enter quits, the program is gone before the dump line, so no dump appears. Otherwise
    // there is one dump, and the "End Of Copy" line shows that Enter pressed the focused button
    // instead.
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "dump-begin"), GetParam().quits ? 0 : 1) << result.transcript;
    EXPECT_EQ(scenario::CountLinesStartingWith(result, "list 102:1024 add \"End Of Copy\""), GetParam().quits ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Focus, EnterKey,
                         ::testing::Values(EnterCase{"DiskPathField", "type 1000 \"b:\\\\\"", true},
                                           EnterCase{"CheckBox", "click 1043", true},
                                           EnterCase{"CopyToDiskButton", "key Tab", false}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// typed goes into the path field before a read, and shown is what the field must hold afterwards.
struct TrimCase {
    const char* typed;
    const char* shown;
};

class DiskPathAfterReading : public ::testing::TestWithParam<TrimCase> {};

TEST_P(DiskPathAfterReading, LosesOneLeadingAndOneTrailingSeparator) {
    scenario::Drives drives;
    // The path is typed first and dumped only after the read, because it is the read that trims
    // the field.
    const auto result = drives.run("type 1000 " + scenario::Quoted(GetParam().typed) + "\nclick 1027\ndump\nclick 1\n");
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_TRUE(HasLinesInOrder(
        result, {"list 102:1024 add \"End Of Reading\"",
                 "  control 102:1000 edit " + scenario::Quoted(GetParam().shown) + " visible=1 enabled=1"}));
}

INSTANTIATE_TEST_SUITE_P(Paths, DiskPathAfterReading,
                         ::testing::Values(TrimCase{"a:\\", "a:"}, TrimCase{"a:", "a:"}, TrimCase{"\\", ""},
                                           TrimCase{"\\\\srv\\x\\", "\\srv\\x"}, TrimCase{"a:\\sub\\\\", "a:\\sub\\"}));

}  // namespace

namespace {

// keys may hold several script lines, as in the Tab and Enter case.
struct MnemonicCase {
    const char* keys;  // what the person pressed in the Yes/No box
    bool deletes;
};

class BoxMnemonic : public ::testing::TestWithParam<MnemonicCase> {};

// The box's buttons are &Yes and &No: their letters press them, with Alt or without.
TEST_P(BoxMnemonic, PressesTheButtonOfItsLetter) {
    scenario::Drives drives;
    drives.write('A', "ONE.TXT", "one");
    // The right click opens the list's menu, the menu line picks the delete command for drive A,
    // and the keys then answer the Yes/No box.
    const auto result =
        drives.run("rclick 1024\nmenu \"Delete Disk/A:\\\\\"\n" + std::string(GetParam().keys) + "\nclick 1\n");
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_TRUE(scenario::HasNoLineContaining(result, "refused")) << result.transcript;
    // Whether the file is still on the drive decides the result, not just that the box closed.
    EXPECT_EQ(drives.exists('A', "ONE.TXT"), !GetParam().deletes) << result.transcript;
}

// Tab followed by Enter must keep the file, so Enter presses the button that Tab moved to and not
// Yes.
INSTANTIATE_TEST_SUITE_P(Keys, BoxMnemonic,
                         ::testing::Values(MnemonicCase{"key Y", true}, MnemonicCase{"key N", false},
                                           MnemonicCase{"key Y alt", true}, MnemonicCase{"key N alt", false},
                                           MnemonicCase{"key Tab\nkey Enter", false}));

// No Move, which the window manager does with the frame: Close, then "Include sub-folders" and
// About, each after its separator.
TEST(SystemMenu, OffersCloseIncludeSubfoldersAndAboutOnly) {
    scenario::Drives drives;
    // The menu is opened from the keyboard and closed without a choice, so click 1 still finds the
    // window open and can quit.
    const auto result = drives.run("key Space alt\nmenu none\nclick 1\n");
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_TRUE(HasLinesInOrder(result, {"menu \"Close\" \"Include sub-folders\" \"About Tandrel\"", "exit 0"}));
}

}  // namespace
