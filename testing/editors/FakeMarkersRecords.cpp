/*
 * Keeps markers sorted by time and exposes them through records of function slots. A data slot
 * first counts its call, then resolves the marker by index or by event handle, and only then reads
 * it or hands the edit to FakeMarkersData. Handles are marker addresses, and a map from address to
 * position lets a stale one be detected without reading it. That map and the position stored in
 * each marker must follow every change of the list, which is why the editing methods renumber.
 * Misuse is counted rather than stopped with an error.
 */
#include "testing/editors/FakeMarkersRecords.h"

#include <algorithm>
#include <cmath>

namespace
{
FakeMarkersData* D(void* o)
{
    return static_cast<FakeMarkersData*>(o);
}

// Counts a data slot call; false when the data object is missing.
bool touch(void* o, const char* slot)
{
    if (o == nullptr)
        return false;
    FakeMarkersData* d = D(o);
    ++d->calls[slot];
    // An unlocked call is only counted; the slot still does its work.
    if (d->lockDepth == 0)
        ++d->unlockedReads;
    return true;
}

// Reads the data without a null check, so touch must have accepted the object first.
bool indexOk(void* o, int index)
{
    if (index >= 0 && index < D(o)->size())
        return true;
    ++D(o)->badIndexes;
    return false;
}

// Looks the handle up by its address and never dereferences it, so the handle of a removed marker
// can be passed in and is counted as bad.
FakeMarker* eventOf(void* o, void* event)
{
    const int p = D(o)->positionOf(event);
    if (p < 0)
    {
        ++D(o)->badEvents;
        return nullptr;
    }
    return D(o)->at(p);
}

// Answers the first match, or -1 for a null or unknown name. valueIn and setValueIn accept that
// -1, so callers need not test it.
int columnNamed(const FakeMarkersData* d, const char* name)
{
    if (name == nullptr)
        return -1;
    for (size_t i = 0; i < d->columnNames.size(); ++i)
        if (d->columnNames[i] == name)
            return static_cast<int>(i);
    return -1;
}

// A column the marker lacks answers the caller's default instead of counting as an error.
double valueIn(const FakeMarker& m, int column, double absent)
{
    return column >= 0 && column < static_cast<int>(m.values.size())
               ? m.values[static_cast<size_t>(column)]
               : absent;
}

// A write to a column the marker lacks is dropped silently.
void setValueIn(FakeMarker& m, int column, double v)
{
    if (column >= 0 && column < static_cast<int>(m.values.size()))
        m.values[static_cast<size_t>(column)] = v;
}

// Column indexes into FakeMarker::values, where -1 stands for a column that is not there.
struct Columns
{
    int duration, offset, cue, cue2;
};

// The data's own columns, used by the event-list slots (which take none).
Columns ownColumns(const FakeMarkersData* d)
{
    return {columnNamed(d, "duration"), columnNamed(d, "offset"), columnNamed(d, "cue"),
            columnNamed(d, "cue2")};
}

// An absent cue column reads as -1 while an absent duration or offset reads as 0. The label
// pointer refers to the marker's own string, so it holds only until that label changes or the
// marker is removed.
void writeValues(const FakeMarker& m, const Columns& c, double* time, double* duration,
                 double* offset, double* cue, double* cue2, const char** label)
{
    *time = m.time;
    *duration = valueIn(m, c.duration, 0.0);
    *offset = valueIn(m, c.offset, 0.0);
    *cue = valueIn(m, c.cue, -1.0);
    *cue2 = valueIn(m, c.cue2, -1.0);
    *label = m.hasLabel ? m.label.c_str() : nullptr;
}

// Index mode addresses by index, list mode by event.
FakeMarker* target(void* o, void* event, int index)
{
    // The argument of the other mode is ignored, so a wrong event handle in index mode is not
    // counted.
    if (D(o)->vector)
        return indexOk(o, index) ? D(o)->at(index) : nullptr;
    return eventOf(o, event);
}

void lockData(void* o, void*, int exclusive)
{
    if (o == nullptr)
        return;
    FakeMarkersData* d = D(o);
    ++d->lockCount;
    // A depth above the exclusive count means a shared lock is held. After one shared lock the
    // test is 1 > 0 and counts a bad lock; an exclusive lock inside another gives 1 > 1 and does
    // not.
    if (exclusive != 0 && d->lockDepth > d->exclusiveDepth)
        ++d->badLocks;
    if (exclusive != 0)
        ++d->exclusiveDepth;
    // The depth is raised inside the call, so the maximum includes the lock just taken.
    d->maxDepth = std::max(d->maxDepth, ++d->lockDepth);
}

// The call does not say which kind of lock it releases, so the kind follows from the depths. After
// an exclusive and then a shared lock the depths are 2 and 1: the first unlock lowers only the
// total to 1, the second finds them equal and lowers both to 0.
void unlockData(void* o, void*)
{
    if (o == nullptr)
        return;
    FakeMarkersData* d = D(o);
    // The depth stays at zero here, so a surplus unlock cannot cancel out a later lock.
    if (d->lockDepth == 0)
    {
        ++d->badUnlocks;
        return;
    }
    // Exclusive locks are the outer ones: the inner shared ones go first.
    if (d->lockDepth == d->exclusiveDepth)
        --d->exclusiveDepth;
    --d->lockDepth;
}

const char* defaultConfig(void*, void* h)
{
    return h != nullptr ? static_cast<FakeMarkersOwner*>(h)->defaultConfig.c_str() : "";
}

int numBuffers(void*, void* h)
{
    return h != nullptr ? static_cast<int>(static_cast<FakeMarkersOwner*>(h)->buffers.size()) : 0;
}

void* buffer(void*, void* h, int index)
{
    if (h == nullptr)
        return nullptr;
    auto& buffers = static_cast<FakeMarkersOwner*>(h)->buffers;
    return index >= 0 && index < static_cast<int>(buffers.size())
               ? buffers[static_cast<size_t>(index)]
               : nullptr;
}

// The reverse of buffer: finds the data object by address in the owner's list, and answers -1
// without an owner or a match.
int bufferIndex(void* o, void* h)
{
    if (h == nullptr)
        return -1;
    auto& buffers = static_cast<FakeMarkersOwner*>(h)->buffers;
    auto it = std::find(buffers.begin(), buffers.end(), o);
    return it == buffers.end() ? -1 : static_cast<int>(it - buffers.begin());
}

// Takes one step from the given event, forward with 1 or back with -1. Stepping past either end
// answers null, leaves the outputs unwritten and is not counted as misuse; an unknown event is.
void* listStep(void* o, void* event, int step, double* time, double* duration, double* offset,
               double* cue, double* cue2, const char** label)
{
    FakeMarker* m = eventOf(o, event);
    if (m == nullptr)
        return nullptr;
    const int p = m->position + step;
    if (p < 0 || p >= D(o)->size())
        return nullptr;
    FakeMarker* n = D(o)->at(p);
    writeValues(*n, ownColumns(D(o)), time, duration, offset, cue, cue2, label);
    return n;
}

void setField(void* o, void* event, int index, int column, double value)
{
    if (FakeMarker* m = target(o, event, index))
        setValueIn(*m, column, value);
}

// Builds both variants of the record. The lambdas capture nothing, as they must convert to plain
// function pointers, so their state comes from the object argument.
_dralGuiInterfaceMarkers makeRecord(bool box)
{
    // Value initialisation nulls the slots, so those skipped for the box variant stay null.
    _dralGuiInterfaceMarkers record{};
    auto* r = &record;
    r->name = "markers";
    r->second_name = "";
    r->lock_data = lockData;
    r->unlock_data = unlockData;
    r->get_default_config = defaultConfig;
    if (!box)
    {
        r->get_num_buffers = numBuffers;
        r->get_buffer = buffer;
        r->get_buffer_index = bufferIndex;
    }
    r->is_vector = [](void* o, void*) -> int
    { return touch(o, "is_vector") && D(o)->vector ? 1 : 0; };
    r->get_size = [](void* o, void*) -> int { return touch(o, "get_size") ? D(o)->size() : 0; };
    if (!box)
        r->get_num_columns = [](void* o, void*) -> int
        { return touch(o, "get_num_columns") ? static_cast<int>(D(o)->columnNames.size()) : 0; };
    r->get_column_indexes = [](void* o, void*, const char* durationName, const char* offsetName,
                               const char* cueName, const char* cue2Name, const char* labelName,
                               int* duration, int* offset, int* cue, int* cue2, int* label)
    {
        // With a null object the outputs are left unwritten, so the caller must have set them
        // beforehand.
        if (!touch(o, "get_column_indexes"))
            return;
        *duration = columnNamed(D(o), durationName);
        *offset = columnNamed(D(o), offsetName);
        *cue = columnNamed(D(o), cueName);
        *cue2 = columnNamed(D(o), cue2Name);
        *label = columnNamed(D(o), labelName);
    };
    r->get_duration = [](void* o, void*, int durationColumn, int offsetColumn) -> double
    {
        if (!touch(o, "get_duration") || D(o)->size() == 0)
            return 0.0;
        // Only the last marker counts: at time 10 with duration 2 and offset 3 the answer is 10 +
        // 3 = 13. An earlier marker that reaches further does not extend it.
        const FakeMarker& last = *D(o)->at(D(o)->size() - 1);
        return last.time +
               std::max(valueIn(last, durationColumn, 0.0), valueIn(last, offsetColumn, 0.0));
    };
    r->move = [](void* o, void*, void* event, int index, int, int, double time, int, int) -> int
    {
        if (!touch(o, "move"))
            return -1;
        FakeMarker* m = target(o, event, index);
        if (m == nullptr)
            return -1;
        // Logged before moveTo, which overwrites the position.
        D(o)->edits.push_back("move " + std::to_string(m->position));
        return D(o)->moveTo(m->position, time);
    };
    r->remove = [](void* o, void*, void* event, int index)
    {
        if (!touch(o, "remove"))
            return;
        if (FakeMarker* m = target(o, event, index))
        {
            // Logged first because removeAt destroys the marker and leaves m dangling.
            D(o)->edits.push_back("remove " + std::to_string(m->position));
            D(o)->removeAt(m->position);
        }
    };
    if (!box)
    {
        r->get_first_event = [](void* o, void*, double* time, double* duration, double* offset,
                                double* cue, double* cue2, const char** label) -> void*
        {
            if (!touch(o, "get_first_event") || D(o)->size() == 0)
                return nullptr;
            FakeMarker* m = D(o)->at(0);
            writeValues(*m, ownColumns(D(o)), time, duration, offset, cue, cue2, label);
            return m;
        };
        r->get_last_event = [](void* o, void*, double* time, double* duration, double* offset,
                               double* cue, double* cue2, const char** label) -> void*
        {
            if (!touch(o, "get_last_event") || D(o)->size() == 0)
                return nullptr;
            FakeMarker* m = D(o)->at(D(o)->size() - 1);
            writeValues(*m, ownColumns(D(o)), time, duration, offset, cue, cue2, label);
            return m;
        };
        r->get_next_event = [](void* o, void*, void* event, double* time, double* duration,
                               double* offset, double* cue, double* cue2,
                               const char** label) -> void*
        {
            if (!touch(o, "get_next_event"))
                return nullptr;
            return listStep(o, event, 1, time, duration, offset, cue, cue2, label);
        };
        r->get_prev_event = [](void* o, void*, void* event, double* time, double* duration,
                               double* offset, double* cue, double* cue2,
                               const char** label) -> void*
        {
            if (!touch(o, "get_prev_event"))
                return nullptr;
            return listStep(o, event, -1, time, duration, offset, cue, cue2, label);
        };
        r->get_event_values =
            [](void* o, void*, void* event, double* time, double* duration, double* offset)
        {
            if (!touch(o, "get_event_values"))
                return;
            // An unknown event leaves the three outputs as they were.
            if (FakeMarker* m = eventOf(o, event))
            {
                const Columns c = ownColumns(D(o));
                *time = m->time;
                *duration = valueIn(*m, c.duration, 0.0);
                *offset = valueIn(*m, c.offset, 0.0);
            }
        };
    }
    r->get_by_index = [](void* o, void*, int index, double* time, double* duration, double* offset,
                         double* cue, double* cue2, const char** label, int durationColumn,
                         int offsetColumn, int cueColumn, int cue2Column) -> void*
    {
        // The order matters: touch rejects a null object before indexOk reads from it.
        if (!touch(o, "get_by_index") || !indexOk(o, index))
            return nullptr;
        FakeMarker* m = D(o)->at(index);
        writeValues(*m, {durationColumn, offsetColumn, cueColumn, cue2Column}, time, duration,
                    offset, cue, cue2, label);
        return m;
    };
    r->get_time_by_index = [](void* o, void*, int index) -> double
    {
        if (!touch(o, "get_time_by_index") || !indexOk(o, index))
            return 0.0;
        return D(o)->at(index)->time;
    };
    r->add = [](void* o, void*, const char* label, int* index, int durationColumn, int offsetColumn,
                double time, float duration, float offset, float cue, float cue2, int cueColumn,
                int cue2Column) -> void*
    {
        if (!touch(o, "add"))
            return nullptr;
        // The first marker in time order that is close enough wins. With a limit of 0.001 and a
        // marker at 1.0, adding at 1.0005 answers the marker at 1.0, inserts nothing and drops the
        // values passed in.
        if (D(o)->refuseWithin >= 0.0)
            for (const auto& other : D(o)->markers)
                if (std::abs(other->time - time) <= D(o)->refuseWithin)
                {
                    *index = other->position;
                    return other.get();
                }
        // A scratch marker that only gathers the values; insert creates the one that is kept.
        FakeMarker m;
        // Sized to the columns first, because setValueIn ignores columns beyond the end. Columns
        // not passed in stay 0.
        m.values.assign(D(o)->columnNames.size(), 0.0);
        setValueIn(m, durationColumn, static_cast<double>(duration));
        setValueIn(m, offsetColumn, static_cast<double>(offset));
        setValueIn(m, cueColumn, static_cast<double>(cue));
        setValueIn(m, cue2Column, static_cast<double>(cue2));
        *index = D(o)->insert(time, m.values, label != nullptr ? label : "", label != nullptr);
        return D(o)->handleAt(*index);
    };
    r->set_label = [](void* o, void*, void* event, int index, const char* label)
    {
        if (!touch(o, "set_label"))
            return;
        if (FakeMarker* m = target(o, event, index))
        {
            m->label = label != nullptr ? label : "";
            // A null label and an empty one differ: the first is answered as null on later reads,
            // the second as an empty string.
            m->hasLabel = label != nullptr;
        }
    };
    r->set_cue = [](void* o, void*, void* event, int index, int column, double value)
    {
        if (touch(o, "set_cue"))
            setField(o, event, index, column, value);
    };
    if (!box)
        r->set_cue2 = [](void* o, void*, void* event, int index, int column, double value)
        {
            // Does the same work as set_cue, but is counted under its own name so a test can tell
            // the two apart.
            if (touch(o, "set_cue2"))
                setField(o, event, index, column, value);
        };
    r->set_duration = [](void* o, void*, void* event, int index, int column, double value)
    {
        if (touch(o, "set_duration"))
            setField(o, event, index, column, value);
    };
    r->get_inspector_gui = [](void* o, void*) -> _dral_guiInterface*
    { return touch(o, "get_inspector_gui") ? D(o)->inspectorRecord : nullptr; };
    r->set_offset = [](void* o, void*, void* event, int index, int column, double value)
    {
        if (touch(o, "set_offset"))
            setField(o, event, index, column, value);
    };
    return record;
}
} // namespace

