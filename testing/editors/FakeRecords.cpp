/*
 * Builds records for several editor kinds over one plain data object, FakeData: a table of frames
 * by columns with optional times. Each builder allocates a record, fills the shared head, adds the
 * slots of its kind and hands the record to keep, which owns it. The slots read the same table in
 * different terms, so a column may be a curve, a wave or a matrix column. Their checks pass
 * through access, touch or frameOk, which count unlocked calls and bad indexes but let an unlocked
 * call go on. Buffer lists and the default config come from the FakeOwner handle.
 */
#include "testing/editors/FakeRecords.h"
#include "testing/editors/FakeCurveRecords.h"
#include "testing/editors/FakeWaveRecord.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

namespace
{
FakeData* D(void* object)
{
    return static_cast<FakeData*>(object);
}
FakeOwner* O(void* handle)
{
    return static_cast<FakeOwner*>(handle);
}

// Counts an access; true when the frame/column pair may be read.
bool access(void* object, int frame, int column)
{
    // Takes the frame first, while many slots receive the column first, so their calls swap the
    // two.
    FakeData* d = D(object);
    if (d == nullptr)
        return false;
    if (d->lockDepth <= 0)
        ++d->unlockedAccesses;
    if (frame < 0 || frame >= d->size() || column < 0 || column >= d->columns())
    {
        ++d->badIndexes;
        return false;
    }
    return true;
}

// Lock check for slots that need no valid index: false only for a null object, while a missing
// lock is just counted.
bool touch(void* object)
{
    FakeData* d = D(object);
    if (d == nullptr)
        return false;
    if (d->lockDepth <= 0)
        ++d->unlockedAccesses;
    return true;
}

bool frameOk(void* object, int frame)
{
    FakeData* d = D(object);
    if (!touch(object))
        return false;
    if (frame < 0 || frame >= d->size())
    {
        ++d->badIndexes;
        return false;
    }
    return true;
}

double& cell(void* object, int frame, int column)
{
    return D(object)->frames[static_cast<size_t>(frame)][static_cast<size_t>(column)];
}

void lockData(void* object, void*, int exclusive)
{
    if (FakeData* d = D(object))
    {
        ++d->lockCount;
        if (exclusive)
            ++d->writeLockCount;
        // Locks nest: each call adds a level, and the data count as unlocked only when the depth
        // is back at 0.
        ++d->lockDepth;
    }
}

void unlockData(void* object, void*)
{
    if (FakeData* d = D(object))
    {
        ++d->unlockCount;
        // An unlock too many is counted and the depth stays at 0. Letting it go negative would
        // make the next proper lock look like no lock.
        if (d->lockDepth <= 0)
            ++d->badUnlocks;
        else
            --d->lockDepth;
    }
}

const char* defaultConfig(void*, void* handle)
{
    // Points into the owner's string, so it stays valid only while the owner lives and its config
    // is unchanged.
    return handle != nullptr ? O(handle)->defaultConfig.c_str() : "";
}

int numBuffers(void*, void* handle)
{
    if (handle == nullptr)
        return 0;
    ++O(handle)->bufferCountQueries;
    return static_cast<int>(O(handle)->buffers.size());
}

void* getBuffer(void*, void* handle, int b)
{
    if (handle == nullptr || b < 0 || b >= static_cast<int>(O(handle)->buffers.size()))
        return nullptr;
    return O(handle)->buffers[static_cast<size_t>(b)];
}

int bufferIndex(void* object, void* handle)
{
    if (handle == nullptr)
        return -1;
    auto& list = O(handle)->buffers;
    // Searches by address; an object that is not in the owner's list gives -1.
    auto it = std::find(list.begin(), list.end(), D(object));
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// Appends after the entries already in the arrays, and stops at 256 in total, not 256 of its own.
// With a count of 255 on entry, one name is added.
void possible(void*, void*, int* count, const char** names, const char** second)
{
    for (const char* kind : FakeRecords::possibleInterfaces)
    {
        if (*count >= 256)
            return;
        names[*count] = kind;
        second[*count] = kind;
        ++*count;
    }
}

// Fills the slots that all record kinds share. It is a template because the kinds are separate
// structs with the same leading members by name. With buffers false the three buffer slots are
// null, so an editor meets a record without buffer support.
template <typename R> void fillHead(R& r, const char* name, bool buffers = true)
{
    r.name = name;
    r.second_name = name;
    r.get_possible_interfaces = possible;
    r.lock_data = lockData;
    r.unlock_data = unlockData;
    r.get_default_config = defaultConfig;
    r.get_num_buffers = buffers ? numBuffers : nullptr;
    r.get_buffer = buffers ? getBuffer : nullptr;
    r.get_buffer_index = buffers ? bufferIndex : nullptr;
    r.reserved = nullptr;
}

int sizeOf(void* o, void*)
{
    return touch(o) ? D(o)->size() : 0;
}
int one(void*, void*)
{
    return 1;
}

void getPoint(void* o, void*, int column, int index, double* time, double* value)
{
    if (!access(o, index, column))
        return;
    *time = D(o)->timeOf(index);
    *value = cell(o, index, column);
}

// Inserts a frame in time order and returns its index, or -1 on a bad column. The other columns of
// the new frame are 0, so in data with several curves the insert adds a point to each of them.
int insertPoint(void* o, void*, int column, double time, double value)
{
    FakeData* d = D(o);
    // Empty data have no width yet, so any column from 0 up is accepted there and sets the width
    // of the first frame.
    if (!touch(o) || column < 0 || (d->size() > 0 && column >= d->columns()))
    {
        if (d)
            ++d->badIndexes;
        return -1;
    }
    // Data without times must get explicit ones first, or times and frames would no longer match
    // by index. Frame i gets time i.
    if (d->times.empty())
        for (int i = 0; i < d->size(); ++i)
            d->times.push_back(i);
    // upper_bound puts a point after those with an equal time: with times 0, 1, 2, a new point at
    // 1 goes to index 2.
    auto at = std::upper_bound(d->times.begin(), d->times.end(), time) - d->times.begin();
    std::vector<double> frame(static_cast<size_t>(std::max(d->columns(), column + 1)), 0.0);
    frame[static_cast<size_t>(column)] = value;
    d->times.insert(d->times.begin() + at, time);
    d->frames.insert(d->frames.begin() + at, frame);
    ++d->writes;
    return static_cast<int>(at);
}

void setPoint(void* o, void*, int column, int index, double time, double value)
{
    if (!access(o, index, column))
        return;
    // Without stored times the given time is dropped. With them it is written in place and nothing
    // is sorted again, so callers must keep times ascending for the search in insertPoint to work.
    if (!D(o)->times.empty())
        D(o)->times[static_cast<size_t>(index)] = time;
    cell(o, index, column) = value;
    ++D(o)->writes;
}

void removePoints(void* o, void*, int first, int count)
{
    FakeData* d = D(o);
    if (!touch(o))
        return;
    // The whole range must exist; it is refused, not clamped. With 5 frames, first 3 and count 3
    // is counted as bad and removes nothing. A count of 0 passes and still adds to writes.
    if (first < 0 || count < 0 || first + count > d->size())
    {
        ++d->badIndexes;
        return;
    }
    d->frames.erase(d->frames.begin() + first, d->frames.begin() + first + count);
    if (!d->times.empty())
        d->times.erase(d->times.begin() + first, d->times.begin() + first + count);
    ++d->writes;
}

// Scans one column over a range of frames. The outputs are set to 0 first, so empty data and a bad
// column give 0 for both.
void minMaxColumn(void* o, int column, int first, int count, double* min, double* max)
{
    FakeData* d = D(o);
    *min = 0.0;
    *max = 0.0;
    if (!touch(o) || d->size() == 0)
        return;
    if (column < 0 || column >= d->columns())
    {
        ++d->badIndexes;
        return;
    }
    // A start outside the data falls back to frame 0 and is not counted as a bad index.
    if (first < 0 || first >= d->size())
        first = 0;
    // A count of 0 or less means up to the end, and a longer one is cut there. With 10 frames,
    // first 4 and count 3 covers frames 4, 5 and 6.
    const int end = count <= 0 ? d->size() : std::min(d->size(), first + count);
    *min = *max = cell(o, first, column);
    for (int i = first; i < end; ++i)
    {
        *min = std::min(*min, cell(o, i, column));
        *max = std::max(*max, cell(o, i, column));
    }
}

// Column data are copied to a float block per object so get_ptr can hand out a pointer.
std::map<void*, std::vector<float>>& floatBlocks()
{
    static std::map<void*, std::vector<float>> blocks;
    return blocks;
}

// Hands out an interleaved float copy of the frames, with data pointing at the column's first
// sample. With 3 columns, frame 2 of column 1 is data[2 * 3], element 7 of the block. Writes
// through the pointer don't reach the frames.
void getPtr(void* o, void*, int column, float** data, int* frames, int* stride)
{
    FakeData* d = D(o);
    *data = nullptr;
    *frames = 0;
    *stride = 0;
    if (!touch(o))
        return;
    if (d->size() > 0 && (column < 0 || column >= d->columns()))
    {
        ++d->badIndexes;
        return;
    }
    // Keyed by object, so a second call for the same object rebuilds the block and may invalidate
    // the earlier pointer, whichever column it was for. Other objects' blocks stay put.
    auto& block = floatBlocks()[o];
    block.clear();
    for (const auto& f : d->frames)
        for (double v : f)
            block.push_back(static_cast<float>(v));
    *frames = d->size();
    *stride = d->columns();
    *data = block.empty() ? nullptr : block.data() + column;
}

// The block stays in floatBlocks, so there is nothing to free.
void releasePtr(void*, void*) {}

void setValue(void* o, void*, int column, int frame, double value)
{
    if (!access(o, frame, column))
        return;
    cell(o, frame, column) = value;
    ++D(o)->writes;
}

int columnsOf(void* o, void*)
{
    return touch(o) ? D(o)->columns() : 0;
}

// Matrix cells: column 0 is the time column when the data has times.
int matrixValue(void* o, void*, int row, int column, double* number, int*, char** text)
{
    FakeData* d = D(o);
    const int timeColumns = d->times.empty() ? 0 : 1;
    if (!frameOk(o, row) || column < 0 || column >= d->columns() + timeColumns)
    {
        // frameOk has already counted a bad row, so only a bad column in a valid row is added
        // here.
        if (d && !(row < 0 || row >= d->size()))
            ++d->badIndexes;
        return -1;
    }
    if (column < timeColumns)
    {
        *number = d->times[static_cast<size_t>(row)];
        return 0;
    }
    // A label replaces the number in the last column only, and only if the caller passes a text
    // buffer. The result is then 2 instead of 0, and number is left unwritten.
    if (text != nullptr && *text != nullptr && row < static_cast<int>(d->labels.size()) &&
        column == d->columns() + timeColumns - 1 && !d->labels[static_cast<size_t>(row)].empty())
    {
        // Writes at most 64 bytes with the terminator, so the caller's buffer must hold that many
        // and longer labels are cut to 63 characters.
        std::snprintf(*text, 64, "%s", d->labels[static_cast<size_t>(row)].c_str());
        return 2;
    }
    *number = cell(o, row, column - timeColumns);
    return 0;
}

const char* columnName(void* o, void*, int column)
{
    FakeData* d = D(o);
    static const char* names[] = {"[time]", "c0", "c1", "c2", "c3", "c4", "c5", "c6"};
    if (!touch(o) || column < 0 || column > d->columns())
    {
        if (d)
            ++d->badIndexes;
        return "[?]";
    }
    // The table ends at index 7, so all later columns share its last name.
    return names[std::min(column, 7)];
}

// Point calls of the one- and many-curve break-point records.
template <typename R> void fillPoints(R& r)
{
    r.get_size = sizeOf;
    r.get_point = getPoint;
    r.is_vector = one;
    r.insert_point = insertPoint;
    r.set_point = setPoint;
    r.remove_points = removePoints;
}

// Sample calls of the one- and many-column wave records.
template <typename R> void fillSamples(R& r)
{
    r.get_size = sizeOf;
    r.get_ptr = getPtr;
    r.release_ptr = releasePtr;
    r.get_min_max_values = [](void* o, void*, int column, int first, int count, double* min,
                              double* max) { minMaxColumn(o, column, first, count, min, max); };
    r.set = setValue;
}

// Cell writes of the records addressed by row, then column.
void setRowColumn(void* o, void*, int row, int column, double v)
{
    // setValue takes the column before the frame, hence the swap.
    setValue(o, nullptr, column, row, v);
}

// Owns the record until the program ends, so the builders can return plain pointers that callers
// must not delete. The static list is separate for each record type T.
template <typename T> T* keep(T* record)
{
    static std::vector<std::unique_ptr<T>> records;
    records.emplace_back(record);
    return record;
}
} // namespace

// Read each time get_possible_interfaces is called, so a change here also affects records built
// earlier. It holds bare pointers, so the strings must outlive their use.
std::vector<const char*> FakeRecords::possibleInterfaces{"bpf", "wave", "matrix"};

// Gives a record with the shared head only, under any name. The name is not copied here, so it
// must outlive the record.
_dral_guiInterface* FakeRecords::head(const char* name)
{
    auto* r = new _dral_guiInterface{};
    fillHead(*r, name);
    return keep(r);
}

_dral_guiInterface* FakeRecords::headWithoutBuffers(const char* name)
{
    auto* r = new _dral_guiInterface{};
    fillHead(*r, name, false);
    return keep(r);
}

_dral_guiInterfaceBpf* FakeRecords::bpf()
{
    auto* r = new _dral_guiInterfaceBpf{};
    fillHead(*r, "bpf");
    fillPoints(*r);
    return keep(r);
}

_dral_guiInterfaceMultibpf* FakeRecords::multibpf()
{
    auto* r = new _dral_guiInterfaceMultibpf{};
    fillHead(*r, "multibpf");
    r->get_bpf_num = columnsOf;
    fillPoints(*r);
    r->get_bpf_name = [](void* o, void*, int curve) -> const char*
    {
        if (!touch(o) || curve < 0 || curve >= D(o)->columns())
        {
            if (D(o))
                ++D(o)->badIndexes;
            return "";
        }
        return "bpf";
    };
    // First 0 and count 0 make minMaxColumn scan the whole curve.
    r->get_min_max_values = [](void* o, void*, int curve, double* min, double* max)
    { minMaxColumn(o, curve, 0, 0, min, max); };
    // Runs last, so a slot it sets takes the place of one set above.
    FakeCurveRecords::fillMultibpfSlots(*r);
    return keep(r);
}

_dralGuiInterfaceWave* FakeRecords::wave()
{
    auto* r = new _dralGuiInterfaceWave{};
    fillHead(*r, "wave");
    fillSamples(*r);
    FakeWaveRecord::fillEditSlots(*r);
    return keep(r);
}

_dralGuiInterfaceMultiwave* FakeRecords::multiwave()
{
    auto* r = new _dralGuiInterfaceMultiwave{};
    fillHead(*r, "multiwave");
    r->get_waves_num = columnsOf;
    fillSamples(*r);
    return keep(r);
}

_dral_guiInterfaceSono* FakeRecords::sono()
{
    auto* r = new _dral_guiInterfaceSono{};
    fillHead(*r, "sonogram");
    r->get_length = sizeOf;
    r->get_spectrum_size = columnsOf;
    r->get_duration = [](void* o, void*) -> double
    {
        if (!touch(o) || D(o)->size() == 0)
            return 0.0;
        // Without times the frame count stands for the duration, so 5 frames last 5.0; with times
        // it is the last frame's time.
        return D(o)->times.empty() ? D(o)->size() : D(o)->times.back();
    };
    // Passes the whole block by starting at column 0, where the stride equals the number of values
    // per frame. Like get_ptr, it gives a copy that the next call for the object replaces.
    r->get_values = [](void* o, void*, int* frames, int* size, float** values)
    {
        int stride = 0;
        getPtr(o, nullptr, 0, values, frames, &stride);
        *size = stride;
    };
    r->release_values = releasePtr;
    // Looks at column 0 alone, not the whole spectrum.
    r->get_min_max = [](void* o, void*, int first, int count, double* min, double* max)
    { minMaxColumn(o, 0, first, count, min, max); };
    r->is_vector = [](void* o, void*) -> int { return D(o)->times.empty() ? 1 : 0; };
    return keep(r);
}

_dral_guiInterfaceSpline* FakeRecords::spline()
{
    auto* r = new _dral_guiInterfaceSpline{};
    fillHead(*r, "spline");
    FakeCurveRecords::fillSplineSlots(*r);
    return keep(r);
}

_dralGuiInterfaceMatrix* FakeRecords::matrix()
{
    auto* r = new _dralGuiInterfaceMatrix{};
    fillHead(*r, "matrix");
    r->get_matrix_config = [](void*, void*, int* a, int* b)
    {
        *a = 1;
        *b = 0;
    };
    r->get_rows = sizeOf;
    // Stored times add a column in front, so two data columns make three matrix columns.
    // matrixValue applies the same shift when reading.
    r->get_cols = [](void* o, void*) -> int
    { return touch(o) ? D(o)->columns() + (D(o)->times.empty() ? 0 : 1) : 0; };
    r->get_value = matrixValue;
    r->set_float = setRowColumn;
    r->set_int = [](void* o, void*, int row, int column, int v)
    { setValue(o, nullptr, column, row, v); };
    r->get_column_name = columnName;
    r->get_toolbar_config = [](void*, void*, int* rows, int* cols)
    {
        *rows = 1;
        *cols = 0;
    };
    // A bad row is counted by the range check in removePoints, and the time goes together with the
    // frame.
    r->remove_row = [](void* o, void*, int row) { removePoints(o, nullptr, row, 1); };
    return keep(r);
}

_dralGuiInterfaceMarkers* FakeRecords::markers()
{
    auto* r = new _dralGuiInterfaceMarkers{};
    fillHead(*r, "markers");
    r->is_vector = one;
    r->get_size = sizeOf;
    r->get_time_by_index = [](void* o, void*, int index) -> double
    { return frameOk(o, index) ? D(o)->timeOf(index) : 0.0; };
    // Removes the whole frame, so the markers after it move down by one index.
    r->remove = [](void* o, void*, void*, int index) { removePoints(o, nullptr, index, 1); };
    return keep(r);
}

_dral_guiInterfacePixels* FakeRecords::pixels()
{
    auto* r = new _dral_guiInterfacePixels{};
    fillHead(*r, "pixels");
    r->get_cols = columnsOf;
    r->get_rows = sizeOf;
    // A cell outside the data reads as 0 and is counted by access.
    r->get_value = [](void* o, void*, int row, int column) -> double
    { return access(o, row, column) ? cell(o, row, column) : 0.0; };
    r->set_value = setRowColumn;
    r->release_data_ptr = releasePtr;
    return keep(r);
}

_dralGuiInterfaceScore* FakeRecords::score()
{
    auto* r = new _dralGuiInterfaceScore{};
    fillHead(*r, "score");
    r->is_vector = [](void*, void*) -> int { return 1; };
    r->get_size = sizeOf;
    r->get_by_index = [](void* o, void*, int index, double* time, double* pitch, double* duration)
    {
        // Checking column 1 covers column 0 as well, so the data need at least two columns: pitch,
        // then duration. Otherwise all three outputs stay untouched.
        if (!access(o, index, 1))
            return;
        *time = D(o)->timeOf(index);
        *pitch = cell(o, index, 0);
        *duration = cell(o, index, 1);
    };
    return keep(r);
}
