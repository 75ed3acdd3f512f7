// The progress bar control of the window layer, driven in-process by its messages.
#include <gtest/gtest.h>

#include "platform/win32/commctrl.h"
#include "platform/win32/resources.h"
#include "platform/win32/windows.h"

namespace {

constexpr int kBar = 10;

// Opens a real dialog with one progress bar for each test and talks to the bar only through
// messages.
class ProgressBar : public ::testing::Test {
protected:
    void SetUp() override {
        dialog_.caption = "bar";
        dialog_.style = WS_POPUP;
        dialog_.cx = 100;
        dialog_.cy = 20;
        dialog_.items.push_back(DialogItem{PROGRESS_CLASSA, "", kBar, WS_CHILD | WS_VISIBLE, 0, 0, 0, 90, 10});
        window_ = ::CreateDialogIndirectParamA(nullptr, &dialog_, nullptr, nullptr, 0);
        // A failed assertion here skips the test body, but TearDown still runs, which is why it
        // checks the handle.
        ASSERT_NE(window_, nullptr);
        bar_ = ::GetDlgItem(window_, kBar);
        ASSERT_NE(bar_, nullptr);
    }
    void TearDown() override {
        if (window_ != nullptr) ::DestroyWindow(window_);
    }
    LRESULT send(UINT message, WPARAM wParam, LPARAM lParam) { return ::SendMessageA(bar_, message, wParam, lParam); }

    DialogTemplate dialog_;
    HWND window_ = nullptr;
    HWND bar_ = nullptr;
};

// upper is what the test sends, stored what the bar should report: 65536 leaves 0 and 70000 leaves
// 4464.
struct RangeCase {
    int upper;
    int stored;
};

class ProgressRange : public ProgressBar, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(ProgressRange, UpperBoundTravelsInSixteenBits) {
    // MAKELPARAM keeps the low 16 bits of each bound, so the cut happens before the bar sees the
    // message.
    send(PBM_SETRANGE, 0, MAKELPARAM(0, GetParam().upper));
    // PBM_GETRANGE returns the upper bound for FALSE and the lower one for TRUE.
    EXPECT_EQ(send(PBM_GETRANGE, FALSE, 0), GetParam().stored) << "expected upper " << GetParam().stored;
    EXPECT_EQ(send(PBM_GETRANGE, TRUE, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(Bounds, ProgressRange,
                         ::testing::Values(RangeCase{100, 100}, RangeCase{65535, 65535}, RangeCase{65536, 0},
                                           RangeCase{70000, 70000 & 0xFFFF}));

TEST_F(ProgressBar, PositionBeyondTheCutRangeShowsAFullBar) {
    send(PBM_SETRANGE, 0, MAKELPARAM(0, 70000));
    // 5000 lies within the 70000 asked for but above the 4464 that arrived, so the position stops
    // there.
    send(PBM_SETPOS, 5000, 0);
    EXPECT_EQ(send(PBM_GETPOS, 0, 0), 70000 & 0xFFFF);
}

TEST_F(ProgressBar, SetPosReturnsThePreviousPosition) {
    send(PBM_SETRANGE, 0, MAKELPARAM(0, 10));
    send(PBM_SETPOS, 3, 0);
    EXPECT_EQ(send(PBM_SETPOS, 7, 0), 3);
    EXPECT_EQ(send(PBM_GETPOS, 0, 0), 7);
}

}  // namespace
