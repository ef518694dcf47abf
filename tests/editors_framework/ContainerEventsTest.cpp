/*
 * Plays the host to an EditorContainer: each test feeds positions and keys to its setMouse and
 * setKeyPressed calls, then checks the result code, the component that was reached and what the
 * container remembers. Plain components record what reaches them in their own log, while stub
 * views are watched through the lines the current tool sends to the listener. The press target,
 * the base of relative drags, the hovered part and the last modifiers carry over from one call to
 * the next, so the order of calls inside a test is part of what it checks. Positions go in as
 * container pixels and come out in the pixels of the component that receives them.
 */
#include "tests/editors_framework/ContainerFixture.h"

#include "editors/framework/widgets/EditorTabbedButtonBar.h"
#include "testing/editors/RoutingByClassName.h"

#include <climits>

namespace container_events_test
{
namespace
{
juce::String xy(juce::Point<int> p)
{
    return juce::String(p.x) + "," + juce::String(p.y);
}

// Records the handlers the routing calls, with the event's positions and click count.
struct ProbeComponent : juce::Component
{
    juce::StringArray log;
    // Writes one line per event, so a whole sequence can be compared as a list. A press at 110,60
    // on a probe placed at 100,50 gives "down 10,10 from 10,10 x1". The word "orphan" is added
    // when the event has no original component, so an expected line without it also checks that
    // one was set.
    void note(const char* what, const juce::MouseEvent& e)
    {
        log.add(juce::String(what) + " " + xy(e.getPosition()) + " from " +
                xy(e.getMouseDownPosition()) + " x" + juce::String(e.getNumberOfClicks()) +
                (e.originalComponent != nullptr ? "" : " orphan"));
    }
    void mouseDown(const juce::MouseEvent& e) override { note("down", e); }
    void mouseDrag(const juce::MouseEvent& e) override { note("drag", e); }
    void mouseUp(const juce::MouseEvent& e) override { note("up", e); }
    void mouseEnter(const juce::MouseEvent& e) override { note("enter", e); }
    void mouseExit(const juce::MouseEvent& e) override { note("exit", e); }
    void mouseMove(const juce::MouseEvent& e) override { note("move", e); }
    void mouseDoubleClick(const juce::MouseEvent& e) override { note("double", e); }
    // Adds two lines, the position first and the deltas after it; tests that count log entries
    // must allow for both.
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& w) override
    {
        note("wheel", e);
        log.add("delta " + juce::String(w.deltaX) + " " + juce::String(w.deltaY));
    }
    // The probe claims the key. The container's own result can be true without a probe being
    // reached, so tests read the log to see where a key went.
    bool keyPressed(const juce::KeyPress& k) override
    {
        log.add("key " + juce::String(k.getKeyCode()));
        return true;
    }
};

// A probe that tells the routing what it is.
template <DralRouteKind Kind> struct DeclaredProbe : ProbeComponent, DralRoutable
{
    // The kind is fixed by the template argument, so each alias below is a type of its own that
    // differs from the others in nothing but what it declares.
    DralRouteKind getRouteKind() const override { return Kind; }
};

// Helpers nested in later editors carry the editor's name in theirs; what they declare
// decides, not their names.
struct LaterSonogramEditor
{
    // Declares no kind, although its qualified name contains an editor's name.
    struct Knob : ProbeComponent
    {
    };
};
struct LaterMarkersEditor
{
    // The opposite case to the knob: the name again starts with an editor's, but a declared kind
    // is there to decide the row.
    struct InspectorToolbar : DeclaredProbe<DralRouteKind::viewToolbar>
    {
    };
};
using FakeMatrixRowsToolbar = DeclaredProbe<DralRouteKind::rowsToolbar>;
using FakeEditorTextField = DeclaredProbe<DralRouteKind::textField>;
using FakeDeleteTabButton = DeclaredProbe<DralRouteKind::deleteTabButton>;
// A view in its own words that is no editor: the tool could not work on it.
using FakeViewNoEditor = DeclaredProbe<DralRouteKind::view>;
struct FakeOtherButton : ProbeComponent
{
};
// An editor named as the views are that does not declare itself one.
struct UndeclaredWaveEditor : StubEditor
{
    using StubEditor::StubEditor;
};

const juce::ModifierKeys none;
const juce::ModifierKeys shift(juce::ModifierKeys::shiftModifier);

// A container that is never made visible, as the box holds it.
class ContainerEvents : public ContainerFixture
{
protected:
    // The base must run first, since it makes the container that the next lines set up. With the
    // tool bar and scroll bar hidden their strips take no room, and the size puts the first
    // coordinates outside at x = 300 and y = 200, which the hit tests rely on.
    void SetUp() override
    {
        ContainerFixture::SetUp();
        container->setToolbarVisible(DralTypes::toolbar_invisible);
        container->setDomainScrollbarVisible(false);
        container->setSize(300, 200);
    }

