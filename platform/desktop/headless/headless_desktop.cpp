#include "platform/desktop/headless/headless_desktop.h"

#include <algorithm>
#include <cstdlib>

namespace desktop::headless {

HeadlessDesktop::HeadlessDesktop(std::vector<Command> script, std::FILE* transcript)
    : script_(std::move(script)), out_(transcript) {}

void HeadlessDesktop::attach(Screen& screen, Input& input) {
    screen_ = &screen;
    runner_ = std::make_unique<ScriptRunner>(screen, input, [this](const std::string& line) { print(line); });
}

void HeadlessDesktop::print(const std::string& line) {
    std::fputs(line.c_str(), out_);
    std::fputc('\n', out_);
}

void HeadlessDesktop::notify(const Event& event) {
    if (auto line = transcriptLine(event, *screen_)) print(*line);
}

void HeadlessDesktop::beep(std::uint32_t frequency, std::uint32_t milliseconds) {
    print("beep " + std::to_string(frequency) + " " + std::to_string(milliseconds));
    clock_ += milliseconds;
}

void HeadlessDesktop::finished(int exitCode) {
    print("exit " + std::to_string(exitCode));
    std::fflush(out_);
}

void HeadlessDesktop::scriptEnded() {
    print("script-ended");
    std::fflush(out_);
    // The program is ended where it stands: nothing it would do after the script is wanted.
    std::_Exit(3);
}

void HeadlessDesktop::pollInput() {
    // Every pump counts this empty queue; the first one due is carried out now.
    for (Pending& pending : pumps_) pending.remaining--;
    auto due = std::find_if(pumps_.begin(), pumps_.end(), [](const Pending& p) { return p.remaining <= 0; });
    if (due == pumps_.end()) return;
    const Command command = due->command;
    pumps_.erase(due);
    runner_->execute(command);
}

void HeadlessDesktop::waitForInput(std::optional<std::uint64_t> deadline) {
    // A pump not yet due is carried out as soon as the program waits.
    if (!pumps_.empty()) {
        const Command command = pumps_.front().command;
        pumps_.erase(pumps_.begin());
        if (runner_->execute(command)) return;
    }
    for (;;) {
        if (waitUntil_) {
            const std::uint64_t until = deadline ? std::min(*deadline, *waitUntil_) : *waitUntil_;
            clock_ = std::max(clock_, until);
            if (clock_ >= *waitUntil_) waitUntil_.reset();
            return;
        }
        if (next_ >= script_.size()) scriptEnded();
        const Command& command = script_[next_++];
        switch (command.kind) {
        case Command::Kind::Wait:
            waitUntil_ = clock_ + static_cast<std::uint64_t>(command.number);
            continue;
        case Command::Kind::Pump:
            pumps_.push_back({command.number, command.pumped.front()});
            continue;
        default:
            if (runner_->execute(command)) return;
        }
    }
}

}  // namespace desktop::headless
