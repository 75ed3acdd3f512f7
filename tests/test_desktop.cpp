/*
 * Lets in-process tests drive the window layer from a queue of steps. A test queues steps, then
 * enters runUntilQuit; the steps run at the loop's waits for input, and once none is left the idle
 * handler records a failure and posts WM_QUIT. The desktop has to exist before a test opens
 * windows, since its constructor attaches it to the layer and its destructor clears up before
 * detaching.
 */
#include "tests/test_desktop.h"

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/win32/layer.h"

namespace testdesk {
namespace {

// A program that keeps waiting after the watchdog asked it to quit is stopped here.
constexpr int kTripsBeforeAbort = 5;
constexpr int kWatchdogExitCode = 99;

}  // namespace

TestDesktop::TestDesktop() {
    onIdle([this](std::optional<std::uint64_t> deadline) {
        ++trips_;
        // Trips 1 to 5 each record a failure and post WM_QUIT again; trip 6 aborts the whole test
        // process, because a recorded failure cannot end a loop by itself.
        if (trips_ > kTripsBeforeAbort) {
            std::fprintf(stderr, "test desktop: the program keeps waiting for input after WM_QUIT; stopping\n");
            std::abort();
        }
        ADD_FAILURE() << "expected the test to have a step ready, got a wait for input with nothing left to do"
                      << (deadline ? " (deadline " + std::to_string(*deadline) + ")" : std::string(" (no deadline)"));
        PostQuitMessage(kWatchdogExitCode);
    });
    win32::attachDesktop(*this);
}

TestDesktop::~TestDesktop() {
    for (const desktop::WindowState& window : screen().windows()) {
        HWND handle = reinterpret_cast<HWND>(window.handle);
        // Destroying an owner takes its owned windows along, so a later handle may already be
        // gone.
        if (IsWindow(handle)) DestroyWindow(handle);
    }
    MSG message;
    // A leftover WM_QUIT would end the next message loop at once. Messages are dropped without
    // being dispatched.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {}
    win32::detachDesktop(*this);
}

void TestDesktop::thenTimePasses() {
    then([this] {
        ASSERT_TRUE(lastDeadline().has_value())
            << "expected the program to wait for a timer, got a wait without deadline";
        // Read when the step runs, not when it is queued. At clock 100 with deadline 130 this
        // advances 30; a deadline already past gives 0 instead of an unsigned wrap.
        advance(*lastDeadline() > now() ? *lastDeadline() - now() : 0);
    });
}

void TestDesktop::thenQuit() {
    then([] { PostQuitMessage(0); });
}

void TestDesktop::answerBox(int buttonId) {
    HWND box = reinterpret_cast<HWND>(screen().activeWindow());
    // A failed ASSERT returns from this method alone; the calling test goes on.
    ASSERT_TRUE(IsWindow(box)) << "expected an open message box, got no active window";
    const std::string why = input().click(handleOf(GetDlgItem(box, buttonId)));
    ASSERT_EQ(why, "") << "expected the box's button " << buttonId << " to take a click";
}

desktop::Handle handleOf(HWND window) { return reinterpret_cast<desktop::Handle>(window); }

DialogItem pushButton(int id, const std::string& caption, DWORD extraStyle) {
    return {"BUTTON", caption, id, BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP | extraStyle, 0, 10, 10, 50, 14};
}

DialogItem editField(int id, DWORD extraStyle) {
    return {"EDIT", "", id, ES_AUTOHSCROLL | WS_BORDER | WS_VISIBLE | WS_TABSTOP | extraStyle, 0, 10, 30, 80, 12};
}

DialogItem listBox(int id, short height) {
    // LBS_NOINTEGRALHEIGHT keeps the height asked for instead of rounding it to whole lines.
    return {"LISTBOX", "", id, LBS_NOINTEGRALHEIGHT | WS_VISIBLE | WS_TABSTOP, 0, 10, 50, 100, height};
}

DialogItem progressBar(int id) { return {PROGRESS_CLASSA, "", id, WS_VISIBLE, 0, 10, 10, 100, 10}; }

DialogTemplate dialogTemplate(int id, std::vector<DialogItem> items) {
    DialogTemplate dialog;
    dialog.id = id;
    dialog.caption = "Test " + std::to_string(id);
    dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME;
    dialog.x = 10;
    dialog.y = 10;
    dialog.cx = 200;
    dialog.cy = 120;
    dialog.fontName = "MS Sans Serif";
    dialog.items = std::move(items);
    return dialog;
}

HWND openDialog(const DialogTemplate& dialog, HWND owner, DLGPROC proc, LPARAM param) {
    return CreateDialogIndirectParamA(nullptr, &dialog, owner, proc, param);
}

void runUntilQuit() {
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

}  // namespace testdesk
