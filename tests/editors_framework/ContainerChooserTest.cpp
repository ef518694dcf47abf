/*
 * Registers a fake buffer chooser in the factory table and checks how a container creates it, lays
 * it out, forwards calls to it and deletes it. The fake writes each request into a static log and
 * hands its table component back to the container, so a test can compare the order of calls with
 * the resulting bounds. The factory has to be registered before the container is built, because
 * the constructor makes the chooser. One test registers it late, to reach the case where a layout
 * creates it.
 */
#include "tests/editors_framework/ContainerFixture.h"

#include "editors/framework/widgets/EditorRangeRuler.h"
#include "editors/framework/widgets/EditorToolbar.h"

namespace
{
using Rect = juce::Rectangle<int>;

// A buffer chooser that logs what the container asks of it and shows a plain component as
// its buffers table.
class FakeChooser : public DralIndexChooser
{
public:
    // Static, so that tests can read them after the chooser is deleted and see entries made while
    // the container is still being constructed. SetUp clears both.
    static inline juce::StringArray log;
    // What was left of the container when the chooser went.
    static inline juce::String deletedAfter;

    explicit FakeChooser(EditorContainer* owner) : container(owner)
    {
        // Registering as a listener is what brings containerChanged entries into the log.
        container->addEditorContainerListener(this);
        log.add("made");
    }
    ~FakeChooser() override
    {
        // A probe only: the real chooser never calls a container that is going away.
        deletedAfter = juce::String(container->getToolbar() == nullptr ? "toolbar " : "") +
                       (container->getTabbedContainer() == nullptr ? "tabs " : "") +
                       (container->getDomainRuler() == nullptr ? "domain ruler" : "");
    }

    void setListener(IndexChooserListener* l) override
    {
        log.add(l != nullptr ? "listener" : "no listener");
    }
    void setBuffersSummaryVisible(bool v) override
    {
        log.add("summary " + juce::String(int(v)));
        // The container calls this method, and the method calls the container back with the table
        // to show or remove. The chooser keeps ownership and lends only a pointer.
        container->setBuffersSummaryVisible(table.get(), v);
    }
    void setBuffersInfoVisible(bool v) override
    {
        log.add("info " + juce::String(int(v)));
        container->setBuffersInfoVisible(table.get(), v);
    }
    void setRange(int first, int count) override
    {
        log.add("range " + juce::String(first) + " " + juce::String(count));
    }
    void refresh() override { log.add("refresh"); }
    void setIndexChooserBackgroundColor(juce::Colour c) override
    {
        background = c;
        log.add("background " + c.toDisplayString(true));
    }
    void setSize(int size) override { log.add("size " + juce::String(size)); }
    void setPosition(DralTypes::position_type p) override
    {
        log.add("position " + juce::String(int(p)));
    }
    void setShape(DralTypes::indexchooser_shape s) override
    {
        log.add("shape " + juce::String(int(s)));
    }
    void setIndexChooserForegroundColor(juce::Colour c) override
    {
        foreground = c;
        log.add("foreground " + c.toDisplayString(true));
    }
    juce::Colour getIndexChooserBackgroundColor() const override { return background; }
    juce::Colour getIndexChooserForegroundColor() const override { return foreground; }
    void containerChanged() override { log.add("containerChanged"); }

    EditorContainer* container;
    std::unique_ptr<juce::Component> table = std::make_unique<juce::Component>();
    juce::Colour background{juce::Colours::white}, foreground{juce::Colours::black};
};

// Returns a plain new object which the container then owns and deletes. The listener argument is
// ignored, so a "listener" entry can come only from a later setListener call.
DralIndexChooser* makeFakeChooser(EditorContainer* container, IndexChooserListener*)
{
    return new FakeChooser(container);
}

// A 200 x 130 container without toolbar or scroll bar, made while the fake chooser factory
// is registered (or not, for withFactory false).
class ContainerChooser : public ContainerFixture
{
protected:
    // The log is cleared and the factory set before the base class builds the container, so that
    // "made" and the set-up calls after it are recorded. A null factory gives a container without
    // a chooser.
    void SetUp() override
    {
        FakeChooser::log.clear();
        FakeChooser::deletedAfter.clear();
        EditorFactoryTable::setIndexChooserFactory(withFactory ? &makeFakeChooser : nullptr);
        ContainerFixture::SetUp();
        container->setToolbarVisible(DralTypes::toolbar_invisible);
        container->setDomainScrollbarVisible(false);
        container->setSize(200, 130);
    }
    // The factory table is shared by the whole program, so it is emptied here to keep the fake out
    // of other tests.
    void TearDown() override
    {
        ContainerFixture::TearDown();
        EditorFactoryTable::setIndexChooserFactory(nullptr);
    }

