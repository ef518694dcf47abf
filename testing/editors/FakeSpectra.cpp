/*
 * Implements a sonogram record and a traces record over the same FakeSpectra data, which each slot
 * receives as its opaque first argument. Data slots pass through touch or frameOk, which turn away
 * a null object and count unlocked calls and bad frames before anything is read. The sonogram side
 * reads whole frames as flat runs of floats or walks them by handle; the traces side treats a
 * frame as rows of columns and follows an identity from one frame to the next. Trace tables are
 * allocated by get_column_indexes and must come back through release_hashtable. Value pointers
 * handed out point straight into the data's own vector, so they hold only until that vector
 * reallocates.
 */
#include "testing/editors/FakeSpectra.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>

namespace
{
// Start value for the search of the second extremes, negated for the maximum.
constexpr double largest = 3.4028234663852886e38;
using Table = std::map<int, int>;

FakeSpectra* S(void* o)
{
    return static_cast<FakeSpectra*>(o);
}

// False only for a null object. A call without the lock is counted but still answered, so a caller
// sees normal results and the mistake shows up in the counter.
bool touch(void* o)
{
    if (o == nullptr)
        return false;
    if (S(o)->lockDepth <= 0)
        ++S(o)->unlockedAccesses;
    return true;
}

// A null object gives false without counting, as there is nowhere to count it.
bool frameOk(void* o, int frame)
{
    if (!touch(o))
        return false;
    if (frame < 0 || frame >= S(o)->frames())
    {
        ++S(o)->badIndexes;
        return false;
    }
    return true;
}

void lockData(void* o, void*, int)
{
    if (o != nullptr)
    {
        ++S(o)->lockDepth;
        ++S(o)->lockCount;
    }
}

void unlockData(void* o, void*)
{
    // An unlock at depth 0 is ignored, which keeps the depth from going negative and hiding a
    // later missing unlock.
    if (o != nullptr && S(o)->lockDepth > 0)
        --S(o)->lockDepth;
}

// A template because the record types are separate structs that share these head fields by name.
template <typename R> void fillHead(R& r, const char* name)
{
    r.name = name;
    r.second_name = name;
    r.lock_data = lockData;
    r.unlock_data = unlockData;
}

int lengthOf(void* o, void*)
{
    return touch(o) ? S(o)->frames() : 0;
}

double durationOf(void* o, void*)
{
    if (!touch(o))
        return 0.0;
    const FakeSpectra* d = S(o);
    // Without time tags the duration is the number of frames; with them it is the last tag, so
    // times 0, 10 and 20 give 20.
    if (d->times.empty())
        return d->frames();
    return d->times.back();
}

// The frames first .. first + count - 1 (count <= 0: to the last) as a run of values.
bool frameRun(void* o, int first, int count, const float** begin, const float** end)
{
    if (!touch(o) || S(o)->frames() == 0)
        return false;
    FakeSpectra* d = S(o);
    const int n = d->frames();
    // A first frame out of range restarts at 0 and is not counted as a bad index.
    if (first < 0 || first >= n)
        first = 0;
    // The run is cut at the last frame: with 10 frames, first 8 and count 5, last is min(9, 12) =
    // 9. The end pointer is then one past frame 9, as the standard algorithms expect.
    const int last = count <= 0 ? n - 1 : std::min(n - 1, first + count - 1);
    *begin = d->values.data() + first * d->size();
    *end = d->values.data() + (last + 1) * d->size();
    return true;
}

// The index itself is stored in the pointer value, so a handle must not be dereferenced. Frame 0
// becomes a null pointer, which is why -1 stands for no frame.
void* handle(long index)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(index));
}

long indexOf(void* h)
{
    return static_cast<long>(reinterpret_cast<intptr_t>(h));
}

