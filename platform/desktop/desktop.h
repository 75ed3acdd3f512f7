// The boundary between the window layer and a concrete desktop.
//
// The layer owns every window's state; a desktop shows it, turns a person's input into calls
// on Input, keeps the clock and sounds the tones. Nothing here names a toolkit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace desktop {

// A window or control of the layer, as the layer names it; 0 is none.
using Handle = std::uintptr_t;

enum class Kind { Dialog, MessageBox, Button, CheckBox, Edit, Static, ListBox, Progress, Animation, Frame, Icon };

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

struct Point {
    int x = 0, y = 0;
};

struct ControlState {
    Handle handle = 0;
    int id = -1;
    Kind kind = Kind::Static;
    std::string text;
    Rect rect;  // dialog units, relative to the window's client area
    std::uint32_t style = 0, exStyle = 0;
    bool visible = true, enabled = true, focused = false;
    int check = 0;                        // check box
    std::vector<std::string> lines;       // list box
    int top = 0, selection = -1;          // list box
    int rangeLow = 0, rangeHigh = 100, position = 0;  // progress bar
    bool playing = false;                 // animation
    int frame = 0;                        // animation: the frame on show
};

struct WindowState {
    Handle handle = 0;
    std::string name;  // the template id ("102"), or "box" for a message box
    std::string caption;
    Rect rect;         // dialog units; the position is on the screen
    std::string fontName;
    int pointSize = 8;
    std::uint32_t style = 0, exStyle = 0;
    bool visible = false, enabled = true, topmost = false;
    Handle owner = 0;    // the window it belongs to and stays with; 0 for an independent one
    bool modal = false;  // runs its own loop with its owner disabled
    std::string boxIcon;   // message box: EXCLAMATION, QUESTION, STOP, INFORMATION or NONE
    std::string boxButtons;  // message box: OK, OKCANCEL or YESNO
    std::vector<ControlState> controls;  // in tab order
};

struct MenuItem {
    std::string caption;  // with its '&'
    int command = 0;      // 0 for a sub-menu or a separator
    bool separator = false;
    std::vector<MenuItem> items;
};

// What a desktop may read.
class Screen {
public:
    virtual ~Screen() = default;
    virtual std::vector<WindowState> windows() const = 0;  // open windows, oldest first
    virtual std::optional<WindowState> window(Handle window) const = 0;
    virtual Handle activeWindow() const = 0;  // the open box, else the topmost modal dialog, else the main window
    virtual std::optional<std::vector<MenuItem>> openMenu() const = 0;
    virtual std::optional<Point> openMenuPosition() const = 0;  // its top left, in screen pixels
    virtual std::vector<std::uint8_t> animationFrame(Handle control, int& width, int& height) const = 0;  // RGB24
    virtual std::vector<std::uint8_t> icon(Handle windowOrControl, int& width, int& height) const = 0;   // RGBA
    // "" when a drop of these files on the control would be taken, else why not.
    virtual std::string dropRefusal(Handle control, const std::vector<std::string>& hostPaths) const = 0;
};

// A person's input, each call answering "" when taken or why a person could not have done it.
class Input {
public:
    enum class Key { Enter, Escape, Tab, Space, Up, Down, Left, Right, Function, Character, Menu };
    struct Keystroke {
        Key key = Key::Enter;
        int number = 0;   // F1..F12: 1..12; a character: its upper-case letter or digit
        bool shift = false, ctrl = false, alt = false;
        Handle window = 0;  // the window the person typed in; 0 for the active window
    };
    virtual ~Input() = default;
    virtual std::string click(Handle control) = 0;
    virtual std::string type(Handle edit, const std::string& text) = 0;
    virtual std::string key(const Keystroke& keystroke) = 0;  // to the focus of the active window
    virtual std::string focus(Handle control) = 0;
    virtual std::string select(Handle list, int index, bool doubleClick) = 0;
    virtual std::string contextMenu(Handle control, int screenX, int screenY) = 0;
    virtual std::string chooseMenu(int command) = 0;  // 0 dismisses the open menu
    virtual std::string systemCommand(Handle window, int command) = 0;
    virtual std::string closeBox(Handle window) = 0;
    virtual std::string drop(Handle control, const std::vector<std::string>& hostPaths) = 0;
    virtual std::string insertMedium(char drive, const std::string& hostFolder) = 0;
    virtual std::string ejectMedium(char drive) = 0;
    // The window manager or a person put a window's client area at this screen point (pixels).
    virtual std::string placed(Handle window, int screenX, int screenY) = 0;
};

// One observable change, as the layer reports it.
struct Event {
    enum class What {
        Open, Show, Hide, Destroy, Text, Enable, Check, ListReset, ListAdd, ListTop, ListSelect,
        ProgressRange, ProgressPos, AnimPlay, AnimStop, Box, Menu, MenuClosed, Beep,
        TimerSet, TimerKill, TimerTick, Insert, Eject, Focus
    };
    What what = What::Open;
    Handle window = 0;   // the top-level window
    Handle control = 0;  // the control, or 0 for the window itself
    int controlId = -1;
    std::string name;    // the transcript's name: "102", "102:1024", "box"
    std::string text;
    long long a = 0, b = 0;
};

class Desktop {
public:
    virtual ~Desktop() = default;
    virtual void attach(Screen& screen, Input& input) = 0;
    virtual std::uint64_t now() const = 0;  // milliseconds
    // Blocks until a person gives input or the deadline (on this clock) comes.
    virtual void waitForInput(std::optional<std::uint64_t> deadline) = 0;
    // Takes whatever input is there, never blocking.
    virtual void pollInput() = 0;
    virtual void notify(const Event& event) = 0;
    virtual void repaint(Handle window) = 0;
    virtual void beep(std::uint32_t frequency, std::uint32_t milliseconds) = 0;  // synchronous
    virtual void sleep(std::uint32_t milliseconds) = 0;
    virtual void finished(int exitCode) = 0;
};

}  // namespace desktop
