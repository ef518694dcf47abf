#pragma once

#include "trackdata/core/vost_hash.h"
#include "trackdata/core/vost_util_internal.h"

// Short names for the library's own value builders; symbols are interned here.
inline VostValSt intVal(int i)
{
    return vostIntVal(i);
}
inline VostValSt floatVal(float f)
{
    return vostFloatVal(f);
}
inline VostValSt symVal(const char* name)
{
    return vostSymbolVal(vostSymId(name));
}

inline VostValSt strVal(const char* s)
{
    VostValSt v{};
    v.type = VostValString;
    v.value.s = s;
    return v;
}

inline VostValSt noneVal()
{
    VostValSt v{};
    v.type = VostValNone;
    return v;
}

// Makes the allocations after the next `count` fail for as long as it lives.
struct AllocationFailure
{
    explicit AllocationFailure(long count);
    ~AllocationFailure();
};
