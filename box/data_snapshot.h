// Copies of the tracks a frame shows, taken under the data lock, so that the
// panel paints outside it: the list road goes on writing the tracks while the
// record adapters read the copies. A copy is taken whole under the lock, so a
// painted frame holds every list written before it and none after.
#pragma once

#include "trackdata/core/vost_track.h"

#include <cstddef>
#include <vector>

class TrackSnapshot
{
public:
    TrackSnapshot() = default;
    TrackSnapshot(const TrackSnapshot&) = delete;
    TrackSnapshot& operator=(const TrackSnapshot&) = delete;

    // Copies the tracks (null ones are skipped); the caller holds the data
    // lock. Storage grows to the largest tracks seen and is kept, so steady
    // frames allocate nothing.
    void take(VostTrackSt* const* tracks, int count);
    // The copy of a track taken by the last take, else the track itself.
    VostTrackSt* find(VostTrackSt* track) const
    {
        for (int i = 0; i < used; ++i)
            if (copies[static_cast<std::size_t>(i)].live == track)
                return &copies[static_cast<std::size_t>(i)].track;
        return track;
    }
    int size() const { return used; }

private:
    struct Copy
    {
        VostTrackSt* live = nullptr;
        mutable VostTrackSt track{};
        std::vector<float> data;
        std::vector<int> varRows;
        std::vector<double> times;
        std::vector<void*> items;
    };
    static void copyTrack(Copy& c, VostTrackSt* live);

    std::vector<Copy> copies;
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
