// The boundary between the window layer and a concrete desktop.
//
// The layer (platform/win32) owns every window and all of its state; a desktop only shows that
// state and hands a person's input back. Nothing here names a toolkit, a Win32 constant, a
// template id or a control id of the program: a desktop needs this header and nothing else.
//
// Writing a desktop:
//   1. Implement Desktop. The layer calls attach() once, before any window exists, and hands
//      over three interfaces of its own: Screen (read the windows), Input (a person's input) and
//      Media (media going in and out of drives).
//   2. Keep the clock (now) and block in waitForInput until a person acts or the deadline comes.
//      pollInput takes what input is there without blocking; the layer calls it between files
//      of a long operation.
//   3. Show what notify() reports. Every change of state comes as one Event; after Open, read the
//      window's whole state with Screen::window and build it; after any other event either apply
//      the event's fields or read the state again. Only a playing animation's frame moves
//      without an event (it follows the clock): read Screen::animationFrame while it plays.
//      A message box is a window like the others; a person answers it by clicking its buttons.
//      On Menu, show Screen::openMenu at its place and answer with Input::chooseMenu (0 when
//      the person dismisses it); on MenuClosed, take it away.
//   4. Turn a person's acts into Input calls. Each call answers "" when the layer took the input,
//      or a one-line reason why a person could not have done it (a disabled control, a menu that
//      is open); the input then did nothing.
//   5. Give the base units of a dialog font (baseUnits): the layer lays every window out in
//      dialog units and converts with exactly these, so a desktop that places its widgets with
//      the same BaseUnits::pixels gets the pixels the program computes.
//   6. Optionally play a Script (see below) where a person would act: that is how the same
//      scripts run on every desktop.
// platform/desktop/minimal is the smallest complete desktop, a template to start from;
// platform/desktop/headless plays scripts on a virtual clock and prints every event.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace desktop {

// The clock's last millisecond; UINT64_MAX itself stands for "never".
constexpr std::uint64_t kEndOfTime = UINT64_MAX - 1;

// time + milliseconds on a desktop's clock, which stops at the end of time.
constexpr std::uint64_t clockPlus(std::uint64_t time, std::uint64_t milliseconds) {
    return time >= kEndOfTime || milliseconds > kEndOfTime - time ? kEndOfTime : time + milliseconds;
}

// A window or control of the layer, as the layer names it; 0 is none. A handle stays valid
// until the window's Destroy event (for a control: its window's).
using Handle = std::uintptr_t;

enum class Kind { Dialog, MessageBox, Button, CheckBox, Edit, Static, ListBox, Progress, Animation, Frame, Icon };

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

struct Point {
    int x = 0, y = 0;
};

// The pixels of one dialog unit's worth of a font: x per 4 horizontal units, y per 8 vertical.
struct BaseUnits {
    int x = 6, y = 13;
    // Dialog units to pixels, rounded to the nearest pixel as the dialog manager does.
    int pixelsX(int units) const { return scaled(units, x, 4); }
    int pixelsY(int units) const { return scaled(units, y, 8); }
    // Pixels back to dialog units, rounded the same way.
    int unitsX(int pixels) const { return scaled(pixels, 4, x); }
    int unitsY(int pixels) const { return scaled(pixels, 8, y); }

private:
    static int scaled(int value, int numerator, int denominator) {
        if (denominator <= 0) return 0;
        const long long product = static_cast<long long>(value) * numerator;
        const long long half = denominator / 2;
        return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
    }
};

enum class Alignment { Left, Center, Right };
enum class BoxIcon { None, Exclamation, Question, Stop, Information };
enum class BoxButtons { Ok, OkCancel, YesNo };

struct ControlState {
    Handle handle = 0;
    int id = -1;  // the program's id of the control; -1 for a label without one
    Kind kind = Kind::Static;
    std::string text;
    Rect rect;  // dialog units, relative to the window's client area
    bool visible = true, enabled = true, focused = false;
    bool defaultButton = false;                       // a push button that Enter presses
    bool readOnly = false;                            // an edit that shows its text but takes no typing
    bool border = false;                              // an edit or list drawn with a frame
    bool acceptsDrops = false;                        // files may be dropped on it (Input::drop)
    Alignment alignment = Alignment::Left;            // a label's text
    int check = 0;                                    // check box: 0 clear, 1 checked, 2 indeterminate
    std::vector<std::string> lines;                   // list box
    int top = 0, selection = -1;                      // list box: the first line in view, the selected line or -1
    int rangeLow = 0, rangeHigh = 100, position = 0;  // progress bar
    bool playing = false;                             // animation
    int frame = 0;                                    // animation: the frame on show
};

