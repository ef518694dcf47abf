#include "box/box_framework.h"
#include "box/box_methods.h"

#include "box/box_juce.h"
#include "box/box_limits.h"
#include "box/box_symbols.h"
#include "box/gui_interfaces.h"
#include "box/view_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>

namespace
{
constexpr int OutputAtomStep = 64;
constexpr double ReboundDelay = 250.0;

// The class's default of patching_rect, which a box starts from.
constexpr rect DefaultRect{0.0, 0.0, 310.0, 128.0};
constexpr const char* DefaultRectText = "0. 0. 310. 128.";


std::thread::id mainThread;
std::once_flag juceOnce;

bool is_number(const atom& a)
{
    return a.type == ARG_LONG || a.type == ARG_FLOAT;
}

float load_display_update(vectorhistorySt* x)
{
    float v = 0.0f;
    __atomic_load(&x->displayupdate, &v, __ATOMIC_RELAXED);
    return v;
}

void store_display_update(vectorhistorySt* x, float v)
{
    __atomic_store(&x->displayupdate, &v, __ATOMIC_RELAXED);
}

// The input vector keeps its first values; new ones are 0.
void input_resize(VectorHistoryInput& in, long size)
{
    if (size < 0)
        size = 0;
    if (size > in.capacity)
    {
        const long bytes = size * static_cast<long>(sizeof(float));
        void* grown = in.values != nullptr ? sysmem_resizeptr(in.values, bytes) : sysmem_newptr(bytes);
        if (grown == nullptr)
            return;
        in.values = static_cast<float*>(grown);
        in.capacity = size;
    }
    for (long i = in.size; i < size; ++i)
        in.values[i] = 0.0f;
    in.size = size;
}

void input_free(VectorHistoryInput& in)
{
    if (in.values != nullptr)
        sysmem_freeptr(in.values);
    in.values = nullptr;
    in.size = 0;
    in.capacity = 0;
}

// Flags and change records stand alone: release stores publish what was
// written before them, without the full fence of a sequentially consistent
// store on every list.
void mark(vectorhistorySt* x)
{
    x->dirty.store(1, std::memory_order_release);
    x->geometryChanged.store(1, std::memory_order_release);
}

// The panel was laid out anew: its picture follows also while the polling is stopped,
// which holds back only new data.
void mark_laid_out(vectorhistorySt* x)
{
    mark(x);
    if (load_display_update(x) <= 0.0f)
        qelem_set(x->qelemRefresh);
}

// A change of the track behind the region scroll bar redraws the strip.
void region_check(vectorhistorySt* x, int trackIndex)
{
    if (x->panel != nullptr && trackIndex == x->panel->getRegionTrackIndex())
    {
        x->regionRefresh.store(1, std::memory_order_release);
        x->frameChanges.region = true;
    }
}

// Recorded for the box's listener, and told with the next frame.
void set_change_type(vectorhistorySt* x, int view, int type)
{
    if (view >= 0 && view < vectorhistory_num_editors(x))
    {
        x->trackChangeType[view].store(type, std::memory_order_release);
        x->frameChanges.types[view] = type;
    }
}

// Clocks (scheduler thread): flags and queue elements only.
void vectorhistory_polling(vectorhistorySt* x)
{
    qelem_set(x->qelemRefresh);
    const float delay = load_display_update(x);
    if (delay > 0.0f)
        clock_fdelay(x->pollingClock, static_cast<double>(delay));
}

// Stops listening to a track and drops the reference a view held.
void let_go_of_track(vectorhistorySt* x, VostTrackSt* track)
{
    if (track == nullptr)
        return;
    if (vostTrack_containsListener(track, x) != 0)
        vostTrack_removeListener(track, x);
    vostTrack_release(track);
}

// The full redraw after the last change of size: every view draws again from what it
// holds. Nothing is learned again: the data came before, and a value axis a gesture set
// since stays.
void reboundsClockCallback(vectorhistorySt* x)
{
    x->viewsAnew.store(1, std::memory_order_release);
    mark_laid_out(x);
}

// Queue elements (main thread).
void vectorhistory_repaint(vectorhistorySt* x)
{
    vectorhistory_update_offscreen(x);
    jbox_redraw(&x->box);
}

// A hold of the data lock hands over the whole frame a refresh asked for (its release
// makes it whole); the picture then shows it.
void vectorhistory_whole_frame(vectorhistorySt* x)
{
    {
        VectorHistoryDataLock lock(x);
    }
    mark(x);
    qelem_set(x->qelemRepaint);
}

void vectorhistory_repaint_after_mouse(vectorhistorySt* x)
{
    clock_unset(x->pollingClock);
    x->dirty.store(1);
    vectorhistory_refresh(x);
    const float delay = load_display_update(x);
    if (delay > 0.0f)
        clock_fdelay(x->pollingClock, static_cast<double>(delay));
}

void filtering_refresh_region_scrollbar(vectorhistorySt* x)
{
    x->regionRefresh.store(1);
}

void vectorhistory_reinit_editors_fun(vectorhistorySt* x)
{
    x->reinitPending.store(0);
    if (x->panel == nullptr)
        return;
    {
        // The list road may be replacing or writing these tracks meanwhile.
        VectorHistoryDataLock lock(x);
        vectorhistory_reinit_editors(x);
        vectorhistory_apply_view_texts(x);
        // Views given new tracks learn them wholly as they take them (every editor's
        // replaceObject ends in a full objectChanged), views made again read theirs when
        // made, and the containers were aligned and laid out anew: the next refresh has
        // only the changes still pending to learn.
        mark(x);
    }
    {
        const VectorHistoryFrameReads frame(x);
        x->panel->updateGuiConfig();
    }
    // Views made again start from the panel's defaults: what the box asks of them that a
    // new box does not is given to them again.
    vectorhistory_show_anew(x);
}

void vectorhistory_forceredraw_delayed(vectorhistorySt* x, symbol*, long, atom*)
{
    const VectorHistoryFrameReads frame(x);
    if (x->panel != nullptr)
        x->panel->forceRedraw();
    qelem_set(x->qelemRepaint);
}

void vectorhistory_clear_tracks_delayed(vectorhistorySt* x, symbol*, long, atom*)
{
    vectorhistory_clear_tracks(x);
}

void vectorhistory_track_renamed_delayed(vectorhistorySt* x, symbol*, long argc, atom* argv)
{
    const VectorHistoryFrameReads frame(x);
    if (x->panel != nullptr && argc > 0)
        x->panel->trackNameChanged(static_cast<int>(atom_getlong(argv)));
    x->dirty.store(1);
    qelem_set(x->qelemRefresh);
}

// The numbers each word of displaywindow reads; the rest are left out.
long displaywindow_values(const symbol* word)
{
    static const struct
    {
        const char* word;
        long values;
    } counts[] = {{"min", 2}, {"max", 1}, {"bounds", 2}, {"center", 2}, {"range", 1}, {"reset", 1}};
    for (const auto& c : counts)
        if (std::strcmp(c.word, word->name) == 0)
            return c.values;
    return -1;
}

// The word of displaywindow that names what its numbers are for, where it is one.
const char* displaywindow_word(const symbol* word)
{
    return displaywindow_values(word) >= 0 ? word->name : nullptr;
}

void vectorhistory_set_displaywindow_delayed(vectorhistorySt* x, symbol*, long argc, atom* argv)
{
    // The atoms as given, for the texts.
    const long given = argc;
    const atom* const atoms = argv;
    symbol* property = spectrum_s_bounds;
    const bool named = argc > 0 && box_is_word(argv[0]);
    if (named)
    {
        property = argv[0].value.s;
        ++argv;
        --argc;
    }
    const std::string invalid =
        std::string("invalid arguments for displaywindow property '") + property->name + "'";
    if (displaywindow_values(property) < 0)
    {
        box_refuse_message(x, std::string("undefined displaywindow property '") + property->name + "'",
                           "displaywindow", given, atoms, "no property of that name");
        return;
    }
    double values[16];
    long count = 0;
    for (long i = 0; i < argc && count < 16; ++i)
    {
        double v = 0.0;
        const std::string why = box_not_a_number(argv[i], &v);
        if (!why.empty())
        {
            box_refuse_message(x, invalid, "displaywindow", given, atoms,
                               box_atoms_text(1, argv + i) + ": " + why, property->name);
            return;
        }
        values[count++] = v;
    }
    // Numbers past those the word reads are left out (and said so below).
    const long wanted = displaywindow_values(property);
    WindowAsk ask;
    const int code =
        WindowAsk::read(property->name, static_cast<int>(std::min(count, wanted)), values, &ask);
    if (code <= 0)
    {
        if (code < 0)
            box_refuse_message(x, invalid, "displaywindow", given, atoms, "no number given",
                               property->name);
        else
            box_refuse_message(x,
                               std::string("undefined displaywindow property '") + property->name + "'",
                               "displaywindow", given, atoms, "no property of that name");
        return;
    }
    if (argc > wanted)
        box_message_left_out(x, invalid, "displaywindow", given, atoms, (named ? 1 : 0) + wanted,
                             argc, wanted, property->name);
    if (x->panel != nullptr)
    {
        const VectorHistoryFrameReads frame(x);
        x->panel->askWindow(ask);
    }
    qelem_set(x->qelemRepaint);
}

void vectorhistory_set_domainruler_property_delayed(vectorhistorySt* x, symbol* property,
                                                    long argc, atom* argv)
{
    // The atoms as given, the word first, for the texts.
    std::vector<atom> atoms(static_cast<std::size_t>(argc) + 1);
    atom_setsym(atoms.data(), property);
    std::copy(argv, argv + argc, atoms.begin() + 1);
    const long given = argc + 1;
    if (property != spectrum_s_visible)
    {
        box_refuse_message(x, std::string("undefined domainruler property '") + property->name + "'",
                           "domainruler", given, atoms.data(), "no property of that name");
        return;
    }
    const std::string invalid =
        std::string("invalid arguments for domainruler property '") + property->name + "'";
    double v = 0.0;
    const std::string why = argc < 1 ? std::string("no value given") : box_not_a_number(argv[0], &v);
    if (!why.empty())
    {
        box_refuse_message(x, invalid, "domainruler", given, atoms.data(),
                           argc < 1 ? why : box_atoms_text(1, argv) + ": " + why, "visible");
        return;
    }
    if (argc > 1)
        box_message_left_out(x, invalid, "domainruler", given, atoms.data(), 2, argc, 1, "visible");
    const auto visible = static_cast<atom_long>(std::trunc(std::clamp(v, -9e15, 9e15)));
    vectorhistory_ask(x, [visible](SpectrumDisplay& d) { d.domainRuler = visible; });
    qelem_set(x->qelemRepaint);
}

SpectrumColour stored_colour(const double* field)
{
    SpectrumColour c;
    c.red = field[0];
    c.green = field[1];
    c.blue = field[2];
    c.alpha = field[3];
    return c;
}

// The value as it stands, shown (main thread), the views given the rows in `given`. Inside
// a refresh the panel reads the frame the refresh copied; elsewhere the frame's copies are
// brought up to date first.
void show_now(vectorhistorySt* x, const SpectrumDisplay::Rows& given, bool inFrame)
{
    SpectrumDisplay asked;
    {
        const VectorHistoryDisplayLock lock(x);
        asked = x->display;
    }
    if (inFrame)
    {
        x->panel->show(asked, given);
        return;
    }
    const VectorHistoryFrameReads frame(x);
    x->panel->show(asked, given);
}

// The rows to give travel with the deferred call, one bit each.
void show_deferred(vectorhistorySt* x, symbol*, long argc, atom* argv)
{
    if (x->panel == nullptr || argc < 1)
        return;
    show_now(x, SpectrumDisplay::Rows(static_cast<unsigned long long>(atom_getlong(argv))), false);
}

// Attribute setters. Each takes the host's atoms for one attribute.
long set_framerate(vectorhistorySt* x, void*, long argc, atom* argv)
{
    double rate = 0.0;
    std::string given;
    if (!box_one_number(x, "framerate", argc, argv, &rate, nullptr, &given))
        return 0;
    // Beyond its limits the views' frame periods and the analysis leave what
    // they can map.
    if (!vectorhistory_within_limit(x, "framerate", rate, given))
        return 0;
    if (rate == x->display.frameRate)
        return 0;
    // Measured without the data lock, so that lists go on meanwhile.
    if (!x->data->admitsFrameRate(rate))
        return 0;
    {
        VectorHistoryDataLock lock(x);
        x->data->setFrameRate(rate);
    }
    x->frameperiod = 1000.0 / rate;
    // The panel measures the band axis anew and shows it whole.
    vectorhistory_ask(x, [rate](SpectrumDisplay& d) { d.frameRate = rate; });
    qelem_set(x->qelemRepaint);
    return 0;
}

long set_vectorsize(vectorhistorySt* x, void*, long argc, atom* argv)
{
    double v = 0.0;
    if (!box_one_number(x, "vectorsize", argc, argv, &v))
        return 0;
    const BoxLimit& limit = *box_limit("vectorsize");
    const auto n = static_cast<atom_long>(std::trunc(std::clamp(v, limit.lowest, limit.highest)));
    if (n == x->vectorsize)
        return 0;
    x->vectorsize = n;
    VectorHistoryDataLock lock(x);
    x->data->setVectorSize(static_cast<unsigned>(n));
    return 0;
}

long set_displayupdate(vectorhistorySt* x, void*, long argc, atom* argv)
{
    double v = 0.0;
    if (!box_one_number(x, "displayupdate", argc, argv, &v))
        return 0;
    const BoxLimit& limit = *box_limit("displayupdate");
    float delay = static_cast<float>(std::clamp(v, -limit.highest, limit.highest));
    if (delay == load_display_update(x))
        return 0;
    if (delay != 0.0f)
    {
        delay = std::max(delay, static_cast<float>(limit.lowest));
        store_display_update(x, delay);
        clock_fdelay(x->pollingClock, static_cast<double>(delay));
    }
    else
    {
        store_display_update(x, 0.0f);
        clock_unset(x->pollingClock);
    }
    return 0;
}

// The colour rule: three numbers (integers 0 ... 255 or floats 0 ... 1) and an
// optional alpha, or a word.
bool read_colour(vectorhistorySt* x, const char* name, long argc, atom* argv, bool background,
                 SpectrumColour* out)
{
    const std::string takes = box_takes(x, *box_limit(name));
    if (argc <= 0)
    {
        box_refuse(x, name, "", "no value given", takes);
        return false;
    }
    if (argc == 1 && box_is_word(argv[0]))
    {
        symbol* word = argv[0].value.s;
        if (word == spectrum_s_default)
        {
            if (x->panel != nullptr)
                *out = background ? x->panel->getDefaultBackgroundColor()
                                  : x->panel->getDefaultVectorColor();
            else
                *out = stored_colour(background ? spectrum_display_defaults().background
                                                 : spectrum_display_defaults().vector);
            return true;
        }
        if (morvane_colour_for_name(word->name, out))
            return true;
        box_refuse(x, name, box_atoms_text(argc, argv), "no colour of that name", takes);
        return false;
    }
    // Numbers as the box reads them: a whole number past the host's integers among them.
    double given[4] = {0.0, 0.0, 0.0, 1.0};
    bool numbers = argc >= 3 && argc <= 4;
    for (long i = 0; numbers && i < argc; ++i)
        numbers = box_not_a_number(argv[i], given + i).empty();
    if (!numbers)
    {
        box_refuse(x, name, box_atoms_text(argc, argv), "not a colour", takes);
        return false;
    }
    // Integers 0 ... 255 where the first is a whole number as written (no point).
    const bool integers = argv[0].type == ARG_LONG || argv[0].type == ARG_SYM;
    double c[3];
    for (int i = 0; i < 3; ++i)
    {
        if (integers)
            c[i] = std::trunc(std::max(-1e9, std::min(given[i], 1e9))) / 255.0;
        else
            c[i] = given[i];
    }
    out->red = c[0];
    out->green = c[1];
    out->blue = c[2];
    out->alpha = given[3];
    return true;
}

long set_colour(vectorhistorySt* x, const char* name, double (SpectrumDisplay::*field)[4],
                bool background, long argc, atom* argv)
{
    SpectrumColour c;
    if (!read_colour(x, name, argc, argv, background, &c))
        return 0;
    vectorhistory_ask(x,
                      [&c, field](SpectrumDisplay& d)
                      {
                          double* stored = d.*field;
                          stored[0] = c.red;
                          stored[1] = c.green;
                          stored[2] = c.blue;
                          stored[3] = c.alpha;
                      });
    qelem_set(x->qelemRepaint);
    return 0;
}

long set_bgcolor(vectorhistorySt* x, void*, long argc, atom* argv)
{
    return set_colour(x, "bgcolor", &SpectrumDisplay::background, true, argc, argv);
}

long set_vectorcolor(vectorhistorySt* x, void*, long argc, atom* argv)
{
    return set_colour(x, "vectorcolor", &SpectrumDisplay::vector, false, argc, argv);
}

// One of the words a word attribute takes.
long set_word(vectorhistorySt* x, const char* name, symbol* SpectrumDisplay::*field, long argc,
              atom* argv)
{
    symbol* word = nullptr;
    if (!box_one_word(x, name, argc, argv, &word) || !box_known_word(x, name, word))
        return 0;
    vectorhistory_ask(x, [word, field](SpectrumDisplay& d) { d.*field = word; });
    qelem_set(x->qelemRepaint);
    return 0;
}

long set_shape(vectorhistorySt* x, void*, long argc, atom* argv)
{
    return set_word(x, "shape", &SpectrumDisplay::shape, argc, argv);
}

long set_historymode(vectorhistorySt* x, void*, long argc, atom* argv)
{
    return set_word(x, "historymode", &SpectrumDisplay::historyMode, argc, argv);
}

// A number truncated to an integer, NaN and infinity refused; `given` keeps it
// as it came, for a refusal to name.
bool one_integer(vectorhistorySt* x, const char* name, long argc, atom* argv, atom_long* value,
                 std::string* given)
{
    double v = 0.0;
    if (!box_one_number(x, name, argc, argv, &v, nullptr, given))
        return false;
    *value = static_cast<atom_long>(std::trunc(std::max(-9e15, std::min(v, 9e15))));
    return true;
}

long set_historysize(vectorhistorySt* x, void*, long argc, atom* argv)
{
    atom_long n = 0;
    std::string given;
    if (!one_integer(x, "historysize", argc, argv, &n, &given))
        return 0;
    if (!vectorhistory_within_limit(x, "historysize", static_cast<double>(n), given))
        return 0;
    if (n == x->historysize)
        return 0;
    x->historysize = n;
    if (auto* model = dynamic_cast<SpectrumData*>(x->data))
    {
        VectorHistoryDataLock lock(x);
        model->setHistoryTrackMaxSize(static_cast<int>(n));
    }
    qelem_set(x->qelemRepaint);
    return 0;
}

// An integer part of what the box asks, named and laid out as its row says.
template <atom_long SpectrumDisplay::*Field>
long set_part(vectorhistorySt* x, void*, long argc, atom* argv)
{
    const char* name = SpectrumDisplay::nameOf(Field);
    atom_long n = 0;
    std::string given;
    if (!one_integer(x, name, argc, argv, &n, &given) ||
        !vectorhistory_within_limit(x, name, static_cast<double>(n), given))
        return 0;
    const bool changed = vectorhistory_ask(x, [n](SpectrumDisplay& d) { d.*Field = n; });
    const bool laidOut = SpectrumDisplay::movesLayout(Field);
    if (laidOut && changed)
        mark_laid_out(x);
    else if (!laidOut)
        qelem_set(x->qelemRepaint);
    return 0;
}

long set_editorpercsize(vectorhistorySt* x, void*, long argc, atom* argv)
{
    double v = 0.0;
    std::string given;
    if (!box_one_number(x, "editorPercSize", argc, argv, &v, nullptr, &given) ||
        !vectorhistory_within_limit(x, "editorPercSize", v, given))
        return 0;
    const float split = static_cast<float>(std::max(-1e30, v));
    vectorhistory_ask(x, [split](SpectrumDisplay& d) { d.split = split; });
    qelem_set(x->qelemRepaint);
    return 0;
}

long set_toolbar_visible(vectorhistorySt* x, void*, long argc, atom* argv)
{
    double v = 0.0;
    symbol* w = nullptr;
    if (!box_number_or_word(x, "toolbar_visible", argc, argv, &v, &w))
        return 0;
    const atom_long n = w == nullptr ? static_cast<atom_long>(std::trunc(std::clamp<double>(v, INT32_MIN, INT32_MAX)))
                        : w == spectrum_s_invisible ? 0
                        : w == spectrum_s_visible   ? 1
                                                    : 2;
    vectorhistory_ask(x, [n](SpectrumDisplay& d) { d.viewToolbars = n; });
    qelem_set(x->qelemRepaint);
    return 0;
}

// A rectangle of the patcher: exactly four numbers, its place and size.
bool rect_of(long argc, const atom* argv, rect* r)
{
    if (argc != 4 || argv == nullptr)
        return false;
    double four[4];
    for (long i = 0; i < 4; ++i)
        if (!box_not_a_number(argv[i], four + i).empty())
            return false;
    *r = rect{four[0], four[1], four[2], four[3]};
    return true;
}

// The host's rectangles, as the host sets them; any other form is refused.
long set_rect(vectorhistorySt* x, const char* name, rect* field, long argc, atom* argv)
{
    double four[4];
    if (!box_four_numbers(x, name, argc, argv, four))
        return 1;
    *field = rect{four[0], four[1], four[2], four[3]};
    // The sides as sent, for a refusal of their size to name them so.
    if (field == &x->box.patching_rect)
        std::copy(argv + 2, argv + 4, x->rectSidesGiven);
    return 0;
}

long set_patching_rect(vectorhistorySt* x, void*, long argc, atom* argv)
{
    return set_rect(x, "patching_rect", &x->box.patching_rect, argc, argv);
}

long set_presentation_rect(vectorhistorySt* x, void*, long argc, atom* argv)
{
    return set_rect(x, "presentation_rect", &x->box.presentation_rect, argc, argv);
}

// The box back at the rectangle it kept, which it does not take as a new one.
void set_back_rect(vectorhistorySt* x)
{
    x->rectGuard.store(1);
    jbox_set_patching_rect(reinterpret_cast<object*>(x), &x->keptRect);
    x->rectGuard.store(0);
}

void add_subattribute(hostclass* c, const char* attr, const char* sub, const char* text)
{
    class_attr_addattr_parse(c, attr, sub, gensym("symbol"), 0, text);
}

struct AttrSpec
{
    const char* name;
    const char* type;
    long size;
    long offset;
    method setter;
    const char* label;
    const char* style;
    const char* enumvals;
    const char* order;
    bool save;
    bool paint;
    bool invisible;
};

void add_attribute(hostclass* c, const AttrSpec& a)
{
    void* attr = a.size > 1 ? attr_offset_array_new(a.name, gensym(a.type), a.size, 0, nullptr,
                                                    a.setter, 0, a.offset)
                            : attr_offset_new(a.name, gensym(a.type), 0, nullptr, a.setter, a.offset);
    class_addattr(c, attr);
    if (a.label != nullptr)
        class_attr_addattr_format(c, a.name, "label", gensym("symbol"), 0, "s", gensym_tr(a.label));
    if (a.style != nullptr)
        add_subattribute(c, a.name, "style", a.style);
    if (a.enumvals != nullptr)
        class_attr_addattr_format(c, a.name, "enumvals", gensym("symbol"), 0, "s", gensym(a.enumvals));
    if (a.order != nullptr)
        add_subattribute(c, a.name, "order", a.order);
    if (a.save)
        add_subattribute(c, a.name, "save", "1");
    if (a.paint)
        add_subattribute(c, a.name, "paint", "1");
    if (a.invisible)
        add_subattribute(c, a.name, "invisible", "1");
}

} // namespace

