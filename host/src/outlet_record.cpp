// What the outlets of the boxes made by create_box send, kept until taken (while a
// listener is set, handed to it instead). A box's list road may run on any thread, in
// the host's scheduler: recording a message there waits for no lock the main thread
// takes and allocates nothing. Each sending thread
// writes into a ring of its own, made at its first message; the main thread drains
// the rings and puts the messages back in the order of a count each one took.
#include "host/src/internal.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

using namespace host::detail;

namespace
{

// One message in a ring: its head, then its atoms.
struct Head
{
    std::uint64_t order;
    symbol* box;
    symbol* selector;
    std::int32_t outlet;
    // -1: nothing more at the end of the ring, the next message is at its start.
    std::int32_t argc;
};
static_assert(sizeof(Head) % alignof(atom) == 0 && sizeof(atom) % alignof(Head) == 0,
              "heads and atoms follow one another aligned");
static_assert(sizeof(Head) == 32 && sizeof(atom) == 16, "the sizes internal.h gives");

constexpr std::int32_t WrapMark = -1;

// One writer (its thread) and one reader (whoever takes the outlets, under the drain lock).
struct Ring
{
    // Some hundreds of a long spectrum's messages: enough between two takes of a main
    // loop; a ring that fills overflows into a list under a lock.
    static constexpr std::uint64_t Bytes = kOutletRingBytes;

    Ring() : data(new (std::nothrow) unsigned char[Bytes])
    {
        // Touched now, not on the list road.
        if (data)
            std::memset(data.get(), 0, Bytes);
    }

    std::unique_ptr<unsigned char[]> data;
    // Bytes written (the writer's) and taken (the reader's).
    alignas(64) std::atomic<std::uint64_t> head{0};
    alignas(64) std::atomic<std::uint64_t> tail{0};
    // Its thread ended: taken away once empty.
    std::atomic<bool> orphaned{false};

    static std::uint64_t size_of(long argc)
    {
        return sizeof(Head) + static_cast<std::uint64_t>(argc) * sizeof(atom);
    }

    // False, writing nothing, when there is no room.
    bool put(const Head& h, const atom* argv)
    {
        const std::uint64_t need = size_of(h.argc);
        const std::uint64_t at = head.load(std::memory_order_relaxed);
        const std::uint64_t offset = at % Bytes;
        // A message lies in one piece: the end of the ring is left over.
        const std::uint64_t skip = offset + need > Bytes ? Bytes - offset : 0;
        if (need > Bytes || at + skip + need - tail.load(std::memory_order_acquire) > Bytes)
            return false;
        if (skip >= sizeof(Head))
        {
            Head mark{};
            mark.argc = WrapMark;
            std::memcpy(data.get() + offset, &mark, sizeof mark);
        }
        unsigned char* p = data.get() + (at + skip) % Bytes;
        std::memcpy(p, &h, sizeof h);
        if (h.argc > 0)
            std::memcpy(p + sizeof h, argv, static_cast<std::size_t>(h.argc) * sizeof(atom));
        head.store(at + skip + need, std::memory_order_release);
        return true;
    }