// Sums the calls of the counted slots except the two that describe the layout. Edits such as move
// and add are therefore included, while lock and buffer slots are not, as they never enter the
// map.
int FakeMarkersData::reads() const
{
    int n = 0;
    for (const auto& [slot, count] : calls)
        if (slot != "is_vector" && slot != "get_num_columns")
            n += count;
    return n;
}

int FakeMarkersData::callsOf(const std::string& slot) const
{
    // Looks up with find because operator[] would add an entry and is not available in a const
    // method.
    auto it = calls.find(slot);
    return it == calls.end() ? 0 : it->second;
}

void FakeMarkersData::clearCounts()
{
    calls.clear();
    // The current lock depths are kept, since locks may still be held and their unlocks would
    // otherwise count as bad. The edit log is kept as well.
    lockCount = maxDepth = badUnlocks = badLocks = badIndexes = badEvents = unlockedReads = 0;
}

int FakeMarkersData::insert(double time, std::vector<double> values, const std::string& label,
                            bool hasLabel)
{
    auto m = std::make_unique<FakeMarker>();
    m->time = time;
    m->values = std::move(values);
    m->label = label;
    m->hasLabel = hasLabel;
    // Equal times keep their order of arrival: inserting 2 into 1, 2, 2, 3 gives index 3.
    auto at = std::upper_bound(markers.begin(), markers.end(), time,
                               [](double t, const std::unique_ptr<FakeMarker>& other)
                               { return t < other->time; });
    const int index = static_cast<int>(at - markers.begin());
    if (at == markers.end())
    {
        // Appending keeps every other position: large fixtures fill in linear time.
        m->position = index;
        // The handle is registered here because this path skips renumber.
        live[m.get()] = index;
        markers.push_back(std::move(m));
        return index;
    }
    markers.insert(at, std::move(m));
    // An insertion before the end shifts later markers, so their stored positions and map entries
    // need rebuilding.
    renumber();
    return index;
}

