// One deterministic host for a whole benchmark run, with the morvane class.
#pragma once

#include "box/morvane.h"
#include "host/runtime.h"

inline void start_bench_host()
{
    static bool started = false;
    if (started)
        return;
    host::start(host::Mode::Deterministic);
    host::run_setup_once(morvane_class_setup);
    host::take_console();
    started = true;
}
