// The list road on a second thread while the main thread refreshes and paints
// the panel, and frees a box the road feeds; run under ThreadSanitizer.
#include "tests/box/panel_picture.h"
#include "testing/threads/bounded_wait.h"

#include "box/view_text.h"
#include "editors/framework/widgets/EditorResizerBar.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace boxtest
{

using PanelThreads = PanelTest;

namespace
{
// Lists of three streams sent to `x` on a thread of their own until `stop`,
// `pace` apart (none: as fast as the list road takes them), counted in `lists`.
std::thread listsOfThreeStreams(MorvaneSt* x, std::atomic<bool>& stop, std::atomic<long>& lists,
                                std::chrono::microseconds pace = std::chrono::microseconds(0))
{
    return std::thread(
        [x, &stop, &lists, pace]
        {
            atom list[3];
            for (long n = 0; !stop.load(); ++n)
            {
                for (int i = 0; i < 3; ++i)
                    atom_setfloat(list + i, std::sin(0.07 * static_cast<double>(n) * (i + 1)));
                morvane_listMethod(x, nullptr, 3, list);
                lists.fetch_add(1);
                if (pace.count() > 0)
                    std::this_thread::sleep_for(pace);
            }
        });
}
} // namespace

TEST_F(PanelThreads, ListsWhilePaintingFrames)
{
    auto* box = reinterpret_cast<object*>(x);
    h->paint(box);
    std::atomic<bool> stop{false};
    std::atomic<long> lists{0};
    std::thread road = listsOfThreeStreams(x, stop, lists);
    for (int frame = 0; frame < 200; ++frame)
    {
        vectorhistory_set_dirty(&x->vh);
        vectorhistory_refresh(&x->vh);
        h->paint(box);
        h->idle();
    }
    stop.store(true);
    road.join();
    EXPECT_GT(lists.load(), 0);
    h->outlets();
    // A structure change while the road runs again: the editors are rebuilt.
    stop.store(false);
    std::thread again(
        [&]
        {
            atom list[5];
            for (long n = 0; n < 2000; ++n)
            {
                for (int i = 0; i < 5; ++i)
                    atom_setfloat(list + i, 0.5);
                morvane_listMethod(x, nullptr, n < 1000 ? 5 : 2, list);
            }
        });
    for (int frame = 0; frame < 50; ++frame)
    {
        vectorhistory_set_dirty(&x->vh);
        h->advance(40);
    }
    again.join();
    h->advance(300);
    h->outlets();
    EXPECT_TRUE(console().empty());
}

// Frames written on a second thread, each one value throughout and written in
// two halves, while the main thread paints: every painted sonogram row is one
// colour, so a frame is painted whole or not at all.
TEST_F(PanelThreads, PaintedFramesAreWholeFrames)
{
    auto* box = reinterpret_cast<object*>(x);
    host::resize_box(box, 420, 320);
    ASSERT_TRUE(send(x, "historysize 24"));
    atom seed[2];
    atom_setfloat(seed, 0.5);
    atom_setfloat(seed + 1, -0.5);
    for (int i = 0; i < 30; ++i)
        morvane_listMethod(x, nullptr, 2, seed);
    h->idle();
    vectorhistory_refresh(&x->vh);
    DralEditor* sonogram = history()->getEditor(0);
    ASSERT_NE(sonogram, nullptr);
    const juce::Rectangle<int> area =
        gui->getLocalArea(sonogram, sonogram->getLocalBounds()).reduced(3);
    ASSERT_GT(area.getHeight(), 20);

    // Frame n: one value throughout, distinct over the depth range so that
    // two halves differ in colour, written in two halves with a pause.
    auto writeFrame = [&](long n)
    {
        const float value = static_cast<float>((n * 37) % 100) / 100.0f;
        VectorHistoryDataLock lock(&x->vh);
        VostTrackSt* t = track(1);
        if (t->size >= t->maxSize && t->size > 0)
            vostTrack_remove(t, t->size - 1, 1, 0.0);
        if (vostTrack_insert(t, 0, 1, 0.0) <= 0)
            return;
        const int values = t->mxRows * t->mxCols;
        for (int k = 0; k < values; ++k)
        {
            t->mxData[k] = value;
            if (k == values / 2)
                std::this_thread::yield();
        }
        vostTrack_changed(t);
    };
    // The lists' frames all give way to such frames first.
    for (long n = 0; n < 30; ++n)
        writeFrame(n);
    std::atomic<bool> stop{false};
    std::atomic<long> frames{0};
    std::thread road(
        [&]
        {
            for (long n = 30; !stop.load(); ++n)
            {
                writeFrame(n);
                frames.fetch_add(1);
            }
        });
    int torn = 0;
    morvane::testing::Stall stall;
    for (int frame = 0; (frame < 60 || frames.load() < 200) && !stall.passed(frames.load()); ++frame)
    {
        vectorhistory_set_dirty(&x->vh);
        vectorhistory_refresh(&x->vh);
        const juce::Image image = gui->getImage().createCopy();
        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            const juce::Colour first = image.getPixelAt(area.getX(), y);
            for (int px = area.getX() + 1; px < area.getRight(); ++px)
                if (image.getPixelAt(px, y) != first)
                {
                    ++torn;
                    break;
                }
        }
    }
    EXPECT_FALSE(stall.passed()) << "the other thread stopped making progress";
    stop.store(true);
    road.join();
    EXPECT_EQ(torn, 0) << "rows of two colours: a frame was painted half written";
    h->advance(300);
    h->outlets();
    EXPECT_TRUE(console().empty());
}

