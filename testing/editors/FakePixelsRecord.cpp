/*
 * Backs a pixels record with an in-memory float matrix and keeps count of how its callers use it.
 * Each slot casts the opaque object pointer to FakePixelsData. Cell reads, cell writes and pointer
 * requests then go through locked, which notes a call made outside a lock but still serves it, and
 * cellOk turns away cells outside the matrix. The slots hold no state of their own, so one shared
 * record serves any number of data objects.
 */
#include "testing/editors/FakePixelsRecord.h"

namespace
{
FakePixelsData& data(void* object)
{
    return *static_cast<FakePixelsData*>(object);
}

FakePixelsData& locked(void* object)
{
    FakePixelsData& d = data(object);
    if (d.lockDepth <= 0)
        ++d.unlockedCalls;
    return d;
}

bool cellOk(FakePixelsData& d, int row, int column)
{
    if (row >= 0 && row < d.rows && column >= 0 && column < d.columns)
        return true;
    ++d.badCells;
    return false;
}

void lockData(void* o, void*, int exclusive)
{
    data(o).lock(exclusive);
}

void unlockData(void* o, void*)
{
    data(o).unlock();
}

int numBuffers(void* o, void*)
{
    return static_cast<int>(data(o).buffers.size());
}

void* getBuffer(void* o, void*, int index)
{
    FakePixelsData& d = data(o);
    return index >= 0 && index < static_cast<int>(d.buffers.size())
               ? d.buffers[static_cast<size_t>(index)]
               : nullptr;
}

int cols(void* o, void*)
{
    return data(o).columns;
}
int rows(void* o, void*)
{
    return data(o).rows;
}

void dataPtr(void* o, void*, float** values)
{
    FakePixelsData& d = locked(o);
    // Counted even when the matrix is empty and the caller gets null, so each get_data_ptr needs
    // its release_data_ptr to bring the count back to zero.
    ++d.openPointers;
    *values = d.values.empty() ? nullptr : d.values.data();
}

void releasePtr(void* o, void*)
{
    --data(o).openPointers;
}

double getValue(void* o, void*, int row, int column)
{
    FakePixelsData& d = locked(o);
    return cellOk(d, row, column) ? static_cast<double>(d.at(row, column)) : 0.0;
}

void setValue(void* o, void*, int row, int column, double value)
{
    FakePixelsData& d = locked(o);
    if (!cellOk(d, row, column))
        return;
    d.at(row, column) = static_cast<float>(value);
    // The log keeps the double as given, while the matrix holds it narrowed to float.
    d.writes.push_back({row, column, value});
}

double maxValue(void* o, void*)
{
    return data(o).maxValue;
}
double minValue(void* o, void*)
{
    return data(o).minValue;
}
} // namespace

void FakePixelsData::resize(int newRows, int newColumns, float value)
{
    rows = newRows;
    columns = newColumns;
    values.assign(static_cast<size_t>(rows) * static_cast<size_t>(columns), value);
    // assign keeps the old capacity when a matrix gets smaller: going from 10 x 10 to 2 x 3 would
    // leave room for 100 floats behind 6 values.
    values.shrink_to_fit();
}

float& FakePixelsData::at(int row, int column)
{
    // Unchecked, so callers test the cell first. With 4 columns, row 2, column 1 is element 2 * 4
    // + 1 = 9.
    return values[static_cast<size_t>(row) * static_cast<size_t>(columns) +
                  static_cast<size_t>(column)];
}

_dral_guiInterfacePixels* fakePixelsRecord()
{
    static _dral_guiInterfacePixels record = []
    {
        _dral_guiInterfacePixels r{};
        r.name = "pixels";
        r.lock_data = lockData;
        r.unlock_data = unlockData;
        r.get_num_buffers = numBuffers;
        r.get_buffer = getBuffer;
        r.get_cols = cols;
        r.get_rows = rows;
        r.get_data_ptr = dataPtr;
        r.get_value = getValue;
        r.set_value = setValue;
        r.release_data_ptr = releasePtr;
        r.get_max_value = maxValue;
        r.get_min_value = minValue;
        return r;
    }();
    return &record;
}
