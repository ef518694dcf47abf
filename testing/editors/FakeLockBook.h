#pragma once

#include "testing/editors/RecordUse.h"

#include <algorithm>

// The lock bookkeeping of a fake data object: how often and how deep it was locked, and
// the unlocks that found no lock to release.
struct FakeLockBook
{
    int lockDepth = 0;
    int maxDepth = 0;
    int lockCount = 0;
    int badUnlocks = 0;
    int exclusiveLocks = 0;

    void lock(int exclusive)
    {
        ++lockCount;
        ++lockDepth;
        maxDepth = std::max(maxDepth, lockDepth);
        if (exclusive != 0)
            ++exclusiveLocks;
    }

    void unlock()
    {
        if (lockDepth <= 0)
            ++badUnlocks;
        else
            --lockDepth;
    }

    // The editors that read this data never lock it exclusively.
    RecordUseCounts lockMisuse() const
    {
        return {{"lockDepth", lockDepth},
                {"badUnlocks", badUnlocks},
                {"exclusiveLocks", exclusiveLocks}};
    }
};
