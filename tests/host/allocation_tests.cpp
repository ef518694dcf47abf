// The host where the system gives no memory: each allocation of a paint or of a script's
// run fails in turn, as the system would fail it, and what could not be done is said in
// words, never thrown back to the box that draws or to the program that runs the script.
#include "host/program/script.h"
#include "host/testing.h"
#include "testing/allocation/allocation_counter.h"
#include "tests/host/test_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// The console's error lines, taken.
std::vector<std::string> errors()
{
    std::vector<std::string> lines;
    for (const host::ConsoleLine& line : host::take_console())
        if (line.error)
            lines.push_back(line.format());
    return lines;
}

// A paint whose drawing (the view's pixels, a path, a stroke) the system gives no memory
// for leaves the view blank and says so; the next paint draws the box whole. No drawing
// call throws back to the box that draws.
TEST(HostAllocation, APaintTheSystemFailsLeavesTheViewBlankInWords)
{
    test_box_setup();
    host::testing::TestHost h;
    object* box = h.create("hosttest", 40, 30);
    ASSERT_NE(box, nullptr);
    jgraphics* g = patcherview_get_jgraphics(host::box_view(box));
    ASSERT_NE(g, nullptr);
    auto draw = [g]
    {
        jgraphics_move_to(g, 2, 2);
        jgraphics_line_to(g, 30, 20);
        jgraphics_line_to(g, 5, 25);
        jgraphics_fill(g);
        jgraphics_rectangle(g, 1, 1, 20, 10);
        jgraphics_stroke(g);
        jgraphics_move_to(g, 3, 20);
        jgraphics_show_text(g, "box");
        jgraphics_new_path(g);
    };
    host::paint(box);
    std::size_t calls = 0;
    {
        allocation::FailOne none(0);
        draw();
        calls = none.asked();
    }
    for (std::size_t n = 1; n <= calls; ++n)
    {
        allocation::FailOne one(n);
        EXPECT_NO_THROW(draw()) << "allocation " << n << " of " << calls;
    }
    host::take_console();
    auto framed = [](const host::Canvas& c) {
        return c.width == 40 && c.height == 30 && !c.pixels.empty() &&
               c.pixels.front() == 0xFF808080u;
    };
    std::size_t total = 0;
    {
        allocation::FailOne none(0);
        ASSERT_TRUE(framed(host::paint(box)));
        total = none.asked();
    }
    ASSERT_GT(total, 2u);
    for (std::size_t n = 1; n <= total; ++n)
    {
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(total));
        bool failed = false;
        bool drawn = false;
        {
            allocation::FailOne one(n);
            drawn = framed(host::paint(box));
            failed = one.failed();
        }
        const std::vector<std::string> said = errors();
        EXPECT_TRUE(failed);
        EXPECT_FALSE(drawn);
        EXPECT_EQ(host::paint(box).width, 40) << "painted again with the memory back";
        EXPECT_TRUE(framed(host::paint(box)));
        EXPECT_EQ(said,
                  std::vector<std::string>{"error: a view of box box not painted: out of memory"});
    }
}

// A script line the system gives no memory for (to hold, to read as words, to run, to
// write the picture it asks for) is bad, said on its own line, and the run goes on with
// the next; a picture not written says so in one wording.
TEST(HostAllocation, AScriptLineTheSystemFailsIsBadAndTheRunGoesOn)
{
    test_box_setup();
    host::testing::TestHost h;
    const std::string picture = (std::filesystem::temp_directory_path() /
                                 ("host_allocation_" + std::to_string(::getpid()) + ".png"))
                                    .string();
    struct Row
    {
        const char* name;
        std::string script;
        const char* last; // how the last line's report starts
    };
    const Row rows[] = {
        {"a long line", "# one\n# " + std::string(300, 'x') + "\n:to nobody\n", "line 3: "},
        {"a picture", ":to a\n:snapshot \"" + picture + "\"\n:to nobody\n", "line 3: "},
    };
    // The box the picture is of, made before: a class's making is its own (the morvane
    // box's, refused in words, is tested with it).
    ASSERT_NE(h.create("hosttest", 40, 30, {}, "a"), nullptr);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Room the reports are written in, given before the allocations fail.
        std::ostringstream out(std::string(65536, ' '));
        std::ostringstream err(std::string(65536, ' '));
        auto said = [&err] { return err.str().substr(0, static_cast<std::size_t>(err.tellp())); };
        std::size_t total = 0;
        {
            host::ScriptRunner runner(out, err);
            std::istringstream in(row.script);
            allocation::FailOne none(0);
            runner.run(in);
            total = none.asked();
        }
        host::take_console();
        ASSERT_NE(said().find(row.last), std::string::npos) << said();
        for (std::size_t n = 1; n <= total; ++n)
        {
            SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(total));
            err.seekp(0);
            std::istringstream in(row.script);
            {
                host::ScriptRunner runner(out, err);
                allocation::FailOne one(n);
                runner.run(in);
            }
            host::take_console();
            const std::string text = said();
            EXPECT_NE(text.find(row.last), std::string::npos) << text;
            // The picture's refusal, where there is one, in the writer's one wording.
            EXPECT_EQ(text.find("empty canvas"), std::string::npos) << text;
            EXPECT_EQ(text.find("cannot open"), std::string::npos) << text;
            const std::size_t cannot = text.find("cannot write ");
            if (cannot != std::string::npos)
            {
                EXPECT_EQ(text.substr(cannot, text.find('\n', cannot) - cannot),
                          "cannot write " + picture + ": out of memory");
            }
        }
        std::remove(picture.c_str());
    }
}

} // namespace
