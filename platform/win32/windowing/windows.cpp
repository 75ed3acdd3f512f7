// The window registry and the window calls that every kind of window shares.
#include <algorithm>
#include <charconv>
#include <cstring>

#include "platform/win32/layer.h"
#include "platform/win32/windowing/window_object.h"
#include "platform/win32/windows.h"

namespace win32 {
namespace {

// Owns the list of live windows and implements the calls that create, show, move, question and
// destroy them. A handle is usable while it is in the registry, so most calls ask isLive before
// they touch the object. Creation registers a window before its first message, and destruction
// removes it before the memory is freed. Positions are stored in dialog units and converted to
// pixels at the calls' edge. State changes are sent to the window's procedure or reported to the
// desktop, often both.
std::vector<HWND>& registry() {
    static std::vector<HWND> windows;
    return windows;
}

// A stand-alone object that is never registered, so isLive denies it and calls that check for a
// live window leave it alone.
HWND desktopWindow() {
    static HWND__ root;
    return &root;
}

desktop::Event::What visibilityEvent(bool visible) {
    return visible ? desktop::Event::What::Show : desktop::Event::What::Hide;
}

}  // namespace

// Compares the pointer without following it, so even the handle of a destroyed window may be asked
// about.
bool isLive(HWND window) {
    if (window == nullptr) return false;
    auto& windows = registry();
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

// The list itself, not a copy: creating or destroying a window while looping over it breaks the
// loop.
const std::vector<HWND>& liveWindows() { return registry(); }

// A pop-up's parent field holds its owner, so the climb stops at the first window that is not a
// child.
HWND topLevelOf(HWND window) {
    while (window != nullptr && window->isChild() && window->parent != nullptr) window = window->parent;
    return window;
}

std::string controlName(HWND window) {
    HWND top = topLevelOf(window);
    if (top == window) return window->name;
    // In one string: every change of a control is reported under this name.
    char digits[16];
    // The longest int, "-2147483648", has 11 characters, so the buffer always suffices.
    char* end = std::to_chars(digits, digits + sizeof digits, window->id).ptr;
    std::string name;
    // Room for both parts and the colon: "102" and "1024" need 3 + 1 + 4 = 8.
    name.reserve(top->name.size() + 1 + static_cast<std::size_t>(end - digits));
    name += top->name;
    name += ':';
    name.append(digits, end);
    return name;
}

HWND createWindow(const std::string& className, const std::string& text, DWORD style, DWORD exStyle, const RECT& rect,
                  HWND parent, int id) {
    auto* window = new HWND__;
    window->className = className;
    window->proc = classProcedure(className);
    window->text = text;
    // Visibility is held back until WM_CREATE has been handled, so the procedure sees a hidden
    // window while it sets itself up.
    window->style = style & ~WS_VISIBLE;
    window->exStyle = exStyle;
    window->rect = rect;
    // A window on the desktop is stored as having no parent, so climbs up the parents end at null.
    window->parent = parent == desktopWindow() ? nullptr : parent;
    window->id = id;
    // Must come before WM_CREATE: SendMessageA ignores a window that is not registered.
    registry().push_back(window);
    if (window->isChild() && window->parent != nullptr) window->parent->children.push_back(window);
    SendMessageA(window, WM_CREATE, 0, 0);
    // Adds the one bit to the current style, which keeps changes made during WM_CREATE. No
    // WM_SHOWWINDOW, paint request or Show report comes from here.
    if ((style & WS_VISIBLE) != 0) window->style |= WS_VISIBLE;
    return window;
}

}  // namespace win32

using namespace win32;

HWND GetDesktopWindow() { return desktopWindow(); }

BOOL IsWindow(HWND window) { return isLive(window) ? TRUE : FALSE; }

// Every window from this one up to its top-level window must be live and visible. An owner is not
// asked, so a pop-up can be visible while its owner is hidden.
BOOL IsWindowVisible(HWND window) {
    for (HWND w = window; w != nullptr; w = w->isChild() ? w->parent : nullptr) {
        if (!isLive(w) || !w->visible()) return FALSE;
    }
    return window != nullptr;
}

BOOL IsWindowEnabled(HWND window) { return isLive(window) && window->enabled() ? TRUE : FALSE; }

BOOL IsIconic(HWND window) { return isLive(window) && window->iconic ? TRUE : FALSE; }

// Returns whether the window was disabled before, not whether the call worked.
BOOL EnableWindow(HWND window, BOOL enable) {
    if (!isLive(window)) return FALSE;
    const bool wasDisabled = !window->enabled();
    // Already in the wanted state: enabling an enabled window compares false with false and leaves
    // without a message or a report.
    if (wasDisabled == !enable) return wasDisabled;
    if (enable) {
        window->style &= ~WS_DISABLED;
    } else {
        window->style |= WS_DISABLED;
        // A disabled window must not keep the focus.
        if (GetFocus() == window) SetFocus(nullptr);
    }
    desktop::Event event = eventOf(desktop::Event::What::Enable, window);
    event.enabled = enable != FALSE;
    report(event);
    SendMessageA(window, WM_ENABLE, enable, 0);
    return wasDisabled;
}

BOOL ShowWindow(HWND window, int command) {
    if (!isLive(window)) return FALSE;
    const bool wasVisible = window->visible();
    // Every command but SW_HIDE shows the window, so minimizing a hidden one also makes it
    // visible.
    const bool show = command != SW_HIDE;
    const bool wasIconic = window->iconic;
    if (command == SW_MINIMIZE || command == SW_SHOWMINIMIZED) window->iconic = true;
    if (command == SW_RESTORE || command == SW_SHOWNORMAL) window->iconic = false;
    if (window->iconic != wasIconic) report(desktop::Event::What::Flags, window);
    if (show != wasVisible) {
        if (show) {
            window->style |= WS_VISIBLE;
        } else {
            window->style &= ~WS_VISIBLE;
        }
        // Sent after the style has changed, so the procedure already sees the new state.
        SendMessageA(window, WM_SHOWWINDOW, show, 0);
        // Only top-level windows paint. Showing one asks for a paint, and hiding it withdraws a
        // paint still waiting.
        if (!window->isChild()) {
            if (show) wantPaint(window);
            else window->needsPaint = false;
        }
        report(visibilityEvent(show), window);
    }
    return wasVisible ? TRUE : FALSE;
}

BOOL DestroyWindow(HWND window) {
    if (!isLive(window) || window->destroying) return FALSE;
    // Set before any message goes out: a handler that destroys the same window again gets FALSE
    // instead of a second deletion.
    window->destroying = true;
    // Owned pop-ups go with their owner.
    for (HWND other : std::vector<HWND>(registry())) {
        if (other != window && !other->isChild() && other->parent == window) DestroyWindow(other);
    }
    // Sent while the children still exist, so the handler can read its controls; WM_NCDESTROY
    // follows when they are gone.
    SendMessageA(window, WM_DESTROY, 0, 0);
    // Loops over a copy, because each child removes itself from the list as it dies.
    for (HWND child : std::vector<HWND>(window->children)) DestroyWindow(child);
    SendMessageA(window, WM_NCDESTROY, 0, 0);
    if (!window->isChild()) report(desktop::Event::What::Destroy, window);
    if (GetFocus() == window) SetFocus(nullptr);
    auto& windows = registry();
    // Taken out before forgetWindow clears the queue: PostMessageA now refuses the handle, so no
    // new message can slip in for a window about to be freed.
    windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
    if (window->isChild() && isLive(window->parent)) {
        auto& siblings = window->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
    }
    forgetWindow(window);
    if (window->systemMenu != nullptr) DestroyMenu(window->systemMenu);
    delete window;
    return TRUE;
}

// For a pop-up this is its owner.
HWND GetParent(HWND window) { return isLive(window) ? window->parent : nullptr; }

// Looks at direct children only, in the order they were created, so the first of several with the
// same id wins.
HWND GetDlgItem(HWND dialog, int id) {
    if (!isLive(dialog)) return nullptr;
    for (HWND child : dialog->children) {
        if (child->id == id) return child;
    }
    return nullptr;
}

int GetDlgCtrlID(HWND window) { return isLive(window) ? window->id : 0; }

// The text goes through the window's procedure, which decides how to store it.
BOOL SetWindowTextA(HWND window, LPCSTR text) {
    return isLive(window) ? static_cast<BOOL>(SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)))
                          : FALSE;
}