long vectorhistory_register_attribute(hostclass* c, const char* name, const char* type, long offset,
                                      method setter, const char* label, const char* style,
                                      const char* enumvals, const char* order, bool invisible)
{
    add_attribute(c, AttrSpec{name, type, 1, offset, setter, label, style, enumvals, order, true,
                              true, invisible});
    return 0;
}

bool vectorhistory_on_main_thread()
{
    return mainThread == std::thread::id() || std::this_thread::get_id() == mainThread;
}

void vectorhistory_no_values(void* x, const char* message, long argc, atom* argv)
{
    if (argc > 0)
        box_message_left_out(x, std::string("invalid arguments for ") + message, message, argc, argv,
                             0, argc, 0);
}

bool vectorhistory_within_limit(vectorhistorySt* x, const char* name, double value,
                                const std::string& given)
{
    const BoxLimit* limit = box_limit(name);
    if (limit == nullptr || limit->past != BoxPast::Refused ||
        (value >= limit->lowest && value <= limit->highest))
        return true;
    box_refuse_out_of_range(x, *limit, given);
    return false;
}

void vectorhistory_show(vectorhistorySt* x, const SpectrumDisplay::Rows& given)
{
    if (x->panel == nullptr)
        return;
    // Off the main thread the panel's toolkit must not be touched.
    if (vectorhistory_on_main_thread())
    {
        show_now(x, given, false);
        return;
    }
    static_assert(FieldRows::maxRows <= 64, "the rows fit one atom");
    atom rows;
    atom_setlong(&rows, static_cast<atom_long>(given.to_ullong()));
    defer_low(x, as_method(show_deferred), nullptr, 1, &rows);
}

