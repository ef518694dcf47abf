#include "box/data_snapshot.h"

#include <algorithm>

thread_local const TrackSnapshot* spectrumPaintedSnapshot = nullptr;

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
