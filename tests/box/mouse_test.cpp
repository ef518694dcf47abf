// The host's mouse and key messages, in box pixels, routed through the panel.
#include "tests/box/panel_fixture.h"

#include "box/mouse_routing.h"
#include "box/panel_toolbar.h"
#include "box/view_property.h"
#include "tests/box/host_program.h"
#include "editors/framework/widgets/EditorResizerBar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <utility>

namespace boxtest
{
namespace mouse_test
{
namespace
{

void drawEnvelope(MorvaneSt* x, WaveletDataGUI* gui);

class Mouse : public PanelTest
{
protected:
    // Lists of two streams, then three envelope points drawn: the weights they give.
    std::vector<float> listsThenEnvelope()
    {
        for (int i = 0; i < 40; ++i)
            EXPECT_TRUE(send(x, "list " + std::to_string(std::sin(i * 0.3)) + " 0.5"));
        h->advance(300);
        drawEnvelope(x, gui);
        h->advance(200);
        return morvane_data(x)->getWeights();
    }
};

// A panel point in box pixels: the panel is drawn inside a one-pixel border.
juce::Point<double> boxPoint(juce::Component* c, juce::Point<int> local, juce::Component* panel)
{
    const juce::Point<int> p = panel->getLocalPoint(c, local);
    return {p.x + 1.0, p.y + 1.0};
}

// Draws three envelope points on the filter view with command held.
void drawEnvelope(MorvaneSt* x, WaveletDataGUI* gui)
{
    EditorContainer* v = gui->getVectorContainer();
    const int w = v->getWidth();
    const int hh = v->getHeight();
    for (const juce::Point<int> p : {juce::Point<int>(w / 5, hh / 4),
                                     juce::Point<int>(w / 2, hh * 3 / 4),
                                     juce::Point<int>(w * 4 / 5, hh / 3)})
    {
        const auto b = boxPoint(v, p, gui);
        host::mouse(ob(x), "mousedown", b.x, b.y, 1 | 16);
        host::mouse(ob(x), "mousedrag", b.x + 1, b.y, 1 | 16);
        host::mouse(ob(x), "mouseup", b.x + 1, b.y, 1 | 16);
    }
}

// A part laid over a whole container, topmost: the container hands it what it
// routes to the part under the point, and it tells what it heard.
class Probe : public juce::Component
{
public:
    explicit Probe(EditorContainer* c) : container(c)
    {
        const juce::MessageManagerLock lock;
        container->addAndMakeVisible(this);
        setBounds(container->getLocalBounds());
    }
    ~Probe() override
    {
        const juce::MessageManagerLock lock;
        container->removeChildComponent(this);
    }

    void mouseEnter(const juce::MouseEvent&) override { heard.push_back("enter"); }
    void mouseExit(const juce::MouseEvent&) override { heard.push_back("exit"); }
    void mouseMove(const juce::MouseEvent&) override { heard.push_back("move"); }
    void mouseDown(const juce::MouseEvent&) override { heard.push_back("down"); }
    void mouseDrag(const juce::MouseEvent& e) override
    {
        heard.push_back("drag");
        dragY = e.y;
    }
    void mouseUp(const juce::MouseEvent& e) override
    {
        heard.push_back("up");
        upY = e.y;
    }
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override
    {
        heard.push_back("wheel");
    }
    void mouseDoubleClick(const juce::MouseEvent&) override { heard.push_back("double click"); }

    std::vector<std::string> take() { return std::exchange(heard, {}); }

