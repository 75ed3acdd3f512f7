// The one message queue: what GetMessage hands out first when several kinds of work wait.
#include <string>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "tests/test_desktop.h"

namespace {

using testdesk::TestDesktop;

// Numbers from WM_APP up are set aside for programs, so these two cannot be mistaken for a system
// message such as WM_PAINT.
constexpr UINT kFirst = WM_APP + 1;
constexpr UINT kSecond = WM_APP + 2;

// Dispatches what it takes, so a paint is really handled and does not stay due. It stops early on
// WM_QUIT, which is not recorded. Ask for no more messages than are waiting, because a wait with
// nothing to do trips the desktop's watchdog.
std::vector<UINT> takeMessages(int count) {
    std::vector<UINT> taken;
    MSG message;
    for (int i = 0; i < count && GetMessageA(&message, nullptr, 0, 0); ++i) {
        taken.push_back(message.message);
        DispatchMessageA(&message);
    }
    return taken;
}

// A shown dialog whose first paint is done, so the queue starts empty.
class Queue : public testing::Test {
protected:
    void SetUp() override {
        dialog = testdesk::openDialog(testdesk::dialogTemplate(1, {}));
        ASSERT_NE(dialog, nullptr);
        ASSERT_EQ(takeMessages(1), std::vector<UINT>{WM_PAINT});
    }
    // Built before SetUp runs, so a desktop is attached by the time the dialog opens.
    TestDesktop desk;
    HWND dialog = nullptr;
};

TEST_F(Queue, PostedMessagesComeBeforePaintBeforeDueTimers) {
    // The timer falls due first, the paint is asked for next and the posts come last. This
    // reverses the expected order, so the result shows rank and not arrival.
    SetTimer(dialog, 7, 50, nullptr);
    desk.advance(50);
    InvalidateRect(dialog, nullptr, TRUE);
    PostMessageA(dialog, kFirst, 0, 0);
    PostMessageA(dialog, kSecond, 0, 0);

    const std::vector<UINT> expected = {kFirst, kSecond, WM_PAINT, WM_TIMER};
    EXPECT_EQ(takeMessages(4), expected);
}

TEST_F(Queue, MessagesPostedWhileHandlingComeBeforeADueTimer) {
    SetTimer(dialog, 7, 10, nullptr);
    desk.advance(30);
    PostMessageA(dialog, kFirst, 0, 0);

    MSG message;
    ASSERT_TRUE(GetMessageA(&message, nullptr, 0, 0));
    EXPECT_EQ(message.message, kFirst) << "expected the posted message first, got " << message.message;
    // The timer has been due since before the first message was taken, and this newer post must
    // still overtake it.
    PostMessageA(dialog, kSecond, 0, 0);
    ASSERT_TRUE(GetMessageA(&message, nullptr, 0, 0));
    EXPECT_EQ(message.message, kSecond) << "expected the message posted meanwhile, got " << message.message;
    ASSERT_TRUE(GetMessageA(&message, nullptr, 0, 0));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_TIMER)) << "expected the tick last, got " << message.message;
}

TEST_F(Queue, PeekWithoutRemovingLeavesTheMessageForGetMessage) {
    PostMessageA(dialog, kFirst, 11, 0);

    MSG peeked;
    ASSERT_TRUE(PeekMessageA(&peeked, nullptr, 0, 0, PM_NOREMOVE));
    MSG taken;
    ASSERT_TRUE(GetMessageA(&taken, nullptr, 0, 0));
    EXPECT_EQ(taken.message, kFirst);
    EXPECT_EQ(taken.wParam, 11u);
    // The message was peeked at and then taken once, so nothing may remain. PeekMessage reports
    // that with FALSE, where GetMessage would wait.
    EXPECT_FALSE(PeekMessageA(&peeked, nullptr, 0, 0, PM_REMOVE))
        << "expected an empty queue, got message " << peeked.message;
}

TEST_F(Queue, QuitEndsGetMessageAfterThePostedMessages) {
    PostMessageA(dialog, kFirst, 0, 0);
    PostQuitMessage(5);

    MSG message;
    EXPECT_TRUE(GetMessageA(&message, nullptr, 0, 0));
    EXPECT_EQ(message.message, kFirst);
    // GetMessage returns FALSE for WM_QUIT but still fills in the message, with the exit code 5 in
    // wParam.
    EXPECT_FALSE(GetMessageA(&message, nullptr, 0, 0));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(message.wParam, 5u);
}

TEST_F(Queue, DestroyingAWindowDropsItsPostedMessages) {
    HWND other = testdesk::openDialog(testdesk::dialogTemplate(2, {}));
    ASSERT_NE(other, nullptr);
    // Takes the second dialog's first paint, as SetUp does for the first.
    takeMessages(1);
    // Posted ahead of the other window's message, so it would come out first if it outlived its
    // window.
    PostMessageA(dialog, kFirst, 0, 0);
    PostMessageA(other, kSecond, 0, 0);
    DestroyWindow(dialog);

    MSG message;
    ASSERT_TRUE(GetMessageA(&message, nullptr, 0, 0));
    EXPECT_EQ(message.hwnd, other);
    EXPECT_EQ(message.message, kSecond);
}

TEST_F(Queue, WaitingWithNothingToDoTripsTheWatchdog) {
    bool quit = false;
    testing::TestPartResultArray failures;
    {
        // Catches the failure that the watchdog raises, which would otherwise fail this test. The
        // block ends before the checks below, so their own failures are reported as usual.
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        MSG message;
        quit = GetMessageA(&message, nullptr, 0, 0) == FALSE;
    }
    EXPECT_TRUE(quit) << "expected GetMessage to end with WM_QUIT, got a message";
    // Must hold before the first failure is read below.
    ASSERT_EQ(failures.size(), 1);
    EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find("nothing left to do"), std::string::npos)
        << "expected the watchdog's message, got: " << failures.GetTestPartResult(0).message();
}

TEST(QueueDesktops, ADesktopAttachedAfterAnotherEndedTakesTheEventsAndTheClock) {
    {
        // The inner block ends this desktop before the second one is attached.
        TestDesktop first;
        first.advance(500);
    }
    EXPECT_EQ(GetTickCount(), 0u) << "expected no clock once the desktop has gone";
    TestDesktop second;
    // The clock must read 20 afterwards, not 520: nothing carries over from the first desktop.
    second.advance(20);
    HWND dialog = testdesk::openDialog(testdesk::dialogTemplate(1, {}));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(GetTickCount(), 20u) << "expected the clock of the desktop attached last";
    EXPECT_EQ(second.eventsOf(desktop::Event::What::Open).size(), 1u);
}

}  // namespace

namespace {

// No desktop attached: no input can ever come, so a wait ends the loop instead of hanging, and
// the calls that need a desktop do nothing rather than reach a missing one.
TEST(QueueWithoutDesktop, GetMessageEndsTheLoopAndTonesAndPaintsDoNothing) {
    MSG message{};
    // Filled with another message beforehand, so finding WM_QUIT below proves that GetMessage
    // wrote it.
    message.message = WM_PAINT;
    EXPECT_EQ(GetMessageA(&message, nullptr, 0, 0), FALSE) << "expected the loop's end";
    EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE), FALSE);
    EXPECT_EQ(Beep(440, 100), FALSE) << "expected no tone without a desktop";
    // Has to return without a desktop whose clock it could move, and the tick count stays at 0
    // after it.
    Sleep(100);
    EXPECT_EQ(GetTickCount(), 0u) << "expected no clock without a desktop";
}

}  // namespace
