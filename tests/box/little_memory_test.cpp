// The program making a box, sending it a list, drawing and saving its picture under
// limits of its address space, from where it barely loads to where it runs whole.
#include "testing/paths/TestPaths.h"
#include "tests/box/host_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace boxtest
{
namespace
{

constexpr unsigned long long KB = 1024;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif

// Lines that are a text of the program or of the box, never one of the C++ runtime
// ("terminate called ...") or of a crash.
bool said_in_words(const std::string& line)
{
    for (const char* start : {"line ", "morvane-host: ", "morvane, version", "morvane: ", "error: "})
        if (line.rfind(start, 0) == 0)
            return true;
    return false;
}

struct LimitedRun
{
    unsigned long long limit = 0;
    ProgramResult result;
    std::string err;

    bool ran() const { return result.status == 0 && result.signal == 0; }
    bool said(const std::string& text) const { return err.find(text) != std::string::npos; }
};

class LittleMemory : public ::testing::Test
{
protected:
    ScratchFolder folder{"little-memory"};

    void SetUp() override
    {
        std::FILE* f = std::fopen(folder.file("script.txt").c_str(), "w");
        ASSERT_NE(f, nullptr);
        // No wait: the forced redraw runs in the main loop after its line.
        std::fputs(":box a morvane 640 360\n"
                   "list 0.5 0.1\n"
                   "forceredraw\n"
                   ":snapshot a.png\n",
                   f);
        std::fclose(f);
    }

    LimitedRun run(unsigned long long limit)
    {
        LimitedRun r;
        r.limit = limit;
        const std::string err = folder.file("err.txt");
        r.result = run_program(HOST_PROGRAM, {MORVANE_BUNDLE, "script.txt"}, err, folder.path(), {},
                               600, limit);
        r.err = slurp(err);
        return r;
    }
};

// Every run ends by itself, and either makes the box and runs the script, or says in
// words what it could not do: a box refused says so, and so does a picture not drawn or
// a program that cannot go on.
TEST_F(LittleMemory, ABoxIsMadeOrRefusedInWordsAtEveryLimit)
{
    if (Sanitized)
        GTEST_SKIP() << "a sanitizer reserves more address space than the limits here leave";
    // The least limit that runs the script whole, within 64 kB.
    unsigned long long low = 8 * KB * KB;
    unsigned long long high = 4 * KB * KB * KB;
    ASSERT_TRUE(run(high).ran()) << run(high).err;
    ASSERT_FALSE(run(low).ran());
    while (high - low > 64 * KB)
    {
        const unsigned long long middle = (low + high) / 2 / KB * KB;
        (run(middle).ran() ? high : low) = middle;
    }
    // From half of it (where the program barely loads) to past it, in steps of 128 kB,
    // or in some 200 steps where the program needs more than its 50 MB of today: the runs
    // are as many whatever it needs, each bounded.
    int made = 0, refused = 0, undrawn = 0;
    const unsigned long long first = high / 2 / KB * KB;
    const unsigned long long last = high + 512 * KB;
    const unsigned long long step = std::max(128 * KB, (last - first) / 200 / KB * KB);
    for (unsigned long long limit = first; limit <= last; limit += step)
    {
        const LimitedRun r = run(limit);
        SCOPED_TRACE("limit " + std::to_string(limit / KB) + " kB (the script runs whole from " +
                     std::to_string(high / KB) + " kB):\n" + r.err);
        EXPECT_EQ(r.result.signal, 0);
        if (r.result.status < 0)
        {
            ADD_FAILURE() << (r.result.signal != 0 ? "ended by a signal" : "still running after 600 s");
            continue;
        }
        for (const std::string& line : lines_of(r.err))
            EXPECT_TRUE(said_in_words(line)) << line;
        if (r.result.status == 2)
        {
            // Too little to load the bundle: said, and nothing run.
            EXPECT_TRUE(r.said("morvane-host: ")) << "nothing said";
            continue;
        }
        if (r.said("morvane-host: out of memory"))
        {
            // Too little for the program to go on at all: said, and it ends at once.
            EXPECT_EQ(r.result.status, 1);
            continue;
        }
        if (r.said("line 1: cannot make box a of class morvane"))
        {
            ++refused;
            EXPECT_TRUE(r.said("out of memory"));
            EXPECT_EQ(r.result.status, 1);
            continue;
        }
        ++made;
        undrawn += r.said("picture not drawn: out of memory") ? 1 : 0;
        // Made: whatever else it could not do, the list went through it or was refused.
        EXPECT_TRUE(r.ran() || r.said("line ")) << r.err;
        if (r.ran())
        {
            EXPECT_NE(r.result.out.find("a 0 list"), std::string::npos) << r.result.out;
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(made, 0);
    EXPECT_GT(undrawn, 0);
}

} // namespace
} // namespace boxtest
