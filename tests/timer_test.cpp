// Window timers on the virtual clock: ticks only when due, one pending per timer at most.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/test_desktop.h"

namespace {

using testdesk::TestDesktop;
using Tick = std::pair<UINT_PTR, std::uint64_t>;  // timer id, clock when handled

struct TickLog {
    std::vector<Tick> ticks;
    DWORD slowFirstTick = 0;  // milliseconds the first tick's handler takes
};

// The log's address arrives as the dialog's init parameter and is kept in the window's user data.
// Messages other than WM_TIMER return before that pointer is read, so those sent ahead of
// WM_INITDIALOG do no harm.
INT_PTR loggingProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
        return TRUE;
    }
    if (message != WM_TIMER) return FALSE;
    auto* log = reinterpret_cast<TickLog*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
    // The time is taken before the sleep below, so a slow tick is logged at its start.
    log->ticks.emplace_back(static_cast<UINT_PTR>(wParam), GetTickCount());
    if (log->ticks.size() == 1 && log->slowFirstTick != 0) Sleep(log->slowFirstTick);
    return TRUE;
}

class Timers : public testing::Test {
protected:
    void SetUp() override {
        dialog = testdesk::openDialog(testdesk::dialogTemplate(1, {}), nullptr, loggingProcedure,
                                      reinterpret_cast<LPARAM>(&log));
        ASSERT_NE(dialog, nullptr);
    }
    // Members are destroyed in reverse order, so log is gone before desk's destructor destroys the
    // dialog. This works because the procedure reads the log for WM_TIMER alone and the destructor
    // drops queued messages undispatched.
    TestDesktop desk;
    TickLog log;
    HWND dialog = nullptr;
};

TEST_F(Timers, AHandlerSlowerThanThePeriodIsFollowedByOneTickNotABurst) {
    log.slowFirstTick = 550;
    // Due at 100, the first tick sleeps 550 and leaves the clock at 650. The periods ending at
    // 200, 300, 400, 500 and 600 merge into one tick at 650, and the next falls on the old grid at
    // 700.
    SetTimer(dialog, 1, 100, nullptr);
    desk.thenTimePasses();
    std::optional<std::uint64_t> nextWait;
    // The catch-up tick is due already and needs no wait, so this step runs at the wait after it.
    desk.then([&] {
        nextWait = desk.lastDeadline();
        PostQuitMessage(0);
    });
    testdesk::runUntilQuit();

    const std::vector<Tick> expected = {{1, 100}, {1, 650}};
    EXPECT_EQ(log.ticks, expected);
    EXPECT_EQ(nextWait, std::optional<std::uint64_t>(700))
        << "expected the next wait to end a period after the catch-up tick";
}

TEST_F(Timers, ManyPeriodsPassingWhileNothingRunsMakeOneTick) {
    SetTimer(dialog, 1, 10, nullptr);
    // Nine periods end between 10 and 90, yet one tick is handled, at 95. The next deadline is
    // 100, not 105, so the grid of the first SetTimer is kept.
    desk.advance(95);
    desk.thenQuit();
    testdesk::runUntilQuit();

    const std::vector<Tick> expected = {{1, 95}};
    EXPECT_EQ(log.ticks, expected);
    EXPECT_EQ(desk.lastDeadline(), std::optional<std::uint64_t>(100));
}

// However far the clock jumped, the catch-up is one step: the next tick is a period's
// remainder away, not found by stepping through every period missed.
TEST_F(Timers, APeriodOfOneAcrossHalfTheClockIsCaughtUpInOneTick) {
    SetTimer(dialog, 1, 1, nullptr);
    desk.advance(desktop::kEndOfTime / 2);
    desk.thenQuit();
    testdesk::runUntilQuit();

    // GetTickCount gives a DWORD, so the expected time is cut to its low 32 bits as well.
    const std::vector<Tick> expected = {{1, static_cast<DWORD>(desktop::kEndOfTime / 2)}};
    EXPECT_EQ(log.ticks, expected);
    EXPECT_EQ(desk.lastDeadline(), std::optional<std::uint64_t>(desktop::kEndOfTime / 2 + 1));
}

