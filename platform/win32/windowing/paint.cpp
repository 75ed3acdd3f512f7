// The painting calls: top-level windows paint on WM_PAINT; controls are drawn by the desktop
// from their state.
#include "platform/win32/layer.h"
#include "platform/win32/windowing/window_object.h"
#include "platform/win32/windows.h"

using namespace win32;

BOOL RedrawWindow(HWND window, LPCRECT, HRGN, UINT flags) {
    if (!isLive(window)) return FALSE;
    if ((flags & RDW_INVALIDATE) != 0) InvalidateRect(window, nullptr, TRUE);
    desktop::Desktop* desktop = attachedDesktop();
    if ((flags & RDW_UPDATENOW) != 0 && desktop != nullptr) desktop->repaint(reinterpret_cast<desktop::Handle>(window));
    return TRUE;
}

BOOL InvalidateRect(HWND window, LPCRECT, BOOL) {
    if (!isLive(window)) return FALSE;
    // Controls are drawn by the desktop from their state; only top-level windows paint.
    wantPaint(topLevelOf(window));
    return TRUE;
}

BOOL UpdateWindow(HWND window) {
    if (!isLive(window)) return FALSE;
    if (window->needsPaint) SendMessageA(window, WM_PAINT, 0, 0);
    return TRUE;
}

HDC BeginPaint(HWND window, LPPAINTSTRUCT paint) {
    if (!isLive(window) || paint == nullptr) return nullptr;
    window->needsPaint = false;
    paint->hdc = reinterpret_cast<HDC>(window);
    paint->fErase = FALSE;
    GetClientRect(window, &paint->rcPaint);
    return paint->hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT*) { return TRUE; }

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXICON:
    case SM_CYICON: return 32;
    default: return 0;
    }
}

BOOL DrawIcon(HDC dc, int, int, HICON icon) {
    // A minimised window shows its icon through the desktop's own task bar or window list.
    HWND window = reinterpret_cast<HWND>(dc);
    if (!isLive(window) || icon == nullptr) return FALSE;
    window->bigIcon = icon;
    return TRUE;
}