void vectorhistory_show_anew(vectorhistorySt* x)
{
    SpectrumDisplay asked;
    {
        const VectorHistoryDisplayLock lock(x);
        asked = x->display;
    }
    vectorhistory_show(x, SpectrumDisplay::difference(spectrum_display_defaults(), asked));
}

void vectorhistory_class_init(hostclass* c)
{
    if (c == nullptr)
        return;
    if (mainThread == std::thread::id())
        mainThread = std::this_thread::get_id();
    spectrum_init_symbols();
    spectrum_install_interfaces();
    std::call_once(juceOnce,
                   []
                   {
                       morvane_juce_setup();
                       quittask_install(as_method(vectorhistory_quit), nullptr);
                   });

    class_addmethod(c, as_method(vectorhistory_stdargs), "stdargs", ARG_CANT, 0);
    vectorhistory_mouse_class_init(c);
    class_addmethod(c, as_method(vectorhistory_forceredraw), "forceredraw", ARG_GIMME, 0);
    class_addmethod(c, as_method(vectorhistory_displaywindow), "displaywindow", ARG_GIMME, 0);
    // The host's rectangles, over the same fields: a rectangle of other than four numbers
    // is refused.
    class_addattr(c, attr_offset_array_new("patching_rect", gensym("float64"), 4, 0, nullptr,
                                           as_method(set_patching_rect), 0,
                                           static_cast<long>(offsetof(vectorhistorySt, box) +
                                                             offsetof(jbox, patching_rect))));
    class_addattr(c, attr_offset_array_new("presentation_rect", gensym("float64"), 4, 0, nullptr,
                                           as_method(set_presentation_rect), 0,
                                           static_cast<long>(offsetof(vectorhistorySt, box) +
                                                             offsetof(jbox, presentation_rect))));
    class_attr_addattr_parse(c, "patching_rect", "default", gensym("float64"), 0, DefaultRectText);

    // The attributes lie over the fields of what the box asks its panel to show.
    auto shown = [](std::size_t field)
    { return static_cast<long>(offsetof(vectorhistorySt, display) + field); };
    const AttrSpec attrs[] = {
        {"framerate", "float64", 1, shown(offsetof(SpectrumDisplay, frameRate)),
         as_method(set_framerate), "Input Stream Frame Rate", nullptr, nullptr, "100", true, false,
         false},
        {"vectorsize", "long", 1, static_cast<long>(offsetof(vectorhistorySt, vectorsize)),
         as_method(set_vectorsize), "Vector Size", nullptr, nullptr, "101", true, true, false},
        {"displayupdate", "float32", 1, static_cast<long>(offsetof(vectorhistorySt, displayupdate)),
         as_method(set_displayupdate), "Editor Refresh Delay", nullptr, nullptr, "102", true, true,
         false},
        {"bgcolor", "float64", 4, shown(offsetof(SpectrumDisplay, background)),
         as_method(set_bgcolor), "Background Color", "rgba", nullptr, "107", true, true, false},
        {"vectorcolor", "float64", 4, shown(offsetof(SpectrumDisplay, vector)),
         as_method(set_vectorcolor), "Vector Foreground Color", "rgba", nullptr, "103", true, true,
         false},
        {"shape", "symbol", 1, shown(offsetof(SpectrumDisplay, shape)), as_method(set_shape),
         "Vector Display Shape", "enum", "lines points envelope", "104", true, true, false},
        {"historymode", "symbol", 1, shown(offsetof(SpectrumDisplay, historyMode)),
         as_method(set_historymode), "History Colors Mode", "enum", "colors grayscale", "105", true,
         true, false},
        {"historysize", "long", 1, static_cast<long>(offsetof(vectorhistorySt, historysize)),
         as_method(set_historysize), "History Size", nullptr, nullptr, "106", true, true, false},
        {"autobounds", "long", 1, shown(offsetof(SpectrumDisplay, autobounds)),
         as_method(set_part<&SpectrumDisplay::autobounds>), "Fit Display Bounds To Content",
         "enumindex", "off minmax reminmax meanstddev", "107", true, true, false},
        {"historyvisible", "long", 1, shown(offsetof(SpectrumDisplay, historyVisible)),
         as_method(set_part<&SpectrumDisplay::historyVisible>), "History Visible", "onoff", nullptr,
         "108", true, true, false},
        {"editorPercSize", "float32", 1, shown(offsetof(SpectrumDisplay, split)),
         as_method(set_editorpercsize), nullptr, nullptr, nullptr, nullptr, true, true, true},
        {"toolbar", "long", 1, shown(offsetof(SpectrumDisplay, toolbar)),
         as_method(set_part<&SpectrumDisplay::toolbar>), "Toolbar Visible", "onoff", nullptr, "124",
         true, true, false},
        {"scrollbar", "long", 1, shown(offsetof(SpectrumDisplay, strip)),
         as_method(set_part<&SpectrumDisplay::strip>), "Scrollbar Visible", "onoff", nullptr, "125",
         true, true, false},
    };
    for (const AttrSpec& a : attrs)
        add_attribute(c, a);
    class_addmethod(c, as_method(vectorhistory_domainruler), "domainruler", ARG_GIMME, 0);
    const AttrSpec hidden[] = {
        {"tabs_visible", "long", 1, shown(offsetof(SpectrumDisplay, tabs)),
         as_method(set_part<&SpectrumDisplay::tabs>), "Tabs Visible", "onoff", nullptr, nullptr,
         false, true, true},
        {"toolbar_visible", "long", 1, shown(offsetof(SpectrumDisplay, viewToolbars)),
         as_method(set_toolbar_visible), "Toolbar Visible", "enumindex",
         "invisible visible retractable", nullptr, false, true, true},
        {"domainruler_visible", "long", 1, shown(offsetof(SpectrumDisplay, domainRuler)),
         as_method(set_part<&SpectrumDisplay::domainRuler>), "Ruler Visible", "onoff", nullptr,
         nullptr, false, true, true},
        {"rangeruler_visible", "long", 1, shown(offsetof(SpectrumDisplay, rangeRuler)),
         as_method(set_part<&SpectrumDisplay::rangeRuler>), "Range Ruler Visible", "onoff", nullptr,
         nullptr, false, true, true},
    };
    for (const AttrSpec& a : hidden)
        add_attribute(c, a);
    class_addmethod(c, as_method(vectorhistory_clear), "clear", ARG_GIMME, 0);
}

