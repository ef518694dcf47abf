/*
 * Checks the host's script language at two levels. The in-process tests hand a script to
 * host::ScriptRunner through the Script fixture, then compare the number of bad lines and the text
 * of the two streams it wrote. The other tests start the built program as a child process through
 * run_program, and look at its exit status and at what it left on standard output and standard
 * error. Long tables of cases feed the parameterised tests, and most expected texts are compared
 * whole, so a change of wording in the host shows up here. The in-process tests use boxes of class
 * hosttest, the child process ones the echo class of the test bundle.
 */
#include "host/console_text.h"
#include "host/program/script.h"
#include "host/testing.h"
#include "testing/paths/TestPaths.h"
#include "tests/host/test_box.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace
{

// Splits at newlines and drops them. Empty text gives no lines, an empty line in the middle stays
// as an empty string, and a last line without its newline counts like the others, so comparisons
// made through this do not notice whether the final newline was there.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
    {
        lines.push_back(line);
    }
    return lines;
}

// Googletest builds a new fixture object for each test, so out and err start empty and hold the
// text of that test alone.
class Script : public ::testing::Test
{
protected:
    void SetUp() override { test_box_setup(); }
    // Returns how many lines were bad, which can be fewer than the messages written, since one
    // line may report twice. Each call makes its own runner, and the current box and the line
    // count start with it. The boxes themselves outlive the runner:
    // QuotedAttributeValueStaysOneWord finds its box by name after this has returned.
    int run(const std::string& script)
    {
        host::ScriptRunner runner(out, err);
        std::istringstream in(script);
        return runner.run(in);
    }
    // Declared before the streams, so it is constructed first and destroyed last, after both of
    // them.
    host::testing::TestHost h;
    std::ostringstream out;
    std::ostringstream err;
};

// An outlet line reads as box name, outlet number, message. For each list it gets, hosttest first
// gives the inlet's number from outlet 2, then the list from outlet 0: "list 1 2" gives "a 2 list
// 0" and "a 0 list 1 2", and the same through :inlet 1 gives "a 2 list 1" first. The wait of 60 ms
// outlasts the 50 of arm, so "a 1 list 50." comes before the last line's output. No wait follows
// that last line, yet its output must be there when run returns.
TEST_F(Script, MessagesReachTheCurrentBoxAndOutletsPrintInOrder)
{
    EXPECT_EQ(run("# a comment\n"
                  ":box a hosttest 40 30 @mode fancy\n"
                  "list 1 2\n"
                  ":inlet 1 list 3\n"
                  "arm 50\n"
                  ":wait 60\n"
                  "later x, y\n"),
              0);
    EXPECT_THAT(lines_of(out.str()), ElementsAre("a 2 list 0", "a 0 list 1 2", "a 2 list 1",
                                                 "a 0 list 3", "a 1 list 50.", "a 1 list x, y"));
    EXPECT_EQ(err.str(), "");
}

struct BadLine
{
    // A std::string and not a char pointer, because some cases hold a raw byte 00, at which a C
    // string would end. Those cases append '\0' to a std::string for the same reason.
    std::string line;
    std::string error;
};

// Googletest finds this by the type's namespace, so it must stay in the same one as BadLine.
// Without it a failing case would be shown as the raw bytes of the object; console_text also keeps
// an ESC in the line from reaching the terminal.
void PrintTo(const BadLine& c, std::ostream* os)
{
    *os << '"' << host::console_text(c.line) << '"';
}

// Script already derives from ::testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class ScriptBadLines : public Script, public ::testing::WithParamInterface<BadLine>
{
};

TEST_P(ScriptBadLines, ReportLineNumberAndGoOn)
{
    // The first operand is made a std::string so that the joining keeps a byte 00 inside the line.
    EXPECT_EQ(run(std::string(":box a hosttest 40 30\n") + GetParam().line + "\nlist 7\n"), 1);
    EXPECT_EQ(err.str(), std::string("line 2: ") + GetParam().error + "\n");
    EXPECT_THAT(lines_of(out.str()), ElementsAre("a 2 list 0", "a 0 list 7"));
}

