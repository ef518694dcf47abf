#include "box/data_snapshot.h"

#include <algorithm>
#include <cstring>

thread_local const TrackSnapshot* spectrumPaintedSnapshot = nullptr;

namespace
{
// Copies n leading items of a vector into storage that only grows.
template <typename T> T* copyInto(std::vector<T>& storage, const T* from, size_t n)
{
    if (from == nullptr)
        return nullptr;
    if (storage.size() < n)
        storage.resize(n);
    if (n > 0)
        std::memcpy(storage.data(), from, n * sizeof(T));
    return storage.data();
}
} // namespace

void TrackSnapshot::copyTrack(Copy& c, VostTrackSt* live)
{
    c.live = live;
    // The fields as they stand: the hash tables, the container and the
    // non-numeric user data are only changed on the main thread, which is
    // the painting thread; the element vectors are copied.
    c.track = *live;
    const size_t n = static_cast<size_t>(std::max(live->size, 0));
    const size_t values = static_cast<size_t>(std::max(live->mxRows, 0)) *
                          static_cast<size_t>(std::max(live->mxCols, 0));
    c.track.mxData = copyInto(c.data, live->mxData, n * values);
    c.track.mxVarRows = copyInto(c.varRows, live->mxVarRows, n);
    c.track.timeTags = copyInto(c.times, live->timeTags, n);
    c.track.nonNumItems = copyInto(
        c.items, live->nonNumItems,
        n * static_cast<size_t>(std::max(live->nonNumItemsPerElement, 0)));
    // Nothing may free, grow or notify through the copy.
    c.track.headRoom = 0;
    c.track.headReserve = 0;
    c.track.ownsVectors = 0;
    c.track.listeners = nullptr;
    c.track.silent = 1;
}

void TrackSnapshot::take(VostTrackSt* const* tracks, int count)
{
    used = 0;
    for (int i = 0; i < count; ++i)
    {
        VostTrackSt* t = tracks[i];
        if (t == nullptr || find(t) != t)
            continue;
        if (copies.size() <= static_cast<size_t>(used))
            copies.emplace_back();
        copyTrack(copies[static_cast<size_t>(used)], t);
        ++used;
    }
}
