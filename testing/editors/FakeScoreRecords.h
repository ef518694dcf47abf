#pragma once

#include "editors/framework/core/DralGuiInterface.h"
#include "testing/editors/RecordUse.h"

#include <memory>
#include <string>
#include <vector>

// One note of the fake score. Its event handle is its address, stable while it lives.
struct FakeNote
{
    double time = 0.0;
    double pitch = 60.0;
    double duration = 100.0;
};

// Notes in time order, readable by index (vector true) or as an event list. Every slot
// checks its addressing (an index-addressed call passes a null event and a valid index, an
// event-list call a live handle and -1; a bad one is counted, never used), counts the lock
// balance and logs its writes.
struct FakeScoreData
{
    bool vector = true;
    std::vector<std::unique_ptr<FakeNote>> notes;
    double duration = 0.0; // what get_duration answers; add raises it to the new note's end

    int lockDepth = 0;
    int lockCount = 0;
    int exclusiveLocks = 0;   // lock_data asked with a non-zero flag
    int badUnlocks = 0;       // unlock without lock
    int badAddresses = 0;     // index or handle that names no note, or the wrong form
    int unlockedAccesses = 0; // data slots called while not locked
    // Writes through the record in order: "move 3 12", "pitch 2 62", "duration 1 40",
    // "remove 7", "add 5000 60 100" (positions at the time of the call).
    std::vector<std::string> edits;

    // The score editor never locks exclusively.
    RecordUseCounts recordMisuse() const
    {
        return {{"lockDepth", lockDepth},
                {"badUnlocks", badUnlocks},
                {"exclusiveLocks", exclusiveLocks},
                {"badAddresses", badAddresses},
                {"unlockedAccesses", unlockedAccesses}};
    }

    int size() const { return static_cast<int>(notes.size()); }
    // Inserts after the notes at or before `time`; the index.
    int add(double time, double pitch, double duration = 100.0);
    FakeNote* at(int index) const { return notes[static_cast<size_t>(index)].get(); }
    void* handleAt(int index) const { return at(index); }
    // Position of a handle, -1 when it is not a live note.
    int positionOf(const void* handle) const;
};

namespace FakeScoreRecords
{
// Every slot filled (name "score").
_dralGuiInterfaceScore* full();
} // namespace FakeScoreRecords
