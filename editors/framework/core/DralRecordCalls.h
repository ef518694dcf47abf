#pragma once

#include "editors/framework/core/DralGuiInterface.h"

#include <algorithm>

// Guarded record calls the editors share: a missing record or slot reads as nothing.

// Holds the record's data lock for its lifetime, and releases the very object it locked.
class DralRecordLock
{
public:
    DralRecordLock(_dral_guiInterface* r, void* o, void* h, int exclusive = 0)
        : record(r), object(o), handle(h)
    {
        if (record != nullptr && record->lock_data != nullptr)
            record->lock_data(object, handle, exclusive);
    }
    ~DralRecordLock()
    {
        if (record != nullptr && record->unlock_data != nullptr)
            record->unlock_data(object, handle);
    }
    DralRecordLock(const DralRecordLock&) = delete;
    DralRecordLock& operator=(const DralRecordLock&) = delete;

private:
    _dral_guiInterface* record;
    void* object;
    void* handle;
};

// Without the is_vector slot nothing can walk events, so the object is addressed by index.
template <class Record> bool dralRecordIsVector(const Record* record, void* object, void* handle)
{
    return record == nullptr || record->is_vector == nullptr ||
           record->is_vector(object, handle) != 0;
}

// The record's element count; a negative one reads as empty.
template <class Record> int dralRecordSize(const Record* record, void* object, void* handle)
{
    if (record == nullptr || record->get_size == nullptr)
        return 0;
    return std::max(0, record->get_size(object, handle));
}
