// The program's resources: dialog templates in dialog units, the pop-up menu, the string
// table, the icon and the busy clip.
#include "platform/win32/windows.h"
#include "res/resource.h"

// The extern keyword matters here: a const object at namespace scope otherwise has internal
// linkage. The array's bound is unknown in this file, so sizeof cannot give its length and a
// separate size symbol comes along.
extern const unsigned char tandrel_clip[];
extern const std::size_t tandrel_clip_size;
extern const unsigned char tandrel_icon[];
extern const std::size_t tandrel_icon_size;

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kLabel = kChild | SS_LEFT;
constexpr DWORD kButton = kChild | BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD kCheck = kChild | BS_AUTOCHECKBOX | WS_TABSTOP;
// Starts from WS_CHILD rather than kChild, since kChild would bring WS_VISIBLE with it.
constexpr DWORD kHiddenCheck = WS_CHILD | WS_DISABLED | BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr DWORD kDialog = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME | DS_SETFONT | DS_3DLOOK;

// The templates are tables, one control a row with its place and size in dialog units.
// clang-format off
DialogTemplate mainDialog() {
    DialogTemplate d{IDD_TANDREL_DIALOG, "Tandrel", kDialog, WS_EX_APPWINDOW, 0, 0, 283, 182, "MS Sans Serif", 8, {}};
    // Each row reads class, text, id, style, extended style, then x, y, width and height. Labels
    // share IDC_STATIC, so they cannot be told apart by id. The black frame spans x 136 to 278 and
    // y 53 to 72, enclosing "Seek for next disk" (x 141 to 210) and "Multiple Copy" (x 219 to
    // 274); moving one of them means checking the others. "Quit" carries IDOK and "Cancel"
    // IDCANCEL, the ids that dialog keyboard handling sends for Enter and Escape.
    d.items = {
        {"STATIC", "Disk Path", IDC_STATIC, kLabel, 0, 7, 10, 33, 8},
        {"EDIT", "", IDC_DISKPATH, kChild | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, WS_EX_CLIENTEDGE, 43, 7, 138, 14},
        {"BUTTON", "Copy To Disk", IDC_COPYTODISK, kButton, 0, 219, 35, 55, 14},
        {"BUTTON", "Cancel", IDCANCEL, kButton, 0, 168, 166, 44, 10},
        {"LISTBOX", "", IDC_LOG,
         kChild | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY | WS_VSCROLL | WS_HSCROLL | WS_BORDER | WS_TABSTOP,
         WS_EX_ACCEPTFILES | WS_EX_CLIENTEDGE, 7, 74, 270, 87},
        {"BUTTON", "Copy from disk", IDC_COPYFROMDISK, kButton, 0, 219, 19, 55, 14},
        {"BUTTON", "...", IDC_BROWSE, kButton, 0, 188, 7, 15, 12},
        {PROGRESS_CLASSA, "Progress1", IDC_PROGRESS, kChild | WS_BORDER, 0, 8, 166, 154, 9},
        {"BUTTON", "Quit", IDOK, kButton, 0, 219, 3, 55, 14},
        {"EDIT", "", IDC_TEMPPATH, kChild | ES_AUTOHSCROLL | ES_READONLY | WS_DISABLED | WS_BORDER, WS_EX_CLIENTEDGE, 43, 24, 79, 14},
        {"STATIC", "Temporary", IDC_STATIC, kLabel, 0, 6, 25, 34, 8},
        {"BUTTON", "Error ", IDC_ERRORBOX, kCheck, 0, 102, 58, 34, 10},
        {"BUTTON", "Multiple Copy", IDC_MULTIPLECOPY, kButton, WS_EX_CLIENTEDGE, 219, 55, 55, 16},
        {"BUTTON", "Beep", IDC_BEEP, kCheck, 0, 7, 58, 33, 10},
        {"BUTTON", "Verify (slow)", IDC_VERIFY, kCheck, 0, 46, 58, 53, 10},
        {"BUTTON", "Seek for next disk", IDC_SEEKNEXTDISK, kCheck, 0, 141, 58, 69, 10},
        {"BUTTON", "Delete disk before copy", IDC_DELETEBEFORECOPY, kCheck, 0, 7, 42, 91, 10},
        {"STATIC", "", IDC_STATIC, kChild | SS_BLACKFRAME, 0, 136, 53, 142, 19},
        {"EDIT", "", IDC_DISKCOUNT, kChild | ES_AUTOHSCROLL | ES_READONLY | WS_TABSTOP, 0, 188, 25, 24, 12},
        {"STATIC", "Nr. of disks:", IDC_STATIC, kLabel, 0, 144, 25, 38, 8},
        {ANIMATE_CLASSA, "Animate1", IDC_ANIMATE, kChild, 0, 218, 165, 62, 16},
        // The iteration options: held hidden and disabled, so the operator never changes them.
        {"BUTTON", "&Files", IDC_FILES, kHiddenCheck, 0, 144, 100, 40, 10},
        {"BUTTON", "&Directories", IDC_DIRECTORIES, kHiddenCheck, 0, 144, 112, 50, 10},
        {"BUTTON", "&Rec", IDC_RECURSIVE, kHiddenCheck, 0, 144, 124, 30, 10},
        {"BUTTON", "&Depth first", IDC_DEPTHFIRST, kHiddenCheck, 0, 144, 136, 50, 10},
    };
    return d;
}

