// The desktop of in-process tests of the window layer, and small dialog templates for them.
#pragma once

#include <string>
#include <vector>

#include "platform/desktop/minimal/minimal_desktop.h"
#include "platform/win32/resources.h"
#include "platform/win32/windows.h"

namespace testdesk {

// The minimal desktop, attached to the layer for the test's life, with a watchdog: a wait
// with no step left is a named failure that asks the program to quit.
class TestDesktop final : public desktop::minimal::MinimalDesktop {
public:
    TestDesktop();            // attaches itself to the layer
    ~TestDesktop() override;  // destroys the windows a test left and empties the queue
    TestDesktop(const TestDesktop&) = delete;
    TestDesktop& operator=(const TestDesktop&) = delete;

    // Queues a step that lets time pass up to the deadline the program waits for.
    void thenTimePasses();
    // Queues a step that ends the loop run by runUntilQuit.
    void thenQuit();
    int watchdogTrips() const { return trips_; }

    // Presses a button of the open message box through the person's input path.
    void answerBox(int buttonId);

private:
    int trips_ = 0;
};

desktop::Handle handleOf(HWND window);

// Small templates for tests, in dialog units.
DialogItem pushButton(int id, const std::string& caption, DWORD extraStyle = 0);
DialogItem editField(int id, DWORD extraStyle = 0);
DialogItem listBox(int id, short height);
DialogItem progressBar(int id);
DialogTemplate dialogTemplate(int id, std::vector<DialogItem> items);

// A visible modeless dialog made from the template; param reaches the procedure's WM_INITDIALOG.
HWND openDialog(const DialogTemplate& dialog, HWND owner = nullptr, DLGPROC proc = nullptr, LPARAM param = 0);

// The plain message loop of a program, until WM_QUIT.
void runUntilQuit();

}  // namespace testdesk
