// Classes, attributes, instances, messages, outlets, inlets and notifications.
#include "host/src/internal.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace host::detail
{

namespace
{

// Finds a registered class by name space and then by name. Both class_register and find_class go
// through it, and each holds the mutex while touching the nested maps. The pointers refer to
// classes built by make_class, and nothing here deletes them.
struct Registry
{
    std::mutex mutex;
    // name space -> class name -> class
    std::map<std::string, std::map<std::string, hostclass*>> classes;
};

Registry& registry()
{
    // Made on first use and not deleted, so code that runs during program exit, after other
    // statics are gone, can still use it. The tables of attachments() and cords() are made the
    // same way.
    static auto* r = new Registry;
    return *r;
}

// Who hears of whom: each server's clients in the order attached, and each
// client's servers, so that a notification or a freeing costs what the object's
// own attachments cost, however many others there are.
struct Attachments
{
    std::mutex mutex;
    // The two tables mirror one another: when a client is in a server's list here, that server is
    // in the client's list in `servers`. Change both under the one lock, or a freed object stays
    // listed on one side and is still notified.
    std::map<void*, std::vector<void*>> clients;
    std::map<void*, std::vector<void*>> servers;

    // Takes `item` out of the list of `key` in `table`; false where it was not there.
    static bool unlink(std::map<void*, std::vector<void*>>& table, void* key, void* item)
    {
        auto list = table.find(key);
        if (list == table.end())
        {
            return false;
        }
        auto it = std::find(list->second.begin(), list->second.end(), item);
        if (it == list->second.end())
        {
            return false;
        }
        // One erase is enough because object_attach_byptr does not list the same pair twice.
        list->second.erase(it);
        if (list->second.empty())
        {
            // An emptied list leaves the table, so the tables hold keys only for objects that
            // still have attachments. The list that `key` led to is gone after this, so callers
            // must not keep a reference to it.
            table.erase(list);
        }
        return true;
    }
};

Attachments& attachments()
{
    static auto* a = new Attachments;
    return *a;
}

// The patch cords into each box, by the box's serial: the outlets they leave from,
// each with the keys of its cords into the box. Freeing a box takes those cords
// off those outlets alone, and an outlet freed first takes its own out of here, so
// either costs what its own cords cost, whatever else lives.
struct Cords
{
    // Taken before an outlet's.
    std::mutex mutex;
    std::map<std::uint64_t, std::map<Outlet*, std::vector<std::uint64_t>>> into;
};

Cords& cords()
{
    static auto* c = new Cords;
    return *c;
}

// An outlet's receivers to change, under its lock: its own where no message walks
// them, else a copy that replaces them.
std::map<std::uint64_t, Receiver>& receivers_to_change(Outlet* out)
{
    // The acquire pairs with the release at the end of a walk in outlet_list: once zero is seen,
    // the walkers have finished reading and the map may change in place. No new walk can start
    // meanwhile, since starting one needs the outlet's lock, which the caller holds.
    if (!out->receivers || out->receivers->walking.load(std::memory_order_acquire) != 0)
    {
        auto next = std::make_shared<Receivers>();
        if (out->receivers)
        {
            // The copy keeps the keys, so those recorded in Cords still name the same receivers.
            // Walks under way hold the old set through their own shared_ptr and finish on it, so a
            // receiver removed from the copy can still be called by such a walk.
            next->by_key = out->receivers->by_key;
        }
        out->receivers = std::move(next);
    }
    return out->receivers->by_key;
}

// Builds a class without registering it. `size` is the byte count that object_alloc reserves for
// an instance. Internal classes pass 0, which object_alloc refuses, so their objects have to be
// made with new instead.
hostclass* make_class(const char* name, long size)
{
    auto* c = new hostclass{};
    c->name = gensym(name);
    c->size = size;
    c->host = new ClassData;
    return c;
}

// The cast back to Attribute works only while its object header `ob` stands at the very start of
// the struct. Outlet and Proxy rely on the same layout.
void destroy_attribute(object* o)
{
    delete reinterpret_cast<Attribute*>(o);
}

hostclass* attribute_class()
{
    return internal_class("attribute", destroy_attribute);
}

// Bytes that one element of an attribute takes inside the instance. Zero marks a type that the
// default accessors can't handle: default_set then reports failure and default_get yields no
// values. A type added here needs its own branch in both, since whatever they don't recognise is
// copied as a whole atom.
std::size_t element_size(symbol* type)
{
    const std::string t = type ? type->name : "";
    if (t == "long")
    {
        return sizeof(atom_long);
    }
    if (t == "float32")
    {
        return sizeof(float);
    }
    if (t == "float64")
    {
        return sizeof(double);
    }
    if (t == "symbol")
    {
        return sizeof(symbol*);
    }
    if (t == "char")
    {
        return 1;
    }
    if (t == "atom")
    {
        return sizeof(atom);
    }
    return 0;
}

// Writes atoms straight into the instance's memory at the attribute's offset. Extra atoms are
// ignored, and with too few the remaining elements keep their values. For a float64 attribute of
// size 3 at offset 40, two atoms fill bytes 40 to 55 and leave the third element at 56 alone.
long default_set(void* x, Attribute* a, long argc, atom* argv)
{
    const std::size_t width = element_size(a->type);
    if (width == 0)
    {
        return 1;
    }
    const std::string t = a->type->name;
    auto* base = static_cast<char*>(x) + a->offset;
    const long n = std::min(argc, a->size);
    for (long i = 0; i < n; ++i)
    {
        char* field = base + static_cast<std::size_t>(i) * width;
        const atom* v = argv + i;
        if (t == "long")
        {
            const atom_long value = atom_getlong(v);
            // Copied by memcpy rather than through a typed pointer, so the field needs no
            // particular alignment or declared type. The struct's field must still have the width
            // given by element_size.
            std::memcpy(field, &value, sizeof value);
        }
        else if (t == "float32")
        {
            const auto value = static_cast<float>(atom_getfloat(v));
            std::memcpy(field, &value, sizeof value);
        }
        else if (t == "float64")
        {
            const double value = atom_getfloat(v);
            std::memcpy(field, &value, sizeof value);
        }
        else if (t == "symbol")
        {
            symbol* value = atom_getsym(v);
            std::memcpy(field, &value, sizeof value);
        }
        else if (t == "char")
        {
            *field = static_cast<char>(atom_getlong(v));
        }
        else
        {
            std::memcpy(field, v, sizeof(atom));
        }
    }
    return 0;
}

// The reverse of default_set: appends one atom for each of the attribute's `size` elements,
// whatever number was last set.
void default_get(void* x, Attribute* a, std::vector<atom>& out)
{
    const std::size_t width = element_size(a->type);
    if (width == 0)
    {
        return;
    }
    const std::string t = a->type->name;
    const auto* base = static_cast<const char*>(x) + a->offset;
    for (long i = 0; i < a->size; ++i)
    {
        const char* field = base + static_cast<std::size_t>(i) * width;
        atom v{};
        if (t == "long")
        {
            atom_long value = 0;
            std::memcpy(&value, field, sizeof value);
            atom_setlong(&v, value);
        }
        else if (t == "float32")
        {
            float value = 0;
            std::memcpy(&value, field, sizeof value);
            atom_setfloat(&v, static_cast<double>(value));
        }
        else if (t == "float64")
        {
            double value = 0;
            std::memcpy(&value, field, sizeof value);
            atom_setfloat(&v, value);
        }
        else if (t == "symbol")
        {
            symbol* value = nullptr;
            std::memcpy(&value, field, sizeof value);
            // A symbol field still zero from object_alloc's calloc reads as the empty symbol, so
            // callers get no null symbol from an attribute that was not set.
            atom_setsym(&v, value ? value : gensym(""));
        }
        else if (t == "char")
        {
            // Read as unsigned, so a char attribute comes back as 0 to 255: -1 is stored as the
            // byte 0xFF and read as 255.
            atom_setlong(&v, static_cast<atom_long>(static_cast<unsigned char>(*field)));
        }
        else
        {
            std::memcpy(&v, field, sizeof v);
        }
        out.push_back(v);
    }
}

// Compares the text of the names in the order of the list. class_addattr keeps a single entry for
// a name, so the first match is the only one. A null class gives null, which lets the callers skip
// that check.
Attribute* class_attribute(hostclass* c, const char* name)
{
    if (!c)
    {
        return nullptr;
    }
    for (Attribute* a : class_data(c)->attributes)
    {
        if (std::strcmp(a->name->name, name) == 0)
        {
            return a;
        }
    }
    return nullptr;
}

// The attribute has to be on the class already, else this returns 1 and the values are dropped.
// Setting the same sub-attribute again replaces its values whole and keeps its position.
long set_subattribute(hostclass* c, const char* attrname, const char* subname,
                      std::vector<atom> values)
{
    Attribute* a = class_attribute(c, attrname);
    if (!a || !subname)
    {
        return 1;
    }
    for (auto& entry : a->subattributes)
    {
        if (entry.first == subname)
        {
            entry.second = std::move(values);
            return 0;
        }
    }
    a->subattributes.emplace_back(subname, std::move(values));
    return 0;
}

// Calls a method with the C signature that its first declared kind asks for; later kinds are not
// looked at. The kind given to class_addmethod must therefore match the real function, because the
// casts hide a mismatch from the compiler. A missing argument becomes 0, 0.0 or the empty symbol.
void call_with_kind(void* x, const MethodEntry& m, symbol* s, long argc, atom* argv)
{
    const long kind = m.kinds.empty() ? long{ARG_NOTHING} : m.kinds.front();
    // A number method takes no word in the number's place.
    if ((kind == ARG_LONG || kind == ARG_FLOAT) && argc > 0 && argv[0].type != ARG_LONG &&
        argv[0].type != ARG_FLOAT)
    {
        // The message counts as handled even so: typedmess sees the call as made and does not go
        // on to try another method or an attribute.
        object_error(x, "bad arguments for message \"%s\"",
                     host::console_text(s ? s->name : "").c_str());
        return;
    }
    switch (kind)
    {
    case ARG_LONG:
        reinterpret_cast<long_method>(m.fn)(x, argc > 0 ? atom_getlong(argv) : 0);
        break;
    case ARG_FLOAT:
        reinterpret_cast<float_method>(m.fn)(x, argc > 0 ? atom_getfloat(argv) : 0.0);
        break;
    case ARG_SYM:
        reinterpret_cast<sym_method>(m.fn)(x, argc > 0 ? atom_getsym(argv) : gensym(""));
        break;
    case ARG_NOTHING:
        reinterpret_cast<task_method>(m.fn)(x);
        break;
    default:
        reinterpret_cast<gimme_method>(m.fn)(x, s, argc, argv);
        break;
    }
}

} // namespace

ClassData* class_data(hostclass* c)
{
    return static_cast<ClassData*>(c->host);
}

// The host's own data for a box. Outlets, inlets and attributes are objects too, but their classes
// have a `destroy` function and no Instance, so they give null here. Callers use that null to turn
// away anything that is not a box.
Instance* instance(void* x)
{
    auto* o = static_cast<object*>(x);
    if (!o || !o->cls || class_data(o->cls)->destroy)
    {
        return nullptr;
    }
    return static_cast<Instance*>(o->host);
}

// Returns one class per name for the host's own kinds of object, making it on the first call. That
// call's `destroy` stays with the class, and later calls under the same name ignore theirs. These
// classes are kept apart from the registry, so find_class does not see them.
hostclass* internal_class(const char* name, void (*destroy)(object*))
{
    static std::mutex mutex;
    static auto* classes = new std::map<std::string, hostclass*>;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = classes->find(name);
    if (it != classes->end())
    {
        return it->second;
    }
    hostclass* c = make_class(name, 0);
    class_data(c)->destroy = destroy;
    (*classes)[name] = c;
    return c;
}

Attribute* find_attribute(void* x, symbol* name)
{
    auto* o = static_cast<object*>(x);
    if (!o || !o->cls || !name)
    {
        return nullptr;
    }
    return class_attribute(o->cls, name->name);
}

// The common path for setting an attribute, whether by message or through the object_attr_set
// functions. A custom setter replaces the default storing entirely. Clients attached to the object
// then get "attr_modified" with the Attribute as data, whatever result the setter returned.
long attribute_set(void* x, Attribute* a, long argc, atom* argv)
{
    long result = 0;
    if (a->setter)
    {
        result = reinterpret_cast<attr_setter>(a->setter)(x, a, argc, argv);
    }
    else
    {
        result = default_set(x, a, argc, argv);
    }
    object_notify(x, gensym("attr_modified"), a);
    return result;
}

// Takes x out of both tables, once as a client and once as a server. Each loop walks a list in one
// table while unlink changes the other, so the list being walked stays intact until its own erase
// after the loop.
void drop_attachments(void* x)
{
    auto& at = attachments();
    std::lock_guard<std::mutex> lock(at.mutex);
    if (auto servers = at.servers.find(x); servers != at.servers.end())
    {
        for (void* server : servers->second)
        {
            Attachments::unlink(at.clients, server, x);
        }
        at.servers.erase(x);
    }
    if (auto clients = at.clients.find(x); clients != at.clients.end())
    {
        for (void* client : clients->second)
        {
            Attachments::unlink(at.servers, client, x);
        }
        at.clients.erase(x);
    }
}

// Connects a receiver to an outlet by index. `into` is the serial of the box the cord enters; with
// 0 nothing is recorded in Cords, so drop_cords_into will not find the receiver and it stays until
// its outlet is freed. False means that there is no such box or outlet.
bool add_receiver(object* box, long outlet, std::function<void(symbol*, long, atom*)> send,
                  std::uint64_t into)
{
    Instance* inst = instance(box);
    if (!inst || outlet < 0 || outlet >= static_cast<long>(inst->outlets.size()))
    {
        return false;
    }
    Outlet* out = inst->outlets[static_cast<std::size_t>(outlet)];
    auto& c = cords();
    // The lock on Cords comes before the outlet's here, in drop_cords_into and in destroy_outlet.
    // Taking them the other way round in one place could deadlock two threads.
    std::lock_guard<std::mutex> cords_lock(c.mutex);
    std::lock_guard<std::mutex> lock(out->mutex);
    // Keys only grow and the receivers are kept in a map sorted by key, so messages reach them in
    // the order they were connected.
    const std::uint64_t key = out->next_key++;
    receivers_to_change(out).emplace(key, Receiver{std::move(send), into});
    if (into != 0)
    {
        c.into[into][out].push_back(key);
    }
    return true;
}

// Removes the cords that enter one box, looking only at the outlets recorded for it. A serial
// without cords is a no-op, so calling this twice does no harm.
void drop_cords_into(std::uint64_t into)
{
    auto& c = cords();
    std::lock_guard<std::mutex> cords_lock(c.mutex);
    auto cords_into = c.into.find(into);
    if (cords_into == c.into.end())
    {
        return;
    }
    for (const auto& [out, keys] : cords_into->second)
    {
        std::lock_guard<std::mutex> lock(out->mutex);
        auto& receivers = receivers_to_change(out);
        for (std::uint64_t key : keys)
        {
            receivers.erase(key);
        }
    }
    c.into.erase(cords_into);
}

std::size_t receiver_count(object* box, long outlet)
{
    Instance* inst = instance(box);
    if (!inst || outlet < 0 || outlet >= static_cast<long>(inst->outlets.size()))
    {
        return 0;
    }
    Outlet* out = inst->outlets[static_cast<std::size_t>(outlet)];
    std::lock_guard<std::mutex> lock(out->mutex);
    return out->receivers ? out->receivers->by_key.size() : 0;
}

} // namespace host::detail

