// Message boxes are dialogs of the layer, so every desktop shows them like any other dialog
// and a script answers them by their buttons.
#include <algorithm>

#include "platform/win32/layer.h"
#include "platform/win32/windowing/window_object.h"
#include "platform/win32/windows.h"

namespace win32 {
namespace {

// Turns a message box call into a dialog template built in memory and runs it as a modal dialog.
// boxTemplate computes the layout from the text and the type. boxProcedure receives the request
// when the dialog starts, notes its buttons and icon on the window and reports the box. A click
// ends the dialog with the button's id, which MessageBoxA returns.
constexpr int kTextId = 0xFFFF;
constexpr int kIconId = 20;

struct BoxButton {
    int id;
    const char* caption;
};

// The order counts: the first button is leftmost and the default. boxButtons must cover the same
// types, because boxProcedure judges Esc by its result. Other types fall back to a single OK.
std::vector<BoxButton> buttonsOf(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    default: return {{IDOK, "OK"}};
    }
}

desktop::BoxButtons boxButtons(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return desktop::BoxButtons::OkCancel;
    case MB_YESNO: return desktop::BoxButtons::YesNo;
    default: return desktop::BoxButtons::Ok;
    }
}

desktop::BoxIcon boxIcon(UINT type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONEXCLAMATION: return desktop::BoxIcon::Exclamation;
    case MB_ICONQUESTION: return desktop::BoxIcon::Question;
    case MB_ICONSTOP: return desktop::BoxIcon::Stop;
    case MB_ICONINFORMATION: return desktop::BoxIcon::Information;
    default: return desktop::BoxIcon::None;
    }
}

// The box's size in dialog units, from its longest line and its number of lines.
DialogTemplate boxTemplate(const std::string& text, const std::string& caption, UINT type) {
    // Starts at 1, since text without a line break, even empty text, still takes a line.
    // "ab\nabcd" gives 2 lines and a longest of 4.
    int lines = 1;
    int longest = 0;
    int current = 0;
    for (char c : text) {
        if (c == '\n') {
            lines++;
            current = 0;
        } else {
            longest = std::max(longest, ++current);
        }
    }
    const auto buttons = buttonsOf(type);
    const bool hasIcon = (type & MB_ICONMASK) != 0;
    // With an icon: its left edge 10, its width 21 and a gap of 10 make 41.
    const int textLeft = hasIcon ? 41 : 8;
    const int textWidth = std::max(longest * 4, 40);
    // Each button takes 54 units, 50 for itself and 4 for the gap.
    const int buttonsWidth = static_cast<int>(buttons.size()) * 54;
    const int width = std::max(textLeft + textWidth + 8, buttonsWidth + 16);
    const int textHeight = std::max(lines * 8, hasIcon ? 20 : 8);
    // Top margin, text, gap, button height and bottom margin. The buttons' top, height - 22, is
    // the last two added together. Thirteen characters on one line with an icon and Yes/No give a
    // width of max(41 + 52 + 8, 108 + 16) = 124 and a height of 62.
    const int height = 10 + textHeight + 10 + 14 + 8;

    DialogTemplate dialog;
    dialog.id = -1;
    dialog.caption = caption;
    dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    dialog.exStyle = WS_EX_DLGMODALFRAME;
    dialog.x = 60;
    dialog.y = 60;
    dialog.cx = static_cast<short>(width);
    dialog.cy = static_cast<short>(height);
    dialog.fontName = "MS Sans Serif";
    dialog.pointSize = 8;
    if (hasIcon) {
        dialog.items.push_back({"STATIC", "", kIconId, SS_ICON | WS_VISIBLE, 0, 10, 10, 21, 20});
    }
    dialog.items.push_back({"STATIC", text, kTextId, SS_LEFT | WS_VISIBLE | WS_GROUP, 0, static_cast<short>(textLeft),
                            10, static_cast<short>(textWidth), static_cast<short>(textHeight)});
    // The extra 2 is half a gap, which centres the row. In a box 124 wide, two buttons start at 10
    // and 64, and the second ends at 114, leaving 10 on both sides.
    int x = (width - buttonsWidth) / 2 + 2;
    bool first = true;
    for (const BoxButton& button : buttons) {
        const DWORD kind = first ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        dialog.items.push_back({"BUTTON", button.caption, button.id, kind | WS_VISIBLE | WS_TABSTOP, 0,
                                static_cast<short>(x), static_cast<short>(height - 22), 50, 14});
        x += 54;
        first = false;
    }
    return dialog;
}

struct BoxRequest {
    UINT type;
    std::string text;
    std::string caption;
};

INT_PTR boxProcedure(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // Points at the request in MessageBoxA's frame, which stays valid because that call does
        // not return before the dialog has ended.
        const auto* request = reinterpret_cast<const BoxRequest*>(lParam);
        // Noted on the window before the report, so a desktop that looks at the box on hearing of
        // it finds them.
        box->boxButtons = boxButtons(request->type);
        box->boxIcon = boxIcon(request->type);
        report(desktop::Event::What::Box, box, request->text);
        return TRUE;
    }
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        int id = LOWORD(wParam);
        if (id == IDCANCEL && GetDlgItem(box, IDCANCEL) == nullptr) {
            // Esc or the close box: an OK-only box answers OK; a Yes/No box takes no Esc.
            if (box->boxButtons != desktop::BoxButtons::Ok) return TRUE;
            id = IDOK;
        }
        // An id that no child of the box has is swallowed and the box stays open.
        if (GetDlgItem(box, id) != nullptr) EndDialog(box, id);
        return TRUE;
    }
    return FALSE;
}

}  // namespace
}  // namespace win32

using namespace win32;

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    // Null text is shown as empty, and a null caption becomes "Error".
    BoxRequest request{type, text != nullptr ? text : "", caption != nullptr ? caption : "Error"};
    const DialogTemplate dialog = boxTemplate(request.text, request.caption, type);
    const INT_PTR result =
        DialogBoxIndirectParamA(nullptr, &dialog, owner, boxProcedure, reinterpret_cast<LPARAM>(&request));
    // Button ids are positive, so zero or less means that no button ended the dialog; the caller
    // gets that as a cancel.
    return result > 0 ? static_cast<int>(result) : IDCANCEL;
}
