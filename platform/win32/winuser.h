// The user-interface subset: windows, messages, the queue, timers, dialogs, controls, menus,
// message boxes, keyboard state and painting.
#pragma once

#include "platform/win32/windef.h"

// Answers one message for a window; what wParam and lParam hold depends on the message, and the
// LRESULT goes back to whoever sent or dispatched it.
typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
// Unlike a window procedure, returns whether it handled the message. An actual result for the
// sender goes through DWLP_MSGRESULT, apart from a few messages that return theirs directly.
typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void (*TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

// One queue entry. GetMessageA and PeekMessageA fill it; TranslateMessage and DispatchMessageA
// take it as const, so the same entry passes through the loop unchanged.
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
typedef MSG* LPMSG;

// Filled by BeginPaint and handed back to EndPaint. The hdc is for drawing between those two calls
// and must not be kept afterwards.
struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
};
typedef PAINTSTRUCT* LPPAINTSTRUCT;

// Window messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
// Ends a message loop rather than reaching a window procedure: GetMessageA returns 0 when it takes
// this message, with the exit code in wParam.
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_SETCURSOR 0x0020
#define WM_ICONERASEBKGND 0x0027
#define WM_SETFONT 0x0030
#define WM_QUERYDRAGICON 0x0037
#define WM_CONTEXTMENU 0x007B
#define WM_SETICON 0x0080
// Comes after WM_DESTROY as a window's last message, so state attached to the window can be
// released here but is still needed before.
#define WM_NCDESTROY 0x0082
#define WM_GETDLGCODE 0x0087
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_INITMENUPOPUP 0x0117
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_DROPFILES 0x0233
// Start of the range private to a window class. Dialogs already use its first value, since
// DM_GETDEFID is WM_USER + 0 = 0x0400, so a dialog's own messages must begin higher.
#define WM_USER 0x0400
#define WM_APP 0x8000

// Window styles.
#define WS_OVERLAPPED 0x00000000u
#define WS_POPUP 0x80000000u
#define WS_CHILD 0x40000000u
#define WS_MINIMIZE 0x20000000u
#define WS_VISIBLE 0x10000000u
#define WS_DISABLED 0x08000000u
#define WS_CLIPSIBLINGS 0x04000000u
#define WS_CLIPCHILDREN 0x02000000u
#define WS_MAXIMIZE 0x01000000u
// Equals WS_BORDER | WS_DLGFRAME (0x00800000 + 0x00400000). Testing for a caption therefore needs
// (style & WS_CAPTION) == WS_CAPTION; a nonzero result alone can mean just a border.
#define WS_CAPTION 0x00C00000u
#define WS_BORDER 0x00800000u
#define WS_DLGFRAME 0x00400000u
#define WS_VSCROLL 0x00200000u
#define WS_HSCROLL 0x00100000u
#define WS_SYSMENU 0x00080000u
#define WS_THICKFRAME 0x00040000u
#define WS_GROUP 0x00020000u
#define WS_TABSTOP 0x00010000u
// Shares its bit with WS_GROUP, as WS_MAXIMIZEBOX does with WS_TABSTOP. Which meaning holds
// depends on the window: group and tab stop for controls, caption boxes for framed windows.
#define WS_MINIMIZEBOX 0x00020000u
#define WS_MAXIMIZEBOX 0x00010000u

#define WS_EX_DLGMODALFRAME 0x00000001u
#define WS_EX_TOPMOST 0x00000008u
#define WS_EX_ACCEPTFILES 0x00000010u
#define WS_EX_TOOLWINDOW 0x00000080u
#define WS_EX_CLIENTEDGE 0x00000200u
#define WS_EX_STATICEDGE 0x00020000u
#define WS_EX_APPWINDOW 0x00040000u

// Dialog styles.
#define DS_MODALFRAME 0x80u
#define DS_SETFONT 0x40u
#define DS_3DLOOK 0x0004u
#define DS_CENTER 0x0800u

// Button styles, messages and notifications.
#define BS_PUSHBUTTON 0x00000000u
#define BS_DEFPUSHBUTTON 0x00000001u
#define BS_CHECKBOX 0x00000002u
#define BS_AUTOCHECKBOX 0x00000003u
#define BS_GROUPBOX 0x00000007u
// Button types are numbers, not independent flags: BS_AUTOCHECKBOX (3) contains the bits of both
// BS_DEFPUSHBUTTON (1) and BS_CHECKBOX (2). Mask the style with this, then compare for equality.
#define BS_TYPEMASK 0x0000000Fu
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_CLICK 0x00F5
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002
// Notifications arrive in the high word of WM_COMMAND's wParam, with the control's id in the low
// word. As this code is 0, a click's wParam equals the plain id, just as for a menu command.
#define BN_CLICKED 0

