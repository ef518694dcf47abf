// The morvane class: its set-up, creation and freeing, analysis attributes and
// messages, on top of the vector-history framework.
#include "box/box_morvane.h"
#include "box/box_methods.h"

#include "box/box_juce.h"
#include "box/box_limits.h"
#include "box/box_symbols.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>

hostclass* morvaneClass = nullptr;

namespace
{
MorvanePanelFactory& panelFactory()
{
    static MorvanePanelFactory factory;
    return factory;
}

// The analysis a mode or optimisation word selects: any word but "magnitude" selects power,
// any word but "none" and the two spellings of aggressive the standard optimisation.
bool selects_magnitude(const symbol* word)
{
    return std::strcmp(word->name, "magnitude") == 0;
}

wavelet::Filterbank::Optimisation optimisation_of(const symbol* word)
{
    if (std::strcmp(word->name, "none") == 0)
        return wavelet::Filterbank::NONE;
    if (std::strcmp(word->name, "aggressive") == 0 || std::strcmp(word->name, "agressive") == 0)
        return wavelet::Filterbank::AGGRESSIVE;
    return wavelet::Filterbank::STANDARD;
}

// The word the toolbar names for the analysis a word selects: "agressive" and any other
// word that selects the standard optimisation are named as the analysis in use.
symbol* optimisation_named(const symbol* word)
{
    const wavelet::Filterbank::Optimisation o = optimisation_of(word);
    return gensym(o == wavelet::Filterbank::NONE         ? "none"
                  : o == wavelet::Filterbank::AGGRESSIVE ? "aggressive"
                                                         : "standard");
}

long morvane_set_attribute_vector_size(MorvaneSt* x, void*, long argc, atom* argv)
{
    // Here the vector size is the number of bands, never the attribute: a number sets
    // nothing, and anything else is refused as every attribute refuses it.
    double v = 0.0;
    box_one_number(&x->vh, "vectorsize", argc, argv, &v,
                   "a number, which sets nothing: the number of bands is the analysis's");
    return 0;
}

// The analysis rule: one number, raised to the attribute's floor (and whole where
// it counts bands); the model takes it too and the filterbanks at their next
// rebuild. A value the analysis cannot stand with is refused at once.
long set_analysis(MorvaneSt* x, const char* name, float* field, bool whole, long argc, atom* argv)
{
    double v = 0.0;
    std::string given;
    if (!box_one_number(&x->vh, name, argc, argv, &v, nullptr, &given))
        return 0;
    float value = static_cast<float>(std::max(static_cast<double>(-FLT_MAX),
                                              std::min(v, static_cast<double>(FLT_MAX))));
    value = std::max(value, static_cast<float>(box_limit(name)->lowest));
    // Measured and refused without the data lock: lists go on meanwhile.
    WaveletDataContainer* data = morvane_data(x);
    if (whole && value != std::trunc(value))
    {
        box_refuse(x, name, given, "not a whole number",
                   morvane_analysis_range(morvane_analysis_values(x), name));
        return 0;
    }
    {
        VectorHistoryDataLock lock(&x->vh);
        if (value == *field)
            return 0;
    }
    morvane_admit_analysis(x, *data, name, static_cast<double>(value), given,
                           [field, value] { *field = value; });
    return 0;
}

long morvane_set_attribute_bandsperoctave(MorvaneSt* x, void*, long argc, atom* argv)
{
    return set_analysis(x, "bandsperoctave", &x->bandsperoctave, true, argc, argv);
}

long morvane_set_attribute_minfreq(MorvaneSt* x, void*, long argc, atom* argv)
{
    return set_analysis(x, "minfreq", &x->minfreq, false, argc, argv);
}

long morvane_set_attribute_maxfreq(MorvaneSt* x, void*, long argc, atom* argv)
{
    return set_analysis(x, "maxfreq", &x->maxfreq, false, argc, argv);
}

long morvane_set_attribute_omega0(MorvaneSt* x, void*, long argc, atom* argv)
{
    return set_analysis(x, "omega0", &x->omega0, false, argc, argv);
}

long morvane_set_attribute_delay(MorvaneSt* x, void*, long argc, atom* argv)
{
    return set_analysis(x, "delay", &x->delay, false, argc, argv);
}

long morvane_set_attribute_optimisation(MorvaneSt* x, void*, long argc, atom* argv)
{
    symbol* word = nullptr;
    if (box_one_word(&x->vh, "optimisation", argc, argv, &word) &&
        box_known_word(&x->vh, "optimisation", word))
        morvane_set_optimisation(x, word);
    return 0;
}

long morvane_set_attribute_mode(MorvaneSt* x, void*, long argc, atom* argv)
{
    symbol* word = nullptr;
    if (box_one_word(&x->vh, "mode", argc, argv, &word))
        morvane_set_mode(x, word);
    return 0;
}


} // namespace