int GetWindowTextA(HWND window, LPSTR buffer, int size) {
    // The buffer is left untouched here, so a caller must not read it after a 0 for a dead window.
    if (!isLive(window)) return 0;
    return static_cast<int>(
        SendMessageA(window, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthA(HWND window) {
    return isLive(window) ? static_cast<int>(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0)) : 0;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) { return SetWindowTextA(GetDlgItem(dialog, id), text); }

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
    return static_cast<UINT>(GetWindowTextA(GetDlgItem(dialog, id), buffer, size));
}

// A missing control needs no check: its null handle makes SendMessageA return 0.
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessageA(GetDlgItem(dialog, id), message, wParam, lParam);
}

// Narrows the value to LONG; procedures and pointers kept as user data need the pointer form.
LONG GetWindowLongA(HWND window, int index) { return static_cast<LONG>(GetWindowLongPtrA(window, index)); }

INT_PTR GetWindowLongPtrA(HWND window, int index) {
    // 0 can also be a genuine value, so it does not prove failure.
    if (!isLive(window)) return 0;
    switch (index) {
    case GWL_STYLE: return static_cast<INT_PTR>(window->style);
    case GWL_EXSTYLE: return static_cast<INT_PTR>(window->exStyle);
    case GWL_ID: return window->id;
    case GWLP_WNDPROC: return reinterpret_cast<INT_PTR>(window->proc);
    case GWLP_USERDATA: return window->userData;
    default: return 0;
    }
}

