// A desktop for in-process tests of the window layer: a clock the test moves, input steps the
// test queues, and a watchdog that turns a wait with nothing left to do into a named failure.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/desktop.h"
#include "platform/win32/resources.h"
#include "platform/win32/windows.h"

namespace testdesk {

class TestDesktop final : public desktop::Desktop {
public:
    using Step = std::function<void()>;

    TestDesktop();             // attaches itself to the layer
    ~TestDesktop() override;   // destroys the windows a test left and empties the queue
    TestDesktop(const TestDesktop&) = delete;
    TestDesktop& operator=(const TestDesktop&) = delete;

    // Queues a step, carried out when the program next waits for input.
    void then(Step step);
    // Queues a step that lets time pass up to the deadline the program waits for.
    void thenTimePasses();
    // Queues a step that ends the loop run by runUntilQuit.
    void thenQuit();
    void advance(std::uint64_t milliseconds) { clock_ += milliseconds; }

    desktop::Input& input() { return *input_; }
    desktop::Screen& screen() { return *screen_; }
    const std::vector<desktop::Event>& events() const { return events_; }
    std::vector<desktop::Event> eventsOf(desktop::Event::What what) const;
    void clearEvents() { events_.clear(); }
    int watchdogTrips() const { return trips_; }
    // The deadline of the wait that ran the last step; none for a wait without timers.
    std::optional<std::uint64_t> lastDeadline() const { return deadline_; }

    // Presses a button of the open message box through the person's input path.
    void answerBox(int buttonId);

    void attach(desktop::Screen& screen, desktop::Input& input) override;
    std::uint64_t now() const override { return clock_; }
    void waitForInput(std::optional<std::uint64_t> deadline) override;
    void pollInput() override {}
    void notify(const desktop::Event& event) override { events_.push_back(event); }
    void repaint(desktop::Handle) override {}
    void beep(std::uint32_t, std::uint32_t milliseconds) override { clock_ += milliseconds; }
    void sleep(std::uint32_t milliseconds) override { clock_ += milliseconds; }
    void finished(int) override {}

private:
    desktop::Screen* screen_ = nullptr;
    desktop::Input* input_ = nullptr;
    std::uint64_t clock_ = 0;
    std::optional<std::uint64_t> deadline_;
    std::deque<Step> steps_;
    std::vector<desktop::Event> events_;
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
