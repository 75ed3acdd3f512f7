/*
 * Turns parsed script commands into input on a live desktop, and turns desktop events and state
 * into transcript text. ScriptRunner::execute looks names up on the Screen as it stands at that
 * moment, passes the handle to Input, and prints a refusal when a non-empty reason comes back.
 * Commands are expected to come from the parser in script.cpp, because execute reads target[0],
 * strings[0] and number without checking them again. transcriptLine works apart from the runner:
 * it formats one event into a string that the caller owns.
 */
#include "platform/desktop/headless/runner.h"

#include "platform/desktop/diagnostic.h"

#include <cctype>
#include <charconv>
#include <type_traits>

namespace desktop::headless {
namespace {

// Menu items and box buttons are matched without their & marks, so a script writes "Open" for
// "&Open". Doubled marks go too: "A&&B" becomes "AB".
std::string withoutAmpersands(const std::string& caption) {
    std::string plain;
    for (char c : caption) {
        if (c != '&') plain += c;
    }
    return plain;
}

// Dialogs and message boxes share the word "window". There is no default case, so a value outside
// the list leaves the switch and reads as "static".
const char* kindName(Kind kind) {
    switch (kind) {
    case Kind::Button: return "button";
    case Kind::CheckBox: return "checkbox";
    case Kind::Edit: return "edit";
    case Kind::Static: return "static";
    case Kind::ListBox: return "listbox";
    case Kind::Progress: return "progress";
    case Kind::Animation: return "animation";
    case Kind::Frame: return "frame";
    case Kind::Icon: return "icon";
    case Kind::Dialog:
    case Kind::MessageBox: return "window";
    }
    return "static";
}

// Ok breaks out to the final return, which also serves a value with no case of its own.
const char* buttonsName(BoxButtons buttons) {
    switch (buttons) {
    case BoxButtons::OkCancel: return "OKCANCEL";
    case BoxButtons::YesNo: return "YESNO";
    case BoxButtons::Ok: break;
    }
    return "OK";
}

const char* iconName(BoxIcon icon) {
    switch (icon) {
    case BoxIcon::Exclamation: return "EXCLAMATION";
    case BoxIcon::Question: return "QUESTION";
    case BoxIcon::Stop: return "STOP";
    case BoxIcon::Information: return "INFORMATION";
    case BoxIcon::None: break;
    }
    return "NONE";
}

// The first window with the name wins. The state is returned by value, so it shows the window as
// it was at the lookup.
std::optional<WindowState> findWindow(const Screen& screen, const std::string& name) {
    for (auto& window : screen.windows()) {
        if (window.name == name) return window;
    }
    return std::nullopt;
}

// Relies on build having accepted the name: it is not empty, and an F name of two or more
// characters holds a number from 1 to 12. "F5" gives Function with number 5, while "F" alone is
// too short for that branch and becomes the character F.
Input::Keystroke keystrokeOf(const Command& command) {
    Input::Keystroke stroke;
    const std::string& name = command.target;
    using Key = Input::Key;
    if (name == "Enter") stroke.key = Key::Enter;
    else if (name == "Escape") stroke.key = Key::Escape;
    else if (name == "Tab") stroke.key = Key::Tab;
    else if (name == "Space") stroke.key = Key::Space;
    else if (name == "Up") stroke.key = Key::Up;
    else if (name == "Down") stroke.key = Key::Down;
    else if (name.size() >= 2 && name[0] == 'F') {
        stroke.key = Key::Function;
        stroke.number = std::stoi(name.substr(1));
    } else {
        stroke.key = Key::Character;
        // The upper-case code is stored, so "a" and "A" both give 65; shift is set by its modifier
        // word and not by the letter's case. The cast is needed because toupper is undefined for
        // negative char values.
        stroke.number = std::toupper(static_cast<unsigned char>(name[0]));
    }
    for (const std::string& modifier : command.words) {
        if (modifier == "shift") stroke.shift = true;
        if (modifier == "ctrl") stroke.ctrl = true;
        if (modifier == "alt") stroke.alt = true;
    }
    return stroke;
}

}  // namespace

// The return value is the reason for failure, and an empty string means success. The handle is
// written only on success.
std::string ScriptRunner::resolveWindow(const std::string& name, Handle& window) const {
    auto found = findWindow(screen_, name);
    if (!found) return "no window " + name + " is open";
    window = found->handle;
    return {};
}

// "main:12" means control 12 of the window named main, and a plain "12" means control 12 of the
// active window. The split is at the first colon. As in resolveWindow, an empty result is success
// and the handle is left alone on failure.
std::string ScriptRunner::resolveControl(const std::string& name, Handle& control) const {
    std::optional<WindowState> window;
    std::string idText = name;
    const std::size_t colon = name.find(':');
    if (colon != std::string::npos) {
        window = findWindow(screen_, name.substr(0, colon));
        if (!window) return "no window " + name.substr(0, colon) + " is open";
        idText = name.substr(colon + 1);
    } else {
        window = screen_.window(screen_.activeWindow());
        if (!window) return "no window is active";
    }
    // The whole id or nothing: "1x" or an id beyond an int names no control.
    int id = 0;
    const char* end = idText.data() + idText.size();
    if (auto [stop, error] = std::from_chars(idText.data(), end, id);
        error != std::errc() || stop != end || idText.empty())
        return "'" + name + "' names no control";
    for (const ControlState& c : window->controls) {
        if (c.id == id) {
            control = c.handle;
            return {};
        }
    }
    return "window " + window->name + " has no control " + idText;
}

// Returns false so that execute can print the reason and finish in one statement. For a pumped
// command the text is the whole pump line, because build gives the inner command the same text.
bool ScriptRunner::refuse(const Command& command, const std::string& reason) {
    print_(oneLine("refused " + command.text + ": " + reason));
    return false;
}

// Walks the open menu one level for each part of the path. With "File/Open" the first slash is at
// 4, so the first part is "File" and start becomes 5; no slash follows, so "Open" is the last part
// and its command goes to Input. A slash always separates levels, so a caption that contains one
// cannot be named.
std::string ScriptRunner::chooseMenu(const std::string& path) {
    auto menu = screen_.openMenu();
    if (!menu) return "no menu is open";
    const std::vector<MenuItem>* items = &menu->items;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const MenuItem* found = nullptr;
        for (const MenuItem& item : *items) {
            // The loop has no break, so among items with the same plain caption the last one is
            // taken.
            if (!item.separator && withoutAmpersands(item.caption) == part) found = &item;
        }
        if (found == nullptr) return "the menu has no item \"" + part + "\"";
        // The last part must be an item without a sub-menu, and an earlier part must have one.
        // Both mismatches are reported here, before Input is called.
        if (slash == std::string::npos) {
            if (!found->items.empty()) return "\"" + part + "\" opens a sub-menu";
            return input_.chooseMenu(found->command);
        }
        if (found->items.empty()) return "\"" + part + "\" has no sub-menu";
        items = &found->items;
        start = slash + 1;
    }
}

