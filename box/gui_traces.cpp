// Traces record: each frame of a track is a matrix whose rows are partials
// and whose columns are named fields; a partial is followed from frame to
// frame by the value of its "Index" column.

#include "box/gui_adapters_internal.h"
#include "box/gui_interfaces.h"

#include "trackdata/core/vost_container.h"
#include "trackdata/core/vost_hash.h"

#include <algorithm>

using namespace spectrum_gui;

// Lets a display draw and edit the traces of a track, one segment between two neighbouring frames
// at a time. A caller first gets column numbers and two hash tables from tracesGetColumnIndexes,
// then asks tracesGetTrace for the segment of an id at a frame. One table suggests the row to try
// and the other receives the row found in the next frame, so a caller stepping through the frames
// can avoid most scans. The tables belong to the caller, who clears and releases them through the
// callbacks here. The remaining state lives in the track itself.
_dral_guiInterfaceTraces spectrum_gui_interface_traces{};

namespace
{
// Guards the direct reads and writes of matrix cells, since cell does no checks of its own.
bool hasValues(const VostTrackSt* t) { return t->mxData != nullptr && t->size > 0 && t->mxCols > 0; }

bool columnInside(const VostTrackSt* t, int column) { return column >= 0 && column < t->mxCols; }

// Rows of element e: its own count when the track keeps one, never more than mxRows.
int rowsOf(const VostTrackSt* t, int e)
{
    // The stored count is forced into 0 to mxRows, so a negative or oversized count cannot lead a
    // row scan outside the element.
    if (t->mxVarRows != nullptr)
        return std::max(0, std::min(t->mxVarRows[e], t->mxRows));
    return t->mxRows;
}

float& cell(const VostTrackSt* t, int e, int row, int column)
{
    // The index is widened before multiplying, so long tracks do not overflow int. With 3 rows and
    // 4 columns, element 2, row 1, column 2 is (2 * 3 + 1) * 4 + 2 = 30. The reference is
    // writable, which tracesSetTrace relies on.
    return t->mxData[(static_cast<long long>(e) * t->mxRows + row) * t->mxCols + column];
}

double cellOr0(const VostTrackSt* t, int e, int row, int column)
{
    // Lets optional columns such as colour and thickness be absent: a column of -1 simply reads as
    // 0.
    return columnInside(t, column) ? static_cast<double>(cell(t, e, row, column)) : 0.0;
}

// The container's column of that name, or -1.
int namedColumn(const VostTrackSt* t, const char* name)
{
    if (t->container == nullptr || t->trackIndex < 0 || name == nullptr)
        return -1;
    const int c = vostContainer_getTrackMxColIndexByName(t->container, t->trackIndex,
                                                         vostSymId(name));
    // Folds any negative answer into -1, the one value the callers have to know for "no such
    // column".
    return c >= 0 ? c : -1;
}

// First row of element e whose identity column holds id, or -1.
int scanRows(const VostTrackSt* t, int e, int id, int indexColumn)
{
    const int rows = rowsOf(t, e);
    // Only the element's own rows are searched. If an id occurs twice the lower row wins, and
    // stored values are truncated to int before comparing.
    for (int r = 0; r < rows; ++r)
        if (static_cast<int>(cell(t, e, r, indexColumn)) == id)
            return r;
    return -1;
}

VostValSt intVal(int v)
{
    VostValSt x{};
    x.type = VostValInt;
    x.value.i = v;
    return x;
}

// The row a table remembers for id, or -1.
int remembered(void* table, int id)
{
    // A table that could not be allocated arrives here as null and counts as empty, so the caller
    // falls back to scanning.
    if (table == nullptr)
        return -1;
    const VostValSt key = intVal(id);
    VostValSt value{};
    if (vostHash_get(static_cast<VostHashSt*>(table), &key, &value) <= 0)
        return -1;
    // Accepts a float as well as the int that tracesGetTrace stores; other types count as not
    // found.
    if (value.type == VostValFloat)
        return static_cast<int>(value.value.f);
    return value.type == VostValInt ? value.value.i : -1;
}

int tracesIsVector(void*, void*) { return 1; }

int tracesIsTimeTagged(void* object, void*) { return trackOf(object)->timeTags ? 1 : 0; }

int tracesGetTracesNum(void* object, void*) { return trackOf(object)->mxRows; }

int tracesGetLength(void* object, void*) { return trackOf(object)->size; }

void tracesGetColumnIndexes(void* object, void*, const char* valueName, const char* colourName,
                            const char* thicknessName, int* valueColumn, int* colourColumn,
                            int* thicknessColumn, int* indexColumn, void** lookup, void** record)
{
    const VostTrackSt* t = trackOf(object);
    *valueColumn = std::max(0, namedColumn(t, valueName));
    *colourColumn = namedColumn(t, colourName);
    *thicknessColumn = namedColumn(t, thicknessName);
    *indexColumn = namedColumn(t, "Index");
    // Creates both tables for the caller, who has to give them back through
    // tracesReleaseHashtable. If one cannot be made its pointer is null, and tracing still works,
    // with more scanning.
    for (void** table : {lookup, record})
    {
        auto* h = static_cast<VostHashSt*>(sysmem_newptr(static_cast<long>(sizeof(VostHashSt))));
        if (h != nullptr && !vostHash_init(h, 3))
        {
            // Only the memory is freed, because the table was never successfully initialized.
            sysmem_freeptr(h);
            h = nullptr;
        }
        *table = h;
    }
}

void tracesGetValueRange(void* object, void*, int valueColumn, int thicknessColumn, int first,
                         int count, double* min, double* max)
{
    const VostTrackSt* t = trackOf(object);
    valueColumn = std::max(valueColumn, 0);
    *min = 0.0;
    *max = 1.0;
    if (!hasValues(t) || valueColumn >= t->mxCols)
        return;
    // A start outside the track falls back to the first frame, and a count of 0 or less means up
    // to the end.
    if (first < 0 || first >= t->size)
        first = 0;
    // The sum is done in long long so a huge count cannot overflow. With first = 5, count = 10 and
    // size = 8, the last frame is min(14, 7) = 7.
    const int last = count <= 0 ? t->size - 1
                                : static_cast<int>(std::min<long long>(
                                      static_cast<long long>(first) + count - 1, t->size - 1));
    *min = *max = cell(t, first, 0, valueColumn);
    const bool thick = columnInside(t, thicknessColumn);
    for (int e = first; e <= last; ++e)
        for (int r = 0; r < t->mxRows; ++r)
        {
            const double v = cell(t, e, r, valueColumn);
            // Thickness is centred on the value, so half of it extends to either side: value 10
            // with thickness 4 covers 8 to 12.
            const double h = thick ? static_cast<double>(cell(t, e, r, thicknessColumn)) / 2.0 : 0.0;
            *min = std::min(*min, v - h);
            *max = std::max(*max, v + h);
        }
}

void tracesGetColorRange(void* object, void*, int column, double* min, double* max)
{
    const VostTrackSt* t = trackOf(object);
    *min = 0.0;
    *max = 1.0;
    // With nothing to measure the range stays 0 to 1, so the caller still gets a range of nonzero
    // width.
    if (!hasValues(t) || !columnInside(t, column) || t->mxRows <= 0)
        return;
    *min = *max = cell(t, 0, 0, column);
    // Unlike the value range this takes no frame window, so the colour scale does not depend on
    // the part being shown.
    for (int e = 0; e < t->size; ++e)
        for (int r = 0; r < t->mxRows; ++r)
        {
            const double v = cell(t, e, r, column);
            *min = std::min(*min, v);
            *max = std::max(*max, v);
        }
}

double tracesGetDuration(void* object, void*) { return framesDuration(trackOf(object)); }

void tracesGetPtr(void* object, void*, int* valuesPerFrame, int* columns, float** values)
{
    const VostTrackSt* t = trackOf(object);
    *valuesPerFrame = static_cast<int>(valuesPerElement(t));
    *columns = t->mxCols;
    *values = t->mxData;
}

// Nothing to undo, because tracesGetPtr lends the track's own storage and not a copy.
void tracesReleasePtr(void*, void*) {}

int tracesGetTrace(void* object, void*, int frame, int id, int indexColumn, int valueColumn,
                   int colourColumn, int thicknessColumn, double* time1, double* time2,
                   double* value1, double* value2, double* colour1, double* colour2,
                   double* thickness1, double* thickness2, void* lookup, void* record)
{
    const VostTrackSt* t = trackOf(object);
    *time1 = *time2 = -1.0;
    *value1 = *value2 = *colour1 = *colour2 = *thickness1 = *thickness2 = 0.0;
    // Failure is reported as 0, with times of -1 and the other outputs at 0. A track without time
    // tags has no positions in time, so it yields no segments.
    if (frame < 0 || frame >= t->size || !hasValues(t) || !t->timeTags)
        return 0;
    valueColumn = std::max(valueColumn, 0);
    const bool hasNext = frame + 1 < t->size;
    const int rows1 = rowsOf(t, frame);
    const int rows2 = hasNext ? rowsOf(t, frame + 1) : t->mxRows;
    // Without an identity column the id is itself the row number in both frames.
    int row1 = id;
    int row2 = id;
    if (columnInside(t, indexColumn))
    {
        // The row found in the previous step, while it still holds the identity.
        row1 = remembered(lookup, id);
        // A remembered row is only a hint. It must lie inside this frame and still hold the id;
        // otherwise the frame is scanned.
        if (row1 < 0 || row1 >= rows1 || static_cast<int>(cell(t, frame, row1, indexColumn)) != id)
            row1 = scanRows(t, frame, id, indexColumn);
        // Following an identity takes a matching row in the next frame. A partial that ends here,
        // or the last frame, leaves -1 and so gives no segment.
        row2 = -1;
        if (hasNext)
        {
            // Partials mostly keep their rows from frame to frame: try the
            // same row before scanning the next frame.
            const bool sameRow = row1 >= 0 && row1 < rows2 &&
                                 static_cast<int>(cell(t, frame + 1, row1, indexColumn)) == id;
            row2 = sameRow ? row1 : scanRows(t, frame + 1, id, indexColumn);
            // Stores the row for the following step: a caller that passes this table as lookup for
            // frame + 1 gets row2 as its first guess.
            if (row2 >= 0 && record != nullptr)
            {
                const VostValSt key = intVal(id);
                const VostValSt value = intVal(row2);
                vostHash_insert(static_cast<VostHashSt*>(record), &key, &value);
            }
        }
    }
    else if (indexColumn >= 0)
        row1 = row2 = -1; // an identity column outside the matrix finds nothing
    // Catches what the branches above let through, such as an id used as a row number that is
    // negative or beyond the rows of either frame.
    if (row1 < 0 || row2 < 0 || row1 >= rows1 || row2 >= rows2)
        return 0;
    *time1 = t->timeTags[frame];
    *time2 = t->timeTags[hasNext ? frame + 1 : frame];
    *value1 = cellOr0(t, frame, row1, valueColumn);
    *colour1 = cellOr0(t, frame, row1, colourColumn);
    *thickness1 = cellOr0(t, frame, row1, thicknessColumn);
    // The last frame gets here only when ids are row numbers. Its segment then starts and ends at
    // the same point.
    if (hasNext)
    {
        *value2 = cellOr0(t, frame + 1, row2, valueColumn);
        *colour2 = cellOr0(t, frame + 1, row2, colourColumn);
        *thickness2 = cellOr0(t, frame + 1, row2, thicknessColumn);
    }
    else
    {
        *value2 = *value1;
        *colour2 = *colour1;
        *thickness2 = *thickness1;
    }
    return 1;
}

void tracesGetTraceTime(void* object, void*, int frame, double* time1, double* time2)
{
    const VostTrackSt* t = trackOf(object);
    *time1 = *time2 = -1.0;
    // Times belong to frames and not to rows, so no trace id is needed. On the last frame both
    // times are equal.
    if (frame < 0 || frame >= t->size || !t->mxData || !t->timeTags)
        return;
    *time1 = t->timeTags[frame];
    *time2 = t->timeTags[frame + 1 < t->size ? frame + 1 : frame];
}

void tracesSetTrace(void* object, void*, int trace, int frame, int valueColumn, int colourColumn,
                    int thicknessColumn, double time, double value, double colour,
                    double thickness)
{
    VostTrackSt* t = trackOf(object);
    if (!hasValues(t) || frame < 0 || frame >= t->size)
        return;
    // The row get_trace resolves for this trace: by identity when the track names one.
    const int indexColumn = namedColumn(t, "Index");
    // With an identity column, trace 7 means the row holding 7; without one it means row 7, if the
    // frame has that many rows. A negative trace stays negative and is dropped by the test below.
    const int row = columnInside(t, indexColumn) ? scanRows(t, frame, trace, indexColumn)
                    : trace < rowsOf(t, frame)  ? trace
                                                : -1;
    // The time tag is shared by the whole frame, so moving one partial in time moves the others of
    // that frame with it.
    if (row >= 0)
    {
        // Without time tags there is no time to store.
        if (t->timeTags)
            t->timeTags[frame] = time;
        valueColumn = std::max(valueColumn, 0);
        if (valueColumn < t->mxCols)
            cell(t, frame, row, valueColumn) = static_cast<float>(value);
        // Colour and thickness are written only if their columns exist, matching the reads that
        // give 0 for absent ones.
        if (columnInside(t, colourColumn))
            cell(t, frame, row, colourColumn) = static_cast<float>(colour);
        if (columnInside(t, thicknessColumn))
            cell(t, frame, row, thicknessColumn) = static_cast<float>(thickness);
    }
    vostTrack_changed(t);
}

void tracesClearHashtable(void*, void*, void* table)
{
    // Empties the table but keeps it usable, so the same one can record another frame. Null is
    // accepted, as allocation may have failed.
    if (table != nullptr)
        vostHash_clear(static_cast<VostHashSt*>(table));
}

void tracesReleaseHashtable(void*, void*, void* table)
{
    if (table == nullptr)
        return;
    // The table's contents must go before the block that holds it, in the reverse order of
    // tracesGetColumnIndexes.
    vostHash_deinit(static_cast<VostHashSt*>(table));
    sysmem_freeptr(table);
}
} // namespace

void spectrum_gui_traces_install()
{
    auto& r = spectrum_gui_interface_traces;
    fillHead(r, "traces");
    r.is_vector = tracesIsVector;
    r.is_time_tagged = tracesIsTimeTagged;
    r.get_traces_num = tracesGetTracesNum;
    r.get_length = tracesGetLength;
    r.get_column_indexes = tracesGetColumnIndexes;
    r.get_value_range = tracesGetValueRange;
    r.get_color_range = tracesGetColorRange;
    r.get_duration = tracesGetDuration;
    r.get_ptr = tracesGetPtr;
    r.release_ptr = tracesReleasePtr;
    r.get_trace = tracesGetTrace;
    r.get_trace_time = tracesGetTraceTime;
    r.set_trace = tracesSetTrace;
    r.clear_hashtable = tracesClearHashtable;
    r.release_hashtable = tracesReleaseHashtable;
    // Published under its name only after the callbacks above are filled in, so a lookup of
    // "traces" finds a complete record.
    spectrum_set_gui_interface(gensym("traces"), &r);
}