struct WindowState {
    Handle handle = 0;
    std::string name;  // the window's name in scripts and transcripts: its template id, or "box"
    std::string caption;
    Rect rect;  // dialog units; the position is on the screen
    std::string fontName;
    int pointSize = 8;
    BaseUnits units;  // what the layer converts this window's dialog units with
    bool visible = false, enabled = true;
    bool main = false;        // the program's main window: when it ends, the program ends
    bool topmost = false;     // stays above other windows
    bool toolWindow = false;  // a small caption, no task-bar entry
    bool closeBox = false;    // the caption has a close box (Input::closeBox)
    bool minimized = false;
    bool minimizeBox = false;                // the caption has a minimise box
    Handle owner = 0;                        // the window it belongs to and stays with; 0 for an independent one
    bool modal = false;                      // runs a loop of its own while its owner is disabled
    BoxIcon boxIcon = BoxIcon::None;         // message box
    BoxButtons boxButtons = BoxButtons::Ok;  // message box
    std::vector<ControlState> controls;      // in tab order
};

struct MenuItem {
    std::string caption;     // with its '&'
    int command = 0;         // what Input::chooseMenu takes; 0 for a sub-menu or a separator
    bool separator = false;  // a line between items
    bool checked = false;    // shows a check mark
    std::vector<MenuItem> items;
};

// The pop-up menu the program is waiting on.
struct OpenMenu {
    Handle window = 0;  // the window it belongs to
    Point at;           // its top-left corner, in pixels from the top-left of that window's client area
    std::vector<MenuItem> items;
};

// What a desktop may read.
class Screen {
public:
    virtual ~Screen() = default;
    virtual std::vector<WindowState> windows() const = 0;  // open windows, oldest first
    virtual std::optional<WindowState> window(Handle window) const = 0;
    virtual Handle activeWindow() const = 0;  // the open box, else the topmost modal dialog, else the main window
    virtual std::optional<OpenMenu> openMenu() const = 0;
    virtual std::vector<std::uint8_t> animationFrame(Handle control, int& width, int& height) const = 0;  // RGB24 rows
    virtual std::vector<std::uint8_t> icon(Handle windowOrControl, int& width, int& height) const = 0;    // RGBA rows
    // "" when a drop of these files on the control would be taken, else why not.
    virtual std::string dropRefusal(Handle control, const std::vector<std::string>& hostPaths) const = 0;
};

// A person's input, each call answering "" when taken or why a person could not have done it.
class Input {
public:
    enum class Key { Enter, Escape, Tab, Space, Up, Down, Left, Right, Function, Character, Menu };
    struct Keystroke {
        Key key = Key::Enter;
        int number = 0;  // F1..F12: 1..12; a character: its upper-case letter or digit
        bool shift = false, ctrl = false, alt = false;
        Handle window = 0;  // the window the person typed in, which then gets the focus; 0 for the active one
    };
    virtual ~Input() = default;
    virtual std::string click(Handle control) = 0;                       // a push button or check box
    virtual std::string type(Handle edit, const std::string& text) = 0;  // the edit's whole new text
    virtual std::string key(const Keystroke& keystroke) = 0;             // to the focus of the active window
    virtual std::string focus(Handle control) = 0;  // a click into an edit or list that gives it the focus
    virtual std::string select(Handle list, int index, bool doubleClick) = 0;
    // A right click on the control, at a point in pixels from the top-left of its client area;
    // without a point, at its middle.
    virtual std::string contextMenu(Handle control, std::optional<Point> at) = 0;
    virtual std::string chooseMenu(int command) = 0;  // 0 dismisses the open menu
    // A command of the window's system menu by its id, as a script names it; a person opens
    // that menu with Alt+Space (key), and it then comes as a Menu event like any pop-up.
    virtual std::string systemCommand(Handle window, int command) = 0;
    virtual std::string closeBox(Handle window) = 0;
    // Ends the window as its program lets a person end it (its OK or Quit button), refused
    // where a person could not now. A desktop that must end the program uses it on the main
    // window.
    virtual std::string finish(Handle window) = 0;
    virtual std::string drop(Handle control, const std::vector<std::string>& hostPaths) = 0;
};