    // The log without the container's change notices, joined.
    static juce::String calls()
    {
        juce::StringArray kept;
        for (const auto& entry : FakeChooser::log)
            if (entry != "containerChanged")
                kept.add(entry);
        return kept.joinIntoString(", ");
    }

    // Gives null when the container has no chooser, which the tests check before using it.
    FakeChooser* fake() { return dynamic_cast<FakeChooser*>(container->getIndexChooser()); }

    // The side is set while the strip may still be hidden, so that showing it lays it out along
    // the top.
    void showAtTop()
    {
        container->setIndexChooserPosition(DralTypes::position_top);
        container->setIndexChooserVisible(true);
    }

    // Paints the children as well, which is needed for views and cursors drawn inside the
    // component.
    juce::Image paintOf(juce::Component& c)
    {
        juce::Image image(juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g(image);
        c.paintEntireComponent(g, false);
        return image;
    }

    // Read only by SetUp. A test that changes it must run TearDown and SetUp again for it to take
    // effect.
    bool withFactory = true;
};

TEST_F(ContainerChooser, MadeHiddenByTheConstructorAndToldItsSideAndThickness)
{
    ASSERT_NE(fake(), nullptr);
    EXPECT_EQ(fake()->getParentComponent(), nullptr);
    EXPECT_TRUE(container->getContainerListeners().contains(fake()));
    // The constructor passes on side, thickness and shape at once, although the chooser has no
    // parent yet. The later set-up calls add no further requests.
    EXPECT_EQ(calls(), "made, position 1, size 15, shape 0");
    EXPECT_FALSE(container->isIndexChooserShown());
}

TEST_F(ContainerChooser, WithoutAFactoryThereIsNoChooser)
{
    withFactory = false;
    // The fixture's container was built with a factory, so it is replaced by one built without.
    TearDown();
    SetUp();
    showAtTop();
    EXPECT_EQ(container->getIndexChooser(), nullptr);
    // The visible flag records the request, while isIndexChooserShown also needs a chooser to
    // exist. The tabs therefore keep the full 130 pixels of height.
    EXPECT_TRUE(container->isIndexChooserVisible());
    EXPECT_FALSE(container->isIndexChooserShown());
    EXPECT_EQ(container->getTabbedContainer()->getBounds(), Rect(0, 0, 200, 130));
    // Forwarding setters and getters have nothing to reach.
    container->setIndexChooserRange(0, 3);
    container->setIndexChooserBackgroundColor(juce::Colours::red);
    container->refreshIndexChooser();
    // With no chooser to ask, the getters answer with white and black; the red set above was not
    // kept.
    EXPECT_EQ(container->getIndexChooserBackground(), juce::Colours::white);
    EXPECT_EQ(container->getIndexChooserForeground(), juce::Colours::black);
}

TEST_F(ContainerChooser, AMissingChooserIsMadeByTheLayoutThatShowsIt)
{
    withFactory = false;
    TearDown();
    SetUp();
    // The container already exists without a chooser, so only a later layout can use this factory.
    EditorFactoryTable::setIndexChooserFactory(&makeFakeChooser);
    showAtTop();
    ASSERT_NE(fake(), nullptr);
    // A second layout must keep the chooser in place. The strip takes 15 of the 131 pixels, which
    // leaves 116 for the tabs.
    container->setSize(200, 131);
    ASSERT_NE(fake(), nullptr);
    EXPECT_EQ(fake()->getParentComponent(), container.get());
    EXPECT_EQ(fake()->getBounds(), Rect(0, 0, 200, 15));
    EXPECT_EQ(container->getTabbedContainer()->getBounds(), Rect(0, 15, 200, 116));
}

// With and without a chooser the flag alone never moves anything: every offset follows the
// chooser being there and shown.
TEST_F(ContainerChooser, EveryOffsetFollowsTheShownChooser)
{
    for (bool factory : {true, false})
    {
        SCOPED_TRACE(factory);
        withFactory = factory;
        TearDown();
        SetUp();
        // The strip's thickness when a chooser exists, otherwise 0. The offsets below are measured
        // from it, although the visible flag is set in both rounds.
        const int i0 = factory ? 15 : 0;
        container->setRangeRulerVisible(true);
        container->setLayout(DralTypes::layout_juxtaposed, {});
        container->createMultiEditor(makeViews(2, "superposed", true));
        for (int i = 0; i < 2; ++i)
        {
            stub(i)->setViewBounds(0.0, 1.0);
            stub(i)->init_v_range(true);
        }
        showAtTop();

        // Insets and the juxtaposed length: the two bands fill what the strip leaves.
        DralEditor* v0 = container->getEditor(0);
        DralEditor* v1 = container->getEditor(1);
        EXPECT_EQ(v0->getY(), i0);
        // The bands share 115 or 130 pixels, and up to two pixels at the bottom may be left over.
        EXPECT_GE(v1->getBottom(), 128);
        EXPECT_LE(v1->getBottom(), 130);
        EXPECT_EQ(container->getRangeRuler()->getY(), i0);

        // The range ruler draws each band's separator beside its view.
        container->setColorShades(juce::Colours::grey);
        EditorRangeRuler* ruler = container->getRangeRuler();
        const juce::Image rulerImage = paintOf(*ruler);
        const juce::Colour b = container->getBackgroundColor();
        // The image starts at the ruler's own top, so its y is subtracted from the view's bottom
        // edge to find the separator's row.
        EXPECT_EQ(rulerImage.getPixelAt(10, v0->getBottom() - ruler->getY()),
                  b.brighter(0.6f).withAlpha(1.0f));

        // The play cursor starts below the strip.
        container->moveCursor(500.0);
        // The container is painted through a parent, so the image covers the strip as well and its
        // rows are container rows.
        juce::Component panel;
        panel.setSize(200, 130);
        panel.addAndMakeVisible(*container);
        const juce::Image image = paintOf(panel);
        // The view's x starts to the right of the range ruler, so the ruler's width is added to
        // reach a container column.
        const int x = v0->editorGetX(500.0) + ruler->getWidth();
        EXPECT_EQ(image.getPixelAt(x - 1, i0), container->getCursorColor());
        // Without a strip the row above would be -1, outside the image.
        if (i0 > 0)
        {
            EXPECT_NE(image.getPixelAt(x - 1, i0 - 1), container->getCursorColor());
        }
        // The container belongs to the fixture, so it is detached before the panel goes out of
        // scope.
        panel.removeChildComponent(container.get());
    }
}

TEST_F(ContainerChooser, SettersForwardAndLayOutAgain)
{
    showAtTop();
    // Drops the requests from construction and from showing the strip, leaving only those made by
    // the setters below.
    FakeChooser::log.clear();
    container->setIndexChooserSize(20);
    EXPECT_EQ(fake()->getBounds(), Rect(0, 0, 200, 20));
    container->setIndexChooserPosition(DralTypes::position_left);
    EXPECT_EQ(fake()->getBounds(), Rect(0, 0, 20, 130));
    // On the left the thickness of 20 becomes a width: the tabs start at x 20 and keep 180 of the
    // 200 pixels.
    EXPECT_EQ(container->getTabbedContainer()->getBounds(), Rect(20, 0, 180, 130));
    container->setIndexChooserShape(static_cast<DralTypes::indexchooser_shape>(1));
    container->setIndexChooserRange(2, 5);
    container->setIndexChooserListener(nullptr);
    container->setIndexChooserForegroundColor(juce::Colours::red);
    container->setIndexChooserBackgroundColor(juce::Colours::blue);
    // Each setter gives exactly one request, in call order. A layout that sent size or position
    // again would add entries and fail here.
    EXPECT_EQ(calls(), "size 20, position 2, shape 1, range 2 5, no listener, "
                       "foreground FFFF0000, background FF0000FF");
    EXPECT_EQ(container->getIndexChooserForeground(), juce::Colours::red);
    EXPECT_EQ(container->getIndexChooserBackground(), juce::Colours::blue);
}

TEST_F(ContainerChooser, ColourShadesReachTheChooser)
{
    FakeChooser::log.clear();
    container->setColorShades(juce::Colours::orange);
    EXPECT_TRUE(FakeChooser::log.contains("background " + juce::Colours::orange.toDisplayString(true)));
    EXPECT_EQ(container->getIndexChooserBackground(), juce::Colours::orange);
}

TEST_F(ContainerChooser, UpdateContainerRefreshesOnlyAShownChooser)
{
    for (bool shown : {false, true})
    {
        SCOPED_TRACE(shown);
        container->setIndexChooserVisible(shown);
        // Showing or hiding may itself log requests, so the log is cleared just before the update
        // under test.
        FakeChooser::log.clear();
        container->updateContainer(false, true);
        EXPECT_EQ(FakeChooser::log.contains("refresh"), shown);
        EXPECT_TRUE(FakeChooser::log.contains("containerChanged"));
    }
    FakeChooser::log.clear();
    container->setIndexChooserVisible(false);
    // A direct refresh is forwarded even to a hidden chooser; only updateContainer looks at
    // whether it is shown.
    container->refreshIndexChooser();
    EXPECT_EQ(calls(), "refresh");
}

TEST_F(ContainerChooser, HidingClosesTheOpenTableFirst)
{
    struct Case
    {
        bool summary, info;
        const char* closed;
    };
    for (const Case c : {Case{true, false, "summary 0"}, Case{false, true, "info 0"}})
    {
        SCOPED_TRACE(c.closed);
        showAtTop();
        if (c.summary)
            fake()->setBuffersSummaryVisible(true);
        else
            fake()->setBuffersInfoVisible(true);
        juce::Component* table = fake()->table.get();
        EXPECT_EQ(table->getParentComponent(), container.get());
        // The table fills what the strip leaves: 130 - 15 = 115 for the summary, and one pixel
        // less for the info table.
        EXPECT_EQ(table->getBounds(), Rect(0, 15, 200, c.info ? 114 : 115));
        FakeChooser::log.clear();
        container->setIndexChooserVisible(false);
        // The close request must be the first entry. It goes through the chooser, whose setter
        // calls the container back to take the table out, so both visibility flags are already
        // false when hiding is done.
        EXPECT_EQ(FakeChooser::log[0], c.closed);
        EXPECT_EQ(table->getParentComponent(), nullptr);
        EXPECT_EQ(fake()->getParentComponent(), nullptr);
        EXPECT_FALSE(container->isBuffersSummaryVisible());
        EXPECT_FALSE(container->isBuffersInfoVisible());
    }
}

TEST_F(ContainerChooser, ATableDeletedByItsChooserIsForgotten)
{
    showAtTop();
    fake()->setBuffersSummaryVisible(true);
    // Deletes the table while the container is still showing it. The container must then report
    // null, and the layout and update below must not touch the old pointer.
    fake()->table.reset();
    EXPECT_EQ(container->getBuffersSummaryEditor(), nullptr);
    container->setSize(210, 140); // lays out without the table
    container->updateContainer(true, true);
}

TEST_F(ContainerChooser, DeletedAfterTheTabsAndBeforeTheRulers)
{
    showAtTop();
    fake()->setBuffersSummaryVisible(true);
    container.reset();
    // When the chooser was deleted, the toolbar and tab getters already returned null while the
    // domain ruler was still there. The trailing space is part of the text built by the
    // destructor.
    EXPECT_EQ(FakeChooser::deletedAfter, "toolbar tabs ");
}
} // namespace
