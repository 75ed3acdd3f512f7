// The dialog manager's keyboard interface: Tab walks the visible, enabled tab stops; Enter
// presses the focused push button, else the default one, else IDOK; Esc presses IDCANCEL.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/test_desktop.h"

namespace {

using testdesk::TestDesktop;
using Key = desktop::Input::Key;

// Sends keystrokes to modeless dialogs and checks where the focus went or which commands came out.
// A test opens a dialog from a list of items, presses keys through the desktop's input and pumps
// the queue through IsDialogMessageA, where the keys get their dialog meaning. The dialog
// procedure logs each click command into a vector handed over at opening, so comparing the whole
// vector also catches a command too many.
constexpr int kFirstEdit = 1000;
constexpr int kHiddenButton = 1001;
constexpr int kDisabledButton = 1002;
constexpr int kSecondEdit = 1003;
constexpr int kPushButton = 1004;
constexpr int kDefaultButton = 1005;

INT_PTR commandLogger(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
        return TRUE;
    }
    // BN_CLICKED is 0, which is also the high word of the commands that Enter and Esc make without
    // a button. Those are logged too, while an edit's own notifications are kept out.
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return FALSE;
    reinterpret_cast<std::vector<int>*>(GetWindowLongPtrA(dialog, GWLP_USERDATA))->push_back(LOWORD(wParam));
    return TRUE;
}

class DialogKeys : public testing::Test {
protected:
    // The dialog gets the address of the fixture's vector, so the log fills while keys are pressed
    // and needs no fetching.
    void open(std::vector<DialogItem> items) {
        dialog = testdesk::openDialog(testdesk::dialogTemplate(1, std::move(items)), nullptr, commandLogger,
                                      reinterpret_cast<LPARAM>(&commands));
        ASSERT_NE(dialog, nullptr);
    }
    // A person's keystroke, run through the dialog manager as a modeless dialog's loop does.
    void press(Key key, bool shift = false) {
        desktop::Input::Keystroke keystroke;
        keystroke.key = key;
        keystroke.shift = shift;
        ASSERT_EQ(desk.input().key(keystroke), "");
        MSG message;
        // PeekMessageA returns at once on an empty queue, so the loop ends when the keystroke and
        // all that follows from it are handled. GetMessageA would wait there for more.
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            // A message the dialog manager has taken must not be dispatched as well, or the key
            // would be handled twice.
            if (!IsDialogMessageA(dialog, &message)) DispatchMessageA(&message);
        }
    }
    int focusId() { return GetDlgCtrlID(GetFocus()); }

    TestDesktop desk;
    HWND dialog = nullptr;
    std::vector<int> commands;
};

// Tab order is the order of this list. The hidden and the disabled button stand between the two
// edits, so one Tab from the first edit has to pass over both.
std::vector<DialogItem> tabOrderItems() {
    DialogItem hidden = testdesk::pushButton(kHiddenButton, "Hidden");
    hidden.style &= ~WS_VISIBLE;
    return {testdesk::editField(kFirstEdit), hidden, testdesk::pushButton(kDisabledButton, "Off", WS_DISABLED),
            testdesk::editField(kSecondEdit)};
}

TEST_F(DialogKeys, TabSkipsHiddenAndDisabledControlsAndWrapsAround) {
    open(tabOrderItems());
    ASSERT_EQ(focusId(), kFirstEdit) << "expected the first tab stop focused on opening";
    press(Key::Tab);
    EXPECT_EQ(focusId(), kSecondEdit);
    press(Key::Tab);
    EXPECT_EQ(focusId(), kFirstEdit) << "expected Tab to wrap to the first stop";
}

TEST_F(DialogKeys, ShiftTabGoesBackwards) {
    open(tabOrderItems());
    // The focus starts on the first stop, so one step back also has to wrap round to the last.
    press(Key::Tab, true);
    EXPECT_EQ(focusId(), kSecondEdit);
}

TEST_F(DialogKeys, AControlEnabledAgainIsATabStopAgain) {
    open(tabOrderItems());
    // The button stands before the second edit, so once enabled it is the next stop after the
    // first edit.
    EnableWindow(GetDlgItem(dialog, kDisabledButton), TRUE);
    press(Key::Tab);
    EXPECT_EQ(focusId(), kDisabledButton);
}

