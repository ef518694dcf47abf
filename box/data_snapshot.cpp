#include "box/data_snapshot.h"

#include <algorithm>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

thread_local const TrackSnapshot* spectrumPaintedSnapshot = nullptr;

namespace
{
// The reader's wait for a writer that does something short in one go: a processor pause
// at first, then the processor given to others.
void give_way(int tries)
{
    if (tries >= 64)
    {
        std::this_thread::yield();
        return;
    }
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}
} // namespace

void Frame::take(const std::vector<VostTrackSt*>& list, int table)
{
    if (list != tracks)
    {
        // Taken before the others are let go of: a track listed in both stays.
        for (VostTrackSt* t : list)
            if (t != nullptr)
                vostTrack_retain(t);
        let_go();
        tracks = list;
    }
    tableSize = table;
    copies.take(tracks.data(), static_cast<int>(tracks.size()));
}

void Frame::let_go()
{
    for (VostTrackSt* t : tracks)
        if (t != nullptr)
            vostTrack_release(t);
    tracks.clear();
}

// Written through when made: the list road's first pass through the log would
// otherwise take its page faults.
FrameLog::FrameLog()
    : entries(std::make_unique<LoggedWrites[]>(Entries)), store(std::make_unique<float[]>(StoreSize))
{
}

void FrameLog::untakenChanges(FrameChanges* told) const
{
    const unsigned long long end = committed.load(std::memory_order_relaxed);
    // Those the reader took since are told twice: taking a change again changes nothing.
    for (unsigned long long e = std::max(taken.load(std::memory_order_acquire), droppedNext);
         e < end; ++e)
        told->merge(entries[e % Entries].told);
}

void FrameLog::letGo()
{
    droppedNext = committed.load(std::memory_order_relaxed);
    // Against the reader's `holding`: of this store and the reader's, each side sees the
    // other's, or the reader sees this one first and holds nothing let go of.
    dropped.store(droppedNext, std::memory_order_seq_cst);
}

bool FrameLog::beginTaking()
{
    unsigned long long t = taken.load(std::memory_order_relaxed);
    bool skipped = false;
    for (;;)
    {
        const unsigned long long d = dropped.load(std::memory_order_acquire);
        if (d > t)
        {
            t = d;
            skipped = true;
        }
        holding.store(t, std::memory_order_seq_cst);
        // The writer let go of more meanwhile, maybe before it saw what is held: held anew.
        if (dropped.load(std::memory_order_seq_cst) <= t)
            break;
    }
    taken.store(t, std::memory_order_release);
    return skipped;
}

const LoggedWrites* FrameLog::oldest() const
{
    const unsigned long long t = taken.load(std::memory_order_relaxed);
    if (t == committed.load(std::memory_order_acquire))
        return nullptr;
    return &entries[t % Entries];
}

void FrameLog::pop()
{
    const unsigned long long t = taken.load(std::memory_order_relaxed) + 1;
    taken.store(t, std::memory_order_release);
    holding.store(t, std::memory_order_release);
}

bool FrameHandover::take()
{
    unsigned s = state.load(std::memory_order_acquire);
    for (int tries = 0;; ++tries)
    {
        if ((s & Newer) == 0)
            return false;
        if ((s & Filling) != 0)
        {
            // A writer fills the spare in one go, a copy of what its writes changed.
            give_way(tries);
            s = state.load(std::memory_order_acquire);
            continue;
        }
        // The spare is read from now on; the frame read so far is the spare.
        if (state.compare_exchange_weak(s, (s & Spare) ^ Spare, std::memory_order_acq_rel,
                                        std::memory_order_acquire))
        {
            readIndex = s & Spare;
            return true;
        }
    }
}

TrackSnapshot::~TrackSnapshot() = default;

TrackSnapshot::Copy& TrackSnapshot::copyFor(VostTrackSt* track, VostTrackSt* const* tracks,
                                            int count)
{
    // The copy that followed this track, else one whose track this frame
    // does not show, else a new one.
    for (const std::unique_ptr<Copy>& c : copies)
        if (!c->taken && c->live == track)
            return *c;
    for (const std::unique_ptr<Copy>& c : copies)
        if (!c->taken && std::find(tracks, tracks + count, c->live) == tracks + count)
            return *c;
    copies.push_back(std::make_unique<Copy>());
    return *copies.back();
}

void TrackSnapshot::take(VostTrackSt* const* tracks, int count)
{
    for (const std::unique_ptr<Copy>& c : copies)
        c->taken = false;
    used = 0;
    for (int i = 0; i < count; ++i)
    {
        VostTrackSt* t = tracks[i];
        if (t == nullptr || find(t) != t)
            continue;
        Copy& c = copyFor(t, tracks, count);
        c.live = t;
        c.taken = true;
        c.inPart = vostTrackCopy_update(&c.copy, t) == 1;
        ++used;
    }
}

const ValueExtremes* TrackSnapshot::extremesOf(const VostTrackSt* copy) const
{
    for (const std::unique_ptr<Copy>& c : copies)
        if (c->taken && &c->copy.track == copy)
            return c->extremes.follow(copy) ? &c->extremes.all() : nullptr;
    return nullptr;
}

void TrackSnapshot::makeRoom()
{
    for (const std::unique_ptr<Copy>& c : copies)
        if (c->taken)
            vostTrackCopy_makeRoom(&c->copy);
}
