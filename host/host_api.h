// The host API that plug-in boxes call. The host program and the test fixture
// provide it through the shared library morvane_host, as a native host exports
// its API to the plug-ins it loads.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C"
{
    typedef std::int64_t atom_long;
    typedef std::uint32_t fourcc;

    // A generic function pointer: methods, setters and callbacks are cast to it
    // and called back with the signature their kind implies.
    typedef void (*method)(void);

    struct hostclass;
    struct object;

    // Interned words: one record per text, so they compare by pointer.
    struct symbol
    {
        const char* name;
    };

    // Argument kinds of methods and types of atoms.
    enum argkind
    {
        ARG_NOTHING = 0,
        ARG_LONG = 1,  // one integer
        ARG_FLOAT = 2, // one float
        ARG_SYM = 3,   // one word
        ARG_OBJ = 4,
        ARG_COMMA = 5, // atoms only: a comma
        ARG_SEMI = 6,  // atoms only: a semicolon
        ARG_GIMME = 8, // any atoms: f(x, selector, argc, argv)
        ARG_CANT = 9   // private: called by the host with its own signature
    };

    struct atom
    {
        long type;
        union
        {
            atom_long l;
            double f;
            symbol* s;
            void* o;
        } value;
    };

    // Every host object starts with this header.
    struct object
    {
        hostclass* cls;
        void* host; // the host's own bookkeeping
    };

    struct hostclass
    {
        symbol* name;
        long flags;
        long size;
        void* host;
    };

    // Class flag: instances receive their creation dictionary among their atoms.
    enum
    {
        CLASS_FLAG_NEWDICTIONARY = 4
    };

    struct rect
    {
        double x, y, width, height;
    };

    // UI box header: a box record of a UI class starts with it.
    struct jbox
    {
        object ob;
        void* firstin; // the object that receives messages of the first inlet
        rect patching_rect;
        rect presentation_rect;
    };

    struct dictionary;
    struct linklist;
    struct hostclock;
    struct queue_element;
    struct critical_region;
    struct systhread_mutex_rec;
    typedef systhread_mutex_rec* systhread_mutex;
    struct jgraphics;
    struct jsurface;

    // Signatures of the methods the host calls itself (kind ARG_CANT).
    typedef void* (*new_method)(symbol* name, long argc, atom* argv);
    typedef void (*free_method)(void* x);
    typedef void (*gimme_method)(void* x, symbol* s, long argc, atom* argv);
    typedef void (*long_method)(void* x, atom_long n);
    typedef void (*float_method)(void* x, double f);
    typedef void (*sym_method)(void* x, symbol* s);
    typedef void (*paint_method)(void* x, object* patcherview);
    typedef void* (*notify_method)(void* x, symbol* s, symbol* msg, void* sender, void* data);
    typedef void (*mouse_method)(void* x, object* patcherview, double px, double py,
                                 long modifiers);
    typedef void (*mousewheel_method)(void* x, object* patcherview, double px, double py,
                                      long modifiers, double dx, double dy);
    typedef void (*mousedragdelta_method)(void* x, object* patcherview, double dx, double dy,
                                          long modifiers);
    typedef long (*key_method)(void* x, object* patcherview, long keycode, long modifiers,
                               long textcharacter);
    typedef void (*assist_method)(void* x, void* b, long io, long index, char* text);
    typedef long (*stdargs_method)(dictionary* d, symbol* s, long argc, atom* argv);
    typedef long (*attr_setter)(void* x, void* attr, long argc, atom* argv);
    typedef long (*attr_getter)(void* x, void* attr, long* argc, atom** argv);
    typedef void (*task_method)(void* x);
    typedef void (*defer_method)(void* x, symbol* s, long argc, atom* argv);

    enum
    {
        ASSIST_INLET = 1,
        ASSIST_OUTLET = 2,
        ASSIST_TEXT_MAX = 512
    };

    // Symbols and atoms.
    symbol* gensym(const char* text);
    symbol* gensym_tr(const char* text);
    void atom_setlong(atom* a, atom_long n);
    void atom_setfloat(atom* a, double f);
    void atom_setsym(atom* a, symbol* s);
    void atom_setobj(atom* a, void* o);
    atom_long atom_getlong(const atom* a);
    double atom_getfloat(const atom* a);
    symbol* atom_getsym(const atom* a);
    void* atom_getobj(const atom* a);
    long atom_gettype(const atom* a);
    enum
    {
        // atom_setparse's answer where the system gives no memory for the atoms.
        HOST_NO_MEMORY = 3,
        // atom_setparse's answer for a text with \x00 inside quotes: a word's name
        // is a C string, which would end there.
        HOST_WORD_NUL = 4
    };
    // Parses text into newly allocated atoms (free them with sysmem_freeptr); a comma
    // and a semicolon are atoms of their own. Returns 0, HOST_NO_MEMORY, HOST_WORD_NUL,
    // or another non-zero value on bad text.
    long atom_setparse(long* argc, atom** argv, const char* text);
    // The atoms as text that atom_setparse reads back as they are (a word that would
    // read otherwise is quoted), in a new buffer (free it with sysmem_freeptr) when
    // *text is null, else in *text's *textsize bytes (cut to them). Returns 0, or
    // non-zero when there is no room.
    long atom_gettext(long argc, const atom* argv, long* textsize, char** text, long flags);
    // Copies at most size - 1 bytes and always terminates.
    void strncpy_zero(char* dst, const char* src, long size);

    // Classes.
    hostclass* class_new(const char* name, method newfn, method freefn, long size, ...);
    void class_addmethod(hostclass* c, method m, const char* name, ...);
    long class_register(symbol* name_space, hostclass* c);
    void* attr_offset_new(const char* name, symbol* type, long flags, method getter, method setter,
                          long offset);
    void* attr_offset_array_new(const char* name, symbol* type, long size, long flags,
                                method getter, method setter, long offsetcount, long offset);
    long class_addattr(hostclass* c, void* attr);
    void* class_attr_get(hostclass* c, symbol* name);
    long class_attr_addattr_format(hostclass* c, const char* attrname, const char* subname,
                                   symbol* type, long flags, const char* fmt, ...);
    long class_attr_addattr_parse(hostclass* c, const char* attrname, const char* subname,
                                  symbol* type, long flags, const char* text);
    // On an attribute: "setmethod" with p1 = gensym("get") or gensym("set") and p2 the
    // method; "getname" answers its name, "gettype" its type. On other objects: a private
    // method with the two pointers.
    void* object_method_imp(void* x, symbol* message, void* p1, void* p2);

    // Instances.
    void* object_alloc(hostclass* c);
    void object_free(void* x);
    void freeobject(void* x);
    void* newinstance(symbol* classname, long argc, atom* argv);
    void* typedmess(void* x, symbol* message, long argc, atom* argv);
    dictionary* object_dictionaryarg(long argc, atom* argv);
    long attr_dictionary_process(void* x, dictionary* d);
    long object_attr_setlong(void* x, symbol* name, atom_long value);
    long object_attr_setfloat(void* x, symbol* name, double value);
    long object_attr_setsym(void* x, symbol* name, symbol* value);
    long object_attr_setvalueof(void* x, symbol* name, long argc, atom* argv);
    // Allocates *argv; the caller frees it with sysmem_freeptr.
    long object_attr_getvalueof(void* x, symbol* name, long* argc, atom** argv);
    symbol* object_classname(void* x);

    // Outlets and inlets. Outlets are created right to left.
    void* outlet_new(void* x, const char* type);
    void* outlet_list(void* outlet, symbol* s, long argc, atom* argv);
    // A further inlet numbered id; a message through it stores id in *inletnumber first
    // (messages through the first inlet store 0).
    void* proxy_new(void* x, long id, long* inletnumber);

    // Notifications between objects.
    long object_attach_byptr(void* client, void* server);
    long object_attach_byptr_register(void* client, void* server, symbol* name_space);
    long object_detach_byptr(void* client, void* server);
    void object_notify(void* server, symbol* message, void* data);

    // Scheduling. Clocks fire on the scheduler thread; queue elements, deferred calls
    // and idle routines run on the main thread.
    hostclock* clock_new(void* owner, method fn);
    void clock_fdelay(hostclock* c, double ms);
    void clock_delay(hostclock* c, long ms);
    // Waits for a callback of c running on another thread; a re-arm by that callback
    // is cancelled, so c is not armed on return (freeobject does the same).
    void clock_unset(hostclock* c);
    queue_element* qelem_new(void* owner, method fn);
    void qelem_set(queue_element* q);
    void qelem_unset(queue_element* q);
    void qelem_free(queue_element* q);
    void defer_low(void* owner, method fn, symbol* s, long argc, atom* argv);
    void quittask_install(method fn, void* arg);
    void quittask_remove(method fn);
    // Runs fn(arg) on every turn of the main loop.
    void idle_routine_install(method fn, void* arg);
    void idle_routine_remove(method fn, void* arg);

    // Locks. A null region is the global one; regions are recursive.
    void critical_new(critical_region** x);
    void critical_enter(critical_region* x);
    // 0 when entered, non-zero when another thread holds the region.
    long critical_tryenter(critical_region* x);
    void critical_exit(critical_region* x);
    void critical_free(critical_region* x);
    long systhread_mutex_new(systhread_mutex* m, long flags);
    long systhread_mutex_lock(systhread_mutex m);
    long systhread_mutex_trylock(systhread_mutex m);
    long systhread_mutex_unlock(systhread_mutex m);
    long systhread_mutex_free(systhread_mutex m);

    // Console.
    void object_post(void* x, const char* fmt, ...);
    void object_error(void* x, const char* fmt, ...);

    // Memory.
    void* sysmem_newptr(long size);
    void* sysmem_newptrclear(long size);
    void* sysmem_resizeptr(void* p, long size);
    void sysmem_freeptr(void* p);

    // Linked lists of pointers; freeing a list never frees its items.
    linklist* linklist_new(void);
    long linklist_append(linklist* l, void* item);
    long linklist_getsize(linklist* l);
    void* linklist_getindex(linklist* l, long index);
    long linklist_objptr2index(linklist* l, void* item);
    long linklist_chuckindex(linklist* l, long index);
    long linklist_chuckobject(linklist* l, void* item);
    void linklist_clear(linklist* l);

    // Dictionaries of atoms by key.
    dictionary* dictionary_new(void);
    long dictionary_appendatoms(dictionary* d, symbol* key, long argc, atom* argv);
    long dictionary_appendlong(dictionary* d, symbol* key, atom_long value);
    long dictionary_appendsym(dictionary* d, symbol* key, symbol* value);
    long dictionary_hasentry(dictionary* d, symbol* key);
    // *argv points into the dictionary; it stays valid until the entry changes.
    long dictionary_getatoms(dictionary* d, symbol* key, long* argc, atom** argv);
    long dictionary_getlong(dictionary* d, symbol* key, atom_long* value);

    // UI boxes.
    void jbox_initclass(hostclass* c, long flags);
    long jbox_new(jbox* b, long flags, long argc, atom* argv);
    void jbox_ready(jbox* b);
    void jbox_free(jbox* b);
    // Makes the host call the box's paint method later, on the main thread.
    void jbox_redraw(jbox* b);
    long jbox_notify(jbox* b, symbol* s, symbol* msg, void* sender, void* data);
    long jbox_get_rect_for_view(object* box, object* patcherview, rect* r);
    long jbox_set_patching_rect(object* box, const rect* r);
    long jbox_set_presentation_rect(object* box, const rect* r);
    jgraphics* patcherview_get_jgraphics(object* patcherview);
    long patcherview_get_locked(object* patcherview);
    void jmouse_setcursor(object* patcherview, object* box, long cursortype);

    // Drawing. Pixels are 32-bit words 0xAARRGGBB, premultiplied by alpha.
    enum
    {
        JGRAPHICS_FORMAT_ARGB32 = 0
    };
    typedef void (*surface_free_fn)(unsigned char* data, void* arg);
    // Wraps the caller's pixels without copying: they must outlive the surface.
    jsurface* jgraphics_image_surface_create_for_data(unsigned char* data, long format, long width,
                                                      long height, long stride,
                                                      surface_free_fn freefn, void* freearg);
    unsigned char* jgraphics_image_surface_get_data(jsurface* s);
    long jgraphics_image_surface_get_width(jsurface* s);
    long jgraphics_image_surface_get_height(jsurface* s);
    void jgraphics_surface_destroy(jsurface* s);
    void jgraphics_image_surface_draw(jgraphics* g, jsurface* s, rect src, rect dst);
    void jgraphics_set_source_rgba(jgraphics* g, double r, double gr, double b, double a);
    void jgraphics_set_line_width(jgraphics* g, double width);
    void jgraphics_move_to(jgraphics* g, double x, double y);
    void jgraphics_line_to(jgraphics* g, double x, double y);
    void jgraphics_rectangle(jgraphics* g, double x, double y, double w, double h);
    void jgraphics_new_path(jgraphics* g);
    void jgraphics_fill(jgraphics* g);
    void jgraphics_stroke(jgraphics* g);
    void jgraphics_text_measure(jgraphics* g, const char* text, double* width, double* height);
    // Writes text with its baseline at the current point.
    void jgraphics_show_text(jgraphics* g, const char* text);
    // The default setter of "rgba" attributes: four numbers into four doubles.
    long jgraphics_attr_setrgba(void* x, void* attr, long argc, atom* argv);

    // Files. The host keeps a search path of folders, each named by a path id;
    // paths are this machine's own file-system paths. A buffer for a path or a
    // file name holds HOST_PATH_CHARS (HOST_FILENAME_CHARS) bytes: any path the
    // system takes (up to 4095 bytes) and its terminator.
    enum
    {
        HOST_PATH_CHARS = 4096,
        HOST_FILENAME_CHARS = 4096,
        // The answer of the functions below for a path longer than the system
        // takes, which no buffer here holds: not a missing file, not a cancel.
        HOST_PATH_TOO_LONG = 2
    };
    // Finds name in the search path: 0 and its folder in *path; HOST_PATH_TOO_LONG
    // when it is in none but the path of the name in some folder is too long to look
    // at; another non-zero value when absent.
    short locatefile_extended(char* name, short* path, fourcc* type, const fourcc* types,
                              short ntypes);
    // The path of name in the folder path (0: the default folder), as the file
    // functions open it: the whole path, or the name alone where the whole path is
    // longer than the system takes and the folder is the working folder, from which
    // the system finds the name. pathname holds HOST_PATH_CHARS bytes.
    // HOST_PATH_TOO_LONG for a path longer than the system takes; another non-zero
    // value for an unknown folder (or, with check, a name that names nothing).
    short path_topathname(short path, const char* name, char* pathname);
    short path_topotentialname(short path, const char* name, char* pathname, short check);
    short path_getdefault(void);
    char path_getseparator(const char* pathname);
    void open_promptset(const char* prompt);
    // 0 with the chosen file's name (HOST_FILENAME_CHARS bytes) and its folder;
    // HOST_PATH_TOO_LONG when the chosen path is longer than the system takes, the
    // name then holding its start, cut and followed by "..."; 1 when cancelled.
    short open_dialog(char* name, short* path, fourcc* type, const fourcc* types, short ntypes);
    short saveas_dialog(char* filename, short* path, short* binary);
}
