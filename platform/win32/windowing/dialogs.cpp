// The dialog manager: dialogs built from templates, their default procedure, the keyboard
// interface (Tab, Enter, Esc) and modal loops that disable their owner.
#include <algorithm>
#include <cctype>

#include "platform/win32/controls/controls.h"
#include "platform/win32/layer.h"
#include "platform/win32/windowing/window_object.h"
#include "platform/win32/windows.h"

namespace win32 {
namespace {

// Builds dialogs from templates, runs modal ones to their end and turns keys into dialog commands.
// createDialog makes the window and its controls, sends WM_INITDIALOG and shows the window if the
// template asks for it. DialogBoxIndirectParamA disables the owner before that, then pumps
// messages until EndDialog has set dialogEnded. Its loop offers each message to IsDialogMessageA,
// which handles Tab, Enter, Esc and mnemonics and dispatches the rest. Messages for the dialog
// itself reach DefDlgProcA, which asks the dialog's own procedure before applying the defaults.
bool isDescendant(HWND window, HWND ancestor) {
    for (HWND w = window; w != nullptr; w = w->isChild() ? w->parent : nullptr) {
        if (w == ancestor) return true;
    }
    return false;
}

bool isPushButton(HWND window) {
    if (!isLive(window) || window->className != "BUTTON") return false;
    const DWORD type = window->style & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

bool canTakeFocus(HWND control) {
    return (control->style & WS_TABSTOP) != 0 && control->visible() && control->enabled();
}

HWND firstTabStop(HWND dialog) {
    for (HWND child : dialog->children) {
        if (canTakeFocus(child)) return child;
    }
    return nullptr;
}

// The character after a lone '&' of a caption, in upper case, or 0.
int mnemonicOf(const std::string& caption) {
    for (std::size_t at = 0; at + 1 < caption.size(); ++at) {
        if (caption[at] != '&') continue;
        // The cast matters for accented letters: a negative char passed to std::toupper is
        // undefined behaviour.
        if (caption[at + 1] != '&') return std::toupper(static_cast<unsigned char>(caption[at + 1]));
        // Steps over the second half of a doubled '&', so that it cannot start a mnemonic: "R&&D
        // &Go" gives 'G', not 'D'.
        ++at;
    }
    return 0;
}

void pressCommand(HWND dialog, int id);

// A letter or digit that is a control's mnemonic presses that button, or ticks that check
// box; true when some control had it.
bool takeMnemonic(HWND dialog, int key) {
    for (HWND child : dialog->children) {
        if (child->className != "BUTTON" || !child->visible() || !child->enabled() || mnemonicOf(child->text) != key)
            continue;
        if (isPushButton(child)) {
            // A push button's command goes straight to the dialog and the focus stays where it
            // was; other button types take the focus and handle the click themselves.
            pressCommand(dialog, child->id);
        } else {
            SetFocus(child);
            SendMessageA(child, BM_CLICK, 0, 0);
        }
        return true;
    }
    return false;
}

// A disabled control swallows its command, but a missing one does not: the command then goes out
// with a null lParam, so Esc works in a dialog without a Cancel button. The command is sent, not
// posted, so the dialog may have ended by the time this returns.
void pressCommand(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    if (control != nullptr && !control->enabled()) return;
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

}  // namespace

// Names are compared exactly, case included; a class not listed gets the default window procedure.
WNDPROC classProcedure(const std::string& className) {
    if (className == "#32770") return DefDlgProcA;
    if (className == "BUTTON") return buttonProcedure;
    if (className == "EDIT") return editProcedure;
    if (className == "STATIC") return staticProcedure;
    if (className == "LISTBOX") return listBoxProcedure;
    if (className == PROGRESS_CLASSA) return progressProcedure;
    if (className == ANIMATE_CLASSA) return animationProcedure;
    return DefWindowProcA;
}

namespace {

HWND createDialog(const DialogTemplate* dialog, HWND owner, DLGPROC proc, LPARAM param, bool modal) {
    if (dialog == nullptr) return nullptr;
    const RECT frame{dialog->x, dialog->y, dialog->x + dialog->cx, dialog->y + dialog->cy};
    // The dialog is made top-level whatever its template says, and a control given as owner stands
    // for the window it sits in.
    HWND window = createWindow("#32770", dialog->caption, dialog->style & ~WS_CHILD, dialog->exStyle, frame,
                               owner != nullptr ? topLevelOf(owner) : nullptr, 0);
    // Templates made on the fly (message boxes) carry no number.
    window->name = dialog->id >= 0 ? std::to_string(dialog->id) : "box";
    // A dialog without an owner is not marked modal, even when it is run by a modal loop.
    window->modal = modal && window->parent != nullptr;
    window->dialogProc = proc;
    window->fontName = dialog->fontName;
    window->pointSize = dialog->pointSize;
    window->units = baseUnitsFor(dialog->fontName, dialog->pointSize);
    for (const DialogItem& item : dialog->items) {
        const RECT place{item.x, item.y, item.x + item.cx, item.y + item.cy};
        createWindow(item.windowClass, item.text, item.style | WS_CHILD, item.exStyle, place, window, item.id);
    }
    // Reported before WM_INITDIALOG, so the desktop hears of the dialog before anything its
    // procedure does, and with the template's caption.
    report(desktop::Event::What::Open, window, window->text);
    HWND focus = firstTabStop(window);
    // A nonzero answer leaves the choice of focus to the dialog manager; zero means the procedure
    // has seen to it.
    const bool setFocus = SendMessageA(window, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), param) != 0;
    // The procedure may have destroyed the dialog while handling WM_INITDIALOG.
    if (!isLive(window)) return nullptr;
    // Searched again, since the procedure may have hidden, disabled or enabled controls since the
    // first search.
    if (setFocus) window->savedFocus = firstTabStop(window);
    if ((dialog->style & WS_VISIBLE) != 0) {
        // The bit is cleared first so that ShowWindow finds the window hidden and has a change to
        // make.
        window->style &= ~WS_VISIBLE;
        ShowWindow(window, SW_SHOW);
        if (window->savedFocus != nullptr) SetFocus(window->savedFocus);
    }
    return window;
}

}  // namespace

HWND createModalDialog(HINSTANCE, const DialogTemplate* dialog, HWND owner, DLGPROC proc, LPARAM param) {
    return createDialog(dialog, owner, proc, param, true);
}

}  // namespace win32

using namespace win32;

HWND CreateDialogIndirectParamA(HINSTANCE, const DialogTemplate* dialog, HWND owner, DLGPROC proc, LPARAM param) {
    return createDialog(dialog, owner, proc, param, false);
}

INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, const DialogTemplate* dialog, HWND owner, DLGPROC proc,
                                LPARAM param) {
    HWND ownerWindow = owner != nullptr ? topLevelOf(owner) : nullptr;
    // Remembers whether this call does the disabling: an owner that was disabled before, perhaps
    // by another modal dialog, must still be so afterwards.
    const bool disabledOwner = ownerWindow != nullptr && ownerWindow->enabled();
    if (disabledOwner) EnableWindow(ownerWindow, FALSE);
    HWND window = createModalDialog(instance, dialog, ownerWindow, proc, param);
    // Stays -1 when no window could be made or when the window was destroyed inside the loop,
    // since no dialogResult can be read then.
    INT_PTR result = -1;
    if (window != nullptr) {
        // Leaves the modal stack at the end of this block, before the owner is enabled and the
        // dialog destroyed.
        ModalScope scope(window);
        // EndDialog may have been called during WM_INITDIALOG; the dialog is then neither shown
        // nor pumped, and its result is returned at once.
        if (!window->dialogEnded) {
            ShowWindow(window, SW_SHOW);
            if (GetFocus() == nullptr || topLevelOf(GetFocus()) != window) SetFocus(window->savedFocus);
        }
        MSG message;
        while (isLive(window) && !window->dialogEnded) {
            if (!GetMessageA(&message, nullptr, 0, 0)) {
                // This loop has taken the WM_QUIT meant for the whole program, so it is posted
                // again, with its exit code, for the loop outside.
                PostQuitMessage(static_cast<int>(message.wParam));
                break;
            }
            if (!IsDialogMessageA(window, &message)) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
        }
        if (isLive(window)) result = window->dialogResult;
    }
    // The owner is enabled before the dialog goes and the focus is handed back, so that the focus
    // returns to a window that accepts input.
    if (disabledOwner) EnableWindow(ownerWindow, TRUE);
    if (isLive(window)) DestroyWindow(window);
    if (isLive(ownerWindow) && ownerWindow->savedFocus != nullptr) SetFocus(ownerWindow->savedFocus);
    return result;
}

