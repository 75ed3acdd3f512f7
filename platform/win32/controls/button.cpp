// Push buttons and automatic check boxes.
#include "platform/win32/controls/controls.h"
#include "platform/win32/layer.h"
#include "platform/win32/windowing/window_object.h"
#include "platform/win32/windows.h"

namespace win32 {
namespace {

struct ButtonData : ControlData {
    int check = BST_UNCHECKED;
    void describe(desktop::ControlState& state) const override { state.check = check; }
};

// The cast relies on WM_CREATE having put a ButtonData into the window, so no other message that
// reads the check state may come before it.
ButtonData& data(HWND window) { return static_cast<ButtonData&>(*window->control); }

bool isCheckBox(HWND window) {
    const DWORD type = window->style & BS_TYPEMASK;
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX;
}

void reportCheck(HWND window, bool byPerson) {
    desktop::Event event = eventOf(desktop::Event::What::Check, window);
    event.check = data(window).check;
    event.byPerson = byPerson;
    report(event);
}

// Mouse, space key and BM_CLICK all end here, so this one test keeps a disabled button silent for
// each of them.
void click(HWND window) {
    if (!window->enabled()) return;
    // Only the automatic kind flips itself. A plain BS_CHECKBOX keeps its state until someone
    // sends BM_SETCHECK.
    if ((window->style & BS_TYPEMASK) == BS_AUTOCHECKBOX) {
        data(window).check = data(window).check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
        reportCheck(window, true);
    }
    // Sent after the flip, so a parent that asks for BM_GETCHECK in its handler gets the new
    // state.
    SendMessageA(window->parent, WM_COMMAND, MAKEWPARAM(window->id, BN_CLICKED), reinterpret_cast<LPARAM>(window));
}

}  // namespace

LRESULT buttonProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: window->control = std::make_unique<ButtonData>(); return 0;
    case BM_GETCHECK: return data(window).check;
    case BM_SETCHECK: {
        const int check = static_cast<int>(wParam);
        // Setting the state it already has reports nothing. A change made here is reported as the
        // program's, not a person's, and the parent gets no BN_CLICKED.
        if (check != data(window).check) {
            data(window).check = check;
            reportCheck(window, false);
        }
        return 0;
    }
    case BM_CLICK: click(window); return 0;
    case WM_LBUTTONDOWN:
        if (window->enabled()) SetFocus(window);
        return 0;
    case WM_LBUTTONUP: click(window); return 0;
    case WM_KEYUP:
        if (wParam == VK_SPACE) click(window);
        return 0;
    case WM_GETDLGCODE:
        // A check box gives neither push button flag, so a dialog does not take it for a default
        // button candidate.
        if (isCheckBox(window)) return DLGC_BUTTON;
        return DLGC_BUTTON |
               ((window->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace win32
