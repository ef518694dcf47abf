#include "tests/editors_plots/PlotFixture.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>

namespace
{
// Ends the program when the guarded scope hangs (a deadlock between the timer and the
// message thread would otherwise stall the run).
class Watchdog
{
public:
    explicit Watchdog(int seconds)
        : thread([this, seconds] {
              std::unique_lock<std::mutex> lock(mutex);
              if (!wake.wait_for(lock, std::chrono::seconds(seconds), [this] { return done; }))
              {
                  std::fprintf(stderr, "watchdog: the drawing timer hung\n");
                  std::_Exit(3);
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        wake.notify_one();
        thread.join();
    }

private:
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    std::thread thread;
};

void pump(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

using ScatterplotThreadsFixture = PlotFixture;

TEST_F(ScatterplotThreadsFixture, DrawingAddsPointsWhileTheViewPaintsAndHitTests)
{
    container.toolInterval = 10.0;
    data.addRow({10, 25, 0, 0, 0});
    ScatterplotEditor& e = make();
    Watchdog dog(60);
    e.addToLocation(20, 25, false);
    ASSERT_TRUE(e.isDrawing());
    const int before = data.numPoints();
    juce::Image image(juce::Image::ARGB, 100, 50, true);
    const double start = juce::Time::getMillisecondCounterHiRes();
    int step = 0;
    // At least 200 ms of gesture, and on a loaded machine as long as it takes
    // the timer to fire ten times: what is checked is order, not pace.
    const auto drawing = [&] {
        const double elapsed = juce::Time::getMillisecondCounterHiRes() - start;
        return elapsed < 200.0 || (data.numPoints() - before < 10 && elapsed < 30000.0);
    };
    while (drawing())
    {
        e.dragWithCommand(20, 25, step % 60, step % 20);
        ++step;
        pump(3);
        {
            juce::Graphics g(image);
            e.paint(g);
        }
        e.scatterplotGetNodeAt(20 + step % 60, 25 + step % 20);
        e.scatterplotGetConnectionAt(20, 25);
    }
    e.endDrawing();
    pump(20);
    const int added = data.numPoints() - before;
    EXPECT_GE(added, 10);
    EXPECT_EQ(e.getOwnModel().nodes.size(), data.numPoints());
    EXPECT_EQ(listener.count("doAction refresh"), added);
    EXPECT_TRUE(e.getSelectedNodes().isEmpty());
    // The points follow the pointer.
    std::set<double> places;
    for (size_t r = static_cast<size_t>(before); r < data.rows.size(); ++r)
        places.insert(data.rows[r][0]);
    EXPECT_GT(places.size(), 1u);
    EXPECT_EQ(data.lockDepth, 0);
}

TEST_F(ScatterplotThreadsFixture, EndingOrDestroyingWithATickInFlightAddsNothing)
{
    container.toolInterval = 1.0;
    data.addRow({10, 25, 0, 0, 0});
    make();
    Watchdog dog(60);
    for (int i = 0; i < 40; ++i)
    {
        editor->addToLocation(30, 25, false);
        editor->dragWithCommand(30, 25, i % 10, 0);
        juce::Thread::sleep(i % 4); // ticks fire and wait for the message thread
        editor->endDrawing();
        const int rows = data.numPoints();
        pump(4);
        EXPECT_EQ(data.numPoints(), rows);
    }
    // A new gesture still draws: no tick is left marked as pending.
    editor->addToLocation(30, 25, false);
    const int rows = data.numPoints();
    for (int k = 0; k < 20 && data.numPoints() == rows; ++k)
    {
        editor->dragWithCommand(30, 25, 2, 0);
        pump(5);
    }
    EXPECT_GT(data.numPoints(), rows);
    editor->endDrawing();

    for (int i = 0; i < 20; ++i)
    {
        container.views.clear();
        make();
        editor->addToLocation(30, 25, false);
        editor->dragWithCommand(30, 25, 1, 0);
        juce::Thread::sleep(i % 4);
        editor.reset(); // stops the timer before the models go
        const int left = data.numPoints();
        pump(4);
        EXPECT_EQ(data.numPoints(), left);
    }
    EXPECT_EQ(data.lockDepth, 0);
}
} // namespace
