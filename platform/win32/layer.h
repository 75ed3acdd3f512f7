// How the layer meets its desktop, and the bookkeeping of modal loops and focus.
// Used by the layer's own pieces and by the class library; never by the program.
#pragma once

#include <cstdint>
#include <string>

#include "platform/desktop/desktop.h"
#include "platform/win32/winuser.h"

namespace win32 {

void attachDesktop(desktop::Desktop& desktop);
// A desktop that goes away while the program lives (a test's) detaches, so nothing reaches it.
void detachDesktop(desktop::Desktop& desktop);
// The attached desktop, or null: without one there is no input, no clock and no sound.
desktop::Desktop* attachedDesktop();

// A modal loop in progress: message boxes, dialogs run modally, the main dialog itself.
// The innermost one is the active window for input that names no window.
class ModalScope {
public:
    explicit ModalScope(HWND window);
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
};
HWND activeModalWindow();     // innermost, or null
HWND outermostModalWindow();  // the main window, or null

// The modifier keys as they were for the input message being handled.
struct KeyModifiers {
    bool shift = false, ctrl = false, alt = false;
};
BOOL postInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam, KeyModifiers modifiers = {});

// Creates a dialog that is to run modally, so that it is known as modal before anyone sees it.
HWND createModalDialog(HINSTANCE instance, const DialogTemplate* dialog, HWND owner, DLGPROC proc, LPARAM param);

// Milliseconds on the desktop's clock.
std::uint64_t now();

// The desktop's base units for a dialog font.
desktop::BaseUnits baseUnitsFor(const std::string& fontName, int pointSize);

}  // namespace win32