// The host's mouse messages re-lay out and edit the views (the split bar moves,
// the envelope is drawn) while the road writes their tracks.
TEST_F(PanelThreads, MouseGesturesWhileListsRun)
{
    auto* box = reinterpret_cast<object*>(x);
    h->paint(box);
    EditorResizerBar* bar = gui->getResizerBar();
    ASSERT_NE(bar, nullptr);
    std::atomic<bool> stop{false};
    std::atomic<long> lists{0};
    std::thread road(
        [&]
        {
            atom list[3];
            for (long n = 0; !stop.load(); ++n)
            {
                for (int i = 0; i < 3; ++i)
                    atom_setfloat(list + i, std::cos(0.03 * static_cast<double>(n) * (i + 1)));
                morvane_listMethod(x, nullptr, 3, list);
                lists.fetch_add(1);
            }
        });
    // Box pixels of a point of a component: the panel is drawn inside a one-pixel border.
    auto at = [&](juce::Component* c, int px, int py)
    {
        const juce::Point<int> p = gui->getLocalPoint(c, juce::Point<int>(px, py));
        return juce::Point<double>(p.x + 1.0, p.y + 1.0);
    };
    morvane::testing::Stall stall;
    for (int gesture = 0; (gesture < 20 || lists.load() < 200) && !stall.passed(lists.load());
         ++gesture)
    {
        const auto on = at(bar, bar->getWidth() / 2, bar->getHeight() / 2);
        const double shift = gesture % 2 == 0 ? -15.0 : 15.0;
        host::mouse(box, "mousedown", on.x, on.y, 16);
        host::mouse(box, "mousedrag", on.x, on.y + shift, 16);
        host::mouse(box, "mouseup", on.x, on.y + shift, 16);
        EditorContainer* v = vector();
        const auto point = at(v, v->getWidth() * (gesture % 5 + 1) / 7, v->getHeight() / 3);
        host::mouse(box, "mousedown", point.x, point.y, 1 | 16);
        host::mouse(box, "mousedrag", point.x + 2, point.y, 1 | 16);
        host::mouse(box, "mouseup", point.x + 2, point.y, 1 | 16);
        h->paint(box);
        h->idle();
    }
    EXPECT_FALSE(stall.passed()) << "the other thread stopped making progress";
    stop.store(true);
    road.join();
    h->advance(300);
    h->outlets();
    EXPECT_GT(track(2)->size, 0);
    EXPECT_TRUE(console().empty());
}