WaveletDataContainer* morvane_data(MorvaneSt* x)
{
    return static_cast<WaveletDataContainer*>(x->vh.data);
}

void morvane_set_panel_factory(MorvanePanelFactory factory)
{
    panelFactory() = std::move(factory);
}

void class_initQuoltMax(hostclass*) {}

void morvane_class_setup()
{
    hostclass* c = class_new("morvane", as_method(morvane_new), as_method(morvane_free),
                             static_cast<long>(sizeof(MorvaneSt)), ARG_GIMME, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0x80000);
    vectorhistory_class_init(c);
    class_initQuoltMax(c);
    morvane_register_editors();
    if (!panelFactory())
        panelFactory() = morvane_default_panel_factory();
    class_addmethod(c, as_method(morvane_paint), "paint", ARG_CANT, 0);
    class_addmethod(c, as_method(vectorhistory_notify), "notify", ARG_CANT, 0);

    class_addmethod(c, as_method(morvane_listMethod), "list", ARG_GIMME, 0);
    // Any atoms, so that a number missing or past an integer's range is seen and refused.
    class_addmethod(c, as_method(morvane_floatMethod), "float", ARG_GIMME, 0);
    class_addmethod(c, as_method(morvane_intMethod), "int", ARG_GIMME, 0);
    class_addmethod(c, as_method(morvane_assist), "assist", ARG_CANT, 0);
    class_addmethod(c, as_method(morvane_reset), "reset", ARG_GIMME, 0);
    class_addmethod(c, as_method(writeFilterMethod), "writefilter", ARG_GIMME, 0);
    class_addmethod(c, as_method(readFilterMethod), "readfilter", ARG_GIMME, 0);
    class_addmethod(c, as_method(writeWeightsMethod), "writeweights", ARG_GIMME, 0);

    vectorhistory_register_attribute(c, "bandsperoctave", "float32",
                                     static_cast<long>(offsetof(MorvaneSt, bandsperoctave)),
                                     as_method(morvane_set_attribute_bandsperoctave),
                                     "Number of Bands per Octave", nullptr, nullptr, "200", false);
    vectorhistory_register_attribute(c, "minfreq", "float32",
                                     static_cast<long>(offsetof(MorvaneSt, minfreq)),
                                     as_method(morvane_set_attribute_minfreq),
                                     "Minimum Frequency (Hz)", nullptr, nullptr, "201", false);
    vectorhistory_register_attribute(c, "maxfreq", "float32",
                                     static_cast<long>(offsetof(MorvaneSt, maxfreq)),
                                     as_method(morvane_set_attribute_maxfreq),
                                     "Maximum Frequency (Hz)", nullptr, nullptr, "202", false);
    vectorhistory_register_attribute(c, "omega0", "float32",
                                     static_cast<long>(offsetof(MorvaneSt, omega0)),
                                     as_method(morvane_set_attribute_omega0),
                                     "[Morlet] Carrier Frequency (z)", nullptr, nullptr, "203", false);
    vectorhistory_register_attribute(c, "delay", "float32",
                                     static_cast<long>(offsetof(MorvaneSt, delay)),
                                     as_method(morvane_set_attribute_delay),
                                     "Delay (Proportional to the Wavelet's Critical Time)", nullptr,
                                     nullptr, "204", false);
    vectorhistory_register_attribute(c, "optimisation", "symbol",
                                     static_cast<long>(offsetof(MorvaneSt, optimisation)),
                                     as_method(morvane_set_attribute_optimisation),
                                     "Optimisation of the Transform", "enum",
                                     "none standard agressive", "205", false);
    vectorhistory_register_attribute(c, "mode", "symbol", static_cast<long>(offsetof(MorvaneSt, mode)),
                                     as_method(morvane_set_attribute_mode), "Output Mode", "enum",
                                     "power magnitude", "206", false);

    class_register(gensym("box"), c);
    morvaneClass = c;

    class_addattr(c, attr_offset_new("vectorsize", gensym("float64"), 0, nullptr,
                                     as_method(morvane_set_attribute_vector_size),
                                     static_cast<long>(offsetof(MorvaneSt, vh.vectorsize))));
    class_attr_addattr_parse(c, "vectorsize", "invisible", gensym("long"), 0, "1");

    object_post(nullptr, "morvane, version %s", "(12/2015)");
}

