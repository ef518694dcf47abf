// Markers record (a time-tagged track's elements as markers) and the buffer
// chooser's record (a container's buffers as markers laid end to end).

#include "box/gui_adapters_internal.h"

#include "trackdata/core/vost_container.h"

#include <array>
#include <cmath>
#include <cstdio>

using namespace spectrum_gui;

// Two tables of callbacks let a GUI draw and edit markers, one over a time-tagged track and one
// over a container of buffers. The install functions at the end fill the tables and register them
// by name; after that the GUI hands each callback an untyped object, which is cast to a track or a
// container. On a track, added and moved markers both pass through insertMarker, and values are
// reached through valueAt, which gives null for whatever is absent. On a container no marker time
// is stored: it is summed from the buffer lengths when asked for, so moving or removing one buffer
// shifts the others.
_dralGuiInterfaceMarkers spectrum_gui_interface_markers{};
_dralGuiInterfaceBufferChooserMarkers spectrum_gui_interface_bufferchooser_markers{};

namespace
{
// Marker times sit on a 0.01 grid.
double onGrid(double t) { return std::floor(100.0 * t + 0.5) * 0.01; }

// The bound is the larger of the two sizes, so an element already written but not yet in the
// visible size can be reached: with size 3 and writtenSize 4, index 3 passes.
bool isMarker(const VostTrackSt* t, int index)
{
    return index >= 0 && index < std::max(t->size, t->writtenSize);
}

bool hasLabels(const VostTrackSt* t)
{
    return t->nonNumType == VostNonNumLabel && t->nonNumItems != nullptr;
}

// When rows vary, the element's own row count decides, so one marker can lack values while its
// neighbours have them.
bool hasValues(const VostTrackSt* t, int index)
{
    if (!t->mxData || !isMarker(t, index) || t->mxCols <= 0)
        return false;
    return (t->mxVarRows ? t->mxVarRows[index] : t->mxRows) >= 1;
}

// Row 0 of the marker at `column`, or nothing for an absent column.
float* valueAt(const VostTrackSt* t, int index, int column)
{
    if (!hasValues(t, index) || column < 0 || column >= t->mxCols)
        return nullptr;
    // With 6 values per element, column 1 of marker 2 lies at 2 * 6 + 1 = 13.
    return t->mxData + index * valuesPerElement(t) + column;
}

// The result is never null, so callers can pass it on or intern it without a test.
const char* labelOf(const VostTrackSt* t, int index)
{
    const char* label = hasLabels(t) && isMarker(t, index) ? vostTrack_getNonNumericSymbol(t, index)
                                                           : nullptr;
    return label ? label : "";
}

// The answer -1 stands for "no such column" and can be passed on unchecked, because valueAt turns
// a negative column into null.
int columnByName(const VostTrackSt* t, const char* name)
{
    if (!name || !t->container || t->trackIndex < 0)
        return -1;
    return vostContainer_getTrackMxColIndexByName(t->container, t->trackIndex, vostSymId(name));
}

using Columns = std::array<int, 4>;
using Values = std::array<double, 4>;

// Inserts a marker after every marker at or before `time` (already on the
// grid); returns its index, whether or not the track had room.
int insertMarker(VostTrackSt* t, int hint, double time, const char* label, const Columns& columns,
                 const Values& values, bool withValues)
{
    // A lookup result of 2 puts the marker at 3; a result of -1, with no earlier marker, puts it
    // at the front.
    const int i = std::max(vostTrack_getCurrentIndex(t, hint, time) + 1, 0);
    // Without room nothing is written and no change is announced, yet the caller still gets the
    // intended index.
    if (vostTrack_insert(t, i, 1, 0.0) <= 0)
        return i;
    vostTrack_setTimeTag(t, i, time);
    if (hasLabels(t))
        vostTrack_setNonNumericSymbol(t, i, vostSymId(label ? label : ""));
    // Absent columns are skipped one by one, so a track with fewer than four columns takes the
    // values it can hold.
    if (withValues)
        for (size_t k = 0; k < columns.size(); ++k)
            if (float* v = valueAt(t, i, columns[k]))
                *v = static_cast<float>(values[k]);
    // Announced last, once time, label and values are all in place, so that listeners do not see a
    // half-filled marker.
    vostTrack_changed(t);
    return i;
}

int markersIsVector(void*, void*) { return 1; }
// This is the visible size, which can be smaller than the range isMarker accepts.
int markersGetSize(void* object, void*) { return trackOf(object)->size; }

// The GUI resolves names to columns here and passes the indexes back as col1 to col4 in the other
// calls; -1 marks a column the track does not have.
void markersGetColumnIndexes(void* object, void*, const char* name1, const char* name2,
                             const char* name3, const char* name4, const char* /*labelName*/,
                             int* col1, int* col2, int* col3, int* col4, int* label)
{
    const VostTrackSt* t = trackOf(object);
    *col1 = columnByName(t, name1);
    *col2 = columnByName(t, name2);
    *col3 = columnByName(t, name3);
    *col4 = columnByName(t, name4);
    // Labels are not looked up: a label track always has them.
    *label = 1;
}

// The end of the last marker: its time plus the larger of two of its columns. A last marker at
// 10.0 with 0.5 and 2.0 in them gives 12.0.
double markersGetDuration(void* object, void*, int colA, int colB)
{
    const VostTrackSt* t = trackOf(object);
    if (t->size <= 0 || !t->timeTags)
        return 0.0;
    const int last = t->size - 1;
    const double time = t->timeTags[last];
    if (!hasValues(t, last))
        return time;
    // An absent column counts as 0, so the result is then at least the marker's time.
    auto valueOf = [&](int column) {
        const float* v = valueAt(t, last, column);
        return v ? static_cast<double>(*v) : 0.0;
    };
    return time + std::max(valueOf(colA), valueOf(colB));
}

// A move is a removal followed by an insertion, which keeps the markers sorted by time. Moving the
// middle one of the times 1, 2, 3 to 3.5 leaves 1, 3 and puts it back at index 2, which is
// returned so that the GUI can follow it.
int markersMove(void* object, void*, void*, int index, int col1, int col2, double time, int col3,
                int col4)
{
    VostTrackSt* t = trackOf(object);
    if (!isMarker(t, index))
        return -1;
    const Columns columns{col1, col2, col3, col4};
    Values values{};
    // Values and label are copied before the removal, because afterwards the same index names the
    // next marker or none.
    const bool withValues = hasValues(t, index);
    for (size_t k = 0; k < columns.size(); ++k)
        if (const float* v = valueAt(t, index, columns[k]))
            values[k] = *v;
    const char* label = vostSymId(labelOf(t, index));
    // No change is announced between the two steps; insertMarker does it once the marker is back.
    vostTrack_remove(t, index, 1, 0.0);
    return insertMarker(t, -1, onGrid(time), label, columns, values, withValues);
}

void markersRemove(void* object, void*, void*, int index)
{
    VostTrackSt* t = trackOf(object);
    if (isMarker(t, index) && vostTrack_remove(t, index, 1, 0.0) > 0)
        vostTrack_changed(t);
}

// Fields without a column keep their defaults, 0 for the first two and -1 for the last two, so the
// GUI can draw markers of tracks with few columns. An index that is no marker gives time 0 and the
// same defaults.
void* markersGetByIndex(void* object, void*, int index, double* time, double* value1,
                        double* value2, double* value3, double* value4, const char** label,
                        int col1, int col2, int col3, int col4)
{
    const VostTrackSt* t = trackOf(object);
    *time = isMarker(t, index) && t->timeTags ? t->timeTags[index] : 0.0;
    *label = labelOf(t, index);
    double* out[] = {value1, value2, value3, value4};
    const Columns columns{col1, col2, col3, col4};
    *value1 = *value2 = 0.0;
    *value3 = *value4 = -1.0;
    for (size_t k = 0; k < columns.size(); ++k)
        if (const float* v = valueAt(t, index, columns[k]))
            *out[k] = *v;
    return nullptr;
}

double markersGetTimeByIndex(void* object, void*, int index)
{
    const VostTrackSt* t = trackOf(object);
    return isMarker(t, index) && t->timeTags ? t->timeTags[index] : 0.0;
}

// On return *index names either the new marker or the existing one that was close enough to stand
// for it.
void* markersAdd(void* object, void*, const char* label, int* index, int col1, int col2,
                 double time, float value1, float value2, float value3, float value4, int col3,
                 int col4)
{
    VostTrackSt* t = trackOf(object);
    const double gridTime = onGrid(time);
    // The nearest marker is looked up from the grid time but its distance is measured from the
    // time asked for. With a marker at 1.23, asking for 1.2305 finds it 0.0005 away and adds
    // nothing; asking for 1.234 finds it 0.004 away and adds a second one at 1.23, after the
    // first.
    const int k = vostTrack_getNearestIndex(t, -1, gridTime);
    *index = k;
    // One marker per 0.001 of the time asked for (with room for the
    // rounding of decimal times).
    if (k >= 0 && t->timeTags && std::fabs(t->timeTags[k] - time) <= 0.001 + 1e-12)
        return nullptr;
    const Values values{value1, value2, value3, value4};
    *index = insertMarker(t, k, gridTime, label, {col1, col2, col3, col4}, values, true);
    return nullptr;
}

// Tracks without labels ignore the call, and a null label is replaced before it reaches vostSymId.
void markersSetLabel(void* object, void*, void*, int index, const char* label)
{
    VostTrackSt* t = trackOf(object);
    if (!hasLabels(t) || !isMarker(t, index))
        return;
    vostTrack_setNonNumericSymbol(t, index, vostSymId(label ? label : ""));
    vostTrack_changed(t);
}

// One setter serves cue, duration and offset, since the column alone tells them apart. An absent
// column changes nothing and announces nothing.
void markersSetField(void* object, void*, void*, int index, int column, double value)
{
    VostTrackSt* t = trackOf(object);
    if (float* v = valueAt(t, index, column))
    {
        *v = static_cast<float>(value);
        vostTrack_changed(t);
    }
}

// The record is looked up at each call rather than at install time, so the order in which the
// records are installed does not matter.
_dral_guiInterface* markersGetInspectorGui(void*, void*)
{
    return static_cast<_dral_guiInterface*>(spectrum_get_gui_interface(gensym("matrix")));
}

// ---- buffers as markers

VostContainerSt* containerOf(void* object) { return static_cast<VostContainerSt*>(object); }

// Length of a buffer: its track 0's last time tag, or its end time when
// sampled; 0 without a track 0.
double bufferLength(VostContainerSt* c, int buffer)
{
    VostTrackSt* t = vostContainer_getTrackByIndex(c, buffer, 0);
    if (!t)
        return 0.0;
    // Held while it is read, so that the track cannot go away between the lookup and the last use.
    vostTrack_retain(t);
    double length = 0.0;
    if (t->timeTags)
        length = t->size > 0 ? t->timeTags[t->size - 1] : 0.0;
    else
        length = vostTrack_getEndTime(t);
    vostTrack_release(t);
    return length;
}

// Start of buffer `index` (the lengths before it added up), or the total
// length when index is the number of buffers.
double bufferStart(VostContainerSt* c, int index)
{
    // The lock spans the whole sum, so that the count and the lengths belong to one state of the
    // container. With lengths 2, 3 and 4, index 2 starts at 5, and index 3, the number of buffers,
    // gives the total 9.
    vostContainer_lockShared(c);
    double start = 0.0;
    for (int b = 0; b < std::min(index, c->numBuffers); ++b)
        start += bufferLength(c, b);
    vostContainer_unlock(c);
    return start;
}

bool isBuffer(const VostContainerSt* c, int index) { return index >= 0 && index < c->numBuffers; }

const char* bufferChooserDefaultConfig(void*, void*) { return "shape track"; }
int bufferChooserGetSize(void* object, void*) { return containerOf(object)->numBuffers; }

// The object and the names are ignored and the answer is fixed; the callbacks of this record that
// receive these columns ignore them too.
void bufferChooserGetColumnIndexes(void*, void*, const char*, const char*, const char*,
                                   const char*, const char*, int* col1, int* col2, int* col3,
                                   int* col4, int* label)
{
    *col1 = 2;
    *col2 = *col3 = *col4 = -1;
    *label = 1;
}

double bufferChooserGetDuration(void* object, void*, int, int)
{
    VostContainerSt* c = containerOf(object);
    return bufferStart(c, c->numBuffers);
}

void* bufferChooserGetByIndex(void* object, void*, int index, double* time, double* value1,
                              double* value2, double* value3, double* value4, const char** label,
                              int, int, int, int)
{
    VostContainerSt* c = containerOf(object);
    // The outputs are left untouched when there is no such buffer.
    if (!isBuffer(c, index))
        return nullptr;
    *time = bufferStart(c, index);
    *value1 = bufferLength(c, index);
    *value2 = 0.0;
    *value3 = *value4 = -1.0;
    const char* name = vostContainer_getBufferName(c, index);
    if (!name || !*name)
    {
        // Unnamed buffers show their number counted from one, so buffer 0 reads "[1]".
        char text[32];
        std::snprintf(text, sizeof text, "[%d]", index + 1);
        // The text is a local array, so the symbol's name is handed out instead of a pointer that
        // would die with this block.
        name = vostSymId(text);
    }
    *label = name;
    return nullptr;
}

double bufferChooserGetTimeByIndex(void* object, void*, int index)
{
    VostContainerSt* c = containerOf(object);
    return isBuffer(c, index) ? bufferStart(c, index) : 0.0;
}

// The drop position is judged by the middle of the dragged buffer, measured against the present
// layout with that buffer still in its old place. With lengths 2, 3 and 4, dragging buffer 0 to
// time 4 gives the middle 5; the ends are 2, 5 and 9, so the target is buffer 2.
int bufferChooserMove(void* object, void*, void*, int index, int, int, double time, int, int)
{
    VostContainerSt* c = containerOf(object);
    int target = -1;
    if (isBuffer(c, index))
    {
        const double middle = std::max(time, 0.0) + bufferLength(c, index) * 0.5;
        // The buffer lands where its new middle falls.
        double end = 0.0;
        // Stands when the middle lies at or past the end of the last buffer.
        target = c->numBuffers - 1;
        vostContainer_lockShared(c);
        for (int b = 0; b < c->numBuffers; ++b)
        {
            end += bufferLength(c, b);
            // Strictly greater, so a middle exactly on a boundary belongs to the buffer that
            // starts there.
            if (end > middle)
            {
                target = b;
                break;
            }
        }
        // The shared lock covers only the reading and is given back before the container is
        // changed.
        vostContainer_unlock(c);
        // A drop in the same place neither moves the buffer nor posts a notice.
        if (target == index)
            return target;
        vostContainer_moveBuffer(c, index, target);
    }
    spectrum_post_container_notice(c, -1, -1, VostContainerChanged);
    return target;
}

void bufferChooserRemove(void* object, void*, void*, int index)
{
    VostContainerSt* c = containerOf(object);
    if (!isBuffer(c, index))
        return;
    vostContainer_removeBuffer(c, index);
    spectrum_post_container_notice(c, -1, -1, VostContainerBufferRemoved);
}

void bufferChooserSetLabel(void* object, void*, void*, int index, const char* label)
{
    VostContainerSt* c = containerOf(object);
    if (!isBuffer(c, index))
        return;
    vostContainer_setBufferName(c, index, vostSymId(label ? label : ""));
    spectrum_post_container_notice(c, -1, -1, VostContainerBufferRenamed);
}

// Buffers cannot be created by adding a marker; *index is left as it was.
void* bufferChooserAdd(void*, void*, const char*, int*, int, int, double, float, float, float,
                       float, int, int)
{
    return nullptr;
}

// Stands in for the cue, duration and offset setters: here a marker's extent is the buffer's
// content, so there is no field to write.
void bufferChooserSetNothing(void*, void*, void*, int, int, double) {}
} // namespace