// The road changes the length of its lists now and then, which rebuilds the
// filterbanks with the bands per octave the main thread set meanwhile: a new
// band count reshapes the tracks, which the container replaces. Meanwhile the
// main thread sends the texts and attributes that make the panel read tracks
// outside a refresh: interface changes (a new editor reads its track as it is
// made), the history's visibility (the views lay out and learn anew), auto
// bounds (the views measure their data), the rebuild of the views after a
// reshape with its region strip, and the refresh's own learning.
TEST_F(PanelThreads, PanelReadsTracksOnlyFromTheFrameWhileListsChangeLength)
{
    auto* box = reinterpret_cast<object*>(x);
    host::resize_box(box, 420, 320);
    h->paint(box);
    atom list[5];
    PacedRoad road(20,
                   [&](long n)
                   {
                       const int count = (n / 40) % 2 == 0 ? 3 : 5;
                       for (int i = 0; i < count; ++i)
                           atom_setfloat(list + i,
                                         std::sin(0.05 * static_cast<double>(n) * (i + 1)));
                       morvane_listMethod(x, nullptr, count, list);
                   });
    const char* const texts[] = {"historyvisible 0", "bandsperoctave 6", "autobounds 2",
                                 "historyvisible 1", "bandsperoctave 4", "autobounds 1"};
    const char* const kinds[] = {"interface matrix", "interface sonogram",
                                 "interface multiwave", "interface wave"};
    morvane::testing::Stall stall;
    for (int turn = 0; (turn < 40 || road.lists() < 800) && !stall.passed(road.lists());
         ++turn, road.turn())
    {
        ASSERT_TRUE(send(x, texts[turn % 6]));
        vectorhistory_set_view_config_from_string(&x->vh, turn % 2, gensym(kinds[turn % 4]));
        vectorhistory_set_dirty(&x->vh);
        vectorhistory_refresh(&x->vh);
        h->paint(box);
        h->idle();
    }
    EXPECT_FALSE(stall.passed()) << "the other thread stopped making progress";
    road.stop();
    h->advance(300);
    h->outlets();
    for (const std::string& line : console())
        EXPECT_NE(line.find("doesn't support"), std::string::npos) << line;
}

// What a setter run by the scheduler's thread asks of the panel is shown by the main thread
// later, the parts it changed with it: the picture after the refresh is the one of a box
// asked the same on the main thread.
struct OffThreadCase
{
    const char* name;
    std::function<void(MorvaneSt*)> ask;
};

void PrintTo(const OffThreadCase& c, std::ostream* out)
{
    *out << c.name;
}

void message(MorvaneSt* b, const char* text)
{
    std::string error;
    EXPECT_TRUE(host::send_text(reinterpret_cast<object*>(b), 0, text, &error)) << error;
}

const OffThreadCase offThreadCases[] = {
    {"Shape", [](MorvaneSt* b) { message(b, "shape points"); }},
    {"HistoryMode", [](MorvaneSt* b) { message(b, "historymode grayscale"); }},
    {"AutoBounds", [](MorvaneSt* b) { message(b, "autobounds 3"); }},
    // Filtering has no message of its own: its setter, which the toolbar's toggle calls.
    {"Filter", [](MorvaneSt* b) { morvane_set_filter_active(b, false); }},
};

class OffThread_ : public PanelPicture, public ::testing::WithParamInterface<OffThreadCase>
{
};

TEST_P(OffThread_, AskedFromTheSchedulersThreadIsShown)
{
    MorvaneSt* onMain = make({}, "main");
    ASSERT_NE(onMain, nullptr);
    for (MorvaneSt* b : {x, onMain})
    {
        for (long n = 0; n < 30; ++n)
            sendList(b, n, 3);
        settle(b);
    }
    const juce::Image before = picture();
    std::thread scheduler([&] { GetParam().ask(x); });
    scheduler.join();
    GetParam().ask(onMain);
    settle(x);
    settle(onMain);
    const juce::Image shown = picture();
    EXPECT_FALSE(pictureDifference(picture(onMain), before).empty())
        << "the ask changes nothing the box shows";
    EXPECT_TRUE(samePicture(shown, picture(onMain), std::string("off-thread-") + GetParam().name));
    EXPECT_TRUE(gui->showsParts(x->vh.display)) << "the panel shows what the box asks";
    EXPECT_TRUE(console().empty());
    free(onMain);
}

