#include "tests/box/box_fixture.h"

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
    void TearDown() override { host::run_quit_tasks(); }
};
::testing::Environment* const hostQuits = ::testing::AddGlobalTestEnvironment(new HostQuits);

RecordingPanel* lastPanel = nullptr;
bool panelsOn = false;
std::thread::id testThread;

std::string num(double v)
{
    std::ostringstream out;
    out << v;
    return out.str();
}
} // namespace

RecordingPanel::RecordingPanel(MorvaneSt* owner, SpectrumGUIListener* guiListener,
                               SpectrumDataOwner* model)
    : box(owner), listener(guiListener), data(model)
{
}

void RecordingPanel::record(const std::string& line)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (std::this_thread::get_id() != testThread)
        otherThread = true;
    lines.push_back(line);
}

std::vector<std::string> RecordingPanel::take()
{
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::string> out;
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
void RecordingPanel::setFrameRate(double r)
{
    record("setFrameRate " + num(r));
}
void RecordingPanel::setBackgroundColor(const SpectrumColour& c)
{
    record("setBackgroundColor " + num(c.red) + " " + num(c.green) + " " + num(c.blue) + " " +
           num(c.alpha));
}
void RecordingPanel::setVectorColor(const SpectrumColour& c)
{
    record("setVectorColor " + num(c.red) + " " + num(c.green) + " " + num(c.blue) + " " +
           num(c.alpha));
}
void RecordingPanel::setVectorShape(const char* s)
{
    record(std::string("setVectorShape ") + s);
}
void RecordingPanel::setHistoryMode(const char* s)
{
    record(std::string("setHistoryMode ") + s);
}
void RecordingPanel::setAutoBounds(int m)
{
    record("setAutoBounds " + num(m));
}
void RecordingPanel::setHistoryVisible(bool v)
{
    record("setHistoryVisible " + num(v));
}
void RecordingPanel::setToolbarVisible(bool v)
{
    record("setToolbarVisible " + num(v));
}
void RecordingPanel::setRegionScrollbarVisible(bool v)
{
    record("setRegionScrollbarVisible " + num(v));
}
void RecordingPanel::setEditorSplit(float s)
{
    record("setEditorSplit " + num(static_cast<double>(s)));
}
int RecordingPanel::setTabsProperty(const char* p)
{
    record(std::string("setTabsProperty ") + p + " " + num(listener->isTabsVisible()));
    return 1;
}
int RecordingPanel::setToolbarProperty(const char* p)
{
    record(std::string("setToolbarProperty ") + p + " " + num(listener->getToolbarVisible()));
    return 1;
}
int RecordingPanel::setDomainRulerProperty(const char* p)
{
    record(std::string("setDomainRulerProperty ") + p + " " +
           num(listener->isDomainRulerVisible()));
    return 1;
}
int RecordingPanel::setRangeRulerProperty(const char* p)
{
    record(std::string("setRangeRulerProperty ") + p + " " + num(listener->isRangeRulerVisible()));
    return 1;
}
void RecordingPanel::setFilterActive(bool a)
{
    record("setFilterActive " + num(a));
}
void RecordingPanel::showMode(const char* w)
{
    record(std::string("showMode ") + w);
}
void RecordingPanel::showOptimisation(const char* w)
{
    record(std::string("showOptimisation ") + w);
}
void RecordingPanel::forceRedraw()
{
    record("forceRedraw");
}
int RecordingPanel::setDisplayWindow(const char* property, long, const double*, double*, double*)
{
    record(std::string("setDisplayWindow ") + property);
    return 1;
}
void RecordingPanel::createMultiEditors(int, const char* const*)
{
    // The editors listen to the tracks, which a reshape replaces.
    VostContainerSt* c = data->getVostContainer();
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
    std::lock_guard<std::mutex> lock(mutex);
    viewCalls.push_back("interface " + num(view) + " " + kind + " " + current);
    if (view >= 0 && view < 5)
        interfaces[view] = gensym(kind)->name;
}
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
            lastPanel = new RecordingPanel(box, listener, data);
            return lastPanel;
        });
}

void BoxTest::SetUp()
{
    testThread = std::this_thread::get_id();
    h = std::make_unique<host::testing::TestHost>();
    host::run_setup_once(morvane_class_setup);
    // The box tests of the data side run panel-less unless a test asks.
    use_recording_panel(false);
    h->console();
}

void BoxTest::TearDown()
{
    h.reset();
    use_recording_panel(false);
}

MorvaneSt* BoxTest::make(const std::vector<std::string>& attributes, const std::string& name)
{
    auto* x = reinterpret_cast<MorvaneSt*>(h->create("morvane", 310, 128, attributes, name));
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
    out.precision(17);
    out << "list";
    for (double v : values)
        out << ' ' << v;
    return out.str();
}

std::vector<atom> attribute_value(MorvaneSt* x, const char* name)
{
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
    return v.empty() ? -12345.0 : atom_getfloat(&v[0]);
}

std::string attribute_word(MorvaneSt* x, const char* name)
{
    const std::vector<atom> v = attribute_value(x, name);
    return v.empty() || v[0].type != ARG_SYM ? "" : v[0].value.s->name;
}

} // namespace boxtest
