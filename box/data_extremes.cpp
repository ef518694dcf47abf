/*
 * Keeps a binary tree of extremes in one array: the root is node 1, the children of node k are 2k
 * and 2k+1, and the elements fill the upper half. The follow method compares the track with the
 * state of the last call, then does nothing, updates the changed leaves, or reads everything again
 * through rebuild. Slots derive from the count of front inserts, so an element keeps its leaf
 * while its index moves.
 */
#include "box/data_extremes.h"

#include <algorithm>
#include <new>

namespace
{
// The smallest power of two from 16 up that holds the elements: 17 give 32. slotOf masks with
// leaves - 1, which wraps correctly only for a power of two.
unsigned leavesFor(long long elements)
{
    unsigned n = 16;
    while (static_cast<long long>(n) < elements)
        n *= 2;
    return n;
}
} // namespace

bool FollowedExtremes::rebuild(const VostTrackSt* t)
{
    valid = false;
    const long long values = static_cast<long long>(t->mxRows) * t->mxCols;
    const int elements = std::max(t->size, 0);
    if (t->mxData == nullptr || values <= 0)
        return false;
    try
    {
        leaves = leavesFor(elements);
        nodes.assign(2 * static_cast<std::size_t>(leaves), ValueExtremes{});
    }
    catch (const std::bad_alloc&)
    {
        // Swapping with an empty vector gives the memory back, which clear would keep.
        std::vector<ValueExtremes>().swap(nodes);
        leaves = 0;
        return false;
    }
    // Set before the leaves, since slotOf reads it.
    frontInserts = t->frontInserts;
    for (int i = 0; i < elements; ++i)
        setLeaf(i, ValueExtremes::of(t->mxData + i * values, values));
    // Downwards, so that both children are merged before their parent.
    for (unsigned node = leaves - 1; node >= 1; --node)
        mergeUp(node);
    serial = t->serial;
    edits = t->edits;
    size = elements;
    mxRows = t->mxRows;
    mxCols = t->mxCols;
    valid = true;
    return true;
}

bool FollowedExtremes::grow(long long elements)
{
    // The elements kept move to their slots in a larger tree; none is read again.
    const unsigned wider = leavesFor(elements);
    std::vector<ValueExtremes> next;
    try
    {
        next.assign(2 * static_cast<std::size_t>(wider), ValueExtremes{});
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    // Still with the old insert count: at 20 inserts, element 0 moves from slot 3 of 16 to slot 19
    // of 32.
    for (int i = 0; i < size; ++i)
        next[wider + ((static_cast<unsigned>(frontInserts) - 1u - static_cast<unsigned>(i)) &
                      (wider - 1u))] = nodes[leaves + slotOf(i)];
    nodes.swap(next);
    leaves = wider;
    for (unsigned node = leaves - 1; node >= 1; --node)
        mergeUp(node);
    return true;
}

bool FollowedExtremes::follow(const VostTrackSt* t)
{
    const long long now = std::max(t->size, 0);
    // Only front inserts and drops at the end since the last call: the
    // elements kept moved back by the inserts, and keep their slots.
    const unsigned inserted =
        static_cast<unsigned>(t->frontInserts) - static_cast<unsigned>(frontInserts);
    // A count that went backwards wraps to a huge unsigned difference, fails the bounds and leads
    // to a rebuild.
    const bool followsOn = valid && t->serial != 0 && t->serial == serial && t->edits == edits &&
                           t->mxRows == mxRows && t->mxCols == mxCols && t->mxData != nullptr &&
                           inserted <= static_cast<unsigned long long>(now) &&
                           now <= static_cast<long long>(size) + inserted;
    if (!followsOn)
        return rebuild(t);
    if (inserted == 0 && now == size)
        return true;
    if (now > static_cast<long long>(leaves) && !grow(now))
    {
        valid = false;
        return false;
    }
    const long long values = static_cast<long long>(mxRows) * mxCols;
    const long long end = static_cast<long long>(size) + inserted;
    // From here indices are the new ones: element 0 at count 5 has slot 4, and so has index 2 at
    // count 7.
    frontInserts = t->frontInserts;
    // The dropped ones first: a new element may take the slot one left.
    for (long long i = now; i < end; ++i)
        setLeaf(i, ValueExtremes{});
    for (long long i = 0; i < static_cast<long long>(inserted); ++i)
        setLeaf(i, ValueExtremes::of(t->mxData + i * values, values));
    const long long changed = static_cast<long long>(inserted) + (end - now);
    unsigned depth = 0;
    for (unsigned n = leaves; n > 1; n /= 2)
        ++depth;
    // Re-merges the whole tree once separate paths would cost as much: with 16 leaves, depth 4,
    // from 4 changes on.
    if (changed * depth >= static_cast<long long>(leaves))
        for (unsigned node = leaves - 1; node >= 1; --node)
            mergeUp(node);
    else
    {
        // Runs after every leaf is set, so the last walk through a shared ancestor finds both
        // children current.
        auto up = [this](long long i)
        {
            for (unsigned node = (leaves + slotOf(i)) / 2; node >= 1; node /= 2)
                mergeUp(node);
        };
        for (long long i = now; i < end; ++i)
            up(i);
        for (long long i = 0; i < static_cast<long long>(inserted); ++i)
            up(i);
    }
    size = static_cast<int>(now);
    return true;
}
