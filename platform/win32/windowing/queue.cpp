// The one message queue: posted and input messages first, then paints, then due timers,
// which are made only when nothing else waits, so a slow handler never causes a burst.
#include <deque>

#include "platform/win32/layer.h"
#include "platform/win32/windowing/window_object.h"
#include "platform/win32/windows.h"

namespace win32 {
namespace {

struct QueuedMessage {
    MSG message;
    KeyModifiers modifiers;
    bool input;
};

struct Queue {
    std::deque<QueuedMessage> posted;
    bool quitPosted = false;
    int quitCode = 0;
    KeyModifiers current;
};

Queue& queue() {
    static Queue q;
    return q;
}

MSG makeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg{};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = static_cast<DWORD>(now());
    return msg;
}

// Whether a window may wait for its paint: set with every wish, cleared by a look that finds
// none, so that a queue polled between every two files is not searched window by window.
bool paintMayBeWanted = false;

bool takePaint(MSG& message) {
    if (!paintMayBeWanted) return false;
    bool wanted = false;
    for (HWND window : liveWindows()) {
        if (!window->needsPaint) continue;
        wanted = true;
        if (IsWindowVisible(window)) {
            message = makeMessage(window, WM_PAINT, 0, 0);
            return true;
        }
    }
    paintMayBeWanted = wanted;
    return false;
}

bool take(MSG& message, bool remove) {
    Queue& q = queue();
    if (!q.posted.empty()) {
        QueuedMessage front = q.posted.front();
        if (remove) q.posted.pop_front();
        message = front.message;
        if (front.input) q.current = front.modifiers;
        return true;
    }
    if (q.quitPosted) {
        message = makeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0);
        if (remove) q.quitPosted = false;
        return true;
    }
    if (takePaint(message)) return true;
    // A peek that leaves the queue alone does not make ticks.
    return remove && takeDueTimer(message);
}

}  // namespace

BOOL postInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam, KeyModifiers modifiers) {
    if (!isLive(window)) return FALSE;
    queue().posted.push_back({makeMessage(window, message, wParam, lParam), modifiers, true});
    return TRUE;
}

void wantPaint(HWND topLevel) {
    topLevel->needsPaint = true;
    paintMayBeWanted = true;
}

void forgetWindow(HWND window) {
    auto& posted = queue().posted;
    for (auto it = posted.begin(); it != posted.end();) {
        it = it->message.hwnd == window ? posted.erase(it) : it + 1;
    }
    forgetTimers(window);
}

}  // namespace win32

using namespace win32;

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window != nullptr && !isLive(window)) return FALSE;
    queue().posted.push_back({makeMessage(window, message, wParam, lParam), {}, false});
    return TRUE;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!isLive(window) || window->proc == nullptr) return 0;
    return window->proc(window, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
    queue().quitPosted = true;
    queue().quitCode = exitCode;
}

BOOL GetMessageA(LPMSG message, HWND, UINT, UINT) {
    for (;;) {
        if (take(*message, true)) return message->message == WM_QUIT ? FALSE : TRUE;
        desktop::Desktop* desktop = attachedDesktop();
        if (desktop == nullptr) {
            // Nothing could ever arrive: the loop ends as if the program had quit.
            *message = MSG{};
            message->message = WM_QUIT;
            return FALSE;
        }
        std::uint64_t due = 0;
        if (nextTimerDue(due)) {
            desktop->waitForInput(due);
        } else {
            desktop->waitForInput(std::nullopt);
        }
    }
}

BOOL PeekMessageA(LPMSG message, HWND, UINT, UINT, UINT remove) {
    const bool removing = (remove & PM_REMOVE) != 0;
    if (take(*message, removing)) return TRUE;
    if (desktop::Desktop* desktop = attachedDesktop()) desktop->pollInput();
    return take(*message, removing) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG* message) {
    if (message == nullptr) return FALSE;
    // The menu key asks for the context menu of the window with the focus, at no point of
    // the screen; posted, so that a dialog's pre-translation sees it.
    if (message->message == WM_KEYUP && message->wParam == VK_APPS) {
        PostMessageA(message->hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(message->hwnd), MAKELPARAM(-1, -1));
        return TRUE;
    }
    if (message->message != WM_KEYDOWN) return FALSE;
    const auto key = static_cast<int>(message->wParam);
    const bool letter = key >= 'A' && key <= 'Z';
    const bool digit = key >= '0' && key <= '9';
    if (!letter && !digit && key != VK_SPACE) return FALSE;
    WPARAM character = static_cast<WPARAM>(key);
    if (letter && !queue().current.shift) character = static_cast<WPARAM>(key - 'A' + 'a');
    PostMessageA(message->hwnd, WM_CHAR, character, message->lParam);
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* message) {
    if (message == nullptr || !isLive(message->hwnd)) return 0;
    if (message->message == WM_TIMER) {
        const auto id = static_cast<UINT_PTR>(message->wParam);
        if (!isTimerOf(message->hwnd, id)) return 0;
        if (message->lParam != 0) {
            reinterpret_cast<TIMERPROC>(message->lParam)(message->hwnd, WM_TIMER, id, static_cast<DWORD>(now()));
            return 0;
        }
        desktop::Event event = eventOf(desktop::Event::What::TimerTick, message->hwnd);
        event.timer = id;
        report(event);
    }
    return SendMessageA(message->hwnd, message->message, message->wParam, message->lParam);
}

short GetKeyState(int virtualKey) {
    const KeyModifiers& keys = queue().current;
    bool down = false;
    if (virtualKey == VK_SHIFT) down = keys.shift;
    if (virtualKey == VK_CONTROL) down = keys.ctrl;
    if (virtualKey == VK_MENU) down = keys.alt;
    return down ? static_cast<short>(0x8000) : 0;
}
