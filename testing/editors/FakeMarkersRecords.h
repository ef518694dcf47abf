#pragma once

#include "editors/framework/core/DralGuiInterface.h"
#include "testing/editors/RecordUse.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// One marker of the fake markers data. Its event handle is its address, stable while it
// lives. values holds one number per data column (see FakeMarkersData::columnNames).
struct FakeMarker
{
    double time = 0.0;
    std::vector<double> values;
    std::string label;
    bool hasLabel = true; // false: the record answers a null label
    int position = 0;     // kept by the data: index in time order
};

// Markers in time order, readable in index mode (vector true) or as an event list. Every
// slot checks its indexes and handles (a bad one is counted, never read), counts its calls
// and the lock balance.
struct FakeMarkersData
{
    bool vector = true;
    // Column names as the record looks them up; a name's position is its column index.
    // Value columns are read from FakeMarker::values; "label" names the label column.
    std::vector<std::string> columnNames{"duration", "offset", "cue", "cue2", "label"};
    std::vector<std::unique_ptr<FakeMarker>> markers;

    int lockDepth = 0;                // current balance
    int exclusiveDepth = 0;           // exclusive locks held
    int maxDepth = 0;                 // deepest nesting seen
    int lockCount = 0;                // lock_data calls
    int badUnlocks = 0;               // unlock without lock
    int badLocks = 0;                 // an exclusive lock asked inside a shared one
    int badIndexes = 0;               // index out of range
    int badEvents = 0;                // handle not among the markers (or null)
    int unlockedReads = 0;            // data slots called while not locked
    std::map<std::string, int> calls; // slot name -> calls
    // Writes through the record in order: "move <position before>", "remove <position>".
    std::vector<std::string> edits;
    // add refuses a marker this close to an existing one and answers that one's index, as
    // the box's record does at 0.001; negative: never refuses.
    double refuseWithin = -1.0;
    // What get_inspector_gui answers.
    _dral_guiInterface* inspectorRecord = nullptr;

    RecordUseCounts recordMisuse() const
    {
        return {{"lockDepth", lockDepth},
                {"badUnlocks", badUnlocks},
                {"badLocks", badLocks},
                {"badIndexes", badIndexes},
                {"badEvents", badEvents}};
    }

    int size() const { return static_cast<int>(markers.size()); }
    int reads() const; // every call of a slot that reads markers
    int callsOf(const std::string& slot) const;
    void clearCounts();

    // Inserts after the markers at or before `time`; the index.
    int insert(double time, std::vector<double> values, const std::string& label,
               bool hasLabel = true);
    // A marker with duration, offset, cue and cue2 in the default columns.
    int add(double time, double duration = 0.0, double offset = 0.0, double cue = -1.0,
            double cue2 = -1.0, const char* label = nullptr);
    void removeAt(int index);
    // Moves a marker to a new time, keeping its handle; its new index.
    int moveTo(int index, double time);
    void clear()
    {
        markers.clear();
        renumber();
    }
    FakeMarker* at(int index) const { return markers[static_cast<size_t>(index)].get(); }
    void* handleAt(int index) const { return at(index); }
    // Position of a handle, -1 when it is not a live marker.
    int positionOf(const void* handle) const;
    void renumber();

    std::unordered_map<const void*, int> live; // handle -> position
};

// The data handle: the owner's buffers (one data object per buffer) and its default
// configuration text.
struct FakeMarkersOwner
{
    std::vector<FakeMarkersData*> buffers;
    std::string defaultConfig;
};

namespace FakeMarkersRecords
{
// Every slot filled (name "markers").
_dralGuiInterfaceMarkers* full();
// The slots the box leaves empty are null: get_num_columns, the six event-list slots,
// set_cue2, get_num_buffers, get_buffer and get_buffer_index.
_dralGuiInterfaceMarkers* boxLike();
} // namespace FakeMarkersRecords