// Edit styles.
#define ES_LEFT 0x0000u
#define ES_AUTOHSCROLL 0x0080u
#define ES_READONLY 0x0800u
#define EM_SETREADONLY 0x00CF
#define EN_CHANGE 0x0300

// Static styles and messages.
#define SS_LEFT 0x00000000u
#define SS_CENTER 0x00000001u
#define SS_RIGHT 0x00000002u
#define SS_ICON 0x00000003u
#define SS_BLACKFRAME 0x00000007u
#define SS_TYPEMASK 0x0000001Fu
#define STM_SETICON 0x0170

// List box styles, messages and notifications.
#define LBS_NOTIFY 0x0001u
#define LBS_SORT 0x0002u
#define LBS_NOINTEGRALHEIGHT 0x0100u
#define LB_ADDSTRING 0x0180
#define LB_RESETCONTENT 0x0184
#define LB_SETCURSEL 0x0186
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_GETTOPINDEX 0x018E
#define LB_DIR 0x018D
#define LB_SETTOPINDEX 0x0197
// Also the answer of LB_GETCURSEL when nothing is selected, so check for it before using the
// result as an index.
#define LB_ERR (-1)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2

// Dialog codes and messages.
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_BUTTON 0x2000
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
// The answer holds DC_HASDEFID in its high word and the default button's id in the low word; 0
// means the dialog has no default button.
#define DM_GETDEFID (WM_USER + 0)
#define DC_HASDEFID 0x534B
#define DWLP_MSGRESULT 0

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

// Message boxes.
#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_YESNO 0x00000004u
// Separates the button set from the icon, which MB_ICONMASK selects. For MB_YESNO |
// MB_ICONQUESTION = 0x24 the masks give 0x04 and 0x20. Compare the masked values whole:
// MB_ICONEXCLAMATION (0x30) contains the bits of two other icons.
#define MB_TYPEMASK 0x0000000Fu
#define MB_ICONSTOP 0x00000010u
#define MB_ICONHAND MB_ICONSTOP
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONINFORMATION 0x00000040u
#define MB_ICONMASK 0x000000F0u
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// ShowWindow, SetWindowPos.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_RESTORE 9
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOACTIVATE 0x0010
#define HWND_TOP (reinterpret_cast<HWND>(0))
// A marker for SetWindowPos's insertAfter, not a window. The cast to INT_PTR first widens -1 to
// pointer size, so the handle has the same value on 32-bit and 64-bit builds.
#define HWND_TOPMOST (reinterpret_cast<HWND>(static_cast<INT_PTR>(-1)))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(static_cast<INT_PTR>(-2)))

// System commands.
#define SC_SIZE 0xF000
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_CLOSE 0xF060
#define SC_KEYMENU 0xF100
#define SC_RESTORE 0xF120

// Menus.
#define MF_STRING 0x00000000u
// Zero, like MF_STRING and MF_BYCOMMAND, so it cannot be found with a bit test; an item is
// unchecked when MF_CHECKED is absent.
#define MF_UNCHECKED 0x00000000u
#define MF_CHECKED 0x00000008u
#define MF_POPUP 0x00000010u
#define MF_SEPARATOR 0x00000800u
#define MF_BYCOMMAND 0x00000000u
#define MF_BYPOSITION 0x00000400u
#define TPM_LEFTALIGN 0x0000u
#define TPM_RIGHTBUTTON 0x0002u
#define TPM_RETURNCMD 0x0100u
HMENU LoadMenuA(HINSTANCE instance, LPCSTR name);
HMENU GetSubMenu(HMENU menu, int position);
int GetMenuItemCount(HMENU menu);
BOOL DestroyMenu(HMENU menu);
HMENU GetSystemMenu(HWND window, BOOL revert);
// With MF_POPUP, idOrPopup carries the sub-menu's handle instead of a command id, which is why it
// is pointer-sized. The sub-menu then belongs to this menu and goes with it in DestroyMenu.
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCSTR caption);
// Sets or clears an item's check mark (found by command, in sub-menus too, or by position);
// the previous state, or -1 when there is no such item.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);
// The item's flags (MF_CHECKED, MF_SEPARATOR ...), or -1 when there is no such item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// With TPM_RETURNCMD the result is the chosen command's id, or 0 when the menu was dismissed,
// rather than plain success.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, LPCRECT rect);

