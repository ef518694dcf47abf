/*
 * Pastes a section of one track over a section of another, so the target may grow or shrink.
 * pasteSegment checks the arguments and the kinds, then picks the route by whether the target has
 * time tags. Both routes work out how many elements to add or drop, make room, insert or remove,
 * and then overwrite the section through vostTrack_setSegment. Making room can swap the track in
 * the cell for a clone, so after that step the pointer from assureRoom must be used.
 */
#include "trackdata/core/vost_container.h"

#include "trackdata/core/vost_container_internal.h"
#include "trackdata/core/vost_util_internal.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
// Makes room for `extra` more elements by putting a bigger clone in the cell.
VostTrackSt* assureRoom(VostContainerSt* container, int buffer, int index, VostTrackSt* track,
                        long long extra)
{
    // Summed in long long, since size plus extra may pass INT_MAX before the range test below.
    const long long needed = static_cast<long long>(track->size) + extra;
    if (needed <= track->maxSize)
        return track;
    if (needed > INT_MAX)
        return nullptr;
    return vostContainer_setTrackMaxSize(container, buffer, index, static_cast<int>(needed));
}

bool pasteTimeTagged(VostContainerSt* container, int buffer, int index, VostTrackSt* track,
                     const VostTrackSt* source, double time, double duration, double sourceTime,
                     double sourceDuration, int* result)
{
    const int i0 = vostTrack_getNextIndex(track, -1, time);
    const int i1 = vostTrack_getCurrentIndex(track, -1, time + duration);
    const int j0 = vostTrack_getNextIndex(source, -1, sourceTime);
    const int j1 = vostTrack_getCurrentIndex(source, -1, sourceTime + sourceDuration);
    // Both ranges include their ends. With i0 = 2, i1 = 4 and j0 = 0, j1 = 4, three elements give
    // way to five, so diff is 2.
    const int diff = (j1 - j0) - (i1 - i0);
    track = assureRoom(container, buffer, index, track, diff);
    if (track == nullptr)
        return false;
    int n = j1 - j0 + 1;
    if (diff < 0)
        vostTrack_remove(track, i0, -diff, sourceDuration - duration);
    else
    {
        // A diff of 0 also comes here, so the change in duration is still handed over. If fewer
        // elements go in than asked, n shrinks to the room there is: i0 = 2, i1 = 4 and one
        // inserted gives 4.
        const int inserted = vostTrack_insert(track, i1 + 1, diff, sourceDuration - duration);
        if (inserted < diff)
            n = i1 + inserted - i0 + 1;
    }
    const int written = vostTrack_setSegment(track, i0, n, source, time);
    *result = vostTrack_changedElements(track, i0, written);
    return true;
}

bool pasteSampled(VostContainerSt* container, int buffer, int index, VostTrackSt* track,
                  const VostTrackSt* source, bool durationGiven, double time, double duration,
                  double sourceTime, double sourceDuration, int* result)
{
    const double offset = track->sampleOffset;
    const double period = track->samplePeriod;
    const double rate = track->sampleRate;
    if (!durationGiven)
        sourceDuration = source->size * period;
    // The replaced section is cut at the track's end: with end = 1000, time = 900 and duration =
    // 300, only 100 remain. Past the end it becomes 0, so nothing is taken as replaced.
    const double end = track->size * period + offset;
    if (time + duration > end)
        duration = std::max(end - time, 0.0);

    // m is where elements are added or dropped and u how much time that covers; o is where writing
    // starts and t how long it lasts. All four count from the track's start.
    double m, u, o, t, v = 0.0, newOffset = offset;
    if (time <= offset)
    {
        const double s = source->sampleOffset > sourceTime ? source->sampleOffset : 0.0;
        m = 0.0;
        t = sourceDuration - s;
        u = offset - time + t - duration;
        o = 0.0;
        v = -s;
        newOffset = time + s;
    }
    else if (time >= end)
    {
        // The gap between the old end and the paste is added too: end = 1000, time = 1200 and a
        // source of 300 give u = 500, with writing from 1200.
        m = end - offset;
        u = time - end + sourceDuration;
        o = time - offset;
        t = sourceDuration;
    }
    else
    {
        m = time - offset;
        u = sourceDuration - duration;
        o = time - offset;
        t = sourceDuration;
    }

    // The rounding of the start is taken back out of the length, so the end lands on the nearest
    // element. For a = 1.4 and a length of 2.2, b is 1, w is 2.6 and d is 3, which ends at 4, as
    // 3.6 rounded does.
    const double a = m * 0.001 * rate;
    const double b = std::floor(a + 0.5);
    const double w = u * 0.001 * rate - (b - a);
    const int d = vostSaturatedInt(std::floor(w + 0.5));
    track = assureRoom(container, buffer, index, track, d);
    if (track == nullptr)
        return false;
    if (w * period >= 0.0)
        vostTrack_insert(track, vostSaturatedInt(b), d, w * period);
    else
        vostTrack_remove(track, vostSaturatedInt(b), -d, w * period);

    const double g = o * 0.001 * rate;
    const double h = std::floor(g + 0.5);
    const int count = vostSaturatedInt(std::floor(t * 0.001 * rate - (h - g) + 0.5));
    const int written =
        vostTrack_setSegment(track, vostSaturatedInt(h), count, source, v - period * (h - g));
    *result = vostTrack_changedElements(track, vostSaturatedInt(h), written);
    vostTrack_setSampleOffset(track, newOffset);
    return true;
}

