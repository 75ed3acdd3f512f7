// List boxes: the layer keeps the lines, the top line and the selection.
#include <algorithm>
#include <cstring>
#include <strings.h>
#include <utility>

#include "platform/win32/controls/controls.h"
#include "platform/win32/layer.h"
#include "platform/win32/windowing/window_object.h"
#include "platform/win32/windows.h"

namespace win32 {
namespace {

// The border of a bordered list, in pixels; a line is as high as the dialog font's base unit.
constexpr int kBorder = 1;

// The lines with the positions that refer to them. selection is -1 when no line is selected; both
// it and top are indexes into lines, so whatever adds or clears lines must keep them in step.
struct ListBoxData : ControlData {
    std::vector<std::string> lines;
    int top = 0;
    int selection = -1;
    int visibleLines = 1;
    void describe(desktop::ControlState& state) const override {
        state.lines = lines;
        state.top = top;
        state.selection = selection;
    }
};

ListBoxData& data(HWND window) { return static_cast<ListBoxData&>(*window->control); }

// Counts whole lines only, and at least one however small the window is. A bordered list 100
// pixels high with a base unit of 16 has (100 - 2) / 16 = 6 lines.
int fullyVisibleLines(HWND window) {
    const desktop::BaseUnits units = unitsOf(window);
    const int height = units.pixelsY(window->rect.bottom - window->rect.top);
    const int border = (window->style & WS_BORDER) != 0 ? 2 * kBorder : 0;
    return std::max(1, (height - border) / std::max(1, units.y));
}

// Without LBS_NOTIFY the parent hears nothing, though the desktop events are still reported.
void notifyParent(HWND window, int code) {
    if ((window->style & LBS_NOTIFY) == 0) return;
    SendMessageA(window->parent, WM_COMMAND, MAKEWPARAM(window->id, code), reinterpret_cast<LPARAM>(window));
}

// Reports a change to the desktop but does not notify the parent; callers acting for a person do
// that themselves. The index must already be checked against the lines.
void setSelection(HWND window, int index, bool byPerson) {
    ListBoxData& list = data(window);
    if (index == list.selection) return;
    list.selection = index;
    desktop::Event event = eventOf(desktop::Event::What::ListSelect, window);
    event.line = index;
    event.byPerson = byPerson;
    report(event);
}

int insertionPoint(HWND window, const std::string& line) {
    const auto& lines = data(window).lines;
    if ((window->style & LBS_SORT) == 0) return static_cast<int>(lines.size());
    // The search needs the lines to be in this same order, ignoring case. Equal lines keep their
    // order of arrival: adding "ALPHA" to "alpha", "Beta" gives index 1, after "alpha".
    auto at = std::upper_bound(lines.begin(), lines.end(), line, [](const std::string& a, const std::string& b) {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    });
    return static_cast<int>(at - lines.begin());
}

}  // namespace

LRESULT listBoxProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        window->control = std::make_unique<ListBoxData>();
        // Worked out once, at creation, from the window's size and style at that moment;
        // LB_SETTOPINDEX relies on the stored number.
        data(window).visibleLines = fullyVisibleLines(window);
        return 0;
    case LB_ADDSTRING: {
        const char* text = reinterpret_cast<const char*>(lParam);
        std::string line = text != nullptr ? text : "";
        const int index = insertionPoint(window, line);
        auto& lines = data(window).lines;
        lines.insert(lines.begin() + index, line);
        // Keeps the same line selected when one goes in at or above it: with selection 2 and a new
        // line at 1, the selection becomes 3. An empty selection of -1 is never below zero's
        // index, so it stays. No selection event is sent for the shift.
        if (data(window).selection >= index) data(window).selection++;
        desktop::Event event = eventOf(desktop::Event::What::ListAdd, window);
        // The text may be moved out only now, after the list has taken its own copy.
        event.text = std::move(line);
        event.line = index;
        report(event);
        return index;
    }
    case LB_RESETCONTENT: {
        ListBoxData& list = data(window);
        list.lines.clear();
        list.top = 0;
        // The selection is dropped without a selection event or LBN_SELCHANGE; the ListReset event
        // stands for all of it.
        list.selection = -1;
        report(desktop::Event::What::ListReset, window);
        return 0;
    }
    case LB_GETCOUNT: return static_cast<LRESULT>(data(window).lines.size());
    case LB_GETTOPINDEX: return data(window).top;
    case LB_SETTOPINDEX: {
        ListBoxData& list = data(window);
        const int count = static_cast<int>(list.lines.size());
        const int index = static_cast<int>(wParam);
        if (index < 0 || index >= count) return LB_ERR;
        // The list scrolls only as far as its last line can come into view.
        const int top = std::min(index, std::max(0, count - list.visibleLines));
        if (top != list.top) {
            list.top = top;
            desktop::Event event = eventOf(desktop::Event::What::ListTop, window);
            event.line = top;
            report(event);
        }
        return 0;
    }
    case LB_GETTEXT:
    case LB_GETTEXTLEN: {
        const auto& lines = data(window).lines;
        const auto index = static_cast<std::size_t>(wParam);
        // The index is compared unsigned, so a negative one becomes very large and is refused here
        // too.
        if (index >= lines.size()) return LB_ERR;
        // The copy has no size limit: the caller's buffer must hold the length from LB_GETTEXTLEN
        // plus one for the ending zero. A null buffer just returns the length.
        if (message == LB_GETTEXT && lParam != 0) std::strcpy(reinterpret_cast<char*>(lParam), lines[index].c_str());
        return static_cast<LRESULT>(lines[index].size());
    }
    case LB_GETCURSEL: return data(window).selection;
    case LB_SETCURSEL: {
        const int index = static_cast<int>(wParam);
        // An index of -1 is a valid request to clear the selection. Any other index outside the
        // lines clears it as well, and returns LB_ERR.
        if (index < -1 || index >= static_cast<int>(data(window).lines.size())) {
            setSelection(window, -1, false);
            return LB_ERR;
        }
        setSelection(window, index, false);
        return index;
    }
    case kSelectLineMessage: {
        const int index = static_cast<int>(wParam);
        if (!window->enabled()) return 0;
        SetFocus(window);
        // A double click leaves the selection alone and ignores the index, so the parent acts on
        // the line chosen by an earlier message.
        if (lParam != 0) {
            notifyParent(window, LBN_DBLCLK);
        } else if (index >= 0 && index < static_cast<int>(data(window).lines.size())) {
            // Clicking the line already selected reports no event, yet the parent still gets
            // LBN_SELCHANGE. The arrow keys below notify only on a real change.
            setSelection(window, index, true);
            notifyParent(window, LBN_SELCHANGE);
        }
        return 0;
    }
    case WM_KEYDOWN: {
        const int count = static_cast<int>(data(window).lines.size());
        int index = data(window).selection;
        if (wParam == VK_DOWN) index = std::min(count - 1, index + 1);
        else if (wParam == VK_UP) index = std::max(0, index - 1);
        else return 0;
        // In an empty list the up key still works out index 0; the count test keeps that from
        // becoming a selection.
        if (count > 0 && index != data(window).selection) {
            setSelection(window, index, true);
            notifyParent(window, LBN_SELCHANGE);
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
        if (window->enabled()) SetFocus(window);
        return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace win32
