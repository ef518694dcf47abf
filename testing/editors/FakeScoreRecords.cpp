/*
 * Implements the note list of FakeScoreData and a score record whose slots work on it through the
 * opaque first argument. Slots that name a note for reading or writing go through addressed, which
 * counts a missing lock and refuses a wrong form of address; the next and previous event slots
 * check their handle in step. A write appends its line to edits before it changes the notes, so
 * the log keeps the order of the calls. The record holds only function pointers and a name: notes,
 * counters and log live in the data object passed in.
 */
#include "testing/editors/FakeScoreRecords.h"

#include <algorithm>

// The binary search needs notes sorted by time. An equal time goes last among its equals: with
// times 0, 100, 100 and 200, adding 100 returns index 3.
int FakeScoreData::add(double time, double pitch, double length)
{
    auto at =
        std::upper_bound(notes.begin(), notes.end(), time,
                         [](double t, const std::unique_ptr<FakeNote>& n) { return t < n->time; });
    const int index = static_cast<int>(at - notes.begin());
    notes.insert(at, std::make_unique<FakeNote>(FakeNote{time, pitch, length}));
    return index;
}

// Compares addresses without reading through the handle, so asking about a removed note touches no
// freed memory.
int FakeScoreData::positionOf(const void* handle) const
{
    for (size_t i = 0; i < notes.size(); ++i)
        if (notes[i].get() == handle)
            return static_cast<int>(i);
    return -1;
}

namespace
{
FakeScoreData* D(void* o)
{
    return static_cast<FakeScoreData*>(o);
}

// Only counts the missing lock; the access itself still goes ahead.
void reading(FakeScoreData* d)
{
    if (d->lockDepth <= 0)
        ++d->unlockedAccesses;
}

// The note a write or read addresses, or null (counted) when the address is bad.
FakeNote* addressed(void* o, void* event, int index)
{
    FakeScoreData* d = D(o);
    reading(d);
    // The two forms exclude each other: a valid index with a non-null event is refused in vector
    // mode, and a live handle with an index other than -1 is refused in list mode.
    if (d->vector)
    {
        if (event == nullptr && index >= 0 && index < d->size())
            return d->at(index);
    }
    else if (index == -1 && d->positionOf(event) >= 0)
    {
        return static_cast<FakeNote*>(event);
    }
    ++d->badAddresses;
    return nullptr;
}

void write(FakeNote* n, double* time, double* pitch, double* duration)
{
    *time = n->time;
    *pitch = n->pitch;
    *duration = n->duration;
}

// The event after (step 1) or before (step -1) a live one, with its values.
void* step(void* o, void* event, int by, double* t, double* p, double* d)
{
    FakeScoreData* data = D(o);
    reading(data);
    const int i = data->positionOf(event);
    if (i < 0)
    {
        ++data->badAddresses;
        return nullptr;
    }
    const int j = i + by;
    // Running off either end is a normal end of the walk: it gives null, leaves the outputs
    // untouched and is not counted as a bad address.
    if (j < 0 || j >= data->size())
        return nullptr;
    write(data->at(j), t, p, d);
    return data->handleAt(j);
}

std::string number(double v)
{
    // std::to_string gives six decimals, so 12.5 arrives as "12.500000" and leaves as "12.5". For
    // 60 the erase stops at the point, which is then dropped, so the zero of "60" survives.
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    return s;
}
} // namespace

_dralGuiInterfaceScore* FakeScoreRecords::full()
{
    // One static record serves all callers; this is possible because the lambdas capture nothing.
    static _dralGuiInterfaceScore r{};
    r.name = "score";
    r.lock_data = [](void* o, void*, int exclusive)
    {
        ++D(o)->lockDepth;
        ++D(o)->lockCount;
        if (exclusive != 0)
            ++D(o)->exclusiveLocks;
    };
    r.unlock_data = [](void* o, void*)
    {
        if (D(o)->lockDepth <= 0)
            ++D(o)->badUnlocks;
        else
            --D(o)->lockDepth;
    };
    r.is_vector = [](void* o, void*) -> int { return D(o)->vector ? 1 : 0; };
    r.get_size = [](void* o, void*) -> int
    {
        reading(D(o));
        return D(o)->size();
    };
    r.get_duration = [](void* o, void*) -> double
    {
        reading(D(o));
        return D(o)->duration;
    };
    r.move = [](void* o, void*, void* event, int index, double time)
    {
        if (FakeNote* n = addressed(o, event, index))
        {
            D(o)->edits.push_back("move " + std::to_string(D(o)->positionOf(n)) + " " +
                                  number(time));
            n->time = time;
        }
    };
    r.set_duration = [](void* o, void*, void* event, int index, double duration)
    {
        if (FakeNote* n = addressed(o, event, index))
        {
            D(o)->edits.push_back("duration " + std::to_string(D(o)->positionOf(n)) + " " +
                                  number(duration));
            n->duration = duration;
        }
    };
    r.set_pitch = [](void* o, void*, void* event, int index, double pitch)
    {
        if (FakeNote* n = addressed(o, event, index))
        {
            D(o)->edits.push_back("pitch " + std::to_string(D(o)->positionOf(n)) + " " +
                                  number(pitch));
            n->pitch = pitch;
        }
    };
    r.remove = [](void* o, void*, void* event, int index)
    {
        if (FakeNote* n = addressed(o, event, index))
        {
            // The position must be taken and logged before the erase, which destroys the note and
            // leaves n dangling.
            const int i = D(o)->positionOf(n);
            D(o)->edits.push_back("remove " + std::to_string(i));
            D(o)->notes.erase(D(o)->notes.begin() + i);
        }
    };
    r.get_first_event = [](void* o, void*, double* t, double* p, double* d) -> void*
    {
        reading(D(o));
        if (D(o)->notes.empty())
            return nullptr;
        write(D(o)->at(0), t, p, d);
        return D(o)->handleAt(0);
    };
    r.get_next_event = [](void* o, void*, void* e, double* t, double* p, double* d) -> void*
    { return step(o, e, 1, t, p, d); };
    r.get_prev_event = [](void* o, void*, void* e, double* t, double* p, double* d) -> void*
    { return step(o, e, -1, t, p, d); };
    r.get_event_values = [](void* o, void*, void* e, double* t, double* p, double* d)
    {
        // The fixed -1 selects the event-list form, so this slot counts a bad address when the
        // data is in vector mode.
        if (FakeNote* n = addressed(o, e, -1))
            write(n, t, p, d);
    };
    r.get_by_index = [](void* o, void*, int index, double* t, double* p, double* d)
    {
        if (FakeNote* n = addressed(o, nullptr, index))
            write(n, t, p, d);
    };
    r.add = [](void* o, void*, int* index, double time, double pitch, double duration) -> void*
    {
        FakeScoreData* data = D(o);
        reading(data);
        data->edits.push_back("add " + number(time) + " " + number(pitch) + " " + number(duration));
        const int i = data->add(time, pitch, duration);
        // The total only grows: with duration 500, a note at 450 of length 100 raises it to 550,
        // while one at 100 leaves it.
        data->duration = std::max(data->duration, time + duration);
        *index = i;
        return data->handleAt(i);
    };
    return &r;
}