// False when nothing is pasted.
bool pasteSegment(VostContainerSt* container, int buffer, int index, const VostTrackSt* source,
                  bool durationGiven, double time, double duration, double sourceTime,
                  double sourceDuration, int* result)
{
    if (container == nullptr || source == nullptr || container->numBuffers <= 0 || index < 0 ||
        index >= container->numTracks)
        return false;
    // Clamping relies on the test above: without buffers it would yield -1.
    buffer = vostClampBuffer(container, buffer);
    VostTrackSt* track = vostCell(container, buffer, index);
    // A track pasted into itself would be read while it is rewritten.
    if (track == nullptr || track == source || vostTrack_checkKind(track, source) == 0)
        return false;
    if (track->timeTags != nullptr)
        return pasteTimeTagged(container, buffer, index, track, source, time, duration, sourceTime,
                               sourceDuration, result);
    return pasteSampled(container, buffer, index, track, source, durationGiven, time, duration,
                        sourceTime, sourceDuration, result);
}
} // namespace

int vostContainer_pasteTrackSegment(VostContainerSt* target, int buffer, int index,
                                    const VostTrackSt* sourceTrack, int durationFlag, double time,
                                    double duration, double sourceTime, double sourceDuration)
{
    int result = 0;
    if (!pasteSegment(target, buffer, index, sourceTrack, durationFlag != 0, time, duration,
                      sourceTime, sourceDuration, &result))
        return 0;
    return result;
}

// Buffer numbers are checked here, not clamped. Each pair of tracks is tested before the first
// paste, so a mismatch leaves the target untouched. A later failure skips just that track, and the
// return value counts the tracks that were pasted.
int vostContainer_pasteBufferSegment(VostContainerSt* target, int buffer,
                                     const VostContainerSt* source, int sourceBuffer, double time,
                                     double duration, double sourceTime, double sourceDuration)
{
    if (target == nullptr || source == nullptr || buffer < 0 || buffer >= target->numBuffers ||
        sourceBuffer < 0 || sourceBuffer >= source->numBuffers ||
        target->numTracks != source->numTracks || target->numTracks <= 0)
        return 0;
    for (int t = 0; t < target->numTracks; ++t)
    {
        const VostTrackSt* a = vostContainer_getTrackByIndex(target, buffer, t);
        const VostTrackSt* b = vostContainer_getTrackByIndex(source, sourceBuffer, t);
        if (a == nullptr || b == nullptr || vostTrack_checkKind(a, b) == 0)
            return 0;
    }
    int pasted = 0;
    for (int t = 0; t < target->numTracks; ++t)
    {
        int result = 0;
        if (pasteSegment(target, buffer, t, vostContainer_getTrackByIndex(source, sourceBuffer, t),
                         true, time, duration, sourceTime, sourceDuration, &result))
            ++pasted;
    }
    return pasted;
}