TEST_F(Timers, ATimerDueAfterTheClocksEndNeverTicks) {
    desk.advance(desktop::kEndOfTime - 50);
    // Set 50 before the clock's end, the timer would be due 50 after it, a moment the clock cannot
    // reach.
    SetTimer(dialog, 1, 100, nullptr);
    desk.advance(100);
    EXPECT_EQ(desk.now(), desktop::kEndOfTime) << "expected the clock to stop at its end";
    desk.thenQuit();
    testdesk::runUntilQuit();

    EXPECT_TRUE(log.ticks.empty()) << "expected no tick, got " << log.ticks.size();
    EXPECT_EQ(desk.lastDeadline(), std::nullopt) << "expected a wait without deadline";
}

TEST_F(Timers, SettingARunningTimerAgainStartsItsPeriodOver) {
    SetTimer(dialog, 1, 100, nullptr);
    desk.advance(80);
    SetTimer(dialog, 1, 100, nullptr);
    // The clock is now 150, past the first due time of 100. A tick from the old period would show
    // up here, but the timer is due at 80 + 100 = 180.
    desk.advance(70);
    desk.thenTimePasses();
    desk.thenQuit();
    testdesk::runUntilQuit();

    const std::vector<Tick> expected = {{1, 180}};
    EXPECT_EQ(log.ticks, expected) << "expected one tick a whole period after the second SetTimer";
}

TEST_F(Timers, SettingARunningTimerAgainTakesItsNewPeriod) {
    SetTimer(dialog, 1, 100, nullptr);
    // The same window and id replace the timer: ticks come at 30 and 60, with none left over at
    // 100.
    SetTimer(dialog, 1, 30, nullptr);
    desk.thenTimePasses();
    desk.thenTimePasses();
    desk.thenQuit();
    testdesk::runUntilQuit();

    const std::vector<Tick> expected = {{1, 30}, {1, 60}};
    EXPECT_EQ(log.ticks, expected);
}

TEST_F(Timers, AKilledTimerNoLongerTicksWhileOthersGoOn) {
    SetTimer(dialog, 1, 100, nullptr);
    SetTimer(dialog, 2, 300, nullptr);
    EXPECT_TRUE(KillTimer(dialog, 1));
    EXPECT_FALSE(KillTimer(dialog, 1)) << "expected a second kill of the same timer to fail";
    EXPECT_FALSE(KillTimer(dialog, 9)) << "expected killing a timer never set to fail";
    // One step reaches 300 directly, since the killed timer no longer supplies the earlier
    // deadline of 100.
    desk.thenTimePasses();
    desk.thenQuit();
    testdesk::runUntilQuit();

    const std::vector<Tick> expected = {{2, 300}};
    EXPECT_EQ(log.ticks, expected);
}

TEST_F(Timers, KillingTheLastTimerLeavesAWaitWithoutDeadline) {
    SetTimer(dialog, 1, 100, nullptr);
    KillTimer(dialog, 1);
    desk.then([&] {
        EXPECT_EQ(desk.lastDeadline(), std::nullopt) << "expected no deadline, got " << desk.lastDeadline().value_or(0);
        PostQuitMessage(0);
    });
    testdesk::runUntilQuit();
    EXPECT_TRUE(log.ticks.empty());
}

TEST_F(Timers, TimersDueInOneWaitTickInTimeOrder) {
    SetTimer(dialog, 1, 30, nullptr);
    SetTimer(dialog, 2, 20, nullptr);
    // The three waits end at 20, 30 and 40. Timer 2 ticks twice around timer 1, although timer 1
    // was set first.
    for (int i = 0; i < 3; ++i) desk.thenTimePasses();
    desk.thenQuit();
    testdesk::runUntilQuit();

    const std::vector<Tick> expected = {{2, 20}, {1, 30}, {2, 40}};
    EXPECT_EQ(log.ticks, expected);
}

TEST_F(Timers, DestroyingTheWindowEndsItsTimers) {
    SetTimer(dialog, 1, 100, nullptr);
    DestroyWindow(dialog);
    desk.then([&] {
        EXPECT_EQ(desk.lastDeadline(), std::nullopt) << "expected no timer left after the window went";
        PostQuitMessage(0);
    });
    testdesk::runUntilQuit();
    EXPECT_TRUE(log.ticks.empty());
}

}  // namespace
