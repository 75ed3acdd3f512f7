// The smallest complete desktop: nothing on a screen, a clock that moves only when told, input
// given as steps its owner queues, and every reported event kept. It is the template to start
// a new desktop from, and what in-process tests of the layer run on.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "platform/desktop/desktop.h"

namespace desktop::minimal {

class MinimalDesktop : public Desktop {
public:
    using Step = std::function<void()>;
    // What to do when the program waits for input and no step is left.
    using Idle = std::function<void(std::optional<std::uint64_t> deadline)>;

    MinimalDesktop();

    // Queues a step, carried out when the program next waits for input.
    void then(Step step);
    void onIdle(Idle idle) { idle_ = std::move(idle); }
    void advance(std::uint64_t milliseconds) { clock_ = clockPlus(clock_, milliseconds); }
    // The base units it gives every dialog font from now on.
    void setBaseUnits(BaseUnits units) { units_ = units; }

    Screen& screen() { return *screen_; }
    Input& input() { return *input_; }
    Media& media() { return *media_; }
    const std::vector<Event>& events() const { return events_; }
    std::vector<Event> eventsOf(Event::What what) const;
    void clearEvents() { events_.clear(); }
    // The deadline of the wait that ran the last step; none for a wait without timers.
    std::optional<std::uint64_t> lastDeadline() const { return deadline_; }

    void attach(Screen& screen, Input& input, Media& media) override;
    std::uint64_t now() const override { return clock_; }
    void waitForInput(std::optional<std::uint64_t> deadline) override;
    void pollInput() override {}
    void notify(const Event& event) override { events_.push_back(event); }
    void repaint(Handle) override {}
    void beep(std::uint32_t, std::uint32_t milliseconds) override { advance(milliseconds); }
    void sleep(std::uint32_t milliseconds) override { advance(milliseconds); }
    BaseUnits baseUnits(const std::string&, int) override { return units_; }
    void finished(int) override {}

private:
    Screen* screen_ = nullptr;
    Input* input_ = nullptr;
    Media* media_ = nullptr;
    std::uint64_t clock_ = 0;
    BaseUnits units_;
    std::optional<std::uint64_t> deadline_;
    std::deque<Step> steps_;
    std::vector<Event> events_;
    Idle idle_;
};

}  // namespace desktop::minimal
