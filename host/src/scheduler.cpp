// Clocks on the scheduler thread; queue elements, deferred calls and idle
// routines on the main thread; virtual time for tests.
#include "host/src/internal.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <set>
#include <unordered_set>

using namespace host::detail;

struct hostclock
{
    object ob;
    void* owner = nullptr;
    method fn = nullptr;
    bool armed = false;
    // Unset (or freed) while its callback ran on another thread: a re-arm by that
    // callback is cancelled before the scheduler looks again.
    bool unset_while_running = false;
    double due = 0;
    std::uint64_t order = 0;
    // Times its function ran: a caller waiting for it to fire sees it move.
    std::uint64_t fires = 0;
};

struct queue_element
{
    void* owner = nullptr;
    method fn = nullptr;
    bool pending = false;
};

namespace
{

using steady = std::chrono::steady_clock;

// The longest single wait: a longer one overflows the clock's tick count, and the
// scheduler looks again after it anyway.
constexpr double kLongestWaitMs = 3.6e6;

struct Task
{
    queue_element* q = nullptr; // a queue element, or else a deferred call
    void* owner = nullptr;
    method fn = nullptr;
    symbol* s = nullptr;
    std::vector<atom> atoms;
};

// Clocks in the order they come due: time, then the order they were armed in.
struct Earlier
{
    bool operator()(const hostclock* a, const hostclock* b) const
    {
        return a->due < b->due || (a->due == b->due && a->order < b->order);
    }
};

struct Scheduler
{
    std::mutex mutex;
    std::condition_variable changed;
    host::Mode mode = host::Mode::Deterministic;
    bool started = false;
    steady::time_point origin = steady::now();
    double virtual_now = 0;
    std::uint64_t next_order = 0;
    std::unordered_set<hostclock*> clocks;
    // The armed clocks due at a reachable time, the next one first: finding it costs
    // the same however many clocks there are. A clock's time and order change only
    // while it is out of here.
    std::set<hostclock*, Earlier> armed;
    hostclock* running_clock = nullptr;
    std::thread::id running_clock_thread;
    std::thread scheduler;
    bool quit = false;