    EditorContainer* container;
    std::vector<std::string> heard;
    int dragY = -1;
    int upY = -1;
};

} // namespace

TEST(MouseMaps, HostModifiersAndKeyCodes)
{
    struct ModifierCase
    {
        long host;
        int juce;
    };
    for (const ModifierCase& c : {ModifierCase{1 | 2, 9}, ModifierCase{128, 34}, ModifierCase{4, 2},
                                  ModifierCase{8, 4}, ModifierCase{16, 16}, ModifierCase{32, 32},
                                  ModifierCase{64, 64}, ModifierCase{256 | 2, 1}})
        EXPECT_EQ(spectrum_juce_modifiers(c.host).getRawFlags(), c.juce) << c.host;

    struct KeyCase
    {
        long host;
        long juce;
    };
    for (const KeyCase& c :
         {KeyCase{-9, juce::KeyPress::upKey}, KeyCase{-2, juce::KeyPress::spaceKey},
          KeyCase{-28, juce::KeyPress::F12Key}, KeyCase{-33, juce::KeyPress::numberPad0},
          KeyCase{-54, juce::KeyPress::rewindKey}, KeyCase{97, 97}, KeyCase{-1, -1},
          KeyCase{-55, -55}})
        EXPECT_EQ(spectrum_juce_key_code(c.host), c.juce) << c.host;
}

TEST_F(Mouse, DrawnEnvelopeSetsTheWeights)
{
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(send(x, "list " + std::to_string(std::sin(i * 0.3)) + " 0.5 " +
                                std::to_string(std::cos(i * 0.7))));
    h->advance(300);
    WaveletDataContainer* data = morvane_data(x);
    const unsigned bands = data->getVectorSize();
    ASSERT_GE(bands, 4u);
    EditorContainer* v = vector();
    const juce::Rectangle<int> r = v->getLocalBounds();
    const auto from = boxPoint(v, {r.getWidth() / 5, r.getHeight() / 4}, gui);
    const auto mid = boxPoint(v, {r.getWidth() / 2, r.getHeight() * 3 / 4}, gui);
    const auto to = boxPoint(v, {r.getWidth() * 4 / 5, r.getHeight() / 3}, gui);
    VostTrackSt* filter = track(2);
    ASSERT_NE(filter, nullptr);
    const int pointsBefore = filter->size;
    // Command and the left button: the filter view's edit tool draws.
    constexpr long draw = 1 | 16;
    ASSERT_TRUE(host::mouse(ob(x), "mousedown", from.x, from.y, draw));
    ASSERT_TRUE(host::mouse(ob(x), "mousedrag", mid.x, mid.y, draw));
    ASSERT_TRUE(host::mouse(ob(x), "mousedrag", to.x, to.y, draw));
    ASSERT_TRUE(host::mouse(ob(x), "mouseup", to.x, to.y, draw));
    h->advance(200);
    EXPECT_GT(filter->size, pointsBefore);
    const std::vector<float>& w = data->getWeights();
    ASSERT_EQ(w.size(), bands);
    bool varied = false;
    for (unsigned i = 0; i < bands / 2; ++i)
        varied = varied || (std::isfinite(w[i]) && w[i] < 0.99f);
    EXPECT_TRUE(varied);
    for (unsigned i = bands / 2; i < bands; ++i)
        EXPECT_EQ(w[i], 1.0f) << i;
}

// An envelope that never reaches 0: its lowest sample weighs 0, its highest 1,
// and the filtered value leaving the middle outlet is the sum so weighted.
TEST_F(Mouse, WeightsRunFromTheEnvelopesMinimumToItsMaximum)
{
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(send(x, "list " + std::to_string(std::sin(i * 0.3)) + " 0.5"));
    h->advance(300);
    WaveletDataContainer* data = morvane_data(x);
    const int half = static_cast<int>(data->getVectorSize() / 2);
    ASSERT_GE(half, 2);
    // From the first point (time 0, value 1) down to 0.4 and up to 0.8 past the view's end.
    const double end = data->getVectorTrackEndTime();
    EditorAtom add[] = {EditorAtom::fromNumber(end * 0.5), EditorAtom::fromNumber(0.4),
                        EditorAtom::fromNumber(end * 1.5), EditorAtom::fromNumber(0.8)};
    ASSERT_EQ(setViewProperty(gui, 2, "add", 4, add), 1);
    h->advance(200);

    OvuTrackReference& sampled = data->weightsTrack();
    ASSERT_EQ(sampled.getSize(), half);
    std::vector<float> s;
    for (int i = 0; i < half; ++i)
        s.push_back(sampled.getMxData(i)[0]);
    const float lo = *std::min_element(s.begin(), s.end());
    const float hi = *std::max_element(s.begin(), s.end());
    ASSERT_GT(lo, 0.1f) << "the envelope must stay above 0 for this test";
    ASSERT_GT(hi - lo, 0.1f);
    const std::vector<float> w = data->getWeights();
    ASSERT_EQ(w.size(), data->getVectorSize());
    for (int i = 0; i < half; ++i)
        EXPECT_FLOAT_EQ(w[static_cast<std::size_t>(i)],
                        (s[static_cast<std::size_t>(i)] - lo) / (hi - lo))
            << i;
    for (std::size_t i = static_cast<std::size_t>(half); i < w.size(); ++i)
        EXPECT_EQ(w[i], 1.0f) << i;

    h->outlets();
    ASSERT_TRUE(send(x, "list 0.3 0.2"));
    const auto out = h->outlets();
    ASSERT_EQ(out.size(), 2u);
    ASSERT_EQ(out[0].outlet, 1);
    ASSERT_EQ(out[0].atoms.size(), 1u);
    const std::vector<float> spectrum = floats_of(out[1]);
    ASSERT_EQ(spectrum.size(), w.size());
    double weighted = 0.0;
    for (std::size_t k = 0; k < w.size(); ++k)
        weighted += static_cast<double>(spectrum[k]) * static_cast<double>(w[k]);
    EXPECT_NEAR(atom_getfloat(&out[0].atoms[0]), weighted, 1e-6 * std::fabs(weighted) + 1e-12);
}

TEST_F(Mouse, HistoryPressShowsTheCursorUntilTheRelease)
{
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(send(x, "list " + std::to_string(i % 5) + " 1"));
    h->advance(300);
    EditorContainer* hc = history();
    const auto p = boxPoint(hc, {hc->getWidth() / 3, hc->getHeight() / 2}, gui);
    hc->setCursorVisible(0);
    host::mouse(ob(x), "mousedown", p.x, p.y, 16);
    EXPECT_TRUE(hc->isCursorVisible());
    EXPECT_TRUE(hc->isParentOf(gui->getPressedComponent()));
    host::mouse(ob(x), "mouseup", p.x, p.y, 16);
    EXPECT_FALSE(hc->isCursorVisible());
    h->advance(200);
}

TEST_F(Mouse, VectorPressKeepsItsDragsAndReleaseAboveTheBar)
{
    h->advance(300);
    EditorContainer* v = vector();
    const auto down = boxPoint(v, {v->getWidth() / 2, v->getHeight() / 2}, gui);
    EditorContainer* hc = history();
    const auto below = boxPoint(hc, {hc->getWidth() / 2, hc->getHeight() / 2}, gui);
    hc->setCursorVisible(0);
    host::mouse(ob(x), "mousedown", down.x, down.y, 1 | 16);
    EXPECT_TRUE(v->isParentOf(gui->getPressedComponent()));
    host::mouse(ob(x), "mousedrag", below.x, below.y, 1 | 16);
    EXPECT_TRUE(v->isParentOf(gui->getPressedComponent()));
    EXPECT_FALSE(hc->isCursorVisible()) << "the history side saw nothing";
    host::mouse(ob(x), "mouseup", below.x, below.y, 1 | 16);
    EXPECT_EQ(gui->getPressedComponent(), nullptr);
    EXPECT_FALSE(hc->isCursorVisible());
}

// Drags and the release of a press the vector container took stay inside it,
// however far below they go: the part pressed hears them at its bottom edge.
TEST_F(Mouse, VectorPressHoldsItsDragsAndReleaseInsideTheContainer)
{
    h->advance(300);
    EditorContainer* v = vector();
    Probe probe(v);
    const auto down = boxPoint(v, {v->getWidth() / 2, v->getHeight() / 2}, gui);
    EditorContainer* hc = history();
    const auto onHistory = boxPoint(hc, {hc->getWidth() / 2, hc->getHeight() / 2}, gui);
    const double belowPanel = gui->getHeight() + 40.0;
    // The pointer comes there first, as the host moves it.
    host::mouse(ob(x), "mousemove", down.x, down.y, 0);
    probe.take();
    host::mouse(ob(x), "mousedown", down.x, down.y, 16);
    ASSERT_TRUE(v->isParentOf(gui->getPressedComponent()));
    for (const double y : {onHistory.y, belowPanel})
    {
        host::mouse(ob(x), "mousedrag", down.x, y, 16);
        EXPECT_EQ(probe.dragY, v->getHeight()) << y;
    }
    host::mouse(ob(x), "mouseup", down.x, belowPanel, 16);
    EXPECT_EQ(probe.upY, v->getHeight());
    // Released off the panel, the pointer is off it: the part then hears it leave.
    EXPECT_EQ(probe.take(), (std::vector<std::string>{"down", "drag", "drag", "up", "exit"}));
    EXPECT_EQ(gui->getPressedComponent(), nullptr);
}

// Moves, wheels and double clicks on the toolbar's controls, and the wheel on
// the split bar, have no route of their own: the container on their side gets
// them, the history container, at a point outside its views.
TEST_F(Mouse, PartsWithoutTheirOwnRouteGiveTheirEventsToTheContainers)
{
    h->advance(300);
    auto* bar = dynamic_cast<ChooserToolbar*>(gui->getToolbar());
    ASSERT_NE(bar, nullptr);
    EditorContainer* hc = history();
    Probe probe(hc);
    const auto onProbe = boxPoint(hc, {hc->getWidth() / 2, hc->getHeight() / 2}, gui);
    auto middle = [this](juce::Component* c)
    { return boxPoint(c, {c->getWidth() / 2, c->getHeight() / 2}, gui); };
    struct Case
    {
        const char* name;
        juce::Component* part;
        const char* gesture;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        // Off the part hovered in the container: it hears its exit.
        {"move on the first chooser", bar->getFirstChooser(), "mousemove", {"exit"}},
        {"move on the second chooser", bar->getSecondChooser(), "mousemove", {"exit"}},
        {"move on the filter button", bar->getFilterButton(), "mousemove", {"exit"}},
        // The part that holds the container's press gets the wheel.
        {"wheel on the first chooser", bar->getFirstChooser(), "mousewheel", {"wheel"}},
        {"wheel on the filter button", bar->getFilterButton(), "mousewheel", {"wheel"}},
        {"wheel on the split bar", gui->getResizerBar(), "mousewheel", {"wheel"}},
        // The container takes a double click as a press on what is there, itself:
        // a wheel that follows no longer reaches the part pressed before.
        {"double click on the second chooser", bar->getSecondChooser(), "mousedoubleclick", {}},
        {"double click on the filter button", bar->getFilterButton(), "mousedoubleclick", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.part, nullptr);
        const auto at = middle(c.part);
        ASSERT_EQ(gui->getComponentAt(static_cast<int>(at.x) - 1, static_cast<int>(at.y) - 1),
                  c.part);
        // The probe holds the history container's press and its hover.
        host::mouse(ob(x), "mousemove", onProbe.x, onProbe.y, 0);
        probe.take();
        host::mouse(ob(x), "mousedown", onProbe.x, onProbe.y, 16);
        host::mouse(ob(x), "mouseup", onProbe.x, onProbe.y, 16);
        host::mouse(ob(x), "mousemove", onProbe.x, onProbe.y, 0);
        const std::vector<std::string> setUp = probe.take();
        ASSERT_GE(setUp.size(), 3u);
        ASSERT_EQ(setUp[0], "down");
        ASSERT_EQ(setUp[1], "up");
        ASSERT_EQ(setUp.back(), "move");
        const std::string gesture = c.gesture;
        if (gesture == "mousewheel")
            host::mousewheel(ob(x), at.x, at.y, 0, 0.0, 1.0);
        else
            host::mouse(ob(x), c.gesture, at.x, at.y, 0);
        if (gesture == "mousedoubleclick")
            host::mousewheel(ob(x), onProbe.x, onProbe.y, 0, 0.0, 1.0);
        EXPECT_EQ(probe.take(), c.heard);
    }
}

// A release outside the panel goes where the press went: to the part the
// vector container gave it, held inside that container, and on the history
// side it hides the edit cursor the press showed.
TEST_F(Mouse, ReleaseOutsideThePanelReachesThePressedPart)
{
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(send(x, "list " + std::to_string(i % 5) + " 1"));
    h->advance(300);
    {
        EditorContainer* v = vector();
        Probe probe(v);
        const auto down = boxPoint(v, {v->getWidth() / 2, v->getHeight() / 2}, gui);
        host::mouse(ob(x), "mousemove", down.x, down.y, 0);
        probe.take();
        host::mouse(ob(x), "mousedown", down.x, down.y, 16);
        host::mouse(ob(x), "mouseup", -20.0, down.y, 16);
        EXPECT_EQ(probe.take(), (std::vector<std::string>{"down", "up", "exit"}));
        EXPECT_EQ(probe.upY, v->getHeight() / 2);
    }
    EditorContainer* hc = history();
    const auto down = boxPoint(hc, {hc->getWidth() / 3, hc->getHeight() / 2}, gui);
    hc->setCursorVisible(0);
    host::mouse(ob(x), "mousedown", down.x, down.y, 16);
    ASSERT_TRUE(hc->isCursorVisible());
    host::mouse(ob(x), "mouseup", down.x, gui->getHeight() + 40.0, 16);
    EXPECT_FALSE(hc->isCursorVisible());
    h->advance(200);
}

// A release over the split bar of a press a view took goes to that view, on either side:
// the split bar hears nothing of it, and the view ends its selection; then the pointer rests
// over the bar, and the view hears that it left.
TEST_F(Mouse, ReleaseOverTheSplitBarReachesThePressedView)
{
    h->advance(300);
    const auto bar = boxPoint(gui->getResizerBar(),
                              {gui->getResizerBar()->getWidth() / 2, gui->getResizerBar()->getHeight() / 2},
                              gui);
    for (EditorContainer* c : {vector(), history()})
    {
        SCOPED_TRACE(c == vector() ? "vector" : "history");
        Probe probe(c);
        const auto down = boxPoint(c, {c->getWidth() / 2, c->getHeight() / 2}, gui);
        host::mouse(ob(x), "mousemove", down.x, down.y, 0);
        probe.take();
        host::mouse(ob(x), "mousedown", down.x, down.y, 16);
        host::mouse(ob(x), "mouseup", bar.x, bar.y, 16);
        EXPECT_EQ(probe.take(), (std::vector<std::string>{"down", "up", "exit"}));
        EXPECT_EQ(gui->getPressedComponent(), nullptr);
        EXPECT_EQ(x->vh.resizerHovered, 1);
    }
}

TEST_F(Mouse, SplitBarHoverAndDrag)
{
    h->advance(300);
    EditorResizerBar* bar = gui->getResizerBar();
    ASSERT_NE(bar, nullptr);
    const auto on = boxPoint(bar, {bar->getWidth() / 2, bar->getHeight() / 2}, gui);
    EditorContainer* v = vector();
    const auto off = boxPoint(v, {v->getWidth() / 2, v->getHeight() / 2}, gui);

    host::mouse(ob(x), "mousemove", on.x, on.y, 0);
    EXPECT_EQ(x->vh.resizerHovered, 1);
    host::mouse(ob(x), "mousemove", on.x + 3, on.y, 0);
    EXPECT_EQ(x->vh.resizerHovered, 1);
    host::mouse(ob(x), "mousemove", off.x, off.y, 0);
    EXPECT_EQ(x->vh.resizerHovered, 0);

    const float before = gui->getEditorPercSize();
    // Pressed where it is lit, the bar stays lit while it is dragged, and its picture with it.
    const juce::Image unlit = bar->createComponentSnapshot(bar->getLocalBounds());
    host::mouse(ob(x), "mousemove", on.x, on.y, 0);
    ASSERT_TRUE(bar->isActive());
    const juce::Image lit = bar->createComponentSnapshot(bar->getLocalBounds());
    const juce::Point<int> middle(bar->getWidth() / 2, bar->getHeight() / 2);
    ASSERT_NE(lit.getPixelAt(middle.x, middle.y), unlit.getPixelAt(middle.x, middle.y));
    host::mouse(ob(x), "mousedown", on.x, on.y, 16);
    EXPECT_EQ(gui->getPressedComponent(), gui->getResizerBar());
    EXPECT_TRUE(bar->isActive()) << "pressed";
    for (const int by : {-5, -10, -20})
    {
        host::mouse(ob(x), "mousedrag", on.x, on.y + by, 16);
        EXPECT_TRUE(bar->isActive()) << "dragged by " << by;
        const juce::Image now = bar->createComponentSnapshot(bar->getLocalBounds());
        EXPECT_EQ(now.getPixelAt(middle.x, middle.y), lit.getPixelAt(middle.x, middle.y))
            << "dragged by " << by;
    }
    host::mouse(ob(x), "mouseup", on.x, on.y - 20, 16);
    EXPECT_EQ(gui->getPressedComponent(), nullptr);
    EXPECT_NE(gui->getEditorPercSize(), before);
    EXPECT_LT(bar->getY(), static_cast<int>(on.y) - 1 - bar->getHeight() / 2);
}

TEST_F(Mouse, PointsOutsideThePanelFindNothing)
{
    h->advance(300);
    history()->setCursorVisible(0);
    // Box pixel 0 is the border: panel pixel -1.
    host::mouse(ob(x), "mousedown", 0, 40, 16);
    EXPECT_EQ(gui->getPressedComponent(), nullptr);
    EXPECT_FALSE(history()->isCursorVisible());
    host::mouse(ob(x), "mouseenter", -5, -5, 0);
    host::mouse(ob(x), "mousemove", 1000, 40, 0);
    host::mousewheel(ob(x), -3, 40, 0, 0.0, 1.0);
    host::mouse(ob(x), "mousedoubleclick", 40, 1000, 0);
    host::mouse(ob(x), "mouseup", 0, 40, 16);
    EXPECT_EQ(x->vh.regionHovered, 0);
    EXPECT_EQ(x->vh.resizerHovered, 0);
}

TEST_F(Mouse, FilterButtonClickTurnsFilteringOff)
{
    h->advance(300);
    auto* bar = dynamic_cast<ChooserToolbar*>(gui->getToolbar());
    ASSERT_NE(bar, nullptr);
    juce::Component* button = bar->getFilterButton();
    ASSERT_NE(button, nullptr);
    const auto p = boxPoint(button, {button->getWidth() / 2, button->getHeight() / 2}, gui);
    ASSERT_EQ(gui->getComponentAt(static_cast<int>(p.x) - 1, static_cast<int>(p.y) - 1), button);
    host::mouse(ob(x), "mousedown", p.x, p.y, 16);
    host::mouse(ob(x), "mouseup", p.x, p.y, 16);
    h->advance(100);
    EXPECT_FALSE(x->vh.display.filter);
    EXPECT_FALSE(gui->isFilterActive());
}

TEST_F(Mouse, KeysReachTheContainersAndAnswerZero)
{
    h->advance(300);
    // Neither container takes a plain letter; the host's method still exists.
    EXPECT_TRUE(host::key(ob(x), 97, 0, 97));
    EXPECT_TRUE(host::key(ob(x), -9, 2, 0));
    h->advance(100);
}

TEST_F(Mouse, ReleaseAfterTheEditorsWereReplacedReachesNothingDeleted)
{
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(send(x, "list " + std::to_string(i % 3) + " 1"));
    h->advance(300);
    EditorContainer* hc = history();
    const auto p = boxPoint(hc, {hc->getWidth() / 2, hc->getHeight() / 2}, gui);
    host::mouse(ob(x), "mousedown", p.x, p.y, 16);
    // The views under the press go away and new ones come.
    vectorhistory_clear_tracks(&x->vh);
    vectorhistory_reinit_editors(&x->vh);
    h->advance(100);
    // Released outside the panel: the press's component is gone, nothing is delivered.
    host::mouse(ob(x), "mouseup", -20, -20, 16);
    EXPECT_EQ(gui->getPressedComponent(), nullptr);
    h->advance(100);
    EXPECT_GT(gui->getNumEditors(), 0);
}

// The weights follow edits of the envelope only: a rebuild with as many
// bands keeps them, a new band count puts them back to 1, and clear resets
// the envelope and the samples the weights file holds but not the weights.
TEST_F(Mouse, WeightsAcrossRebuildsAndClear)
{
    const ScratchFolder folder("mouse_weights");
    auto samplesFile = [this, &folder](const std::string& name)
    {
        EXPECT_TRUE(send(x, "writeweights " + folder.file(name)));
        return slurp(folder.file(name));
    };
    std::string zeros;
    for (int i = 0; i < 18; ++i)
        zeros += "0.00000\n";
    // A new box: every weight 1, the samples all 0.
    EXPECT_EQ(morvane_data(x)->getWeights(), std::vector<float>(36, 1.0f));
    EXPECT_EQ(samplesFile("new.txt"), zeros);

    const std::vector<float> drawn = listsThenEnvelope();
    ASSERT_NE(drawn, std::vector<float>(36, 1.0f));
    const int points = track(2)->size;
    ASSERT_GT(points, 1);
    const std::string sampled = samplesFile("drawn.txt");
    ASSERT_NE(sampled, zeros);

    for (const char* rebuild : {"mode magnitude", "optimisation none", "mode power"})
    {
        SCOPED_TRACE(rebuild);
        ASSERT_TRUE(send(x, rebuild));
        h->advance(200);
        EXPECT_EQ(morvane_data(x)->getWeights(), drawn);
        EXPECT_EQ(track(2)->size, points);
    }

    ASSERT_TRUE(send(x, "clear"));
    h->advance(200);
    EXPECT_EQ(track(2)->size, 1);
    EXPECT_EQ(morvane_data(x)->getWeights(), drawn);
    EXPECT_EQ(samplesFile("cleared.txt"), zeros);
    h->outlets();
    ASSERT_TRUE(send(x, "list 0.3 0.2"));
    const auto out = h->outlets();
    ASSERT_EQ(out.size(), 2u);
    const std::vector<float> spectrum = floats_of(out[1]);
    double weighted = 0.0;
    for (std::size_t k = 0; k < spectrum.size(); ++k)
        weighted += static_cast<double>(spectrum[k]) * static_cast<double>(drawn[k]);
    EXPECT_NEAR(atom_getfloat(&out[0].atoms[0]), weighted, 1e-6 * std::fabs(weighted) + 1e-12);

    ASSERT_TRUE(send(x, "bandsperoctave 8"));
    ASSERT_TRUE(send(x, "mode magnitude"));
    h->advance(200);
    const std::size_t bands = morvane_data(x)->getVectorSize();
    ASSERT_NE(bands, 36u);
    EXPECT_EQ(morvane_data(x)->getWeights(), std::vector<float>(bands, 1.0f));
    EXPECT_EQ(track(2)->size, 1);
}

TEST_F(Mouse, ReadFilterRestoresTheDrawnWeights)
{
    const std::vector<float> drawn = listsThenEnvelope();
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("mouse_filter_" + std::to_string(::getpid()) + ".txt"))
                                 .string();
    ASSERT_TRUE(send(x, "writefilter \"" + path + "\""));

