#pragma once

#include "editors/framework/core/DralGuiInterface.h"
#include "editors/framework/core/DralRecordCalls.h"

// Guarded calls of the pixels record: a missing slot reads as an empty matrix.
namespace pixels
{
// lock_data (shared) for the lifetime of the guard when `active`.
struct RecordLock : DralRecordLock
{
    RecordLock(_dral_guiInterfacePixels* r, void* o, void* h, bool active)
        : DralRecordLock(active ? r : nullptr, o, h)
    {
    }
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
