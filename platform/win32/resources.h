// The program's resources as the layer reads them: dialog templates in dialog units, menus,
// the string table, icons and clips. The program defines them (res/); the layer finds them
// by number, as a program's resources are found in its executable.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/win32/windef.h"

struct DialogItem {
    std::string windowClass;  // "BUTTON", "EDIT", "STATIC", "LISTBOX", "msctls_progress32", "SysAnimate32"
    std::string text;         // for an icon control: "#128"
    int id = -1;
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
};

struct DialogTemplate {
    int id = 0;
    std::string caption;
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::string fontName;
    WORD pointSize = 8;
    std::vector<DialogItem> items;  // in tab order
};

struct MenuTemplate {
    std::string caption;
    UINT command = 0;  // 0 for a pop-up
    std::vector<MenuTemplate> items;
};

namespace win32 {

struct ResourceModule {
    std::vector<DialogTemplate> dialogs;
    std::vector<std::pair<int, MenuTemplate>> menus;  // each menu's top-level items
    std::vector<std::pair<UINT, std::string>> strings;
    std::vector<std::pair<int, std::span<const std::uint8_t>>> icons;  // ICO files
    std::vector<std::pair<int, std::span<const std::uint8_t>>> clips;  // AVI files
};

// Defined by the program, as its executable's resource section.
const ResourceModule& programResources();

}  // namespace win32

const DialogTemplate* FindDialogTemplate(HINSTANCE instance, int id);
