// The headless desktop's script reader: every line kind it takes, every mistake named by its
// line number, and the transcript's quoting.
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/desktop/diagnostic.h"
#include "platform/desktop/headless/script.h"

namespace {

using Kind = desktop::headless::Command::Kind;

// One row of the accepted-line table: the script text and the command it must give. All four parts
// are compared for each row, so a part that a command kind does not use is still stated, as "", 0
// or {}.
struct GoodLine {
    // Becomes the suffix of the test's name through the lambda at the end of the table. GoogleTest
    // needs it unique within the suite and made of letters, digits or underscores, with no blanks.
    const char* name;
    const char* line;
    Kind kind;
    // Kept as text because it holds more than control ids: "133:1046" with its window, a key name,
    // a drive letter, or the words none and box.
    const char* target;
    long long number;
    // The quoted arguments after unescaping, in the order written; a drop row has one for each
    // path.
    std::vector<std::string> strings;
};

// Adds nothing to the base; it only ties the row type to the suite so that TEST_P and the table
// below share a name.
class ScriptGoodLines : public testing::TestWithParam<GoodLine> {};

TEST_P(ScriptGoodLines, ParseIntoTheirCommand) {
    const GoodLine& c = GetParam();
    std::string error;
    const auto command = desktop::headless::parseLine(c.line, 1, error);
    // Has to be an ASSERT: the checks below dereference the optional, which is undefined when it
    // is empty.
    ASSERT_TRUE(command.has_value()) << "expected \"" << c.line << "\" to parse, got error: " << error;
    EXPECT_EQ(command->kind, c.kind);
    EXPECT_EQ(command->target, c.target);
    EXPECT_EQ(command->number, c.number);
    EXPECT_EQ(command->strings, c.strings);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptGoodLines,
    testing::Values(GoodLine{"Click", "click 1027", Kind::Click, "1027", 0, {}},
                    GoodLine{"ClickOfAWindowsControl", "click 133:1046", Kind::Click, "133:1046", 0, {}},
                    GoodLine{"Type", "type 1000 \"a:\\\\\"", Kind::Type, "1000", 0, {"a:\\"}},
                    GoodLine{"TypeWithEscapes", "type 1000 \"q\\\"\\n\\t\\x41\"", Kind::Type, "1000", 0, {"q\"\n\tA"}},
                    GoodLine{"TypeEmpty", "type 1000 \"\"", Kind::Type, "1000", 0, {""}},
                    GoodLine{"KeyWithModifiers", "key F10 shift", Kind::Key, "F10", 0, {}},
                    GoodLine{"KeyLetter", "key a", Kind::Key, "a", 0, {}},
                    GoodLine{"Select", "select 1024 3", Kind::Select, "1024", 3, {}},
                    GoodLine{"DoubleClick", "dblclick 131:1010 0", Kind::DoubleClick, "131:1010", 0, {}},
                    GoodLine{"RightClick", "rclick 1024", Kind::RightClick, "1024", 0, {}},
                    GoodLine{"Menu", "menu \"Delete Disk/A:\\\\\"", Kind::Menu, "", 0, {"Delete Disk/A:\\"}},
                    GoodLine{"MenuNone", "menu none", Kind::Menu, "none", 0, {}},
                    GoodLine{"SystemMenu", "sysmenu 102 16", Kind::SystemMenu, "102", 16, {}},
                    GoodLine{"Close", "close box", Kind::Close, "box", 0, {}},
                    GoodLine{"Answer", "answer \"OK\"", Kind::Answer, "", 0, {"OK"}},
                    GoodLine{
                        "Drop", "drop 1000 \"/tmp/a\" \"/tmp/b c\"", Kind::Drop, "1000", 0, {"/tmp/a", "/tmp/b c"}},
                    GoodLine{"Wait", "wait 1500", Kind::Wait, "", 1500, {}},
                    GoodLine{"WaitNothing", "wait 0", Kind::Wait, "", 0, {}},
                    GoodLine{"InsertLowerCaseDrive", "insert a \"/tmp/disk\"", Kind::Insert, "A", 0, {"/tmp/disk"}},
                    GoodLine{"Eject", "eject B", Kind::Eject, "B", 0, {}},
                    GoodLine{"Pump", "pump 2 click 2", Kind::Pump, "", 2, {}},
                    GoodLine{"Dump", "dump", Kind::Dump, "", 0, {}},
                    GoodLine{"CommentAfter", "click 1 # go", Kind::Click, "1", 0, {}},
                    GoodLine{"HashInAString", "type 1000 \"#1\"", Kind::Type, "1000", 0, {"#1"}},
                    GoodLine{"BlanksAndTabs", "  \tclick\t 1  \r", Kind::Click, "1", 0, {}}),
    [](const testing::TestParamInfo<GoodLine>& testCase) { return std::string(testCase.param.name); });

// The outer command keeps the count, as the Pump row above checks, while the command to run later
// is parsed at once and stored whole in pumped.
TEST(Script, APumpCarriesTheCommandItWillRun) {
    std::string error;
    const auto command = desktop::headless::parseLine("pump 3 type 1000 \"x\"", 7, error);
    ASSERT_TRUE(command.has_value()) << error;
    // Checked with an ASSERT before pumped[0] is read, since indexing an empty vector is
    // undefined.
    ASSERT_EQ(command->pumped.size(), 1u);
    EXPECT_EQ(command->pumped[0].kind, Kind::Type);
    EXPECT_EQ(command->pumped[0].target, "1000");
    EXPECT_EQ(command->pumped[0].strings, std::vector<std::string>{"x"});
    // The number handed to parseLine comes back on the command; 7 differs from the 1 used
    // elsewhere, so a fixed value could not pass.
    EXPECT_EQ(command->line, 7);
}

// Carries no expected message: the test checks only that the script is refused and which line is
// named, so the wording of these errors can change freely.
struct BadLine {
    const char* name;
    const char* line;
};

class ScriptBadLines : public testing::TestWithParam<BadLine> {};

// Each bad line stands third in a script, after a comment and a good line.
TEST_P(ScriptBadLines, FailTheScriptNamingTheirLine) {
    std::istringstream script(std::string("# start\nclick 1\n") + GetParam().line + "\nclick 2\n");
    std::string error;
    const auto commands = desktop::headless::parseScript(script, error);
    EXPECT_FALSE(commands.has_value()) << "expected \"" << GetParam().line << "\" to be refused";
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(error.rfind("script line 3: ", 0), 0u) << "expected the error to name line 3, got: " << error;
}

// The number rows sit just outside the range of a 32-bit int, where a careless narrowing would
// give a plausible value: 4294967296 would become 0 and -2147483649 would become 2147483647. The
// pump rows limit what may be carried: an input command such as click is taken, but a wait,
// another pump or an unknown word is not.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptBadLines,
    testing::Values(BadLine{"UnknownCommand", "press 1"}, BadLine{"QuotedCommand", "\"click\" 1"},
                    BadLine{"ClickWithoutControl", "click"}, BadLine{"ClickOfTwo", "click 1 2"},
                    BadLine{"ClickOfAString", "click \"1\""}, BadLine{"TypeWithoutString", "type 1000 x"},
                    BadLine{"UnterminatedString", "type 1000 \"abc"}, BadLine{"BackslashAtTheEnd", "type 1000 \"abc\\"},
                    BadLine{"UnknownEscape", "type 1000 \"\\q\""}, BadLine{"ShortHexEscape", "type 1000 \"\\x4\""},
                    BadLine{"BadHexEscape", "type 1000 \"\\xZZ\""}, BadLine{"UnknownKey", "key Home"},
                    BadLine{"FunctionKeyTooHigh", "key F13"}, BadLine{"FunctionKeyZero", "key F0"},
                    BadLine{"UnknownModifier", "key Enter meta"}, BadLine{"SelectWithoutIndex", "select 1024"},
                    BadLine{"SelectWordIndex", "select 1024 first"},
                    BadLine{"SelectIndexBeyondInt", "select 1024 4294967296"},
                    BadLine{"DoubleClickIndexBelowInt", "dblclick 1024 -2147483649"},
                    BadLine{"SysmenuIdBeyondInt", "sysmenu 102 2147483648"}, BadLine{"MenuWord", "menu Delete"},
                    BadLine{"SysmenuWithoutId", "sysmenu 102"}, BadLine{"AnswerWord", "answer OK"},
                    BadLine{"DropWithoutPath", "drop 1000"}, BadLine{"DropWordPath", "drop 1000 /tmp/a"},
                    BadLine{"WaitNegative", "wait -5"}, BadLine{"WaitWord", "wait soon"},
                    BadLine{"WaitFraction", "wait 1.5"}, BadLine{"InsertTwoLetters", "insert AB \"/tmp\""},
                    BadLine{"InsertDigit", "insert 1 \"/tmp\""}, BadLine{"InsertWithoutFolder", "insert A"},
                    BadLine{"EjectTwice", "eject A B"}, BadLine{"PumpZero", "pump 0 click 1"},
                    BadLine{"PumpWithoutCommand", "pump 2"}, BadLine{"PumpOfAWait", "pump 1 wait 10"},
                    BadLine{"PumpOfAPump", "pump 1 pump 1 click 1"}, BadLine{"PumpOfABadCommand", "pump 1 press 1"},
                    BadLine{"DumpWithArgument", "dump all"}),
    [](const testing::TestParamInfo<BadLine>& testCase) { return std::string(testCase.param.name); });

