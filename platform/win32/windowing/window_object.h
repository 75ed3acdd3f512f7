// Windows, the message queue and timers: the layer's window object (the thing an HWND points
// at), the registry of live windows, the reports to the desktop, and what the queue, timers and
// menus offer the rest of the layer. Only the layer includes this.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/desktop.h"
#include "platform/win32/resources.h"
#include "platform/win32/winuser.h"

namespace win32 {

// The state a kind of control keeps; each control's source file defines its own.
struct ControlData {
    virtual ~ControlData() = default;
    virtual void describe(desktop::ControlState& state) const = 0;
};

}  // namespace win32

struct HWND__ {
    std::string className;
    WNDPROC proc = nullptr;
    std::string text;
    int id = -1;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect{};            // dialog units: left, top, right, bottom; top-level windows on the screen
    HWND parent = nullptr;  // a child's parent, a pop-up's owner
    std::vector<HWND> children;
    INT_PTR userData = 0;
    bool needsPaint = false;
    bool iconic = false;
    bool destroying = false;
    bool modal = false;  // a dialog run in a modal loop of its own, its owner disabled

    // Dialogs.
    std::string name;  // the transcript's name of a top-level window: the template id, or "box"
    DLGPROC dialogProc = nullptr;
    INT_PTR dialogMessageResult = 0;
    bool dialogEnded = false;
    INT_PTR dialogResult = 0;
    HWND savedFocus = nullptr;
    std::string fontName;
    int pointSize = 8;
    HMENU systemMenu = nullptr;
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    desktop::BaseUnits units;  // a dialog's, as its desktop gave them for its font
    desktop::BoxIcon boxIcon = desktop::BoxIcon::None;
    desktop::BoxButtons boxButtons = desktop::BoxButtons::Ok;

    std::unique_ptr<win32::ControlData> control;

    bool isChild() const { return (style & WS_CHILD) != 0; }
    bool visible() const { return (style & WS_VISIBLE) != 0; }
    bool enabled() const { return (style & WS_DISABLED) == 0; }
};

namespace win32 {

// Live windows, oldest first; a handle not in here is stale.
bool isLive(HWND window);
const std::vector<HWND>& liveWindows();
HWND topLevelOf(HWND window);
std::string controlName(HWND window);  // "102:1024", or "102" for a top-level window

// Reports one observable change to the desktop: an event of the window with its names filled
// in, which the caller completes with the fields its kind carries.
desktop::Event eventOf(desktop::Event::What what, HWND window);
void report(const desktop::Event& event);
void report(desktop::Event::What what, HWND window, const std::string& text = {});

// The base units of the window's dialog: what its dialog units are converted with.
desktop::BaseUnits unitsOf(HWND window);

HWND createWindow(const std::string& className, const std::string& text, DWORD style, DWORD exStyle, const RECT& rect,
                  HWND parent, int id);
WNDPROC classProcedure(const std::string& className);

// A top-level window is to get WM_PAINT once the queue holds nothing else.
void wantPaint(HWND topLevel);

// Drops a dying window's queued messages and timers.
void forgetWindow(HWND window);
void forgetTimers(HWND window);

// The next time a timer is due, if any; and the WM_TIMER of a due timer, made on demand.
bool nextTimerDue(std::uint64_t& due);
bool takeDueTimer(MSG& message);
bool isTimerOf(HWND window, UINT_PTR id);

// Opens the system menu of a window as a pop-up at its top left, as Alt+Space does.
void trackSystemMenu(HWND window);

// Sets a window's text as a person typed it: no report of a change by the program.
void setTextByPerson(HWND window, const std::string& text);

}  // namespace win32