DialogTemplate aboutDialog() {
    DialogTemplate d{IDD_ABOUTBOX, "About Tandrel", kDialog, 0, 0, 0, 217, 55, "MS Sans Serif", 8, {}};
    // "#128" is the Win32 notation for a resource named by number: the SS_ICON control takes its
    // text as the icon's name, not as words to show.
    d.items = {
        {"STATIC", "#128", IDC_STATIC, kChild | SS_ICON, 0, 11, 17, 18, 20},
        {"STATIC", "Tandrel Version 1.0.0.3", IDC_STATIC, kLabel | SS_LEFT, 0, 40, 10, 119, 8},
        {"BUTTON", "OK", IDOK, kChild | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 0, 178, 7, 32, 14},
    };
    return d;
}

// Leaves out WS_VISIBLE, unlike the dialogs built with kDialog, so the prompt stays hidden until
// it is shown explicitly.
DialogTemplate promptDialog() {
    // Top-most tool window without a system menu, so its caption has no close box.
    DialogTemplate d{IDD_DISKPROMPT, "Tandrel", WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT,
                     WS_EX_TOOLWINDOW | WS_EX_CLIENTEDGE, 0, 0, 175, 33, "MS Sans Serif", 8, {}};
    // The IDOK and IDCANCEL buttons lack WS_VISIBLE and lie on the same spot, so neither is seen.
    // The Cancel the operator clicks is the third row, with its own id IDC_PROMPT_CANCEL; code
    // that handles IDCANCEL alone would miss it.
    d.items = {
        {"BUTTON", "OK", IDOK, WS_CHILD | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 118, 18, 50, 14},
        {"BUTTON", "Cancel", IDCANCEL, WS_CHILD | BS_PUSHBUTTON | WS_TABSTOP, 0, 118, 18, 50, 14},
        {"BUTTON", "Cancel", IDC_PROMPT_CANCEL, kButton, 0, 60, 21, 50, 11},
        {"STATIC", "Static", IDC_PROMPT_STATUS, kChild | SS_CENTER | WS_GROUP, 0, 7, 7, 161, 10},
    };
    return d;
}

DialogTemplate directoryDialog() {
    DialogTemplate d{IDD_DIRECTORY, "Open directory", kDialog, 0, 0, 0, 186, 140, "MS Sans Serif", 8, {}};
    // LBS_NOTIFY makes the list report selection changes and double clicks to the dialog. With
    // LBS_SORT, a string's index depends on its place in the order, not on when it was added.
    d.items = {
        {"BUTTON", "OK", IDOK, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 129, 7, 50, 14},
        {"BUTTON", "Cancel", IDCANCEL, kButton, 0, 129, 24, 50, 14},
        {"LISTBOX", "", IDC_DIRECTORY_LIST, kChild | LBS_SORT | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 0, 7, 6,
         113, 117},
        {"STATIC", "Static", IDC_DIRECTORY_PATH, kLabel, 0, 7, 127, 174, 8},
    };
    return d;
}

// Builds the tree from the inside out: the delete entries go into a sub-menu, that into the
// pop-up, and the pop-up into an outer menu as its single child. Code that tracks the pop-up
// therefore needs sub-menu 0 of the loaded menu, not the menu itself. Entries with children have
// id 0, as they issue no command.
MenuTemplate popupMenu() {
    MenuTemplate deleteDisk{"Delete Disk", 0,
                            {{"A:\\", ID_DELETEDISK_A, {}},
                             {"B:\\", ID_DELETEDISK_B, {}},
                             {"Path", ID_DELETEDISK_PATH, {}},
                             {"Temporary", ID_DELETEDISK_TEMPORARY, {}}}};
    MenuTemplate popup{"_POPUP_", 0, {{"&Copy", ID_EDIT_COPY, {}}, {"&Paste", ID_EDIT_PASTE, {}}, deleteDisk}};
    return MenuTemplate{"", 0, {popup}};
}
// clang-format on

}  // namespace

const win32::ResourceModule& win32::programResources() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // The lists stand in a fixed order: dialogs, menus, strings, icon, clip. Icon and clip pair a
    // pointer with its length, and the two must come from the same resource.
    static const ResourceModule module{
        {mainDialog(), aboutDialog(), promptDialog(), directoryDialog()},
        {{IDR_POPUP_MENU, popupMenu()}},
        {{IDS_ABOUTBOX, "&About Tandrel"}, {IDS_SUBFOLDERS, "Include &sub-folders"}},
        {{IDR_MAINFRAME, {tandrel_icon, tandrel_icon_size}}},
        {{IDR_BUSY_CLIP, {tandrel_clip, tandrel_clip_size}}},
    };
    return module;
}
