#pragma once

#include "trackdata/core/vost_hash.h"

#include <climits>
#include <cmath>

// Helpers shared by the track and container source files; not part of the
// interface.

// x truncated toward zero, saturated to the int range; NaN gives 0.
inline int vostSaturatedInt(double x)
{
    if (std::isnan(x))
        return 0;
    if (x >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (x <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(x);
}

// Unlinks every node of `object` from a listener list and returns them as a
// list of their own, for the caller's free list.
template <typename Node> Node* vostUnlinkListenerNodes(Node** head, const void* object)
{
    Node* removed = nullptr;
    Node** link = head;
    while (*link != nullptr)
    {
        Node* node = *link;
        if (node->object == object)
        {
            *link = node->next;
            node->next = removed;
            removed = node;
        }
        else
            link = &node->next;
    }
    return removed;
}

inline VostValSt vostIntVal(int i)
{
    VostValSt v{};
    v.type = VostValInt;
    v.value.i = i;
    return v;
}

inline VostValSt vostFloatVal(float f)
{
    VostValSt v{};
    v.type = VostValFloat;
    v.value.f = f;
    return v;
}

inline VostValSt vostSymbolVal(const char* symbol)
{
    VostValSt v{};
    v.type = VostValSymbol;
    v.value.s = symbol;
    return v;
}

// A number as an int, a float truncated and saturated; false for other types.
inline bool vostValToInt(const VostValSt& v, int* out)
{
    if (v.type == VostValInt)
        *out = v.value.i;
    else if (v.type == VostValFloat)
        *out = vostSaturatedInt(static_cast<double>(v.value.f));
    else
        return false;
    return true;
}

// A number as a double; false for other types.
inline bool vostValToDouble(const VostValSt& v, double* out)
{
    if (v.type == VostValInt)
        *out = v.value.i;
    else if (v.type == VostValFloat)
        *out = static_cast<double>(v.value.f);
    else
        return false;
    return true;
}

// Entry n of an info table; the key is given only when it is a symbol.
inline int vostInfoEntryAt(const VostHashSt* table, int n, const char** keyOut, VostValSt* valueOut)
{
    VostValSt k;
    if (vostHash_getByIndex(table, n, &k, valueOut) == 0)
        return 0;
    if (keyOut != nullptr && k.type == VostValSymbol)
        *keyOut = k.value.s;
    return 1;
}
