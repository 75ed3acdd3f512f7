// What a desktop reads of the layer's windows, and how a person's input becomes messages.
#include <algorithm>

#include "platform/host/drives.h"
#include "platform/win32/controls/controls.h"
#include "platform/win32/layer.h"
#include "platform/win32/resources/images.h"
#include "platform/win32/windowing/input_screen.h"
#include "platform/win32/windowing/window_object.h"
#include "platform/win32/windows.h"

namespace win32 {
namespace {

// Shows a desktop the state of the layer's windows and turns a person's actions into queued
// messages. LayerScreen copies windows and their controls into plain state structures. LayerInput
// first checks that a person could reach the target and then posts the input, which takes effect
// when a message loop fetches it. LayerMedia changes what a drive holds. Refusals come back as
// text, with an empty string for success. A handle is a window pointer in integer form, so those
// coming in pass through handleOf, which gives null for a window that is no longer live.
HWND handleOf(desktop::Handle handle) {
    HWND window = reinterpret_cast<HWND>(handle);
    return isLive(window) ? window : nullptr;
}

desktop::Handle handleFor(HWND window) { return reinterpret_cast<desktop::Handle>(window); }

desktop::Kind kindOf(HWND window) {
    const std::string& name = window->className;
    // createDialog gives the name "box" to dialogs whose template has a negative id.
    if (name == "#32770") return window->name == "box" ? desktop::Kind::MessageBox : desktop::Kind::Dialog;
    if (name == "BUTTON") {
        const DWORD type = window->style & BS_TYPEMASK;
        // Every button type other than the two check box styles is reported as a plain button.
        return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX ? desktop::Kind::CheckBox : desktop::Kind::Button;
    }
    if (name == "EDIT") return desktop::Kind::Edit;
    if (name == "LISTBOX") return desktop::Kind::ListBox;
    if (name == PROGRESS_CLASSA) return desktop::Kind::Progress;
    if (name == ANIMATE_CLASSA) return desktop::Kind::Animation;
    // What is left, a class not named above included, is told apart by the static control's style
    // bits.
    const DWORD type = window->style & SS_TYPEMASK;
    if (type == SS_BLACKFRAME) return desktop::Kind::Frame;
    if (type == SS_ICON) return desktop::Kind::Icon;
    return desktop::Kind::Static;
}

// Turns edges into a size: left 10 and right 60 become x 10 and width 50.
desktop::Rect rectOf(const RECT& rect) { return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top}; }

desktop::Alignment alignmentOf(HWND control) {
    if (control->className != "STATIC") return desktop::Alignment::Left;
    switch (control->style & SS_TYPEMASK) {
    case SS_CENTER: return desktop::Alignment::Center;
    case SS_RIGHT: return desktop::Alignment::Right;
    default: return desktop::Alignment::Left;
    }
}

desktop::ControlState describeControl(HWND control) {
    desktop::ControlState state;
    state.handle = handleFor(control);
    state.id = control->id;
    state.kind = kindOf(control);
    state.text = control->text;
    state.rect = rectOf(control->rect);
    state.visible = control->visible();
    state.enabled = control->enabled();
    state.focused = GetFocus() == control;
    state.defaultButton = control->className == "BUTTON" && (control->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    state.readOnly = control->className == "EDIT" && (control->style & ES_READONLY) != 0;
    state.border = (control->style & WS_BORDER) != 0 || (control->exStyle & WS_EX_CLIENTEDGE) != 0;
    state.acceptsDrops = (control->exStyle & WS_EX_ACCEPTFILES) != 0;
    state.alignment = alignmentOf(control);
    // Comes last, so that the control's own object finds the common fields already filled in.
    if (control->control) control->control->describe(state);
    return state;
}

desktop::WindowState describeWindow(HWND window) {
    desktop::WindowState state;
    state.handle = handleFor(window);
    state.name = window->name;
    state.caption = window->text;
    state.rect = rectOf(window->rect);
    state.fontName = window->fontName;
    state.pointSize = window->pointSize;
    state.units = window->units;
    state.visible = window->visible();
    state.enabled = window->enabled();
    // The main window is the outermost live one on the modal stack, so it stays the same while
    // further dialogs open above it.
    state.main = window == outermostModalWindow();
    state.topmost = (window->exStyle & WS_EX_TOPMOST) != 0;
    state.toolWindow = (window->exStyle & WS_EX_TOOLWINDOW) != 0;
    state.closeBox = (window->style & WS_SYSMENU) != 0;
    state.minimized = window->iconic;
    state.minimizeBox = (window->style & WS_MINIMIZEBOX) != 0;
    state.owner = handleFor(window->parent);
    state.modal = window->modal;
    state.boxIcon = window->boxIcon;
    state.boxButtons = window->boxButtons;
    for (HWND child : window->children) state.controls.push_back(describeControl(child));
    return state;
}

// createDialog names the windows it makes; a top-level window without a name is left out of the
// list.
bool isTopLevelDialog(HWND window) { return !window->isChild() && !window->name.empty(); }

// Why a person could not reach this control now, or "" when they could.
std::string unreachable(HWND control) {
    // Must come first, as the later tests read through the pointer.
    if (control == nullptr) return "no such control";
    if (isMenuOpen()) return "a menu is open";
    if (!IsWindowVisible(control)) return "the control is hidden";
    if (!control->enabled()) return "the control is disabled";
    // A modal dialog disables its owner's window but not the controls in it, so a control's own
    // flag is not enough.
    if (!topLevelOf(control)->enabled()) return "its window is disabled";
    return {};
}

int virtualKey(const desktop::Input::Keystroke& keystroke) {
    using Key = desktop::Input::Key;
    switch (keystroke.key) {
    case Key::Enter: return VK_RETURN;
    case Key::Escape: return VK_ESCAPE;
    case Key::Tab: return VK_TAB;
    case Key::Space: return VK_SPACE;
    case Key::Up: return VK_UP;
    case Key::Down: return VK_DOWN;
    case Key::Left: return VK_LEFT;
    case Key::Right: return VK_RIGHT;
    // Function keys count from 1: number 10 gives VK_F1 + 9, which is VK_F10.
    case Key::Function: return VK_F1 + keystroke.number - 1;
    // The number is used as the virtual key as it stands; IsDialogMessageA takes letters as
    // mnemonics in upper case only.
    case Key::Character: return keystroke.number;
    case Key::Menu: return VK_APPS;
    }
    return 0;
}

// Why the control would not take these files, or "" with their DOS paths.
std::string dropPaths(desktop::Handle handle, const std::vector<std::string>& hostPaths,
                      std::vector<std::string>& dosPaths) {
    HWND control = handleOf(handle);
    if (std::string why = unreachable(control); !why.empty()) return why;
    if ((control->exStyle & WS_EX_ACCEPTFILES) == 0) return "the control takes no dropped files";
    if (hostPaths.empty()) return "nothing to drop";
    // One bad path refuses the whole drop. The paths converted before it remain in dosPaths, so a
    // caller must not use the list after a refusal.
    for (const std::string& path : hostPaths) {
        // A NUL byte would cut the path at a file that holds the one meant, or beside it.
        if (path.find('\0') != std::string::npos) return "the path holds a NUL byte";
        std::optional<std::string> dos = host::dosPathFor(path);
        if (!dos) return "no drive holds " + path;
        dosPaths.push_back(*dos);
    }
    return {};
}

}  // namespace

std::vector<desktop::WindowState> LayerScreen::windows() const {
    std::vector<desktop::WindowState> states;
    for (HWND window : liveWindows()) {
        if (isTopLevelDialog(window)) states.push_back(describeWindow(window));
    }
    return states;
}

std::optional<desktop::WindowState> LayerScreen::window(desktop::Handle handle) const {
    HWND window = handleOf(handle);
    // Controls are refused here; they are described as part of their window.
    if (window == nullptr || window->isChild()) return std::nullopt;
    return describeWindow(window);
}

desktop::Handle LayerScreen::activeWindow() const { return handleFor(activeModalWindow()); }

std::optional<desktop::OpenMenu> LayerScreen::openMenu() const { return win32::openMenu(); }

std::vector<std::uint8_t> LayerScreen::animationFrame(desktop::Handle control, int& width, int& height) const {
    HWND window = handleOf(control);
    if (window == nullptr || window->className != ANIMATE_CLASSA) return {};
    return animationPicture(window, width, height);
}

std::vector<std::uint8_t> LayerScreen::icon(desktop::Handle handle, int& width, int& height) const {
    HWND window = handleOf(handle);
    if (window == nullptr) return {};
    // A control shows the picture of a static icon, a top-level window its big icon.
    return iconPicture(window->isChild() ? staticIcon(window) : window->bigIcon, width, height);
}

std::string LayerInput::click(desktop::Handle handle) {
    HWND control = handleOf(handle);
    // A null control passes this test on purpose, so that unreachable can give the better reason.
    if (control != nullptr && control->className != "BUTTON") return "not a button or check box";
    if (std::string why = unreachable(control); !why.empty()) return why;
    // Press and release are both queued, so the button acts after this call has returned.
    postInput(control, WM_LBUTTONDOWN, 0, 0);
    postInput(control, WM_LBUTTONUP, 0, 0);
    return {};
}

std::string LayerInput::type(desktop::Handle handle, const std::string& text) {
    HWND edit = handleOf(handle);
    if (edit != nullptr && edit->className != "EDIT") return "not an edit field";
    if (std::string why = unreachable(edit); !why.empty()) return why;
    if ((edit->style & ES_READONLY) != 0) return "the edit field is read-only";
    // Every text call reads an edit's text up to a NUL byte, so the field would hold less than
    // the line typed: a shorter path, perhaps a folder that holds the one meant.
    if (text.find('\0') != std::string::npos) return "a NUL byte cannot be typed";
    // The message that follows carries no text, so the line is left with the edit before anything
    // is queued.
    setTypedText(edit, text);
    // The press comes ahead of the text, as when a person clicks into a field before typing.
    postInput(edit, WM_LBUTTONDOWN, 0, 0);
    postInput(edit, kTypeTextMessage, 0, 0);
    return {};
}

std::string LayerInput::key(const Keystroke& keystroke) {
    // Typing into another window than the one with the focus activates it first: the focus
    // goes back to the control that last had it there.
    if (HWND window = handleOf(keystroke.window); window != nullptr && !window->isChild() && IsWindowVisible(window) &&
                                                  window->enabled() && topLevelOf(GetFocus()) != window) {
        // The remembered control may have been destroyed or hidden since, or belong to another
        // window. Then the first tab stop is used, and the window itself if it has none.
        HWND last = window->savedFocus;
        if (!isLive(last) || topLevelOf(last) != window || !IsWindowVisible(last))
            last = GetNextDlgTabItem(window, nullptr, FALSE);
        SetFocus(last != nullptr ? last : window);
    }
    HWND target = GetFocus();
    // With no visible focus the key goes to the innermost modal window, whose loop is the one
    // running.
    if (target == nullptr || !IsWindowVisible(target)) target = activeModalWindow();
    if (target == nullptr) return "no window has the focus";
    if (isMenuOpen()) return "a menu is open";
    if (!topLevelOf(target)->enabled()) return "the window with the focus is disabled";
    const int vk = virtualKey(keystroke);
    // As in Windows, keys pressed with Alt, and F10 even alone, arrive as system keys;
    // IsDialogMessageA looks for Alt mnemonics among those.
    const bool system = keystroke.alt || vk == VK_F10;
    const KeyModifiers modifiers{keystroke.shift, keystroke.ctrl, keystroke.alt};
    // The modifiers go along with each message, because it is handled later than this call. The 1
    // is the repeat count.
    postInput(target, system ? WM_SYSKEYDOWN : WM_KEYDOWN, static_cast<WPARAM>(vk), 1, modifiers);
    postInput(target, system ? WM_SYSKEYUP : WM_KEYUP, static_cast<WPARAM>(vk), 1, modifiers);
    return {};
}

std::string LayerInput::focus(desktop::Handle handle) {
    HWND control = handleOf(handle);
    if (std::string why = unreachable(control); !why.empty()) return why;
    // Posts the press without the release that click adds, so that no click is completed.
    postInput(control, WM_LBUTTONDOWN, 0, 0);
    return {};
}

std::string LayerInput::select(desktop::Handle handle, int index, bool doubleClick) {
    HWND list = handleOf(handle);
    if (list != nullptr && list->className != "LISTBOX") return "not a list box";
    if (std::string why = unreachable(list); !why.empty()) return why;
    // Sent rather than posted, since the count is needed now. With 3 lines, the indexes 0 to 2 are
    // accepted.
    const auto count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    if (index < 0 || index >= count) return "the list has no line " + std::to_string(index);
    postInput(list, kSelectLineMessage, static_cast<WPARAM>(index), 0);
    // A double click is the plain selection followed by a second message whose lParam of 1 tells
    // it apart.
    if (doubleClick) postInput(list, kSelectLineMessage, static_cast<WPARAM>(index), 1);
    return {};
}

std::string LayerInput::contextMenu(desktop::Handle handle, std::optional<desktop::Point> at) {
    HWND control = handleOf(handle);
    if (std::string why = unreachable(control); !why.empty()) return why;
    POINT point{};
    if (at) {
        point = {at->x, at->y};
    } else {
        RECT client{};
        GetClientRect(control, &client);
        // Without a given point the middle of the control is used: a client area of 100 by 40
        // gives (50, 20).
        point = {client.right / 2, client.bottom / 2};
    }
    postInput(control, WM_RBUTTONDOWN, 0, MAKELPARAM(point.x, point.y));
    postInput(control, WM_RBUTTONUP, 0, MAKELPARAM(point.x, point.y));
    return {};
}

std::string LayerInput::chooseMenu(int command) { return chooseFromOpenMenu(command); }

std::string LayerInput::systemCommand(desktop::Handle handle, int command) {
    HWND window = handleOf(handle);
    if (window == nullptr || window->isChild()) return "no such window";
    if (isMenuOpen()) return "a menu is open";
    if (!window->enabled()) return "the window is disabled";
    // A command is accepted only if the window's system menu offers it, so a desktop cannot send
    // one that a person could not choose.
    if (!systemMenuOffers(window, command)) return "the system menu has no command " + std::to_string(command);
    postInput(window, WM_SYSCOMMAND, static_cast<WPARAM>(command), 0);
    return {};
}

std::string LayerInput::closeBox(desktop::Handle handle) {
    HWND window = handleOf(handle);
    if (window == nullptr || window->isChild()) return "no such window";
    if (isMenuOpen()) return "a menu is open";
    if ((window->style & WS_SYSMENU) == 0) return "the window has no close box";
    if (!window->enabled()) return "the window is disabled";
    // A Yes/No box has no Cancel answer that closing could stand for.
    if (window->boxButtons == desktop::BoxButtons::YesNo) return "the box's close box is disabled";
    postInput(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    return {};
}

// A dialog's OK command is how it is ended: the Quit button of the program's main window.
std::string LayerInput::finish(desktop::Handle handle) {
    HWND window = handleOf(handle);
    if (window == nullptr || window->isChild()) return "no such window";
    // An OK button is clicked like any other, so a hidden or disabled one refuses. A dialog
    // without one gets the command directly, with a null lParam.
    if (HWND ok = GetDlgItem(window, IDOK); ok != nullptr && ok->className == "BUTTON") return click(handleFor(ok));
    if (isMenuOpen()) return "a menu is open";
    if (!window->enabled()) return "the window is disabled";
    postInput(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return {};
}

// Runs the same checks as LayerInput::drop but posts nothing and throws the converted paths away,
// so a desktop can ask before the files are let go.
std::string LayerScreen::dropRefusal(desktop::Handle handle, const std::vector<std::string>& hostPaths) const {
    std::vector<std::string> dosPaths;
    return dropPaths(handle, hostPaths, dosPaths);
}

std::string LayerInput::drop(desktop::Handle handle, const std::vector<std::string>& hostPaths) {
    std::vector<std::string> dosPaths;
    if (std::string why = dropPaths(handle, hostPaths, dosPaths); !why.empty()) return why;
    // The drop handle is made after all the checks, so a refusal allocates none. It travels in
    // wParam, and the window that handles WM_DROPFILES releases it with DragFinish.
    postInput(handleOf(handle), WM_DROPFILES, reinterpret_cast<WPARAM>(makeDrop(std::move(dosPaths))), 0);
    return {};
}

namespace {

// Compares plain ASCII ranges, so the answer does not depend on the locale as std::isalpha would.
bool isDriveLetter(char drive) { return (drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z'); }

}  // namespace

std::string LayerMedia::insert(char drive, const std::string& hostFolder) {
    if (!isDriveLetter(drive)) return "no drive " + std::string(1, drive);
    // The folder's text is checked before the drive is touched, so a refusal leaves the medium in
    // the drive as it was.
    if (std::string fault = host::folderTextFault(hostFolder); !fault.empty()) return fault;
    host::insertMedium(drive, hostFolder);
    return {};
}

std::string LayerMedia::eject(char drive) {
    if (!isDriveLetter(drive)) return "no drive " + std::string(1, drive);
    host::ejectMedium(drive);
    return {};
}

}  // namespace win32
