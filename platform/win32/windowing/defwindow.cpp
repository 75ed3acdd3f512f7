// Default processing of window messages, and the keyboard focus.
#include <cstring>

#include "platform/win32/layer.h"
#include "platform/win32/windowing/window_object.h"
#include "platform/win32/windows.h"

namespace win32 {
namespace {

// May still hold a window that has since been destroyed, so read it through GetFocus, which checks
// isLive.
HWND focusWindow = nullptr;

// Returns the characters copied, without the terminator. The test for size 0 also keeps size - 1
// from wrapping round.
LRESULT copyText(const std::string& text, WPARAM size, LPARAM buffer) {
    auto* out = reinterpret_cast<char*>(buffer);
    if (out == nullptr || size == 0) return 0;
    const std::size_t length = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
    return static_cast<LRESULT>(length);
}

}  // namespace

// Stores the text directly: unlike WM_SETTEXT, this sends no message and reports no Text event.
void setTextByPerson(HWND window, const std::string& text) {
    if (isLive(window)) window->text = text;
}

}  // namespace win32

using namespace win32;

HWND GetFocus() { return isLive(focusWindow) ? focusWindow : nullptr; }

HWND SetFocus(HWND window) {
    HWND previous = GetFocus();
    // A dead window leaves the focus where it is, while null is accepted and clears it.
    if (window != nullptr && !isLive(window)) return previous;
    if (window == previous) return previous;
    // Set before the messages go out, so a WM_KILLFOCUS handler that calls GetFocus already sees
    // the new state.
    focusWindow = window;
    if (previous != nullptr) SendMessageA(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    if (window != nullptr) {
        topLevelOf(window)->savedFocus = window;
        SendMessageA(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
        report(desktop::Event::What::Focus, window);
    } else if (isLive(previous)) {
        report(desktop::Event::What::Focus, topLevelOf(previous));
    }
    return previous;
}

HWND GetActiveWindow() {
    HWND focus = GetFocus();
    return focus != nullptr ? topLevelOf(focus) : activeModalWindow();
}

// Several cases send a further message instead of acting, so the window's own procedure can step
// in: SC_CLOSE sends WM_CLOSE, and only if that arrives here is the window destroyed.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!isLive(window)) return 0;
    switch (message) {
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(lParam);
        std::string value = text != nullptr ? text : "";
        // Setting the same text again changes nothing and reports nothing.
        if (value != window->text) {
            window->text = value;
            report(desktop::Event::What::Text, window, value);
        }
        return TRUE;
    }
    case WM_GETTEXT: return copyText(window->text, wParam, lParam);
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(window->text.size());
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_SYSCOMMAND:
        // Win32 reserves the low four bits of the command for itself, so they are masked off
        // before comparing: 0xF063 becomes 0xF060.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessageA(window, WM_CLOSE, 0, 0); break;
        case SC_KEYMENU: trackSystemMenu(window); break;
        case SC_MINIMIZE: ShowWindow(window, SW_MINIMIZE); break;
        case SC_RESTORE:
            ShowWindow(window, SW_RESTORE);
            InvalidateRect(window, nullptr, TRUE);
            break;
        default: break;
        }
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+Space opens the system menu of the top-level window, even when a child receives the
        // key.
        if (wParam == VK_SPACE && (GetKeyState(VK_MENU) & 0x8000) != 0) {
            SendMessageA(topLevelOf(window), WM_SYSCOMMAND, SC_KEYMENU, ' ');
        }
        return 0;
    case WM_RBUTTONUP: {
        POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // The click arrives in client coordinates, but WM_CONTEXTMENU carries screen coordinates.
        ClientToScreen(window, &point);
        SendMessageA(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), MAKELPARAM(point.x, point.y));
        return 0;
    }
    // Climbs one parent at a time until a procedure handles it or a top-level window is reached;
    // wParam passes up unchanged.
    case WM_CONTEXTMENU:
    case WM_DROPFILES:
        // A child hands these to its parent, as the shell's drop convention and context menus expect.
        if (window->isChild() && window->parent != nullptr)
            return SendMessageA(window->parent, message, wParam, lParam);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // The pair is needed even with nothing to draw, since in Win32 BeginPaint validates the
        // area and WM_PAINT would otherwise keep coming.
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_SETICON: {
        // Any wParam other than ICON_BIG selects the small icon. Only a changed big icon is
        // reported.
        HICON& slot = wParam == ICON_BIG ? window->bigIcon : window->smallIcon;
        HICON previous = slot;
        slot = reinterpret_cast<HICON>(lParam);
        if (slot != previous && wParam == ICON_BIG) report(desktop::Event::What::Icon, window);
        return reinterpret_cast<LRESULT>(previous);
    }
    case WM_QUERYDRAGICON: return reinterpret_cast<LRESULT>(window->bigIcon);
    case WM_ERASEBKGND:
    // Answers that the background is dealt with, though nothing is drawn here.
    case WM_ICONERASEBKGND: return 1;
    default: return 0;
    }
}
