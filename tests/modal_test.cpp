// Nested modal loops: a message box inside a dialog run modally inside a main window.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/afx/afxwin.h"
#include "res/resource.h"
#include "tests/test_desktop.h"

namespace {

using testdesk::TestDesktop;

// Runs modal message boxes and dialogs against a simulated desktop and checks which windows are
// enabled, in what order the loops end and what each one returns. A modal call blocks the test, so
// a test queues its steps with `desk.then` first, enters the modal call next, and checks the
// outcome once that call has returned. The dialog procedures reach the fixture's log through a
// pointer passed as the creation parameter and kept in the window's user data.
constexpr UINT kOpenBox = WM_APP + 10;
// Differs from IDOK (1) and IDCANCEL (2), so a box's answer that leaked out as the dialog's result
// would be noticed.
constexpr int kOuterResult = 42;

struct ModalLog {
    std::vector<std::string> steps;
    int boxResult = 0;
    int ticksOfMain = 0;
};

// Null until WM_INITDIALOG has stored the pointer, so callers may use it only for messages that
// come later.
ModalLog* logOf(HWND dialog) { return reinterpret_cast<ModalLog*>(GetWindowLongPtrA(dialog, GWLP_USERDATA)); }

// Counts timer messages whatever their id. The count is reached through the stored pointer, so a
// timer may be set only after the dialog has been initialised.
INT_PTR mainProcedure(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_INITDIALOG) SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
    if (message == WM_TIMER) logOf(dialog)->ticksOfMain++;
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// Opens a box when asked, then ends itself with the box's answer known.
INT_PTR outerProcedure(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
        return TRUE;
    }
    if (message != kOpenBox) return FALSE;
    ModalLog* log = logOf(dialog);
    log->steps.push_back("box opens");
    // Blocks in the box's own loop. "box returned" is logged only after the answer, so the order
    // of the steps shows which loop ended first.
    log->boxResult = MessageBoxA(dialog, "Inner text", "Inner", MB_OKCANCEL);
    log->steps.push_back("box returned");
    // Only marks the dialog as ended. Its loop stops after this procedure returns, which is why
    // "outer returned" is logged last.
    EndDialog(dialog, kOuterResult);
    return TRUE;
}

class Modal : public testing::Test {
protected:
    void SetUp() override {
        mainWindow = testdesk::openDialog(testdesk::dialogTemplate(1, {}), nullptr, mainProcedure,
                                          reinterpret_cast<LPARAM>(&log));
        ASSERT_NE(mainWindow, nullptr);
    }
    // Returns only when the dialog has ended, so the steps that drive it must be queued before
    // this call. The template is a local, which is enough because the call blocks while it is in
    // use.
    INT_PTR runOuter() {
        const DialogTemplate outer = testdesk::dialogTemplate(2, {testdesk::pushButton(IDOK, "OK")});
        const INT_PTR result =
            DialogBoxIndirectParamA(nullptr, &outer, mainWindow, outerProcedure, reinterpret_cast<LPARAM>(&log));
        log.steps.push_back("outer returned");
        return result;
    }
    HWND activeWindow() { return reinterpret_cast<HWND>(desk.screen().activeWindow()); }

    TestDesktop desk;
    ModalLog log;
    HWND mainWindow = nullptr;
};

TEST_F(Modal, ABoxInsideADialogDisablesItsOwnersAndReturnsFirst) {
    HWND outer = nullptr;
    desk.then([&] {
        outer = activeWindow();
        EXPECT_FALSE(IsWindowEnabled(mainWindow)) << "expected the main window disabled under the dialog";
        EXPECT_TRUE(IsWindowEnabled(outer)) << "expected the dialog itself enabled";
        // Posted, not sent: sending would run the box's loop inside this step, and the step could
        // not finish until the box was answered.
        PostMessageA(outer, kOpenBox, 0, 0);
    });
    desk.then([&] {
        HWND box = activeWindow();
        EXPECT_NE(box, outer) << "expected the box to be the active window";
        EXPECT_FALSE(IsWindowEnabled(outer)) << "expected the dialog disabled under its box";
        EXPECT_FALSE(IsWindowEnabled(mainWindow)) << "expected the main window still disabled";
        desk.answerBox(IDCANCEL);
    });
    const INT_PTR result = runOuter();

    EXPECT_EQ(result, kOuterResult);
    EXPECT_EQ(log.boxResult, IDCANCEL);
    const std::vector<std::string> expected = {"box opens", "box returned", "outer returned"};
    EXPECT_EQ(log.steps, expected);
    EXPECT_TRUE(IsWindowEnabled(mainWindow)) << "expected the main window enabled again";
    EXPECT_FALSE(IsWindow(outer)) << "expected the dialog destroyed once its loop ended";
    // The main window still exists here, so null means that no modal window is active, not that no
    // window is left.
    EXPECT_EQ(activeWindow(), nullptr) << "expected no modal loop left";
}