void* morvane_new(symbol*, long argc, atom* argv)
{
    auto* x = static_cast<MorvaneSt*>(object_alloc(morvaneClass));
    if (x == nullptr)
    {
        object_error(nullptr, "morvane: cannot make the box: out of memory");
        return nullptr;
    }
    // Whatever the system gives no memory for, the box is not made: what was made of it
    // goes with it (each part is the box's as soon as it is made), and nothing of it is
    // left registered.
    try
    {
        dictionary* d = object_dictionaryarg(argc, argv);
        jbox_new(&x->vh.box, 0x1014D, argc, argv);
        x->vh.box.firstin = x;
        x->vh.outlets[VECTORHISTORY_OUTLET_UNUSED] = outlet_new(x, "list");
        x->vh.outlets[VECTORHISTORY_OUTLET_FILTERED] = outlet_new(x, "list");

        spectrum_init_symbols();
        x->filtered = static_cast<atom*>(sysmem_newptrclear(static_cast<long>(sizeof(atom))));
        x->mode = spectrum_s_empty_string;
        x->optimisation = spectrum_s_empty_string;
        x->bandsperoctave = 4.0f;
        x->minfreq = 0.1f;
        x->maxfreq = 50.0f;
        x->omega0 = 5.0f;
        x->delay = 1.5f;
        x->envelopeStep = qelem_new(x, as_method(morvane_envelope_step));
        if (x->vh.outlets[VECTORHISTORY_OUTLET_UNUSED] == nullptr ||
            x->vh.outlets[VECTORHISTORY_OUTLET_FILTERED] == nullptr || x->filtered == nullptr ||
            x->envelopeStep == nullptr)
            throw std::bad_alloc();

        auto* dataListener = new WaveletDataListener(x);
        x->vh.dataListener = dataListener;
        auto* data = new WaveletDataContainer(x, dataListener);
        x->vh.data = data;
        auto* guiListener = new WaveletGuiListener(x);
        x->vh.guiListener = guiListener;
        // JUCE draws into what it had no memory for: the panel is made where there is room.
        if (panelFactory() && !morvane_room_to_draw(0, 0))
            throw std::bad_alloc();
        SpectrumPanel* panel = panelFactory() ? panelFactory()(x, guiListener, data) : nullptr;
        x->vh.panel = panel;

        {
            // The analysis's defaults first, then the saved attributes, each set as its
            // message would set it: a box made with them builds and checks no more than one
            // given them. They are set twice, in the dictionary's order: one that another
            // makes possible (@maxfreq 150 @framerate 400) is taken the second time, and what
            // is still refused then is said once. Values already taken are not set again.
            const BoxRefusalsHeld held(x);
            vectorhistory_init(&x->vh, gensym("morvane"), nullptr, panel, guiListener, data,
                               dataListener, morvane_track_callback);
            morvane_set_mode(x, spectrum_s_power);
            morvane_set_optimisation(x, spectrum_s_standard);
            vectorhistory_process_saved(&x->vh, d);
        }
        attr_dictionary_process(x, d);

        vectorhistory_place_panel(&x->vh);
        clock_fdelay(x->vh.pollingClock, 120.0);
        jbox_ready(&x->vh.box);
    }
    catch (const std::exception& e)
    {
        // The text of a library's refusal, not of the C++ runtime.
        try
        {
            if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr)
                object_error(x, "cannot make the box: out of memory");
            else
                object_error(nullptr, "morvane: %s", e.what());
        }
        catch (const std::exception&)
        {
        }
        object_free(x);
        return nullptr;
    }
    return x;
}

