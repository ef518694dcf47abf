#include "box/box_juce.h"

#include "editors/framework/core/DralUtilities.h"
#include "host/host_api.h"

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <new>

namespace juce
{
// JUCE's own dispatcher of one system message; the public loop sleeps 1 ms
// when the queue is empty, which would stall the host's main loop.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
// Enough to drain a turn's worth of timers and async updates; the next turn
// serves the rest.
constexpr int MaxMessagesPerTurn = 256;
} // namespace

void morvane_juce_idle(void*)
{
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;
    // A timer or an update the system gives no memory for is cut short and said so, never
    // thrown back to the host.
    try
    {
        for (int i = 0; i < MaxMessagesPerTurn; ++i)
        {
            if (!juce::dispatchNextMessageOnSystemQueue(true))
                break;
        }
    }
    catch (const std::bad_alloc&)
    {
        try
        {
            object_error(nullptr,
                         "morvane: a timer or an update of a panel cut short: out of memory");
        }
        catch (const std::exception&)
        {
        }
    }
}

namespace
{
// A thread of JUCE's that runs nothing: ended, it leaves JUCE's record of a thread free for
// the next one to take over.
class RecordFreeingThread : public juce::Thread
{
public:
    RecordFreeingThread() : juce::Thread("morvane") {}
    void run() override {}
};
} // namespace

void morvane_juce_setup()
{
    juce::initialiseJuce_GUI();
    idle_routine_install(reinterpret_cast<method>(morvane_juce_idle), nullptr);
    // A thread of JUCE's (its timer thread, started with the first timer: a table's
    // tooltip, a held scroll button) makes a record of itself as it starts, where no
    // exception can be caught. Made here, where the system gives them room, JUCE's records
    // of threads hold one free for it to take over, so that it asks for no memory as it
    // starts, on a paint or a click near no memory.
    if (!morvane_room_to_draw(0, 0))
        return;
    juce::Thread::getCurrentThread();
    RecordFreeingThread first;
    if (first.startThread())
        first.waitForThreadToExit(-1);
}

void morvane_juce_quit()
{
    idle_routine_remove(reinterpret_cast<method>(morvane_juce_idle), nullptr);
    juce::shutdownJuce_GUI();
}

bool (*morvane_room_refused)(int, int) = nullptr;

bool morvane_room_to_draw(int width, int height, std::size_t picturePixels)
{
    if (morvane_room_refused != nullptr && morvane_room_refused(width, height))
        return false;
    // What a paint or a layout may take beyond the pictures the project makes itself
    // (which are refused in words where the memory fails): a typeface loaded (its font
    // file mapped whole, under 1 MB here), glyphs, and edge tables and JUCE's own cached
    // pictures, which grow with the sides. Measured under limits of the address space,
    // a box of 640 by 360 took under 2 MB. The views' pictures, made during the paint
    // that follows a change of their size, took under 8 bytes a pixel of the panel
    // beyond its own picture (from 640x360 to 1280x800 the program needed 15.5 bytes a
    // pixel more, 8 of them the panel's picture and the host's canvas). A probe larger
    // than this refuses boxes and paints that run.
    constexpr std::size_t Fixed = std::size_t{2} << 20;
    constexpr std::size_t PerPixelOfSide = 1024;
    constexpr std::size_t PicturesPerPixel = 8;
    const auto w = static_cast<std::size_t>(std::max(0, width));
    const auto h = static_cast<std::size_t>(std::max(0, height));
    const std::size_t bytes = Fixed + PerPixelOfSide * (w + h) + PicturesPerPixel * picturePixels;
    void* room = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (room == MAP_FAILED)
        return false;
    munmap(room, bytes);
    return true;
}

bool morvane_colour_for_name(const char* name, SpectrumColour* colour)
{
    if (name == nullptr || colour == nullptr)
        return false;
    // An unknown name answers the fallback; two fallbacks tell it apart.
    const juce::String text = DralUtilities::textFromUTF8(name);
    const juce::Colour a = juce::Colours::findColourForName(text, juce::Colour(0x01020304u));
    const juce::Colour b = juce::Colours::findColourForName(text, juce::Colour(0x05060708u));
    if (a != b)
        return false;
    colour->red = static_cast<double>(a.getFloatRed());
    colour->green = static_cast<double>(a.getFloatGreen());
    colour->blue = static_cast<double>(a.getFloatBlue());
    colour->alpha = static_cast<double>(a.getFloatAlpha());
    return true;
}
