// Carries out script commands as a person's input, addressing windows and controls by the
// script's names. The script player runs it for whichever desktop plays the script.
#pragma once

#include <functional>
#include <string>

#include "platform/desktop/desktop.h"
#include "platform/desktop/headless/script.h"

namespace desktop::headless {

class ScriptRunner {
public:
    using Print = std::function<void(const std::string&)>;
    ScriptRunner(Screen& screen, Input& input, Media& media, Print print)
        : screen_(screen), input_(input), media_(media), print_(std::move(print)) {}

    // Carries out an input, dump, insert or eject command. Returns true when it queued input
    // for the program; a refused line prints its reason and returns false.
    bool execute(const Command& command);

    void dump() const;

private:
    std::string resolveControl(const std::string& name, Handle& control) const;
    std::string resolveWindow(const std::string& name, Handle& window) const;
    std::string chooseMenu(const std::string& path);
    bool refuse(const Command& command, const std::string& reason);

    Screen& screen_;
    Input& input_;
    Media& media_;
    Print print_;
};

// Puts the transcript line of an event in `line`; false for events the transcript leaves out.
// The caller's string is reused from line to line: a copy reports a few events for every file.
bool transcriptLine(const Event& event, const Screen& screen, std::string& line);

}  // namespace desktop::headless