// Marks and hides the dialog but does not destroy it, so the procedure that called this can go on
// using the handle. The modal loop sees dialogEnded after the current message and destroys the
// window.
BOOL EndDialog(HWND dialog, INT_PTR result) {
    if (!isLive(dialog)) return FALSE;
    dialog->dialogEnded = true;
    dialog->dialogResult = result;
    ShowWindow(dialog, SW_HIDE);
    return TRUE;
}

LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!isLive(dialog)) return 0;
    if (dialog->dialogProc != nullptr) {
        // Cleared before the call, so a procedure that handles a message without setting a result
        // answers 0.
        dialog->dialogMessageResult = 0;
        const INT_PTR handled = dialog->dialogProc(dialog, message, wParam, lParam);
        // Here the return value is itself the answer, about the focus, and createDialog reads it.
        if (message == WM_INITDIALOG) return handled;
        if (handled != 0) return dialog->dialogMessageResult;
        if (!isLive(dialog)) return 0;
    }
    switch (message) {
    case WM_CLOSE: {
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        if (cancel == nullptr || cancel->enabled()) {
            // Closing becomes a Cancel command, posted so that it runs after the current message.
            // A disabled Cancel button blocks it; a dialog with no such button still gets the
            // command.
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        }
        return 0;
    }
    case DM_GETDEFID:
        for (HWND child : dialog->children) {
            if (child->className == "BUTTON" && (child->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
                // The id is in the low word and the marker in the high word, which tells a default
                // button from the plain 0 returned when there is none.
                return MAKELONG(child->id, DC_HASDEFID);
            }
        }
        return 0;
    case WM_SETFOCUS:
        if (dialog->savedFocus != nullptr && isLive(dialog->savedFocus)) SetFocus(dialog->savedFocus);
        return 0;
    case WM_INITDIALOG:
    case WM_COMMAND: return 0;
    default: return DefWindowProcA(dialog, message, wParam, lParam);
    }
}