using namespace host::detail;

namespace
{

// A plug-in may free its own outlets and proxies: they leave their owner first.
template <typename T> void unlink(std::vector<T*> Instance::*list, T* item)
{
    // The owner must still be allocated at this point, since its Instance is reached through it.
    // object_free therefore destroys outlets and inlets before it deletes the Instance and frees
    // the object.
    if (Instance* inst = instance(item->owner))
    {
        auto& items = inst->*list;
        items.erase(std::remove(items.begin(), items.end(), item), items.end());
    }
}

// Both locks are given up at the end of the inner block, before the delete, because the outlet's
// mutex lives in the memory being deleted.
void destroy_outlet(object* o)
{
    auto* out = reinterpret_cast<Outlet*>(o);
    {
        // Its cords into boxes still alive go with it.
        auto& c = cords();
        std::lock_guard<std::mutex> cords_lock(c.mutex);
        std::lock_guard<std::mutex> lock(out->mutex);
        if (out->receivers)
        {
            for (const auto& entry : out->receivers->by_key)
            {
                const Receiver& r = entry.second;
                // Looked up afresh for each receiver, since the erase below may remove the box's
                // entry. With two cords into box 7, the first pass drops this outlet's whole
                // record under 7 and the second finds nothing left to do.
                auto cords_into = r.into != 0 ? c.into.find(r.into) : c.into.end();
                if (cords_into != c.into.end() && cords_into->second.erase(out) > 0 &&
                    cords_into->second.empty())
                {
                    c.into.erase(cords_into);
                }
            }
        }
    }
    unlink(&Instance::outlets, out);
    delete out;
}
void destroy_proxy(object* o)
{
    auto* p = reinterpret_cast<Proxy*>(o);
    unlink(&Instance::proxies, p);
    delete p;
}

// Reads argument kinds up to ARG_NOTHING, which ends the list and is not stored. Callers of
// class_new and class_addmethod must pass that end mark, even for a method without arguments, or
// the reading runs past the arguments given.
std::vector<long> read_kinds(va_list ap)
{
    std::vector<long> kinds;
    for (;;)
    {
        const int kind = va_arg(ap, int);
        if (kind == ARG_NOTHING)
        {
            break;
        }
        kinds.push_back(kind);
    }
    return kinds;
}

// Formats in two passes, first to measure and then to write. For "%d" with 42 the first pass gives
// 2, the buffer gets 3 bytes to hold the closing zero, and the text is cut back to 2.
std::string vformat(const char* fmt, va_list ap)
{
    if (!fmt)
    {
        return {};
    }
    va_list copy;
    // The measuring pass uses up a va_list, so it works on a copy and leaves `ap` fresh for the
    // second pass.
    va_copy(copy, ap);
    const int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n < 0)
    {
        return fmt;
    }
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), fmt, ap);
    text.resize(static_cast<std::size_t>(n));
    return text;
}