// Each input case leaves its outcome in why. An empty why after the switch means Input accepted
// the action, and the result is true; otherwise the line is refused. Cases that queue no input
// return false from inside the switch.
bool ScriptRunner::execute(const Command& command) {
    using K = Command::Kind;
    Handle handle = 0;
    std::string why;
    switch (command.kind) {
    case K::Dump: dump(); return false;
    case K::Insert:
    case K::Eject:
        // A media change is reported in the transcript here and returns false, since it queues
        // nothing for the program.
        why = command.kind == K::Insert ? media_.insert(command.target[0], command.strings[0])
                                        : media_.eject(command.target[0]);
        if (!why.empty()) return refuse(command, why);
        print_((command.kind == K::Insert ? "insert " : "eject ") + command.target);
        return false;
    case K::Click:
    case K::Type:
    case K::Select:
    case K::DoubleClick:
    case K::RightClick:
    case K::Drop:
        // These kinds share one lookup, so a name that does not resolve is refused before Input is
        // touched. The tests below are exclusive, as kind holds one value.
        why = resolveControl(command.target, handle);
        if (!why.empty()) return refuse(command, why);
        if (command.kind == K::Click) why = input_.click(handle);
        if (command.kind == K::Type) why = input_.type(handle, command.strings[0]);
        // The cast to int loses nothing, because build accepts an index only when intNumber finds
        // it in range. The same holds for the system menu id below.
        if (command.kind == K::Select) why = input_.select(handle, static_cast<int>(command.number), false);
        if (command.kind == K::DoubleClick) why = input_.select(handle, static_cast<int>(command.number), true);
        if (command.kind == K::RightClick) why = input_.contextMenu(handle, std::nullopt);
        if (command.kind == K::Drop) why = input_.drop(handle, command.strings);
        break;
    case K::Key: why = input_.key(keystrokeOf(command)); break;
    // A bare none leaves target as "none" and sends command 0. The quoted form leaves target
    // empty, so an item captioned "none" can still be chosen by path.
    case K::Menu: why = command.target == "none" ? input_.chooseMenu(0) : chooseMenu(command.strings[0]); break;
    case K::SystemMenu:
    case K::Close:
        why = resolveWindow(command.target, handle);
        if (!why.empty()) return refuse(command, why);
        why = command.kind == K::Close ? input_.closeBox(handle)
                                       : input_.systemCommand(handle, static_cast<int>(command.number));
        break;
    case K::Answer: {
        // A message box is found by the reserved window name "box", which transcriptLine tests for
        // as well.
        auto box = findWindow(screen_, "box");
        if (!box) return refuse(command, "no message box is open");
        for (const ControlState& c : box->controls) {
            // Matching looks at buttons alone, so a static text with the same wording is not
            // clicked. If two buttons share a caption, the later one is used.
            if (c.kind == Kind::Button && withoutAmpersands(c.text) == command.strings[0]) handle = c.handle;
        }
        // The handle started at 0, so 0 here means that no button matched.
        if (handle == 0) return refuse(command, "the box has no button " + quote(command.strings[0]));
        why = input_.click(handle);
        // The answer is printed only once the click is accepted; a refused click prints just its
        // refusal.
        if (why.empty()) print_("answer " + quote(command.strings[0]));
        break;
    }
    // ScriptPlayer::next turns these two into lines of their own kind and does not send them here.
    // The cases keep the switch complete.
    case K::Wait:
    case K::Pump: return false;
    }
    if (!why.empty()) return refuse(command, why);
    return true;
}

