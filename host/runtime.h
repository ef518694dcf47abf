// The host side of the stand-in: what the host program and the tests drive
// (run modes, time, boxes, events, console, dialogs). Plug-ins use host_api.h.
#pragma once

#include "host/host_api.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace host
{

enum class Mode
{
    // A main loop run by the caller's thread and a scheduler thread for clocks.
    RealTime,
    // Virtual time: clocks fire in advance(), the main queue runs in run_main().
    Deterministic
};

// Starts the host; the calling thread becomes the main thread.
void start(Mode mode);
// Frees the boxes still alive, stops the scheduler, drops pending work.
void stop();
bool started();
Mode mode();

// Milliseconds since start (virtual in deterministic mode).
double now();
// Deterministic: moves virtual time forward by ms, firing due clocks in order.
// after_each, when given, runs after each instant at which clocks fired, with
// virtual time standing at that instant, as a main loop would between ticks.
void advance(double ms, const std::function<void()>& after_each = {});
// Runs idle routines, queue elements and deferred calls until none is pending.
// Answers false when work was still pending after max_turns turns.
bool run_main(int max_turns = 1000);
// Real time: runs the main loop on the calling thread for ms milliseconds.
void run_main_for(double ms);
// Lets every clock armed to fire within within_ms fire, then runs the main queue to
// idle, as a main loop would by then: the box's polling refresh after the last list
// before a picture. Real time: waits for them, at most limit_ms; virtual time: advances
// to the last of them. False when one had not fired by the limit or work was left.
bool run_due_clocks(double within_ms, double limit_ms = 10000.0);
void run_quit_tasks();

// Console lines. They are echoed to stderr when echo is on (the program), else kept
// until taken (tests); a line shown (echoed, or shown by the listener) is not kept.
struct ConsoleLine
{
    bool error = false;
    std::string source; // class name of the object, empty without one
    std::string text;
    std::string format() const;
};
void set_console_echo(bool on);
std::vector<ConsoleLine> take_console();
// Called for every console line, in the poster's thread, before the echo; a
// line it answers true for it has shown its own way, and is neither echoed nor
// kept. It must not post to the console.
void set_console_listener(std::function<bool(const ConsoleLine&)> listener);

// What left an outlet of a box made by create_box.
struct OutletMessage
{
    std::string box;
    int outlet = 0; // 0 is the leftmost
    std::string selector;
    std::vector<atom> atoms;
    std::string format() const; // "<box> <outlet> <selector> <atoms>"
};
std::vector<OutletMessage> take_outlets();
// Called for every outlet message, in the sender's thread, in order. While one is
// set the messages go to it alone: take_outlets gives none of them, so a program
// that prints them as they come holds none.
void set_outlet_listener(std::function<void(const OutletMessage&)> listener);

// Loads a bundle (a shared module exporting main) and calls its main.
bool load_bundle(const std::string& path, std::string* error);
// Runs a class set-up function once per process.
void run_setup_once(void (*setup)());

hostclass* find_class(const char* name);
method find_method(hostclass* c, const char* name);
long method_kind(hostclass* c, const char* name);
// The methods of a class, by name, each with its kind (method_kind).
std::vector<std::string> class_method_names(hostclass* c);
// An attribute's type ("long", "float32", "symbol"; "float64[4]" for an array),
// empty for none.
std::string class_attribute_type(hostclass* c, const char* name);
// Attributes of a class in the order added, and a sub-attribute's values.
std::vector<std::string> class_attribute_names(hostclass* c);
std::vector<atom> class_subattribute(hostclass* c, const char* attr, const char* sub);

struct BoxRequest
{
    std::string name;      // how outlet lines name the box
    std::string classname; // registered class
    double width = 0;
    double height = 0;
    // Saved attributes, each "name value..." as text.
    std::vector<std::string> attributes;
    // Creation arguments as text.
    std::string arguments;
};
// Creates a box with its creation dictionary ("patching_rect", saved attributes),
// a patcher view showing it and a recorder on each outlet; an attribute given
// again (patching_rect after the size) is set on the box made, in order. Null on
// failure (posted).
object* create_box(const BoxRequest& request);
void free_box(object* box);
std::vector<object*> boxes();
object* find_box(const std::string& name);
std::string box_name(object* box);
long outlet_count(object* box);
long inlet_count(object* box);

// Adds a receiver to an outlet of a box (0 is the leftmost); false, adding
// nothing, when the box has no such outlet.
bool connect_outlet(object* box, long outlet, std::function<void(symbol*, long, atom*)> receiver);
// A patch cord from an outlet of one box to an inlet of another; false,
// connecting nothing, when either box or the outlet or the inlet is not there.
bool connect(object* from, long outlet, object* to, long inlet);
// Sends a message to an inlet of a box, as a patch cord would.
void* send(object* box, long inlet, symbol* message, long argc, atom* argv);
// Why atom_setparse refused a text, from its non-zero answer: "unbalanced quote",
// "out of memory", or, for \x00 inside quotes, that no word holds byte 00.
std::string parse_refusal(long answer);
// Parses "selector atoms..." (a leading number makes int, float or list) and sends it.
// Answers false with *error set when the text does not parse.
bool send_text(object* box, long inlet, const std::string& text, std::string* error);

// Modifier bits of mouse and key events.
enum Modifier : long
{
    MOD_COMMAND = 1,
    MOD_SHIFT = 2,
    MOD_CONTROL = 4,
    MOD_OPTION = 8,
    MOD_LEFT_BUTTON = 16,
    MOD_RIGHT_BUTTON = 32,
    MOD_MIDDLE_BUTTON = 64,
    MOD_POPUP = 128
};
// "mousedown", "mousedrag", "mouseup", "mouseenter", "mouseleave", "mousemove",
// "mousedoubleclick". False when the box has no such method.
bool mouse(object* box, const char* message, double x, double y, long modifiers);
bool mousewheel(object* box, double x, double y, long modifiers, double dx, double dy);
bool mousedragdelta(object* box, double dx, double dy, long modifiers);
bool key(object* box, long keycode, long modifiers, long textcharacter);

// The patcher view that shows a box, with its canvas.
object* box_view(object* box);
// Another view that shows the box, as a second window on its patcher would:
// jbox_redraw paints it too. Freed by free_view or with the box. Null for a box
// whose class is not a UI class.
object* add_box_view(object* box);
// Every view that shows the box, its own first.
std::vector<object*> box_views(object* box);
void set_view_locked(object* view, bool locked);
long view_cursor(object* view);
// How many times the host has called paint for the view.
long view_paint_count(object* view);
// Pixels 0xAARRGGBB, premultiplied by alpha.
struct Canvas
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const
    {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};
// Clears the view's canvas to the box's size and calls the box's paint on it now;
// a box whose class is not a UI class is not painted. Gives the view's canvas as
// it stands until its next paint (an empty one where nothing was painted): a
// caller that keeps it copies it, one that does not costs no copy.
const Canvas& paint(object* box);
const Canvas& paint(object* box, object* view);
// A canvas with a graphics context for drawing tests; freed by stop().
object* new_view(int width, int height);
const Canvas& view_canvas(object* view);
// Whether the box's class is a UI class: only such a box paints, resizes and has
// more views.
bool is_ui_box(object* box);
// Resizes a box as a user's drag would: patching_rect set, then "endtransaction".
// A box of another class is left as it is.
void resize_box(object* box, double width, double height);
// Frees a view: attached boxes are notified with "free".
void free_view(object* view);

// Files and dialogs.
void clear_search_path();
void add_search_folder(const std::string& folder);
// A path answers every open (or save) dialog; nullopt cancels it.
void set_open_dialog_answer(std::optional<std::string> path);
void set_save_dialog_answer(std::optional<std::string> path);
std::string last_dialog_prompt();

// The box's help text for an inlet or outlet (ASSIST_INLET or ASSIST_OUTLET,
// 0 the leftmost), as the host asks when the pointer rests there; empty
// when the box has no assist method or gives no text.
std::string assist(object* box, long io, long index);

// The names help was asked for through a "pcontrol" object since the host started,
// each once, in the order first asked.
std::vector<std::string> help_requests();

// Text of atoms as the host prints them ("1", "0.5", "1.", "word", ",").
std::string atom_text(const atom& a);
std::string atoms_text(const std::vector<atom>& atoms);

} // namespace host
