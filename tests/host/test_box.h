// A small UI box class that exercises the host API the way a plug-in does.
#pragma once

#include "host/host_api.h"

#include <cstddef>

struct TestBox
{
    jbox header;
    atom_long count;  // "count": long, host's own setter
    float gain;       // "gain": float32
    double rate;      // "rate": float64
    symbol* mode;     // "mode": symbol, custom setter
    double colour[4]; // "colour": rgba
    long mode_sets;
    long inlet;
    void* proxy;
    void* outlets[3]; // in creation order: rightmost first
    hostclock* clock;
    queue_element* qelem;
    long qelem_runs;
    long clock_fires;
    jsurface* surface;
    long notifications;
    symbol* last_notification;
    symbol* last_attribute;
    long paints;
    std::size_t paint_thread; // hash of the id of the thread that painted last
};

// Registers the class "hosttest" (once per process).
void test_box_setup();
extern hostclass* test_box_class;
