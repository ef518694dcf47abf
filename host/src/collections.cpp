// Linked lists, dictionaries, locks and the console.
#include "host/src/internal.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <new>

using namespace host::detail;

// Implements the C functions for ordered pointer lists, keyed atom dictionaries and two kinds of
// lock, together with the console that collects lines of text. Lists and dictionaries carry an
// object header whose class holds the function that destroys them. A list guards its items with
// its own mutex, while a dictionary has no lock, so its callers must keep threads apart. Console
// lines go through console_add, which offers each to the listener, then echoes it or keeps it for
// take_console. The console and the default critical region are single objects made on first use.
struct linklist
{
    // Stays the first member, because destroy_linklist casts the object pointer straight back to
    // the list without adjusting the address.
    object ob;
    std::mutex mutex;
    std::vector<void*> items;
};

struct dictionary
{
    object ob;
    // Kept in the order the keys were first added, with one entry a key, since
    // dictionary_appendatoms replaces the values of a key it finds.
    std::vector<std::pair<symbol*, std::vector<atom>>> entries;
};

struct critical_region
{
    // Recursive, so a thread inside the region may enter it again; it must then exit as many times
    // as it entered.
    std::recursive_mutex mutex;
};

struct systhread_mutex_rec
{
    std::mutex mutex;
};

namespace
{

void destroy_linklist(object* o)
{
    delete reinterpret_cast<linklist*>(o);
}
void destroy_dictionary(object* o)
{
    delete reinterpret_cast<dictionary*>(o);
}

critical_region& global_region()
{
    // Allocated and not deleted, so the region still exists while static objects are destroyed at
    // exit.
    static auto* region = new critical_region;
    return *region;
}

critical_region& region(critical_region* x)
{
    return x ? *x : global_region();
}

struct Console
{
    std::mutex mutex;
    bool echo = false;
    // Returns true when it has dealt with the line, which is then neither echoed nor kept.
    std::function<bool(const host::ConsoleLine&)> listener;
    std::vector<host::ConsoleLine> lines;
};

Console& console()
{
    static auto* c = new Console;
    return *c;
}

// Finds a key by comparing symbol pointers, not their text, one entry after another. The result
// points into the dictionary, so adding an entry can invalidate it.
std::vector<atom>* entry(dictionary* d, symbol* key)
{
    for (auto& e : d->entries)
    {
        if (e.first == key)
        {
            return &e.second;
        }
    }
    return nullptr;
}

} // namespace

namespace host::detail
{

hostclass* dictionary_class()
{
    return internal_class("dictionary", destroy_dictionary);
}

void console_add(bool error, void* source, const std::string& text)
{
    host::ConsoleLine line;
    line.error = error;
    line.source = source ? object_classname(source)->name : "";
    line.text = text;
    auto& c = console();
    // Held while the listener runs. The mutex is not recursive, so a listener must not call
    // console_add, take_console or the console setters.
    std::lock_guard<std::mutex> lock(c.mutex);
    const bool told = c.listener && c.listener(line);
    if (c.echo && !told)
    {
        std::cerr << line.format() << '\n' << std::flush;
    }
    // A line shown is not kept as well: a program that prints every line runs a
    // script of any length in the same memory.
    if (!c.echo && !told)
    {
        c.lines.push_back(std::move(line));
    }
}

} // namespace host::detail

namespace host
{

std::string ConsoleLine::format() const
{
    // An error "no file" from a source of class "dictionary" gives "dictionary: error: no file";
    // without a source the first part is dropped.
    std::string out = source.empty() ? "" : source + ": ";
    if (error)
    {
        out += "error: ";
    }
    return out + text;
}

void set_console_echo(bool on)
{
    auto& c = console();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.echo = on;
}

void set_console_listener(std::function<bool(const ConsoleLine&)> listener)
{
    auto& c = console();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.listener = std::move(listener);
}

std::vector<ConsoleLine> take_console()
{
    auto& c = console();
    std::lock_guard<std::mutex> lock(c.mutex);
    std::vector<ConsoleLine> out;
    // Swapping leaves the kept lines empty, so a line is handed out once.
    out.swap(c.lines);
    return out;
}

} // namespace host