// Keys.
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_F1 0x70
#define VK_F10 0x79
#define VK_F12 0x7B
#define VK_APPS 0x5D

// The sign bit tells that the key is down, so test for a negative result; the lowest bit is the
// toggle state.
short GetKeyState(int virtualKey);

// Messages and the queue.
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
// Three-way despite its BOOL type: positive for a message, 0 for WM_QUIT and -1 on failure. A loop
// that tests for nonzero alone would keep running on an error.
BOOL GetMessageA(LPMSG message, HWND window, UINT first, UINT last);
BOOL PeekMessageA(LPMSG message, HWND window, UINT first, UINT last, UINT remove);
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessageA(const MSG* message);
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// Nonzero means the message was already processed for the dialog, so the loop must then skip
// TranslateMessage and DispatchMessageA.
BOOL IsDialogMessageA(HWND dialog, LPMSG message);

// Timers.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT period, TIMERPROC callback);
BOOL KillTimer(HWND window, UINT_PTR id);

// Windows.
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_ID (-12)
#define GWLP_WNDPROC (-4)
#define GWLP_USERDATA (-21)
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LONG GetWindowLongA(HWND window, int index);
INT_PTR GetWindowLongPtrA(HWND window, int index);
// Returns the previous value. When replacing GWLP_WNDPROC, keep that value and pass unhandled
// messages to it through CallWindowProcA.
INT_PTR SetWindowLongPtrA(HWND window, int index, INT_PTR value);
BOOL IsWindow(HWND window);
BOOL IsWindowVisible(HWND window);
BOOL IsWindowEnabled(HWND window);
BOOL IsIconic(HWND window);
BOOL EnableWindow(HWND window, BOOL enable);
BOOL ShowWindow(HWND window, int command);
BOOL DestroyWindow(HWND window);
HWND GetParent(HWND window);
HWND GetDesktopWindow();
HWND GetFocus();
HWND SetFocus(HWND window);
HWND GetActiveWindow();
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND window);
BOOL SetWindowTextA(HWND window, LPCSTR text);
// The size counts the terminating zero, while GetWindowTextLengthA leaves it out: a 10-character
// text needs a buffer of at least 11.
int GetWindowTextA(HWND window, LPSTR buffer, int size);
int GetWindowTextLengthA(HWND window);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL GetClientRect(HWND window, LPRECT rect);
BOOL GetWindowRect(HWND window, LPRECT rect);
BOOL ClientToScreen(HWND window, LPPOINT point);
BOOL ScreenToClient(HWND window, LPPOINT point);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);

// Dialogs.
struct DialogTemplate;  // the layer's dialog template, see resources.h
// Modeless: returns the dialog's handle at once, and the caller's loop feeds it through
// IsDialogMessageA. It is closed with DestroyWindow, not EndDialog.
HWND CreateDialogIndirectParamA(HINSTANCE instance, const DialogTemplate* dialog, HWND owner, DLGPROC proc,
                                LPARAM param);
// Modal: returns only when the dialog has ended, giving the value passed to EndDialog.
INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, const DialogTemplate* dialog, HWND owner, DLGPROC proc,
                                LPARAM param);
BOOL EndDialog(HWND dialog, INT_PTR result);
LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Converts the rectangle in place from dialog units to pixels, using the dialog's font.
BOOL MapDialogRect(HWND dialog, LPRECT rect);

// Directory listings for dialog list boxes.
#define DDL_READWRITE 0x0000
#define DDL_DIRECTORY 0x0010
#define DDL_DRIVES 0x4000
#define DDL_EXCLUSIVE 0x8000
// Writes to pathSpec while splitting directory from file pattern, so it needs a modifiable buffer,
// not a string literal.
int DlgDirListA(HWND dialog, LPSTR pathSpec, int listBox, int staticPath, UINT fileType);
BOOL DlgDirSelectExA(HWND dialog, LPSTR buffer, int size, int listBox);

// Painting.
#define RDW_INVALIDATE 0x0001
#define RDW_ERASE 0x0004
#define RDW_UPDATENOW 0x0100
#define SM_CXICON 11
#define SM_CYICON 12
BOOL RedrawWindow(HWND window, LPCRECT rect, HRGN region, UINT flags);
BOOL InvalidateRect(HWND window, LPCRECT rect, BOOL erase);
BOOL UpdateWindow(HWND window);
HDC BeginPaint(HWND window, LPPAINTSTRUCT paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
int GetSystemMetrics(int index);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);

// Resources.
#define ICON_SMALL 0
#define ICON_BIG 1
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size);
HINSTANCE GetModuleHandleA(LPCSTR name);