// A console line. One the system gives no memory for is said as "out of memory" where
// there is memory for that, else left unsaid: no exception leaves the console's functions.
void post_line(bool error, void* x, const char* fmt, va_list ap)
{
    try
    {
        console_add(error, x, vformat(fmt, ap));
        return;
    }
    catch (const std::bad_alloc&)
    {
    }
    try
    {
        console_add(error, x, "out of memory");
    }
    catch (const std::bad_alloc&)
    {
    }
}

} // namespace

extern "C"
{

    // Makes a class whose constructor and free function are stored as the methods "#new" and
    // "#free". It can't be found by name until class_register is called. `size` must cover at
    // least the object header that instances begin with, else the result is null.
    hostclass* class_new(const char* name, method newfn, method freefn, long size, ...)
    {
        if (!name || size < static_cast<long>(sizeof(object)))
        {
            return nullptr;
        }
        hostclass* c = make_class(name, size);
        va_list ap;
        va_start(ap, size);
        std::vector<long> kinds = read_kinds(ap);
        va_end(ap);
        class_data(c)->methods["#new"] = MethodEntry{newfn, kinds};
        class_data(c)->methods["#free"] = MethodEntry{freefn, {}};
        return c;
    }

    void class_addmethod(hostclass* c, method m, const char* name, ...)
    {
        if (!c || !name)
        {
            return;
        }
        va_list ap;
        va_start(ap, name);
        std::vector<long> kinds = read_kinds(ap);
        va_end(ap);
        class_data(c)->methods[name] = MethodEntry{m, kinds};
    }

    // A null name space means "box". Registering the same name again in a name space makes later
    // lookups give the new class, while existing instances keep the class they point to.
    // find_class searches only "box" and "nobox", so a class put elsewhere is not found by it.
    long class_register(symbol* name_space, hostclass* c)
    {
        if (!c)
        {
            return 1;
        }
        auto& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.classes[name_space ? name_space->name : "box"][c->name->name] = c;
        return 0;
    }

    void* attr_offset_new(const char* name, symbol* type, long flags, method getter, method setter,
                          long offset)
    {
        return attr_offset_array_new(name, type, 1, flags, getter, setter, 0, offset);
    }

    // Describes `size` elements lying one after another from `offset` bytes into the instance. The
    // attribute belongs to no class until class_addattr takes it. A null getter or setter selects
    // default_get or default_set.
    void* attr_offset_array_new(const char* name, symbol* type, long size, long flags,
                                method getter, method setter, long offsetcount, long offset)
    {
        if (!name || !type || size < 1)
        {
            return nullptr;
        }
        auto* a = new Attribute;
        a->ob.cls = attribute_class();
        a->name = gensym(name);
        a->type = type;
        a->flags = flags;
        a->getter = getter;
        a->setter = setter;
        a->offset = offset;
        a->size = size;
        a->offsetcount = offsetcount;
        return a;
    }

    long class_addattr(hostclass* c, void* attr)
    {
        if (!c || !attr)
        {
            return 1;
        }
        auto* a = static_cast<Attribute*>(attr);
        auto& list = class_data(c)->attributes;
        // A later attribute of the same name takes the place of the earlier one.
        for (auto*& existing : list)
        {
            // Comparing pointers is enough, as names come from gensym, which gives one symbol for
            // one text.
            if (existing->name == a->name)
            {
                if (existing != a)
                {
                    // The earlier attribute is set aside rather than deleted, so pointers already
                    // handed out for it remain usable. The test above keeps an attribute added
                    // twice from being listed as replaced while it is still in use. Sub-attributes
                    // of the earlier one are not carried over.
                    class_data(c)->replaced.push_back(existing);
                }
                existing = a;
                return 0;
            }
        }
        list.push_back(a);
        return 0;
    }

    void* class_attr_get(hostclass* c, symbol* name)
    {
        return name ? class_attribute(c, name->name) : nullptr;
    }

    // Each letter of `fmt` takes one argument and makes one atom: s a symbol, l a long, i an int,
    // d or f a double. So "sl" needs a symbol pointer and then a long, and an argument of another
    // width would upset the reading of those after it.
    long class_attr_addattr_format(hostclass* c, const char* attrname, const char* subname,
                                   symbol* /*type*/, long /*flags*/, const char* fmt, ...)
    {
        std::vector<atom> values;
        va_list ap;
        va_start(ap, fmt);
        for (const char* f = fmt; f && *f; ++f)
        {
            atom a{};
            switch (*f)
            {
            case 's':
                atom_setsym(&a, va_arg(ap, symbol*));
                break;
            case 'l':
                atom_setlong(&a, va_arg(ap, long));
                break;
            case 'i':
                atom_setlong(&a, va_arg(ap, int));
                break;
            case 'd':
            case 'f':
                atom_setfloat(&a, va_arg(ap, double));
                break;
            // An unknown letter abandons the whole call: the values gathered so far are dropped
            // and the sub-attribute stays as it was.
            default:
                va_end(ap);
                return 1;
            }
            values.push_back(a);
        }
        va_end(ap);
        return set_subattribute(c, attrname, subname, std::move(values));
    }

    long class_attr_addattr_parse(hostclass* c, const char* attrname, const char* subname,
                                  symbol* /*type*/, long /*flags*/, const char* text)
    {
        long argc = 0;
        atom* argv = nullptr;
        if (atom_setparse(&argc, &argv, text) != 0)
        {
            return 1;
        }
        // The atoms are copied before the parser's block is released, so what the class keeps does
        // not depend on that memory.
        std::vector<atom> values(argv, argv + argc);
        sysmem_freeptr(argv);
        return set_subattribute(c, attrname, subname, std::move(values));
    }

    // Calls a method by name with two raw pointers and hands back its result. Attributes have no
    // method table to search and are answered directly. Declared kinds are not checked, so this
    // also reaches ARG_CANT methods, which typedmess refuses; the caller must know the method's
    // true signature.
    void* object_method_imp(void* x, symbol* message, void* p1, void* p2)
    {
        auto* o = static_cast<object*>(x);
        if (!o || !o->cls || !message)
        {
            return nullptr;
        }
        if (o->cls == attribute_class())
        {
            auto* a = reinterpret_cast<Attribute*>(o);
            const std::string m = message->name;
            if (m == "getname")
            {
                return a->name;
            }
            // A default sub-attribute is typed as its attribute.
            if (m == "gettype")
            {
                return a->type;
            }
            if (m == "setmethod" && p1)
            {
                const std::string which = static_cast<symbol*>(p1)->name;
                auto fn = reinterpret_cast<method>(p2);
                if (which == "set")
                {
                    a->setter = fn;
                }
                else if (which == "get")
                {
                    a->getter = fn;
                }
            }
            return nullptr;
        }
        auto& methods = class_data(o->cls)->methods;
        auto it = methods.find(message->name);
        if (it == methods.end() || !it->second.fn)
        {
            return nullptr;
        }
        using two_pointers = void* (*)(void*, void*, void*);
        return reinterpret_cast<two_pointers>(it->second.fn)(x, p1, p2);
    }

    // Gives zeroed memory of the class's size with its header filled in. No C++ constructor runs
    // for the plug-in's own fields, so they start as zero bytes. The memory comes from calloc and
    // must go back through object_free, which also releases the Instance.
    void* object_alloc(hostclass* c)
    {
        if (!c || c->size < static_cast<long>(sizeof(object)))
        {
            return nullptr;
        }
        auto* o = static_cast<object*>(std::calloc(1, static_cast<std::size_t>(c->size)));
        if (!o)
        {
            return nullptr;
        }
        o->cls = c;
        o->host = new (std::nothrow) Instance;
        if (!o->host)
        {
            std::free(o);
            return nullptr;
        }
        return o;
    }

    // The order matters: clients are told first, then the plug-in's free function runs on an
    // object that still has its outlets and inlets, and only then does the host take its own parts
    // away. Null is ignored.
    void object_free(void* x)
    {
        auto* o = static_cast<object*>(x);
        if (!o || !o->cls)
        {
            return;
        }
        ClassData* data = class_data(o->cls);
        // The host's own kinds of object have neither Instance nor "#free" method, and their
        // `destroy` function releases the memory itself.
        if (data->destroy)
        {
            object_notify(x, gensym("free"), nullptr);
            drop_attachments(x);
            data->destroy(o);
            return;
        }
        // Observers hear of it while the object is still whole.
        object_notify(x, gensym("free"), nullptr);
        drop_deferred_for(x);
        auto it = data->methods.find("#free");
        if (it != data->methods.end() && it->second.fn)
        {
            reinterpret_cast<free_method>(it->second.fn)(x);
        }
        // Comes after the free function, so that function may still detach by itself, and anything
        // it attached is removed too. The second drop_deferred_for likewise covers what was added
        // since the first.
        drop_attachments(x);
        drop_deferred_for(x);
        Instance* inst = static_cast<Instance*>(o->host);
        if (inst)
        {
            if (inst->redraw)
            {
                qelem_free(inst->redraw);
            }
            std::vector<Outlet*> outlets;
            std::vector<Proxy*> proxies;
            // Swapped out before the loops, because destroy_outlet and destroy_proxy erase their
            // item from the owner's list. Walking that same list would invalidate the iterators;
            // now the erase finds it empty.
            outlets.swap(inst->outlets);
            proxies.swap(inst->proxies);
            for (Outlet* out : outlets)
            {
                destroy_outlet(&out->ob);
            }
            for (Proxy* p : proxies)
            {
                destroy_proxy(&p->ob);
            }
            for (View* v : inst->views)
            {
                // A view may outlive its box, so its pointer back is cleared before the box's
                // memory goes.
                v->box = nullptr;
            }
            delete inst;
        }
        std::free(o);
    }

    void freeobject(void* x)
    {
        object_free(x);
    }

    // Only finds the class and calls its constructor; allocating through object_alloc is left to
    // that constructor. Null means that the class is unknown, has no constructor, or that the
    // constructor itself returned null.
    void* newinstance(symbol* classname, long argc, atom* argv)
    {
        hostclass* c = classname ? host::find_class(classname->name) : nullptr;
        if (!c)
        {
            return nullptr;
        }
        auto& methods = class_data(c)->methods;
        auto it = methods.find("#new");
        if (it == methods.end() || !it->second.fn)
        {
            return nullptr;
        }
        return reinterpret_cast<new_method>(it->second.fn)(classname, argc, argv);
    }

    // Tries a method of the message's name, then the number methods, then an attribute of that
    // name, and posts an error if nothing took it. The result is null on every path, so it doesn't
    // tell the caller whether the message was understood.
    void* typedmess(void* x, symbol* message, long argc, atom* argv)
    {
        auto* o = static_cast<object*>(x);
        if (!o || !o->cls || !message)
        {
            return nullptr;
        }
        auto& methods = class_data(o->cls)->methods;
        auto call = [&](const char* name) -> bool
        {
            auto it = methods.find(name);
            // A method marked ARG_CANT counts as absent here, so a message of that name can still
            // go on to set an attribute.
            if (it == methods.end() || !it->second.fn ||
                (!it->second.kinds.empty() && it->second.kinds.front() == ARG_CANT))
            {
                return false;
            }
            call_with_kind(x, it->second, message, argc, argv);
            return true;
        };
        const std::string m = message->name;
        // Names starting with # are held back so that a message can't run the constructor or free
        // function stored under "#new" and "#free".
        if (!m.empty() && m[0] != '#' && call(m.c_str()))
        {
            return nullptr;
        }
        // Numbers and one-number lists reach whichever number method the class has.
        const bool one_number =
            argc == 1 && (argv[0].type == ARG_LONG || argv[0].type == ARG_FLOAT);
        if ((m == "int" || m == "float" || (m == "list" && one_number)))
        {
            const bool is_long = argc > 0 && argv[0].type == ARG_LONG;
            // The method matching the number's type is tried first. A float 2.5 sent to a class
            // with only "int" fails on "float" and then reaches "int", which gets the atom as a
            // long. "list" is the last resort, and is skipped when the message was itself "list",
            // as that was tried above.
            if (call(is_long ? "int" : "float") || call(is_long ? "float" : "int") ||
                (m != "list" && call("list")))
            {
                return nullptr;
            }
        }
        if (Attribute* a = find_attribute(x, message))
        {
            attribute_set(x, a, argc, argv);
            return nullptr;
        }
        object_error(x, "doesn't understand \"%s\"", host::console_text(message->name).c_str());
        return nullptr;
    }

    // Searches from the last argument back, so with several dictionaries the last one is returned.
    // The class pointer is compared before the cast, and other objects among the arguments are
    // passed over.
    dictionary* object_dictionaryarg(long argc, atom* argv)
    {
        for (long i = argc - 1; i >= 0; --i)
        {
            if (argv[i].type == ARG_OBJ && argv[i].value.o)
            {
                auto* o = static_cast<object*>(argv[i].value.o);
                if (o->cls == dictionary_class())
                {
                    return reinterpret_cast<dictionary*>(o);
                }
            }
        }
        return nullptr;
    }

    long object_attr_setvalueof(void* x, symbol* name, long argc, atom* argv)
    {
        Attribute* a = find_attribute(x, name);
        if (!a)
        {
            return 1;
        }
        return attribute_set(x, a, argc, argv);
    }

    long object_attr_setlong(void* x, symbol* name, atom_long value)
    {
        atom a{};
        atom_setlong(&a, value);
        return object_attr_setvalueof(x, name, 1, &a);
    }

    long object_attr_setfloat(void* x, symbol* name, double value)
    {
        atom a{};
        atom_setfloat(&a, value);
        return object_attr_setvalueof(x, name, 1, &a);
    }

    long object_attr_setsym(void* x, symbol* name, symbol* value)
    {
        atom a{};
        atom_setsym(&a, value);
        return object_attr_setvalueof(x, name, 1, &a);
    }

    // Both outputs are cleared first, so a failed lookup leaves a count of 0 and a null pointer.
    // On the default path the atoms are in a new sysmem_newptr block that passes to the caller. A
    // type without default access gives success with no atoms.
    long object_attr_getvalueof(void* x, symbol* name, long* argc, atom** argv)
    {
        if (!argc || !argv)
        {
            return 1;
        }
        *argc = 0;
        *argv = nullptr;
        Attribute* a = find_attribute(x, name);
        if (!a)
        {
            return 1;
        }
        if (a->getter)
        {
            return reinterpret_cast<attr_getter>(a->getter)(x, a, argc, argv);
        }
        std::vector<atom> values;
        default_get(x, a, values);
        if (values.empty())
        {
            return 0;
        }
        auto* out =
            static_cast<atom*>(sysmem_newptr(static_cast<long>(values.size() * sizeof(atom))));
        if (!out)
        {
            return 1;
        }
        std::memcpy(out, values.data(), values.size() * sizeof(atom));
        *argv = out;
        *argc = static_cast<long>(values.size());
        return 0;
    }

    symbol* object_classname(void* x)
    {
        auto* o = static_cast<object*>(x);
        return o && o->cls ? o->cls->name : gensym("");
    }

    void* outlet_new(void* x, const char* /*type*/)
    {
        Instance* inst = instance(x);
        if (!inst)
        {
            return nullptr;
        }
        // Null where the system gives no memory for the outlet or its place.
        try
        {
            auto out = std::make_unique<Outlet>();
            out->ob.cls = internal_class("outlet", destroy_outlet);
            out->owner = static_cast<object*>(x);
            // New outlets go in front, so the last one made has index 0: making A and then B gives
            // B index 0 and A index 1. If the insert throws, the unique_ptr still owns the outlet
            // and deletes it.
            inst->outlets.insert(inst->outlets.begin(), out.get());
            return out.release();
        }
        catch (const std::bad_alloc&)
        {
            return nullptr;
        }
    }

    // Sends a message to the receivers connected at the moment it starts. They are called without
    // the outlet's lock, so a receiver may connect or remove cords, or free this very outlet,
    // without deadlock.
    void* outlet_list(void* outlet, symbol* s, long argc, atom* argv)
    {
        auto* out = static_cast<Outlet*>(outlet);
        if (!out)
        {
            return nullptr;
        }
        symbol* selector = s ? s : gensym("list");
        std::shared_ptr<Receivers> receivers;
        {
            std::lock_guard<std::mutex> lock(out->mutex);
            receivers = out->receivers;
            if (receivers)
            {
                // Counted under the outlet's lock, the same one held by whoever calls
                // receivers_to_change, so a change either sees this walk or comes before it. The
                // lock gives the ordering, which is why relaxed is enough.
                receivers->walking.fetch_add(1, std::memory_order_relaxed);
            }
        }
        if (!receivers)
        {
            return nullptr;
        }
        // Walked to the end, the receivers may be changed in place again (the outlet
        // itself may be gone by then).
        struct Walk
        {
            explicit Walk(Receivers& r) : walked(r) {}
            // Runs even when a receiver throws. Otherwise the count would stay above zero and
            // later changes would keep on copying this set.
            ~Walk() { walked.walking.fetch_sub(1, std::memory_order_release); }
            Receivers& walked;
        } walk(*receivers);
        for (const auto& entry : receivers->by_key)
        {
            entry.second.send(selector, argc, argv);
        }
        return nullptr;
    }

    // Adds an inlet beyond the first one, which every box has without a proxy. send matches `id`,
    // not the position in the list. It also writes through `inletnumber`, so that long must stay
    // valid as long as the proxy does.
    void* proxy_new(void* x, long id, long* inletnumber)
    {
        Instance* inst = instance(x);
        if (!inst)
        {
            return nullptr;
        }
        // Null where the system gives no memory for the inlet or its place.
        try
        {
            auto p = std::make_unique<Proxy>();
            p->ob.cls = internal_class("inlet", destroy_proxy);
            p->owner = static_cast<object*>(x);
            p->id = id;
            p->inletnumber = inletnumber;
            inst->proxies.push_back(p.get());
            return p.release();
        }
        catch (const std::bad_alloc&)
        {
            return nullptr;
        }
    }

    // Attaching a pair that is already attached changes nothing and still returns 0. Attachments
    // are not counted, so a single detach ends the link however many times it was made.
    long object_attach_byptr(void* client, void* server)
    {
        if (!client || !server)
        {
            return 1;
        }
        auto& at = attachments();
        std::lock_guard<std::mutex> lock(at.mutex);
        std::vector<void*>& clients = at.clients[server];
        if (std::find(clients.begin(), clients.end(), client) == clients.end())
        {
            clients.push_back(client);
            at.servers[client].push_back(server);
        }
        return 0;
    }

    long object_attach_byptr_register(void* client, void* server, symbol* /*name_space*/)
    {
        return object_attach_byptr(client, server);
    }

    // Returns 1 where the pair was not attached. The table of clients decides, and the mirror
    // entry is removed only after a match there.
    long object_detach_byptr(void* client, void* server)
    {
        auto& at = attachments();
        std::lock_guard<std::mutex> lock(at.mutex);
        if (!Attachments::unlink(at.clients, server, client))
        {
            return 1;
        }
        Attachments::unlink(at.servers, client, server);
        return 0;
    }

    void object_notify(void* server, symbol* message, void* data)
    {
        std::vector<void*> clients;
        {
            auto& at = attachments();
            std::lock_guard<std::mutex> lock(at.mutex);
            if (auto heard = at.clients.find(server); heard != at.clients.end())
            {
                // Copied so that the notify methods run without the lock. They may then attach,
                // detach or notify in turn, which would deadlock on this mutex if it were still
                // held. Clients attached during the round do not hear this message.
                clients = heard->second;
            }
        }
        symbol* sender_name = object_classname(server);
        for (void* client : clients)
        {
            auto* o = static_cast<object*>(client);
            if (!o->cls)
            {
                continue;
            }
            auto& methods = class_data(o->cls)->methods;
            auto it = methods.find("notify");
            if (it != methods.end() && it->second.fn)
            {
                reinterpret_cast<notify_method>(it->second.fn)(client, sender_name, message, server,
                                                               data);
            }
        }
    }

    void object_post(void* x, const char* fmt, ...)
    {
        va_list ap;
        va_start(ap, fmt);
        post_line(false, x, fmt, ap);
        va_end(ap);
    }

    void object_error(void* x, const char* fmt, ...)
    {
        va_list ap;
        va_start(ap, fmt);
        post_line(true, x, fmt, ap);
        va_end(ap);
    }
}

