// Copies of the tracks a frame shows, taken by whoever writes the tracks after
// its writes (with the data lock held), so that the panel paints without the
// lock: the list road goes on writing the tracks while the record adapters read
// the copies. A frame holds every write handed over before it and none after;
// each copy follows its track, so a frame copies only what changed since the
// last one.
//
// Threads. The writer is whichever thread holds the box's data lock as it leaves
// it (a list on the scheduler's thread or the main thread, a message, a file
// read): the lock makes the writers one at a time. The reader is the main thread
// (a refresh, a paint, a gesture). Each field has one writer:
//
//   FrameHandover::state   writer: sets Filling (CAS, acquire), then the spare's
//                          index with Newer (store, release) once the spare is
//                          filled. Reader: takes a Newer spare when not Filling
//                          (CAS, acq_rel): the spare's index flips and Newer goes.
//                          The writer's acquire CAS sees what the reader did with
//                          the frame it gave up; the reader's acquire sees the fill.
//   frames[spare]          the writer's while it is the spare (between its acquire
//                          CAS and its release store): tracks, copies, changes, order.
//   frames[readIndex]      the reader's, changes absorbed and logged writes taken in
//                          place, until a take makes it the spare.
//   readIndex              the reader's own.
//   FrameLog::committed    writer: store release after an entry and its values are
//                          written; reader: load acquire in oldest().
//   FrameLog::dropped      writer: store seq_cst in letGo() once the whole frame that
//                          holds the entries before it is handed over; reader: load
//                          acquire, then again seq_cst after its store of holding.
//   FrameLog::taken        reader: store release in pop() once it read the entry and
//                          its values; writer: load acquire in reserve().
//   FrameLog::holding      reader: store seq_cst in beginTaking(), release in pop()
//                          and endTaking() (Idle); writer: load seq_cst in reserve().
//                          Against dropped, as in Dekker's: a writer that does not see
//                          the reader's holding let go before the reader looked, and the
//                          reader then sees dropped and holds from there.
//   entries[], store[]     an entry is the writer's from reserve() to its commit, then
//                          the reader's until it is taken, or let go of and not held:
//                          the writer's room ends at the oldest entry not taken nor let
//                          go of, or held (and at that entry's values in the store).
//   valuesNext, droppedNext, reserved   the writer's own.
//
// In the panel (SpectrumGUI): `wholeAsks` counts the reader's asks for a whole frame
// (store release; the writer loads it acquire) and `wholeAnswered` the asks the
// writer's last whole frame answered (the writer's own); the next hold of the data lock
// answers an ask, a list's or the one the asking refresh queues; `relisted` counts the main
// thread's changes of the tracks a frame must list, which the writer compares (load
// acquire) with the count it last listed: the views' held tracks, changed under the
// data lock, and the region strip's track (`regionTrack`, stored release before
// `relisted` moves, release); `handed`, `listing`, `handedOrder` and `loggedValues`
// are the writer's own.
//
// A ring of one writer and one reader: no index has two writers, and neither side
// waits for the other, but the reader's take while a writer fills the spare (one
// copy of what the writes changed). A log without room makes the writer hand over a
// whole frame, which lets go of the entries before it and tells their changes; the
// reader takes it, and the changes of older entries it still reads.
#pragma once

#include "box/data_extremes.h"
#include "trackdata/core/vost_track.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

class TrackSnapshot
{
public:
    TrackSnapshot() = default;
    ~TrackSnapshot();
    TrackSnapshot(const TrackSnapshot&) = delete;
    TrackSnapshot& operator=(const TrackSnapshot&) = delete;

    // Copies the tracks (null ones are skipped); the caller holds the data
    // lock. A track keeps the copy that followed it in the last take, and
    // storage grows to the largest tracks seen and is kept, so steady frames
    // allocate nothing.
    void take(VostTrackSt* const* tracks, int count);
    // Makes room in front of the copies for the inserts the next takes copy;
    // call it without the data lock, while no copy is read.
    void makeRoom();
    // The copy of a track taken by the last take, else the track itself.
    VostTrackSt* find(VostTrackSt* track) const
    {
        for (const std::unique_ptr<Copy>& c : copies)
            if (c->taken && c->live == track)
                return &c->copy.track;
        return track;
    }
    int size() const { return used; }
    // The extremes of every value of a copy the last take made, kept as the
    // copy follows its track from take to take; null for a track that is no
    // such copy, or when memory ran out.
    const ValueExtremes* extremesOf(const VostTrackSt* copy) const;
    // The copy of a track taken by the last take, to take writes handed over (front: the
    // writes were front inserts); null when the track has none.
    VostTrackCopySt* followed(const VostTrackSt* track, bool front)
    {
        for (const std::unique_ptr<Copy>& c : copies)
            if (c->taken && c->live == track)
            {
                c->inPart = front;
                return &c->copy;
            }
        return nullptr;
    }
    // Whether the last take copied only the track's front inserts.
    bool copiedInPart(const VostTrackSt* track) const
    {
        for (const std::unique_ptr<Copy>& c : copies)
            if (c->taken && c->live == track)
                return c->inPart;
        return false;
    }

private:
    struct Copy
    {
        Copy() { vostTrackCopy_init(&copy); }
        ~Copy() { vostTrackCopy_free(&copy); }
        Copy(const Copy&) = delete;
        Copy& operator=(const Copy&) = delete;
        VostTrackSt* live = nullptr;
        bool taken = false;
        bool inPart = false;
        mutable VostTrackCopySt copy;
        mutable FollowedExtremes extremes;
    };
    Copy& copyFor(VostTrackSt* track, VostTrackSt* const* tracks, int count);