// Many numbers sit just past a limit: 9223372036854775808 is one above the largest signed 64-bit
// integer, -9223372036854775809 one below the smallest, and 1e309 is more than a double holds. A
// number that could be read is shown by its value, so 4e6 appears as 4000000, above the 3600000
// allowed; one that could not is shown as written. Positions of byte 00 count from 1 within the
// line: "list 1" is six bytes, so the one after it is byte 7.
INSTANTIATE_TEST_SUITE_P(
    Lines, ScriptBadLines,
    ::testing::Values(
        // A :wait refused says why.
        BadLine{":wait soon", ":wait soon refused: not a number; :wait takes 0 to 3600000 "
                              "milliseconds (an hour)"},
        BadLine{":wait nan", ":wait nan refused: not a number; :wait takes 0 to 3600000 "
                             "milliseconds (an hour)"},
        BadLine{":wait 0x10", ":wait 0x10 refused: not a number; :wait takes 0 to 3600000 "
                              "milliseconds (an hour)"},
        BadLine{":wait 9223372036854775808",
                ":wait 9223372036854775808 refused: out of range; :wait takes 0 to 3600000 "
                "milliseconds (an hour)"},
        BadLine{":wait 1e309", ":wait 1e309 refused: out of range; :wait takes 0 to 3600000 "
                               "milliseconds (an hour)"},
        BadLine{":wait \"5\"", ":wait \"5\" refused: a quoted word, not a number (a number is "
                               "written unquoted); :wait takes 0 to 3600000 milliseconds (an hour)"},
        BadLine{":wait", ":wait refused: no value given; :wait takes 0 to 3600000 milliseconds "
                         "(an hour)"},
        BadLine{":wait 1 2", ":wait 1 2 refused: 2 values given, where it takes one; :wait takes 0 "
                             "to 3600000 milliseconds (an hour)"},
        BadLine{":wait -5", ":wait -5 refused: out of range; :wait takes 0 to 3600000 "
                            "milliseconds (an hour)"},
        BadLine{":wait 4e6", ":wait 4000000 refused: out of range; :wait takes 0 to 3600000 "
                             "milliseconds (an hour)"},
        BadLine{":resize 20000 10", ":resize width 20000 refused: out of range; :resize takes a "
                                    "width and a height above 0, up to 16384 pixels"},
        BadLine{":resize 10 0.", ":resize height 0 refused: out of range; :resize takes a width "
                                 "and a height above 0, up to 16384 pixels"},
        BadLine{":snapshot a b.png", "usage: :snapshot FILE.png (quote a name that holds spaces)"},
        BadLine{":save a b.txt", "usage: :save PATH|cancel (quote a path that holds spaces)"},
        // The box's own refusal is the line's.
        BadLine{"bogus 1", "hosttest: error: doesn't understand \"bogus\""},
        BadLine{":inlet list", "usage: :inlet NUMBER MESSAGE (an inlet of the current box)"},
        // An inlet or outlet is refused as any number, naming the ones the box has.
        BadLine{":inlet 5 list 1", ":inlet number 5 refused: out of range; :inlet takes NUMBER, "
                                   "an inlet of the current box (0 to 1), and a MESSAGE"},
        BadLine{":inlet 9223372036854775808 list 1",
                ":inlet number 9223372036854775808 refused: out of range; :inlet takes NUMBER, an "
                "inlet of the current box (0 to 1), and a MESSAGE"},
        BadLine{":inlet 1.5 list 1", ":inlet number 1.5 refused: not a whole number; :inlet takes "
                                     "NUMBER, an inlet of the current box (0 to 1), and a MESSAGE"},
        BadLine{":inlet one list 1", ":inlet number one refused: not a number; :inlet takes "
                                     "NUMBER, an inlet of the current box (0 to 1), and a MESSAGE"},
        BadLine{":mousedown 1", "usage: :mousedown X Y [MODIFIERS]"},
        BadLine{":mousedown 1 2 0", "the box has no mousedown method"},
        // Every command refuses a number as :wait does, naming the argument: a whole
        // number past the host's integers is out of their range.
        BadLine{":key 99999999999999999999",
                ":key code 99999999999999999999 refused: out of range; :key takes CODE and "
                "MODIFIERS, whole numbers from -9223372036854775808 to 9223372036854775807, and "
                "CHARACTER, one of them or one character"},
        BadLine{":key 97 1.5", ":key modifiers 1.5 refused: not a whole number; :key takes CODE "
                               "and MODIFIERS, whole numbers from -9223372036854775808 to "
                               "9223372036854775807, and CHARACTER, one of them or one character"},
        BadLine{":key 97 0 ab", ":key character ab refused: neither a number nor one "
                                "character; :key takes CODE and "
                                "MODIFIERS, whole numbers from -9223372036854775808 to "
                                "9223372036854775807, and CHARACTER, one of them or one character"},
        BadLine{":resize 9223372036854775808 10",
                ":resize width 9223372036854775808 refused: out of range; :resize takes a width "
                "and a height above 0, up to 16384 pixels"},
        BadLine{":resize 10 wide", ":resize height wide refused: not a number; :resize takes a "
                                   "width and a height above 0, up to 16384 pixels"},
        BadLine{":mousedown 9223372036854775808 1",
                ":mousedown x 9223372036854775808 refused: out of range; :mousedown takes X and Y "
                "in box pixels, numbers (whole ones from -9223372036854775808 to "
                "9223372036854775807), and MODIFIERS, a whole one"},
        BadLine{":mouseup 1 -9223372036854775809",
                ":mouseup y -9223372036854775809 refused: out of range; :mouseup takes X and Y in "
                "box pixels, numbers (whole ones from -9223372036854775808 to "
                "9223372036854775807), and MODIFIERS, a whole one"},
        BadLine{":mousemove 1 1e-400",
                ":mousemove y 1e-400 refused: nearer 0 than a double holds; :mousemove takes X and "
                "Y in box pixels, numbers (whole ones from -9223372036854775808 to "
                "9223372036854775807), and MODIFIERS, a whole one"},
        BadLine{":mousedown 1 2 18446744073709551615",
                ":mousedown modifiers 18446744073709551615 refused: out of range; :mousedown takes "
                "X and Y in box pixels, numbers (whole ones from -9223372036854775808 to "
                "9223372036854775807), and MODIFIERS, a whole one"},
        BadLine{":mousewheel 1 2 0 9223372036854775808 0",
                ":mousewheel dx 9223372036854775808 refused: out of range; :mousewheel takes X, "
                "Y, DX and DY, numbers (whole ones from -9223372036854775808 to "
                "9223372036854775807), and MODIFIERS, a whole one"},
        BadLine{":mousewheel 1 2 \"4\" 0 0",
                ":mousewheel modifiers \"4\" refused: a quoted word, not a number (a number is "
                "written unquoted); :mousewheel takes X, Y, DX and DY, numbers (whole ones from "
                "-9223372036854775808 to 9223372036854775807), and MODIFIERS, a whole one"},
        BadLine{":mousedragdelta 1 1e309",
                ":mousedragdelta dy 1e309 refused: out of range; :mousedragdelta takes DX and DY, "
                "numbers (whole ones from -9223372036854775808 to 9223372036854775807), and "
                "MODIFIERS, a whole one"},
        // One past the last outlet (the box has three) or inlet (two): no cord.
        BadLine{":connect a 3 a 0",
                ":connect outlet 3 refused: out of range; :connect takes BOX OUTLET BOX INLET, an "
                "outlet of the first box (0 to 2) and an inlet of the second (0 to 1)"},
        BadLine{":connect a 0 a 2",
                ":connect inlet 2 refused: out of range; :connect takes BOX OUTLET BOX INLET, an "
                "outlet of the first box (0 to 2) and an inlet of the second (0 to 1)"},
        BadLine{":connect a -9223372036854775809 a 0",
                ":connect outlet -9223372036854775809 refused: out of range; :connect takes BOX "
                "OUTLET BOX INLET, an outlet of the first box (0 to 2) and an inlet of the second "
                "(0 to 1)"},
        BadLine{":connect a 0 a \"1\"",
                ":connect inlet \"1\" refused: a quoted word, not a number (a number is written "
                "unquoted); :connect takes BOX OUTLET BOX INLET, an outlet of the first box (0 to "
                "2) and an inlet of the second (0 to 1)"},
        // A name that names no box is refused naming it.
        BadLine{":connect a 0 b 0", ":connect box b refused: no box of that name; :connect takes "
                                    "BOX OUTLET BOX INLET, two existing boxes"},
        BadLine{":connect \"no box\" 0 a 0",
                ":connect box \"no box\" refused: no box of that name; :connect takes BOX OUTLET "
                "BOX INLET, two existing boxes"},
        BadLine{":connect a 0", "usage: :connect BOX OUTLET BOX INLET"},
        BadLine{":to b", ":to b refused: no box of that name; :to takes NAME, an existing box"},
        BadLine{":to \x1B[2J", ":to \\x1B[2J refused: no box of that name; :to takes NAME, an "
                               "existing box"},
        BadLine{":to", "usage: :to NAME (an existing box)"},
        BadLine{":free \"no box\"", ":free \"no box\" refused: no box of that name; :free takes "
                                    "NAME, an existing box (the current one when none is given)"},
        BadLine{":free a b", "usage: :free [NAME] (an existing box)"},
        BadLine{":fly", "unknown command :fly"}, BadLine{":", "empty command"},
        BadLine{"\"unterminated", "unbalanced quote"},
        BadLine{":snapshot /nonexistent-folder/x.png", "cannot open /nonexistent-folder/x.png: no such folder"},
        // The line's own bytes as every console text shows them: ESC and the other control
        // bytes, and bytes that are no UTF-8, written \xNN.
        BadLine{":fly\x1B[2J\xE9", "unknown command :fly\\x1B[2J\\xE9"},
        BadLine{"bogus\x1B]0:title\x07",
                "hosttest: error: doesn't understand \"bogus\\x1B]0:title\\x07\""},
        BadLine{":wait \x1B", ":wait \\x1B refused: not a number; :wait takes 0 to 3600000 "
                              "milliseconds (an hour)"},
        BadLine{":snapshot /nonexistent-folder/\x1B\xFF.png",
                "cannot open /nonexistent-folder/\\x1B\\xFF.png: no such folder"},
        // No word holds byte 00, which would end it there: a line with one, raw or
        // written \x00 inside quotes, is refused whole (nothing sent, chosen or written).
        BadLine{std::string("list 1") + '\0' + " 2",
                "byte 00 (NUL) at byte 7 of the line refused: a word cannot hold byte 00"},
        BadLine{std::string(1, '\0'),
                "byte 00 (NUL) at byte 1 of the line refused: a word cannot hold byte 00"},
        BadLine{std::string(":to a") + '\0',
                "byte 00 (NUL) at byte 6 of the line refused: a word cannot hold byte 00"},
        BadLine{"list 1 \"keep.txt\\x00.bak\"",
                "\\x00 inside quotes refused: a word cannot hold byte 00"},
        BadLine{":inlet 1 list \"x\\x00\"", "\\x00 inside quotes refused: a word cannot hold byte 00"},
        BadLine{":to \"a\\x00zzz\"", "\\x00 inside quotes refused: a word cannot hold byte 00"},
        BadLine{":snapshot \"out2.png\\x00.jpg\"",
                "\\x00 inside quotes refused: a word cannot hold byte 00"},
        BadLine{":key 97 0 \"\\x00\"", "\\x00 inside quotes refused: a word cannot hold byte 00"}));

