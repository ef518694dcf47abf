#pragma once

#include "editors/framework/core/DralGuiInterface.h"

// Guarded calls of the pixels record: a missing slot reads as an empty matrix.
namespace pixels
{
// lock_data (shared) for the lifetime of the guard when `active`.
struct RecordLock
{
    RecordLock(_dral_guiInterfacePixels* r, void* o, void* h, bool active)
        : record(active ? r : nullptr), object(o), handle(h)
    {
        if (record != nullptr && record->lock_data != nullptr)
            record->lock_data(object, handle, 0);
    }
    ~RecordLock()
    {
        if (record != nullptr && record->unlock_data != nullptr)
            record->unlock_data(object, handle);
    }
    RecordLock(const RecordLock&) = delete;
    RecordLock& operator=(const RecordLock&) = delete;

    _dral_guiInterfacePixels* record;
    void* object;
    void* handle;
};

inline int columnsOf(_dral_guiInterfacePixels* r, void* object, void* handle)
{
    const int n = r->get_cols != nullptr ? r->get_cols(object, handle) : 0;
    return n > 0 ? n : 0;
}

inline int rowsOf(_dral_guiInterfacePixels* r, void* object, void* handle)
{
    const int n = r->get_rows != nullptr ? r->get_rows(object, handle) : 0;
    return n > 0 ? n : 0;
}
} // namespace pixels
