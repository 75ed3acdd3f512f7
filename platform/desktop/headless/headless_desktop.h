// The headless desktop: input from a script, a virtual clock, and one transcript line for
// every observable event.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "platform/desktop/desktop.h"
#include "platform/desktop/headless/runner.h"
#include "platform/desktop/headless/script.h"

namespace desktop::headless {

class HeadlessDesktop final : public Desktop {
public:
    HeadlessDesktop(std::vector<Command> script, std::FILE* transcript);

    void attach(Screen& screen, Input& input) override;
    std::uint64_t now() const override { return clock_; }
    void waitForInput(std::optional<std::uint64_t> deadline) override;
    void pollInput() override;
    void notify(const Event& event) override;
    void repaint(Handle) override {}
    void beep(std::uint32_t frequency, std::uint32_t milliseconds) override;
    void sleep(std::uint32_t milliseconds) override { clock_ += milliseconds; }
    void finished(int exitCode) override;

private:
    struct Pending {
        long long remaining;
        Command command;
    };

    void print(const std::string& line);
    [[noreturn]] void scriptEnded();

    std::vector<Command> script_;
    std::size_t next_ = 0;
    std::FILE* out_;
    Screen* screen_ = nullptr;
    std::unique_ptr<ScriptRunner> runner_;
    std::uint64_t clock_ = 0;
    std::optional<std::uint64_t> waitUntil_;
    std::vector<Pending> pumps_;
};

}  // namespace desktop::headless
