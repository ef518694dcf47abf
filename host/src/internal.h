// Shared state of the host stand-in's parts.
#pragma once

#include "host/console_text.h"
#include "host/host_api.h"
#include "host/runtime.h"

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace host::detail
{

// A double as an integer: saturated at the type's limits, NaN gives 0
// (a plain cast is undefined there).
template <typename Int> Int saturate(double v)
{
    constexpr Int lowest = std::numeric_limits<Int>::min();
    constexpr Int highest = std::numeric_limits<Int>::max();
    if (std::isnan(v))
    {
        return 0;
    }
    if (v <= static_cast<double>(lowest))
    {
        return lowest;
    }
    // As a double the highest 64-bit value rounds up to 2^63, which already saturates.
    if (v >= static_cast<double>(highest))
    {
        return highest;
    }
    return static_cast<Int>(v);
}

struct MethodEntry
{
    method fn = nullptr;
    std::vector<long> kinds;
};

struct Attribute;

struct ClassData
{
    std::map<std::string, MethodEntry> methods;
    std::vector<Attribute*> attributes; // in the order added
    // Attributes replaced by a later one of the same name; a plug-in may still hold them.
    std::vector<Attribute*> replaced;
    bool ui = false;
    // Host-made objects free themselves through this.
    void (*destroy)(object*) = nullptr;
};

struct Attribute
{
    object ob;
    symbol* name = nullptr;
    symbol* type = nullptr;
    long flags = 0;
    method getter = nullptr;
    method setter = nullptr;
    long offset = 0;
    long size = 1;        // elements
    long offsetcount = 0; // offset of a count field for variable arrays, 0 for fixed
    std::vector<std::pair<std::string, std::vector<atom>>> subattributes;
};

// What an outlet sends to: a patch cord into a box (into: the box's serial),
// or another receiver (into 0).
struct Receiver
{
    std::function<void(symbol*, long, atom*)> send;
    std::uint64_t into = 0;
};

// An outlet's receivers in the order connected, each under a key counted up, and
// the messages walking them now (counted up under the outlet's lock).
struct Receivers
{
    std::map<std::uint64_t, Receiver> by_key;
    std::atomic<long> walking{0};
};

struct Outlet
{
    object ob;
    object* owner = nullptr;
    std::mutex mutex;
    // A message takes the current receivers without copying them. A connection or
    // a cord that goes changes them in place, at the cost of that cord, where no
    // message walks them; else it replaces them (the message keeps those it took).
    std::shared_ptr<Receivers> receivers;
    std::uint64_t next_key = 0;
};

struct Proxy
{
    object ob;
    object* owner = nullptr;
    long id = 0;
    long* inletnumber = nullptr;
};

struct View;

// Bookkeeping of an object made by object_alloc.
struct Instance
{
    std::vector<Outlet*> outlets; // left to right
    std::vector<Proxy*> proxies;
    std::string name;
    std::vector<View*> views; // the patcher views that show it, its own first
    queue_element* redraw = nullptr;
    bool ready = false;
};

ClassData* class_data(hostclass* c);
Instance* instance(void* x);
hostclass* internal_class(const char* name, void (*destroy)(object*));
hostclass* dictionary_class();

Attribute* find_attribute(void* x, symbol* name);
long attribute_set(void* x, Attribute* a, long argc, atom* argv);

// Main queue and scheduler.
void scheduler_start(Mode mode);
void scheduler_stop();
void drop_deferred_for(void* owner);

// Console.
void console_add(bool error, void* source, const std::string& text);

// Views and painting.
struct View
{
    object ob;
    Canvas canvas;
    jgraphics* graphics = nullptr;
    object* box = nullptr;
    bool locked = false;
    long cursor = 0;
    long paints = 0;
    // Left blank for want of memory, and said so: said once, until it is painted.
    bool blankSaid = false;
};
View* new_view_record(int width, int height);

// The record of what the outlets of boxes made by create_box sent (outlet_record.cpp).
// Each sending thread writes into a ring of this many bytes: a message takes a
// head of 32 bytes and 16 bytes an atom, in one piece.
constexpr std::uint64_t kOutletRingBytes = std::uint64_t{1} << 20;
void record_outlet(symbol* box, long outlet, symbol* s, long argc, atom* argv);
// The rings the record holds: one per sending thread, until its thread ended
// and it was taken empty.
std::size_t outlet_rings();
std::vector<host::OutletMessage> take_recorded();
void set_recorded_listener(std::function<void(const host::OutletMessage&)> listener);
// A word as atom_text prints it, and quoted with \xNN for what the console escapes
// (a box's name in its outlet lines): it reads back as the same word.
std::string console_word_text(const std::string& word);
// Shows a box in a view: the view is painted with the box's size.
void show_box(object* box, View* v);
void paint_box_now(object* box, View* v);
jgraphics* graphics_for(Canvas* canvas);
void graphics_free(jgraphics* g);

// Attachments.
void drop_attachments(void* x);

// Adds a receiver to an outlet of a box: a cord into the box of serial `into`,
// or another receiver (into 0). False when the box has no such outlet.
bool add_receiver(object* box, long outlet, std::function<void(symbol*, long, atom*)> send,
                  std::uint64_t into);
// Takes the cords into the box of serial `into` off the outlets they leave from.
void drop_cords_into(std::uint64_t into);
// What an outlet of a box sends to: its cords and other receivers.
std::size_t receiver_count(object* box, long outlet);

} // namespace host::detail