    std::deque<Task> tasks;
    queue_element* running_qelem = nullptr;
    std::thread::id running_qelem_thread;
    std::vector<std::pair<method, void*>> idle;
    std::vector<std::pair<method, void*>> quit_tasks;
};

Scheduler& sched()
{
    static auto* s = new Scheduler;
    return *s;
}

double now_locked(Scheduler& s)
{
    if (s.mode == host::Mode::Deterministic)
    {
        return s.virtual_now;
    }
    return std::chrono::duration<double, std::milli>(steady::now() - s.origin).count();
}

hostclock* next_due(Scheduler& s)
{
    return s.armed.empty() ? nullptr : *s.armed.begin();
}

void disarm(Scheduler& s, hostclock* c)
{
    if (c->armed)
    {
        s.armed.erase(c);
        c->armed = false;
    }
}

void arm(Scheduler& s, hostclock* c, double due)
{
    disarm(s, c);
    c->due = due;
    c->order = s.next_order++;
    c->armed = true;
    // A clock due beyond any reachable time never fires.
    if (std::isfinite(due))
    {
        s.armed.insert(c);
    }
}

// Runs c's function with the lock released; the lock is held again on return.
void fire(Scheduler& s, std::unique_lock<std::mutex>& lock, hostclock* c)
{
    disarm(s, c);
    s.running_clock = c;
    s.running_clock_thread = std::this_thread::get_id();
    void* owner = c->owner;
    method fn = c->fn;
    lock.unlock();
    if (fn)
    {
        reinterpret_cast<task_method>(fn)(owner);
    }
    lock.lock();
    ++c->fires;
    if (c->unset_while_running)
    {
        disarm(s, c);
        c->unset_while_running = false;
    }
    s.running_clock = nullptr;
    s.changed.notify_all();
}

void scheduler_loop()
{
    Scheduler& s = sched();
    std::unique_lock<std::mutex> lock(s.mutex);
    while (!s.quit)
    {
        hostclock* c = next_due(s);
        if (!c)
        {
            s.changed.wait(lock);
            continue;
        }
        const double wait = c->due - now_locked(s);
        if (wait > 0)
        {
            s.changed.wait_for(
                lock, std::chrono::duration<double, std::milli>(std::min(wait, kLongestWaitMs)));
            continue;
        }
        fire(s, lock, c);
    }
}

// Disarms c and waits for its callback when another thread runs it; unset wins
// over a re-arm by that callback.
void disarm_and_wait(Scheduler& s, std::unique_lock<std::mutex>& lock, hostclock* c)
{
    disarm(s, c);
    if (s.running_clock == c && s.running_clock_thread != std::this_thread::get_id())
    {
        c->unset_while_running = true;
    }
    while (s.running_clock == c && s.running_clock_thread != std::this_thread::get_id())
    {
        s.changed.wait(lock);
    }
}

void wait_for_qelem(Scheduler& s, std::unique_lock<std::mutex>& lock, queue_element* q)
{
    while (s.running_qelem == q && s.running_qelem_thread != std::this_thread::get_id())
    {
        s.changed.wait(lock);
    }
}

void destroy_clock(object* o)
{
    auto* c = reinterpret_cast<hostclock*>(o);
    Scheduler& s = sched();
    {
        std::unique_lock<std::mutex> lock(s.mutex);
        disarm_and_wait(s, lock, c);
        s.clocks.erase(c);
    }
    delete c;
}

// One turn of the main loop: idle routines, then the work pending now.
// Answers whether work was run.
bool main_turn()
{
    Scheduler& s = sched();
    std::vector<std::pair<method, void*>> idle;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Where the system gives no memory for the copy, the idle routines wait a turn.
        try
        {
            idle = s.idle;
        }
        catch (const std::bad_alloc&)
        {
        }
    }
    for (auto& [fn, arg] : idle)
    {
        reinterpret_cast<task_method>(fn)(arg);
    }
    std::unique_lock<std::mutex> lock(s.mutex);
    if (s.tasks.empty())
    {
        return false;
    }
    std::size_t count = s.tasks.size();
    while (count-- > 0 && !s.tasks.empty())
    {
        Task t = std::move(s.tasks.front());
        s.tasks.pop_front();
        if (t.q)
        {
            if (!t.q->pending)
            {
                continue;
            }
            t.q->pending = false;
            s.running_qelem = t.q;
            s.running_qelem_thread = std::this_thread::get_id();
            void* owner = t.q->owner;
            method fn = t.q->fn;
            lock.unlock();
            // A task the system gives no memory for leaves the loop as it was for the next
            // task, and its caller says so.
            struct Ran
            {
                Scheduler& s;
                std::unique_lock<std::mutex>& lock;
                ~Ran()
                {
                    if (!lock.owns_lock())
                    {
                        lock.lock();
                    }
                    s.running_qelem = nullptr;
                    s.changed.notify_all();
                }
            } ran{s, lock};
            if (fn)
            {
                reinterpret_cast<task_method>(fn)(owner);
            }
            continue;
        }
        lock.unlock();
        reinterpret_cast<defer_method>(t.fn)(t.owner, t.s, static_cast<long>(t.atoms.size()),
                                             t.atoms.empty() ? nullptr : t.atoms.data());
        lock.lock();
    }
    return true;
}

} // namespace

namespace host::detail
{

void drop_deferred_for(void* owner)
{
    Scheduler& s = sched();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.tasks.erase(std::remove_if(s.tasks.begin(), s.tasks.end(),
                                 [owner](const Task& t) { return !t.q && t.owner == owner; }),
                  s.tasks.end());
}

void scheduler_start(host::Mode mode)
{
    Scheduler& s = sched();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.mode = mode;
    s.started = true;
    s.origin = steady::now();
    s.virtual_now = 0;
    s.quit = false;
    if (mode == host::Mode::RealTime)
    {
        s.scheduler = std::thread(scheduler_loop);
    }
}

void scheduler_stop()
{
    Scheduler& s = sched();
    std::thread worker;
    {
        std::unique_lock<std::mutex> lock(s.mutex);
        s.quit = true;
        for (hostclock* c : s.clocks)
        {
            c->armed = false;
        }
        s.armed.clear();
        s.changed.notify_all();
        worker = std::move(s.scheduler);
    }
    if (worker.joinable())
    {
        worker.join();
    }
    std::lock_guard<std::mutex> lock(s.mutex);
    for (Task& t : s.tasks)
    {
        if (t.q)
        {
            t.q->pending = false;
        }
    }
    s.tasks.clear();
    s.started = false;
    s.mode = host::Mode::Deterministic;
    s.virtual_now = 0;
}

} // namespace host::detail