    // One juxtaposed view per entry, domain in pixels: the region tool reports each routed
    // event as "outputMouse code time value" with time = x inside the view.
    void makeViewsInPixels(int n)
    {
        container->setLayout(DralTypes::layout_juxtaposed, {});
        juce::Array<DralEditor*> views;
        // A domain of 300 over a container 300 wide gives one unit per pixel, so x = 4 is reported
        // as time 4.
        for (int i = 0; i < n; ++i)
            views.add(makeView("v" + juce::String(i), 300.0, "superposed", true));
        container->createMultiEditor(views);
        container->setTool(DralTypes::tool_region);
        // Whatever was reported while the views were made is dropped, so tests can compare whole
        // lists.
        listener.log.clear();
    }

    // The container gets a plain reference and does not own the probe; the vector does. The
    // returned reference stays valid when the vector grows, because the pointers move and not the
    // components. A new child goes in front of its siblings, so a later probe covers an earlier
    // one where they overlap.
    template <typename Probe = ProbeComponent> Probe& addProbe(juce::Rectangle<int> bounds)
    {
        auto probe = std::make_unique<Probe>();
        probe->setBounds(bounds);
        container->addAndMakeVisible(*probe);
        // Taken before the move, which leaves the pointer empty.
        auto& ref = *probe;
        probes.push_back(std::move(probe));
        return ref;
    }

    // Keeps the lines that start with the prefix and cuts each at its last space. For "outputAtoms
    // region 4 9" that leaves "outputAtoms region 4", so the end of a region has to be checked on
    // the full line in the listener.
    juce::StringArray mouseLog(const juce::String& prefix = "outputMouse")
    {
        juce::StringArray lines;
        for (const auto& line : listener.log)
            if (line.startsWith(prefix))
                lines.add(line.upToLastOccurrenceOf(" ", false, false)); // value dropped
        return lines;
    }

    // The container goes first and lets go of its children without deleting them, which leaves the
    // probes to the vector. One test also calls this midway to start again with a new container.
    void TearDown() override
    {
        ContainerFixture::TearDown();
        probes.clear();
    }

