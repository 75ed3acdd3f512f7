/*
 * Reads script text into Command values, and writes strings out in quoted form for the transcript.
 * A line goes through tokenize, which separates bare words from quoted strings, and then build,
 * which picks the command kind and checks the arguments. The quoted flag carries meaning between
 * them: it tells a name or number from literal text. ScriptRunner depends on the checks in build,
 * so a rule loosened here must be matched by a check there. parseScript stops at the first bad
 * line, so the caller gets the whole script or nothing.
 */
#include "platform/desktop/headless/script.h"

#include "platform/desktop/diagnostic.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <map>
#include <span>

namespace desktop::headless {
namespace {

// The quotes are gone from value, so the flag is the one sign that the text was a string; build
// uses it to refuse "click" in quotes as a command.
struct Token {
    std::string value;
    bool quoted = false;
};

// Returns the digit through value, which stays unchanged when the character is not a hex digit.
bool hexDigit(char c, int& value) {
    if (c >= '0' && c <= '9') value = c - '0';
    else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    else return false;
    return true;
}

// Splits a line into words and quoted strings; a '#' outside a string starts a comment.
bool tokenize(const std::string& line, std::vector<Token>& tokens, std::string& error) {
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        // A carriage return counts as a blank, so scripts with Windows line ends read the same.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            // The token is created before any character is read, so "" gives an empty string
            // argument and not a missing one.
            Token token{{}, true};
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d != '\\') {
                    token.value += d;
                    continue;
                }
                // A backslash at the very end leaves closed false, so it is reported below as an
                // unterminated string.
                if (i >= line.size()) break;
                const char e = line[i++];
                int high = 0, low = 0;
                switch (e) {
                case '\\': token.value += '\\'; break;
                case '"': token.value += '"'; break;
                case 'n': token.value += '\n'; break;
                case 't': token.value += '\t'; break;
                case 'x':
                    // Here i is at the first digit, and i + 1 must still lie inside the line. For
                    // \x41 the digits are 4 and 1, giving 4 * 16 + 1 = 65, the letter A.
                    if (i + 1 >= line.size() + 0 || !hexDigit(line[i], high) || !hexDigit(line[i + 1], low)) {
                        error = "\\x needs two hex digits";
                        return false;
                    }
                    token.value += static_cast<char>(high * 16 + low);
                    i += 2;
                    break;
                default: error = std::string("unknown escape \\") + e; return false;
                }
            }
            if (!closed) {
                error = "unterminated string";
                return false;
            }
            tokens.push_back(std::move(token));
        } else {
            Token token;
            // A quote ends a word without a blank between them, so ab"cd" gives the word ab and
            // the string cd. A '#' does not end a word: a#b stays one token.
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '"')
                token.value += line[i++];
            tokens.push_back(std::move(token));
        }
    }
    return true;
}

// The whole token must be a decimal number: "12x" stops early and fails, and from_chars takes a
// leading minus but no plus. A number too large for long long fails as well.
bool number(const Token& token, long long& value) {
    if (token.quoted || token.value.empty()) return false;
    const char* end = token.value.data() + token.value.size();
    auto [ptr, ec] = std::from_chars(token.value.data(), end, value);
    return ec == std::errc() && ptr == end;
}

