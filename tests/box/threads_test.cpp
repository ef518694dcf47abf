// Lists from two threads at once, and freeing with work still pending.
#include "tests/box/box_fixture.h"
#include "testing/threads/bounded_wait.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <iterator>
#include <thread>
#include <vector>

namespace boxtest
{
namespace
{

class Threads : public BoxTest
{
};

TEST_F(Threads, TwoThreadsSendListsWhileTheMainThreadWorks)
{
    use_recording_panel(true);
    MorvaneSt* x = make();
    RecordingPanel* panel = last_panel();
    object* o = reinterpret_cast<object*>(x);
    constexpr int Lists = 300;
    std::atomic<bool> go{false};
    auto sender = [&](int length, double seed)
    {
        if (!morvane::testing::waitUntil([&] { return go.load(); }))
            return;
        std::vector<atom> values(static_cast<std::size_t>(length));
        for (int n = 0; n < Lists; ++n)
        {
            // Every 50th list changes the length, which rebuilds the filterbanks.
            const long count = n % 50 == 49 ? length + 1 : length;
            values.resize(static_cast<std::size_t>(count));
            for (long i = 0; i < count; ++i)
                atom_setfloat(&values[static_cast<std::size_t>(i)], std::sin(seed * static_cast<double>(n + i)));
            host::send(o, 0, gensym("list"), count, values.data());
        }
    };
    std::thread a(sender, 4, 0.1);
    std::thread b(sender, 4, 0.37);
    go.store(true);
    for (int turn = 0; turn < 200; ++turn)
    {
        h->idle();
        (void)x->vh.guiListener->getTrackChangeType(0);
        x->vh.guiListener->resetTrackChange(1);
        if (turn == 50)
            send(x, "mode magnitude");
        if (turn == 100)
            send(x, "clear");
        if (turn == 150)
            send(x, "shape points");
    }
    a.join();
    b.join();
    h->idle();
    const auto out = h->outlets();
    ASSERT_EQ(out.size(), 4u * Lists);
    for (std::size_t i = 0; i < out.size(); i += 2)
    {
        ASSERT_EQ(out[i].outlet, 1) << i;
        ASSERT_EQ(out[i + 1].outlet, 0) << i;
        ASSERT_EQ(out[i + 1].atoms.size(), 36u) << i;
    }
    EXPECT_FALSE(panel->calledFromOtherThread());
    EXPECT_TRUE(console().empty());
}

// A list that finds the data lock taken gets it once it is let go, whether
// that comes while it spins or after it has gone to sleep on it.
TEST_F(Threads, AListWaitsForTheDataLockHeldElsewhere)
{
    MorvaneSt* x = make();
    object* o = reinterpret_cast<object*>(x);
    atom values[2];
    atom_setfloat(values, 0.5);
    atom_setfloat(values + 1, 0.25);
    host::send(o, 0, gensym("list"), 2, values); // builds the filterbanks
    h->outlets();
    for (const int heldMs : {0, 1, 10})
    {
        SCOPED_TRACE(heldMs);
        std::atomic<bool> held{false}, sent{false};
        std::thread holder(
            [&]
            {
                VectorHistoryDataLock lock(&x->vh);
                held.store(true);
                std::this_thread::sleep_for(std::chrono::milliseconds(heldMs));
                EXPECT_FALSE(sent.load()) << "the list went through a held lock";
            });
        EXPECT_TRUE(morvane::testing::waitUntil([&] { return held.load(); }))
            << "the holder never took the lock";
        host::send(o, 0, gensym("list"), 2, values);
        sent.store(true);
        holder.join();
        EXPECT_EQ(h->outlets().size(), 2u);
    }
}

// Analysis changes that rebuild the filterbanks (optimisation none among them,
// where every band runs at the input rate), resets, clears and history sizes
// on the main thread while a second thread streams lists whose length changes.
TEST_F(Threads, AnalysisChangesWhileListsRun)
{
    MorvaneSt* x = make();
    object* o = reinterpret_cast<object*>(x);
    std::vector<atom> values(4);
    PacedRoad road(5,
                   [&](long n)
                   {
                       const long count = 1 + (n / 37) % 4;
                       for (long i = 0; i < count; ++i)
                           atom_setfloat(&values[static_cast<std::size_t>(i)],
                                         std::sin(0.1 * static_cast<double>(n + i)));
                       host::send(o, 0, gensym("list"), count, values.data());
                   });
    // Delays and carriers that leave the bands' windows only a few taps come
    // before band counts that rebuild over them.
    const char* const texts[] = {"optimisation none", "mode magnitude", "optimisation agressive",
                                 "reset", "bandsperoctave 6", "optimisation standard", "clear",
                                 "historysize 50", "mode power", "bandsperoctave 4",
                                 "framerate 300", "historysize 128", "framerate 200",
                                 "delay 0", "bandsperoctave 8", "omega0 2", "delay 0.1",
                                 "optimisation none", "bandsperoctave 3", "omega0 5", "delay 1.5",
                                 "optimisation standard", "bandsperoctave 4"};
    const int count = static_cast<int>(std::size(texts));
    morvane::testing::Stall stall;
    for (int turn = 0; (turn < 200 || road.lists() < 1000) && !stall.passed(road.lists());
         ++turn, road.turn())
    {
        ASSERT_TRUE(send(x, texts[turn % count]));
        h->idle();
    }
    EXPECT_FALSE(stall.passed()) << "the other thread stopped making progress";
    road.stop();
    h->idle();
    h->outlets();
    EXPECT_TRUE(console().empty());
}

// A box freed on the main thread while a list runs its filterbanks on the
// scheduler thread (the host delivers it without waiting, as a scheduler may):
// the free waits for that list, which ends whole. Without optimisation every
// band runs at the input rate, so the list spends its time in the filterbanks.
// The list says it is inside through the text its NaN element posts under the
// data lock, before the filterbanks run; however the threads are scheduled,
// the main thread hears it (or fails after a bound) and frees the box.
TEST_F(Threads, FreeingWaitsForTheListInProgress)
{
    MorvaneSt* x = make({"optimisation none"});
    object* o = reinterpret_cast<object*>(x);
    constexpr long Streams = 400;
    std::vector<atom> values(Streams);
    for (long i = 0; i < Streams; ++i)
        atom_setfloat(&values[static_cast<std::size_t>(i)], std::sin(0.3 * static_cast<double>(i)));
    host::send(o, 0, gensym("list"), Streams, values.data()); // builds the filterbanks
    const std::size_t bands = h->outlets().back().atoms.size();
    std::atomic<int> spectra{0};
    host::connect_outlet(o, 0, [&](symbol*, long n, atom*)
                         { spectra.fetch_add(static_cast<std::size_t>(n) == bands ? 1 : 0); });
    std::atomic<bool> inside{false};
    host::set_console_listener(
        [&](const host::ConsoleLine& line)
        {
            if (line.text.find("invalid arguments for list") != std::string::npos)
                inside.store(true);
            return false;
        });
    atom_setfloat(&values[0], std::nan(""));
    std::thread scheduler([&] { morvane_listMethod(x, nullptr, Streams, values.data()); });
    const bool heard = morvane::testing::waitUntil([&] { return inside.load(); });
    if (!heard)
        scheduler.join(); // free only once the list is through, so a failure stays a failure
    free(x);
    if (heard)
        scheduler.join();
    host::set_console_listener({});
    ASSERT_TRUE(heard) << "the list never posted its text";
    EXPECT_EQ(spectra.load(), 1) << "the list went on after its box was freed";
}

TEST_F(Threads, PanelWorkOffTheMainThreadWaitsForIt)
{
    use_recording_panel(true);
    MorvaneSt* x = make();
    RecordingPanel* panel = last_panel();
    panel->take();
    std::thread t([&] { send(x, "shape points"); });
    t.join();
    EXPECT_TRUE(panel->take().empty());
    h->idle();
    const auto calls = panel->take();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "setVectorShape points"), calls.end());
    EXPECT_FALSE(panel->calledFromOtherThread());
}

