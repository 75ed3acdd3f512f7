// The layer's link to its desktop: reports, the clock, tones, and the stack of modal loops.
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/win32/layer.h"
#include "platform/win32/windowing/input_screen.h"
#include "platform/win32/windowing/window_object.h"
#include "platform/win32/windows.h"

namespace win32 {
namespace {

// Keeps the one desktop the layer talks to and passes events, clock reads, tones and sleeps on to
// it. While none is attached, reports are dropped, the clock reads 0 and Beep fails. An event is
// filled from its window by eventOf and sent by report. Apart from that, ModalScope pushes and
// pops a stack of modal windows, which is searched from its end for the innermost live one and
// from its start for the outermost.
desktop::Desktop* attached = nullptr;

std::vector<HWND>& modalStack() {
    static std::vector<HWND> stack;
    return stack;
}

}  // namespace

void attachDesktop(desktop::Desktop& desktop) {
    // Static, so the three objects outlive this call and a later attach hands over the same ones.
    static LayerScreen screen;
    static LayerInput input;
    static LayerMedia media;
    attached = &desktop;
    desktop.attach(screen, input, media);
}

void detachDesktop(desktop::Desktop& desktop) {
    // A late detach of an earlier desktop leaves its successor attached.
    if (attached == &desktop) attached = nullptr;
}

desktop::Desktop* attachedDesktop() { return attached; }

std::uint64_t now() { return attached != nullptr ? attached->now() : 0; }

desktop::Event eventOf(desktop::Event::What what, HWND window) {
    desktop::Event event;
    event.what = what;
    if (window == nullptr) return event;
    event.window = reinterpret_cast<desktop::Handle>(topLevelOf(window));
    if (window->isChild()) {
        event.control = reinterpret_cast<desktop::Handle>(window);
        event.controlId = window->id;
    }
    event.name = controlName(window);
    return event;
}

void report(const desktop::Event& event) {
    // An event without a window is dropped here, so callers need not test for one.
    if (attached != nullptr && event.window != 0) attached->notify(event);
}

void report(desktop::Event::What what, HWND window, const std::string& text) {
    desktop::Event event = eventOf(what, window);
    event.text = text;
    report(event);
}

desktop::BaseUnits baseUnitsFor(const std::string& fontName, int pointSize) {
    return attached != nullptr ? attached->baseUnits(fontName, pointSize) : desktop::BaseUnits{};
}

desktop::BaseUnits unitsOf(HWND window) {
    HWND top = topLevelOf(window);
    return top != nullptr ? top->units : desktop::BaseUnits{};
}

ModalScope::ModalScope(HWND window) { modalStack().push_back(window); }

// Pops the last entry without looking at it, so scopes must end in the reverse of the order they
// began.
ModalScope::~ModalScope() { modalStack().pop_back(); }

HWND activeModalWindow() {
    for (auto it = modalStack().rbegin(); it != modalStack().rend(); ++it) {
        // A window can be destroyed while its scope is still open; such entries are passed over.
        if (isLive(*it)) return *it;
    }
    return nullptr;
}

HWND outermostModalWindow() {
    for (HWND window : modalStack()) {
        if (isLive(window)) return window;
    }
    return nullptr;
}

}  // namespace win32

BOOL Beep(DWORD frequency, DWORD duration) {
    desktop::Desktop* desktop = win32::attachedDesktop();
    if (desktop == nullptr) return FALSE;
    desktop->beep(frequency, duration);
    return TRUE;
}

void Sleep(DWORD milliseconds) {
    if (desktop::Desktop* desktop = win32::attachedDesktop()) desktop->sleep(milliseconds);
}

// The cast keeps the low 32 bits, so the count wraps: a clock at 4294967301 reads as 5.
DWORD GetTickCount() { return static_cast<DWORD>(win32::now()); }
