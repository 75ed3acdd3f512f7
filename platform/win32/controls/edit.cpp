// Single-line edit fields.
#include "platform/win32/controls/controls.h"
#include "platform/win32/layer.h"
#include "platform/win32/windowing/window_object.h"
#include "platform/win32/windows.h"

namespace win32 {
namespace {

// typed holds one text only: a second setTypedText before the message is handled replaces the
// first. It is not cleared after use.
struct EditData : ControlData {
    std::string typed;  // what a person typed, taken when its message is handled
    void describe(desktop::ControlState&) const override {}
};

EditData& data(HWND window) { return static_cast<EditData&>(*window->control); }

// Guards input from a person only.
bool writable(HWND window) { return window->enabled() && (window->style & ES_READONLY) == 0; }

// The text is stored before the parent hears EN_CHANGE, so a handler that reads the field gets the
// new text. The notice goes out even when the text is the same as before.
void changedByPerson(HWND window, const std::string& text) {
    setTextByPerson(window, text);
    desktop::Event event = eventOf(desktop::Event::What::Text, window);
    event.text = text;
    event.byPerson = true;
    report(event);
    SendMessageA(window->parent, WM_COMMAND, MAKEWPARAM(window->id, EN_CHANGE), reinterpret_cast<LPARAM>(window));
}

}  // namespace

// Keeps what a person typed until the edit's turn in the queue comes.
void setTypedText(HWND window, const std::string& text) { data(window).typed = text; }

LRESULT editProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: window->control = std::make_unique<EditData>(); return 0;
    case WM_LBUTTONDOWN:
        if (window->enabled()) SetFocus(window);
        return 0;
    case kTypeTextMessage:
        // Typed text replaces the whole content, whereas WM_CHAR below adds one character to its
        // end.
        if (writable(window)) changedByPerson(window, data(window).typed);
        return 0;
    case WM_CHAR:
        // Codes under 0x20 are control characters, such as backspace (8) and Enter (13); they are
        // ignored and change nothing.
        if (writable(window) && wParam >= 0x20) changedByPerson(window, window->text + static_cast<char>(wParam));
        return 0;
    case EM_SETREADONLY: {
        const DWORD style = wParam != 0 ? window->style | ES_READONLY : window->style & ~ES_READONLY;
        // The event goes out only when the style really changes, but the answer is TRUE either
        // way.
        if (style != window->style) {
            window->style = style;
            report(desktop::Event::What::Flags, window);
        }
        return TRUE;
    }
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace win32