void vectorhistory_quit(void*)
{
    morvane_juce_quit();
}

void vectorhistory_init(vectorhistorySt* x, symbol* name, dictionary* d, SpectrumPanel* panel,
                        SpectrumGUIListener* guiListener, SpectrumDataOwner* data,
                        SpectrumDataListener* dataListener, VostTrackListenerCallback callback)
{
    if (x == nullptr)
        return;
    spectrum_init_symbols();
    x->name = name;
    critical_new(&x->datalock);
    input_resize(x->input, 0);
    x->trackCallback = callback != nullptr ? callback : vectorhistory_track_callback;

    x->dataListener = dataListener != nullptr ? dataListener : new VectorHistoryDataListener(x);
    x->data = data != nullptr ? data : new SpectrumData(x->dataListener);
    x->guiListener = guiListener != nullptr ? guiListener : new VectorHistoryGuiListener(x);
    x->panel = panel;

    // A new box's, before anything shows it.
    x->display = spectrum_display_defaults();
    critical_new(&x->displaylock);

    x->outlets[VECTORHISTORY_OUTLET_VECTOR] = outlet_new(x, "list");
    x->inletnum = 0;
    x->proxy = proxy_new(x, 1, &x->inletnum);
    x->outputAtoms = static_cast<atom*>(sysmem_newptrclear(OutputAtomStep * static_cast<long>(sizeof(atom))));
    x->outputAtomCount = x->outputAtoms != nullptr ? OutputAtomStep : 0;
    x->views = linklist_new();
    x->attachedToItself = 0;

    x->vectorsize = 1;
    x->frameperiod = 1000.0 / 44100.0;
    x->historysize = 128;
    x->minWidth = 20;
    x->minHeight = 20;
    x->rectGuard.store(0);
    x->keptRect = DefaultRect;

    x->reboundClock = clock_new(x, as_method(reboundsClockCallback));
    x->surface = nullptr;
    x->image = nullptr;
    critical_new(&x->imagelock);
    x->trackCount = 0;
    x->pollingClock = clock_new(x, as_method(vectorhistory_polling));
    store_display_update(x, 120.0f);

    x->dirty.store(0);
    x->geometryChanged.store(0);
    x->regionRefresh.store(0);
    x->viewsAnew.store(0);
    x->reinitPending.store(0);
    for (int i = 0; i < VECTORHISTORY_MAX_TRACKS; ++i)
        vectorhistory_reset_track_change(x, i);

    x->qelemRepaint = qelem_new(x, as_method(vectorhistory_repaint));
    x->qelemMouseRepaint = qelem_new(x, as_method(vectorhistory_repaint_after_mouse));
    x->qelemRefresh = qelem_new(x, as_method(vectorhistory_refresh));
    x->qelemRegionRefresh = qelem_new(x, as_method(filtering_refresh_region_scrollbar));
    x->qelemReinit = qelem_new(x, as_method(vectorhistory_reinit_editors_fun));
    x->qelemWholeFrame = qelem_new(x, as_method(vectorhistory_whole_frame));
    // A part the host had no memory for leaves the box unmade.
    const void* const parts[] = {x->datalock,     x->displaylock,      x->imagelock,
                                 x->outlets[VECTORHISTORY_OUTLET_VECTOR], x->proxy,
                                 x->views,        x->reboundClock,     x->pollingClock,
                                 x->qelemRepaint, x->qelemMouseRepaint, x->qelemRefresh,
                                 x->qelemRegionRefresh, x->qelemReinit, x->qelemWholeFrame};
    for (const void* part : parts)
        if (part == nullptr)
            throw std::bad_alloc();

    vostContainer_addListener(x->data->getVostContainer(), x, vectorhistory_container_callback);
    vectorhistory_reinit_editors_fun(x);

    // Set before the saved attributes, which may change them.
    x->reboundPending = 0;
    x->learning = 0;
    x->resizerHovered = 0;
    x->regionHovered = 0;

    vectorhistory_process_saved(x, d);
    // From here on the box hears of every rectangle the host is given, before
    // the host paints at its size.
    vectorhistory_attachto_itself(x);

    mark(x);
    vectorhistory_place_panel(x);
    // Each saved attribute gave the views what it changed.
    vectorhistory_show(x, SpectrumDisplay::Rows());
}

void vectorhistory_process_saved(vectorhistorySt* x, dictionary* d)
{
    if (d == nullptr)
        return;
    long n = 0;
    atom* saved = nullptr;
    rect given{};
    const bool has = dictionary_getatoms(d, gensym("patching_rect"), &n, &saved) == 0;
    const bool formed = has && rect_of(n, saved, &given);
    // A saved rectangle refused for its form leaves the box as made without
    // one, not as the host read the numbers it had.
    if (has && !formed)
        set_back_rect(x);
    attr_dictionary_process(x, d);
    // A class that processes the dictionary again (its own attributes) finds
    // the rectangle kept there, not the one refused (which the box, attached
    // to itself, may have set back already).
    const bool setBack = formed && (given.width != x->box.patching_rect.width ||
                                    given.height != x->box.patching_rect.height);
    if (!vectorhistory_keep_rect(x) || setBack)
    {
        atom kept[4];
        atom_setfloat(kept, x->keptRect.x);
        atom_setfloat(kept + 1, x->keptRect.y);
        atom_setfloat(kept + 2, x->keptRect.width);
        atom_setfloat(kept + 3, x->keptRect.height);
        dictionary_appendatoms(d, gensym("patching_rect"), 4, kept);
    }
}

void vectorhistory_delete(vectorhistorySt* x)
{
    // The clocks first: freeing one waits for its callback, which takes no lock.
    for (hostclock** c : {&x->pollingClock, &x->reboundClock})
    {
        if (*c != nullptr)
            freeobject(*c);
        *c = nullptr;
    }
    {
        // A list the scheduler delivered before the free may still be on its
        // way through the filterbanks, the tracks, their listeners and the
        // outlets: all of it goes once that list is through.
        VectorHistoryDataLock lock(x);
        for (queue_element* q : {x->qelemMouseRepaint, x->qelemRepaint, x->qelemRefresh,
                                 x->qelemRegionRefresh, x->qelemReinit, x->qelemWholeFrame})
            if (q != nullptr)
                qelem_unset(q);
        for (queue_element** q : {&x->qelemMouseRepaint, &x->qelemRepaint, &x->qelemRefresh,
                                  &x->qelemRegionRefresh, &x->qelemReinit,
                                  &x->qelemWholeFrame})
        {
            if (*q != nullptr)
                qelem_free(*q);
            *q = nullptr;
        }

        if (x->views != nullptr)
        {
            for (long i = linklist_getsize(x->views) - 1; i >= 0; --i)
                object_detach_byptr(x, linklist_getindex(x->views, i));
        }

        if (x->data != nullptr)
        {
            VostContainerSt* container = x->data->getVostContainer();
            for (int t = 0; container != nullptr && t < container->numTracks; ++t)
            {
                VostTrackSt* track = vostContainer_getTrackByIndex(container, 0, t);
                if (track != nullptr && vostTrack_containsListener(track, x) != 0)
                    vostTrack_removeListener(track, x);
            }
        }

        if (x->surface != nullptr)
            jgraphics_surface_destroy(x->surface);
        x->surface = nullptr;
        if (x->views != nullptr)
            object_free(x->views);
        x->views = nullptr;
        if (x->imagelock != nullptr)
            critical_free(x->imagelock);
        x->imagelock = nullptr;
        if (x->displaylock != nullptr)
            critical_free(x->displaylock);
        x->displaylock = nullptr;

        if (x->data != nullptr)
            vostContainer_removeListener(x->data->getVostContainer(), x);

        delete x->dataListener;
        x->dataListener = nullptr;
        delete x->data;
        x->data = nullptr;
        delete x->guiListener;
        x->guiListener = nullptr;
        delete x->panel;
        x->panel = nullptr;

        if (x->outputAtoms != nullptr)
            sysmem_freeptr(x->outputAtoms);
        x->outputAtoms = nullptr;
        x->outputAtomCount = 0;
        input_free(x->input);
    }
    if (x->datalock != nullptr)
        critical_free(x->datalock);
    x->datalock = nullptr;
}