void morvane_paint(MorvaneSt* x, object* view)
{
    vectorhistory_paint_view(&x->vh, view, true);
}

void morvane_free(MorvaneSt* x)
{
    if (x->envelopeStep != nullptr)
    {
        // A list in progress may set it (a change of the envelope's track).
        VectorHistoryDataLock lock(&x->vh);
        qelem_free(x->envelopeStep);
        x->envelopeStep = nullptr;
    }
    vectorhistory_delete(&x->vh);
    if (x->filtered != nullptr)
        sysmem_freeptr(x->filtered);
    x->filtered = nullptr;
    jbox_free(&x->vh.box);
}

void morvane_reset(MorvaneSt* x, symbol*, long argc, atom* argv)
{
    vectorhistory_no_values(x, "reset", argc, argv);
    VectorHistoryDataLock lock(&x->vh);
    morvane_data(x)->resetFilterBanks();
}

void morvane_assist(MorvaneSt*, void*, long io, long index, char* text)
{
    const char* help = nullptr;
    if (io == ASSIST_INLET && index == 0)
        help = "audio input and messages to the spectrum object";
    else if (io == ASSIST_OUTLET && index == 0)
        help = "fft of incoming signal";
    else if (io == ASSIST_OUTLET && index == 1)
        help = "filtered signal";
    if (help != nullptr && text != nullptr)
        strncpy_zero(text, help, ASSIST_TEXT_MAX);
}

void morvane_set_mode(MorvaneSt* x, symbol* word)
{
    if (word == nullptr || word == x->mode)
        return;
    {
        VectorHistoryDataLock lock(&x->vh);
        x->mode = word;
        morvane_data(x)->setMode(selects_magnitude(word) ? 1 : 0);
        morvane_rebuild_filterbanks(x);
    }
    symbol* named = gensym(selects_magnitude(word) ? "magnitude" : "power");
    vectorhistory_ask(&x->vh, [named](SpectrumDisplay& d) { d.modeShown = named; });
    qelem_set(x->vh.qelemRepaint);
}

void morvane_set_optimisation(MorvaneSt* x, symbol* word)
{
    if (word == nullptr || word == x->optimisation)
        return;
    const wavelet::Filterbank::Optimisation o = optimisation_of(word);
    // Measured without the data lock; taken, and the filterbanks rebuilt, under it.
    if (!morvane_admit_analysis(x, *morvane_data(x), "optimisation", o, word->name,
                                [x, word]
                                {
                                    x->optimisation = word;
                                    morvane_rebuild_filterbanks(x);
                                }))
        return;
    symbol* named = optimisation_named(word);
    vectorhistory_ask(&x->vh, [named](SpectrumDisplay& d) { d.optimisationShown = named; });
    qelem_set(x->vh.qelemRepaint);
}