    // A file that cannot be read changes neither envelope nor weights.
    const int points = track(2)->size;
    ASSERT_TRUE(send(x, "readfilter /nonexistent/folder/none.txt"));
    h->advance(100);
    EXPECT_EQ(track(2)->size, points);
    EXPECT_EQ(morvane_data(x)->getWeights(), drawn);

    // Another envelope, then the file brings the first one's weights back.
    EditorContainer* v = vector();
    const auto b = boxPoint(v, {v->getWidth() / 3, v->getHeight() / 2}, gui);
    host::mouse(ob(x), "mousedown", b.x, b.y, 1 | 16);
    host::mouse(ob(x), "mouseup", b.x, b.y, 1 | 16);
    h->advance(100);
    ASSERT_NE(morvane_data(x)->getWeights(), drawn);
    ASSERT_TRUE(send(x, "readfilter \"" + path + "\""));
    h->advance(200);
    EXPECT_EQ(track(2)->size, points);
    const std::vector<float>& back = morvane_data(x)->getWeights();
    ASSERT_EQ(back.size(), drawn.size());
    for (std::size_t i = 0; i < back.size(); ++i)
        EXPECT_NEAR(back[i], drawn[i], 1e-2) << i; // the file keeps 6 digits
    std::remove(path.c_str());
}

} // namespace mouse_test
} // namespace boxtest