void vectorhistory_assureOutputListSize(vectorhistorySt* x, int count)
{
    if (count <= x->outputAtomCount)
        return;
    const int missing = count - x->outputAtomCount;
    const int capacity = x->outputAtomCount + (missing + OutputAtomStep - 1) / OutputAtomStep * OutputAtomStep;
    const long bytes = static_cast<long>(capacity) * static_cast<long>(sizeof(atom));
    void* grown = x->outputAtoms != nullptr ? sysmem_resizeptr(x->outputAtoms, bytes) : sysmem_newptr(bytes);
    if (grown == nullptr)
        return;
    x->outputAtoms = static_cast<atom*>(grown);
    x->outputAtomCount = capacity;
}

void vectorhistory_set_outputData(vectorhistorySt* x, float* values, int count, int id)
{
    vectorhistory_assureOutputListSize(x, count);
    if (id != SpectrumDataOwner::VectorOutlet || count > x->outputAtomCount)
        return;
    // Filled in place: a call into the host for each value would cost more
    // than the value.
    for (int i = 0; i < count; ++i)
    {
        x->outputAtoms[i].type = ARG_FLOAT;
        x->outputAtoms[i].value.f = static_cast<double>(values[i]);
    }
}

void vectorhistory_outputData(vectorhistorySt* x, float* values, int count, int id)
{
    vectorhistory_set_outputData(x, values, count, id);
    if (id != SpectrumDataOwner::VectorOutlet || count > x->outputAtomCount)
        return;
    outlet_list(x->outlets[VECTORHISTORY_OUTLET_VECTOR], spectrum_s_list, count, x->outputAtoms);
}

void vectorhistory_clearInputVector(vectorhistorySt* x)
{
    VectorHistoryDataLock lock(x);
    for (long i = 0; i < x->input.size; ++i)
        x->input.values[i] = 0.0f;
}

void vectorhistory_reallocInputVector(vectorhistorySt* x, unsigned size)
{
    VectorHistoryDataLock lock(x);
    input_resize(x->input, static_cast<long>(size));
}

void VectorHistoryDataListener::sendData(float* values, int count, SpectrumDataOwner::DataOutletIds id)
{
    vectorhistory_outputData(box, values, count, id);
}

void VectorHistoryDataListener::setOutputData(float* values, int count,
                                              SpectrumDataOwner::DataOutletIds id)
{
    vectorhistory_outputData(box, values, count, id);
}

void VectorHistoryDataListener::clearInputVector()
{
    vectorhistory_clearInputVector(box);
}

void VectorHistoryDataListener::reallocInputVector(unsigned size)
{
    vectorhistory_reallocInputVector(box, size);
}

void (*vectorhistory_taking_frame)(vectorhistorySt* box) = nullptr;

namespace
{
// A mark of each thread, to tell which one holds the data lock.
thread_local const char threadMark = 0;

// What the writes of a hold of the data lock left, handed to the panel as its next frame
// (data lock held). The refresh is marked after the frame is there: one that cleared the
// mark before finds it, one that comes after takes it.
void hand_over(vectorhistorySt* x)
{
    const FrameChanges told = x->frameChanges;
    x->frameChanges.clear();
    if (x->panel == nullptr)
        return;
    x->panel->publishFrame(told);
    if (told.any())
        mark(x);
}

void taking_frame(void* box)
{
    if (vectorhistory_taking_frame != nullptr)
        vectorhistory_taking_frame(static_cast<vectorhistorySt*>(box));
}

// Takes the newest frame, the writes logged since and their changes (main thread): the
// marks are added to `marks`.
void take_frame(vectorhistorySt* x, FrameChanges* marks)
{
    x->panel->takeFrame();
    // Writes the frame could not take (a copy the system gave no memory for) ask for a
    // whole frame: the main loop's next turn hands it over, whether or not a list comes,
    // and the paint itself never waits for the data lock.
    if (x->panel->takeFrameChanges(marks, taking_frame, x) && x->qelemWholeFrame != nullptr)
        qelem_set(x->qelemWholeFrame);
}

const TrackSnapshot* frame_copies(vectorhistorySt* x)
{
    if (spectrumPaintedSnapshot != nullptr || x->panel == nullptr)
        return spectrumPaintedSnapshot;
    // Inside a refresh, its frame; inside a hold of the data lock, what the hold wrote.
    if (x->inFrame == 0)
    {
        if (x->dataHolder.load(std::memory_order_relaxed) == &threadMark)
            hand_over(x);
        FrameChanges marks{};
        take_frame(x, &marks);
        // Left for the refresh, which learns them.
        if (marks.geometry)
            x->geometryChanged.store(1, std::memory_order_release);
        if (marks.region)
            x->regionRefresh.store(1, std::memory_order_release);
    }
    return x->panel->frameCopies();
}
} // namespace

void vectorhistory_enter_data(vectorhistorySt* x)
{
    if (x->dataDepth++ == 0)
        x->dataHolder.store(&threadMark, std::memory_order_relaxed);
}

void vectorhistory_leave_data(vectorhistorySt* x)
{
    if (x->dataDepth == 1)
    {
        hand_over(x);
        x->dataHolder.store(nullptr, std::memory_order_relaxed);
    }
    --x->dataDepth;
    critical_exit(x->datalock);
}

VectorHistoryFrameReads::VectorHistoryFrameReads(vectorhistorySt* x) : scope(frame_copies(x)) {}

void vectorhistory_set_dirty(vectorhistorySt* x)
{
    mark(x);
}

void vectorhistory_qelemrefresh(vectorhistorySt* x)
{
    qelem_set(x->qelemRepaint);
}

namespace
{
bool render_prepared(vectorhistorySt* x);

// A frame, a layout or an event the system gave no memory for: the next refresh, which
// the box is marked for, draws the panel again whole, once the room to draw it is found
// again.
void draw_whole_next(vectorhistorySt* x)
{
    mark(x);
    x->drawShort = 1;
    if (x->panel != nullptr)
        x->panel->roomShort();
}

// A text the system has no memory for either is left unsaid.
void say_short(vectorhistorySt* x, const char* text)
{
    try
    {
        object_error(x, "%s", text);
    }
    catch (const std::exception&)
    {
    }
}

// A picture not drawn for want of memory: said once, until one is drawn.
void frame_short(vectorhistorySt* x)
{
    draw_whole_next(x);
    if (x->shortSaid != 0)
        return;
    x->shortSaid = 1;
    say_short(x, "picture not drawn: out of memory");
}

// Whether the panel stands where the box's rectangle puts it, laid out whole: a picture
// drawn elsewhere (before a new size is laid out) is not yet the box's.
bool placed_at_box(vectorhistorySt* x);
} // namespace

namespace
{
// What a refresh takes with its frame.
struct FrameFlags
{
    bool geometry = false, region = false, viewsAnew = false;
};

// The newest frame, and the flags of the box and of the frames taken since the last
// refresh; the editors are given the frames' change types when geometry is to follow.
FrameFlags take_frame_flags(vectorhistorySt* x)
{
    FrameChanges marks{};
    take_frame(x, &marks);
    FrameFlags f;
    f.geometry = x->geometryChanged.exchange(0) != 0 || marks.geometry;
    f.region = x->regionRefresh.exchange(0) != 0 || marks.region;
    f.viewsAnew = x->viewsAnew.exchange(0) != 0;
    return f;
}

// The editors learn the changes taken with the frame, while lists that come in
// meanwhile set the flags for the next refresh; the strip redraws its track when asked.
void learn_frame(vectorhistorySt* x, const FrameFlags& f)
{
    x->learning = 1;
    if (f.viewsAnew)
        x->panel->redrawViews();
    if (f.geometry)
    {
        const bool changed = x->panel->objectChanged();
        // What the box asks, with the data the views now hold.
        show_now(x, SpectrumDisplay::Rows(), true);
        x->panel->showWindowAfterChanges(changed);
    }
    if (f.region)
        x->panel->refreshRegionScrollbar();
    x->learning = 0;
}
} // namespace

void vectorhistory_refresh(vectorhistorySt* x)
{
    if (x->dirty.load() == 0)
        return;
    if (x->panel != nullptr)
    {
        // Cleared before the frame is taken: a frame handed over after it marks the box
        // again. Nothing is held that the list road waits for.
        x->dirty.store(0);
        const char was = x->inFrame;
        bool drawn = false;
        try
        {
            if (!x->panel->roomToDraw())
                throw std::bad_alloc();
            // After a frame the system had no memory for, every view learns and draws
            // everything again, as forceredraw has them do.
            if (x->drawShort != 0)
            {
                const VectorHistoryFrameReads frame(x);
                x->panel->forceRedraw();
            }
            x->inFrame = 1;
            const FrameFlags flags = take_frame_flags(x);
            // The frame is painted from the copy the editors learned from.
            learn_frame(x, flags);
            drawn = x->imagelock == nullptr || render_prepared(x);
        }
        catch (const std::bad_alloc&)
        {
            x->learning = 0;
        }
        x->inFrame = was;
        if (!drawn)
            frame_short(x);
        else if (placed_at_box(x))
        {
            x->drawShort = 0;
            x->shortSaid = 0;
        }
    }
    else
    {
        x->geometryChanged.store(0);
        x->dirty.store(0);
        x->regionRefresh.store(0);
        x->viewsAnew.store(0);
    }
    jbox_redraw(&x->box);
}