int FakeMarkersData::add(double time, double duration, double offset, double cue, double cue2,
                         const char* label)
{
    std::vector<double> values(columnNames.size(), 0.0);
    const double given[] = {duration, offset, cue, cue2};
    // Values go in by position, not by column name, so they match their columns only in the
    // default order. A shorter column list drops the surplus ones.
    for (size_t k = 0; k < 4 && k < values.size(); ++k)
        values[k] = given[k];
    return insert(time, values, label != nullptr ? label : "", label != nullptr);
}

// The index must be valid, as it is not checked here. Moving the owning pointer out and back keeps
// the marker at its address, and so keeps its handle.
int FakeMarkersData::moveTo(int index, double time)
{
    auto m = std::move(markers[static_cast<size_t>(index)]);
    // Erased before the search, so the result counts only the other markers: moving the first of
    // 1, 2, 3 to 2.5 searches 2, 3 and gives index 1.
    markers.erase(markers.begin() + index);
    m->time = time;
    auto at = std::upper_bound(markers.begin(), markers.end(), time,
                               [](double t, const std::unique_ptr<FakeMarker>& other)
                               { return t < other->time; });
    // Taken before the insertion, which may invalidate the iterator.
    const int now = static_cast<int>(at - markers.begin());
    markers.insert(at, std::move(m));
    renumber();
    return now;
}

void FakeMarkersData::removeAt(int index)
{
    // Destroys the marker; the renumbering that follows drops its handle from the map.
    markers.erase(markers.begin() + index);
    renumber();
}

int FakeMarkersData::positionOf(const void* handle) const
{
    auto it = live.find(handle);
    return it == live.end() ? -1 : it->second;
}

// Rebuilds positions and map from the list order. Clearing first is what makes handles of removed
// markers unknown; the cost grows with the number of markers.
void FakeMarkersData::renumber()
{
    live.clear();
    for (size_t i = 0; i < markers.size(); ++i)
    {
        markers[i]->position = static_cast<int>(i);
        live[markers[i].get()] = static_cast<int>(i);
    }
}

// Static, as the box's records are: they live for the whole program.
_dralGuiInterfaceMarkers* FakeMarkersRecords::full()
{
    static _dralGuiInterfaceMarkers record = makeRecord(false);
    return &record;
}

_dralGuiInterfaceMarkers* FakeMarkersRecords::boxLike()
{
    // One record is shared by all callers, so a slot changed through the pointer stays changed for
    // the rest of the program.
    static _dralGuiInterfaceMarkers record = makeRecord(true);
    return &record;
}
