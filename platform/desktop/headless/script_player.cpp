/*
 * Plays a parsed script one command at a time for the desktop that asks. next hands waits and
 * pumps back as instructions to the desktop and runs other commands at once through the runner.
 * attach must come before an input command is played, because the runner is created there.
 */
#include "platform/desktop/headless/script_player.h"

#include <fstream>
#include <iostream>

namespace desktop::headless {

// The runner keeps references, so the screen, input and media must outlive it.
void ScriptPlayer::attach(Screen& screen, Input& input, Media& media, Print print) {
    runner_ = std::make_unique<ScriptRunner>(screen, input, media, std::move(print));
}

Script::Line ScriptPlayer::next() {
    Line line;
    if (next_ >= commands_.size()) return line;
    // The position moves on before the command runs, so a refused line is not tried again.
    const std::size_t index = next_++;
    const Command& command = commands_[index];
    switch (command.kind) {
    case Command::Kind::Wait:
        line.kind = Line::Kind::Wait;
        line.milliseconds = static_cast<std::uint64_t>(command.number);
        break;
    case Command::Kind::Pump:
        line.kind = Line::Kind::Pump;
        line.polls = command.number;
        // The index lets the desktop run the inner command later through runPumped, which does not
        // move the position.
        line.pumped = index;
        break;
    default:
        line.kind = Line::Kind::Input;
        line.taken = runner_->execute(command);
        break;
    }
    return line;
}

bool ScriptPlayer::runPumped(std::size_t pumped) {
    if (pumped >= commands_.size() || commands_[pumped].pumped.empty()) return false;
    return runner_->execute(commands_[pumped].pumped.front());
}

void ScriptPlayer::dump() {
    // A default Command has kind Dump, so this takes the same path as a dump line in the script.
    if (runner_) runner_->execute(Command{});
}

std::unique_ptr<Script> readScript(const std::string& path, std::string& error) {
    std::optional<std::vector<Command>> commands;
    if (path == "-") {
        commands = parseScript(std::cin, error);
    } else {
        std::ifstream file(path);
        if (!file) {
            error = "cannot read the script " + path;
            return nullptr;
        }
        commands = parseScript(file, error);
    }
    if (!commands) return nullptr;
    return std::make_unique<ScriptPlayer>(std::move(*commands));
}

}  // namespace desktop::headless
