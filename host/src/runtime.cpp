// Start and stop, bundles, boxes made by class name, what their outlets send,
// and the user's events.
#include "host/src/internal.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <new>
#include <set>

using namespace host::detail;

namespace
{

// A patch cord's delivery into a box, running on some thread.
struct Delivery
{
    std::uint64_t box = 0; // the box's serial
    std::thread::id thread;
};

struct Runtime
{
    std::mutex mutex;
    std::condition_variable delivered; // a delivery ended
    // The live boxes by serial, in the order made, and their serials: a freed box's
    // address may be reused by a new one, which the cords into the old box must not
    // reach.
    std::map<std::uint64_t, object*> boxes;
    std::map<object*, std::uint64_t> serials;
    // Their names; of two boxes of one name, the first made comes first.
    std::multimap<std::string, std::uint64_t> names;
    std::uint64_t next_serial = 1;
    std::vector<Delivery> deliveries;
    std::vector<object*> views; // made by new_view
    // The names help was asked for, each once, in the order first asked.
    std::vector<symbol*> help;
    std::set<symbol*> helped;
    std::set<void (*)()> setups;
};

Runtime& rt()
{
    static auto* r = new Runtime;
    return *r;
}

struct Pcontrol
{
    object ob;
};

void* pcontrol_new(symbol* /*name*/, long /*argc*/, atom* /*argv*/)
{
    return object_alloc(host::find_class("pcontrol"));
}

// No help patch can open here: the request is shown on the console, and its name
// kept once (asked again, the patch open is the same): the host's memory stays the
// same however often one asks.
void pcontrol_help(void* x, symbol* /*s*/, long argc, atom* argv)
{
    const std::string name = argc > 0 ? host::atom_text(argv[0]) : "";
    {
        symbol* named = gensym(name.c_str());
        Runtime& r = rt();
        std::lock_guard<std::mutex> lock(r.mutex);
        if (r.helped.insert(named).second)
        {
            r.help.push_back(named);
        }
    }
    object_post(x, "help %s", host::console_text(name).c_str());
}

std::uint64_t serial_of(object* box)
{
    Runtime& r = rt();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.serials.find(box);
    return it == r.serials.end() ? 0 : it->second;
}

// A delivery into a live box, registered so that freeing the box waits for it.
class DeliveryScope
{
public:
    DeliveryScope(object* box, std::uint64_t serial) : serial_(serial)
    {
        Runtime& r = rt();
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.serials.find(box);
        if (it == r.serials.end() || it->second != serial)
        {
            return;
        }
        r.deliveries.push_back(Delivery{serial, std::this_thread::get_id()});
        entered_ = true;
    }
    ~DeliveryScope()
    {
        if (!entered_)
        {
            return;
        }
        Runtime& r = rt();
        std::lock_guard<std::mutex> lock(r.mutex);
        const auto self = std::this_thread::get_id();
        auto it = std::find_if(r.deliveries.begin(), r.deliveries.end(), [&](const Delivery& d)
                               { return d.box == serial_ && d.thread == self; });
        if (it != r.deliveries.end())
        {
            r.deliveries.erase(it);
        }
        r.delivered.notify_all();
    }
    DeliveryScope(const DeliveryScope&) = delete;
    DeliveryScope& operator=(const DeliveryScope&) = delete;
    bool entered() const { return entered_; }

private:
    std::uint64_t serial_;
    bool entered_ = false;
};

void deliver(object* to, std::uint64_t serial, long inlet, symbol* s, long argc, atom* argv)
{
    DeliveryScope scope(to, serial);
    if (scope.entered())
    {
        host::send(to, inlet, s, argc, argv);
    }
}

void ensure_builtin_classes()
{
    static std::once_flag once;
    std::call_once(
        once,
        []
        {
            hostclass* c = class_new("pcontrol", reinterpret_cast<method>(pcontrol_new), nullptr,
                                     static_cast<long>(sizeof(Pcontrol)), ARG_GIMME, 0);
            class_addmethod(c, reinterpret_cast<method>(pcontrol_help), "help", ARG_GIMME, 0);
            class_register(gensym("box"), c);
        });
}

} // namespace