INSTANTIATE_TEST_SUITE_P(Parts, OffThread_, ::testing::ValuesIn(offThreadCases),
                         ::testing::PrintToStringParamName());

namespace
{
using Clock = std::chrono::steady_clock;

// The painting thread stopped in the middle of its take of a frame, as the system may
// stop it there: held, once armed, for 50 ms and until the road has run `lists` more
// lists (or the wait's bound passed), the lists that found the data lock taken meanwhile
// counted.
struct PainterHold
{
    vectorhistorySt* box = nullptr;
    long lists = 0;
    const std::atomic<long>* sent = nullptr;
    const std::atomic<long>* contended = nullptr;
    std::atomic<bool> armed{false};
    // Of each hold: the lists the road ran and those that found the lock taken.
    std::vector<std::pair<long, long>> holds;
    bool boundPassed = false;
};
PainterHold* painterHold = nullptr;

void holdPainter(vectorhistorySt* b)
{
    PainterHold* p = painterHold;
    if (p == nullptr || b != p->box || !p->armed.exchange(false))
        return;
    const long sent = p->sent->load();
    const long contended = p->contended->load();
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(50);
    const bool ran = morvane::testing::waitUntil(
        [&] { return Clock::now() >= until && p->sent->load() - sent >= p->lists; });
    p->boundPassed = p->boundPassed || !ran;
    p->holds.emplace_back(p->sent->load() - sent, p->contended->load() - contended);
}
} // namespace