// Shared end of the frame-walking slots. The caller must have checked o for null. Data without
// time tags or an index out of range gives the -1 handle and leaves the outputs untouched.
void* frameOut(void* o, long k, double* time, double* duration, int* size, int* dims,
               float** values)
{
    FakeSpectra* d = S(o);
    if (d->times.empty() || k < 0 || k >= d->frames())
        return handle(-1);
    *time = d->times[static_cast<size_t>(k)];
    // get_first has no duration output and passes null here.
    if (duration != nullptr)
        *duration = 0.0;
    *size = d->size();
    *dims = 1;
    *values = d->values.data() + k * d->size();
    return handle(k);
}

// Row of the trace with identity id in a frame, or -1. Without an identity column the
// trace number is the row.
int rowOf(FakeSpectra* d, int frame, int id, int indexColumn)
{
    if (frame < 0 || frame >= d->frames())
        return -1;
    if (indexColumn < 0)
        return id >= 0 && id < d->rows ? id : -1;
    if (indexColumn >= d->columns)
        return -1;
    for (int r = 0; r < d->rows; ++r)
        if (static_cast<int>(d->at(frame, r, indexColumn)) == id)
            return r;
    return -1;
}

// Checks the column only; frame and row must already be valid. A column of -1, meaning not found,
// reads as 0.
double cellOr0(FakeSpectra* d, int frame, int row, int column)
{
    return column >= 0 && column < d->columns ? static_cast<double>(d->at(frame, row, column)) : 0.0;
}
} // namespace

_dral_guiInterfaceSono* FakeSpectraRecords::sono()
{
    static _dral_guiInterfaceSono r{};
    fillHead(r, "sonogram");
    r.get_length = lengthOf;
    r.get_spectrum_size = [](void* o, void*) -> int { return touch(o) ? S(o)->size() : 0; };
    r.get_duration = durationOf;
    r.get_values = [](void* o, void*, int* frames, int* size, float** values)
    {
        *frames = 0;
        *size = 0;
        *values = nullptr;
        if (!touch(o))
            return;
        // Counts calls on a non-null object, even when there are no values to hand out.
        ++S(o)->valueReads;
        *frames = S(o)->frames();
        *size = S(o)->size();
        *values = S(o)->values.empty() ? nullptr : S(o)->values.data();
    };
    // Nothing to free, because get_values hands out the data's own buffer and not a copy.
    r.release_values = [](void*, void*) {};
    r.get_min_max = [](void* o, void*, int first, int count, double* min, double* max)
    {
        const float *b = nullptr, *e = nullptr;
        // With no frames to measure, the range falls back to 0 to 1, so minimum and maximum still
        // differ.
        if (!frameRun(o, first, count, &b, &e) || b == e)
        {
            *min = 0.0;
            *max = 1.0;
            return;
        }
        *min = *std::min_element(b, e);
        *max = *std::max_element(b, e);
    };
    r.get_two_min_max = [](void* o, void*, int first, int count, double* secondMin,
                           double* secondMax, double* min, double* max)
    {
        const float *b = nullptr, *e = nullptr;
        if (!frameRun(o, first, count, &b, &e) || b == e)
        {
            *secondMin = *min = 0.0;
            *secondMax = *max = 1.0;
            return;
        }
        *min = *std::min_element(b, e);
        *max = *std::max_element(b, e);
        *secondMin = largest;
        *secondMax = -largest;
        // Looks for the values next to the extremes, strictly inside them: 0, 1, 2, 5 gives 1 and
        // 2 besides 0 and 5. The first pass must come before, since the tests compare with the
        // final minimum and maximum. If no value lies strictly between, the start values remain.
        for (const float* p = b; p != e; ++p)
        {
            const double v = *p;
            if (*min < v && v < *secondMin)
                *secondMin = v;
            if (*secondMax < v && v < *max)
                *secondMax = v;
        }
    };
    r.get_mean_stddev = [](void* o, void*, double* mean, double* stddev)
    {
        const float *b = nullptr, *e = nullptr;
        *mean = *stddev = 0.0;
        // First 0 and count 0 select all the frames.
        if (!frameRun(o, 0, 0, &b, &e) || b == e)
            return;
        double sum = 0.0, squares = 0.0;
        for (const float* p = b; p != e; ++p)
        {
            const double v = *p;
            sum += v;
            squares += v * v;
        }
        const double n = static_cast<double>(e - b);
        *mean = sum / n;
        // Mean of the squares minus the square of the mean: for 1 and 3 that is 5 - 4 = 1.
        // Rounding can push the result slightly below zero for nearly equal values, so the square
        // root is taken only of a positive variance.
        const double variance = squares / n - *mean * *mean;
        *stddev = variance > 0.0 ? std::sqrt(variance) : 0.0;
    };
    r.is_vector = [](void* o, void*) -> int { return touch(o) && !S(o)->times.empty() ? 0 : 1; };
    r.get_first = [](void* o, void*, double* time, int* size, int* dims, float** values) -> void*
    { return touch(o) ? frameOut(o, 0, time, nullptr, size, dims, values) : handle(-1); };
    r.get_by_time = [](void* o, void*, double* time, double* duration, int* size, int* dims,
                       double t, float** values) -> void*
    {
        if (!touch(o) || S(o)->times.empty())
            return handle(-1);
        const auto& times = S(o)->times;
        // upper_bound finds the first tag after t, and one less is the frame in force at t. With
        // tags 0, 10 and 20, t = 15 gives 2 - 1 = 1. A time before the first tag gives -1, which
        // is raised to frame 0 below; a time past the end gives the last frame. The tags must be
        // in ascending order.
        const long k = static_cast<long>(std::upper_bound(times.begin(), times.end(), t) -
                                         times.begin()) -
                       1;
        return frameOut(o, std::max(k, 0L), time, duration, size, dims, values);
    };
    // Stepping on from the last frame fails the range check in frameOut and so yields the -1
    // handle.
    r.get_next = [](void* o, void*, void* frame, double* time, double* duration, int* size,
                    int* dims, float** values) -> void*
    { return touch(o) ? frameOut(o, indexOf(frame) + 1, time, duration, size, dims, values)
                      : handle(-1); };
    r.get_prev = [](void* o, void*, void* frame, double* time, double* duration, int* size,
                    int* dims, float** values) -> void*
    {
        if (!touch(o))
            return handle(-1);
        const long k = indexOf(frame);
        // Stops at frame 0 and at the -1 handle. An index one past the last frame is accepted and
        // steps back to the last one.
        if (k <= 0 || k > S(o)->frames())
            return handle(-1);
        return frameOut(o, k - 1, time, duration, size, dims, values);
    };
    r.get_null = [](void*, void*) -> void* { return handle(-1); };
    return &r;
}