// Media going into and out of drives: not a person's input to a window, but what the machine
// reports (a script's insert and eject lines, a watcher of removable drives).
class Media {
public:
    virtual ~Media() = default;
    // From now on drive (a letter) maps to hostFolder and holds a medium; "" or why not.
    virtual std::string insert(char drive, const std::string& hostFolder) = 0;
    // From now on the drive holds none; "" or why not.
    virtual std::string eject(char drive) = 0;
};

// One observable change, as the layer reports it. Only the fields that the kind names are set.
struct Event {
    enum class What {
        Open,  // a window was created: read its state
        Show,
        Hide,           // a window or control became visible / hidden
        Destroy,        // a window and its controls are gone
        Text,           // text: a window's caption or a control's text
        Enable,         // enabled: a window or control
        Check,          // check
        ListReset,      // a list lost all its lines
        ListAdd,        // text went in at line
        ListTop,        // line is now the first in view
        ListSelect,     // line is now selected, or -1
        ProgressRange,  // rangeLow, rangeHigh
        ProgressPos,    // position
        AnimPlay,
        AnimStop,
        Box,   // a message box has its text, icon and buttons: read its state
        Menu,  // a pop-up menu opened: read Screen::openMenu
        MenuClosed,
        Focus,  // the control has the keyboard focus; for the window itself, none of its controls has
        Flags,  // a flag of the window or control (read-only, default, topmost, minimized...) changed: read its state
        Move,   // the window's or control's rect changed: read its state
        Icon,   // the window's or icon control's picture changed (read Screen::icon), or the
                // frame a stopped animation stands on (read Screen::animationFrame)
        TimerSet,   // timer, period: a timer of the window was set
        TimerKill,  // timer
        TimerTick,  // timer: its tick is being handled
    };
    What what = What::Open;
    Handle window = 0;   // the top-level window
    Handle control = 0;  // the control, or 0 for the window itself
    int controlId = -1;
    std::string name;  // the script's name: "102", "102:1024", "box"
    std::string text;
    bool byPerson = false;  // the change came from a person's own input (typing, a click); the program did not make it
    bool enabled = true;
    int check = 0;
    int line = -1;
    int rangeLow = 0, rangeHigh = 0, position = 0;
    std::uint64_t timer = 0;
    std::uint32_t period = 0;  // milliseconds
};

class Desktop {
public:
    virtual ~Desktop() = default;
    virtual void attach(Screen& screen, Input& input, Media& media) = 0;
    // Milliseconds since the desktop started; never goes back and never passes kEndOfTime
    // (a virtual clock moves with clockPlus).
    virtual std::uint64_t now() const = 0;
    // Blocks until a person gives input or the deadline (on this clock) comes.
    virtual void waitForInput(std::optional<std::uint64_t> deadline) = 0;
    // Takes whatever input is there, never blocking.
    virtual void pollInput() = 0;
    virtual void notify(const Event& event) = 0;
    // The program painted the window or control: show it now.
    virtual void repaint(Handle windowOrControl) = 0;
    virtual void beep(std::uint32_t frequency, std::uint32_t milliseconds) = 0;  // synchronous
    virtual void sleep(std::uint32_t milliseconds) = 0;
    // The base units of a dialog font on this desktop, asked once for each dialog as it is made.
    virtual BaseUnits baseUnits(const std::string& fontName, int pointSize) = 0;
    // The program ended with exitCode; nothing more comes.
    virtual void finished(int exitCode) = 0;
};

// A script of a person's input (the headless script language), read before the program starts
// and carried out on the program's side, so every desktop takes the same scripts. A desktop
// asks for the next line whenever it would wait for a person.
class Script {
public:
    struct Line {
        enum class Kind {
            Input,  // carried out: taken tells whether the program got input from it
            Wait,   // let milliseconds pass on the desktop's clock, then ask again
            Pump,   // carry out later with runPumped: after polls empty polls of the queue
            End     // the script has no more lines
        };
        Kind kind = Kind::End;
        bool taken = false;
        std::uint64_t milliseconds = 0;
        long long polls = 0;
        std::size_t pumped = 0;  // what runPumped takes
    };
    using Print = std::function<void(const std::string& line)>;

    virtual ~Script() = default;
    // Binds the script to the layer; print takes the script's own lines (refusals, dumps, answers).
    virtual void attach(Screen& screen, Input& input, Media& media, Print print) = 0;
    virtual Line next() = 0;
    // Carries out a pump's input; true when the program got input from it.
    virtual bool runPumped(std::size_t pumped) = 0;
    // Prints the state of every window as the script's dump line does, whenever a desktop asks.
    virtual void dump() = 0;
};

}  // namespace desktop
