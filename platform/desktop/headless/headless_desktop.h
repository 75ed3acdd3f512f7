// The headless desktop: input from a script, a virtual clock, and one transcript line for
// every observable event.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "platform/desktop/desktop.h"

namespace desktop::headless {

class HeadlessDesktop final : public Desktop {
public:
    HeadlessDesktop(std::unique_ptr<Script> script, std::FILE* transcript);

    void attach(Screen& screen, Input& input, Media& media) override;
    std::uint64_t now() const override { return clock_; }
    void waitForInput(std::optional<std::uint64_t> deadline) override;
    void pollInput() override;
    void notify(const Event& event) override;
    void repaint(Handle) override {}
    void beep(std::uint32_t frequency, std::uint32_t milliseconds) override;
    void sleep(std::uint32_t milliseconds) override { clock_ = clockPlus(clock_, milliseconds); }
    // The dialog manager's base units of the 8-point sans font, on every machine alike.
    BaseUnits baseUnits(const std::string&, int) override { return {}; }
    void finished(int exitCode) override;

private:
    struct Pending {
        long long remaining;
        std::size_t pumped;
    };

    void print(const std::string& line);
    [[noreturn]] void scriptEnded();

    std::unique_ptr<Script> script_;
    std::FILE* out_;
    std::string line_;  // the last event's transcript line, its room kept for the next
    Screen* screen_ = nullptr;
    std::uint64_t clock_ = 0;
    std::optional<std::uint64_t> waitUntil_;
    std::vector<Pending> pumps_;
};

}  // namespace desktop::headless