INT_PTR SetWindowLongPtrA(HWND window, int index, INT_PTR value) {
    if (!isLive(window)) return 0;
    const INT_PTR previous = GetWindowLongPtrA(window, index);
    switch (index) {
    case GWL_STYLE:
        // Writes the bits and nothing more: flipping WS_VISIBLE here sends no WM_SHOWWINDOW and
        // asks for no paint, as ShowWindow would.
        window->style = static_cast<DWORD>(value);
        if (previous != value) report(desktop::Event::What::Flags, window);
        break;
    case GWL_EXSTYLE:
        window->exStyle = static_cast<DWORD>(value);
        if (previous != value) report(desktop::Event::What::Flags, window);
        break;
    // Later reports name a control by the new id, and GetDlgItem finds it only under that one.
    case GWL_ID: window->id = static_cast<int>(value); break;
    // The old procedure is returned, so the new one can pass messages on to it through
    // CallWindowProcA.
    case GWLP_WNDPROC: window->proc = reinterpret_cast<WNDPROC>(value); break;
    case GWLP_USERDATA: window->userData = value; break;
    default: return 0;
    }
    return previous;
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    if (!isLive(window)) return FALSE;
    const DWORD exStyle = window->exStyle;
    if ((flags & SWP_NOZORDER) == 0) {
        // The two topmost markers are the only values of insertAfter that have an effect; no
        // stacking order is kept here.
        if (insertAfter == HWND_TOPMOST) window->exStyle |= WS_EX_TOPMOST;
        if (insertAfter == HWND_NOTOPMOST) window->exStyle &= ~WS_EX_TOPMOST;
    }
    // The window's own base units, so the pixels given are the pixels it then has.
    const desktop::BaseUnits units = unitsOf(window);
    const RECT before = window->rect;
    const LONG width = before.right - before.left;
    const LONG height = before.bottom - before.top;
    if ((flags & SWP_NOMOVE) == 0) {
        window->rect.left = units.unitsX(x);
        window->rect.top = units.unitsY(y);
    }
    // Reckoned from the new left edge, so a pure move keeps the size: left 10 and right 110, moved
    // to 30, give 130.
    window->rect.right = window->rect.left + ((flags & SWP_NOSIZE) == 0 ? units.unitsX(cx) : width);
    window->rect.bottom = window->rect.top + ((flags & SWP_NOSIZE) == 0 ? units.unitsY(cy) : height);
    if (window->exStyle != exStyle) report(desktop::Event::What::Flags, window);
    const RECT& after = window->rect;
    if (after.left != before.left || after.top != before.top || after.right != before.right ||
        after.bottom != before.bottom)
        report(desktop::Event::What::Move, window);
    return TRUE;
}

namespace {

// The origin of a window's client area on the screen, in pixels.
POINT clientOrigin(HWND window) {
    const desktop::BaseUnits units = unitsOf(window);
    POINT origin{0, 0};
    // A child's position is relative to its parent, so the offsets add up until the top-level
    // window, whose position is on the screen. The starting window's units convert every step.
    for (HWND w = window; w != nullptr; w = w->isChild() ? w->parent : nullptr) {
        origin.x += units.pixelsX(w->rect.left);
        origin.y += units.pixelsY(w->rect.top);
    }
    return origin;
}

}  // namespace

BOOL GetClientRect(HWND window, LPRECT rect) {
    if (!isLive(window) || rect == nullptr) return FALSE;
    const desktop::BaseUnits units = unitsOf(window);
    *rect = RECT{0, 0, units.pixelsX(window->rect.right - window->rect.left),
                 units.pixelsY(window->rect.bottom - window->rect.top)};
    return TRUE;
}

BOOL GetWindowRect(HWND window, LPRECT rect) {
    // Also turns away a dead window or a null rectangle. The result is the client area moved to
    // its place on the screen, with no frame added.
    if (!GetClientRect(window, rect)) return FALSE;
    const POINT origin = clientOrigin(window);
    rect->left += origin.x;
    rect->right += origin.x;
    rect->top += origin.y;
    rect->bottom += origin.y;
    return TRUE;
}

BOOL ClientToScreen(HWND window, LPPOINT point) {
    if (!isLive(window) || point == nullptr) return FALSE;
    const POINT origin = clientOrigin(window);
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

// The exact reverse of ClientToScreen, using the same origin; both change the point in place.
BOOL ScreenToClient(HWND window, LPPOINT point) {
    if (!isLive(window) || point == nullptr) return FALSE;
    const POINT origin = clientOrigin(window);
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

// Converts in place from dialog units to pixels, so a second call on the same rectangle would
// scale it again.
BOOL MapDialogRect(HWND dialog, LPRECT rect) {
    if (!isLive(dialog) || rect == nullptr) return FALSE;
    const desktop::BaseUnits units = unitsOf(dialog);
    rect->left = units.pixelsX(rect->left);
    rect->right = units.pixelsX(rect->right);
    rect->top = units.pixelsY(rect->top);
    rect->bottom = units.pixelsY(rect->bottom);
    return TRUE;
}

// Calls the given procedure directly, without the live check that SendMessageA makes.
LRESULT CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc != nullptr ? proc(window, message, wParam, lParam) : 0;
}