// Words are read alike in messages and commands: quotes keep a name with
// spaces whole. Lines after a :box that failed have no box until one is made.
struct Reading
{
    // Shown by PrintTo when a case fails. The tests themselves are numbered by googletest, since
    // the table below gives no name generator.
    const char* name;
    std::string script; // "<dir>" stands for a scratch folder whose name holds a space
    int bad;
    // The outlet lines in order, compared whole. The test does not replace "<dir>" in these, only
    // in script and err.
    std::vector<std::string> out;
    std::string err;
};

// Prints the name alone, as the scripts hold control bytes and many lines.
void PrintTo(const Reading& c, std::ostream* os)
{
    *os << c.name;
}

// Adds a scratch folder to Script. Both the parameterised test and the plain TEST_F below use it;
// a TEST_F has no parameter, so nothing in SetUp or TearDown may call GetParam.
class ScriptReadings : public Script, public ::testing::WithParamInterface<Reading>
{
protected:
    void SetUp() override
    {
        // Googletest calls only the most derived SetUp, so the base's has to be called by hand or
        // test_box_setup would not run.
        Script::SetUp();
        // The space in the name is the point: an unquoted path to it would split into two words.
        // The process id keeps test programs running at the same time out of each other's folder.
        dir = std::filesystem::temp_directory_path() /
              ("script readings " + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before a script runs. The search path test later looks for env.txt by its bare
        // name.
        std::ofstream(dir / "env.txt") << "0 1\n";
    }
    // Runs even when an ASSERT ended the test early. The search path and the dialog answers are
    // set through free functions, not held in the fixture, so they are put back here; otherwise
    // what :search, :open and :save chose in one test could show in the next one of the same
    // process.
    void TearDown() override
    {
        host::clear_search_path();
        host::set_open_dialog_answer(std::nullopt);
        host::set_save_dialog_answer(std::nullopt);
        std::filesystem::remove_all(dir);
    }
    // Takes a copy of the text and returns it with each "<dir>" replaced by the scratch folder's
    // path. Text without the mark comes back unchanged.
    std::string with_dir(std::string text) const
    {
        // The search starts from the front again after each replacement and ends when no mark is
        // left, so the folder's own path must not contain "<dir>".
        for (auto at = text.find("<dir>"); at != std::string::npos; at = text.find("<dir>"))
        {
            // 5 is the length of "<dir>". Quotes around the mark in the script stay where they are
            // and keep the path with its space one word.
            text.replace(at, 5, dir.string());
        }
        return text;
    }
    std::filesystem::path dir;
};

// What follows "line N: " when a line needs a box and there is none. As a std::string it has to be
// joined to the literals around it with +, where neighbouring literals join by themselves.
const std::string kNoCurrentBox = "no current box (make one with :box, or choose one with :to)";

// Runs the script once and compares all three results exactly, so an extra message or an outlet
// line out of order fails the case.
TEST_P(ScriptReadings, ReadAsWritten)
{
    const Reading& c = GetParam();
    EXPECT_EQ(run(with_dir(c.script)), c.bad);
    EXPECT_EQ(lines_of(out.str()), c.out);
    EXPECT_EQ(err.str(), with_dir(c.err));
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptReadings,
    ::testing::Values(
        Reading{"QuotedBoxNames",
                ":box \"my box\" hosttest 40 30\nlist 1\n:box other hosttest 40 30\n"
                ":to \"my box\"\nlist 2\n:free \"my box\"\nlist 3\n",
                1,
                {"\"my box\" 2 list 0", "\"my box\" 0 list 1", "\"my box\" 2 list 0",
                 "\"my box\" 0 list 2"},
                "line 7: " + kNoCurrentBox + "\n"},
        Reading{"QuotedNamesInACord",
                ":box \"a b\" hosttest 40 30\n:box \"c d\" hosttest 40 30\n"
                ":connect \"a b\" 0 \"c d\" 1\n:to \"a b\"\nlist 5\n",
                0,
                {"\"a b\" 2 list 0", "\"a b\" 0 list 5", "\"c d\" 2 list 1",
                 "\"c d\" 0 list 5"},
                ""},
        // The largest side :box and :resize take.
        Reading{"ViewSidesUpToTheLargest",
                ":box a hosttest 16384 10\n:resize 10 16384\n:resize 16384 10\nlist 1\n",
                0,
                {"a 2 list 0", "a 0 list 1"},
                ""},
        Reading{"ByteOrderMark", "\xEF\xBB\xBF:box a hosttest 20 10\nlist 1\n", 0,
                {"a 2 list 0", "a 0 list 1"}, ""},
        Reading{"FailedBoxLeavesNoCurrentBox",
                ":box a hosttest 20 10\n:box b nosuch 10 10\nlist 1\n:snapshot x.png\n"
                ":inlet 1 list 1\n:to a\nlist 2\n:box c hosttest 20 10\nlist 3\n",
                4,
                {"a 2 list 0", "a 0 list 2", "c 2 list 0", "c 0 list 3"},
                "line 2: error: no class named \"nosuch\"\n"
                "line 2: cannot make box b of class nosuch\n"
                "line 3: " + kNoCurrentBox + "\n" +
                "line 4: " + kNoCurrentBox + "\n" +
                "line 5: " + kNoCurrentBox + "\n"},
        Reading{"BoxOfTakenNameOrSizeFails",
                ":box a hosttest 20 10\n:box a hosttest 20 10\nlist 1\n"
                ":box b hosttest 20000 10\nlist 2\n",
                4,
                {},
                "line 2: a box named a exists already\n"
                "line 3: " + kNoCurrentBox + "\n" +
                "line 4: :box width 20000 refused: out of range; :box takes a width and a "
                "height above 0, up to 16384 pixels\n" +
                "line 5: " + kNoCurrentBox + "\n"},
        Reading{"NoCurrentBox", ":snapshot x.png\n:free\n:key 1\nlist 1\n", 4, {},
                "line 1: " + kNoCurrentBox + "\nline 2: " + kNoCurrentBox + "\nline 3: " +
                    kNoCurrentBox + "\nline 4: " + kNoCurrentBox + "\n"},
        Reading{"UnknownAttributeAtCreation", ":box a hosttest 20 10 @nosuchattr 5\nlist 1\n", 1,
                {"a 2 list 0", "a 0 list 1"},
                "line 1: hosttest: error: no attribute named \"nosuchattr\"\n"},
        Reading{"BoxSizesPastTheHostsIntegers",
                ":box a hosttest 9223372036854775808 10\n:box a hosttest 10 \"10\"\n", 2, {},
                "line 1: :box width 9223372036854775808 refused: out of range; :box takes a width "
                "and a height above 0, up to 16384 pixels\n"
                "line 2: :box height \"10\" refused: a quoted word, not a number (a number is "
                "written unquoted); :box takes a width and a height above 0, up to 16384 pixels\n"},
        Reading{"GivenBytesEscaped",
                ":box \x1B hosttest 20 10\n:box \x1B hosttest 20 10\n:box b no\xC3\x28 10 10\n"
                ":box c hosttest 20 10 @no\x7F" "attr 5\n",
                3,
                {},
                "line 2: a box named \\x1B exists already\n"
                "line 3: error: no class named \"no\\xC3(\"\n"
                "line 3: cannot make box b of class no\\xC3(\n"
                "line 4: hosttest: error: no attribute named \"no\\x7Fattr\"\n"},
        // A box's name in its outlet lines as the host's texts show it, quoted so that the
        // line reads back.
        Reading{"BoxNamesEscapedInOutletLines",
                ":box \x1B[2J\xE9 hosttest 20 10\nlist 1\n:box \x1B[2J\xE9 hosttest 20 10\n", 1,
                {"\"\\x1B[2J\\xE9\" 2 list 0", "\"\\x1B[2J\\xE9\" 0 list 1"},
                "line 3: a box named \\x1B[2J\\xE9 exists already\n"},
        // A :box line that fails leaves no current box, one whose words cannot be read
        // too (byte 00 in a name, raw or written \x00; an unbalanced quote).
        Reading{"UnreadBoxLinesLeaveNoCurrentBox",
                ":box a hosttest 20 10\n:box \"a\\x00b\" hosttest 20 10\nlist 1\n:to a\n" +
                    std::string(":box b") + '\0' + " hosttest 20 10\n" +
                    "list 2\n:to a\n:box \"c hosttest 20 10\nlist 3\n:to a\nlist 4\n",
                6,
                {"a 2 list 0", "a 0 list 4"},
                "line 2: \\x00 inside quotes refused: a word cannot hold byte 00\n"
                "line 3: " + kNoCurrentBox + "\n" +
                "line 5: byte 00 (NUL) at byte 7 of the line refused: a word cannot hold byte 00\n"
                "line 6: " + kNoCurrentBox + "\n" +
                "line 8: unbalanced quote\n"
                "line 9: " + kNoCurrentBox + "\n"},
        // A backslash kept before x00 is no byte 00: the words are read as written.
        Reading{"BackslashBeforeX00", ":box a hosttest 20 10\nlist \"a\\\\x00\" b\\x00\n", 0,
                {"a 2 list 0", "a 0 list \"a\\\\x00\" bx00"}, ""},
        // Names that differ by a character that shows nothing print otherwise, and the
        // name as printed chooses its box.
        Reading{"NamesThatDifferByWhatShowsNothing",
                ":box z hosttest 20 10\n:box z\xE2\x80\x8B hosttest 20 10\n:to z\nlist 1\n"
                ":to \"z\\xE2\\x80\\x8B\"\nlist 2\n:box z\xE2\x80\x8B hosttest 20 10\n",
                1,
                {"z 2 list 0", "z 0 list 1", "\"z\\xE2\\x80\\x8B\" 2 list 0",
                 "\"z\\xE2\\x80\\x8B\" 0 list 2"},
                "line 7: a box named z\\xE2\\x80\\x8B exists already\n"},
        Reading{"QuotedPaths",
                ":box a hosttest 20 10\n:snapshot \"<dir>/with space.png\"\n"
                ":open \"<dir>/in put.txt\"\n:save \"<dir>/out put.txt\"\n:search \"<dir>\"\n",
                0, {}, ""}));

// What the quoted paths above reached: the file, the dialogs' answers, the search path.
TEST_F(ScriptReadings, QuotedPathsReachTheirFiles)
{
    // The same script as the QuotedPaths case, which only shows that no line was refused. The rest
    // of this test depends on its effects, so a bad line ends it here and prints the messages.
    ASSERT_EQ(run(with_dir(":box a hosttest 20 10\n:snapshot \"<dir>/with space.png\"\n"
                           ":open \"<dir>/in put.txt\"\n:save \"<dir>/out put.txt\"\n"
                           ":search \"<dir>\"\n")),
              0)
        << err.str();
    // SetUp does not write this file, so its presence shows that :snapshot took the whole quoted
    // path.
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "with space.png"));
    char chosen[HOST_FILENAME_CHARS] = "";
    char full[HOST_PATH_CHARS] = "";
    short path = 0;
    fourcc type = 0;
    // A return of 0 means that a file was chosen. The answer that :open gave comes back in two
    // parts, the bare file name in chosen and its folder as a number in path.
    ASSERT_EQ(open_dialog(chosen, &path, &type, nullptr, 0), 0);
    EXPECT_STREQ(chosen, "in put.txt");
    // Writes over chosen and path, so the check of the open dialog's answer has to come before it.
    ASSERT_EQ(saveas_dialog(chosen, &path, nullptr), 0);
    // Joins folder number and name into a full path. SetUp makes no "out put.txt"; the name is one
    // to save to, not a file that has to exist.
    ASSERT_EQ(path_topotentialname(path, chosen, full, 0), 0);
    EXPECT_EQ(std::string(full), (dir / "out put.txt").string());
    // A bare name with no folder. It is found through the folder that :search added, and the path
    // number that comes back must lead to the env.txt written by SetUp.
    char name[HOST_FILENAME_CHARS] = "env.txt";
    ASSERT_EQ(locatefile_extended(name, &path, &type, nullptr, 0), 0);
    ASSERT_EQ(path_topathname(path, name, full), 0);
    EXPECT_EQ(std::string(full), (dir / "env.txt").string());
}

