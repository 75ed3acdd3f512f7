// Progress bars. The range travels in two unsigned 16-bit halves of one parameter
// (PBM_SETRANGE), so a bound above 65535 or below 0 is kept as its low 16 bits.
#include <algorithm>

#include "platform/win32/controls/controls.h"
#include "platform/win32/layer.h"
#include "platform/win32/windowing/window_object.h"
#include "platform/win32/windows.h"

namespace win32 {
namespace {

// Holds a progress bar's range and position in the control data owned by its window and answers
// the PBM messages from it. Every position change passes through moveTo, which limits it to the
// range and tells the desktop only when the value really changes. WM_CREATE has to come before the
// PBM messages, because data() dereferences the control without a check.
struct ProgressData : ControlData {
    int low = 0;
    int high = 100;
    int position = 0;
    void describe(desktop::ControlState& state) const override {
        state.rangeLow = low;
        state.rangeHigh = high;
        state.position = position;
    }
};

ProgressData& data(HWND window) { return static_cast<ProgressData&>(*window->control); }

void moveTo(HWND window, int position) {
    ProgressData& bar = data(window);
    // std::clamp needs low <= high, so a reversed range pins the bar to its low bound: 150 in
    // 0..100 gives 100, while any position in 50..10 gives 50.
    const int clamped = bar.high >= bar.low ? std::clamp(position, bar.low, bar.high) : bar.low;
    if (clamped == bar.position) return;
    bar.position = clamped;
    desktop::Event event = eventOf(desktop::Event::What::ProgressPos, window);
    event.position = clamped;
    report(event);
}

}  // namespace

LRESULT progressProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: window->control = std::make_unique<ProgressData>(); return 0;
    case PBM_SETRANGE: {
        ProgressData& bar = data(window);
        // Packed before the bounds are overwritten; 0..100 comes back as 0x00640000.
        const LRESULT previous = MAKELONG(bar.low, bar.high);
        bar.low = LOWORD(lParam);
        bar.high = HIWORD(lParam);
        desktop::Event event = eventOf(desktop::Event::What::ProgressRange, window);
        event.rangeLow = bar.low;
        event.rangeHigh = bar.high;
        report(event);
        // Pulls the old position into the new range after the range event: 80 becomes 50 in 0..50,
        // and a position that still fits reports nothing.
        moveTo(window, bar.position);
        return previous;
    }
    case PBM_GETRANGE: return wParam != 0 ? data(window).low : data(window).high;
    case PBM_SETPOS: {
        const int previous = data(window).position;
        moveTo(window, static_cast<int>(wParam));
        return previous;
    }
    case PBM_GETPOS: return data(window).position;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace win32
