// Labels, frames and icons.
#include "platform/win32/controls/controls.h"
#include "platform/win32/layer.h"
#include "platform/win32/windowing/window_object.h"
#include "platform/win32/windows.h"

namespace win32 {
namespace {

// Backs static controls, whose only state of their own is an icon handle, set from the window text
// at creation or later by STM_SETICON. Nothing is added to the described control state.
struct StaticData : ControlData {
    HICON icon = nullptr;
    void describe(desktop::ControlState&) const override {}
};

StaticData& data(HWND window) { return static_cast<StaticData&>(*window->control); }

}  // namespace

// Null for a window without control data; otherwise that data must be StaticData, as the cast is
// unchecked.
HICON staticIcon(HWND control) { return control->control ? data(control).icon : nullptr; }

LRESULT staticProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        window->control = std::make_unique<StaticData>();
        // Text "#101" loads icon resource 101. The length test keeps a lone "#" from giving
        // std::stoi an empty string, on which it throws.
        if ((window->style & SS_TYPEMASK) == SS_ICON && window->text.size() > 1 && window->text[0] == '#') {
            data(window).icon = LoadIconA(nullptr, MAKEINTRESOURCE(std::stoi(window->text.substr(1))));
        }
        return 0;
    case STM_SETICON: {
        HICON previous = data(window).icon;
        data(window).icon = reinterpret_cast<HICON>(wParam);
        if (data(window).icon != previous) report(desktop::Event::What::Icon, window);
        return reinterpret_cast<LRESULT>(previous);
    }
    case WM_GETDLGCODE: return DLGC_STATIC;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace win32
