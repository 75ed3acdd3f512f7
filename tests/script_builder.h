// Scripts for the headless desktop written as calls, and the program's controls by name, so a
// test reads "click copy from disk" and no string escapes are doubled by hand.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tests/scenario_log.h"

// A test takes them all with `using namespace scenario::scripting;`.
namespace scenario::scripting {

// A control as scripts and transcripts name it: WINDOW:ID, or ID alone in a script when the
// window is the active one.
struct Control {
    int window;
    int id;

    // The transcript's name, always WINDOW:ID ("102:1024").
    std::string name() const { return std::to_string(window) + ":" + std::to_string(id); }
};

// The windows, by their template ids.
constexpr int kMainWindow = 102;
constexpr int kAboutWindow = 100;
constexpr int kPromptWindow = 133;
constexpr int kDirectoryWindow = 131;

// The main window's controls.
constexpr Control kQuit{kMainWindow, 1};
constexpr Control kCancel{kMainWindow, 2};  // stops the running operation
constexpr Control kDiskPath{kMainWindow, 1000};
constexpr Control kProgress{kMainWindow, 1014};
constexpr Control kFiles{kMainWindow, 1016};
constexpr Control kDirectories{kMainWindow, 1017};
constexpr Control kRecursive{kMainWindow, 1018};
constexpr Control kCopyToDisk{kMainWindow, 1019};
constexpr Control kDepthFirst{kMainWindow, 1021};
constexpr Control kLog{kMainWindow, 1024};
constexpr Control kCopyFromDisk{kMainWindow, 1027};
constexpr Control kBrowse{kMainWindow, 1030};
constexpr Control kTempPath{kMainWindow, 1040};
constexpr Control kErrorBox{kMainWindow, 1041};
constexpr Control kMultipleCopy{kMainWindow, 1042};
constexpr Control kBeep{kMainWindow, 1043};
constexpr Control kVerify{kMainWindow, 1044};
constexpr Control kSeekNextDisk{kMainWindow, 1048};
constexpr Control kDeleteBeforeCopy{kMainWindow, 1049};
constexpr Control kDiskCount{kMainWindow, 1050};
constexpr Control kAnimation{kMainWindow, 1051};

// The disk prompt of a seeking session.
constexpr Control kPromptCancel{kPromptWindow, 1046};
constexpr Control kPromptStatus{kPromptWindow, 1047};

// The open-directory dialog.
constexpr Control kDirectoryOk{kDirectoryWindow, 1};
constexpr Control kDirectoryCancel{kDirectoryWindow, 2};
constexpr Control kDirectoryList{kDirectoryWindow, 1019};

// A script, one line a call: Script().type(kDiskPath, "d:\\").click(kCopyToDisk).quit().
// Controls of the main window are named by id alone, so they reach the active window as a
// person's click would; those of other windows by WINDOW:ID.
class Script {
public:
    Script& click(Control control) { return line("click " + target(control)); }
    Script& type(Control edit, std::string_view text) { return line("type " + target(edit) + " " + Quoted(text)); }
    Script& select(Control list, int index) { return line("select " + target(list) + " " + std::to_string(index)); }
    Script& dblclick(Control list, int index) { return line("dblclick " + target(list) + " " + std::to_string(index)); }
    Script& rclick(Control control) { return line("rclick " + target(control)); }
    Script& key(std::string_view name) { return line("key " + std::string(name)); }
    Script& menu(std::string_view path) { return line("menu " + Quoted(path)); }
    Script& dismissMenu() { return line("menu none"); }
    Script& answer(std::string_view caption) { return line("answer " + Quoted(caption)); }
    Script& close(int window) { return line("close " + std::to_string(window)); }
    Script& drop(Control control, const std::vector<std::string>& hostPaths) {
        std::string text = "drop " + target(control);
        for (const auto& path : hostPaths) text += " " + Quoted(path);
        return line(text);
    }
    Script& wait(int milliseconds) { return line("wait " + std::to_string(milliseconds)); }
    Script& insert(char drive, std::string_view hostFolder) {
        return line("insert " + std::string(1, drive) + " " + Quoted(hostFolder));
    }
    Script& eject(char drive) { return line("eject " + std::string(1, drive)); }
    // The next call's line, carried out at the Nth empty queue from here: pump(2).drop(...).
    Script& pump(int emptyQueues) {
        pending_ = "pump " + std::to_string(emptyQueues) + " ";
        return *this;
    }
    Script& dump() { return line("dump"); }
    Script& quit() { return click(kQuit); }
    // The lines of another script, as a test's shared steps: Script().click(kCancel).then(deleteA()).
    Script& then(const Script& steps) {
        text_ += steps.text_;
        return *this;
    }
    // A line as written, for what the calls do not cover.
    Script& line(const std::string& text) {
        text_ += pending_ + text + "\n";
        pending_.clear();
        return *this;
    }

    operator std::string() const { return text_; }
    const std::string& text() const { return text_; }

private:
    static std::string target(Control control) {
        return control.window == kMainWindow ? std::to_string(control.id) : control.name();
    }

    std::string text_;
    std::string pending_;
};

// The transcript line of a line added to the log.
inline std::string LogAdded(std::string_view text) { return "list " + kLog.name() + " add " + Quoted(text); }

}  // namespace scenario::scripting
