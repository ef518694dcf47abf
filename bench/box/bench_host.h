// One deterministic host for a whole benchmark run, with the morvane class,
// and the reference the panel's figures are measured against.
#pragma once

#include "box/box_morvane.h"
#include "host/runtime.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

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

// A message to the box, as the host parses it.
inline void send(MorvaneSt* x, const std::string& message)
{
    long argc = 0;
    atom* argv = nullptr;
    atom_setparse(&argc, &argv, message.c_str());
    if (argc > 0 && argv[0].type == ARG_SYM)
        typedmess(x, argv[0].value.s, argc - 1, argv + 1);
    sysmem_freeptr(argv);
}

// Seconds of this thread's CPU time: on a shared machine, what other loads
// disturb least in work done on one thread.
inline double thread_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// A duration in real time and in the thread's CPU time, in seconds.
struct Timing
{
    double wall = 0.0;
    double cpu = 0.0;
};

template <typename F> Timing timed(F&& f)
{
    const auto w0 = std::chrono::steady_clock::now();
    const double c0 = thread_seconds();
    f();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count(),
            thread_seconds() - c0};
}

// Medians of real and CPU times.
struct Timings
{
    std::vector<double> wall, cpu;
    void add(Timing t)
    {
        wall.push_back(t.wall);
        cpu.push_back(t.cpu);
    }
};

// The reference of the panel's painting figures: one opaque fillAll of an
// image of the given size, timed in the same run as what is compared to it.
class FillAllReference
{
public:
    FillAllReference(int width, int height)
        : image(juce::Image::ARGB, std::max(width, 1), std::max(height, 1), true,
                juce::SoftwareImageType())
    {
    }

    // How long one fillAll takes.
    Timing time()
    {
        return timed(
            [this]
            {
                juce::Graphics g(image);
                g.fillAll(juce::Colour(74, 79, 77));
            });
    }

private:
    juce::Image image;
};

inline double median_of(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
