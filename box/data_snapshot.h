// Copies of the tracks a frame shows, taken under the data lock, so that the
// panel paints outside it: the list road goes on writing the tracks while the
// record adapters read the copies. A copy is taken whole under the lock, so a
// painted frame holds every list written before it and none after; each copy
// follows its track, so a frame copies only what changed since the last one.
#pragma once

#include "box/data_extremes.h"
#include "trackdata/core/vost_track.h"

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
// each view (0 none; the editors' change types), and whether the views' geometry and the
// region strip's background are to follow.
struct FrameChanges
{
    int types[FrameViews];
    bool geometry;
    bool region;

    bool any() const
    {
        for (int t : types)
            if (t != 0)
                return true;
        return geometry || region;
    }
    // Those of `later` over these: the latest type of a view stands.
    void merge(const FrameChanges& later)
    {
        for (int v = 0; v < FrameViews; ++v)
            if (later.types[v] != 0)
                types[v] = later.types[v];
        geometry = geometry || later.geometry;
        region = region || later.region;
    }
    void clear() { *this = FrameChanges{}; }
};

// One frame: the tracks it shows (the container's first, `tableSize` of them, then the
// others the panel reads), each held by one reference while the frame lists it, their
// copies, and the changes told since the panel took the frame before it.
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
    FrameChanges changes{};
};

// Two frames between whoever writes the tracks (with the data lock held, on any thread)
// and the panel's thread that reads them. The writer brings the spare frame up to date
// after its writes and marks it newer; the reader takes the spare as its frame when it is
// newer, and the frame it read becomes the spare. Neither holds anything the other waits
// for: the writer never waits, and the reader waits only while a writer fills the spare,
// which it does in one go.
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