void vectorhistory_cut_short(vectorhistorySt* x, const char* message)
{
    draw_whole_next(x);
    try
    {
        say_short(x, (std::string(message) + " cut short: out of memory").c_str());
    }
    catch (const std::exception&)
    {
    }
}

void vectorhistory_learn(vectorhistorySt* x)
{
    if (x->panel == nullptr)
        return;
    // Views to be made again for new tracks are made first.
    if (x->reinitPending.load() != 0)
    {
        qelem_unset(x->qelemReinit);
        vectorhistory_reinit_editors_fun(x);
    }
    const char was = x->inFrame;
    x->inFrame = 1;
    try
    {
        const FrameFlags flags = take_frame_flags(x);
        // Dirty stays set: the refresh that follows paints what the views learned. What it
        // does not learn now waits for it.
        if (flags.geometry)
            learn_frame(x, flags);
        else
        {
            if (flags.region)
                x->regionRefresh.store(1, std::memory_order_release);
            if (flags.viewsAnew)
                x->viewsAnew.store(1, std::memory_order_release);
        }
    }
    catch (const std::bad_alloc&)
    {
        // A frame learned in part: the caller says so, and the next refresh learns it whole.
        x->learning = 0;
        x->inFrame = was;
        throw;
    }
    x->inFrame = was;
}

int vectorhistory_num_editors(vectorhistorySt* x)
{
    if (x->panel == nullptr)
        return 0;
    return std::max(0, std::min(x->panel->getNumEditors(), VECTORHISTORY_MAX_TRACKS));
}

void vectorhistory_update_track_change_append(vectorhistorySt* x, int view, int start, int count)
{
    if (view < 0 || view >= vectorhistory_num_editors(x))
        return;
    x->trackChangeType[view].store(VECTORHISTORY_CHANGE_APPENDED, std::memory_order_release);
    if (x->trackAppendIndex[view].load() < 0)
        x->trackAppendIndex[view].store(start, std::memory_order_release);
    x->trackAppendSize[view].fetch_add(count);
}

void vectorhistory_track_callback(void* object, VostTrackSt* track, int, int trackIndex, int flags)
{
    auto* x = static_cast<vectorhistorySt*>(object);
    if (x == nullptr || track == nullptr)
        return;
    // Every change marks the box; the frame that shows it tells the panel to follow.
    x->frameChanges.geometry = true;
    // A removal told together with an addition (the spectrum rewritten, a
    // full history taking the newest) records the addition, as the two told
    // one after the other would.
    if (flags == (VostTrackElementsRemoved | VostTrackElementsAppended) ||
        flags == (VostTrackElementsRemoved | VostTrackElementsInserted))
        flags &= ~VostTrackElementsRemoved;
    switch (flags)
    {
    case VostTrackElementsAppended:
    {
        const int grown = track->writtenSize - track->size;
        if (grown <= 0)
        {
            // Shown at the next refresh, not at whichever comes after another change.
            mark(x);
            set_change_type(x, trackIndex, VECTORHISTORY_CHANGE_ALL);
            return;
        }
        vectorhistory_update_track_change_append(x, trackIndex, track->size, grown);
        mark(x);
        region_check(x, trackIndex);
        set_change_type(x, trackIndex, VECTORHISTORY_CHANGE_APPENDED);
        return;
    }
    case VostTrackElementsInserted:
        mark(x);
        region_check(x, trackIndex);
        set_change_type(x, trackIndex, VECTORHISTORY_CHANGE_INSERTED);
        return;
    case VostTrackElementsRemoved:
        mark(x);
        region_check(x, trackIndex);
        set_change_type(x, trackIndex, VECTORHISTORY_CHANGE_REMOVED);
        return;
    case VostTrackInfoChanged:
        x->frameChanges.fields = true;
        vectorhistory_gui_info_changed(x, track, trackIndex);
        mark(x);
        set_change_type(x, trackIndex, VECTORHISTORY_CHANGE_ALL);
        return;
    case VostTrackSamplePropertiesChanged:
        x->frameChanges.fields = true;
        mark(x);
        set_change_type(x, trackIndex, VECTORHISTORY_CHANGE_ALL);
        return;
    default:
        mark(x);
        region_check(x, trackIndex);
        set_change_type(x, trackIndex, VECTORHISTORY_CHANGE_ALL);
        return;
    }
}

void vectorhistory_container_callback(void* object, VostContainerSt*, int, int trackIndex,
                                      VostContainerListenerSubjectE subject, int, VostValSt*)
{
    auto* x = static_cast<vectorhistorySt*>(object);
    switch (subject)
    {
    case VostContainerChanged:
    case VostContainerStructureChanged5:
    case VostContainerStructureChanged6:
        x->reinitPending.store(1);
        qelem_set(x->qelemReinit);
        break;
    case VostContainerTrackRenamed:
    {
        atom a;
        atom_setlong(&a, trackIndex);
        defer_low(x, as_method(vectorhistory_track_renamed_delayed), nullptr, 1, &a);
        break;
    }
    case VostContainerCleared:
        defer_low(x, as_method(vectorhistory_clear_tracks_delayed), nullptr, 0, nullptr);
        break;
    case VostContainerBufferRenamed:
        x->dirty.store(1);
        qelem_set(x->qelemRefresh);
        break;
    default:
        break;
    }
}

int vectorhistory_getTrackChangeType(vectorhistorySt* x, int view)
{
    return view >= 0 && view < VECTORHISTORY_MAX_TRACKS ? x->trackChangeType[view].load() : 0;
}

int vectorhistory_getTrackAppendIndex(vectorhistorySt* x, int view)
{
    return view >= 0 && view < VECTORHISTORY_MAX_TRACKS ? x->trackAppendIndex[view].load() : -1;
}

int vectorhistory_getTrackAppendSize(vectorhistorySt* x, int view)
{
    return view >= 0 && view < VECTORHISTORY_MAX_TRACKS ? x->trackAppendSize[view].load() : 0;
}

void vectorhistory_reset_track_change(vectorhistorySt* x, int view)
{
    if (view < 0 || view >= VECTORHISTORY_MAX_TRACKS)
        return;
    x->trackChangeType[view].store(VECTORHISTORY_CHANGE_NONE);
    x->trackAppendIndex[view].store(-1);
    x->trackAppendSize[view].store(0);
}

void vectorhistory_set_all_tracks_changed(vectorhistorySt* x)
{
    const int editors = vectorhistory_num_editors(x);
    for (int i = 0; i < editors; ++i)
    {
        x->trackChangeType[i].store(VECTORHISTORY_CHANGE_ALL);
        x->trackAppendIndex[i].store(-1);
        x->trackAppendSize[i].store(0);
    }
}

void vectorhistory_forceredraw(vectorhistorySt* x, symbol*, long argc, atom* argv)
{
    vectorhistory_no_values(x, "forceredraw", argc, argv);
    defer_low(x, as_method(vectorhistory_forceredraw_delayed), nullptr, 0, nullptr);
}

void vectorhistory_displaywindow(vectorhistorySt* x, symbol*, long argc, atom* argv)
{
    // A word, or a number, then a number; a word that names what the numbers are for
    // takes the texts.
    // A whole number past the host's integers is a number, not a word.
    const char* word = argc > 0 && box_is_word(argv[0])     ? displaywindow_word(argv[0].value.s)
                       : argc > 0 && box_is_number(argv[0]) ? "bounds"
                                                            : nullptr;
    std::string why;
    std::string first = "invalid arguments for displaywindow";
    double v = 0.0;
    if (argc < 2)
        why = argc == 0 ? "no value given" : "1 value given, where it takes two or more";
    else if (!(box_is_word(argv[0]) || box_is_number(argv[0])))
        why = box_atoms_text(1, argv) + ": neither a word nor a number";
    else if (!is_number(argv[1]) && !box_not_a_number(argv[1], &v).empty())
    {
        // Its first number is what the word it is for refuses, as a later one is.
        why = box_atoms_text(1, argv + 1) + ": " + box_not_a_number(argv[1], &v);
        if (word != nullptr)
            first += std::string(" property '") + word + "'";
    }
    if (!why.empty())
    {
        box_refuse_message(x, first, "displaywindow", argc, argv, why, word);
        return;
    }
    defer_low(x, as_method(vectorhistory_set_displaywindow_delayed), nullptr, argc, argv);
}

void vectorhistory_domainruler(vectorhistorySt* x, symbol*, long argc, atom* argv)
{
    std::string why;
    if (argc < 2)
        why = argc == 0 ? "no value given" : "1 value given, where it takes two";
    else if (!box_is_word(argv[0]))
        why = box_atoms_text(1, argv) + ": not a word";
    if (!why.empty())
    {
        box_refuse_message(x, "invalid arguments for domainruler", "domainruler", argc, argv, why);
        return;
    }
    defer_low(x, as_method(vectorhistory_set_domainruler_property_delayed), argv[0].value.s,
              argc - 1, argv + 1);
}

void vectorhistory_clear(vectorhistorySt* x, symbol*, long argc, atom* argv)
{
    vectorhistory_no_values(x, "clear", argc, argv);
    {
        VectorHistoryDataLock lock(x);
        x->data->clear();
        for (long i = 0; i < x->input.size; ++i)
            x->input.values[i] = 0.0f;
    }
    // What shows changed: drawn also while the polling is stopped.
    qelem_set(x->qelemRepaint);
}

void vectorhistory_clear_tracks(vectorhistorySt* x)
{
    if (x->panel != nullptr)
    {
        VectorHistoryDataLock lock(x);
        VostTrackSt* tracks[VECTORHISTORY_MAX_TRACKS];
        const int n = x->panel->takeAllTracks(tracks, VECTORHISTORY_MAX_TRACKS);
        x->panel->clear();
        for (int i = 0; i < n; ++i)
            let_go_of_track(x, tracks[i]);
    }
    qelem_set(x->qelemRepaint);
}

