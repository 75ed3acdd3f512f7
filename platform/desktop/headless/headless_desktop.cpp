/*
 * Plays a script against the program on a virtual clock and prints events as transcript lines.
 * When the program waits, waitForInput either moves the clock or pulls script lines until one
 * gives input, so no real time is slept. Pump lines are set aside in pumps_ and carried out by
 * pollInput or the next wait. attach must come first, since it sets screen_ and binds the script.
 */
#include "platform/desktop/headless/headless_desktop.h"

#include <algorithm>
#include <cstdlib>

#include "platform/desktop/headless/runner.h"

namespace desktop::headless {

HeadlessDesktop::HeadlessDesktop(std::unique_ptr<Script> script, std::FILE* transcript)
    : script_(std::move(script)), out_(transcript) {}

void HeadlessDesktop::attach(Screen& screen, Input& input, Media& media) {
    screen_ = &screen;
    script_->attach(screen, input, media, [this](const std::string& line) { print(line); });
}

void HeadlessDesktop::print(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), out_);
    std::fputc('\n', out_);
}

void HeadlessDesktop::notify(const Event& event) {
    if (transcriptLine(event, *screen_, line_)) print(line_);
}

void HeadlessDesktop::beep(std::uint32_t frequency, std::uint32_t milliseconds) {
    print("beep " + std::to_string(frequency) + " " + std::to_string(milliseconds));
    clock_ = clockPlus(clock_, milliseconds);
}

void HeadlessDesktop::finished(int exitCode) {
    print("exit " + std::to_string(exitCode));
    std::fflush(out_);
}

void HeadlessDesktop::scriptEnded() {
    print("script-ended");
    // std::_Exit need not flush open streams, so the transcript is flushed by hand.
    std::fflush(out_);
    // The program is ended where it stands: nothing it would do after the script is wanted.
    std::_Exit(3);
}

void HeadlessDesktop::pollInput() {
    // Every pump counts this empty queue; the first one due is carried out now.
    for (Pending& pending : pumps_) pending.remaining--;
    // With polls of 2, the first empty poll leaves 1 and the second 0, which makes it due. One
    // pump runs per poll; others due stay for the next.
    auto due = std::find_if(pumps_.begin(), pumps_.end(), [](const Pending& p) { return p.remaining <= 0; });
    if (due == pumps_.end()) return;
    const std::size_t pumped = due->pumped;
    // Removed before it runs, so a nested poll or wait cannot carry it out twice.
    pumps_.erase(due);
    script_->runPumped(pumped);
}

void HeadlessDesktop::waitForInput(std::optional<std::uint64_t> deadline) {
    // A pump not yet due is carried out as soon as the program waits.
    if (!pumps_.empty()) {
        const std::size_t pumped = pumps_.front().pumped;
        pumps_.erase(pumps_.begin());
        if (script_->runPumped(pumped)) return;
    }
    for (;;) {
        if (waitUntil_) {
            // At clock 100 with a wait until 150, a deadline of 120 moves the clock to 120 and
            // keeps the wait; a later call without a nearer deadline reaches 150 and clears it.
            const std::uint64_t until = deadline ? std::min(*deadline, *waitUntil_) : *waitUntil_;
            clock_ = std::max(clock_, until);
            if (clock_ >= *waitUntil_) waitUntil_.reset();
            return;
        }
        const Script::Line line = script_->next();
        switch (line.kind) {
        case Script::Line::Kind::End: scriptEnded();
        case Script::Line::Kind::Wait: waitUntil_ = clockPlus(clock_, line.milliseconds); continue;
        case Script::Line::Kind::Pump: pumps_.push_back({line.polls, line.pumped}); continue;
        case Script::Line::Kind::Input:
            if (line.taken) return;
            continue;
        }
    }
}

}  // namespace desktop::headless