// Writes the state between two marker lines: windows at the margin, controls indented by two
// spaces and list lines by four. Captions and texts are quoted, so a line break inside one cannot
// split a dump line.
void ScriptRunner::dump() const {
    print_("dump-begin");
    for (const WindowState& window : screen_.windows()) {
        print_("window " + window.name + " " + quote(window.caption) + " visible=" + (window.visible ? "1" : "0") +
               " enabled=" + (window.enabled ? "1" : "0"));
        for (const ControlState& c : window.controls) {
            std::string line = "  control " + window.name + ":" + std::to_string(c.id) + " " + kindName(c.kind) + " " +
                               quote(c.text) + " visible=" + (c.visible ? "1" : "0") +
                               " enabled=" + (c.enabled ? "1" : "0");
            // Fields that belong to one kind are added before the line is printed, so a control's
            // state stays on one line. The rows of a list follow as separate lines.
            switch (c.kind) {
            case Kind::CheckBox: line += " check=" + std::to_string(c.check); break;
            case Kind::ListBox:
                line += " lines=" + std::to_string(c.lines.size()) + " top=" + std::to_string(c.top) +
                        " sel=" + std::to_string(c.selection);
                break;
            case Kind::Progress:
                line += " range=" + std::to_string(c.rangeLow) + ".." + std::to_string(c.rangeHigh) +
                        " pos=" + std::to_string(c.position);
                break;
            case Kind::Animation: line += std::string(" playing=") + (c.playing ? "1" : "0"); break;
            default: break;
            }
            print_(line);
            if (c.kind == Kind::ListBox) {
                for (std::size_t i = 0; i < c.lines.size(); ++i)
                    print_("    line " + std::to_string(i) + " " + quote(c.lines[i]));
            }
        }
    }
    print_("dump-end");
}

