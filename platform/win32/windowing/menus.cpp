// Menus: loaded from the program's resources or built by calls, tracked as pop-ups in a
// nested message loop until a person chooses an item or dismisses the menu.
#include <algorithm>
#include <memory>
#include <optional>

#include "platform/win32/layer.h"
#include "platform/win32/windowing/input_screen.h"
#include "platform/win32/windowing/window_object.h"
#include "platform/win32/windows.h"

// Keeps menus as trees of items behind raw handles and runs them as pop-ups. A call that opens a
// menu goes through track, which records it in one shared Tracking state and pumps messages until
// an answer appears there. openMenu shows that state to the outside, and chooseFromOpenMenu writes
// the answer into it. The command is then returned or posted to a window. A window's system menu
// is built on first request and kept by the window.
struct HMENU__ {
    struct Item {
        std::string caption;
        UINT flags = 0;
        UINT command = 0;
        HMENU popup = nullptr;
    };
    std::vector<Item> items;
};

namespace win32 {
namespace {

struct Tracking {
    // Null means that no menu is open; openMenu, chooseFromOpenMenu and isMenuOpen all go by this.
    HMENU menu = nullptr;
    HWND owner = nullptr;
    POINT at{};  // on the screen, in pixels
    // Empty while the loop waits. A stored 0 is an answer too, a dismissal, which is why a plain
    // int would not do.
    std::optional<int> chosen;
};

Tracking& tracking() {
    static Tracking state;
    return state;
}

// Recurses over the template. An entry with children becomes a pop-up, one without children but
// with a command a plain item, and one with neither a separator. The caller owns the resulting
// tree.
HMENU build(const MenuTemplate& source) {
    auto* menu = new HMENU__;
    for (const MenuTemplate& item : source.items) {
        HMENU__::Item entry;
        entry.caption = item.caption;
        if (item.items.empty() && item.command != 0) {
            entry.command = item.command;
        } else if (item.items.empty()) {
            entry.flags = MF_SEPARATOR;
        } else {
            entry.flags = MF_POPUP;
            entry.popup = build(item);
        }
        menu->items.push_back(std::move(entry));
    }
    return menu;
}

// Copies the tree, submenus included, into the desktop's own form. A separator carries nothing but
// its flag. The menu must not be null.
std::vector<desktop::MenuItem> describe(HMENU menu) {
    std::vector<desktop::MenuItem> items;
    for (const auto& item : menu->items) {
        desktop::MenuItem entry;
        entry.separator = (item.flags & MF_SEPARATOR) != 0;
        if (entry.separator) {
            items.push_back(std::move(entry));
            continue;
        }
        entry.caption = item.caption;
        entry.command = static_cast<int>(item.command);
        entry.checked = (item.flags & MF_CHECKED) != 0;
        if (item.popup != nullptr) entry.items = describe(item.popup);
        items.push_back(std::move(entry));
    }
    return items;
}

// Searches depth first. A pop-up entry matches only through the items below it, and a separator
// never matches, so only something a person could pick counts.
bool offers(HMENU menu, int command) {
    return std::any_of(menu->items.begin(), menu->items.end(), [&](const HMENU__::Item& item) {
        return (item.popup != nullptr && offers(item.popup, command)) ||
               (item.popup == nullptr && (item.flags & MF_SEPARATOR) == 0 && static_cast<int>(item.command) == command);
    });
}

// Runs the menu at a point of the screen until a person chooses; returns the command, or 0
// when dismissed.
int track(HMENU menu, HWND owner, POINT at) {
    Tracking& state = tracking();
    state.menu = menu;
    state.owner = owner;
    state.at = at;
    // An answer left here would end the loop before it began. The state is filled before the
    // report, so openMenu already finds the menu when the desktop hears of it.
    state.chosen.reset();
    if (HWND active = activeModalWindow()) report(desktop::Event::What::Menu, active);
    MSG message;
    while (!state.chosen) {
        if (!GetMessageA(&message, nullptr, 0, 0)) {
            // GetMessageA has taken the quit out of the queue; it is posted again so that the
            // outer loop ends too. The menu then counts as dismissed.
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    // Read before the reset below, which clears it. The state is emptied before MenuClosed is
    // reported, so by then openMenu finds nothing.
    const int command = state.chosen.value_or(0);
    state.menu = nullptr;
    state.owner = nullptr;
    state.chosen.reset();
    if (HWND active = activeModalWindow()) report(desktop::Event::What::MenuClosed, active);
    return command;
}

// A window without a minimize box gets Close alone; with one it gets Restore, Minimize and Close.
HMENU standardSystemMenu(HWND window) {
    auto* menu = new HMENU__;
    if ((window->style & WS_MINIMIZEBOX) != 0) menu->items.push_back({"&Restore", 0, SC_RESTORE, nullptr});
    // No Move: the window manager moves the window, by its frame and its own keys.
    if ((window->style & WS_MINIMIZEBOX) != 0) menu->items.push_back({"Mi&nimize", 0, SC_MINIMIZE, nullptr});
    menu->items.push_back({"&Close", 0, SC_CLOSE, nullptr});
    return menu;
}

}  // namespace

std::optional<desktop::OpenMenu> openMenu() {
    const Tracking& state = tracking();
    if (state.menu == nullptr) return std::nullopt;
    desktop::OpenMenu menu;
    // A copy, because ScreenToClient changes the point in place. With the owner's client origin at
    // (100, 80), a menu at (130, 95) is given as (30, 15). Without a live owner the point stays in
    // screen pixels and no window is named.
    POINT at = state.at;
    if (isLive(state.owner)) {
        menu.window = reinterpret_cast<desktop::Handle>(state.owner);
        ScreenToClient(state.owner, &at);
    }
    menu.at = {at.x, at.y};
    menu.items = describe(state.menu);
    return menu;
}

// Returns an empty string on success, otherwise the reason for refusal. Command 0 dismisses the
// menu and needs no matching item.
std::string chooseFromOpenMenu(int command) {
    Tracking& state = tracking();
    if (state.menu == nullptr) return "no menu is open";
    if (command != 0 && !offers(state.menu, command)) return "the open menu has no such item";
    state.chosen = command;
    // track looks at the answer only after GetMessageA returns, so a message must arrive to wake
    // it. This one has no window, and DispatchMessageA drops it.
    PostMessageA(nullptr, WM_NULL, 0, 0);
    return {};
}

bool isMenuOpen() { return tracking().menu != nullptr; }

// The window must be live, as its style is read unchecked. Asking may build the window's system
// menu.
bool systemMenuOffers(HWND window, int command) {
    return (window->style & WS_SYSMENU) != 0 && offers(GetSystemMenu(window, FALSE), command);
}

void trackSystemMenu(HWND window) {
    if ((window->style & WS_SYSMENU) == 0) return;
    // It opens at the top-left corner of the window's client area.
    POINT corner{0, 0};
    ClientToScreen(window, &corner);
    const int command = track(GetSystemMenu(window, FALSE), window, corner);
    // Posted, so the window handles the command from its message loop after the menu has closed.
    // If the window died meanwhile, PostMessageA refuses the handle.
    if (command != 0) PostMessageA(window, WM_SYSCOMMAND, static_cast<WPARAM>(command), 0);
}

}  // namespace win32

using namespace win32;

// Only integer resource names are looked up; a string name gives null. Each successful call builds
// a new tree, which the caller must destroy.
HMENU LoadMenuA(HINSTANCE, LPCSTR name) {
    if (!IS_INTRESOURCE(name)) return nullptr;
    const int id = static_cast<int>(reinterpret_cast<UINT_PTR>(name));
    for (const auto& [menuId, menu] : programResources().menus) {
        if (menuId == id) return build(menu);
    }
    return nullptr;
}

// Also null for an item that opens no submenu. The handle still belongs to the parent menu.
HMENU GetSubMenu(HMENU menu, int position) {
    if (menu == nullptr || position < 0 || position >= static_cast<int>(menu->items.size())) return nullptr;
    return menu->items[static_cast<std::size_t>(position)].popup;
}

int GetMenuItemCount(HMENU menu) { return menu != nullptr ? static_cast<int>(menu->items.size()) : -1; }

BOOL DestroyMenu(HMENU menu) {
    if (menu == nullptr) return FALSE;
    // Submenus are owned by their parent, so destroying one separately would free it twice. Plain
    // items hold null, which ends the recursion.
    for (auto& item : menu->items) DestroyMenu(item.popup);
    delete menu;
    return TRUE;
}

HMENU GetSystemMenu(HWND window, BOOL revert) {
    if (!isLive(window)) return nullptr;
    if (revert && window->systemMenu != nullptr) {
        // Handles to the old menu are stale from here. The next request without revert builds a
        // new one from the style the window has then.
        DestroyMenu(window->systemMenu);
        window->systemMenu = nullptr;
        return nullptr;
    }
    if (window->systemMenu == nullptr) window->systemMenu = standardSystemMenu(window);
    return window->systemMenu;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCSTR caption) {
    if (menu == nullptr) return FALSE;
    HMENU__::Item item;
    item.flags = flags;
    item.caption = caption != nullptr && (flags & MF_SEPARATOR) == 0 ? caption : "";
    if ((flags & MF_POPUP) != 0) {
        // The menu takes over the submenu and will destroy it with itself.
        item.popup = reinterpret_cast<HMENU>(idOrPopup);
    } else {
        item.command = static_cast<UINT>(idOrPopup);
    }
    menu->items.push_back(std::move(item));
    return TRUE;
}

namespace {

// By position, only this menu's own items count; by command, submenus are searched too and pop-up
// entries themselves are passed over. The pointer leads into the vector, so it holds only until an
// item is added.
HMENU__::Item* findItem(HMENU menu, UINT item, UINT flags) {
    if (menu == nullptr) return nullptr;
    if ((flags & MF_BYPOSITION) != 0) {
        return item < menu->items.size() ? &menu->items[item] : nullptr;
    }
    for (auto& entry : menu->items) {
        if (entry.popup != nullptr) {
            if (HMENU__::Item* found = findItem(entry.popup, item, flags)) return found;
        } else if ((entry.flags & MF_SEPARATOR) == 0 && entry.command == item) {
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace

// The argument check carries two things: how to find the item and the new mark. The result is the
// former mark, or -1 if there is no such item.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) {
    HMENU__::Item* found = findItem(menu, item, check);
    if (found == nullptr) return static_cast<DWORD>(-1);
    const DWORD previous = found->flags & MF_CHECKED;
    found->flags = (found->flags & ~MF_CHECKED) | (check & MF_CHECKED);
    return previous;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    HMENU__::Item* found = findItem(menu, item, flags);
    return found != nullptr ? found->flags : static_cast<UINT>(-1);
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, LPCRECT) {
    if (menu == nullptr || !isLive(owner)) return FALSE;
    // The menu is tracked for the top-level window, but the command below goes to the owner that
    // was passed in. With TPM_RETURNCMD nothing is posted and a dismissal returns 0.
    const int command = track(menu, topLevelOf(owner), POINT{x, y});
    if ((flags & TPM_RETURNCMD) != 0) return command;
    if (command != 0) PostMessageA(owner, WM_COMMAND, static_cast<WPARAM>(command), 0);
    return TRUE;
}