namespace host
{

std::string OutletMessage::format() const
{
    // The box's name and the selector print as words would, so that the line
    // reads back as sent; the name, given by the user, as the host's texts show
    // it too (its control characters and bytes that are no UTF-8 written \xNN).
    atom word{};
    atom_setsym(&word, gensym(selector.c_str()));
    std::string text =
        console_word_text(box) + " " + std::to_string(outlet) + " " + atom_text(word);
    if (!atoms.empty())
    {
        text += " " + atoms_text(atoms);
    }
    return text;
}

void start(Mode m)
{
    if (started())
    {
        stop();
    }
    ensure_builtin_classes();
    scheduler_start(m);
}

void stop()
{
    const std::vector<object*> boxes = host::boxes();
    std::vector<object*> views;
    {
        std::lock_guard<std::mutex> lock(rt().mutex);
        views = rt().views;
    }
    for (auto it = boxes.rbegin(); it != boxes.rend(); ++it)
    {
        free_box(*it);
    }
    for (object* v : views)
    {
        object_free(v);
    }
    scheduler_stop();
    {
        std::lock_guard<std::mutex> lock(rt().mutex);
        rt().views.clear();
        rt().help.clear();
        rt().helped.clear();
    }
    take_recorded();
    set_recorded_listener(nullptr);
    take_console();
    set_console_echo(false);
    clear_search_path();
    set_open_dialog_answer(std::nullopt);
    set_save_dialog_answer(std::nullopt);
}

std::vector<OutletMessage> take_outlets()
{
    return take_recorded();
}

void set_outlet_listener(std::function<void(const OutletMessage&)> listener)
{
    set_recorded_listener(std::move(listener));
}

bool load_bundle(const std::string& path, std::string* error)
{
    ensure_builtin_classes();
    // Opened by path as given; never through a shell. A name without a slash
    // is a file of the working folder, not one for the loader to search for.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
    {
        if (error)
        {
            const char* why = dlerror();
            *error = console_text(why ? why : "cannot load " + path);
        }
        return false;
    }
    void* entry = dlsym(handle, "main");
    if (!entry)
    {
        if (error)
        {
            *error = console_text(path) + " exports no main";
        }
        dlclose(handle);
        return false;
    }
    reinterpret_cast<int (*)()>(entry)();
    return true;
}

void run_setup_once(void (*setup)())
{
    ensure_builtin_classes();
    {
        std::lock_guard<std::mutex> lock(rt().mutex);
        if (!rt().setups.insert(setup).second)
        {
            return;
        }
    }
    setup();
}

namespace
{
// What a box in the making holds, for a making the system gives no memory to finish.
struct Making
{
    dictionary* d = nullptr;
    atom* atoms = nullptr;
    object* box = nullptr;
    bool registered = false;
};

object* make_box(const BoxRequest& request, Making& m)
{
    ensure_builtin_classes();
    hostclass* c = find_class(request.classname.c_str());
    if (!c)
    {
        object_error(nullptr, "no class named \"%s\"", console_text(request.classname).c_str());
        return nullptr;
    }
    dictionary* d = dictionary_new();
    m.d = d;
    atom r[4];
    atom_setfloat(r, 0);
    atom_setfloat(r + 1, 0);
    atom_setfloat(r + 2, request.width);
    atom_setfloat(r + 3, request.height);
    dictionary_appendatoms(d, gensym("patching_rect"), 4, r);
    const std::vector<std::string> attributes = class_attribute_names(c);
    std::vector<symbol*> unknown;
    // A dictionary holds one value a key: an attribute given again (patching_rect
    // after the size, or any after its first value) is set once the box is made,
    // as its message would set it, so that none of them is lost.
    std::vector<std::pair<symbol*, std::vector<atom>>> again;
    for (const std::string& text : request.attributes)
    {
        long argc = 0;
        atom* argv = nullptr;
        const long parsing = atom_setparse(&argc, &argv, text.c_str());
        if (parsing == HOST_NO_MEMORY)
        {
            throw std::bad_alloc();
        }
        m.atoms = argv;
        if (parsing != 0 || argc < 1 || argv[0].type != ARG_SYM)
        {
            sysmem_freeptr(argv);
            object_free(d);
            m = Making{};
            object_error(nullptr, "bad saved attribute \"%s\"", console_text(text).c_str());
            return nullptr;
        }
        if (std::find(attributes.begin(), attributes.end(), argv[0].value.s->name) ==
            attributes.end())
        {
            unknown.push_back(argv[0].value.s);
        }
        if (dictionary_hasentry(d, argv[0].value.s))
        {
            again.emplace_back(argv[0].value.s, std::vector<atom>(argv + 1, argv + argc));
        }
        else
        {
            dictionary_appendatoms(d, argv[0].value.s, argc - 1, argv + 1);
        }
        sysmem_freeptr(argv);
        m.atoms = nullptr;
    }
    long argc = 0;
    atom* parsed = nullptr;
    const long parsing = atom_setparse(&argc, &parsed, request.arguments.c_str());
    if (parsing == HOST_NO_MEMORY)
    {
        throw std::bad_alloc();
    }
    if (parsing != 0)
    {
        object_free(d);
        m = Making{};
        object_error(nullptr, "bad arguments \"%s\"", console_text(request.arguments).c_str());
        return nullptr;
    }
    m.atoms = parsed;
    std::vector<atom> args(parsed, parsed + argc);
    sysmem_freeptr(parsed);
    m.atoms = nullptr;
    const bool wants_dictionary = (c->flags & CLASS_FLAG_NEWDICTIONARY) != 0;
    if (wants_dictionary)
    {
        atom a{};
        atom_setobj(&a, d);
        args.push_back(a);
    }
    auto* box = static_cast<object*>(
        newinstance(c->name, static_cast<long>(args.size()), args.empty() ? nullptr : args.data()));
    m.box = box;
    if (box && !wants_dictionary)
    {
        attr_dictionary_process(box, d);
    }
    object_free(d);
    m.d = nullptr;
    if (!box)
    {
        object_error(nullptr, "could not make a box of class \"%s\"",
                     console_text(request.classname).c_str());
        return nullptr;
    }
    // Saved attributes the class does not have would go unseen.
    for (symbol* name : unknown)
    {
        object_error(box, "no attribute named \"%s\"", console_text(name->name).c_str());
    }
    if (Instance* inst = instance(box))
    {
        inst->name = request.name;
        View* view = new_view_record(saturate<int>(request.width), saturate<int>(request.height));
        try
        {
            show_box(box, view);
        }
        catch (const std::bad_alloc&)
        {
            object_free(&view->ob);
            throw;
        }
        for (long i = 0; i < static_cast<long>(inst->outlets.size()); ++i)
        {
            symbol* name = gensym(request.name.c_str());
            connect_outlet(box, i,
                           [name, i](symbol* s, long n, atom* v2) { record_outlet(name, i, s, n, v2); });
        }
    }
    {
        const std::string name = box_name(box);
        Runtime& live = rt();
        std::lock_guard<std::mutex> lock(live.mutex);
        const std::uint64_t serial = live.next_serial++;
        // Found by its name in all three, or in none.
        try
        {
            live.boxes.emplace(serial, box);
            live.serials.emplace(box, serial);
            live.names.emplace(name, serial);
        }
        catch (const std::bad_alloc&)
        {
            live.boxes.erase(serial);
            live.serials.erase(box);
            throw;
        }
        m.registered = true;
    }
    for (auto& [name, values] : again)
    {
        object_attr_setvalueof(box, name, static_cast<long>(values.size()), values.data());
    }
    return box;
}
} // namespace

object* create_box(const BoxRequest& request)
{
    Making m;
    try
    {
        return make_box(request, m);
    }
    catch (const std::bad_alloc&)
    {
        // No box is made, and nothing of one is left: what the system gave no memory
        // for is said in words, never thrown to the caller.
        sysmem_freeptr(m.atoms);
        if (m.d)
        {
            object_free(m.d);
        }
        if (m.registered)
        {
            free_box(m.box);
        }
        else if (m.box)
        {
            const std::vector<object*> views = box_views(m.box);
            object_free(m.box);
            for (object* v : views)
            {
                object_free(v);
            }
        }
        try
        {
            object_error(nullptr, "no memory to make a box of class \"%s\"",
                         console_text(request.classname).c_str());
        }
        catch (const std::bad_alloc&)
        {
        }
        return nullptr;
    }
}

void free_box(object* box)
{
    std::uint64_t serial = 0;
    {
        Runtime& r = rt();
        std::unique_lock<std::mutex> lock(r.mutex);
        auto it = r.serials.find(box);
        if (it == r.serials.end())
        {
            return;
        }
        // Read once the box is known to live: a box freed twice is not read again.
        const std::string name = box_name(box);
        serial = it->second;
        r.serials.erase(it);
        r.boxes.erase(serial);
        for (auto named = r.names.lower_bound(name); named != r.names.end() && named->first == name;
             ++named)
        {
            if (named->second == serial)
            {
                r.names.erase(named);
                break;
            }
        }
        // No cord starts a delivery into the box now; one that another thread is
        // running ends before the box goes (one of this thread's own is its caller).
        const auto self = std::this_thread::get_id();
        r.delivered.wait(lock,
                         [&]
                         {
                             return std::none_of(r.deliveries.begin(), r.deliveries.end(),
                                                 [&](const Delivery& d)
                                                 { return d.box == serial && d.thread != self; });
                         });
    }
    // The cords into the box go with it: no message walks them, no cord made
    // later copies them. Its own cords go with its outlets.
    drop_cords_into(serial);
    const std::vector<object*> views = box_views(box);
    object_free(box);
    for (object* v : views)
    {
        object_free(v);
    }
}

std::vector<object*> boxes()
{
    Runtime& r = rt();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::vector<object*> live;
    live.reserve(r.boxes.size());
    for (const auto& b : r.boxes)
    {
        live.push_back(b.second);
    }
    return live;
}

object* find_box(const std::string& name)
{
    Runtime& r = rt();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto named = r.names.lower_bound(name);
    return named != r.names.end() && named->first == name ? r.boxes.at(named->second) : nullptr;
}

std::string box_name(object* box)
{
    Instance* inst = instance(box);
    return inst ? inst->name : std::string();
}

bool connect(object* from, long outlet, object* to, long inlet)
{
    const std::uint64_t serial = serial_of(to);
    if (serial == 0 || inlet < 0 || inlet >= inlet_count(to))
    {
        return false;
    }
    return add_receiver(
        from, outlet, [to, serial, inlet](symbol* s, long argc, atom* argv)
        { deliver(to, serial, inlet, s, argc, argv); },
        serial);
}

std::string parse_refusal(long answer)
{
    switch (answer)
    {
    case HOST_NO_MEMORY:
        return "out of memory";
    case HOST_WORD_NUL:
        return "\\x00 inside quotes refused: a word cannot hold byte 00";
    default:
        return "unbalanced quote";
    }
}

bool send_text(object* box, long inlet, const std::string& text, std::string* error)
{
    long argc = 0;
    atom* argv = nullptr;
    const long parsing = atom_setparse(&argc, &argv, text.c_str());
    if (parsing != 0)
    {
        if (error)
        {
            *error = parse_refusal(parsing);
        }
        return false;
    }
    std::vector<atom> atoms(argv, argv + argc);
    sysmem_freeptr(argv);
    if (atoms.empty())
    {
        if (error)
        {
            *error = "empty message";
        }
        return false;
    }
    symbol* selector = nullptr;
    std::vector<atom> rest;
    if (atoms[0].type == ARG_SYM)
    {
        selector = atoms[0].value.s;
        rest.assign(atoms.begin() + 1, atoms.end());
    }
    else if (atoms[0].type == ARG_LONG || atoms[0].type == ARG_FLOAT)
    {
        if (atoms.size() == 1)
        {
            selector = gensym(atoms[0].type == ARG_LONG ? "int" : "float");
        }
        else
        {
            selector = gensym("list");
        }
        rest = atoms;
    }
    else
    {
        if (error)
        {
            *error = "a message starts with a word or a number";
        }
        return false;
    }
    send(box, inlet, selector, static_cast<long>(rest.size()),
         rest.empty() ? nullptr : rest.data());
    return true;
}

namespace
{

// Calls the box's method `name` with the box's view before `args`; false when it has none.
template <typename Fn, typename... Args>
bool call_view_method(object* box, const char* name, Args... args)
{
    method fn = box ? find_method(box->cls, name) : nullptr;
    if (!fn)
    {
        return false;
    }
    reinterpret_cast<Fn>(fn)(box, box_view(box), args...);
    return true;
}

} // namespace

bool mouse(object* box, const char* message, double x, double y, long modifiers)
{
    return call_view_method<mouse_method>(box, message, x, y, modifiers);
}

bool mousewheel(object* box, double x, double y, long modifiers, double dx, double dy)
{
    return call_view_method<mousewheel_method>(box, "mousewheel", x, y, modifiers, dx, dy);
}

bool mousedragdelta(object* box, double dx, double dy, long modifiers)
{
    return call_view_method<mousedragdelta_method>(box, "mousedragdelta", dx, dy, modifiers);
}

bool key(object* box, long keycode, long modifiers, long textcharacter)
{
    return call_view_method<key_method>(box, "key", keycode, modifiers, textcharacter);
}

std::string assist(object* box, long io, long index)
{
    method fn = box ? find_method(box->cls, "assist") : nullptr;
    if (!fn)
    {
        return {};
    }
    char text[ASSIST_TEXT_MAX] = {};
    reinterpret_cast<assist_method>(fn)(box, box, io, index, text);
    text[ASSIST_TEXT_MAX - 1] = '\0';
    return text;
}

std::vector<std::string> help_requests()
{
    std::lock_guard<std::mutex> lock(rt().mutex);
    std::vector<std::string> names;
    for (symbol* name : rt().help)
    {
        names.emplace_back(name->name);
    }
    return names;
}

object* new_view(int width, int height)
{
    object* v = &new_view_record(width, height)->ob;
    std::lock_guard<std::mutex> lock(rt().mutex);
    rt().views.push_back(v);
    return v;
}

void free_view(object* view)
{
    {
        std::lock_guard<std::mutex> lock(rt().mutex);
        auto& views = rt().views;
        views.erase(std::remove(views.begin(), views.end(), view), views.end());
    }
    object_free(view);
}

} // namespace host