long vectorhistory_stdargs(dictionary* d, symbol*, long argc, atom* argv)
{
    if (d == nullptr || argc < 4 || argv == nullptr)
        return 0;
    for (int i = 0; i < 4; ++i)
        if (!is_number(argv[i]))
            return 0;
    dictionary_appendatoms(d, gensym("patching_rect"), 4, argv);
    if (argc > 4 && is_number(argv[4]))
        dictionary_appendlong(d, gensym("persistence"), atom_getlong(argv + 4));
    return 0;
}

// The panel's calls.
void VectorHistoryGuiListener::forceRefresh()
{
    // While a refresh lets the editors learn, the paint that follows is the one asked for.
    if (box->learning == 0)
        mark(box);
}

int VectorHistoryGuiListener::getTrackChangeType(int view)
{
    return vectorhistory_getTrackChangeType(box, view);
}

int VectorHistoryGuiListener::getTrackAppendIndex(int view)
{
    return vectorhistory_getTrackAppendIndex(box, view);
}

int VectorHistoryGuiListener::getTrackAppendSize(int view)
{
    return vectorhistory_getTrackAppendSize(box, view);
}

void VectorHistoryGuiListener::refresh()
{
    qelem_set(box->qelemRepaint);
}

void VectorHistoryGuiListener::addListenerToTrack(VostTrackSt* track)
{
    // Once per track: a rebuild adds it again.
    if (track != nullptr && vostTrack_containsListener(track, box) == 0)
        vostTrack_addListener(track, box, box->trackCallback);
}

void* VectorHistoryGuiListener::getGuiInterface(const char* kind)
{
    return kind != nullptr && kind[0] != '\0' ? spectrum_get_gui_interface(gensym(kind)) : nullptr;
}

void VectorHistoryGuiListener::resetTrackChange(int view)
{
    vectorhistory_reset_track_change(box, view);
}

void VectorHistoryGuiListener::postString(const char* text)
{
    object_post(nullptr, "%s", text != nullptr ? text : "");
}

void VectorHistoryGuiListener::postRefusal(const char* text)
{
    say_short(box, text != nullptr ? text : "");
}

void VectorHistoryGuiListener::openHelpPatch()
{
    static void* pcontrol = nullptr;
    if (pcontrol == nullptr)
        pcontrol = newinstance(gensym("pcontrol"), 0, nullptr);
    if (pcontrol == nullptr)
        return;
    atom a;
    atom_setsym(&a, box->name != nullptr ? box->name : gensym("morvane"));
    typedmess(pcontrol, gensym("help"), 1, &a);
}

void VectorHistoryGuiListener::setCursor(int standardCursorType)
{
    const long hostType = standardCursorType >= 1 && standardCursorType <= 19 ? standardCursorType - 1 : 1;
    if (box->views == nullptr)
        return;
    for (long i = 0; i < linklist_getsize(box->views); ++i)
        jmouse_setcursor(static_cast<object*>(linklist_getindex(box->views, i)),
                         reinterpret_cast<object*>(box), hostType);
}

void VectorHistoryGuiListener::cursorPositionChanged(double time)
{
    if (auto* model = dynamic_cast<SpectrumData*>(box->data))
    {
        VectorHistoryDataLock lock(box);
        model->setCurrentVectorFromHistory(time);
    }
}

void VectorHistoryGuiListener::cursorVisibilityChanged(bool visible)
{
    if (visible)
        return;
    if (auto* model = dynamic_cast<SpectrumData*>(box->data))
    {
        VectorHistoryDataLock lock(box);
        model->resetCurrentVector();
    }
}

void VectorHistoryGuiListener::setFftMode(const char*) {}

void VectorHistoryGuiListener::editorContainerResized(float split)
{
    // A drag of the split bar: the history is shown with a share of the height, or hidden.
    const bool changed = vectorhistory_ask(box,
                                           [split](SpectrumDisplay& d)
                                           {
                                               d.split = split;
                                               d.historyVisible = split >= 0.0f ? 1 : 0;
                                           });
    if (changed)
        mark_laid_out(box);
}

void VectorHistoryGuiListener::setFilterActive(bool) {}

void VectorHistoryGuiListener::historyVisibilityChanged(bool visible)
{
    object_attr_setlong(box, gensym("historyvisible"), visible ? 1 : 0);
}

// ---- Editors from the track scan

namespace
{
// The kind a track's shape suggests when its "gui" text names none it can show.
symbol* kind_for_shape(const VostTrackSt* track)
{
    const long long values = static_cast<long long>(track->mxRows) * track->mxCols;
    if (track->timeTags != nullptr)
    {
        if (track->nonNumType == VostNonNumLabel)
            return gensym("markers");
        return gensym(values == 1 ? "bpf" : values < 9 ? "multibpf" : "matrix");
    }
    return gensym(values == 1 ? "wave" : values < 9 ? "multiwave" : "matrix");
}
} // namespace

bool vectorhistory_symbol_is_interface_name(symbol* word)
{
    if (word == nullptr)
        return false;
    for (const char* kind : {"bpf", "multibpf", "wave", "multiwave", "markers", "matrix", "spline"})
        if (word == gensym(kind))
            return true;
    return false;
}

void vectorhistory_init_interfaces(vectorhistorySt* x)
{
    VostContainerSt* c = x->data != nullptr ? x->data->getVostContainer() : nullptr;
    if (c == nullptr)
        return;
    x->trackCount = 0;
    for (int i = 0; i < c->numTracks && i < VECTORHISTORY_MAX_TRACKS; ++i)
    {
        VostTrackSt* track = vostContainer_getTrackByIndex(c, 0, i);
        if (track == nullptr)
            break;
        symbol* text = nullptr;
        const char* gui = nullptr;
        if (vostTrack_getInfoSymbol(track, vostSymId("gui"), &gui) != 0 && gui != nullptr)
            text = gensym(gui);
        symbol* candidate = text;
        if (text != nullptr)
        {
            long argc = 0;
            atom* argv = nullptr;
            atom_setparse(&argc, &argv, text->name);
            if (argc > 1 && argv[0].type == ARG_SYM && argv[0].value.s == gensym("interface") &&
                argv[1].type == ARG_SYM)
                candidate = argv[1].value.s;
            if (argv != nullptr)
                sysmem_freeptr(argv);
        }
        symbol* kind = text != nullptr && spectrum_is_interface_possible_for_track(track, candidate)
                           ? candidate
                           : kind_for_shape(track);
        x->interfaces[i] = kind;
        x->viewTexts[i] = text != nullptr && !vectorhistory_symbol_is_interface_name(text)
                              ? text
                              : spectrum_s_empty_string;
        ++x->trackCount;
    }
}

void vectorhistory_reinit_editors(vectorhistorySt* x)
{
    if (x->panel == nullptr)
        return;
    vectorhistory_init_interfaces(x);
    VostTrackSt* tracks[VECTORHISTORY_MAX_TRACKS];
    const int held = x->panel->takeAllTracks(tracks, VECTORHISTORY_MAX_TRACKS);
    for (int i = 0; i < held; ++i)
        let_go_of_track(x, tracks[i]);
    const char* kinds[VECTORHISTORY_MAX_TRACKS];
    for (int i = 0; i < x->trackCount; ++i)
        kinds[i] = x->interfaces[i] != nullptr ? x->interfaces[i]->name : "";
    if (held > 0 && x->panel->alreadyInited())
    {
        x->panel->replaceEditors();
        x->panel->updateContainer(true);
    }
    else
    {
        x->panel->clear();
        x->panel->createMultiEditors(x->trackCount, kinds);
    }
    x->panel->setDefaultConfig();
    qelem_set(x->qelemRepaint);
}

// ---- Off-screen painting