namespace host
{

hostclass* find_class(const char* name)
{
    auto& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // "box" is searched first, so a name registered in both name spaces gives the class from
    // "box".
    for (const char* space : {"box", "nobox"})
    {
        auto s = r.classes.find(space);
        if (s == r.classes.end())
        {
            continue;
        }
        auto it = s->second.find(name);
        if (it != s->second.end())
        {
            return it->second;
        }
    }
    return nullptr;
}

method find_method(hostclass* c, const char* name)
{
    if (!c || !name)
    {
        return nullptr;
    }
    auto& methods = class_data(c)->methods;
    auto it = methods.find(name);
    return it == methods.end() ? nullptr : it->second.fn;
}

// The first declared kind, which is also the one call_with_kind goes by. ARG_NOTHING stands both
// for a method without arguments and for one that doesn't exist; find_method tells the two apart.
long method_kind(hostclass* c, const char* name)
{
    if (!c || !name)
    {
        return ARG_NOTHING;
    }
    auto& methods = class_data(c)->methods;
    auto it = methods.find(name);
    if (it == methods.end() || it->second.kinds.empty())
    {
        return ARG_NOTHING;
    }
    return it->second.kinds.front();
}

std::vector<std::string> class_method_names(hostclass* c)
{
    std::vector<std::string> names;
    if (c)
    {
        for (const auto& entry : class_data(c)->methods)
        {
            // Names starting with # are the host's own entries (#new, #free).
            if (!entry.first.empty() && entry.first[0] != '#')
            {
                names.push_back(entry.first);
            }
        }
    }
    return names;
}

// Writes arrays with their length: a float32 attribute of size 4 gives "float32[4]", one of size 1
// just "float32". An unknown attribute gives an empty string.
std::string class_attribute_type(hostclass* c, const char* name)
{
    Attribute* a = class_attribute(c, name);
    if (!a || !a->type)
    {
        return {};
    }
    return a->size > 1 ? std::string(a->type->name) + "[" + std::to_string(a->size) + "]"
                       : std::string(a->type->name);
}

std::vector<std::string> class_attribute_names(hostclass* c)
{
    std::vector<std::string> names;
    if (c)
    {
        for (Attribute* a : class_data(c)->attributes)
        {
            names.emplace_back(a->name->name);
        }
    }
    return names;
}

// Returns a copy. An empty result can mean that the sub-attribute is missing or that it was stored
// with no values.
std::vector<atom> class_subattribute(hostclass* c, const char* attr, const char* sub)
{
    Attribute* a = class_attribute(c, attr);
    if (a && sub)
    {
        for (const auto& entry : a->subattributes)
        {
            if (entry.first == sub)
            {
                return entry.second;
            }
        }
    }
    return {};
}

bool connect_outlet(object* box, long outlet, std::function<void(symbol*, long, atom*)> receiver)
{
    return add_receiver(box, outlet, std::move(receiver), 0);
}

long outlet_count(object* box)
{
    Instance* inst = instance(box);
    return inst ? static_cast<long>(inst->outlets.size()) : 0;
}

// The first inlet has no proxy, hence the 1. Anything that is not a box has 0.
long inlet_count(object* box)
{
    Instance* inst = instance(box);
    return inst ? 1 + static_cast<long>(inst->proxies.size()) : 0;
}

void* send(object* box, long inlet, symbol* message, long argc, atom* argv)
{
    // Sends nest through patch cords only: a loop of cords ends here instead of
    // overflowing the stack, and the rest of the outermost send's deliveries are
    // dropped (a loop that fans out would otherwise run on for ever).
    constexpr int kDeepest = 256;
    // Counted per thread, so deep nesting on one thread does not make another drop its messages.
    thread_local int depth = 0;
    thread_local bool overflow = false;
    if (overflow)
    {
        return nullptr;
    }
    // With 256 sends already nested, the next one sets the flag and posts a single error. Sends on
    // this thread then return at once until the outermost one unwinds. This return comes before
    // Nesting is made, so the depth is left as it was.
    if (depth >= kDeepest)
    {
        overflow = true;
        object_error(box, "stack overflow: a loop of patch cords; messages dropped");
        return nullptr;
    }
    struct Nesting
    {
        Nesting() { ++depth; }
        ~Nesting()
        {
            if (--depth == 0)
            {
                overflow = false;
            }
        }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;
    } nesting;
    Instance* inst = instance(box);
    if (!inst)
    {
        return nullptr;
    }
    // Inlet 0 needs no proxy. Any other number must be the id of one, so ids need not be
    // consecutive.
    bool found = inlet == 0;
    for (Proxy* p : inst->proxies)
    {
        if (p->id == inlet)
        {
            found = true;
        }
    }
    if (!found)
    {
        object_error(box, "no inlet %ld", inlet);
        return nullptr;
    }
    // Stored before the message is delivered, so the method can read which inlet it came through.
    // Inlet 0 is stored as well; without that a box would still see the number from the message
    // before.
    for (Proxy* p : inst->proxies)
    {
        if (p->inletnumber)
        {
            // Senders on several threads may store it at once.
            __atomic_store_n(p->inletnumber, inlet, __ATOMIC_RELAXED);
        }
    }
    void* target = box;
    // Only instances of `ui` classes begin with a jbox, so the class is checked before the cast.
    // Such a box can have inlet 0 served by another object, its `firstin`; messages to its other
    // inlets still go to the box itself.
    if (box->cls && class_data(box->cls)->ui)
    {
        auto* b = reinterpret_cast<jbox*>(box);
        if (inlet == 0 && b->firstin)
        {
            target = b->firstin;
        }
    }
    return typedmess(target, message, argc, argv);
}

} // namespace host