// The table is registered last, when its callbacks are set. It is registered by address, which
// works because it is a global that lives as long as the program.
void spectrum_gui_markers_install()
{
    auto& r = spectrum_gui_interface_markers;
    fillHead(r, "markers");
    r.is_vector = markersIsVector;
    r.get_size = markersGetSize;
    r.get_column_indexes = markersGetColumnIndexes;
    r.get_duration = markersGetDuration;
    r.move = markersMove;
    r.remove = markersRemove;
    r.get_by_index = markersGetByIndex;
    r.get_time_by_index = markersGetTimeByIndex;
    r.add = markersAdd;
    r.set_label = markersSetLabel;
    r.set_cue = markersSetField;
    r.set_duration = markersSetField;
    r.set_offset = markersSetField;
    r.get_inspector_gui = markersGetInspectorGui;
    spectrum_set_gui_interface(gensym("markers"), &r);
}

void spectrum_gui_bufferchooser_markers_install()
{
    auto& r = spectrum_gui_interface_bufferchooser_markers;
    fillHead(r, "bufferchooser_markers");
    r.get_default_config = bufferChooserDefaultConfig;
    r.is_vector = markersIsVector;
    r.get_size = bufferChooserGetSize;
    r.get_column_indexes = bufferChooserGetColumnIndexes;
    r.get_duration = bufferChooserGetDuration;
    r.move = bufferChooserMove;
    r.remove = bufferChooserRemove;
    r.get_by_index = bufferChooserGetByIndex;
    r.get_time_by_index = bufferChooserGetTimeByIndex;
    r.add = bufferChooserAdd;
    r.set_label = bufferChooserSetLabel;
    r.set_cue = bufferChooserSetNothing;
    r.set_duration = bufferChooserSetNothing;
    r.set_offset = bufferChooserSetNothing;
    spectrum_set_gui_interface(gensym("bufferchooser_markers"), &r);
}