extern "C"
{

    linklist* linklist_new(void)
    {
        // Null where the system gives no memory for it.
        try
        {
            // Owned here until release, so the list is freed if setting its class throws.
            auto l = std::make_unique<linklist>();
            l->ob.cls = internal_class("linklist", destroy_linklist);
            return l.release();
        }
        catch (const std::bad_alloc&)
        {
            return nullptr;
        }
    }

    long linklist_append(linklist* l, void* item)
    {
        if (!l)
        {
            return -1;
        }
        std::lock_guard<std::mutex> lock(l->mutex);
        l->items.push_back(item);
        // The index of the new item: 0 for the first one appended.
        return static_cast<long>(l->items.size()) - 1;
    }

    long linklist_getsize(linklist* l)
    {
        if (!l)
        {
            return 0;
        }
        std::lock_guard<std::mutex> lock(l->mutex);
        return static_cast<long>(l->items.size());
    }

    void* linklist_getindex(linklist* l, long index)
    {
        if (!l)
        {
            return nullptr;
        }
        std::lock_guard<std::mutex> lock(l->mutex);
        if (index < 0 || index >= static_cast<long>(l->items.size()))
        {
            return nullptr;
        }
        return l->items[static_cast<std::size_t>(index)];
    }

    long linklist_objptr2index(linklist* l, void* item)
    {
        if (!l)
        {
            return -1;
        }
        std::lock_guard<std::mutex> lock(l->mutex);
        auto it = std::find(l->items.begin(), l->items.end(), item);
        return it == l->items.end() ? -1 : static_cast<long>(it - l->items.begin());
    }

    long linklist_chuckindex(linklist* l, long index)
    {
        if (!l)
        {
            return 1;
        }
        std::lock_guard<std::mutex> lock(l->mutex);
        if (index < 0 || index >= static_cast<long>(l->items.size()))
        {
            return 1;
        }
        // Later items move down by one: removing index 1 of three puts the item from index 2
        // there.
        l->items.erase(l->items.begin() + index);
        return 0;
    }

    long linklist_chuckobject(linklist* l, void* item)
    {
        const long index = linklist_objptr2index(l, item);
        return index < 0 ? 1 : linklist_chuckindex(l, index);
    }

    void linklist_clear(linklist* l)
    {
        if (l)
        {
            std::lock_guard<std::mutex> lock(l->mutex);
            // Forgets the pointers only; the items themselves are not freed.
            l->items.clear();
        }
    }

    dictionary* dictionary_new(void)
    {
        auto* d = new dictionary;
        d->ob.cls = dictionary_class();
        return d;
    }

    long dictionary_appendatoms(dictionary* d, symbol* key, long argc, atom* argv)
    {
        if (!d || !key || argc < 0 || (argc > 0 && !argv))
        {
            return 1;
        }
        // Copied before the entry is touched, as argv may point at the very values being replaced,
        // such as those dictionary_getatoms returned. With argc 0 the key is stored with no
        // values, and dictionary_hasentry still finds it.
        std::vector<atom> values(argv, argv + argc);
        if (auto* e = entry(d, key))
        {
            *e = std::move(values);
        }
        else
        {
            d->entries.emplace_back(key, std::move(values));
        }
        return 0;
    }

    long dictionary_appendlong(dictionary* d, symbol* key, atom_long value)
    {
        atom a{};
        atom_setlong(&a, value);
        return dictionary_appendatoms(d, key, 1, &a);
    }

    long dictionary_appendsym(dictionary* d, symbol* key, symbol* value)
    {
        atom a{};
        atom_setsym(&a, value);
        return dictionary_appendatoms(d, key, 1, &a);
    }

    long dictionary_hasentry(dictionary* d, symbol* key)
    {
        return d && key && entry(d, key) ? 1 : 0;
    }

    long dictionary_getatoms(dictionary* d, symbol* key, long* argc, atom** argv)
    {
        if (!d || !argc || !argv)
        {
            return 1;
        }
        // A null key finds nothing here, because dictionary_appendatoms refuses to store one.
        auto* e = entry(d, key);
        if (!e)
        {
            *argc = 0;
            *argv = nullptr;
            return 1;
        }
        *argc = static_cast<long>(e->size());
        *argv = e->data();
        // The caller gets the dictionary's own storage, not a copy: it must not free it, nor use
        // it after the key is set again.
        return 0;
    }

    long dictionary_getlong(dictionary* d, symbol* key, atom_long* value)
    {
        long argc = 0;
        atom* argv = nullptr;
        // The call comes first because it fills argc; a key stored without values passes it and is
        // then refused by argc < 1.
        if (dictionary_getatoms(d, key, &argc, &argv) != 0 || argc < 1 || !value)
        {
            return 1;
        }
        *value = atom_getlong(argv);
        return 0;
    }

    long attr_dictionary_process(void* x, dictionary* d)
    {
        if (!x || !d)
        {
            return 1;
        }
        // Saved order; the setters see every value, as a message would deliver it.
        const auto entries = d->entries;
        // Walks the copy, so a setter that changes the dictionary does not disturb the loop. Keys
        // that match no attribute of x are skipped.
        for (const auto& e : entries)
        {
            if (Attribute* a = find_attribute(x, e.first))
            {
                std::vector<atom> values = e.second;
                attribute_set(x, a, static_cast<long>(values.size()), values.data());
            }
        }
        return 0;
    }

    // When memory runs out *x becomes null, which the enter, try and exit functions take as the
    // shared region.
    void critical_new(critical_region** x)
    {
        if (x)
        {
            *x = new (std::nothrow) critical_region;
        }
    }

    void critical_enter(critical_region* x)
    {
        region(x).mutex.lock();
    }

    long critical_tryenter(critical_region* x)
    {
        // 0 means entered, also for a thread already inside, which then owes one more exit.
        return region(x).mutex.try_lock() ? 0 : 1;
    }

    void critical_exit(critical_region* x)
    {
        region(x).mutex.unlock();
    }

    void critical_free(critical_region* x)
    {
        // Deleting null does nothing, so the shared region survives a call with null.
        delete x;
    }

    long systhread_mutex_new(systhread_mutex* m, long /*flags*/)
    {
        if (!m)
        {
            return 1;
        }
        *m = new systhread_mutex_rec;
        return 0;
    }

    long systhread_mutex_lock(systhread_mutex m)
    {
        if (!m)
        {
            return 1;
        }
        // Unlike a critical region this mutex is not recursive: a thread that holds it must not
        // lock it again.
        m->mutex.lock();
        return 0;
    }

    long systhread_mutex_trylock(systhread_mutex m)
    {
        if (!m)
        {
            return 1;
        }
        return m->mutex.try_lock() ? 0 : 1;
    }

    long systhread_mutex_unlock(systhread_mutex m)
    {
        if (!m)
        {
            return 1;
        }
        m->mutex.unlock();
        return 0;
    }

    long systhread_mutex_free(systhread_mutex m)
    {
        // Null is accepted; otherwise no thread may still hold the mutex.
        delete m;
        return 0;
    }
}
