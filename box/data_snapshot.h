// Copies of the tracks a frame shows, taken under the data lock, so that the
// panel paints outside it: the list road goes on writing the tracks while the
// record adapters read the copies. A copy is taken whole under the lock, so a
// painted frame holds every list written before it and none after; each copy
// follows its track, so a frame copies only what changed since the last one.
#pragma once

#include "box/data_extremes.h"
#include "trackdata/core/vost_track.h"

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
