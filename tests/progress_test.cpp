// Progress bars and the busy animation keep the platform's message packing: ranges and
// frames travel in 16-bit halves of one parameter.
#include <gtest/gtest.h>

#include "platform/win32/resources/avi.h"
#include "res/resource.h"
#include "tests/test_desktop.h"

namespace {

using testdesk::TestDesktop;

// Sends progress bar and animation messages to controls in a real dialog and compares three views
// of the outcome: the message's return value, the events the desktop recorded and the control's
// state on the screen. Each test starts with a fresh dialog, so the bar begins at position 0 in
// the range 0 to 100.
constexpr int kBarId = 1030;
constexpr int kClipId = 1031;

class Progress : public testing::Test {
protected:
    void SetUp() override {
        // Has no autoplay style, so an opened clip starts only when ACM_PLAY is sent.
        DialogItem clip{ANIMATE_CLASSA, "", kClipId, WS_VISIBLE, 0, 10, 30, 40, 40};
        dialog = testdesk::openDialog(testdesk::dialogTemplate(1, {testdesk::progressBar(kBarId), clip}));
        ASSERT_NE(dialog, nullptr);
        bar = GetDlgItem(dialog, kBarId);
        animation = GetDlgItem(dialog, kClipId);
    }
    // Takes a new snapshot on each call, so a state kept from earlier does not follow later
    // messages. A control that isn't found records a failure and gives a default state, since a
    // fatal assertion can't be used in a function that returns a value.
    desktop::ControlState stateOf(HWND control) {
        const auto window = desk.screen().window(testdesk::handleOf(dialog));
        for (const desktop::ControlState& state : window.value().controls) {
            if (state.handle == testdesk::handleOf(control)) return state;
        }
        ADD_FAILURE() << "expected the control in the dialog's state, got none";
        return {};
    }
    TestDesktop desk;
    HWND dialog = nullptr;
    HWND bar = nullptr;
    HWND animation = nullptr;
};

TEST_F(Progress, ARangeAboveSixteenBitsIsStoredAsItsLowHalf) {
    // The macro itself cuts the value before the control sees it: 70000 - 65536 = 4464.
    SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 70000));
    EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, FALSE, 0), 70000 & 0xFFFF);
    // TRUE asks for the low limit, FALSE for the high one.
    EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, TRUE, 0), 0);
    const auto ranges = desk.eventsOf(desktop::Event::What::ProgressRange);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].rangeLow, 0);
    EXPECT_EQ(ranges[0].rangeHigh, 4464) << "expected the range reported as stored";
    EXPECT_EQ(stateOf(bar).rangeHigh, 4464);
}

TEST_F(Progress, SettingTheRangeReturnsThePreviousOnePacked) {
    // The low limit sits in the low half: 5 and 60 pack to 60 * 65536 + 5 = 3932165.
    EXPECT_EQ(SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(5, 60)), MAKELONG(0, 100));
    EXPECT_EQ(SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(1, 2)), MAKELONG(5, 60));
}

TEST_F(Progress, SettingThePositionReturnsThePreviousOne) {
    EXPECT_EQ(SendMessageA(bar, PBM_SETPOS, 30, 0), 0);
    EXPECT_EQ(SendMessageA(bar, PBM_SETPOS, 45, 0), 30);
    EXPECT_EQ(SendMessageA(bar, PBM_SETPOS, 45, 0), 45);
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 45);
    // The position goes 0, 30, 45, 45: three messages but two changes.
    EXPECT_EQ(desk.eventsOf(desktop::Event::What::ProgressPos).size(), 2u)
        << "expected no report of an unchanged position";
}

TEST_F(Progress, APositionOutsideTheRangeStopsAtItsEnd) {
    SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(10, 20));
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 10) << "expected the position pulled into the new range";
    SendMessageA(bar, PBM_SETPOS, 25, 0);
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 20);
    SendMessageA(bar, PBM_SETPOS, 3, 0);
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 10);
}

// Gives 0 both when the clip is absent and when it can't be read, so callers must check the count
// before using it.
int framesOfTheBusyClip() {
    for (const auto& [id, bytes] : win32::programResources().clips) {
        if (id != IDR_BUSY_CLIP) continue;
        if (auto clip = win32::readAviClip(bytes.data(), bytes.size())) return clip->frameCount;
    }
    return 0;
}

TEST_F(Progress, PlayingToMinusOneRunsToTheClipsLastFrame) {
    const int frames = framesOfTheBusyClip();
    ASSERT_GT(frames, 1) << "expected the program's busy clip to have frames";
    ASSERT_TRUE(SendMessageA(animation, ACM_OPENA, 0, reinterpret_cast<LPARAM>(MAKEINTRESOURCE(IDR_BUSY_CLIP))));
    // Plays once from frame 0; the -1 travels as 0xFFFF in the high half and stands for the last
    // frame.
    ASSERT_TRUE(SendMessageA(animation, ACM_PLAY, 1, MAKELPARAM(0, -1)));
    EXPECT_TRUE(stateOf(animation).playing);
    desk.advance(60 * 60 * 1000);  // long past one run of the clip
    EXPECT_EQ(stateOf(animation).frame, frames - 1) << "expected the last frame after playing once to -1";
}

TEST_F(Progress, PlayingNoTimesShowsTheFirstFrameOfTheRange) {
    ASSERT_TRUE(SendMessageA(animation, ACM_OPENA, 0, reinterpret_cast<LPARAM>(MAKEINTRESOURCE(IDR_BUSY_CLIP))));
    ASSERT_TRUE(SendMessageA(animation, ACM_PLAY, 0, MAKELPARAM(1, -1)));
    const desktop::ControlState state = stateOf(animation);
    EXPECT_FALSE(state.playing);
    // Frame 1, not 0, shows that the start of the range was applied and not just the clip's
    // opening frame.
    EXPECT_EQ(state.frame, 1);
}

}  // namespace