// Reports the dialog's own state right after its box returned.
INT_PTR probingProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_INITDIALOG also goes this way, which stores the log pointer that the lines below depend
    // on.
    if (message != kOpenBox) return outerProcedure(dialog, message, wParam, lParam);
    ModalLog* log = logOf(dialog);
    log->boxResult = MessageBoxA(dialog, "Inner text", "Inner", MB_OK);
    // Must be read before EndDialog, while the dialog is still running: the owner has to be
    // enabled by the time MessageBoxA returns.
    log->steps.push_back(IsWindowEnabled(dialog) ? "enabled" : "disabled");
    EndDialog(dialog, IDOK);
    return TRUE;
}

TEST_F(Modal, TheDialogIsEnabledAgainWhenItsBoxCloses) {
    desk.then([&] { PostMessageA(activeWindow(), kOpenBox, 0, 0); });
    desk.then([&] { desk.answerBox(IDOK); });
    const DialogTemplate outer = testdesk::dialogTemplate(2, {});
    DialogBoxIndirectParamA(nullptr, &outer, mainWindow, probingProcedure, reinterpret_cast<LPARAM>(&log));

    EXPECT_EQ(log.steps, std::vector<std::string>{"enabled"});
    EXPECT_EQ(log.boxResult, IDOK);
}

// The class library's modal run has a loop of its own.
class BoxingDialog : public CDialog {
public:
    BoxingDialog() : CDialog(IDD_ABOUTBOX) {}
    std::vector<std::string> steps;
    // Catches the message ahead of the library's own dispatch and passes on the rest. The leading
    // :: is needed because the inherited IsWindowEnabled member takes no handle and would hide the
    // API function.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message != kOpenBox) return CDialog::WindowProc(message, wParam, lParam);
        steps.push_back(::IsWindowEnabled(m_hWnd) ? "enabled under box" : "disabled under box");
        AfxMessageBox("Inner");
        steps.push_back(::IsWindowEnabled(m_hWnd) ? "enabled after box" : "disabled after box");
        EndDialog(IDCANCEL);
        return 0;
    }
};

TEST_F(Modal, ABoxInsideAClassLibraryDialogNestsTheSameWay) {
    BoxingDialog dialog;
    // The handle is null until DoModal creates the window. The capture by reference makes the step
    // read it when it runs, not when it is queued.
    desk.then([&] { PostMessageA(dialog.m_hWnd, kOpenBox, 0, 0); });
    desk.then([&] {
        // Runs while AfxMessageBox blocks, so this entry lands between the two that WindowProc
        // adds.
        dialog.steps.push_back(::IsWindowEnabled(dialog.m_hWnd) ? "dialog enabled" : "dialog disabled");
        desk.answerBox(IDOK);
    });
    const INT_PTR result = dialog.DoModal();

    EXPECT_EQ(result, IDCANCEL);
    const std::vector<std::string> expected = {"enabled under box", "dialog disabled", "enabled after box"};
    EXPECT_EQ(dialog.steps, expected);
    EXPECT_EQ(dialog.m_hWnd, nullptr) << "expected the dialog's window gone after DoModal";
}

TEST_F(Modal, TimersOfTheMainWindowTickInsideABoxLoop) {
    SetTimer(mainWindow, 3, 100, nullptr);
    desk.thenTimePasses();
    desk.thenTimePasses();
    // Starts at -1 so that a step that never ran can't be mistaken for one that saw no ticks.
    int ticksBeforeAnswer = -1;
    desk.then([&] {
        ticksBeforeAnswer = log.ticksOfMain;
        desk.answerBox(IDOK);
    });
    // The box disables the main window, but that holds back only mouse and keyboard input.
    // WM_TIMER still reaches its procedure, dispatched by the box's loop.
    const int answer = MessageBoxA(mainWindow, "Waiting", "Box", MB_OK);

    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(ticksBeforeAnswer, 2) << "expected both ticks handled while the box was up";
    EXPECT_EQ(desk.eventsOf(desktop::Event::What::TimerTick).size(), 2u);
}

TEST_F(Modal, EscapeInABoxWithCancelAnswersCancel) {
    desk.then([&] {
        desktop::Input::Keystroke escape;
        escape.key = desktop::Input::Key::Escape;
        EXPECT_EQ(desk.input().key(escape), "");
    });
    EXPECT_EQ(MessageBoxA(mainWindow, "Go on?", "Box", MB_OKCANCEL), IDCANCEL);
    EXPECT_TRUE(IsWindowEnabled(mainWindow));
}

TEST_F(Modal, ABoxReportsItsCaptionTextButtonsAndIcon) {
    desk.then([&] {
        HWND box = activeWindow();
        const auto state = desk.screen().window(testdesk::handleOf(box));
        ASSERT_TRUE(state.has_value());
        EXPECT_EQ(state->name, "box");
        EXPECT_EQ(state->caption, "Question");
        EXPECT_EQ(state->boxButtons, desktop::BoxButtons::YesNo);
        EXPECT_EQ(state->boxIcon, desktop::BoxIcon::Question);
        desk.answerBox(IDNO);
    });
    EXPECT_EQ(MessageBoxA(mainWindow, "Sure?", "Question", MB_YESNO | MB_ICONQUESTION), IDNO);
    // The box is gone by now, but its event remains and carries the message text; the caption was
    // checked on the live window.
    const auto boxes = desk.eventsOf(desktop::Event::What::Box);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Sure?");
}

}  // namespace