_dral_guiInterfaceTraces* FakeSpectraRecords::traces(bool withColumnCount)
{
    // Two separate records, so that asking for the one without get_num_columns does not clear that
    // slot in a record handed out earlier.
    static _dral_guiInterfaceTraces withCount{};
    static _dral_guiInterfaceTraces withoutCount{};
    _dral_guiInterfaceTraces& r = withColumnCount ? withCount : withoutCount;
    fillHead(r, "traces");
    r.is_vector = [](void*, void*) -> int { return 1; };
    r.is_time_tagged = [](void* o, void*) -> int
    { return touch(o) && !S(o)->times.empty() ? 1 : 0; };
    r.get_traces_num = [](void* o, void*) -> int { return touch(o) ? S(o)->rows : 0; };
    r.get_length = lengthOf;
    r.get_num_columns = nullptr;
    if (withColumnCount)
        r.get_num_columns = [](void* o, void*) -> int { return touch(o) ? S(o)->columns : 0; };
    r.get_column_indexes = [](void* o, void*, const char* valueName, const char* colourName,
                              const char* thicknessName, int* valueColumn, int* colourColumn,
                              int* thicknessColumn, int* indexColumn, void** lookup,
                              void** record)
    {
        // Each lookup goes through touch, and four are made per call, so one call without the lock
        // adds four to unlockedAccesses.
        auto find = [o](const char* name) -> int
        {
            if (!touch(o) || name == nullptr)
                return -1;
            const auto& names = S(o)->columnNames;
            auto it = std::find(names.begin(), names.end(), std::string(name));
            return it == names.end() ? -1 : static_cast<int>(it - names.begin());
        };
        *valueColumn = std::max(0, find(valueName));
        *colourColumn = find(colourName);
        *thicknessColumn = find(thicknessName);
        *indexColumn = find("Index");
        *lookup = new Table;
        *record = new Table;
        // A null object still gets both tables, but they are not counted.
        if (o != nullptr)
            S(o)->tablesAlive += 2;
    };
    r.get_value_range = [](void* o, void*, int valueColumn, int thicknessColumn, int first,
                           int count, double* min, double* max)
    {
        *min = 0.0;
        *max = 1.0;
        if (!touch(o))
            return;
        FakeSpectra* d = S(o);
        valueColumn = std::max(valueColumn, 0);
        if (d->frames() == 0 || valueColumn >= d->columns)
            return;
        const int n = d->frames();
        if (first < 0 || first >= n)
            first = 0;
        const int last = count <= 0 ? n - 1 : std::min(n - 1, first + count - 1);
        *min = *max = d->at(first, 0, valueColumn);
        const bool thick = thicknessColumn >= 0 && thicknessColumn < d->columns;
        for (int f = first; f <= last; ++f)
            for (int row = 0; row < d->rows; ++row)
            {
                const double v = static_cast<double>(d->at(f, row, valueColumn));
                // The thickness is the full height of the trace, centred on the value: value 5
                // with thickness 2 covers 4 to 6.
                const double h = thick ? static_cast<double>(d->at(f, row, thicknessColumn)) / 2.0 : 0.0;
                *min = std::min(*min, v - h);
                *max = std::max(*max, v + h);
            }
    };
    r.get_color_range = [](void* o, void*, int column, double* min, double* max)
    {
        *min = 0.0;
        *max = 1.0;
        if (!touch(o) || column < 0 || column >= S(o)->columns || S(o)->frames() == 0)
            return;
        // Spans all the frames, unlike get_value_range, which takes a first frame and a count.
        FakeSpectra* d = S(o);
        *min = *max = d->at(0, 0, column);
        for (int f = 0; f < d->frames(); ++f)
            for (int row = 0; row < d->rows; ++row)
            {
                *min = std::min<double>(*min, d->at(f, row, column));
                *max = std::max<double>(*max, d->at(f, row, column));
            }
    };
    r.get_duration = durationOf;
    r.get_ptr = [](void* o, void*, int* size, int* columns, float** values)
    {
        *size = *columns = 0;
        *values = nullptr;
        if (!touch(o))
            return;
        ++S(o)->valueReads;
        *size = S(o)->size();
        *columns = S(o)->columns;
        *values = S(o)->values.empty() ? nullptr : S(o)->values.data();
    };
    r.release_ptr = [](void*, void*) {};
    // Describes the piece of a trace between a frame and the next one. Returns 1 only if the
    // identity is found at both ends; otherwise the times stay -1 and the other outputs 0. On the
    // last frame both ends are that frame.
    r.get_trace = [](void* o, void*, int frame, int id, int indexColumn, int valueColumn,
                     int colourColumn, int thicknessColumn, double* time1, double* time2,
                     double* value1, double* value2, double* colour1, double* colour2,
                     double* thickness1, double* thickness2, void* lookup, void* record) -> int
    {
        *time1 = *time2 = -1.0;
        *value1 = *value2 = *colour1 = *colour2 = *thickness1 = *thickness2 = 0.0;
        if (!frameOk(o, frame) || S(o)->times.empty())
            return 0;
        FakeSpectra* d = S(o);
        int row1 = -1;
        // The row the table remembers, when it still holds the identity; else a scan.
        if (indexColumn >= 0 && lookup != nullptr)
        {
            // The remembered row is only a hint and is checked against the identity in this frame,
            // so an outdated table costs a scan but cannot yield a row of another trace.
            auto* t = static_cast<Table*>(lookup);
            auto it = t->find(id);
            if (it != t->end() && it->second >= 0 && it->second < d->rows &&
                indexColumn < d->columns &&
                static_cast<int>(d->at(frame, it->second, indexColumn)) == id)
                row1 = it->second;
        }
        if (row1 < 0)
            row1 = rowOf(d, frame, id, indexColumn);
        const bool hasNext = frame + 1 < d->frames();
        const int row2 = hasNext ? rowOf(d, frame + 1, id, indexColumn) : row1;
        // Stores the row in frame + 1, so a table recorded at one frame fits as the lookup for the
        // following frame. It is stored even if the trace is absent from the current frame, as
        // when it starts in the next one.
        if (hasNext && row2 >= 0 && indexColumn >= 0 && record != nullptr)
            (*static_cast<Table*>(record))[id] = row2;
        if (row1 < 0 || row2 < 0)
            return 0;
        valueColumn = std::max(valueColumn, 0);
        *time1 = d->times[static_cast<size_t>(frame)];
        *time2 = d->times[static_cast<size_t>(hasNext ? frame + 1 : frame)];
        *value1 = cellOr0(d, frame, row1, valueColumn);
        *colour1 = cellOr0(d, frame, row1, colourColumn);
        *thickness1 = cellOr0(d, frame, row1, thicknessColumn);
        const int f2 = hasNext ? frame + 1 : frame;
        *value2 = cellOr0(d, f2, row2, valueColumn);
        *colour2 = cellOr0(d, f2, row2, colourColumn);
        *thickness2 = cellOr0(d, f2, row2, thicknessColumn);
        return 1;
    };
    r.get_trace_time = [](void* o, void*, int frame, double* time1, double* time2)
    {
        *time1 = *time2 = -1.0;
        if (!frameOk(o, frame) || S(o)->times.empty())
            return;
        const auto& times = S(o)->times;
        *time1 = times[static_cast<size_t>(frame)];
        *time2 = times[static_cast<size_t>(frame + 1 < S(o)->frames() ? frame + 1 : frame)];
    };
    r.set_trace = [](void* o, void*, int trace, int frame, int valueColumn, int colourColumn,
                     int thicknessColumn, double time, double value, double colour,
                     double thickness)
    {
        if (!frameOk(o, frame))
            return;
        FakeSpectra* d = S(o);
        // This slot receives no index column, so it finds "Index" by name. If that column holds 7
        // and 3, trace 3 writes to row 1; without the column it would write to row 3, if there is
        // one.
        auto it = std::find(d->columnNames.begin(), d->columnNames.end(), std::string("Index"));
        const int indexColumn =
            it == d->columnNames.end() ? -1 : static_cast<int>(it - d->columnNames.begin());
        const int row = rowOf(d, frame, trace, indexColumn);
        if (row < 0)
        {
            ++d->badIndexes;
            return;
        }
        // The time tag belongs to the whole frame, so writing one trace moves the time of all rows
        // in it.
        if (!d->times.empty())
            d->times[static_cast<size_t>(frame)] = time;
        valueColumn = std::max(valueColumn, 0);
        if (valueColumn < d->columns)
            d->at(frame, row, valueColumn) = static_cast<float>(value);
        if (colourColumn >= 0 && colourColumn < d->columns)
            d->at(frame, row, colourColumn) = static_cast<float>(colour);
        if (thicknessColumn >= 0 && thicknessColumn < d->columns)
            d->at(frame, row, thicknessColumn) = static_cast<float>(thickness);
        // Counts one write per resolved call, however many columns were changed.
        ++d->writes;
    };
    r.clear_hashtable = [](void*, void*, void* table)
    {
        // Empties the table but keeps it allocated, so tablesAlive does not change.
        if (table != nullptr)
            static_cast<Table*>(table)->clear();
    };
    r.release_hashtable = [](void* o, void*, void* table)
    {
        if (table == nullptr)
            return;
        // The cast must name the type allocated in get_column_indexes, because deleting through a
        // void pointer would not run the map's destructor.
        delete static_cast<Table*>(table);
        if (o != nullptr)
            --S(o)->tablesAlive;
    };
    return &r;
}
