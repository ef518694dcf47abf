#include "host/program/script.h"
#include "host/testing.h"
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

class Script : public ::testing::Test
{
protected:
    void SetUp() override { test_box_setup(); }
    int run(const std::string& script)
    {
        host::ScriptRunner runner(out, err);
        std::istringstream in(script);
        return runner.run(in);
    }
    host::testing::TestHost h;
    std::ostringstream out;
    std::ostringstream err;
};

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
    const char* line;
    const char* error;
};

void PrintTo(const BadLine& c, std::ostream* os)
{
    *os << '"' << c.line << '"';
}

class ScriptBadLines : public Script, public ::testing::WithParamInterface<BadLine>
{
};

TEST_P(ScriptBadLines, ReportLineNumberAndGoOn)
{
    EXPECT_EQ(run(std::string(":box a hosttest 40 30\n") + GetParam().line + "\nlist 7\n"), 1);
    EXPECT_EQ(err.str(), std::string("line 2: ") + GetParam().error + "\n");
    EXPECT_THAT(lines_of(out.str()), ElementsAre("a 2 list 0", "a 0 list 7"));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ScriptBadLines,
    ::testing::Values(
        BadLine{":wait soon", "usage: :wait MILLISECONDS"},
        BadLine{":wait -5", "usage: :wait MILLISECONDS"},
        BadLine{":box b nosuch 10 10", "cannot make box b of class nosuch"},
        BadLine{":box a hosttest 10 10", "a box named a exists already"},
        BadLine{":box b hosttest 0 10",
                "usage: :box NAME CLASS WIDTH HEIGHT [ARGUMENTS] [@ATTRIBUTE VALUES]..."},
        BadLine{":inlet 5 list 1", "usage: :inlet NUMBER MESSAGE (an inlet of the current box)"},
        BadLine{":mousedown 1", "usage: :mousedown X Y [MODIFIERS]"},
        BadLine{":mousedown 1 2 0", "the box has no mousedown method"},
        BadLine{":key 99999999999999999999", "usage: :key CODE [MODIFIERS] [CHARACTER]"},
        BadLine{":fly", "unknown command :fly"}, BadLine{":", "empty command"},
        BadLine{"\"unterminated", "unbalanced quote"},
        BadLine{":snapshot /nonexistent-folder/x.png", "cannot open /nonexistent-folder/x.png"}));

TEST_F(Script, NoBoxYet)
{
    EXPECT_EQ(run("list 1\n"), 1);
    EXPECT_EQ(err.str(), "line 1: no box to send to: make one with :box\n");
}

// Runs the program on the test bundle, without a shell.
struct Outcome
{
    int status = -1;
    std::string out;
    std::string err;
};

Outcome run_program(const std::vector<std::string>& args, const std::string& input)
{
    const auto dir =
        std::filesystem::temp_directory_path() / ("host_program_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "in.txt") << input;
    const pid_t pid = fork();
    if (pid == 0)
    {
        const int in = open((dir / "in.txt").c_str(), O_RDONLY);
        const int out = open((dir / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open((dir / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // A program that never ends fails the test instead of holding it.
        alarm(120);
        std::vector<char*> argv;
        std::string program = HOST_PROGRAM;
        argv.push_back(program.data());
        std::vector<std::string> copies = args;
        for (auto& a : copies)
        {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    Outcome o;
    int status = 0;
    waitpid(pid, &status, 0);
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
    EXPECT_THAT(o.err, HasSubstr("echo: error: doesn't understand \"bogus\"\n"));
    EXPECT_THAT(o.err, HasSubstr("echo: shout\n"));
    EXPECT_THAT(o.err, HasSubstr("line 7: unknown command :nonsense\n"));
}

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
    const Outcome o = run_program(
        {TEST_BUNDLE, std::string(HOST_FAULTS) + "/host-free-box-during-clock.txt"}, "");
    EXPECT_EQ(o.status, 0) << o.err;
    for (const std::string& line : lines_of(o.out))
    {
        EXPECT_EQ(line, "a 0 clock done");
    }
    EXPECT_THAT(o.err, ::testing::Not(HasSubstr("line ")));
}

TEST(Program, RefusesWhatItCannotLoad)
{
    EXPECT_EQ(run_program({"/nonexistent-folder/bundle.so"}, "").status, 2);
    EXPECT_EQ(run_program({"--search"}, "").status, 2);
}

} // namespace