// An index or id: a number that an int holds, never cut to one.
bool intNumber(const Token& token, long long& value) {
    return number(token, value) && value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

// A quoted "pump" does not match, so it goes on to build, which refuses it as an unknown command.
bool isVerb(const Token& token, const char* verb) { return !token.quoted && token.value == verb; }

// Needs at least one token, since it reads the first without a test. Both parse functions turn
// away empty lines, and the pump case calls it only when a second argument exists. On failure,
// error holds the reason without a line number, which parseScript adds.
std::optional<Command> build(std::span<const Token> tokens, int lineNumber, const std::string& text,
                             std::string& error) {
    using Kind = Command::Kind;
    static const std::map<std::string, Kind> kinds = {{"click", Kind::Click},
                                                      {"type", Kind::Type},
                                                      {"key", Kind::Key},
                                                      {"select", Kind::Select},
                                                      {"dblclick", Kind::DoubleClick},
                                                      {"rclick", Kind::RightClick},
                                                      {"menu", Kind::Menu},
                                                      {"sysmenu", Kind::SystemMenu},
                                                      {"close", Kind::Close},
                                                      {"answer", Kind::Answer},
                                                      {"drop", Kind::Drop},
                                                      {"wait", Kind::Wait},
                                                      {"insert", Kind::Insert},
                                                      {"eject", Kind::Eject},
                                                      {"pump", Kind::Pump},
                                                      {"dump", Kind::Dump}};
    const Token& verb = tokens.front();
    auto found = verb.quoted ? kinds.end() : kinds.find(verb.value);
    if (found == kinds.end()) {
        error = "unknown command '" + verb.value + "'";
        return std::nullopt;
    }
    Command command;
    command.kind = found->second;
    command.line = lineNumber;
    command.text = text;
    const std::span<const Token> args = tokens.subspan(1);
    // Sets the error and returns nullopt, so a case can leave with one statement.
    auto fail = [&](const std::string& usage) {
        error = "usage: " + usage;
        return std::nullopt;
    };
    // The index is tested first, so asking about an argument that is not there gives false and
    // does not read past the span.
    auto isWord = [&](std::size_t i) { return i < args.size() && !args[i].quoted; };
    auto isString = [&](std::size_t i) { return i < args.size() && args[i].quoted; };

    switch (command.kind) {
    case Kind::Click:
    case Kind::RightClick:
    case Kind::Close:
        // Three kinds share one shape, and the usage text is the only difference: close names a
        // window, the others a control.
        if (args.size() != 1 || !isWord(0))
            return fail(verb.value + (command.kind == Kind::Close ? " WINDOW" : " CONTROL"));
        command.target = args[0].value;
        break;
    case Kind::Type:
        // The text must be quoted, so type main:5 12 is refused while type main:5 "12" is
        // accepted.
        if (args.size() != 2 || !isWord(0) || !isString(1)) return fail("type CONTROL \"text\"");
        command.target = args[0].value;
        command.strings.push_back(args[1].value);
        break;
    case Kind::Key: {
        if (args.empty() || !isWord(0)) return fail("key NAME [shift] [ctrl] [alt]");
        command.target = args[0].value;
        static const std::vector<std::string> named = {"Enter", "Escape", "Tab", "Space", "Up", "Down"};
        const std::string& name = command.target;
        // Accepts a listed name or a single letter or digit. "F" alone passes here as a letter.
        bool valid = std::find(named.begin(), named.end(), name) != named.end() ||
                     (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])));
        if (name.size() >= 2 && name[0] == 'F') {
            long long f = 0;
            // The rest of the name is parsed as a token of its own, so "F12" gives 12 and passes,
            // while "F13" and "F1x" do not. keystrokeOf depends on this when it converts the
            // digits again.
            Token digits{name.substr(1), false};
            valid = valid || (number(digits, f) && f >= 1 && f <= 12);
        }
        if (!valid) {
            error = "unknown key '" + name + "'";
            return std::nullopt;
        }
        // Modifiers may come in any order and may repeat, since keystrokeOf just sets a flag for
        // each.
        for (std::size_t i = 1; i < args.size(); ++i) {
            const std::string& m = args[i].value;
            if (args[i].quoted || (m != "shift" && m != "ctrl" && m != "alt"))
                return fail("key NAME [shift] [ctrl] [alt]");
            command.words.push_back(m);
        }
        break;
    }
    case Kind::Select:
    case Kind::DoubleClick:
        // The index may be negative here; only the int range is checked, and the rest is left to
        // Input.
        if (args.size() != 2 || !isWord(0) || !intNumber(args[1], command.number))
            return fail(verb.value + " CONTROL INDEX");
        command.target = args[0].value;
        break;
    case Kind::Menu:
        // The quotes decide the meaning: menu none stores a target, while menu "none" stores a
        // path to an item with that caption.
        if (args.size() == 1 && isWord(0) && args[0].value == "none") {
            command.target = "none";
        } else if (args.size() == 1 && isString(0)) {
            command.strings.push_back(args[0].value);
        } else {
            return fail("menu \"Item/Sub item\" | menu none");
        }
        break;
    case Kind::SystemMenu:
        if (args.size() != 2 || !isWord(0) || !intNumber(args[1], command.number)) return fail("sysmenu WINDOW ID");
        command.target = args[0].value;
        break;
    case Kind::Answer:
        if (args.size() != 1 || !isString(0)) return fail("answer \"Caption\"");
        command.strings.push_back(args[0].value);
        break;
    case Kind::Drop:
        // At least one path is required, and each must be quoted; a bare word among them refuses
        // the whole line.
        if (args.size() < 2 || !isWord(0)) return fail("drop CONTROL \"host path\" [\"host path\"...]");
        command.target = args[0].value;
        for (std::size_t i = 1; i < args.size(); ++i) {
            if (!args[i].quoted) return fail("drop CONTROL \"host path\" [\"host path\"...]");
            command.strings.push_back(args[i].value);
        }
        break;
    case Kind::Wait:
        // Zero is allowed but a negative wait is not, because ScriptPlayer::next converts the
        // number to an unsigned count.
        if (args.size() != 1 || !number(args[0], command.number) || command.number < 0) return fail("wait MS");
        break;
    case Kind::Insert:
    case Kind::Eject: {
        const bool insert = command.kind == Kind::Insert;
        const std::size_t expected = insert ? 2 : 1;
        // The drive must be one bare letter. The size is tested before value[0] is read, and
        // insert also needs a quoted folder where eject takes nothing more.
        if (args.size() != expected || !isWord(0) || args[0].value.size() != 1 ||
            !std::isalpha(static_cast<unsigned char>(args[0].value[0])) || (insert && !isString(1))) {
            return fail(insert ? "insert X \"host folder\"" : "eject X");
        }
        // Stored in upper case, so insert d and insert D give the same target.
        command.target = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(args[0].value[0]))));
        if (insert) command.strings.push_back(args[1].value);
        break;
    }
    case Kind::Pump: {
        if (args.size() < 2 || !number(args[0], command.number) || command.number < 1) return fail("pump N COMMAND...");
        // Checked before the command is read, so a line of nested pumps is one error, not one
        // level of reading for each pump.
        if (isVerb(args[1], "pump") || isVerb(args[1], "wait")) {
            error = "pump carries out an input command";
            return std::nullopt;
        }
        // Reads the rest of the line as a command of its own: pump 3 click main:5 keeps 3 as the
        // number and the click as the inner command. The recursion goes one level deep, because a
        // nested pump was refused above. The inner error is passed on unchanged.
        auto inner = build(args.subspan(1), lineNumber, text, error);
        if (!inner) return std::nullopt;
        command.pumped.push_back(std::move(*inner));
        break;
    }
    case Kind::Dump:
        if (!args.empty()) return fail("dump");
        break;
    }
    return command;
}