// One row of the key table. The name becomes part of the test's name, so it must be unique and
// made of letters, digits or underscores.
struct EnterCase {
    const char* name;
    bool withDefaultButton;
    int focusedId;
    Key key;
    int command;
};

class DialogKeyCommands : public DialogKeys, public testing::WithParamInterface<EnterCase> {};

TEST_P(DialogKeyCommands, SendTheirCommand) {
    const EnterCase& c = GetParam();
    std::vector<DialogItem> items = {testdesk::editField(kFirstEdit), testdesk::pushButton(kPushButton, "Push")};
    if (c.withDefaultButton) items.push_back(testdesk::pushButton(kDefaultButton, "Default", BS_DEFPUSHBUTTON));
    open(items);
    // Opening puts the focus on the first edit, so the row's own choice has to be set afterwards.
    SetFocus(GetDlgItem(dialog, c.focusedId));
    press(c.key);
    EXPECT_EQ(commands, std::vector<int>{c.command}) << "expected exactly command " << c.command;
}

// The rows set the candidates against each other. With a default button present, Enter on the edit
// gives 1005, but on the other push button it gives 1004. IDOK and IDCANCEL are sent although no
// item here has those ids.
INSTANTIATE_TEST_SUITE_P(
    Cases, DialogKeyCommands,
    testing::Values(EnterCase{"EnterWithNoDefaultButtonIsOk", false, kFirstEdit, Key::Enter, IDOK},
                    EnterCase{"EnterGoesToTheDefaultButton", true, kFirstEdit, Key::Enter, kDefaultButton},
                    EnterCase{"EnterOnAFocusedPushButtonIsItsId", true, kPushButton, Key::Enter, kPushButton},
                    EnterCase{"EnterOnAPushButtonWithoutDefault", false, kPushButton, Key::Enter, kPushButton},
                    EnterCase{"EscapeIsCancel", true, kFirstEdit, Key::Escape, IDCANCEL},
                    EnterCase{"EscapeOnAPushButtonIsCancel", false, kPushButton, Key::Escape, IDCANCEL}),
    [](const testing::TestParamInfo<EnterCase>& testCase) { return std::string(testCase.param.name); });

TEST_F(DialogKeys, EnterOnADisabledDefaultButtonSendsNothing) {
    open({testdesk::editField(kFirstEdit),
          testdesk::pushButton(kDefaultButton, "Default", BS_DEFPUSHBUTTON | WS_DISABLED)});
    // The disabled default button still stops the search: Enter neither presses it nor falls back
    // to IDOK.
    press(Key::Enter);
    EXPECT_TRUE(commands.empty()) << "expected no command, got " << (commands.empty() ? 0 : commands.front());
}

// A key typed into another window than the one with the focus goes there: that window gets
// the focus first, on the control that had it last.
TEST_F(DialogKeys, AKeyTypedInAnotherWindowGoesToThatWindow) {
    open({testdesk::editField(kFirstEdit), testdesk::pushButton(kPushButton, "Push")});
    // Each dialog has a log of its own, so the test can tell which of them received the command.
    std::vector<int> others;
    HWND other = testdesk::openDialog(testdesk::dialogTemplate(2, {testdesk::pushButton(kDefaultButton, "Other")}),
                                      nullptr, commandLogger, reinterpret_cast<LPARAM>(&others));
    ASSERT_NE(other, nullptr);
    // The focus is put in the first dialog on purpose, so that the keystroke has to move it.
    SetFocus(GetDlgItem(dialog, kFirstEdit));
    desktop::Input::Keystroke escape;
    escape.key = Key::Escape;
    escape.window = reinterpret_cast<desktop::Handle>(other);
    ASSERT_EQ(desk.input().key(escape), "");
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        // Either dialog may own the message, so both are asked, and it is dispatched only when
        // neither has taken it.
        if (!IsDialogMessageA(other, &message) && !IsDialogMessageA(dialog, &message)) DispatchMessageA(&message);
    }
    EXPECT_EQ(GetFocus(), GetDlgItem(other, kDefaultButton));
    EXPECT_EQ(others, std::vector<int>{IDCANCEL});
    // The text after the assertion is evaluated only on failure, when the vector has an element,
    // so front() is not called on an empty one.
    EXPECT_TRUE(commands.empty()) << "expected nothing in the window that had the focus, got " << commands.front();
    // This dialog holds a pointer to the local log, so it is destroyed before that log goes out of
    // scope.
    DestroyWindow(other);
}

}  // namespace
