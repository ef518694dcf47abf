// Under ThreadSanitizer, with the options the tests run with: JUCE's shutdown
// after its timer thread ran reports nothing, and a race in the project's code
// is reported, through a MessageManagerLock or on an event a thread waited on.
#include "testing/paths/TestPaths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{

struct Outcome
{
    int status = -1; // the exit status; -1 when it did not exit
    std::string err;
};

// Runs the probe's case with this process's environment (its TSAN_OPTIONS among
// it); a probe that does not end within a bound far past its run is killed.
Outcome runProbe(const std::string& which)
{
    const auto errPath = std::filesystem::temp_directory_path() /
                         ("juce_race_probe_" + std::to_string(::getpid()) + "_" + which + ".txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::string program = JUCE_RACE_PROBE;
    std::string argument = which;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    Outcome outcome;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0)
    {
        posix_spawn_file_actions_destroy(&actions);
        outcome.err = "could not start " + program;
        return outcome;
    }
    posix_spawn_file_actions_destroy(&actions);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() >= limit)
        {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(errPath);
    std::ostringstream text;
    text << in.rdbuf();
    outcome.err = text.str();
    std::filesystem::remove(errPath);
    return outcome;
}

struct ProbeCase
{
    const char* which;
    bool reported;
    const char* function; // the probe's function the report names
};

void PrintTo(const ProbeCase& c, std::ostream* os)
{
    *os << c.which;
}

class JuceUnderThreadSanitizer : public ::testing::TestWithParam<ProbeCase>
{
};

TEST_P(JuceUnderThreadSanitizer, ReportsTheProjectsRacesAndNoneOfJuces)
{
#if !defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the ThreadSanitizer build's";
#endif
    const ProbeCase& c = GetParam();
    const Outcome o = runProbe(c.which);
    const bool reported = o.err.find("WARNING: ThreadSanitizer") != std::string::npos;
    EXPECT_EQ(reported, c.reported) << o.err;
    if (c.reported)
    {
        EXPECT_NE(o.err.find("data race"), std::string::npos) << o.err;
        EXPECT_NE(o.err.find(c.function), std::string::npos) << o.err;
        // ThreadSanitizer's exit status for a run with reports.
        EXPECT_EQ(o.status, 66) << o.err;
    }
    else
    {
        EXPECT_EQ(o.status, 0) << o.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Probes, JuceUnderThreadSanitizer,
    ::testing::Values(ProbeCase{"life", false, ""},
                      ProbeCase{"lock", true, "raceUnderAMessageManagerLock"},
                      ProbeCase{"event", true, "raceOnAnEventWaitedOn"}),
    [](const ::testing::TestParamInfo<ProbeCase>& probe) { return std::string(probe.param.which); });

} // namespace
