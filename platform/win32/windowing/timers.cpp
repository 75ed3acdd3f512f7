// Window timers on the desktop's clock. A tick is made when the queue is otherwise empty and
// the timer is due; the next one is due a whole period later, so at most one is ever pending.
// A timer whose next tick would fall after the clock's end never ticks again.
#include <algorithm>
#include <vector>

#include "platform/win32/layer.h"
#include "platform/win32/windowing/window_object.h"
#include "platform/win32/windows.h"

namespace win32 {
namespace {

struct Timer {
    HWND window;
    UINT_PTR id;
    UINT period;
    std::uint64_t due;
    TIMERPROC callback;
};

std::vector<Timer>& timers() {
    static std::vector<Timer> all;
    return all;
}

constexpr std::uint64_t kNever = UINT64_MAX;

std::uint64_t dueAfter(std::uint64_t time, std::uint64_t period) {
    return time > desktop::kEndOfTime || period > desktop::kEndOfTime - time ? kNever : time + period;
}

std::uint64_t periodOf(UINT period) { return std::max<UINT>(period, 1); }

std::vector<Timer>::iterator findTimer(HWND window, UINT_PTR id) {
    auto& all = timers();
    return std::find_if(all.begin(), all.end(), [&](const Timer& t) { return t.window == window && t.id == id; });
}

}  // namespace

bool nextTimerDue(std::uint64_t& due) {
    auto& all = timers();
    if (all.empty()) return false;
    due = std::min_element(all.begin(), all.end(), [](const Timer& a, const Timer& b) { return a.due < b.due; })->due;
    return due != kNever;
}

bool takeDueTimer(MSG& message) {
    auto& all = timers();
    const std::uint64_t time = now();
    auto first = all.end();
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (it->due != kNever && it->due <= time && (first == all.end() || it->due < first->due)) first = it;
    }
    if (first == all.end()) return false;
    message = MSG{};
    message.hwnd = first->window;
    message.message = WM_TIMER;
    message.wParam = first->id;
    message.lParam = reinterpret_cast<LPARAM>(first->callback);
    message.time = static_cast<DWORD>(time);
    // The first due time after now on the timer's beat, however many periods were missed.
    const std::uint64_t period = periodOf(first->period);
    first->due = dueAfter(time, period - (time - first->due) % period);
    return true;
}

bool isTimerOf(HWND window, UINT_PTR id) { return findTimer(window, id) != timers().end(); }

void forgetTimers(HWND window) {
    auto& all = timers();
    all.erase(std::remove_if(all.begin(), all.end(), [&](const Timer& t) { return t.window == window; }), all.end());
}

}  // namespace win32

using namespace win32;

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT period, TIMERPROC callback) {
    if (!isLive(window)) return 0;
    auto& all = timers();
    const std::uint64_t due = dueAfter(now(), periodOf(period));
    auto existing = findTimer(window, id);
    if (existing != all.end()) {
        // Setting a running timer again starts its period over.
        existing->period = period;
        existing->due = due;
        existing->callback = callback;
    } else {
        all.push_back({window, id, period, due, callback});
    }
    desktop::Event event = eventOf(desktop::Event::What::TimerSet, window);
    event.timer = id;
    event.period = period;
    report(event);
    return id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
    auto existing = findTimer(window, id);
    if (existing == timers().end()) return FALSE;
    timers().erase(existing);
    desktop::Event event = eventOf(desktop::Event::What::TimerKill, window);
    event.timer = id;
    report(event);
    return TRUE;
}