    std::vector<std::unique_ptr<Copy>> copies;
    int used = 0;
};

// The views a frame tells of: one per track of the container, the first five.
constexpr int FrameViews = 5;

// What the tracks told of since the panel last took a frame: the latest change type of
// each view (0 none; the editors' change types) with the place in the order of writes
// where it was told, and whether the views' geometry and the region strip's background
// are to follow.
struct FrameChanges
{
    int types[FrameViews];
    unsigned long long at[FrameViews];
    bool geometry;
    bool region;
    // A track's information or sample properties changed: fields beyond its elements.
    bool fields;

    bool any() const
    {
        for (int t : types)
            if (t != 0)
                return true;
        return geometry || region;
    }
    // Those of `other` with these: of each view, the type told last stands.
    void merge(const FrameChanges& other)
    {
        for (int v = 0; v < FrameViews; ++v)
            if (other.types[v] != 0 && (types[v] == 0 || other.at[v] >= at[v]))
            {
                types[v] = other.types[v];
                at[v] = other.at[v];
            }
        geometry = geometry || other.geometry;
        region = region || other.region;
        fields = fields || other.fields;
    }
    // Every type told at `order`.
    void stamp(unsigned long long order)
    {
        for (int v = 0; v < FrameViews; ++v)
            if (types[v] != 0)
                at[v] = order;
    }
    void clear() { *this = FrameChanges{}; }
};

// One frame: the tracks it shows (the container's first, `tableSize` of them, then the
// others the panel reads), each held by one reference while the frame lists it, their
// copies, the place in the order of writes they show, and the changes told since the
// panel took the frame before it.
struct Frame
{
    Frame() = default;
    ~Frame() { let_go(); }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    // Lists these tracks (references taken and let go of as the list changes) and copies
    // them; the caller holds the data lock.
    void take(const std::vector<VostTrackSt*>& list, int table);
    // Lets go of every track (the data lock held, or no list can run).
    void let_go();

    TrackSnapshot copies;
    std::vector<VostTrackSt*> tracks;
    int tableSize = -1;
    unsigned long long order = 0;
    FrameChanges changes{};
};

// The writes of one hold of the data lock that copies can take without the tracks: per
// track, the elements the writes made new (the newest, inserted at the front, or all of
// a small track's), with the track's counts after them.
struct LoggedWrite
{
    VostTrackSt* track;
    int front;
    int count;
    int size;
    int frontInserts;
    int edits;
    unsigned long long values; // where its values start in the log's store
};

struct LoggedWrites
{
    unsigned long long order;
    FrameChanges told;
    int count;
    LoggedWrite writes[FrameViews];
    // The store's places of its values and after them.
    unsigned long long valuesBegin;
    unsigned long long valuesEnd;
};

// The log of such writes, from whoever writes the tracks (data lock held) to the panel's
// thread, which takes them into the copies of its frame. Fixed room, taken at its making:
// the writer never waits; a log without room makes the writer hand over a whole frame
// instead. A whole frame makes the writes logged before it needless: the writer lets go
// of them (their room is its again), but of those the reader is taking now, which it
// keeps until the reader is done.
class FrameLog
{
public:
    FrameLog();
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;

    // The writer's side: room for writes of `values` floats in all, from `*at` in the
    // store, or null; then the values of each write (`valuesAt`), and commit.
    LoggedWrites* reserve(long long values, unsigned long long* at);
    float* valuesAt(unsigned long long at) { return store.get() + at % StoreSize; }
    void commit();
    // The changes of the writes logged since the writer last let go, that the reader may
    // not have taken, added to `told`: the whole frame that holds them tells them.
    void untakenChanges(FrameChanges* told) const;
    // Lets go of every write logged: a whole frame handed over holds them.
    void letGo();

    // The reader's side: begin taking (true where the writer let go of writes the reader
    // had not taken: the newest whole frame holds them); the oldest writes not taken, or
    // null; pop them; end taking.
    bool beginTaking();
    const LoggedWrites* oldest() const;
    const float* valuesAt(unsigned long long at) const { return store.get() + at % StoreSize; }
    void pop();
    void endTaking() { holding.store(Idle, std::memory_order_release); }