namespace host
{

bool started()
{
    std::lock_guard<std::mutex> lock(sched().mutex);
    return sched().started;
}

Mode mode()
{
    std::lock_guard<std::mutex> lock(sched().mutex);
    return sched().mode;
}

double now()
{
    std::lock_guard<std::mutex> lock(sched().mutex);
    return now_locked(sched());
}

void advance(double ms, const std::function<void()>& after_each)
{
    Scheduler& s = sched();
    std::unique_lock<std::mutex> lock(s.mutex);
    if (s.mode != Mode::Deterministic)
    {
        return;
    }
    const double target = s.virtual_now + std::max(0.0, ms);
    for (;;)
    {
        hostclock* c = next_due(s);
        if (!c || c->due > target)
        {
            break;
        }
        s.virtual_now = std::max(s.virtual_now, c->due);
        fire(s, lock, c);
        hostclock* next = next_due(s);
        const bool instant_over = !next || next->due > s.virtual_now;
        if (after_each && instant_over)
        {
            lock.unlock();
            after_each();
            lock.lock();
        }
    }
    s.virtual_now = target;
}

bool run_main(int max_turns)
{
    for (int turn = 0; turn < max_turns; ++turn)
    {
        if (!main_turn())
        {
            return true;
        }
    }
    std::lock_guard<std::mutex> lock(sched().mutex);
    return sched().tasks.empty();
}

void run_main_for(double ms)
{
    Scheduler& s = sched();
    // NaN runs one turn; a span the clock cannot count (centuries) is cut to 1e12 ms.
    const double span = ms > 0 ? std::min(ms, 1e12) : 0.0;
    const auto deadline = steady::now() + std::chrono::duration_cast<steady::duration>(
                                              std::chrono::duration<double, std::milli>(span));
    for (;;)
    {
        main_turn();
        std::unique_lock<std::mutex> lock(s.mutex);
        const auto now_point = steady::now();
        if (now_point >= deadline)
        {
            break;
        }
        // Idle routines get a turn at least every few milliseconds.
        const steady::duration slice = std::min<steady::duration>(
            deadline - now_point,
            std::chrono::duration_cast<steady::duration>(std::chrono::milliseconds(5)));
        s.changed.wait_for(lock, slice, [&s] { return !s.tasks.empty(); });
    }
    main_turn();
}

bool run_due_clocks(double within_ms, double limit_ms)
{
    Scheduler& s = sched();
    std::unique_lock<std::mutex> lock(s.mutex);
    const double until = now_locked(s) + (within_ms > 0 ? std::min(within_ms, 1e12) : 0.0);
    struct Due
    {
        hostclock* clock;
        std::uint64_t fires;
    };
    std::vector<Due> due;
    double last = now_locked(s);
    // A clock the scheduler took to fire is out of the armed set until its function
    // returns: it is due as well.
    if (s.running_clock && s.running_clock_thread != std::this_thread::get_id())
    {
        due.push_back({s.running_clock, s.running_clock->fires});
    }
    for (hostclock* c : s.armed)
    {
        if (c->due > until)
            break;
        due.push_back({c, c->fires});
        last = std::max(last, c->due);
    }
    if (s.mode == Mode::Deterministic)
    {
        const double span = last - now_locked(s);
        lock.unlock();
        advance(span, [] { run_main(); });
        return run_main();
    }
    // Fired, unset or freed since. A clock is out of the armed set while its
    // function runs too: it is over when that returns.
    auto over = [&s](const Due& d)
    {
        if (s.clocks.count(d.clock) == 0)
            return true;
        return d.clock->fires != d.fires || (!d.clock->armed && s.running_clock != d.clock);
    };
    const double limit = limit_ms > 0 ? std::min(limit_ms, 1e12) : 0.0;
    const auto deadline = steady::now() + std::chrono::duration_cast<steady::duration>(
                                              std::chrono::duration<double, std::milli>(limit));
    bool fired = false;
    for (;;)
    {
        fired = std::all_of(due.begin(), due.end(), over);
        if (fired || steady::now() >= deadline)
            break;
        lock.unlock();
        main_turn();
        lock.lock();
        // The queue elements they set, or the scheduler's next firing.
        s.changed.wait_for(lock, std::chrono::milliseconds(5),
                           [&] { return !s.tasks.empty() || std::all_of(due.begin(), due.end(), over); });
    }
    lock.unlock();
    // What their functions set runs now.
    return run_main() && fired;
}

void run_quit_tasks()
{
    std::vector<std::pair<method, void*>> tasks;
    {
        std::lock_guard<std::mutex> lock(sched().mutex);
        tasks.swap(sched().quit_tasks);
    }
    for (auto& [fn, arg] : tasks)
    {
        reinterpret_cast<task_method>(fn)(arg);
    }
}

} // namespace host

