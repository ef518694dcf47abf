// The list road on a second thread while the main thread refreshes and paints
// the panel; run under ThreadSanitizer.
#include "tests/box/panel_fixture.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace boxtest
{

using PanelThreads = PanelTest;

TEST_F(PanelThreads, ListsWhilePaintingFrames)
{
    auto* box = reinterpret_cast<object*>(x);
    h->paint(box);
    std::atomic<bool> stop{false};
    std::atomic<long> lists{0};
    std::thread road(
        [&]
        {
            atom list[3];
            for (long n = 0; !stop.load(); ++n)
            {
                for (int i = 0; i < 3; ++i)
                    atom_setfloat(list + i, std::sin(0.07 * static_cast<double>(n) * (i + 1)));
                morvane_listMethod(x, nullptr, 3, list);
                lists.fetch_add(1);
            }
        });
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

} // namespace boxtest
