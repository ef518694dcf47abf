// Lists of one length allocate nothing, in the box and in the host's outlets; a
// value is checked without building its filterbank.
// This program's operator new is replaced to count (morvane_allocation_counter).
#include "box/box_morvane.h"
#include "host/runtime.h"
#include "testing/allocation/allocation_counter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

namespace
{

TEST(BoxAllocation, ListsOfOneLengthAllocateNothing)
{
    host::start(host::Mode::Deterministic);
    host::run_setup_once(morvane_class_setup);
    auto* x = static_cast<MorvaneSt*>(newinstance(gensym("morvane"), 0, nullptr));
    ASSERT_NE(x, nullptr);
    // Receivers that keep nothing, so that only the road itself is counted.
    double last = 0.0;
    for (long outlet : {0L, 1L})
        host::connect_outlet(reinterpret_cast<object*>(x), outlet,
                             [&last](symbol*, long argc, atom* argv)
                             {
                                 if (argc > 0)
                                     last = atom_getfloat(argv);
                             });
    atom list[8];
    auto fill = [&list](int n)
    {
        for (int i = 0; i < 8; ++i)
            atom_setfloat(list + i, std::sin(0.05 * (n + 3 * i)));
    };
    fill(0);
    morvane_listMethod(x, nullptr, 8, list);
    for (int n = 1; n < 400; ++n) // the history fills up
    {
        fill(n);
        morvane_listMethod(x, nullptr, 8, list);
    }
    {
        allocation::Scope scope;
        for (int n = 400; n < 600; ++n)
        {
            fill(n);
            morvane_listMethod(x, nullptr, 8, list);
        }
        EXPECT_EQ(scope.counts().allocations, 0u);
    }
    EXPECT_TRUE(std::isfinite(last));
    object_free(x);
    host::stop();
}

// With a panel: the copy of the tracks a frame is painted from, taken under
// the data lock, reuses its storage once the history is full.
TEST(BoxAllocation, TheCopyOfTheTracksForAFrameAllocatesNothing)
{
    host::start(host::Mode::Deterministic);
    host::run_setup_once(morvane_class_setup);
    morvane_set_panel_factory(morvane_default_panel_factory());
    auto* x = static_cast<MorvaneSt*>(newinstance(gensym("morvane"), 0, nullptr));
    ASSERT_NE(x, nullptr);
    if (x->vh.panel == nullptr)
    {
        object_free(x);
        host::stop();
        GTEST_SKIP() << "built without the editor families: no panel";
    }
    // Lists from..to - 1, each followed by the copy a refresh takes.
    auto frames = [x](int from, int to)
    {
        atom list[4];
        for (int n = from; n < to; ++n)
        {
            for (int i = 0; i < 4; ++i)
                atom_setfloat(list + i, std::cos(0.07 * (n + 5 * i)));
            morvane_listMethod(x, nullptr, 4, list);
            VectorHistoryDataLock lock(&x->vh);
            x->vh.panel->prepareFrame();
        }
    };
    frames(0, 300); // the history fills up
    {
        allocation::Scope scope;
        frames(300, 400);
        EXPECT_EQ(scope.counts().allocations, 0u);
    }
    object_free(x);
    host::stop();
}

// A box the host made, whose outlets the host records: lists from a thread of their own
// allocate nothing after the first, the record included, and the main thread takes every
// message they sent.
TEST(BoxAllocation, ListsThroughTheHostsOutletRecordAllocateNothing)
{
    host::start(host::Mode::Deterministic);
    host::run_setup_once(morvane_class_setup);
    host::BoxRequest request;
    request.name = "a";
    request.classname = "morvane";
    request.width = 310;
    request.height = 128;
    object* box = host::create_box(request);
    ASSERT_NE(box, nullptr);
    constexpr int Lists = 600;
    std::size_t allocations = 1;
    std::thread road(
        [&]
        {
            symbol* const word = gensym("list");
            atom list[8];
            auto send = [&](int n)
            {
                for (int i = 0; i < 8; ++i)
                    atom_setfloat(list + i, std::sin(0.05 * (n + 3 * i)));
                host::send(box, 0, word, 8, list);
            };
            for (int n = 0; n < 400; ++n) // the history fills up
                send(n);
            allocation::Scope scope;
            for (int n = 400; n < Lists; ++n)
                send(n);
            allocations = scope.counts().allocations;
        });
    road.join();
    EXPECT_EQ(allocations, 0u);
    const std::vector<host::OutletMessage> sent = host::take_outlets();
    ASSERT_EQ(std::count_if(sent.begin(), sent.end(),
                            [](const host::OutletMessage& m) { return m.outlet == 0; }),
              Lists);
    host::stop();
}

// A value is taken or refused from its filterbank's plan: the check builds no band,
// whose kernel it would sample (padding a band for a large omega0 under a tiny delay,
// long windows without decimation; the values here are the largest the rebuild's bound
// takes). It allocates the same few times whatever the bands, fewer than there are
// bands, none of them a kernel; the rebuild that follows builds the bands.
TEST(BoxAllocation, AValueIsCheckedWithoutBuildingItsBands)
{
    host::start(host::Mode::Deterministic);
    host::run_setup_once(morvane_class_setup);
    struct Check
    {
        const char* name;
        std::vector<std::string> before;
        std::string value;
        bool taken;
    };
    const Check checks[] = {
        {"the padding of omega0 19740", {"bandsperoctave 12", "delay 7.77e-5"}, "omega0 19740",
         true},
        {"the kernels of delay 162.2", {"optimisation none"}, "delay 162.2", true},
        {"the most bands", {}, "bandsperoctave 228", true},
    };
    for (const Check& c : checks)
    {
        SCOPED_TRACE(c.name);
        auto* x = static_cast<MorvaneSt*>(newinstance(gensym("morvane"), 0, nullptr));
        ASSERT_NE(x, nullptr);
        auto send = [&x](const std::string& message)
        {
            long argc = 0;
            atom* argv = nullptr;
            atom_setparse(&argc, &argv, message.c_str());
            typedmess(x, argv[0].value.s, argc - 1, argv + 1);
            sysmem_freeptr(argv);
        };
        atom one;
        atom_setfloat(&one, 0.0);
        morvane_listMethod(x, nullptr, 1, &one);
        for (const std::string& m : c.before)
            send(m);
        host::take_console();
        allocation::Counts counts;
        {
            allocation::Scope scope;
            send(c.value);
            counts = scope.counts();
        }
        EXPECT_EQ(host::take_console().empty(), c.taken);
        object_free(x);
        // The bands the value counts: those of a box given only the values that place
        // the bands, whose rebuild is quick (the value's own may take seconds to sample).
        auto* twin = static_cast<MorvaneSt*>(newinstance(gensym("morvane"), 0, nullptr));
        ASSERT_NE(twin, nullptr);
        x = twin;
        morvane_listMethod(x, nullptr, 1, &one);
        std::vector<std::string> placing = c.before;
        placing.push_back(c.value);
        for (const std::string& m : placing)
            if (m.rfind("bandsperoctave", 0) == 0 || m.rfind("minfreq", 0) == 0 ||
                m.rfind("maxfreq", 0) == 0)
                send(m);
        send("mode magnitude");
        const auto& banks = morvane_data(x)->getFilterBanks();
        ASSERT_EQ(banks.size(), 1u);
        const std::size_t bands = banks.front().size();
        EXPECT_LT(counts.allocations, bands) << bands << " bands";
        EXPECT_LT(counts.largest, 64u * 1024u);
        object_free(x);
        host::take_console();
    }
    host::stop();
}

// Each allocation a box's making asks for fails in turn, as the system would fail it:
// the making is refused in words (or goes on where the box can do without it) and
// leaves nothing of the box behind (no box, none found by its name; nothing leaked under
// AddressSanitizer), and a box made afterwards runs. An attribute given twice is set
// again once the host has registered the box: a failure there takes it out again. A box
// made says each of its texts once; made without a filterbank, it says so where it has
// nothing to write. Without a panel: JUCE, which holds allocations in functions that
// throw nothing, is made only where the system gives it room (the program's runs under
// limits of its address space show it).
TEST(BoxAllocation, AMakingTheSystemFailsIsRefusedInWordsAndLeavesNothing)
{
    host::start(host::Mode::Deterministic);
    host::run_setup_once(morvane_class_setup);
    morvane_set_panel_factory({});
    host::BoxRequest request;
    request.name = "a";
    request.classname = "morvane";
    request.width = 310;
    request.height = 128;
    request.attributes = {"historysize 40", "bandsperoctave 2", "historysize 41"};
    // A file no write reaches: each finds nothing to write.
    const std::string unwritten = (std::filesystem::temp_directory_path() /
                                   ("box_allocation_" + std::to_string(::getpid()) + ".txt"))
                                      .string();
    std::size_t total = 0;
    {
        allocation::FailOne none(0);
        object* box = host::create_box(request);
        total = none.asked();
        ASSERT_NE(box, nullptr);
        host::free_box(box);
    }
    host::take_console();
    std::vector<std::size_t> which;
    for (std::size_t n = 1; n < total; ++n)
        which.push_back(n);
    which.push_back(total);
    int refused = 0;
    for (const std::size_t n : which)
    {
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(total));
        object* box = nullptr;
        bool failed = false;
        {
            allocation::FailOne one(n);
            box = host::create_box(request);
            failed = one.failed();
        }
        const std::vector<host::ConsoleLine> said = host::take_console();
        if (box != nullptr)
        {
            std::vector<std::string> texts;
            for (const host::ConsoleLine& line : said)
                texts.push_back(line.format());
            std::sort(texts.begin(), texts.end());
            EXPECT_EQ(std::adjacent_find(texts.begin(), texts.end()), texts.end())
                << "a text said twice as the box was made";
            // Nothing to write where no filterbank gave the analysis its bands, said so.
            if (morvane_data(reinterpret_cast<MorvaneSt*>(box))->getFilterBanks().empty())
                for (const char* message : {"writefilter", "writeweights"})
                {
                    EXPECT_TRUE(
                        host::send_text(box, 0, std::string(message) + " " + unwritten, nullptr));
                    const std::vector<host::ConsoleLine> write = host::take_console();
                    ASSERT_EQ(write.size(), 1u) << message;
                    const std::string text = write.front().format();
                    EXPECT_EQ(text.substr(text.find(": nothing to write")),
                              ": nothing to write: no stream has a filterbank")
                        << text;
                }
            // Made without what failed, but never without one of its locks, clocks or
            // queue elements, which the host answers null where it has no memory: the
            // box would run unlocked, never refresh, or never weight its lists by the
            // envelope drawn.
            const auto* x = reinterpret_cast<const MorvaneSt*>(box);
            const std::pair<const char*, const void*> parts[] = {
                {"data lock", x->vh.datalock},
                {"display lock", x->vh.displaylock},
                {"image lock", x->vh.imagelock},
                {"polling clock", x->vh.pollingClock},
                {"rebound clock", x->vh.reboundClock},
                {"repaint", x->vh.qelemRepaint},
                {"repaint after the mouse", x->vh.qelemMouseRepaint},
                {"refresh", x->vh.qelemRefresh},
                {"region refresh", x->vh.qelemRegionRefresh},
                {"views made again", x->vh.qelemReinit},
                {"whole frame", x->vh.qelemWholeFrame},
                {"envelope step", x->envelopeStep},
            };
            for (const auto& part : parts)
                EXPECT_NE(part.second, nullptr) << "made without its " << part.first;
            // A list is sent on, or refused in words.
            host::take_outlets();
            EXPECT_TRUE(host::send_text(box, 0, "list 0.5 0.25", nullptr));
            const std::vector<host::OutletMessage> sent = host::take_outlets();
            const std::vector<host::ConsoleLine> after = host::take_console();
            EXPECT_TRUE(std::any_of(sent.begin(), sent.end(),
                                    [](const host::OutletMessage& m) { return m.outlet == 0; }) ||
                        std::any_of(after.begin(), after.end(),
                                    [](const host::ConsoleLine& line) { return line.error; }));
            host::free_box(box);
            continue;
        }
        ++refused;
        EXPECT_TRUE(failed);
        const bool inWords = std::any_of(said.begin(), said.end(),
                                         [](const host::ConsoleLine& line)
                                         {
                                             const std::string text = line.format();
                                             return line.error &&
                                                    (text.find("cannot make the box: out of memory") !=
                                                         std::string::npos ||
                                                     text.find("no memory to make a box") !=
                                                         std::string::npos);
                                         });
        EXPECT_TRUE(inWords) << (said.empty() ? std::string("nothing said") : said.front().format());
        EXPECT_TRUE(host::boxes().empty());
        EXPECT_EQ(host::find_box("a"), nullptr);
        if (HasFailure())
            break;
    }
    EXPECT_GT(refused, 0);
    object* box = host::create_box(request);
    ASSERT_NE(box, nullptr);
    host::take_outlets();
    ASSERT_TRUE(host::send_text(box, 0, "list 0.5 0.25", nullptr));
    const std::vector<host::OutletMessage> sent = host::take_outlets();
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                            [](const host::OutletMessage& m) { return m.outlet == 0; }),
              1);
    host::free_box(box);
    morvane_set_panel_factory(morvane_default_panel_factory());
    host::stop();
}

} // namespace
