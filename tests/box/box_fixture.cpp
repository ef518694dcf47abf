/*
 * Runs a Morvane box in a test host and turns what the box asks of its panel into lines of text
 * that a test can compare. SetUp creates the host, sets up the class and installs a panel factory
 * that yields null; a test that wants a panel calls use_recording_panel(true) before the factory
 * runs. The panel's methods append to two lists under one mutex, and take and takeViewCalls drain
 * them. The free functions at the end convert outlet messages, lists and attributes to and from
 * plain C++ values.
 */
#include "tests/box/box_fixture.h"

#include <algorithm>
#include <sstream>
#include <thread>

namespace boxtest
{

namespace
{
// The host runs its quit tasks when it quits; so does the test program when it
// ends. The box's task shuts JUCE down, and JUCE's leak checks at exit then
// find nothing of it left.
class HostQuits : public ::testing::Environment
{
public:
    // GoogleTest calls this once, after all tests have run. It also owns the registered object, so
    // nothing here deletes it.
    void TearDown() override { host::run_quit_tasks(); }
};
::testing::Environment* const hostQuits = ::testing::AddGlobalTestEnvironment(new HostQuits);

RecordingPanel* lastPanel = nullptr;
bool panelsOn = false;
// Set by SetUp; record compares the calling thread with it.
std::thread::id testThread;

// Default stream formatting keeps six significant digits: 30.0 becomes "30", a float 0.1 widened
// to double becomes "0.1", and 1234567 becomes "1.23457e+06". Expected lines in tests must be
// written the same way.
std::string num(double v)
{
    std::ostringstream out;
    out << v;
    return out.str();
}
} // namespace

RecordingPanel::RecordingPanel(MorvaneSt* owner, SpectrumGUIListener* guiListener,
                               SpectrumDataOwner* model)
    : box(owner), listener(guiListener), data(model), shown(spectrum_display_defaults())
{
    // The toolbar's words are named by the box.
    shown.modeShown = nullptr;
    // Starting from null makes the first word the box shows count as a change, so show records it.
    shown.optimisationShown = nullptr;
}

void RecordingPanel::record(const std::string& line)
{
    std::lock_guard<std::mutex> lock(mutex);
    // The flag is only ever raised here, so one call from another thread stays visible however
    // many follow from the test's own.
    if (std::this_thread::get_id() != testThread)
        otherThread = true;
    lines.push_back(line);
}

std::vector<std::string> RecordingPanel::take()
{
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::string> out;
    // Swapping under the lock empties the list in the same step, so a line recorded meanwhile is
    // neither lost nor returned twice.
    out.swap(lines);
    return out;
}

void RecordingPanel::setBounds(int x, int y, int width, int height)
{
    record("setBounds " + num(x) + " " + num(y) + " " + num(width) + " " + num(height));
    bounds[0] = x;
    bounds[1] = y;
    bounds[2] = width;
    bounds[3] = height;
}
// Records only the differences from the previous state, which begins as the display defaults.
// Asking for the same state twice adds nothing the second time. The lines follow the order of the
// tests below, not the order in which the box changed its settings.
void RecordingPanel::show(const SpectrumDisplay& asked, const SpectrumDisplay::Rows&)
{
    // The old state has to be copied before the next line overwrites it.
    const SpectrumDisplay was = shown;
    shown = asked;
    auto colour = [](const double* c)
    { return num(c[0]) + " " + num(c[1]) + " " + num(c[2]) + " " + num(c[3]); };
    auto on = [](atom_long v) { return num(v != 0); };
    if (asked.frameRate != was.frameRate)
        record("setFrameRate " + num(asked.frameRate));
    if (!std::equal(asked.background, asked.background + 4, was.background))
        record("setBackgroundColor " + colour(asked.background));
    if (!std::equal(asked.vector, asked.vector + 4, was.vector))
        record("setVectorColor " + colour(asked.vector));
    // Words are compared by pointer, not by their text.
    if (asked.shape != was.shape)
        record(std::string("setVectorShape ") + asked.shape->name);
    if (asked.historyMode != was.historyMode)
        record(std::string("setHistoryMode ") + asked.historyMode->name);
    if (asked.autobounds != was.autobounds)
        record("setAutoBounds " + std::to_string(asked.autobounds));
    if (asked.historyVisible != was.historyVisible)
        record("setHistoryVisible " + on(asked.historyVisible));
    if (asked.toolbar != was.toolbar)
        record("setToolbarVisible " + on(asked.toolbar));
    if (asked.strip != was.strip)
        record("setRegionScrollbarVisible " + on(asked.strip));
    if (asked.split != was.split)
        record("setEditorSplit " + num(static_cast<double>(asked.split)));
    // The raw value decides whether there is a change, but the line says only 0 or 1: going from 1
    // to 2 records "visible 1" again.
    if (asked.tabs != was.tabs)
        record("setTabsProperty visible " + num(asked.tabs > 0));
    if (asked.viewToolbars != was.viewToolbars)
        record("setToolbarProperty visible " + std::to_string(asked.viewToolbars));
    if (asked.domainRuler != was.domainRuler)
        record("setDomainRulerProperty visible " + num(asked.domainRuler != 0));
    if (asked.rangeRuler != was.rangeRuler)
        record("setRangeRulerProperty visible " + num(asked.rangeRuler != 0));
    if (asked.filter != was.filter)
        record("setFilterActive " + num(asked.filter));
    if (asked.modeShown != was.modeShown)
        record(std::string("showMode ") + asked.modeShown->name);
    if (asked.optimisationShown != was.optimisationShown)
        record(std::string("showOptimisation ") + asked.optimisationShown->name);
}
void RecordingPanel::askWindow(const WindowAsk& ask)
{
    record("askWindow " + num(ask.form) + " " + num(ask.count) + " " + num(ask.first) + " " +
           num(ask.second));
}
void RecordingPanel::forceRedraw()
{
    record("forceRedraw");
}
void RecordingPanel::redrawViews()
{
    record("redrawViews");
}
void RecordingPanel::createMultiEditors(int, const char* const*)
{
    // The editors listen to the tracks, which a reshape replaces.
    VostContainerSt* c = data->getVostContainer();
    // Stops at the smaller of the two counts: with 2 editors and 1 track only track 0 is visited.
    // The listener check keeps a track that already has the box from getting it twice.
    for (int i = 0; i < editors && c != nullptr && i < c->numTracks; ++i)
    {
        VostTrackSt* t = vostContainer_getTrackByIndex(c, 0, i);
        if (t != nullptr && vostTrack_containsListener(t, box) == 0)
            listener->addListenerToTrack(t);
    }
    record("reinitEditors");
}
void RecordingPanel::clear()
{
    record("clearTracks");
}
void RecordingPanel::trackNameChanged(int track)
{
    record("trackNameChanged " + num(track));
}
bool RecordingPanel::render(SpectrumPixels*)
{
    // The pixels are left untouched and the result is always false; only the request is noted.
    record("refresh");
    return false;
}
void RecordingPanel::getPanelBounds(int* x, int* y, int* width, int* height) const
{
    *x = bounds[0];
    *y = bounds[1];
    *width = bounds[2];
    *height = bounds[3];
}

const char* RecordingPanel::getViewInterface(int view)
{
    return view >= 0 && view < 5 ? interfaces[view] : nullptr;
}
void RecordingPanel::changeViewInterface(int view, const char* kind, const char* current)
{
    // The lock is taken directly because these lines go to viewCalls. Calling record while holding
    // it would deadlock, as record locks the same mutex.
    std::lock_guard<std::mutex> lock(mutex);
    viewCalls.push_back("interface " + num(view) + " " + kind + " " + current);
    // A view outside 0 to 4 is logged but not stored. gensym interns the name, so the kept pointer
    // outlives the caller's string.
    if (view >= 0 && view < 5)
        interfaces[view] = gensym(kind)->name;
}
// Each value carries a letter for its type, so integer 1 ("i1") and float 1.0 ("f1") stay
// distinct. View 1, key "k" and those two values give "property 1 k i1 f1".
int RecordingPanel::applyViewProperty(int view, const char* key, int count,
                                      const SpectrumViewValue* values)
{
    std::string line = "property " + num(view) + " " + key;
    for (int i = 0; i < count; ++i)
    {
        const SpectrumViewValue& v = values[i];
        if (v.type == SpectrumViewValue::typeInteger)
            line += " i" + num(v.integer);
        else if (v.type == SpectrumViewValue::typeFloat)
            line += " f" + num(v.number);
        else if (v.type == SpectrumViewValue::typeWord)
            line += std::string(" w") + v.word;
        else
            line += " ?";
    }
    std::lock_guard<std::mutex> lock(mutex);
    viewCalls.push_back(line);
    return 1;
}
std::vector<std::string> RecordingPanel::takeViewCalls()
{
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::string> out;
    out.swap(viewCalls);
    return out;
}

RecordingPanel* last_panel()
{
    return lastPanel;
}

// Affects only panels the factory builds from now on. Either way last_panel returns null until a
// new one is built.
void use_recording_panel(bool on)
{
    panelsOn = on;
    lastPanel = nullptr;
    if (!on)
    {
        // Not even the box's own panel.
        morvane_set_panel_factory([](MorvaneSt*, SpectrumGUIListener*, SpectrumDataOwner*)
                                      -> SpectrumPanel* { return nullptr; });
        return;
    }
    morvane_set_panel_factory(
        [](MorvaneSt* box, SpectrumGUIListener* listener, SpectrumDataOwner* data) -> SpectrumPanel*
        {
            // The caller of the factory receives the panel; lastPanel is just a second pointer to
            // it and nothing here deletes it.
            lastPanel = new RecordingPanel(box, listener, data);
            return lastPanel;
        });
}

void BoxTest::SetUp()
{
    // Must be set before a panel records, or its lines would count as coming from another thread.
    testThread = std::this_thread::get_id();
    h = std::make_unique<host::testing::TestHost>();
    host::run_setup_once(morvane_class_setup);
    // The box tests of the data side run panel-less unless a test asks.
    use_recording_panel(false);
    h->console();
}

void BoxTest::TearDown()
{
    // The host goes first; clearing lastPanel afterwards keeps the next test from seeing this
    // one's panel.
    h.reset();
    use_recording_panel(false);
}

MorvaneSt* BoxTest::make(const std::vector<std::string>& attributes, const std::string& name)
{
    auto* x = reinterpret_cast<MorvaneSt*>(h->create("morvane", 310, 128, attributes, name));
    // A failed expectation doesn't stop the test, so null can still reach the caller.
    EXPECT_NE(x, nullptr);
    return x;
}

bool BoxTest::send(MorvaneSt* x, const std::string& text, long inlet)
{
    return h->send(reinterpret_cast<object*>(x), text, inlet);
}

std::vector<std::string> BoxTest::console()
{
    return h->console_lines();
}

std::vector<float> floats_of(const host::OutletMessage& m)
{
    std::vector<float> out;
    for (const atom& a : m.atoms)
        out.push_back(static_cast<float>(atom_getfloat(&a)));
    return out;
}

std::string list_text(const std::vector<double>& values)
{
    std::ostringstream out;
    // Seventeen digits let a double survive the trip through text: 0.1 is written
    // 0.10000000000000001 and reads back as the same value. An empty vector gives just "list".
    out.precision(17);
    out << "list";
    for (double v : values)
        out << ' ' << v;
    return out.str();
}

std::vector<atom> attribute_value(MorvaneSt* x, const char* name)
{
    // Zero and null on entry ask the host to allocate the array, which is why it is freed below
    // once the atoms are copied.
    long argc = 0;
    atom* argv = nullptr;
    object_attr_getvalueof(x, gensym(name), &argc, &argv);
    std::vector<atom> out(argv, argv + argc);
    sysmem_freeptr(argv);
    return out;
}

double attribute_number(MorvaneSt* x, const char* name)
{
    const std::vector<atom> v = attribute_value(x, name);
    // The odd number marks an attribute without a value, which a plain 0 could not.
    return v.empty() ? -12345.0 : atom_getfloat(&v[0]);
}

std::string attribute_word(MorvaneSt* x, const char* name)
{
    const std::vector<atom> v = attribute_value(x, name);
    // Only the first atom counts, and one that isn't a symbol gives an empty string, just as no
    // value does.
    return v.empty() || v[0].type != ARG_SYM ? "" : v[0].value.s->name;
}

} // namespace boxtest