// Goes round the usable controls in child order. A control that is not among them, null included,
// leads to the first one, or to the last when going back; a lone stop leads to itself.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    if (!isLive(dialog)) return nullptr;
    std::vector<HWND> stops;
    for (HWND child : dialog->children) {
        if (canTakeFocus(child)) stops.push_back(child);
    }
    if (stops.empty()) return nullptr;
    auto at = std::find(stops.begin(), stops.end(), control);
    if (at == stops.end()) return previous ? stops.back() : stops.front();
    const auto index = static_cast<std::size_t>(at - stops.begin());
    // Adding the size before taking 1 away keeps the unsigned index from wrapping below zero: of 3
    // stops, back from 0 gives (0 + 3 - 1) % 3 = 2, and on from 2 gives 0.
    const std::size_t next = previous ? (index + stops.size() - 1) % stops.size() : (index + 1) % stops.size();
    return stops[next];
}

BOOL IsDialogMessageA(HWND dialog, LPMSG message) {
    // A message for a window outside the dialog, or for none, is left to the caller to dispatch.
    if (!isLive(dialog) || message == nullptr || !isDescendant(message->hwnd, dialog)) return FALSE;
    const bool letterOrDigit =
        (message->wParam >= 'A' && message->wParam <= 'Z') || (message->wParam >= '0' && message->wParam <= '9');
    if (message->message == WM_SYSKEYDOWN && letterOrDigit && (GetKeyState(VK_MENU) & 0x8000) != 0 &&
        takeMnemonic(dialog, static_cast<int>(message->wParam))) {
        return TRUE;
    }
    // A letter without Alt works as a mnemonic too, unless the control it is meant for asks for
    // characters, as a text field does. Ctrl is excluded so that Ctrl+C does not press the button
    // marked C.
    if (message->message == WM_KEYDOWN && letterOrDigit && (GetKeyState(VK_CONTROL) & 0x8000) == 0) {
        const LRESULT code =
            SendMessageA(message->hwnd, WM_GETDLGCODE, message->wParam, reinterpret_cast<LPARAM>(message));
        if ((code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) == 0 &&
            takeMnemonic(dialog, static_cast<int>(message->wParam)))
            return TRUE;
    }
    if (message->message == WM_KEYDOWN) {
        const LRESULT code =
            SendMessageA(message->hwnd, WM_GETDLGCODE, message->wParam, reinterpret_cast<LPARAM>(message));
        if ((code & DLGC_WANTALLKEYS) == 0) {
            switch (message->wParam) {
            case VK_TAB:
                if ((code & DLGC_WANTTAB) == 0) {
                    const bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
                    if (HWND next = GetNextDlgTabItem(dialog, GetFocus(), back)) SetFocus(next);
                    return TRUE;
                }
                // A control that wants Tab for itself gets it through the dispatch at the end.
                break;
            case VK_RETURN: {
                HWND focus = GetFocus();
                int id = IDOK;
                // Enter presses the push button with the focus; failing that the dialog's default
                // button, and failing that IDOK.
                if (isPushButton(focus) && isDescendant(focus, dialog)) {
                    id = focus->id;
                } else {
                    const LRESULT defId = SendMessageA(dialog, DM_GETDEFID, 0, 0);
                    if (HIWORD(defId) == DC_HASDEFID) id = LOWORD(defId);
                }
                pressCommand(dialog, id);
                return TRUE;
            }
            case VK_ESCAPE: pressCommand(dialog, IDCANCEL); return TRUE;
            default: break;
            }
        }
    }
    // The message is dispatched here, so a caller must not dispatch it again after TRUE.
    TranslateMessage(message);
    DispatchMessageA(message);
    return TRUE;
}