    // Every message written, as (order, message), appended to `out`.
    void take(std::vector<std::pair<std::uint64_t, host::OutletMessage>>& out)
    {
        std::uint64_t at = tail.load(std::memory_order_relaxed);
        const std::uint64_t end = head.load(std::memory_order_acquire);
        while (at < end)
        {
            const std::uint64_t offset = at % Bytes;
            Head h{};
            if (Bytes - offset >= sizeof(Head))
                std::memcpy(&h, data.get() + offset, sizeof h);
            else
                h.argc = WrapMark;
            if (h.argc == WrapMark)
            {
                at += Bytes - offset;
                continue;
            }
            host::OutletMessage m;
            m.box = h.box != nullptr ? h.box->name : "";
            m.outlet = h.outlet;
            m.selector = h.selector != nullptr ? h.selector->name : "list";
            m.atoms.resize(static_cast<std::size_t>(h.argc));
            if (h.argc > 0)
                std::memcpy(m.atoms.data(), data.get() + offset + sizeof h,
                            static_cast<std::size_t>(h.argc) * sizeof(atom));
            out.emplace_back(h.order, std::move(m));
            at += size_of(h.argc);
        }
        tail.store(at, std::memory_order_release);
    }
};

struct Record
{
    std::atomic<std::uint64_t> order{0};
    // Held by the reader; by a writer only for its first message and where its ring is full.
    std::mutex rings_mutex;
    std::vector<std::unique_ptr<Ring>> rings;
    std::mutex overflow_mutex;
    std::vector<std::pair<std::uint64_t, host::OutletMessage>> overflow;
    // One reader at a time.
    std::mutex drain_mutex;
    // The listener: set rarely, by the main thread; a sender takes its lock only while one
    // is set, so that lines from two threads never interleave.
    std::atomic<bool> listening{false};
    std::mutex listener_mutex;
    std::function<void(const host::OutletMessage&)> listener;
};

Record& record()
{
    static auto* r = new Record;
    return *r;
}

// This thread's ring, made at its first message; null where memory ran out.
struct ThreadRing
{
    Ring* ring = nullptr;
    bool tried = false;
    ~ThreadRing()
    {
        if (ring != nullptr)
            ring->orphaned.store(true, std::memory_order_release);
    }
};

Ring* this_threads_ring()
{
    thread_local ThreadRing mine;
    if (!mine.tried)
    {
        mine.tried = true;
        auto ring = std::unique_ptr<Ring>(new (std::nothrow) Ring);
        if (ring && ring->data)
        {
            Record& r = record();
            std::lock_guard<std::mutex> lock(r.rings_mutex);
            mine.ring = ring.get();
            r.rings.push_back(std::move(ring));
        }
    }
    return mine.ring;
}

host::OutletMessage message_of(symbol* box, long outlet, symbol* s, long argc, atom* argv)
{
    host::OutletMessage m;
    m.box = box != nullptr ? box->name : "";
    m.outlet = static_cast<int>(outlet);
    m.selector = s != nullptr ? s->name : "list";
    if (argc > 0 && argv != nullptr)
        m.atoms.assign(argv, argv + argc);
    return m;
}

} // namespace

namespace host::detail
{

void record_outlet(symbol* box, long outlet, symbol* s, long argc, atom* argv)
{
    Record& r = record();
    if (argc < 0 || argv == nullptr || argc > std::numeric_limits<std::int32_t>::max())
        argc = 0;
    if (r.listening.load(std::memory_order_acquire))
    {
        std::lock_guard<std::mutex> lock(r.listener_mutex);
        // A message heard (the program prints it) is not kept as well: a script of
        // any length runs in the same memory.
        if (r.listener)
        {
            r.listener(message_of(box, outlet, s, argc, argv));
            return;
        }
    }
    const std::uint64_t order = r.order.fetch_add(1, std::memory_order_relaxed);
    Head h{order, box, s, static_cast<std::int32_t>(outlet), static_cast<std::int32_t>(argc)};
    Ring* ring = this_threads_ring();
    if (ring != nullptr && ring->put(h, argv))
        return;
    std::lock_guard<std::mutex> lock(r.overflow_mutex);
    r.overflow.emplace_back(order, message_of(box, outlet, s, argc, argv));
}

std::vector<host::OutletMessage> take_recorded()
{
    Record& r = record();
    std::lock_guard<std::mutex> drain(r.drain_mutex);
    std::vector<std::pair<std::uint64_t, host::OutletMessage>> taken;
    {
        std::lock_guard<std::mutex> lock(r.rings_mutex);
        for (auto& ring : r.rings)
            ring->take(taken);
        // Rings whose threads ended are let go once empty.
        r.rings.erase(std::remove_if(r.rings.begin(), r.rings.end(),
                                     [](const std::unique_ptr<Ring>& ring)
                                     {
                                         return ring->orphaned.load(std::memory_order_acquire) &&
                                                ring->head.load(std::memory_order_acquire) ==
                                                    ring->tail.load(std::memory_order_relaxed);
                                     }),
                      r.rings.end());
    }
    {
        std::lock_guard<std::mutex> lock(r.overflow_mutex);
        for (auto& m : r.overflow)
            taken.push_back(std::move(m));
        r.overflow.clear();
    }
    std::stable_sort(taken.begin(), taken.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<host::OutletMessage> out;
    out.reserve(taken.size());
    for (auto& m : taken)
        out.push_back(std::move(m.second));
    return out;
}

std::size_t outlet_rings()
{
    Record& r = record();
    std::lock_guard<std::mutex> lock(r.rings_mutex);
    return r.rings.size();
}

void set_recorded_listener(std::function<void(const host::OutletMessage&)> listener)
{
    Record& r = record();
    std::lock_guard<std::mutex> lock(r.listener_mutex);
    r.listener = std::move(listener);
    r.listening.store(static_cast<bool>(r.listener), std::memory_order_release);
}

} // namespace host::detail
