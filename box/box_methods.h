// The box's methods reach the host through its generic function type.
#pragma once

#include "host/host_api.h"

template <typename F> method as_method(F f)
{
    return reinterpret_cast<method>(f);
}