// Prepares the text that refusals print. It works on the raw line, so a comment after the command
// stays in. A line of blanks gives an empty string, as begin stops at end.
std::string trimmed(const std::string& line) {
    std::size_t end = line.size();
    while (end > 0 && (line[end - 1] == '\r' || line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
    std::size_t begin = 0;
    while (begin < end && (line[begin] == ' ' || line[begin] == '\t')) ++begin;
    return line.substr(begin, end - begin);
}

}  // namespace

// Reports the reason without the line number. A line with nothing but a comment is an error here,
// where parseScript would skip it.
std::optional<Command> parseLine(const std::string& line, int lineNumber, std::string& error) {
    std::vector<Token> tokens;
    if (!tokenize(line, tokens, error)) return std::nullopt;
    if (tokens.empty()) {
        error = "empty line";
        return std::nullopt;
    }
    return build(tokens, lineNumber, trimmed(line), error);
}

std::optional<std::vector<Command>> parseScript(std::istream& in, std::string& error) {
    std::vector<Command> commands;
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        // Counted before anything can skip the line, so blank and comment lines keep the numbers
        // in step with the file.
        ++lineNumber;
        std::vector<Token> tokens;
        std::string why;
        if (!tokenize(line, tokens, why)) {
            error = oneLine("script line " + std::to_string(lineNumber) + ": " + why);
            return std::nullopt;
        }
        if (tokens.empty()) continue;
        auto command = build(tokens, lineNumber, trimmed(line), why);
        if (!command) {
            error = oneLine("script line " + std::to_string(lineNumber) + ": " + why);
            return std::nullopt;
        }
        commands.push_back(std::move(*command));
    }
    // Reaching the end of the input also stops getline but does not set bad, so this catches a
    // real read error. An empty script passes and gives an empty list, not nullopt.
    if (in.bad()) {
        error = "the script cannot be read";
        return std::nullopt;
    }
    return commands;
}

// The text must not be a view into out, because appending can move out's storage.
void appendQuoted(std::string& out, std::string_view text) {
    out += '"';
    // Runs of bytes that stand as they are go in whole; every transcript line passes here.
    std::size_t plain = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c != '\\' && c != '"' && !isControlByte(c)) continue;
        // Writes the run before the special byte, then starts the next run after it. For a"b the
        // byte at 1 flushes a and sets plain to 2; the escaped quote follows, and b goes out after
        // the loop.
        out.append(text, plain, at - plain);
        plain = at + 1;
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default: appendHexByte(out, c);
        }
    }
    out.append(text.substr(plain));
    out += '"';
}

std::string quote(const std::string& text) {
    std::string out;
    // Room for the text and its two quotes, which is exact when nothing needs escaping; otherwise
    // the string grows.
    out.reserve(text.size() + 2);
    appendQuoted(out, text);
    return out;
}

}  // namespace desktop::headless