// A parser that descended once for each pump would go ten thousand levels deep on this single
// line, and one that wrapped the error at each level would build a huge message.
TEST(Script, ALineOfTenThousandNestedPumpsIsOneErrorAtOnce) {
    std::string line;
    for (int i = 0; i < 10000; ++i) line += "pump 1 ";
    std::istringstream script(line + "click 1\n");
    std::string error;
    EXPECT_FALSE(desktop::headless::parseScript(script, error).has_value());
    // Compared in full, unlike the table above, so a repeated prefix or a nested message would
    // fail.
    EXPECT_EQ(error, "script line 1: pump carries out an input command");
}

// The accepted side of the limit that SelectIndexBeyondInt tests from outside.
TEST(Script, TheLargestIntIndexIsTakenWhole) {
    std::string error;
    const auto command = desktop::headless::parseLine("select 1024 2147483647", 1, error);
    ASSERT_TRUE(command.has_value()) << error;
    EXPECT_EQ(command->number, 2147483647);
}

struct OneLineCase {
    const char* name;
    // A std::string and not a const char*, because the NulByte row has a zero byte in the middle
    // and its length of 3 must survive.
    std::string text;
    std::string written;
};

class ScriptDiagnostic : public testing::TestWithParam<OneLineCase> {};

// Unlike quote, tested further down, oneLine adds no quotation marks, leaves backslashes and tabs
// alone, and writes a newline as \x0A and not as \n.
TEST_P(ScriptDiagnostic, IsOneLineWithControlBytesInHexForm) {
    EXPECT_EQ(desktop::oneLine(GetParam().text), GetParam().written);
}