namespace {

// Marks text for quoting: its type selects the Line overload that escapes, while a plain
// string_view is appended as it is.
struct Quoted {
    std::string_view text;
};

// A transcript line written into the caller's string.
class Line {
public:
    // Clearing first lets the caller pass the same string for event after event. Line keeps a
    // reference, so the string must outlive it.
    Line(std::string& text, std::string_view first) : text_(text) {
        text_.clear();
        text_ += first;
    }
    Line& operator<<(std::string_view words) {
        text_ += words;
        return *this;
    }
    Line& operator<<(Quoted quoted) {
        appendQuoted(text_, quoted.text);
        return *this;
    }
    // Plain char is excluded, so passing one fails to compile instead of printing its numeric
    // code.
    template <typename Number, std::enable_if_t<std::is_integral_v<Number> && !std::is_same_v<Number, char>, int> = 0>
    Line& operator<<(Number number) {
        // The longest 64-bit integer takes 20 characters with its sign, so the conversion fits and
        // its error code needs no test.
        char digits[24];
        const auto written = std::to_chars(digits, digits + sizeof digits, number);
        text_.append(digits, written.ptr);
        return *this;
    }

private:
    std::string& text_;
};

}  // namespace

// The string is changed only when the result is true. On false it still holds whatever the
// previous event left there, so the caller must test the result before using it.
bool transcriptLine(const Event& event, const Screen& screen, std::string& line) {
    using W = Event::What;
    const bool box = event.name == "box";
    const bool isControl = event.control != 0;
    switch (event.what) {
    case W::Open:
        // A message box has no open, show, hide or destroy line; its Box event describes it in a
        // single line.
        if (box) return false;
        Line(line, "open ") << event.name << " " << Quoted{event.text};
        return true;
    case W::Show:
    case W::Hide:
        if (box || isControl) return false;
        Line(line, event.what == W::Show ? "show " : "hide ") << event.name;
        return true;
    case W::Destroy:
        if (box) return false;
        Line(line, "destroy ") << event.name;
        return true;
    case W::Text:
        // Text and check changes made by the person are left out, so these lines show changes that
        // came from elsewhere.
        if (event.byPerson) return false;
        Line(line, "text ") << event.name << " " << Quoted{event.text};
        return true;
    case W::Enable:
        if (!isControl) return false;
        Line(line, "enable ") << event.name << (event.enabled ? " 1" : " 0");
        return true;
    case W::Check:
        if (event.byPerson) return false;
        Line(line, "check ") << event.name << " " << event.check;
        return true;
    case W::ListReset: Line(line, "list ") << event.name << " reset"; return true;
    case W::ListAdd: Line(line, "list ") << event.name << " add " << Quoted{event.text}; return true;
    case W::ListTop: Line(line, "list ") << event.name << " top " << event.line; return true;
    case W::ProgressRange:
        Line(line, "progress ") << event.name << " range " << event.rangeLow << " " << event.rangeHigh;
        return true;
    case W::ProgressPos: Line(line, "progress ") << event.name << " pos " << event.position; return true;
    case W::AnimPlay: Line(line, "anim ") << event.name << " play"; return true;
    case W::AnimStop: Line(line, "anim ") << event.name << " stop"; return true;
    case W::Box: {
        // The caption, buttons and icon come from the window, not the event, so nothing can be
        // written if the window is no longer there.
        auto window = screen.window(event.window);
        if (!window) return false;
        Line(line, "box ") << Quoted{window->caption} << " " << Quoted{event.text} << " "
                           << buttonsName(window->boxButtons) << " " << iconName(window->boxIcon);
        return true;
    }
    case W::Menu: {
        auto menu = screen.openMenu();
        // The word "menu" is written straight away, so with no open menu the line is just that
        // word. Otherwise the top-level captions follow, without separators or the contents of
        // sub-menus.
        Line items(line, "menu");
        if (menu) {
            for (const MenuItem& item : menu->items)
                if (!item.separator) items << " " << Quoted{withoutAmpersands(item.caption)};
        }
        return true;
    }
    case W::TimerSet: Line(line, "timer set ") << event.timer << " " << event.period; return true;
    case W::TimerKill: Line(line, "timer kill ") << event.timer; return true;
    case W::TimerTick: Line(line, "timer tick ") << event.timer; return true;
    default: return false;
    }
}

}  // namespace desktop::headless
