#pragma once

#include "trackdata/vost_hash.h"

inline VostValSt intVal(int i)
{
    VostValSt v{};
    v.type = VostValInt;
    v.value.i = i;
    return v;
}

inline VostValSt floatVal(float f)
{
    VostValSt v{};
    v.type = VostValFloat;
    v.value.f = f;
    return v;
}

inline VostValSt symVal(const char* name)
{
    VostValSt v{};
    v.type = VostValSymbol;
    v.value.s = vostSymId(name);
    return v;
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