    static constexpr long long Entries = 1024;
    static constexpr long long StoreSize = 1 << 16;

private:
    static constexpr unsigned long long Idle = ~0ull;
    std::unique_ptr<LoggedWrites[]> entries;
    std::unique_ptr<float[]> store;
    // The writer's: entries committed, and those let go of (all before it).
    std::atomic<unsigned long long> committed{0};
    std::atomic<unsigned long long> dropped{0};
    // The reader's: entries taken, and the oldest it may be reading now (Idle between takes).
    std::atomic<unsigned long long> taken{0};
    std::atomic<unsigned long long> holding{Idle};
    // The writer's own.
    unsigned long long valuesNext = 0;
    unsigned long long droppedNext = 0;
    LoggedWrites* reserved = nullptr;
};

// Inline: the list road logs its writes once per list.
inline LoggedWrites* FrameLog::reserve(long long values, unsigned long long* at)
{
    const unsigned long long c = committed.load(std::memory_order_relaxed);
    // The oldest entry still needed: not taken nor let go of, or held by the reader.
    unsigned long long low = std::max(taken.load(std::memory_order_acquire), droppedNext);
    low = std::min(low, holding.load(std::memory_order_seq_cst));
    if (c - low >= static_cast<unsigned long long>(Entries) || values < 0 || values > StoreSize)
        return nullptr;
    // The values of one hold lie in one piece: the end of the store is left over.
    unsigned long long from = valuesNext;
    const unsigned long long offset = from % StoreSize;
    if (offset + static_cast<unsigned long long>(values) > static_cast<unsigned long long>(StoreSize))
        from += StoreSize - offset;
    const unsigned long long valuesLow = low == c ? valuesNext : entries[low % Entries].valuesBegin;
    if (from + static_cast<unsigned long long>(values) - valuesLow >
        static_cast<unsigned long long>(StoreSize))
        return nullptr;
    reserved = &entries[c % Entries];
    reserved->valuesBegin = from;
    reserved->valuesEnd = from + static_cast<unsigned long long>(values);
    *at = from;
    return reserved;
}

inline void FrameLog::commit()
{
    if (reserved == nullptr)
        return;
    valuesNext = reserved->valuesEnd;
    reserved = nullptr;
    committed.store(committed.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

// Two frames and a log between whoever writes the tracks (with the data lock held, on any
// thread) and the panel's thread that reads them. The writer brings the spare frame up to
// date after its writes and marks it newer, or logs the writes a copy can take without the
// tracks; the reader takes the spare as its frame when it is newer (the frame it read
// becomes the spare), then takes the logged writes into its frame, and the changes of
// those older than it. Neither holds anything the other waits for: the writer never waits,
// and the reader waits only while a writer fills the spare, which it does in one go.
class FrameHandover
{
public:
    // The writer's side (data lock held): `fill(frame)` brings the spare up to date.
    template <typename Fill> void publish(Fill&& fill)
    {
        unsigned s = state.load(std::memory_order_acquire);
        // Fails only where the reader took the spare meanwhile: the other frame is then
        // the spare.
        while (!state.compare_exchange_weak(s, s | Filling, std::memory_order_acquire,
                                            std::memory_order_acquire))
        {
        }
        fill(frames[s & Spare]);
        state.store((s & Spare) | Newer, std::memory_order_release);
    }
    FrameLog& log() { return writes; }
    // The reader's side: the spare becomes the frame read when it is newer; false when it
    // is not. A spare newer already that a writer fills again is waited for.
    bool take();
    Frame& read() { return frames[readIndex]; }
    const Frame& read() const { return frames[readIndex]; }

private:
    enum : unsigned
    {
        Spare = 1u,   // the index of the spare frame
        Filling = 2u, // a writer fills the spare
        Newer = 4u    // the spare holds writes the frame read does not
    };
    Frame frames[2];
    FrameLog writes;
    std::atomic<unsigned> state{1u};
    // The reader's own: the frame it reads, the one that is not spare.
    unsigned readIndex = 0;
};

// The snapshot the record adapters read on this thread (set while a frame is
// painted), else null.
extern thread_local const TrackSnapshot* spectrumPaintedSnapshot;

// While it lives, the record adapters on this thread read the snapshot's
// copies instead of the tracks.
class TrackSnapshotScope
{
public:
    explicit TrackSnapshotScope(const TrackSnapshot* snapshot) : previous(spectrumPaintedSnapshot)
    {
        spectrumPaintedSnapshot = snapshot;
    }
    ~TrackSnapshotScope() { spectrumPaintedSnapshot = previous; }
    TrackSnapshotScope(const TrackSnapshotScope&) = delete;
    TrackSnapshotScope& operator=(const TrackSnapshotScope&) = delete;

private:
    const TrackSnapshot* previous;
};

// The track a record adapter reads: the painted copy while a frame is painted.
inline VostTrackSt* spectrum_painted_track(VostTrackSt* track)
{
    const TrackSnapshot* s = spectrumPaintedSnapshot;
    return s != nullptr ? s->find(track) : track;
}