extern "C"
{

    hostclock* clock_new(void* owner, method fn)
    {
        // Null where the system gives no memory for the clock or its place.
        try
        {
            auto c = std::make_unique<hostclock>();
            c->ob.cls = internal_class("clock", destroy_clock);
            c->owner = owner;
            c->fn = fn;
            Scheduler& s = sched();
            std::lock_guard<std::mutex> lock(s.mutex);
            s.clocks.insert(c.get());
            return c.release();
        }
        catch (const std::bad_alloc&)
        {
            return nullptr;
        }
    }

    void clock_fdelay(hostclock* c, double ms)
    {
        if (!c)
        {
            return;
        }
        Scheduler& s = sched();
        std::lock_guard<std::mutex> lock(s.mutex);
        arm(s, c, now_locked(s) + (ms > 0 ? ms : 0.0));
        s.changed.notify_all();
    }

    void clock_delay(hostclock* c, long ms)
    {
        clock_fdelay(c, static_cast<double>(ms));
    }

    void clock_unset(hostclock* c)
    {
        if (!c)
        {
            return;
        }
        Scheduler& s = sched();
        std::unique_lock<std::mutex> lock(s.mutex);
        disarm_and_wait(s, lock, c);
    }

    queue_element* qelem_new(void* owner, method fn)
    {
        auto* q = new (std::nothrow) queue_element;
        if (!q)
        {
            return nullptr;
        }
        q->owner = owner;
        q->fn = fn;
        return q;
    }

    void qelem_set(queue_element* q)
    {
        if (!q)
        {
            return;
        }
        Scheduler& s = sched();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (q->pending)
        {
            return;
        }
        q->pending = true;
        Task t;
        t.q = q;
        s.tasks.push_back(std::move(t));
        s.changed.notify_all();
    }

    void qelem_unset(queue_element* q)
    {
        if (!q)
        {
            return;
        }
        Scheduler& s = sched();
        std::lock_guard<std::mutex> lock(s.mutex);
        q->pending = false;
    }

    void qelem_free(queue_element* q)
    {
        if (!q)
        {
            return;
        }
        Scheduler& s = sched();
        {
            std::unique_lock<std::mutex> lock(s.mutex);
            q->pending = false;
            s.tasks.erase(std::remove_if(s.tasks.begin(), s.tasks.end(),
                                         [q](const Task& t) { return t.q == q; }),
                          s.tasks.end());
            wait_for_qelem(s, lock, q);
        }
        delete q;
    }

    void defer_low(void* owner, method fn, symbol* sel, long argc, atom* argv)
    {
        if (!fn)
        {
            return;
        }
        Task t;
        t.owner = owner;
        t.fn = fn;
        t.s = sel;
        if (argc > 0 && argv)
        {
            t.atoms.assign(argv, argv + argc);
        }
        Scheduler& s = sched();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.tasks.push_back(std::move(t));
        s.changed.notify_all();
    }

    void quittask_install(method fn, void* arg)
    {
        if (fn)
        {
            std::lock_guard<std::mutex> lock(sched().mutex);
            sched().quit_tasks.emplace_back(fn, arg);
        }
    }

    void quittask_remove(method fn)
    {
        std::lock_guard<std::mutex> lock(sched().mutex);
        auto& tasks = sched().quit_tasks;
        tasks.erase(std::remove_if(tasks.begin(), tasks.end(),
                                   [fn](const auto& t) { return t.first == fn; }),
                    tasks.end());
    }

    void idle_routine_install(method fn, void* arg)
    {
        if (fn)
        {
            std::lock_guard<std::mutex> lock(sched().mutex);
            sched().idle.emplace_back(fn, arg);
        }
    }

    void idle_routine_remove(method fn, void* arg)
    {
        std::lock_guard<std::mutex> lock(sched().mutex);
        auto& idle = sched().idle;
        idle.erase(std::remove(idle.begin(), idle.end(), std::make_pair(fn, arg)), idle.end());
    }
}