// The byte 9B is judged by its neighbours. After C5 it completes an ordinary letter and stays;
// after C2 it forms U+009B, so both bytes are written in hex; after E2 with no third byte the
// sequence is cut short, so E2 stays and only 9B is written in hex. Some literals are split in two
// because a C++ hex escape takes every hex digit that follows: "\x9b2J" in one piece would read
// 9b2 as a single escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptDiagnostic,
    testing::Values(OneLineCase{"Plain", "refused click 9: no such control", "refused click 9: no such control"},
                    OneLineCase{"BackslashAndQuoteAsWritten", "type 1000 \"a:\\\\\"", "type 1000 \"a:\\\\\""},
                    OneLineCase{"Newline", "a\nb", "a\\x0Ab"}, OneLineCase{"CarriageReturn", "a\rb", "a\\x0Db"},
                    OneLineCase{"TerminalEscape", "\x1b[2Jx", "\\x1B[2Jx"}, OneLineCase{"Delete", "\x7f", "\\x7F"},
                    OneLineCase{"NulByte", std::string("a\0b", 3), "a\\x00b"}, OneLineCase{"TabKept", "a\tb", "a\tb"},
                    OneLineCase{"HighBytesAsTheyAre", "\xe9t\xe9", "\xe9t\xe9"},
                    OneLineCase{"Utf8TextAsItIs", "\xc5\x9b \xc3\xa9 \xe2\x82\xac", "\xc5\x9b \xc3\xa9 \xe2\x82\xac"},
                    // C1 controls: a terminal takes U+009B as the start of an escape sequence and
                    // U+0085 as a new line, written in UTF-8 or as the bare byte.
                    OneLineCase{"C1EscapeInUtf8",
                                "\xc2\x9b"
                                "2J",
                                "\\xC2\\x9B2J"},
                    OneLineCase{"C1NextLineInUtf8",
                                "a\xc2\x85"
                                "b",
                                "a\\xC2\\x85b"},
                    OneLineCase{"BareC1Byte",
                                "a\x9b"
                                "2J",
                                "a\\x9B2J"},
                    OneLineCase{"CutUtf8SequenceEndingInAC1Byte",
                                "\xe2\x9b"
                                "x",
                                "\xe2\\x9Bx"}),
    [](const testing::TestParamInfo<OneLineCase>& testCase) { return std::string(testCase.param.name); });