    // Kept in the order they were added, so begin() is the first probe of a test.
    std::vector<std::unique_ptr<juce::Component>> probes;
};

TEST_F(ContainerEvents, HitTestWorksOnAContainerNeverShown)
{
    auto& probe = addProbe({100, 50, 50, 40});
    ASSERT_FALSE(container->isVisible());
    // The qualified call runs JUCE's own hit test, which finds nothing in a component that is not
    // visible. The next line asks the container's version for the same point.
    EXPECT_EQ(container->juce::Component::getComponentAt(110, 60), nullptr);
    EXPECT_EQ(container->getComponentAt(110, 60), &probe);
    EXPECT_EQ(container->getComponentAt(5, 5), container.get());
    // The right and bottom edges are exclusive: 300 and 200 already lie outside, as the negative
    // coordinates do.
    for (auto p : {juce::Point<int>{-1, 5}, {300, 5}, {5, 200}, {5, -3}})
        EXPECT_EQ(container->getComponentAt(p.x, p.y), nullptr) << xy(p);
    // Only the container's own visibility is overlooked; a hidden child is still passed over, and
    // the point falls through to the container.
    probe.setVisible(false);
    EXPECT_EQ(container->getComponentAt(110, 60), container.get());
}

TEST_F(ContainerEvents, PressDragsAndReleaseReachTheComponentUnderThePress)
{
    auto& probe = addProbe({100, 50, 50, 40});
    EXPECT_EQ(container->setMouseDown(110, 60, none), 1);
    EXPECT_EQ(container->setMouseDragDelta(5, 0, none), 1);
    EXPECT_EQ(container->setMouseDragDelta(5, 0, none), 1);
    // An absolute drag does not move the base of the relative ones.
    EXPECT_EQ(container->setMouseDrag(250, 150, none), 1);
    // The relative drags so far add up to 120,60, so this one lands at 121,61, which is 21,11 in
    // the probe. Counted from the absolute drag it would have been 151,101.
    EXPECT_EQ(container->setMouseDragDelta(1, 1, none), 1);
    // A release reports its own position as the press position too, hence "from 12,11" where the
    // drags say "from 10,10".
    EXPECT_EQ(container->setMouseUp(112, 61, none), 1);
    EXPECT_EQ(probe.log,
              juce::StringArray({"down 10,10 from 10,10 x1", "drag 15,10 from 10,10 x1",
                                 "drag 20,10 from 10,10 x1", "drag 150,100 from 10,10 x1",
                                 "drag 21,11 from 10,10 x1", "up 12,11 from 12,11 x1"}));
    // The release does not clear the press target; later wheel and key events still depend on it.
    EXPECT_EQ(container->getPressedComponent(), &probe);
}

// Saturated deltas (a host's huge drag) add up in 64 bits and stop where JUCE's
// coordinates reach; a drag back from there moves from that edge.
TEST_F(ContainerEvents, SaturatedDragDeltasStopAtTheCoordinateLimit)
{
    auto& probe = addProbe({100, 50, 50, 40});
    const int far = DralUtilities::pixelLimit;
    struct Case
    {
        int dx, dy;
        int x, y; // where the container puts the pointer
    };
    // The rows run in order on one pointer, each starting where the last one stopped. The second
    // would overflow 32 bits, since it adds INT_MAX to a coordinate already at the limit, and must
    // leave the pointer where it is. The third shows that nothing beyond the edge was stored: -5
    // gives far - 5 at once.
    const Case cases[] = {
        {INT_MAX, INT_MIN, far, -far},
        {INT_MAX, INT_MIN, far, -far},
        {-5, 3, far - 5, -far + 3},
        {INT_MIN, INT_MAX, -far, far},
    };
    EXPECT_EQ(container->setMouseDown(110, 60, none), 1);
    for (const Case& c : cases)
    {
        EXPECT_EQ(container->setMouseDragDelta(c.dx, c.dy, none), 1);
        // Only the newest entry is compared. The table holds container pixels, so the probe's
        // corner at 100,50 is taken off.
        EXPECT_EQ(probe.log[probe.log.size() - 1],
                  "drag " + xy({c.x - 100, c.y - 50}) + " from 10,10 x1");
    }
}

TEST_F(ContainerEvents, DoubleClickWheelEnterAndExitOnAComponent)
{
    auto& probe = addProbe({100, 50, 50, 40});
    // The double click takes the press: the wheel then goes to it wherever the pointer is.
    EXPECT_EQ(container->setMouseDblClick(110, 60, none), 1);
    // The pointer is off the probe here, so its position turns negative: 20,20 less the corner
    // 100,50 is -80,-30.
    EXPECT_EQ(container->setMouseWheel(20, 20, none, 0.5, -0.25), 1);
    // A result of 0 does not mean that no handler ran: the enter, the move and the exit all return
    // it and all reach the probe.
    EXPECT_EQ(container->setMouseEnter(120, 70, none), 0);
    EXPECT_EQ(container->setMouseMove(121, 70, none), 0);
    EXPECT_EQ(container->setMouseExit(400, 70, none), 0);
    EXPECT_EQ(probe.log,
              juce::StringArray({"double 10,10 from 10,10 x1", "wheel -80,-30 from -80,-30 x1",
                                 "delta 0.5 -0.25", "enter 20,20 from 20,20 x1",
                                 "move 21,20 from 21,20 x1", "exit 300,20 from 300,20 x1"}));
    // The container itself has no handlers: nothing on screen changes.
    EXPECT_EQ(container->setMouseDblClick(5, 5, none), 0);
    EXPECT_EQ(container->setMouseWheel(5, 5, none, 0.0, 1.0), 0);
}

TEST_F(ContainerEvents, PressTargetsThatWentAway)
{
    auto& probe = addProbe({100, 50, 50, 40});
    auto& below = addProbe({0, 0, 300, 200});
    // It covers the whole container, so it has to go behind the first probe for the press to reach
    // that one.
    below.toBack();
    container->setMouseDown(110, 60, none);
    // From here the reference to the first probe is dangling and must not be read; the remaining
    // checks go through the other one.
    probes.erase(probes.begin()); // the press target is deleted
    (void)probe;
    // With its target gone, the drag goes to what lies under the pointer now. The press position
    // outlives the target: the log still says "from 110,60", the same in both systems because this
    // probe sits at 0,0.
    EXPECT_EQ(container->setMouseDrag(120, 70, none), 1);
    EXPECT_EQ(below.log, juce::StringArray({"drag 120,70 from 110,60 x1"}));
    // Release and wheel fall back to the container itself.
    EXPECT_EQ(container->setMouseUp(120, 70, none), 1);
    EXPECT_EQ(container->setMouseWheel(120, 70, none, 0.0, 1.0), 0);
    // Still the drag alone: neither the release nor the wheel was passed to the probe under the
    // pointer.
    EXPECT_EQ(below.log.size(), 1);
}

TEST_F(ContainerEvents, PressOutsideGoesToTheContainer)
{
    // No component lies at this point, yet the press is kept and the container becomes its own
    // target.
    EXPECT_EQ(container->setMouseDown(-10, 500, none), 1);
    EXPECT_EQ(container->getPressedComponent(), container.get());
}

TEST_F(ContainerEvents, DeclaredKindsPickTheRowNotClassNames)
{
    auto& knob = addProbe<LaterSonogramEditor::Knob>({0, 0, 20, 20});
    auto& inspector = addProbe<LaterMarkersEditor::InspectorToolbar>({40, 0, 20, 20});
    auto& pretender = addProbe<FakeViewNoEditor>({80, 0, 20, 20});
    // Makes sure the name really holds an editor's name; without that the press below would prove
    // nothing about names.
    EXPECT_TRUE(RoutingByClassName::classNameOf(knob).contains("LaterSonogramEditor::Knob"));
    // Not an editor although named after one: it gets its own handler.
    EXPECT_EQ(container->setMouseDown(5, 5, none), 1);
    EXPECT_EQ(knob.log.size(), 1);
    // The declared view tool bar answers a press with 2, where the knob that declares nothing
    // gives 1.
    EXPECT_EQ(container->setMouseDown(45, 5, none), 2);
    EXPECT_EQ(inspector.log.size(), 1);
    // Declaring the view kind is not enough: the probe is no DralEditor, so its own handlers get
    // the events and it is never remembered as the hovered editor.
    EXPECT_EQ(container->setMouseDown(85, 5, none), 1);
    EXPECT_EQ(container->setMouseMove(86, 5, none), 0);
    EXPECT_EQ(pretender.log, juce::StringArray({"down 5,5 from 5,5 x1", "enter 6,5 from 6,5 x1",
                                                "move 6,5 from 6,5 x1"}));
    EXPECT_EQ(container->getHoveredEditor(), nullptr);

    // An editor that declares nothing is no view, whatever its name.
    auto* plain = new UndeclaredWaveEditor(&data, &owner, FakeRecords::head("bpf"), &listener,
                                           container.get());
    plain->extents[&data] = StubEditor::Extent{300.0, 0.0, 0.0, 1.0};
    container->createMultiEditor({plain});
    container->setTool(DralTypes::tool_region);
    listener.log.clear();
    const int y = plain->getY() + 5;
    plain->calls.clear();
    // The press reaches the editor as it would any component and makes it the target, but the
    // region tool reports nothing, as it would for a declared view.
    EXPECT_EQ(container->setMouseDown(10, y, none), 1);
    EXPECT_EQ(container->getPressedComponent(), plain);
    EXPECT_EQ(mouseLog(), juce::StringArray());

    // The class-name rule the declared kinds are checked against.

    struct Case
    {
        const char* name;
        bool view;
    };
    // The rule is more than a search for "Editor": MatrixEditor is refused, and of two nested
    // names the lane counts as a view while the inspector tool bar does not.
    for (const Case& c :
         {Case{"IndexChooserMarkersEditor", true}, Case{"MarkersEditor::InspectorToolbar", false},
          Case{"MultiwaveEditor::Lane", true}, Case{"MatrixEditor", false},
          Case{"(anonymous namespace)::StubWaveEditor", true}})
        EXPECT_EQ(RoutingByClassName::isDralEditor(c.name), c.view) << c.name;
}

TEST_F(ContainerEvents, ViewEventsGoToTheCurrentTool)
{
    makeViewsInPixels(1);
    ASSERT_FALSE(container->isVisible());
    // The codes expected in these tests are 0 for a press, 2 for a drag and 1 for a release;
    // further down, 4 is entering a view, 3 moving, 5 leaving and 6 a double click. A press on a
    // view returns 2, the drag and the release 1.
    EXPECT_EQ(container->setMouseDown(4, 10, none), 2);
    EXPECT_EQ(container->setMouseDrag(9, 10, none), 1);
    EXPECT_EQ(container->setMouseUp(9, 10, none), 1);
    EXPECT_EQ(mouseLog(),
              juce::StringArray({"outputMouse 0 4", "outputMouse 2 9", "outputMouse 1 9"}));
    EXPECT_EQ(mouseLog("outputAtoms"),
              juce::StringArray({"outputAtoms region 4", "outputAtoms region 4"}));
    // The cut lines above show only that the start stays at the press; this full line shows that
    // the end follows the drag to 9.
    EXPECT_TRUE(listener.has("outputAtoms region 4 9"));

    listener.log.clear();
    container->setMouseDown(10, 10, none);
    // Relative drags add up from the press at 10: the end of the region goes to 15, then to 20.
    container->setMouseDragDelta(5, 0, none);
    container->setMouseDragDelta(5, 0, none);
    EXPECT_TRUE(listener.has("outputAtoms region 10 15"));
    EXPECT_TRUE(listener.has("outputAtoms region 10 20"));

    listener.log.clear();
    EXPECT_EQ(container->setMouseDblClick(30, 10, none), 0);
    EXPECT_EQ(container->setMouseEnter(31, 10, none), 0);
    // The wheel leaves no outputMouse line, so the three calls here give two.
    EXPECT_EQ(container->setMouseWheel(31, 10, none, 0.0, 1.0), 0);
    EXPECT_EQ(mouseLog(), juce::StringArray({"outputMouse 6 30", "outputMouse 4 31"}));
}

TEST_F(ContainerEvents, MovingBetweenViewsLeavesTheFirst)
{
    makeViewsInPixels(2);
    const int y0 = container->getEditor(0)->getY() + 5;
    const int y1 = container->getEditor(1)->getY() + 5;
    // The first move onto a view reports twice, entering and then moving, both at x = 10; the next
    // move on the same view reports only the moving.
    EXPECT_EQ(container->setMouseMove(10, y0, none), 0);
    EXPECT_EQ(container->getHoveredEditor(), container->getEditor(0));
    EXPECT_EQ(container->setMouseMove(11, y0, none), 0);
    // The first view is left before the second is entered, and the leaving carries the new
    // pointer's x, 12, not the last one seen on the first view.
    EXPECT_EQ(container->setMouseMove(12, y1, none), 0);
    EXPECT_EQ(mouseLog(),
              juce::StringArray({"outputMouse 4 10", "outputMouse 3 10", "outputMouse 3 11",
                                 "outputMouse 5 12", "outputMouse 4 12", "outputMouse 3 12"}));
    EXPECT_EQ(container->getHoveredEditor(), container->getEditor(1));
    listener.log.clear();
    // The position is passed on as it is, outside the view and negative, and the hovered view is
    // forgotten.
    container->setMouseExit(-5, y1, none);
    EXPECT_EQ(mouseLog(), juce::StringArray({"outputMouse 5 -5"}));
    EXPECT_EQ(container->getHoveredEditor(), nullptr);
}

TEST_F(ContainerEvents, HoverMemoryOfRowsToolbarsAndTextFields)
{
    auto& rows = addProbe<FakeMatrixRowsToolbar>({0, 0, 50, 50});
    auto& field = addProbe<FakeEditorTextField>({100, 0, 50, 50});
    EXPECT_EQ(container->setMouseMove(5, 5, none), 1);
    // A rows tool bar hears of the pointer once: the second move returns 0 and adds nothing to its
    // log. The text field below is sent its later moves as well.
    EXPECT_EQ(container->setMouseMove(6, 5, none), 0);
    EXPECT_EQ(rows.log, juce::StringArray({"enter 5,5 from 5,5 x1"}));

    EXPECT_EQ(container->setMouseMove(105, 5, none), 1); // entered; the rows toolbar left
    EXPECT_EQ(rows.log.size(), 2);
    EXPECT_EQ(container->setMouseMove(106, 5, none), 0);
    // Leaving the container does not tell the text field.
    container->setMouseExit(400, 5, none);
    EXPECT_EQ(field.log, juce::StringArray({"enter 5,5 from 5,5 x1", "move 6,5 from 6,5 x1"}));
}

TEST_F(ContainerEvents, ToolbarIsEnteredOnceAndLeftByTheNextComponent)
{
    container->setToolbarVisible(DralTypes::toolbar_visible);
    auto* bar = container->getToolbar();
    ASSERT_NE(bar, nullptr);
    const auto p = bar->getBounds().getCentre();
    // Confirms that the tool bar itself, not a child of it, is hit at its centre, which the moves
    // below take for granted.
    ASSERT_EQ(container->getComponentAt(p.x, p.y), bar);
    EXPECT_EQ(container->setMouseMove(p.x, p.y, none), 1); // entered
    EXPECT_TRUE(container->isMouseOverToolbar());
    EXPECT_EQ(container->setMouseMove(p.x, p.y, none), 0); // nothing new on the bar
    container->setMouseMove(5, 5, none);
    EXPECT_FALSE(container->isMouseOverToolbar());
}

// However the pointer came onto a retractable tool bar (entering the container there, or
// moving there) and whichever icon it lit, the bar closes and its tooltip goes once the
// pointer is on a view, however near the bar, or off the container.
TEST_F(ContainerEvents, RetractableBarClosesWhenThePointerLeavesIt)
{
    struct Way
    {
        const char* name;
        bool entered;
        bool leaves;
    };
    for (const Way& way : {Way{"moved on, moved to a view", false, false},
                           Way{"entered, moved to a view", true, false},
                           Way{"moved on, left", false, true}, Way{"entered, left", true, true}})
    {
        SCOPED_TRACE(way.name);
        // The bar and the hover memory keep their state between calls, so each way starts with a
        // new container. The test framework tears down the last one.
        TearDown();
        ContainerEvents::SetUp();
        container->createMultiEditor(makeViews(2, "superposed", true));
        container->setToolbarVisible(DralTypes::toolbar_retractable);
        EditorToolbar* bar = container->getToolbar();
        // Read while the bar is still retracted, so this is the centre of the small strip the
        // pointer has to find first.
        const juce::Point<int> handle = bar->getBounds().getCentre();
        if (way.entered)
            container->setMouseEnter(handle.x, handle.y, none);
        else
            container->setMouseMove(handle.x, handle.y, none);
        ASSERT_FALSE(container->isToolbarRetracted());
        // An icon lit, its tooltip shown.
        const juce::Point<int> icon =
            container->getLocalPoint(bar, bar->getIconBounds(1).getCentre());
        container->setMouseMove(icon.x, icon.y, none);
        ASSERT_TRUE(bar->getTooltipComponent()->isVisible());
        // On the view, near its top: a point that lies inside the bar's own bounds if read in
        // the view's pixels.
        DralEditor* view = container->getEditor(container->getForemost());
        const juce::Rectangle<int> area = container->getLocalArea(view, view->getLocalBounds());
        const juce::Point<int> above(icon.x, area.getY() + 3);
        // Without this the move could land on the bar itself, and the checks below would fail for
        // the wrong reason.
        ASSERT_EQ(container->getComponentAt(above.x, above.y), view);
        if (way.leaves)
            container->setMouseExit(above.x, -5, none);
        else
            container->setMouseMove(above.x, above.y, none);
        EXPECT_TRUE(container->isToolbarRetracted());
        EXPECT_FALSE(bar->getTooltipComponent()->isVisible());
        EXPECT_FALSE(container->isMouseOverToolbar());
    }
}

// A part the pointer enters straight from a view changes its look: the move asks for a
// redraw, which leaving the view quietly does not take back.
TEST_F(ContainerEvents, PartsEnteredFromAViewAskForARedraw)
{
    container->setToolbarVisible(DralTypes::toolbar_visible);
    container->createMultiEditor(makeViews(2, "superposed", true));
    container->setTool(DralTypes::tool_region);
    DralEditor* view = container->getEditor(container->getForemost());
    const juce::Rectangle<int> area = container->getLocalArea(view, view->getLocalBounds());
    // The two probes reach from 60 to 110 pixels into the view, so a narrower one would not hold
    // them.
    ASSERT_GT(area.getWidth(), 120);
    auto& field = addProbe<FakeEditorTextField>({area.getX() + 60, area.getY() + 5, 20, 10});
    auto& bar = addProbe<DeclaredProbe<DralRouteKind::resizerBar>>(
        {area.getX() + 90, area.getY() + 5, 20, 10});
    EditorTabbedContainer* tabs = container->getTabbedContainer();
    ASSERT_NE(tabs, nullptr);
    juce::Component* tab = tabs->getTabbedButtonBar().getTabButton(1);
    juce::Component* toolbar = container->getToolbar();
    ASSERT_NE(tab, nullptr);
    ASSERT_NE(toolbar, nullptr);
    // Ten pixels in and at half the height, clear of both probes, which lie near the top.
    const juce::Point<int> onView(area.getX() + 10, area.getCentreY());

    struct Part
    {
        const char* name;
        juce::Component* component;
    };
    for (const Part& p : {Part{"text field", &field}, Part{"split bar", &bar}, Part{"tab", tab},
                          Part{"toolbar", toolbar}})
    {
        // Every part is approached from the view again. The check that the view is hovered
        // matters, because only then does the next move have a view to leave.
        container->setMouseMove(onView.x, onView.y, none);
        ASSERT_EQ(container->getHoveredEditor(), view) << p.name;
        const juce::Point<int> centre =
            container->getLocalPoint(p.component, p.component->getLocalBounds().getCentre());
        ASSERT_EQ(container->getComponentAt(centre.x, centre.y), p.component) << p.name;
        EXPECT_EQ(container->setMouseMove(centre.x, centre.y, none), 1) << p.name;
        EXPECT_EQ(container->getHoveredEditor(), nullptr) << p.name;
    }
}

TEST_F(ContainerEvents, TabButtonPressSwitchesTheForemostView)
{
    container->createMultiEditor(makeViews(2));
    auto* button = container->getTabbedContainer()->getTabbedButtonBar().getTabButton(1);
    ASSERT_NE(button, nullptr);
    // The button sits inside the tab bar, so its centre has to be turned into container pixels
    // before it can be pressed.
    const auto centre = container->getLocalPoint(button, button->getLocalBounds().getCentre());
    EXPECT_EQ(container->setMouseDown(centre.x, centre.y, none), 1);
    EXPECT_EQ(container->getForemost(), 1);
}

TEST_F(ContainerEvents, ShiftTabCyclesTheForemostView)
{
    container->createMultiEditor(makeViews(3));
    container->setForemost(2);
    ASSERT_EQ(container->getForemost(), 2);
    // From the last of three views the cycle wraps round to the first: 2, then 0, then 1.
    EXPECT_TRUE(container->setKeyPressed(juce::KeyPress::tabKey, 0, shift));
    EXPECT_EQ(container->getForemost(), 0);
    EXPECT_TRUE(container->setKeyPressed(juce::KeyPress::tabKey, 0, shift));
    EXPECT_EQ(container->getForemost(), 1);
}

TEST_F(ContainerEvents, KeysGoToThePressTargetOutsideTabs)
{
    container->setLayout(DralTypes::layout_juxtaposed, {});
    auto& probe = addProbe({0, 0, 50, 50});
    // The result is true although no probe saw the key, so only the log tells the two cases apart.
    EXPECT_TRUE(container->setKeyPressed('a', 'a', none)); // no press target yet
    EXPECT_TRUE(probe.log.isEmpty());
    container->setMouseDown(5, 5, none);
    // The same keys that cycle the views where there are tabs are handed to the press target in
    // this layout.
    EXPECT_TRUE(container->setKeyPressed(juce::KeyPress::tabKey, 0, shift));
    EXPECT_EQ(probe.log[probe.log.size() - 1], "key " + juce::String(juce::KeyPress::tabKey));
}

TEST_F(ContainerEvents, KeyReportsOnlyWhenAskedFor)
{
    container->setKeyPressed('a', 'a', none);
    // Reports are off, but the shift held here is remembered. The first move after they are turned
    // on has no modifiers and so reports "shift up".
    container->setMouseMove(5, 5, shift);
    EXPECT_EQ(listener.count("outputAtoms key"), 0);

    container->setKeyOutput(1);
    container->setMouseMove(5, 5, none);
    container->setMouseMove(6, 5, shift);
    // Shift was already down, so only the key is reported, as the character code of "a", 97.
    container->setKeyPressed('a', 'a', shift);
    container->setMouseMove(7, 5, none);
    juce::StringArray keys;
    for (const auto& line : listener.log)
        if (line.startsWith("outputAtoms key"))
            keys.add(line);
    // The modifiers are remembered while nothing is reported: shift was last seen down.
    EXPECT_EQ(keys, juce::StringArray({"outputAtoms key shift up", "outputAtoms key shift down",
                                       "outputAtoms key 97", "outputAtoms key shift up"}));
}

TEST_F(ContainerEvents, PressResultsFollowTheDeclaredKind)
{
    auto& cross = addProbe<FakeDeleteTabButton>({0, 0, 20, 20});
    auto& button = addProbe<FakeOtherButton>({40, 0, 20, 20});
    auto& plain = addProbe({80, 0, 20, 20});
    struct Case
    {
        juce::Point<int> at;
        ProbeComponent* target;
        int result;
    };
    // The last row presses an empty spot: with no probe as target, the container must become the
    // pressed component and the result is 1.
    for (const Case& c : {Case{{5, 5}, &cross, 2}, Case{{45, 5}, &button, 1},
                          Case{{85, 5}, &plain, 1}, Case{{5, 150}, nullptr, 1}})
    {
        // Counted before the press, so the check finds the one new entry at this index whatever
        // the log held already.
        const int before = c.target != nullptr ? c.target->log.size() : 0;
        EXPECT_EQ(container->setMouseDown(c.at.x, c.at.y, none), c.result) << xy(c.at);
        if (c.target != nullptr)
        {
            EXPECT_EQ(c.target->log.size(), before + 1) << xy(c.at);
            EXPECT_TRUE(c.target->log[before].startsWith("down ")) << xy(c.at);
        }
        // The cast gives both branches the common type the conditional needs, as a probe and a
        // container pointer do not convert to each other.
        EXPECT_EQ(container->getPressedComponent(),
                  c.target != nullptr ? static_cast<juce::Component*>(c.target) : container.get());
    }
}

TEST_F(ContainerEvents, CloseCrossHoverIsKeptWhenTheContainerIsLeft)
{
    auto& cross = addProbe<FakeDeleteTabButton>({0, 0, 20, 20});
    EXPECT_EQ(container->setMouseMove(5, 5, none), 2);
    // Each move on the cross returns 2, the second as well, unlike the rows tool bar, which
    // answers 0 once entered.
    EXPECT_EQ(container->setMouseMove(6, 5, none), 2);
    EXPECT_EQ(container->setMouseExit(400, 5, none), 0);
    // No exit line follows although the pointer left the container, so the cross is not told.
    EXPECT_EQ(cross.log, juce::StringArray({"enter 5,5 from 5,5 x1", "move 6,5 from 6,5 x1"}));
}

TEST_F(ContainerEvents, DoubleClickOnAViewMakesItThePressTarget)
{
    makeViewsInPixels(2);
    DralEditor* second = container->getEditor(1);
    const int y = second->getY() + 5;
    container->setMouseDown(10, container->getEditor(0)->getY() + 5, none);
    // No press on the second view comes first: its only report is the double click, and that alone
    // takes the target over from the first view.
    container->setMouseDblClick(30, y, none);
    EXPECT_EQ(container->getPressedComponent(), second);
    EXPECT_EQ(mouseLog(), juce::StringArray({"outputMouse 0 10", "outputMouse 6 30"}));
}
} // namespace
} // namespace container_events_test