// Lists at 1 kHz from a second thread while the main thread refreshes and paints, its
// painting thread stopped three times in the middle of its take of a frame: no list waits
// for it. Each stop lasts 50 ms, 50 lists at 1 kHz, and until the road ran 40 lists past
// it (a margin of 10 lists): a road that waited for the painter would run none. The road
// goes on until the three stops are over and it sent at least 600 lists, however slowly
// a busy machine runs either thread: each stop waits on the road's progress alone. No
// list finds the data lock taken by the painting thread, in a stop or out of it. Then the
// painter runs, and the box sent what a box given the same lists without a stopped
// painter sends, and shows the same picture.
TEST_F(PanelPicture, ListsGoOnWhileThePainterIsStoppedInItsTake)
{
    constexpr long Lists = 600;
    constexpr std::size_t Stops = 3;
    constexpr int Streams = 3;
    auto listOf = [](long n, atom* list)
    {
        for (int i = 0; i < Streams; ++i)
            atom_setfloat(list + i, std::sin(0.05 * static_cast<double>(n) * (i + 1)) +
                                        0.3 * std::cos(0.013 * static_cast<double>(n)));
    };
    MorvaneSt* twin = make({}, "twin");
    ASSERT_NE(twin, nullptr);
    atom list[Streams];
    // The first list builds the filterbanks and the tracks their size, and the views are
    // made for them, before the road starts: then only lists take the data lock.
    for (MorvaneSt* b : {x, twin})
    {
        listOf(0, list);
        morvane_listMethod(b, nullptr, Streams, list);
        settle(b);
    }
    std::atomic<long> sent{1}, contended{0};
    std::atomic<bool> stop{false};
    PainterHold hold;
    hold.box = &x->vh;
    hold.lists = 40;
    hold.sent = &sent;
    hold.contended = &contended;
    painterHold = &hold;
    vectorhistory_taking_frame = holdPainter;
    std::thread road(
        [&]
        {
            atom values[Streams];
            const Clock::time_point begin = Clock::now();
            for (long n = 1; !stop.load(); ++n)
            {
                std::this_thread::sleep_until(begin + std::chrono::microseconds(1000 * n));
                // A list that finds the lock taken would wait for its holder.
                if (critical_tryenter(x->vh.datalock) == 0)
                    critical_exit(x->vh.datalock);
                else
                    contended.fetch_add(1);
                listOf(n, values);
                morvane_listMethod(x, nullptr, Streams, values);
                sent.fetch_add(1);
            }
        });
    // A stop is armed once the road ran 100 lists past the start or past the last stop; the
    // painter stops at its next take.
    morvane::testing::Stall stall;
    long armedAt = 100;
    std::size_t armed = 0, over = 0;
    while ((sent.load() < Lists || hold.holds.size() < Stops) &&
           !stall.passed(sent.load() + static_cast<long>(hold.holds.size())))
    {
        if (armed < Stops && hold.holds.size() == armed && sent.load() >= armedAt)
        {
            hold.armed.store(true);
            ++armed;
        }
        vectorhistory_set_dirty(&x->vh);
        vectorhistory_refresh(&x->vh);
        h->paint(box());
        if (hold.holds.size() > over)
        {
            over = hold.holds.size();
            armedAt = sent.load() + 100;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    stop.store(true);
    road.join();
    vectorhistory_taking_frame = nullptr;
    painterHold = nullptr;
    EXPECT_FALSE(stall.passed() || hold.boundPassed) << "the road stopped making progress";
    ASSERT_EQ(hold.holds.size(), Stops);
    for (const auto& [ran, found] : hold.holds)
    {
        EXPECT_GE(ran, hold.lists) << "lists while the painter was stopped";
        EXPECT_EQ(found, 0) << "lists that found the data lock taken while it was stopped";
    }
    EXPECT_EQ(contended.load(), 0) << "lists that found the data lock taken";

    const long lists = sent.load();
    for (long n = 1; n < lists; ++n)
    {
        listOf(n, list);
        morvane_listMethod(twin, nullptr, Streams, list);
    }
    settle(x);
    settle(twin);
    // What each box sent, in order.
    std::vector<std::string> sentBy[2];
    for (const host::OutletMessage& m : h->outlets())
        if (m.box == "box" || m.box == "twin")
        {
            std::string line = m.format();
            sentBy[m.box == "twin"].push_back(line.substr(line.find(' ')));
        }
    EXPECT_EQ(sentBy[0].size(), static_cast<std::size_t>(2 * lists));
    EXPECT_TRUE(sentBy[0] == sentBy[1]) << "the outlets differ from a box whose painter ran";
    EXPECT_TRUE(samePicture(picture(), picture(twin), "painter-stopped"));
    // The frame the panel painted from shows the tracks exactly.
    const TrackSnapshot* copies = gui->frameCopies();
    for (int t = 0; t < 4; ++t)
    {
        const VostTrackSt* live = track(t);
        const VostTrackSt* copy = copies->find(track(t));
        ASSERT_NE(copy, live) << t;
        ASSERT_EQ(copy->size, live->size) << t;
        const long values = static_cast<long>(live->size) * live->mxRows * live->mxCols;
        for (long i = 0; i < values && live->mxData != nullptr; ++i)
            ASSERT_EQ(copy->mxData[i], live->mxData[i]) << t << ", " << i;
    }
    EXPECT_TRUE(console().empty());
    free(twin);
}

namespace panel_threads_test
{
// Refreshes whose frame refuses the writes logged (one refresh in seven, as a copy the
// system gives no memory for): each asks for a whole frame, which a list or the main
// loop's next turn hands over.
bool refuseNext = false;
int refusals = 0;

bool refuseSome()
{
    if (!refuseNext)
        return false;
    refuseNext = false;
    ++refusals;
    return true;
}
} // namespace panel_threads_test

// While lists run on the other thread, refreshes whose frame cannot take the writes
// logged ask for a whole frame, handed over by the next list or by a hold of the data lock
// of the main loop's next turn; the lists go on, and once they stop a refresh shows every
// one of them.
TEST_F(PanelThreads, WholeFramesAskedForWhileListsRun)
{
    auto* box = reinterpret_cast<object*>(x);
    h->paint(box);
    std::atomic<bool> stop{false};
    std::atomic<long> lists{0};
    panel_threads_test::refusals = 0;
    spectrum_writes_refused = panel_threads_test::refuseSome;
    // Lists at a source's rate: a mutex lets a thread that never pauses take it
    // again before the main loop's hold gets it.
    std::thread road = listsOfThreeStreams(x, stop, lists, std::chrono::microseconds(50));
    // Progress is the refusals until there are enough of them, then the frames.
    morvane::testing::Stall stall;
    for (int frame = 0;
         (frame < 200 || panel_threads_test::refusals < 5) &&
         !stall.passed(panel_threads_test::refusals < 5 ? panel_threads_test::refusals : 5 + frame);
         ++frame)
    {
        panel_threads_test::refuseNext = frame % 7 == 3;
        vectorhistory_set_dirty(&x->vh);
        vectorhistory_refresh(&x->vh);
        h->paint(box);
        h->idle();
        // Taken as the host's main loop takes them: the record never overflows.
        h->outlets();
    }
    stop.store(true);
    road.join();
    spectrum_writes_refused = nullptr;
    panel_threads_test::refuseNext = false;
    EXPECT_FALSE(stall.passed()) << "the lists or the refreshes stopped: " << lists.load()
                                    << " lists, " << panel_threads_test::refusals
                                    << " refused";
    EXPECT_GE(panel_threads_test::refusals, 5);
    EXPECT_GT(lists.load(), 0);
    h->outlets();
    vectorhistory_set_dirty(&x->vh);
    vectorhistory_refresh(&x->vh);
    const TrackSnapshot* copies = gui->frameCopies();
    for (int t = 0; t < 2; ++t)
    {
        VostTrackSt* live = track(t);
        const VostTrackSt* copy = copies->find(live);
        ASSERT_NE(copy, live) << "track " << t << " has no copy";
        ASSERT_EQ(copy->size, live->size) << "track " << t;
        const long values = static_cast<long>(live->size) * live->mxRows * live->mxCols;
        for (long i = 0; i < values; ++i)
            ASSERT_EQ(copy->mxData[i], live->mxData[i]) << "track " << t << ", value " << i;
    }
    EXPECT_TRUE(console().empty());
}

// Box "box" sends its spectra through a patch cord into box "down", so that
// down's list road runs on the second thread; down is freed while the stream
// goes on. The free waits for the list in progress; later lists reach nothing.
TEST_F(PanelThreads, BoxFreedMidStream)
{
    MorvaneSt* down = make({}, "down");
    ASSERT_NE(down, nullptr);
    auto* source = reinterpret_cast<object*>(x);
    auto* target = reinterpret_cast<object*>(down);
    host::connect(source, 0, target, 0);
    h->paint(target);
    std::atomic<bool> stop{false};
    std::atomic<long> lists{0};
    std::thread road(
        [&]
        {
            atom list[3];
            for (long n = 0; !stop.load(); ++n)
            {
                for (int i = 0; i < 3; ++i)
                    atom_setfloat(list + i, std::sin(0.05 * static_cast<double>(n) * (i + 1)));
                host::send(source, 0, gensym("list"), 3, list);
                lists.fetch_add(1);
            }
        });
    auto frame = [&](MorvaneSt* box)
    {
        vectorhistory_set_dirty(&box->vh);
        vectorhistory_refresh(&box->vh);
        h->paint(reinterpret_cast<object*>(box));
        h->idle();
    };
    morvane::testing::Stall stall;
    for (int n = 0; (n < 20 || lists.load() < 50) && !stall.passed(lists.load()); ++n)
        frame(down);
    free(down);
    std::vector<host::OutletMessage> before = h->outlets();
    const long atFree = lists.load();
    for (int n = 0; (n < 20 || lists.load() < atFree + 50) && !stall.passed(lists.load()); ++n)
        frame(x);
    EXPECT_FALSE(stall.passed()) << "the other thread stopped making progress";
    stop.store(true);
    road.join();

    const auto fromDown = [](const host::OutletMessage& m) { return m.box == "down"; };
    EXPECT_TRUE(std::any_of(before.begin(), before.end(), fromDown));
    const std::vector<host::OutletMessage> after = h->outlets();
    EXPECT_FALSE(after.empty());
    EXPECT_TRUE(std::none_of(after.begin(), after.end(), fromDown));
    EXPECT_TRUE(console().empty());
}

} // namespace boxtest
