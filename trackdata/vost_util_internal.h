#pragma once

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
