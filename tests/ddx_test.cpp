// Data exchange: a field that is not an integer shows the class library's message, takes the
// focus and fails the exchange; fields exchanged before it keep their new values.
#include <string>

#include <gtest/gtest.h>

#include "platform/afx/afxwin.h"
#include "tests/test_desktop.h"

namespace {

using testdesk::TestDesktop;

constexpr int kNameId = 1000;
constexpr int kCountId = 1001;
constexpr int kLaterId = 1002;
constexpr const char* kIntegerMessage = "Please enter an integer.";

class Form : public CWnd {
public:
    // The starting values differ from the text the tests put in the fields, so an exchange that
    // changed nothing cannot pass for a good one.
    CString m_name = "old name";
    int m_count = 3;
    int m_later = 5;
    void DoDataExchange(CDataExchange* exchange) override {
        // The order matters to the tests: the count stands in the middle, so when it fails there
        // is one field already exchanged and one not yet reached.
        DDX_Text(exchange, kNameId, m_name);
        DDX_Text(exchange, kCountId, m_count);
        DDX_Text(exchange, kLaterId, m_later);
    }
};

// Each test starts with a dialog of three edit fields attached to the form. It fills the fields,
// calls UpdateData and then looks at the members, the focus and the boxes recorded by the desk.
// When a field is meant to fail, expectABox has to come before UpdateData, because the box is
// answered while that call is still running.
class DataExchange : public testing::Test {
protected:
    void SetUp() override {
        HWND dialog = testdesk::openDialog(testdesk::dialogTemplate(
            1, {testdesk::editField(kNameId), testdesk::editField(kCountId), testdesk::editField(kLaterId)}));
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs on
        // a null dialog.
        ASSERT_NE(dialog, nullptr);
        form.Attach(dialog);
    }
    void fill(const char* name, const char* count, const char* later) {
        SetDlgItemTextA(form.m_hWnd, kNameId, name);
        SetDlgItemTextA(form.m_hWnd, kCountId, count);
        SetDlgItemTextA(form.m_hWnd, kLaterId, later);
    }
    // Answers the box that a failed field shows, remembering its text.
    void expectABox() {
        // The step is only queued here and runs once the box is up. It notes whether the active
        // window is a box before it answers, since the box is gone afterwards.
        desk.then([this] {
            const auto box = desk.screen().window(desk.screen().activeWindow());
            boxSeen = box.has_value() && box->name == "box";
            desk.answerBox(IDOK);
        });
    }
    std::string boxText() const {
        const auto boxes = desk.eventsOf(desktop::Event::What::Box);
        // With any number of boxes but one, this gives a text such as "(0 boxes)", which cannot
        // equal the message and shows the count in the failure.
        return boxes.size() == 1 ? boxes[0].text : "(" + std::to_string(boxes.size()) + " boxes)";
    }
    TestDesktop desk;
    Form form;
    bool boxSeen = false;
};

TEST_F(DataExchange, ANonIntegerFailsWithTheMessageAndKeepsEarlierFields) {
    // The last field holds a valid 7, so m_later staying at 5 shows that the exchange stopped at
    // the count and did not merely skip it.
    fill("new name", "x1", "7");
    expectABox();
    const BOOL ok = form.UpdateData(TRUE);

    EXPECT_FALSE(ok) << "expected the exchange to fail";
    EXPECT_TRUE(boxSeen) << "expected a message box while the exchange ran";
    EXPECT_EQ(boxText(), kIntegerMessage);
    EXPECT_STREQ(form.m_name, "new name") << "expected the field before the failure exchanged";
    EXPECT_EQ(form.m_count, 3) << "expected the failed member unchanged";
    EXPECT_EQ(form.m_later, 5) << "expected the field after the failure left alone";
    EXPECT_EQ(GetFocus(), GetDlgItem(form.m_hWnd, kCountId)) << "expected the focus on the failed field";
}

TEST_F(DataExchange, GoodFieldsAllGoIntoTheMembers) {
    // No answer is queued, as no box should appear; the last check confirms it.
    fill("n", "12", "-4");
    EXPECT_TRUE(form.UpdateData(TRUE));
    EXPECT_STREQ(form.m_name, "n");
    EXPECT_EQ(form.m_count, 12);
    EXPECT_EQ(form.m_later, -4);
    EXPECT_TRUE(desk.eventsOf(desktop::Event::What::Box).empty());
}

TEST_F(DataExchange, MembersGoIntoTheFieldsTheOtherWay) {
    form.m_name = "shown";
    form.m_count = -17;
    EXPECT_TRUE(form.UpdateData(FALSE));
    char text[32];
    GetDlgItemTextA(form.m_hWnd, kNameId, text, sizeof text);
    EXPECT_STREQ(text, "shown");
    GetDlgItemTextA(form.m_hWnd, kCountId, text, sizeof text);
    EXPECT_STREQ(text, "-17");
}

// The value is compared only for accepted cases, so refused ones carry 0. The name becomes part of
// the test's name and must be unique, with letters and digits only.
struct IntegerCase {
    const char* name;
    const char* text;
    bool accepted;
    int value;
};

class DataExchangeIntegers : public DataExchange, public testing::WithParamInterface<IntegerCase> {};

TEST_P(DataExchangeIntegers, AcceptsOnlyAWholeDecimalInteger) {
    const IntegerCase& c = GetParam();
    // The other two fields are valid, so a refusal can only come from the count.
    fill("n", c.text, "0");
    if (!c.accepted) expectABox();
    const BOOL ok = form.UpdateData(TRUE);
    EXPECT_EQ(ok != FALSE, c.accepted) << "expected \"" << c.text << "\" to be "
                                       << (c.accepted ? "accepted" : "refused");
    if (c.accepted) {
        EXPECT_EQ(form.m_count, c.value) << "expected " << c.value << " from \"" << c.text << "\", got "
                                         << form.m_count;
    } else {
        EXPECT_EQ(boxText(), kIntegerMessage);
    }
}

// Largest and TooLarge sit on either side of the upper limit of a 32-bit int, 2147483647. Smallest
// is written as -2147483647 - 1 because the literal 2147483648 does not fit an int.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataExchangeIntegers,
    testing::Values(IntegerCase{"Plain", "42", true, 42}, IntegerCase{"BlanksAround", "  42 ", true, 42},
                    IntegerCase{"Negative", "-8", true, -8}, IntegerCase{"PlusSign", "+9", true, 9},
                    IntegerCase{"Largest", "2147483647", true, 2147483647},
                    IntegerCase{"Smallest", "-2147483648", true, -2147483647 - 1},
                    IntegerCase{"LetterFirst", "x1", false, 0}, IntegerCase{"LetterAfter", "1x", false, 0},
                    IntegerCase{"Empty", "", false, 0}, IntegerCase{"TwoNumbers", "1 2", false, 0},
                    IntegerCase{"SignAlone", "-", false, 0}, IntegerCase{"TooLarge", "2147483648", false, 0},
                    IntegerCase{"Fraction", "1.5", false, 0}),
    [](const testing::TestParamInfo<IntegerCase>& testCase) { return std::string(testCase.param.name); });

}  // namespace