TEST_F(Threads, FreeingWithDeferredCallsClocksAndQueueElementsPending)
{
    use_recording_panel(true);
    MorvaneSt* x = make();
    for (int n = 0; n < 10; ++n)
        ASSERT_TRUE(send(x, list_text({0.1 * n, 0.2})));
    std::thread t([&] { send(x, "bgcolor 1. 0. 0."); });
    t.join();
    ASSERT_TRUE(send(x, "displaywindow 0 10"));
    ASSERT_TRUE(send(x, "forceredraw"));
    ASSERT_TRUE(send(x, "domainruler visible 1"));
    ASSERT_TRUE(send(x, "historysize 3"));
    vostContainer_callListeners(morvane_data(x)->getVostContainer(), VostContainerCleared, 0, -1, 0,
                                nullptr);
    h->advance(100); // the polling clock is still armed, the refresh set
    ASSERT_TRUE(send(x, "list 1 2"));
    free(x);
    h->advance(1000);
    EXPECT_TRUE(h->idle());
    EXPECT_TRUE(console().empty());
}

TEST_F(Threads, FreeingAfterAStreamInRealTime)
{
    h.reset();
    h = std::make_unique<host::testing::TestHost>(host::Mode::RealTime);
    MorvaneSt* x = make({"displayupdate 40"});
    object* o = reinterpret_cast<object*>(x);
    std::thread sender(
        [o]
        {
            atom values[2];
            for (int n = 0; n < 200; ++n)
            {
                atom_setfloat(values, std::sin(0.1 * n));
                atom_setfloat(values + 1, 0.5);
                host::send(o, 0, gensym("list"), 2, values);
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        });
    host::run_main_for(60);
    sender.join();
    host::run_main_for(50);
    free(x);
    host::run_main_for(100);
    EXPECT_EQ(h->outlets().size(), 400u);
}

} // namespace
} // namespace boxtest
