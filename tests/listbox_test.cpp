// List boxes: the top line scrolls no further than the last line can come into view, and a
// line that does not exist changes nothing.
#include <string>

#include <gtest/gtest.h>

#include "tests/test_desktop.h"

namespace {

using testdesk::TestDesktop;

constexpr int kListId = 1024;
// 40 dialog units at 13 pixels a line show five whole lines.
constexpr short kFiveLinesHigh = 40;

// result is the value LB_SETTOPINDEX should return, and top is the first visible line expected
// afterwards.
struct TopIndexCase {
    const char* name;
    int lines;
    int index;
    LRESULT result;
    int top;
};

class ListTopIndex : public testing::TestWithParam<TopIndexCase> {};

// The highest top is the line count less the five that fit, and never below 0. With 12 lines that
// is 7, so asking for 10 succeeds and gives 7. With 3 lines it is 0. An index that names no line
// returns LB_ERR and leaves the top alone.
TEST_P(ListTopIndex, ClampsOrRefuses) {
    const TopIndexCase& c = GetParam();
    TestDesktop desk;
    HWND dialog = testdesk::openDialog(testdesk::dialogTemplate(1, {testdesk::listBox(kListId, kFiveLinesHigh)}));
    ASSERT_NE(dialog, nullptr);
    HWND list = GetDlgItem(dialog, kListId);
    for (int i = 0; i < c.lines; ++i) {
        // The temporary string lives until the end of this statement, so its pointer is valid
        // while SendMessageA runs.
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("line " + std::to_string(i)).c_str()));
    }
    SendMessageA(list, LB_SETTOPINDEX, 2, 0);  // a known top before the call under test
    // Read back rather than assumed to be 2, because a short list clamps the preparatory call as
    // well: three lines leave the top at 0.
    const int before = static_cast<int>(SendMessageA(list, LB_GETTOPINDEX, 0, 0));

    // The cast turns -1 into a huge unsigned value, so the negative case also tests an index far
    // beyond the end.
    const LRESULT result = SendMessageA(list, LB_SETTOPINDEX, static_cast<WPARAM>(c.index), 0);

    EXPECT_EQ(result, c.result) << "expected LB_SETTOPINDEX " << c.index << " to return " << c.result << ", got "
                                << result;
    const int top = static_cast<int>(SendMessageA(list, LB_GETTOPINDEX, 0, 0));
    EXPECT_EQ(top, c.top == -1 ? before : c.top)
        << "expected top " << (c.top == -1 ? before : c.top) << ", got " << top;
}

// top -1: unchanged from before the call.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListTopIndex,
    testing::Values(TopIndexCase{"InsideTheRange", 12, 4, 0, 4}, TopIndexCase{"LastLineFitsAtTheBottom", 12, 7, 0, 7},
                    TopIndexCase{"PastTheLastFullPage", 12, 10, 0, 7}, TopIndexCase{"TheLastLine", 12, 11, 0, 7},
                    TopIndexCase{"TheFirstLine", 12, 0, 0, 0}, TopIndexCase{"FewerLinesThanFit", 3, 2, 0, 0},
                    TopIndexCase{"OneLinePastTheEnd", 12, 12, LB_ERR, -1}, TopIndexCase{"Negative", 12, -1, LB_ERR, -1},
                    TopIndexCase{"FarPastTheEnd", 12, 1000, LB_ERR, -1}),
    [](const testing::TestParamInfo<TopIndexCase>& testCase) { return std::string(testCase.param.name); });

// Starts each test with the three lines a, b and c, fewer than the five that fit. Tests that need
// scrolling add nine more to reach 12.
class ListBox : public testing::Test {
protected:
    void SetUp() override {
        dialog = testdesk::openDialog(testdesk::dialogTemplate(1, {testdesk::listBox(kListId, kFiveLinesHigh)}));
        ASSERT_NE(dialog, nullptr);
        list = GetDlgItem(dialog, kListId);
        for (const char* line : {"a", "b", "c"}) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    }
    TestDesktop desk;
    HWND dialog = nullptr;
    HWND list = nullptr;
};

TEST_F(ListBox, AnOutOfRangeSelectionClearsItAndFails) {
    ASSERT_EQ(SendMessageA(list, LB_SETCURSEL, 1, 0), 1);
    EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, 3, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);
}

// With three lines, index 3 is the first that does not exist. The buffer must keep its old text on
// failure. On success the return value is the length without the terminator, 1 for "c".
TEST_F(ListBox, TextOfALineThatDoesNotExistIsAnError) {
    char buffer[16] = "untouched";
    EXPECT_EQ(SendMessageA(list, LB_GETTEXT, 3, reinterpret_cast<LPARAM>(buffer)), LB_ERR);
    EXPECT_STREQ(buffer, "untouched");
    EXPECT_EQ(SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(-1), 0), LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(buffer)), 1);
    EXPECT_STREQ(buffer, "c");
}

TEST_F(ListBox, ResettingEmptiesTheListAndItsTopAndSelection) {
    for (int i = 0; i < 9; ++i) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("more"));
    // Top 5 and selection 6 are both valid for 12 lines, so the reset has real values to clear.
    SendMessageA(list, LB_SETTOPINDEX, 5, 0);
    SendMessageA(list, LB_SETCURSEL, 6, 0);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 0);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);
}

TEST_F(ListBox, AChangeOfTopIsReportedOnceAndARefusedOneNotAtAll) {
    for (int i = 0; i < 9; ++i) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("more"));
    // Drops the events from opening and filling the list, so only the three calls below are
    // counted.
    desk.clearEvents();
    SendMessageA(list, LB_SETTOPINDEX, 4, 0);
    SendMessageA(list, LB_SETTOPINDEX, 4, 0);
    // The list has 12 lines, so 40 is refused. The repeated 4 before it succeeds but changes
    // nothing.
    SendMessageA(list, LB_SETTOPINDEX, 40, 0);
    const auto tops = desk.eventsOf(desktop::Event::What::ListTop);
    ASSERT_EQ(tops.size(), 1u);
    EXPECT_EQ(tops[0].line, 4);
    // The name joins the dialog's id 1 and the list's id 1024.
    EXPECT_EQ(tops[0].name, "1:1024");
}

}  // namespace
