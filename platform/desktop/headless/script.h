// The headless desktop's script: one command a line, read whole before the program starts.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace desktop::headless {

struct Command {
    enum class Kind {
        Click,
        Type,
        Key,
        Select,
        DoubleClick,
        RightClick,
        Menu,
        SystemMenu,
        Close,
        Answer,
        Drop,
        Wait,
        Insert,
        Eject,
        Pump,
        Dump
    };
    Kind kind = Kind::Dump;
    int line = 0;
    std::string text;                  // the line as written
    std::string target;                // a control or window name, a drive letter
    std::vector<std::string> strings;  // quoted arguments
    std::vector<std::string> words;    // other arguments after the target
    long long number = 0;              // INDEX, MS, ID, N
    std::vector<Command> pumped;       // pump: the command it carries out
};

// Parses a whole script; on the first bad line, returns nullopt and says why in one line.
std::optional<std::vector<Command>> parseScript(std::istream& in, std::string& error);

// One script line, without comment handling of a whole script (pump reuses it).
std::optional<Command> parseLine(const std::string& line, int lineNumber, std::string& error);

// A string in the transcript's quoting: \\ \" \n \t \xHH, bytes from 0x80 up as they are.
std::string quote(const std::string& text);
void appendQuoted(std::string& out, std::string_view text);

}  // namespace desktop::headless