TEST(Script, BlankAndCommentLinesAreSkippedButCounted) {
    std::istringstream script("\n# only a comment\n   \nclick 1\n\nwait 10\n");
    std::string error;
    const auto commands = desktop::headless::parseScript(script, error);
    ASSERT_TRUE(commands.has_value()) << error;
    ASSERT_EQ(commands->size(), 2u);
    EXPECT_EQ((*commands)[0].line, 4);
    EXPECT_EQ((*commands)[1].line, 6);
    EXPECT_EQ((*commands)[0].text, "click 1");
}

struct QuoteCase {
    const char* name;
    std::string text;
    std::string quoted;
};

class ScriptQuote : public testing::TestWithParam<QuoteCase> {};

// Here backslashes and quotation marks are escaped and newline and tab get their short forms, so
// the result can stand as a string argument in a script line.
TEST_P(ScriptQuote, EscapesAsTheTranscriptWrites) {
    EXPECT_EQ(desktop::headless::quote(GetParam().text), GetParam().quoted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptQuote,
    testing::Values(QuoteCase{"Plain", "abc", "\"abc\""}, QuoteCase{"Empty", "", "\"\""},
                    QuoteCase{"Backslash", "a:\\", "\"a:\\\\\""},
                    QuoteCase{"Quote", "say \"hi\"", "\"say \\\"hi\\\"\""},
                    QuoteCase{"NewlineAndTab", "a\nb\tc", "\"a\\nb\\tc\""},
                    QuoteCase{"ControlByte", std::string("a\x01z"), "\"a\\x01z\""},
                    QuoteCase{"Delete", std::string("\x7f"), "\"\\x7F\""},
                    QuoteCase{"HighBytesAsTheyAre", std::string("\xe9t\xe9"), std::string("\"\xe9t\xe9\"")},
                    QuoteCase{"NulByte", std::string("a\0b", 3), "\"a\\x00b\""}),
    [](const testing::TestParamInfo<QuoteCase>& testCase) { return std::string(testCase.param.name); });

// Ties the writer to the reader: a change to the escapes of quote must be matched in parseLine.
// The text mixes a backslash, quotation marks, a newline, a tab, a control byte and a high byte,
// so each form of escape is used, as well as a byte that passes through unchanged.
TEST(Script, AQuotedStringReadsBackAsItWas) {
    const std::string text = "C:\\x \"y\"\n\t\x02\xff";
    std::string error;
    const auto command = desktop::headless::parseLine("type 1000 " + desktop::headless::quote(text), 1, error);
    ASSERT_TRUE(command.has_value()) << error;
    EXPECT_EQ(command->strings, std::vector<std::string>{text});
}

}  // namespace
