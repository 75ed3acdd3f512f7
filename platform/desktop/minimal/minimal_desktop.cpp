/*
 * Stands in for a desktop by running queued steps whenever the program waits for input. With no
 * step left, the idle handler moves the clock to the deadline instead of sleeping.
 */
#include "platform/desktop/minimal/minimal_desktop.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace desktop::minimal {

// Left alone, time runs on to the next timer; a wait that nothing can ever end stops the run.
MinimalDesktop::MinimalDesktop()
    : idle_([this](std::optional<std::uint64_t> deadline) {
          if (deadline) {
              // The clock never goes back: at 500 with a deadline of 300 it stays at 500.
              clock_ = std::max(clock_, *deadline);
              return;
          }
          std::fputs("minimal desktop: the program waits for input and none will come\n", stderr);
          std::abort();
      }) {}

// Only the addresses are kept, so the three objects must outlive their use here.
void MinimalDesktop::attach(Screen& screen, Input& input, Media& media) {
    screen_ = &screen;
    input_ = &input;
    media_ = &media;
}

void MinimalDesktop::then(Step step) { steps_.push_back(std::move(step)); }

std::vector<Event> MinimalDesktop::eventsOf(Event::What what) const {
    std::vector<Event> found;
    for (const Event& event : events_) {
        if (event.what == what) found.push_back(event);
    }
    return found;
}

void MinimalDesktop::waitForInput(std::optional<std::uint64_t> deadline) {
    deadline_ = deadline;
    if (steps_.empty()) {
        idle_(deadline);
        return;
    }
    // Taken off the queue before it runs, so a step may queue more steps or wait again without
    // being run twice.
    Step step = std::move(steps_.front());
    steps_.pop_front();
    step();
}

}  // namespace desktop::minimal