// A quoted attribute value reaches the box as one word.
TEST_F(Script, QuotedAttributeValueStaysOneWord)
{
    ASSERT_EQ(run(":box a hosttest 40 30 @mode \"very fancy\" @count 3\n"), 0) << err.str();
    // The cast holds only because the script made box a of class hosttest, whose structure is
    // TestBox. The null check after it must stay an ASSERT, as the next lines read through the
    // pointer.
    const auto* box = reinterpret_cast<const TestBox*>(host::find_box("a"));
    ASSERT_NE(box, nullptr);
    EXPECT_STREQ(box->mode->name, "very fancy");
    EXPECT_EQ(box->count, 3);
}

// Lines count from 1, and a message sent with no box makes its line bad without ending the run.
TEST_F(Script, NoBoxYet)
{
    EXPECT_EQ(run("list 1\n"), 1);
    EXPECT_EQ(err.str(), "line 1: " + kNoCurrentBox + "\n");
}

// Runs the program on the test bundle, without a shell.
struct Outcome
{
    // Stays -1 for a child that did not exit by itself, such as one ended by a signal. No test
    // expects that value.
    int status = -1;
    // The whole text of standard output, read back from a file after the child has ended; err
    // below is the same for standard error.
    std::string out;
    std::string err;
};

// In `folder` when one is given, else in the test's working folder.
Outcome run_program(const std::vector<std::string>& args, const std::string& input,
                    const std::string& folder = {})
{
    // Named after the test process and removed before returning, so calls that follow one another
    // can use the same name. Two calls at once in one process would share these files.
    const auto dir =
        std::filesystem::temp_directory_path() / ("host_program_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Input and output go through files rather than pipes. The parent can then simply wait, while
    // a child writing more than a pipe holds would block with nobody reading. The stream is closed
    // at the end of this statement, so the text is on file before the fork.
    std::ofstream(dir / "in.txt") << input;
    const pid_t pid = fork();
    if (pid == 0)
    {
        // The child opens its three files and puts them in place of descriptors 0, 1 and 2, which
        // execv keeps. This comes before the chdir, so a change of working folder has no effect on
        // where they lead.
        const int in = open((dir / "in.txt").c_str(), O_RDONLY);
        const int out = open((dir / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open((dir / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (!folder.empty() && chdir(folder.c_str()) != 0)
        {
            // _exit, not exit: the child is a copy of the test process and must not run its exit
            // handlers or flush its copied buffers. 126 here and 127 below are statuses that no
            // test expects.
            _exit(126);
        }
        // A program that never ends fails the test instead of holding it.
        alarm(120);
        // execv takes pointers to writable characters, and argv only points into program and
        // copies, so both must live until the call.
        std::vector<char*> argv;
        std::string program = HOST_PROGRAM;
        argv.push_back(program.data());
        // The arguments come in as const, hence the copy. Pointers are taken once the vector is
        // complete; adding to it afterwards could move the strings and leave argv pointing at old
        // memory.
        std::vector<std::string> copies = args;
        for (auto& a : copies)
        {
            argv.push_back(a.data());
        }
        // execv finds the end of the list by this null pointer.
        argv.push_back(nullptr);
        // Does not search PATH. A relative program path would be looked up from the folder changed
        // to above, so HOST_PROGRAM has to be absolute for the calls that give a folder.
        execv(program.c_str(), argv.data());
        // Reached only when execv fails, since on success the new program replaces this code.
        _exit(127);
    }
    Outcome o;
    int status = 0;
    // Waits for the child to end, so its output files are complete before they are read.
    waitpid(pid, &status, 0);
    // The alarm set in the child stays in force across execv. A program that hangs is therefore
    // ended by a signal after 120 seconds and gives -1 here.
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Reads a file line by line and puts a newline after each, so a last line without one gains
    // it. A file that cannot be opened gives an empty text.
    auto slurp = [](const std::filesystem::path& p)
    {
        std::ifstream in(p);
        std::string text;
        std::string line;
        while (std::getline(in, line))
        {
            text += line + "\n";
        }
        return text;
    };
    o.out = slurp(dir / "out.txt");
    o.err = slurp(dir / "err.txt");
    std::filesystem::remove_all(dir);
    return o;
}

TEST(Program, LoadsABundleRunsAScriptAndPrintsOutlets)
{
    const Outcome o = run_program({TEST_BUNDLE, "-"}, ":box e echo 20 20\n"
                                                      "list 0.1 0.2 0.3\n"
                                                      "later 20\n"
                                                      "bogus line here\n"
                                                      "shout\n"
                                                      ":wait 100\n"
                                                      ":nonsense\n");
    EXPECT_EQ(o.status, 1);
    EXPECT_THAT(lines_of(o.out), ElementsAre("e 0 list 0.1 0.2 0.3", "e 0 clock done"));
    EXPECT_THAT(o.err, HasSubstr("echo loaded\n"));
    EXPECT_THAT(o.err, HasSubstr("line 4: echo: error: doesn't understand \"bogus\"\n"));
    EXPECT_THAT(o.err, HasSubstr("echo: shout\n"));
    EXPECT_THAT(o.err, HasSubstr("line 7: unknown command :nonsense\n"));
}

// The script never frees its box, so the program does it on the way out. Both messages go to
// standard error, so their positions in that one text give the order in which they happened.
TEST(Program, FreesTheBoxesBeforeItsQuitTasksRun)
{
    const Outcome o = run_program({TEST_BUNDLE, "-"}, ":box e echo 20 20\n");
    EXPECT_EQ(o.status, 0);
    const auto freed = o.err.find("echo: freed\n");
    const auto quit = o.err.find("echo quit\n");
    ASSERT_NE(freed, std::string::npos) << o.err;
    ASSERT_NE(quit, std::string::npos) << o.err;
    EXPECT_LT(freed, quit);
}

// Scripts that once crashed or hung the program (tests/host/faults); under the
// sanitizer builds the program runs with the sanitizers too.
struct FaultScript
{
    // The bare name of a script in the HOST_FAULTS folder; the test puts the folder in front.
    const char* file;
    int status;
    std::vector<std::string> out; // every line of standard output
    const char* err;              // a part of standard error
};

void PrintTo(const FaultScript& c, std::ostream* os)
{
    *os << c.file;
}

class ProgramFaults : public ::testing::TestWithParam<FaultScript>
{
};

// The script is read from its file, so standard input is left empty. A child ended by a signal
// gives status -1 and fails the first check, which then prints its standard error.
TEST_P(ProgramFaults, RunToTheEnd)
{
    const FaultScript& c = GetParam();
    const Outcome o = run_program({TEST_BUNDLE, std::string(HOST_FAULTS) + "/" + c.file}, "");
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_EQ(lines_of(o.out), c.out);
    EXPECT_THAT(o.err, HasSubstr(c.err));
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ProgramFaults,
    ::testing::Values(
        FaultScript{"host-snapshot-non-ui-box.txt", 1, {},
                    "line 2: the box's class is not a UI class\n"},
        FaultScript{"host-resize-non-ui-box.txt", 1, {},
                    "line 2: the box's class is not a UI class\n"},
        // The clock is never due: the program ends without it.
        FaultScript{"host-clock-far-future.txt", 0, {}, "echo: freed\n"},
        FaultScript{"host-long-from-huge-float.txt", 0, {}, "echo: freed\n"},
        FaultScript{"host-word-with-control-space.txt",
                    0,
                    {"e 0 list \"a\\rb\" \"c\\vd\" \"x\\fy\""},
                    "echo: freed\n"}));

// The main thread frees a box while a clock of another box sends into it on the
// scheduler thread, 1500 times around the clock's instant.
TEST(Program, FreesBoxesWhileTheSchedulerDeliversIntoThem)
{
    // Whether the clock's message or the free comes first differs from round to round, so the
    // number of output lines is not fixed. The test asks that the program end with 0 and that
    // whatever was printed be whole and right.
    const Outcome o = run_program(
        {TEST_BUNDLE, std::string(HOST_FAULTS) + "/host-free-box-during-clock.txt"}, "");
    EXPECT_EQ(o.status, 0) << o.err;
    // Passes with no lines at all, which is allowed: the box may have been freed first each time.
    for (const std::string& line : lines_of(o.out))
    {
        EXPECT_EQ(line, "a 0 clock done");
    }
    // A refused line starts its message with "line " and its number, so that text must not appear
    // anywhere in standard error.
    EXPECT_THAT(o.err, ::testing::Not(HasSubstr("line ")));
}

struct Refused
{
    // What follows the program's name on the command line. It must hold at least one argument, as
    // the test reads the first for its trace.
    std::vector<std::string> args;
    std::string err; // a part of standard error
};

// What cannot be read or run exits with 2 and says why.
TEST(Program, RefusesWhatItCannotLoad)
{
    // The temporary folder serves as a path that exists but is no script file.
    const std::string folder = std::filesystem::temp_directory_path().string();
    // Where the reason comes from the system's loader, the expected text stops after the path and
    // colon. The case with "--search x" shows that x is taken as the option's value and not as the
    // bundle.
    const Refused cases[] = {
        {{"/nonexistent-folder/bundle.so"}, "/nonexistent-folder/bundle.so: "},
        {{"--search"}, "morvane-host: --search needs a value\n"},
        {{"--search", "x"}, "morvane-host: no BUNDLE given\nusage: morvane-host"},
        {{"--frobnicate", TEST_BUNDLE}, "morvane-host: unknown option --frobnicate\n"},
        {{TEST_BUNDLE, "a", "b"}, "morvane-host: more than BUNDLE and SCRIPT given\n"},
        {{TEST_BUNDLE, folder}, "morvane-host: cannot read " + folder + ": it is a folder\n"},
        {{TEST_BUNDLE, "/nonexistent-folder/script.txt"},
         "morvane-host: cannot read /nonexistent-folder/script.txt: No such file or directory\n"},
        // What it was given, shown as every console text shows it.
        {{"--\x1B[2J"}, "morvane-host: unknown option --\\x1B[2J\n"},
        {{TEST_BUNDLE, "/nonexistent-folder/\x1B\xE9.txt"},
         "morvane-host: cannot read /nonexistent-folder/\\x1B\\xE9.txt: No such file or "
         "directory\n"},
        {{"/nonexistent-folder/\x1B.so"}, "morvane-host: /nonexistent-folder/\\x1B.so: "},
        // Opens, then fails on reading (the program's own memory from address 0 on).
        {{TEST_BUNDLE, "/proc/self/mem"}, "morvane-host: cannot read /proc/self/mem to its end\n"},
    };
    for (const Refused& c : cases)
    {
        // Names the failing case by its first argument, escaped, because some arguments hold an
        // ESC that would act on the terminal.
        SCOPED_TRACE(host::console_text(c.args.front()));
        const Outcome o = run_program(c.args, "");
        EXPECT_EQ(o.status, 2);
        EXPECT_THAT(o.err, HasSubstr(c.err));
        // Standard output stays empty: the refusal, and the usage text where there is one, go to
        // standard error only.
        EXPECT_EQ(o.out, "");
    }
}

// A bundle named without a folder is a file of the working folder, as every
// path the program opens; the loader's own search for libraries plays no part.
TEST(Program, ABundleNamedWithoutAFolderIsAFileOfTheWorkingFolder)
{
    const std::filesystem::path bundle = TEST_BUNDLE;
    struct Named
    {
        std::string name;
        int status;
        std::string err; // a part of standard error
        std::vector<std::string> out;
    };
    // The first case names the bundle by its file name alone and must load it. The second names a
    // library that the system's loader would find by its own search; the "./" in the expected
    // message shows that the name was tied to the working folder instead.
    const Named cases[] = {
        {bundle.filename().string(), 0, "", {"e 0 list 1"}},
        // A library the loader finds, which is not in the working folder.
        {"libc.so.6", 2, "morvane-host: ./libc.so.6: cannot open shared object file", {}},
    };
    for (const Named& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Runs in the folder that holds the bundle, so the bare file name leads to it.
        const Outcome o =
            run_program({c.name, "-"}, ":box e echo 20 20\nlist 1\n", bundle.parent_path().string());
        EXPECT_EQ(o.status, c.status);
        EXPECT_THAT(o.err, HasSubstr(c.err));
        EXPECT_EQ(lines_of(o.out), c.out);
    }
}

TEST(Program, HelpSaysBothFormsTheDefaultJobTheLanguageAndTheExitStatus)
{
    // Needs no bundle, prints to standard output and counts as success.
    const Outcome o = run_program({"--help"}, "");
    EXPECT_EQ(o.status, 0);
    // Each part is searched for by itself, so their order is not checked. Two of them hold line
    // breaks, though, so wrapping the help text differently can fail the test.
    for (const char* part :
         {"usage: morvane-host [--search FOLDER]... [--open PATH] [--save PATH] BUNDLE [SCRIPT|-]\n"
          "       morvane-host\n",
          "default job", "morvane-main.png", "host/README.md", "docs/box.md", "Exit status: 0",
          "1 when\na line was bad", "no memory to go on", "2 when the arguments are wrong",
          "the default job finds no bundle, cannot load it or cannot make its box"})
    {
        EXPECT_THAT(o.out, HasSubstr(part));
    }
}

// A box's error alone makes its line bad.
TEST(Program, ABoxErrorMakesTheLineBad)
{
    // Nothing but the box's own complaint is wrong in this script, so status 1 can come from that
    // alone; in the first Program test an unknown command is there too. The "list 1" after it must
    // still reach the box.
    const Outcome o = run_program({TEST_BUNDLE, "-"}, ":box e echo 20 20\nbogus\nlist 1\n");
    EXPECT_EQ(o.status, 1);
    EXPECT_THAT(o.err, HasSubstr("line 2: echo: error: doesn't understand \"bogus\"\n"));
    EXPECT_THAT(lines_of(o.out), ElementsAre("e 0 list 1"));
}

} // namespace
