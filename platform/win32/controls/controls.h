// The controls: push buttons and check boxes, edit fields, labels and icons, list boxes (with
// the directory listings of DlgDirList), progress bars and the busy animation. Each is a window
// class of the layer; what the rest of the layer reaches of them is here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/winuser.h"

namespace win32 {

// The window procedures of the control classes.
LRESULT buttonProcedure(HWND, UINT, WPARAM, LPARAM);
LRESULT editProcedure(HWND, UINT, WPARAM, LPARAM);
LRESULT staticProcedure(HWND, UINT, WPARAM, LPARAM);
LRESULT listBoxProcedure(HWND, UINT, WPARAM, LPARAM);
LRESULT progressProcedure(HWND, UINT, WPARAM, LPARAM);
LRESULT animationProcedure(HWND, UINT, WPARAM, LPARAM);

// Messages of the layer's own, for input that the real controls take as mouse positions.
constexpr UINT kTypeTextMessage = WM_APP + 0x300;  // an edit takes its pending typed text
constexpr UINT kSelectLineMessage =
    WM_APP + 0x301;  // a list box line clicked: wParam index, lParam 1 for a double click

// Keeps what a person typed into an edit until its kTypeTextMessage is handled.
void setTypedText(HWND edit, const std::string& text);

// The frame an animation control shows now, as RGB24 rows.
std::vector<std::uint8_t> animationPicture(HWND animation, int& width, int& height);

// The icon an icon control shows.
HICON staticIcon(HWND control);

}  // namespace win32