namespace
{
// Paints the frame the panel prepared, without the data lock; false where the system
// gave no memory for it.
bool render_prepared(vectorhistorySt* x)
{
    try
    {
        // The parts under a resting pointer as the pointer finds them, before they are drawn.
        vectorhistory_follow_pointer(x);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    // A frame being drawn elsewhere skips this one.
    if (critical_tryenter(x->imagelock) != 0)
        return true;
    bool drawn = true;
    try
    {
        SpectrumPixels pixels;
        if (x->panel->render(&pixels))
        {
            // A surface is made again only when the pixels moved (a new size).
            if (x->surface == nullptr ||
                jgraphics_image_surface_get_data(x->surface) != pixels.data ||
                jgraphics_image_surface_get_width(x->surface) != pixels.width ||
                jgraphics_image_surface_get_height(x->surface) != pixels.height)
            {
                jsurface* surface = jgraphics_image_surface_create_for_data(
                    pixels.data, JGRAPHICS_FORMAT_ARGB32, pixels.width, pixels.height,
                    pixels.stride, nullptr, nullptr);
                if (x->surface != nullptr)
                    jgraphics_surface_destroy(x->surface);
                x->surface = surface;
            }
        }
    }
    catch (const std::bad_alloc&)
    {
        // The pixels the surface lay over may have gone with the picture that held them:
        // nothing is drawn until a frame is.
        if (x->surface != nullptr)
            jgraphics_surface_destroy(x->surface);
        x->surface = nullptr;
        drawn = false;
    }
    critical_exit(x->imagelock);
    return drawn;
}
} // namespace

void vectorhistory_update_offscreen(vectorhistorySt* x)
{
    if (x->panel == nullptr || x->imagelock == nullptr)
        return;
    // Tracks the views have not learned yet (lists waiting for the next refresh, or
    // the polling stopped) are learned first: a frame never shows new tracks through
    // views that know the old ones, nor repaints part of the panel from them. A frame
    // handed over since marks the box dirty.
    if (x->dirty.load() != 0)
    {
        vectorhistory_refresh(x);
        return;
    }
    // Nothing new: the panel is painted from the frame its views learned.
    const char was = x->inFrame;
    x->inFrame = 1;
    const bool drawn = render_prepared(x);
    x->inFrame = was;
    if (!drawn)
        frame_short(x);
}

namespace
{
// The panel's place from the box's (one pixel in), in whole pixels that JUCE's
// rectangles take: a place in the patcher has no limit of its own.
int panel_place(double boxPlace)
{
    constexpr double Furthest = 1 << 22;
    const double p = boxPlace + 1.0;
    if (std::fabs(p) < Furthest)
        return static_cast<int>(p);
    return static_cast<int>(p > 0.0 ? Furthest : (p < 0.0 ? -Furthest : 0.0));
}

// The panel's bounds inside the box's rectangle, within its one-pixel border.
struct PanelBounds
{
    int x, y, width, height;
};

PanelBounds panel_bounds(const rect& r)
{
    return {panel_place(r.x), panel_place(r.y), std::max(0, static_cast<int>(r.width - 2.0)),
            std::max(0, static_cast<int>(r.height - 2.0))};
}

bool stands_at(vectorhistorySt* x, const PanelBounds& b)
{
    int px = 0, py = 0, pw = 0, ph = 0;
    x->panel->getPanelBounds(&px, &py, &pw, &ph);
    return x->layoutShort == 0 && px == b.x && py == b.y && pw == b.width && ph == b.height;
}

// Lays the panel out inside the box's rectangle, within its one-pixel border;
// false when it stands there already. Throws std::bad_alloc where the system gives no
// memory for the layout, which the next placing does whole.
bool place_panel(vectorhistorySt* x, const rect& r)
{
    const PanelBounds b = panel_bounds(r);
    const int tx = b.x, ty = b.y, tw = b.width, th = b.height;
    if (stands_at(x, b))
        return false;
    if (!morvane_room_to_draw(tw, th))
        throw std::bad_alloc();
    // The editors read their tracks when laid out; the list road may be
    // writing them.
    VectorHistoryDataLock lock(x);
    try
    {
        // JUCE lays out nothing at the bounds a component has: a layout cut short is
        // done again from none.
        if (x->layoutShort != 0)
            x->panel->setBounds(tx, ty, 0, 0);
        x->panel->setBounds(tx, ty, tw, th);
        x->layoutShort = 0;
    }
    catch (const std::bad_alloc&)
    {
        x->layoutShort = 1;
        throw;
    }
    return true;
}

bool placed_at_box(vectorhistorySt* x)
{
    return stands_at(x, panel_bounds(x->box.patching_rect));
}
} // namespace

namespace
{
// A rectangle with its sides raised to the box's smallest: false when none was.
bool raise_to_minimum(const vectorhistorySt* x, rect* r)
{
    if (r->width >= x->minWidth && r->height >= x->minHeight)
        return false;
    r->width = std::max(r->width, static_cast<double>(x->minWidth));
    r->height = std::max(r->height, static_cast<double>(x->minHeight));
    return true;
}
} // namespace

bool vectorhistory_keep_rect(vectorhistorySt* x)
{
    const rect& r = x->box.patching_rect;
    if (box_admit_sides(x, "patching_rect", r.width, r.height, x->rectSidesGiven))
    {
        x->keptRect = r;
        return true;
    }
    set_back_rect(x);
    return false;
}

void vectorhistory_place_panel(vectorhistorySt* x)
{
    // Laid out as the first paint will lay it out: what the views sample or
    // measure before it is what they show.
    if (x->panel != nullptr)
        place_panel(x, x->box.patching_rect);
}

void vectorhistory_rebounds_container(vectorhistorySt* x, object* view)
{
    if (x->panel == nullptr)
        return;
    rect r{0, 0, 0, 0};
    if (jbox_get_rect_for_view(reinterpret_cast<object*>(x), view, &r) != 0)
        return;
    try
    {
        if (!place_panel(x, r))
            return;
    }
    catch (const std::bad_alloc&)
    {
        frame_short(x);
        return;
    }
    vectorhistory_update_offscreen(x);
    clock_unset(x->reboundClock);
    clock_fdelay(x->reboundClock, ReboundDelay);
}

bool vectorhistory_isattachedto(vectorhistorySt* x, object* view)
{
    if (x->views == nullptr)
        return false;
    for (long i = 0; i < linklist_getsize(x->views); ++i)
        if (linklist_getindex(x->views, i) == view)
            return true;
    return false;
}

void vectorhistory_attachto(vectorhistorySt* x, object* view)
{
    object_attach_byptr(x, view);
    linklist_append(x->views, view);
}

void vectorhistory_detach_from_view(vectorhistorySt* x, object* view)
{
    object_detach_byptr(x, view);
    linklist_chuckobject(x->views, view);
}

void vectorhistory_attachto_itself(vectorhistorySt* x)
{
    object_attach_byptr_register(x, x, gensym("box"));
    x->attachedToItself = 1;
}

void vectorhistory_paint(vectorhistorySt* x, object* view)
{
    vectorhistory_paint_view(x, view, false);
}

void vectorhistory_paint_view(vectorhistorySt* x, object* view, bool smallShowsName)
{
    jgraphics* g = patcherview_get_jgraphics(view);
    if (g == nullptr)
        return;
    if (!vectorhistory_isattachedto(x, view))
        vectorhistory_attachto(x, view);
    if (x->attachedToItself == 0)
        vectorhistory_attachto_itself(x);
    const char* name = x->name != nullptr ? x->name->name : "";
    if (x->minWidth == 20)
    {
        double w = 0.0;
        double h = 0.0;
        jgraphics_text_measure(g, name, &w, &h);
        x->minWidth = static_cast<std::int32_t>(w + 6.0);
        x->minHeight = static_cast<std::int32_t>(h + 4.0);
        // A box made smaller than its name takes the size a resize would give it.
        rect made = x->box.patching_rect;
        if (raise_to_minimum(x, &made))
        {
            x->rectGuard.store(1);
            jbox_set_patching_rect(reinterpret_cast<object*>(x), &made);
            x->rectGuard.store(0);
            x->keptRect = x->box.patching_rect;
        }
    }
    vectorhistory_rebounds_container(x, view);
    rect r{0, 0, 0, 0};
    jbox_get_rect_for_view(reinterpret_cast<object*>(x), view, &r);
    if (!smallShowsName || r.width > 100.0 || r.height > 20.0)
    {
        // The last refresh's picture: lists and messages since wait for the next one.
        if (critical_tryenter(x->imagelock) != 0)
            return;
        if (x->surface != nullptr)
            jgraphics_image_surface_draw(g, x->surface, rect{0, 0, r.width, r.height},
                                         rect{1, 1, r.width, r.height});
        jgraphics_set_source_rgba(g, 0.5, 0.5, 0.5, 1.0);
        jgraphics_rectangle(g, 0, 0, r.width, r.height);
        jgraphics_stroke(g);
        critical_exit(x->imagelock);
        return;
    }
    jgraphics_set_source_rgba(g, 0.0, 0.0, 0.0, 0.4);
    jgraphics_rectangle(g, 0, 0, r.width, r.height);
    jgraphics_fill(g);
    jgraphics_set_source_rgba(g, 1.0, 1.0, 1.0, 1.0);
    jgraphics_move_to(g, 3.0, r.height - 4.0);
    jgraphics_show_text(g, name);
    jgraphics_stroke(g);
}

void* vectorhistory_notify(vectorhistorySt* x, symbol* s, symbol* msg, void* sender, void* data)
{
    if (msg == gensym("endtransaction"))
    {
        if (x->reboundPending != 0)
        {
            mark(x);
            vectorhistory_refresh(x);
            x->reboundPending = 0;
        }
    }
    else if (msg == gensym("attr_modified"))
    {
        auto* attr = static_cast<symbol*>(object_method_imp(data, gensym("getname"), nullptr, nullptr));
        // A refused rectangle has given way to the one kept, which the views have.
        const bool patching = attr == gensym("patching_rect") && x->rectGuard.load() == 0 &&
                              vectorhistory_keep_rect(x);
        const bool presentation = attr == gensym("presentation_rect");
        for (long i = 0; (patching || presentation) && x->views != nullptr &&
                         i < linklist_getsize(x->views);
             ++i)
        {
            auto* view = static_cast<object*>(linklist_getindex(x->views, i));
            if (patcherview_get_locked(view) != 0)
                continue;
            long argc = 0;
            atom* argv = nullptr;
            object_attr_getvalueof(sender, attr, &argc, &argv);
            if (argc >= 4 && argv != nullptr)
            {
                rect r{static_cast<double>(atom_getlong(argv)), static_cast<double>(atom_getlong(argv + 1)),
                       static_cast<double>(atom_getlong(argv + 2)),
                       static_cast<double>(atom_getlong(argv + 3))};
                if (raise_to_minimum(x, &r))
                {
                    x->rectGuard.store(1);
                    if (patching)
                        jbox_set_patching_rect(reinterpret_cast<object*>(x), &r);
                    else
                        jbox_set_presentation_rect(reinterpret_cast<object*>(x), &r);
                    x->rectGuard.store(0);
                    if (patching)
                        x->keptRect = x->box.patching_rect;
                }
                vectorhistory_rebounds_container(x, view);
                x->reboundPending = 1;
            }
            if (argv != nullptr)
                sysmem_freeptr(argv);
            break;
        }
    }
    else if (msg == gensym("free"))
    {
        if (sender == x)
        {
            x->dirty.store(0);
            x->geometryChanged.store(0);
            clock_unset(x->pollingClock);
        }
        else if (vectorhistory_isattachedto(x, static_cast<object*>(sender)))
            vectorhistory_detach_from_view(x, static_cast<object*>(sender));
    }
    jbox_notify(&x->box, s, msg, sender, data);
    return nullptr;
}
