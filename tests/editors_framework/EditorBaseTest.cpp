/*
 * Drives a StubEditor inside a fake container and checks the behaviour it shares with other
 * editors: settings, buffer choice, coordinates, offscreen images, overlays and listeners. The
 * tests set the container's fields directly, call the editor, then read back its values, the
 * painted pixels, the lock counts of the fake buffers or the calls logged by the fakes. A second
 * fixture opens an inner editor inside the first and follows how requests travel down to it.
 */
#include "testing/editors/FakeContainer.h"
#include "testing/editors/FakeRecords.h"
#include "testing/editors/RecordingListener.h"
#include "testing/editors/StubEditor.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <limits>

namespace
{
// One 100 x 50 view on the first of three buffers. The editor is declared last so that it is
// destroyed first, while the container, listener, buffers and owner it was given pointers to still
// exist.
class EditorBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        container.listener = &listener;
        // The owner lists the buffers in array order, so buffers[0], the editor's own data, is
        // number 1 in the buffer lists below.
        for (auto& d : buffers)
            owner.buffers.push_back(&d);
        editor = std::make_unique<StubEditor>(&buffers[0], &owner, FakeRecords::bpf(), &listener,
                                              &container);
        // The view and its visibility go into two parallel lists. The editor lands at index 0, the
        // view number in the container's log.
        container.views.add(editor.get());
        container.viewVisible.add(true);
        // The pixel numbers in the tests are worked out from this size unless a test sets its own.
        editor->setSize(100, 50);
    }

    FakeContainer container;
    RecordingListener listener;
    FakeData buffers[3];
    FakeOwner owner;
    std::unique_ptr<StubEditor> editor;
};

// The range of 2 is that of the starting view, -1 to 1, which later tests also rely on.
TEST_F(EditorBase, FreshEditorHasDocumentedDefaults)
{
    EXPECT_EQ(editor->getBasicConfigAsString(),
              ", visible 1, autobounds 0, hidenotforemost 0, allbuffersvisible 0, "
              "domainalign time");
    EXPECT_EQ(editor->getInterfaceName(), "bpf");
    EXPECT_EQ(editor->getViewName(), "bpf");
    EXPECT_EQ(editor->getMixedLayoutGroup(), "superposed");
    EXPECT_DOUBLE_EQ(editor->getViewRange(), 2.0);
    EXPECT_EQ(editor->getLinkedViewIndex(), -1);
    EXPECT_TRUE(editor->getWantsKeyboardFocus());
    EXPECT_TRUE(editor->isFocusContainer());
    EXPECT_EQ(editor->getBackgroundColor(), container.background);
    EXPECT_EQ(editor->getViewFont().getHeight(), 10.0f);
    EXPECT_TRUE(editor->getViewFont().isItalic());
}

// Values out of range are treated in two ways: line thickness and point diameter are raised to
// their lowest value, while an opacity outside 0 to 1 is ignored.
TEST_F(EditorBase, SettersClampAndSkipUnchangedValues)
{
    editor->setLineThickness(0);
    EXPECT_EQ(editor->getLineThickness(), 1);
    editor->setPointDiameter(1.0);
    EXPECT_DOUBLE_EQ(editor->getPointDiameter(), 3.0);

    editor->setLineThickness(4);
    // The count is taken after the first call, so it shows whether repeating the same thickness
    // causes another refresh.
    const int refreshes = container.refreshCount;
    editor->setLineThickness(4);
    EXPECT_EQ(container.refreshCount, refreshes);

    editor->setViewOpacity(0.5f);
    // Had these been clamped, the opacity would end at 0; it keeps the last valid value, 0.5.
    editor->setViewOpacity(1.5f);
    editor->setViewOpacity(-0.1f);
    EXPECT_FLOAT_EQ(editor->getViewOpacity(), 0.5f);

    // A minimum above the maximum is accepted and the maximum stays at 1. The range is the
    // distance between them, 5 - 1 = 4, and not a negative number.
    editor->setViewMin(5.0);
    EXPECT_DOUBLE_EQ(editor->getViewMin(), 5.0);
    EXPECT_DOUBLE_EQ(editor->getViewMax(), 1.0);
    EXPECT_DOUBLE_EQ(editor->getViewRange(), 4.0);
}

// The values are read as minimum and maximum pairs, and the number kept is limited both by the
// layers and by the whole pairs at hand.
TEST_F(EditorBase, DepthKeepsOnePairPerLayer)
{
    editor->setDepthLayers(1);
    editor->setDepth({0.0, 1.0, 2.0, 3.0, 4.0});
    EXPECT_EQ(editor->getDepthMinima(), juce::Array<double>({0.0}));
    EXPECT_EQ(editor->getDepthMaxima(), juce::Array<double>({1.0}));
    editor->setDepthLayers(3);
    // Five values hold two whole pairs, (0, 1) and (2, 3). The 4 has no partner and is dropped, so
    // three layers still get only two entries.
    editor->setDepth({0.0, 1.0, 2.0, 3.0, 4.0});
    EXPECT_EQ(editor->getDepthMinima().size(), 2);
}

// Visible and inactive lists drop invalid and repeated numbers alike, but differ when nothing
// valid is left.
TEST_F(EditorBase, BufferListsAreNumberedFromOne)
{
    editor->setVisibleBufferIndices(true, {});
    EXPECT_EQ(editor->getVisibleBufferIndices(), juce::Array<int>({1, 2, 3}));

    // There is no buffer 7, so nothing valid remains and the visible list falls back to all three
    // buffers. The flag for all buffers still goes off.
    editor->setVisibleBufferIndices(false, {7});
    EXPECT_EQ(editor->getVisibleBufferIndices(), juce::Array<int>({1, 2, 3}));
    EXPECT_FALSE(editor->getAllBufferIndices());

    // The 0 and the second 3 are dropped; the rest keep the order in which they were given, not a
    // sorted one.
    editor->setVisibleBufferIndices(false, {3, 0, 3, 1});
    EXPECT_EQ(editor->getVisibleBufferIndices(), juce::Array<int>({3, 1}));

    editor->setInactiveBufferIndices(false, {2, 2});
    EXPECT_EQ(editor->getInactiveBufferIndices(), juce::Array<int>({2}));
    // An inactive list with nothing valid becomes empty, where a visible one would fall back to
    // every buffer.
    editor->setInactiveBufferIndices(false, {7});
    EXPECT_TRUE(editor->getInactiveBufferIndices().isEmpty());
    // The count query is made without the lock.
    EXPECT_EQ(buffers[0].lockCount, 0);
}

TEST_F(EditorBase, ChosenBuffersAreReadAtEntryMinusOne)
{
    // Each entry reads length, start, lowest value, highest value.
    editor->extents[&buffers[0]] = {10.0, 5.0, -3.0, 3.0};
    editor->extents[&buffers[2]] = {30.0, 2.0, -1.0, 9.0};
    // Entry 3 means buffers[2], so the length of 30, the start of 2 and the values -1 to 9 must
    // all come from there and none from the editor's own buffer.
    editor->setVisibleBufferIndices(false, {3});
    editor->setAllBuffersVisible(true);
    editor->initOriginalLength(false);
    EXPECT_DOUBLE_EQ(editor->getDomainLength(), 30.0);
    EXPECT_DOUBLE_EQ(editor->getDomainStart(), 2.0);
    editor->init_v_range(false, DralTypes::autobounds_minmax);
    EXPECT_DOUBLE_EQ(editor->getViewMin(), -1.0);
    EXPECT_DOUBLE_EQ(editor->getViewMax(), 9.0);

    // With every buffer chosen, length and start still come from the third buffer, but the lowest
    // value is now -3, from the first, which the list {3} had left out.
    editor->setVisibleBufferIndices(true, {});
    editor->initOriginalLength(false);
    EXPECT_DOUBLE_EQ(editor->getDomainLength(), 30.0);
    EXPECT_DOUBLE_EQ(editor->getDomainStart(), 2.0);
    editor->init_v_range(false, DralTypes::autobounds_minmax);
    EXPECT_DOUBLE_EQ(editor->getViewMin(), -3.0);
}

// Without usable data the value range becomes 0 to 1. With autobounds off only the data range is
// updated: the view keeps its minimum of -1 and the listener hears nothing.
TEST_F(EditorBase, ValueRangeOfEmptyOrHugeDataFallsBack)
{
    // Cleared so that calls logged during set-up do not count against the empty log expected
    // below.
    listener.log.clear();
    editor->addAutoBoundsListener(&listener);
    editor->init_v_range(false, DralTypes::autobounds_off);
    EXPECT_DOUBLE_EQ(editor->getDataMin(), 0.0);
    EXPECT_DOUBLE_EQ(editor->getDataMax(), 1.0);
    EXPECT_DOUBLE_EQ(editor->getViewMin(), -1.0);
    EXPECT_TRUE(listener.log.isEmpty());

    // A minimum of -1e300 and a NaN maximum are both refused. The view takes 0 to 1, and the
    // listener is told these replaced bounds rather than the raw ones.
    editor->extents[&buffers[0]] = {1.0, 0.0, -1e300, std::numeric_limits<double>::quiet_NaN()};
    editor->init_v_range(false, DralTypes::autobounds_minmax);
    EXPECT_DOUBLE_EQ(editor->getViewMin(), 0.0);
    EXPECT_DOUBLE_EQ(editor->getViewMax(), 1.0);
    EXPECT_TRUE(listener.has("autoboundsChanged 0 1"));
}

// With no buffer to take a maximum or minimum over, length 1, start 0 and values 0 to 1 stand in,
// so no later division meets an empty extent.
TEST_F(EditorBase, AllBuffersWithoutBuffersUsesUnitExtent)
{
    owner.buffers.clear();
    editor->setAllBuffersVisible(true);
    editor->initOriginalLength(false);
    EXPECT_DOUBLE_EQ(editor->getDomainLength(), 1.0);
    EXPECT_DOUBLE_EQ(editor->getDomainStart(), 0.0);
    editor->init_v_range(false, DralTypes::autobounds_minmax);
    EXPECT_DOUBLE_EQ(editor->getViewMin(), 0.0);
    EXPECT_DOUBLE_EQ(editor->getViewMax(), 1.0);
}

TEST_F(EditorBase, AllBuffersWithOnlyMissingBuffersUsesUnitExtent)
{
    // Buffer 2 has to be chosen while it still exists; a number without a buffer would be dropped
    // from the list and the missing buffer would never be asked for.
    editor->setVisibleBufferIndices(false, {2});
    editor->setAllBuffersVisible(true);
    owner.buffers.resize(1); // buffer 2 is gone: get_buffer answers null
    editor->initOriginalLength(false);
    EXPECT_DOUBLE_EQ(editor->getDomainLength(), 1.0);
    EXPECT_DOUBLE_EQ(editor->getDomainStart(), 0.0);
}

// In a horizontal view the domain runs along x and values run up y; in a vertical one the domain
// runs down y and values along x.
TEST_F(EditorBase, CoordinatesFollowOrientation)
{
    container.domainMin = 0.0;
    container.domainMax = 1000.0;
    editor->setViewBounds(0.0, 10.0);
    // 1000 units over 100 pixels make 10 a pixel, so 500 lies at 50. Values 0 to 10 over 50 pixels
    // are flipped, as y grows downwards: 10 lies at 0 and 0 at 50.
    EXPECT_EQ(editor->editorGetX(500.0), 50);
    EXPECT_EQ(editor->editorGetY(10.0), 0);
    EXPECT_EQ(editor->editorGetY(0.0), 50);
    EXPECT_DOUBLE_EQ(editor->editorGetInvX(25.0), 250.0);
    EXPECT_DOUBLE_EQ(editor->editorGetInvY(25.0), 5.0);
    EXPECT_DOUBLE_EQ(editor->editorGetInvXIndex(3.0), -1.0);

    container.vertical = true;
    // The same view turned: value 5 of 10 is halfway along the width, 50, and time 500 of 1000
    // halfway down the height, 25.
    EXPECT_EQ(editor->editorGetX(5.0), 50);
    EXPECT_EQ(editor->editorGetY(500.0), 25);
    EXPECT_DOUBLE_EQ(editor->editorGetInvY(25.0), 500.0);

    container.vertical = false;
    // The domain is now 0 to 0. Each time maps to pixel 0 instead of being divided by an empty
    // length.
    container.domainMax = 0.0;
    EXPECT_EQ(editor->editorGetX(500.0), 0);
    // A zero value range gives no undefined conversion.
    editor->setViewBounds(1.0, 1.0);
    EXPECT_NO_FATAL_FAILURE(editor->editorGetY(5.0));
}

// A change of 2 pixels in width is painted anew at once; one of 3 pixels only stretches the old
// image and leaves it marked dirty, so that a later update can paint it properly.
TEST_F(EditorBase, BackgroundRepaintsOnSmallResizeAndStretchesOnLargeOne)
{
    editor->updateBackgroundOffscreens();
    EXPECT_FALSE(editor->isBackgroundImageDirty());
    EXPECT_EQ(editor->getBackgroundImage().getPixelAt(50, 2).getARGB(), 0xffff0000u);
    // Painting takes the buffer's lock once, gives it back, and never asks for the write lock.
    EXPECT_EQ(buffers[0].lockCount, 1);
    EXPECT_EQ(buffers[0].lockDepth, 0);
    EXPECT_EQ(buffers[0].writeLockCount, 0);

    const int painted = editor->paintForegroundCount;
    editor->setSize(102, 50);
    editor->updateBackgroundOffscreens();
    EXPECT_EQ(editor->paintForegroundCount, painted + 1);
    EXPECT_FALSE(editor->isBackgroundImageDirty());

    // 102 to 105 is past the limit: the paint count stays, yet the image already has the new
    // width.
    editor->setSize(105, 50);
    editor->updateBackgroundOffscreens();
    EXPECT_EQ(editor->paintForegroundCount, painted + 1);
    EXPECT_TRUE(editor->isBackgroundImageDirty());
    EXPECT_EQ(editor->getBackgroundImage().getWidth(), 105);
}

TEST_F(EditorBase, AllBuffersPaintEveryBufferUnderOwnData)
{
    editor->setAllBuffersVisible(true);
    editor->setVisibleBufferIndices(true, {});
    editor->updateBackgroundOffscreens();
    // The editor's own buffer is painted last although it is first in the list, so that it lies on
    // top of the others.
    EXPECT_EQ(editor->paintedObjects, juce::Array<void*>({&buffers[1], &buffers[2], &buffers[0]}));
    for (auto& b : buffers)
    {
        // A depth of 0 with no bad unlocks means the locks and unlocks of this buffer pair up.
        EXPECT_EQ(b.lockDepth, 0);
        EXPECT_EQ(b.badUnlocks, 0);
    }
}

// The band is 35 pixels thick and runs along the value axis: 35 x 50 beside a horizontal view, 100
// x 35 along a vertical one.
TEST_F(EditorBase, RangeRulerBandFollowsOrientation)
{
    container.rangeRulerVisible = true;
    editor->createAndDrawRangeRulerBackground();
    EXPECT_EQ(editor->getRangeRulerImage().getWidth(), 35);
    EXPECT_EQ(editor->getRangeRulerImage().getHeight(), 50);
    EXPECT_EQ(editor->getRangeRulerImage().getPixelAt(3, 3).getARGB(), 0xff008000u);
    container.vertical = true;
    editor->createAndDrawRangeRulerBackground();
    EXPECT_EQ(editor->getRangeRulerImage().getWidth(), 100);
    EXPECT_EQ(editor->getRangeRulerImage().getHeight(), 35);
}

// Runs one drawing method of the editor on a fresh white image of the editor's current size, so a
// test must set the size before calling it. Opaque white is the mark of an untouched pixel for the
// counting helpers.
juce::Image paintWith(DralEditor& e, void (DralEditor::*draw)(juce::Graphics&))
{
    juce::Image image(juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
    juce::Graphics g(image);
    g.fillAll(juce::Colours::white);
    (e.*draw)(g);
    return image;
}

// Counts the pixels of row y that are no longer plain white. For upright lines or a filled region,
// one row tells how many columns were drawn.
int countColumnsWithLine(const juce::Image& image, int y)
{
    int n = 0;
    for (int x = 0; x < image.getWidth(); ++x)
        if (image.getPixelAt(x, y).getARGB() != 0xffffffffu)
            ++n;
    return n;
}

TEST_F(EditorBase, RegionSelectionFillsItsSpanOrOnePixel)
{
    container.regionVisible = true;
    container.regionStart = 200.0;
    container.regionEnd = 400.0;
    auto image = paintWith(*editor, &DralEditor::drawRegionSelection);
    // 200 to 400 at 10 units a pixel covers columns 20 to 39, which is 20 columns; the end is not
    // included.
    EXPECT_EQ(countColumnsWithLine(image, 25), 20);
    EXPECT_NE(image.getPixelAt(20, 25).getARGB(), 0xffffffffu);
    // An empty region still shows as one column, so that a bare position can be seen.
    container.regionEnd = 200.0;
    image = paintWith(*editor, &DralEditor::drawRegionSelection);
    EXPECT_EQ(countColumnsWithLine(image, 25), 1);
}

// Adds up the rows, so a fully covered 100 x 50 view gives 5000.
int countPaintedPixels(const juce::Image& image)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        n += countColumnsWithLine(image, y);
    return n;
}

// Regions far off the view have saturated pixels; the fill is clipped to the view.
TEST_F(EditorBase, RegionSelectionIsClippedToTheView)
{
    struct Case
    {
        const char* name;
        bool vertical;
        double start, end;
        int painted; // of the 100 x 50 view; domain 0..1000
    };
    // At 10 units a pixel 1e12 lies at 1e11, far beyond an int. Time 500 cuts the view in half
    // either way: 50 columns of 50 pixels, or 25 rows of 100, are 2500. A collapsed region far
    // outside must not leave its one-pixel minimum at the edge.
    const Case cases[] = {
        {"past the view", false, 1e12, 2e12, 0},
        {"before the view", false, -2e12, -1e12, 0},
        {"collapsed far past", false, 1e12, 1e12, 0},
        {"enclosing the view", false, -1e12, 1e12, 5000},
        {"from far left to the middle", false, -1e12, 500.0, 2500},
        {"from the middle to far right", false, 500.0, 1e12, 2500},
        {"vertical, past the view", true, 1e12, 2e12, 0},
        {"vertical, before the view", true, -2e12, -1e12, 0},
        {"vertical, enclosing the view", true, -1e12, 1e12, 5000},
        {"vertical, from far up to the middle", true, -1e12, 500.0, 2500},
    };
    container.regionVisible = true;
    for (const auto& c : cases)
    {
        container.vertical = c.vertical;
        container.regionStart = c.start;
        container.regionEnd = c.end;
        const auto image = paintWith(*editor, &DralEditor::drawRegionSelection);
        EXPECT_EQ(countPaintedPixels(image), c.painted) << c.name;
    }
}

// Grid lines stand at every step when labels have room, and at wider multiples of the step when
// they do not.
TEST_F(EditorBase, DomainGridSpacesLinesByLabelWidth)
{
    container.domainGridVisible = true;
    editor->setForemost(true);
    editor->setSize(1000, 20);
    container.domainMin = 0.0;
    container.domainMax = 1000.0; // step 100 ms = 100 px: a line every step
    auto image = paintWith(*editor, &DralEditor::drawDomainRulerGrid);
    // Steps 0 to 900 fall on columns 0 to 900, which makes ten lines; 1000 falls just past the
    // last column, 999.
    EXPECT_EQ(countColumnsWithLine(image, 10), 10);

    editor->setSize(60, 20); // 6 px per step: labels need a wider factor
    container.domainMax = 1000.0;
    image = paintWith(*editor, &DralEditor::drawDomainRulerGrid);
    // The exact number depends on the label width, so only bounds are checked: at least one line,
    // and at most half of the ten steps.
    const int lines = countColumnsWithLine(image, 10);
    EXPECT_GE(lines, 1);
    EXPECT_LE(lines, 5);
}

// Near 1e17 neighbouring doubles are 16 apart, so adding a small step can leave a position where
// it was. A loop walking the domain step by step has to end there too, and for an infinite end;
// what matters here is that each call returns.
TEST_F(EditorBase, DomainGridEndsForHugeAndNonFiniteDomains)
{
    container.domainGridVisible = true;
    editor->setForemost(true);
    const double cases[][2] = {{1e300, 1.0000000001e300},
                               {0.0, std::numeric_limits<double>::max()},
                               {0.0, std::numeric_limits<double>::infinity()},
                               {1e17, 1e17 + 4096.0}};
    for (const auto& c : cases)
    {
        container.domainMin = c[0];
        container.domainMax = c[1];
        auto image = paintWith(*editor, &DralEditor::drawDomainRulerGrid);
        EXPECT_LE(countColumnsWithLine(image, 10), editor->getWidth());
    }
}

// A listener added twice is told twice, and a single removal takes out both entries.
TEST_F(EditorBase, SelectionListenerRemovedCompletely)
{
    editor->addSelectionListener(&listener);
    editor->addSelectionListener(&listener);
    editor->notifySelectionListenersByIndex(2, {4, 5});
    EXPECT_EQ(listener.count("selectionByIndexChanged 2 4 5"), 2);
    editor->removeSelectionListener(&listener);
    listener.log.clear();
    editor->notifySelectionListenersByIndex(2, {4});
    EXPECT_TRUE(listener.log.isEmpty());
}

TEST_F(EditorBase, PlaceholderDoubleClickShowsViewAgain)
{
    // The layout is set before the view is hidden because the placeholder is shown only in the
    // juxtaposed layout.
    container.layout = DralTypes::layout_juxtaposed;
    editor->setConfigByString("visible 0");
    auto* placeholder = editor->getPlaceholder();
    ASSERT_EQ(placeholder->getParentComponent(), editor.get());
    // The placeholder is a strip 10 pixels high across the full width at the top of the view.
    EXPECT_EQ(placeholder->getBounds(), juce::Rectangle<int>(0, 0, 100, 10));
    // The 2 near the end is the number of clicks, and the placeholder is given as both the event's
    // component and its originator.
    placeholder->mouseDoubleClick(
        juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0, 0, 0,
                         0, placeholder, placeholder, {}, {}, {}, 2, false));
    // View 0 is to be made visible. The editor asks the container for this.
    EXPECT_TRUE(container.has("setViewVisible 0 1"));

    juce::Image image(juce::Image::ARGB, 100, 10, true);
    juce::Graphics g(image);
    placeholder->paint(g);
    EXPECT_EQ(image.getPixelAt(50, 0).getARGB(), placeholder->getBackground().getARGB());
}

// One lock and one unlock: the export holds the buffer while drawing and gives it back before
// returning.
TEST_F(EditorBase, ExportLocksForReading)
{
    juce::Image image(juce::Image::ARGB, 10, 10, true);
    juce::Graphics g(image);
    editor->exportAsPostScript(g);
    EXPECT_EQ(buffers[0].lockCount, 1);
    EXPECT_EQ(buffers[0].unlockCount, 1);
}
} // namespace

namespace
{
// A view with an inner editor open: redraw requests walk down to the inner editor.
class EditorChain : public EditorBase
{
protected:
    // The inner editor shows the second buffer and is not entered in the container's list of
    // views; it is reached only through the outer editor.
    void SetUp() override
    {
        EditorBase::SetUp();
        inner = std::make_unique<StubEditor>(&buffers[1], &owner, FakeRecords::bpf(), &listener,
                                             &container);
        inner->setSize(100, 50);
        editor->setInner(inner.get());
    }
    // The inner editor belongs to the derived fixture and is destroyed before the outer one.
    // Detaching it first keeps the outer editor from holding a pointer to a destroyed object.
    void TearDown() override { editor->setInner(nullptr); }

    std::unique_ptr<StubEditor> inner;
};

// Each setter is called on the outer editor alone, and the inner one must be marked as well.
// Thickness and diameter mark only the background image; the others mark the opacity image too.
TEST_F(EditorChain, RedrawRequestsReachTheLastInnerEditor)
{
    struct Case
    {
        const char* setter;
        std::function<void(DralEditor&)> apply;
        bool innerOpacityDirty;
    };
    // The rows run in order on the same two editors, and the checks after the loop read the values
    // they leave behind. A new row needs a value different from the current one, as an unchanged
    // value marks nothing.
    const Case cases[] = {
        {"setBackgroundColor", [](DralEditor& e) { e.setBackgroundColor(juce::Colours::red); },
         true},
        {"setForegroundColor", [](DralEditor& e) { e.setForegroundColor(juce::Colours::blue); },
         true},
        {"setStaveColor", [](DralEditor& e) { e.setStaveColor(juce::Colours::green); }, true},
        {"setViewName", [](DralEditor& e) { e.setViewName("lane"); }, true},
        {"setFontSize", [](DralEditor& e) { e.setFontSize(14); }, true},
        {"setOpacity", [](DralEditor& e) { e.setOpacity(0.25f); }, true},
        {"setAllBuffersVisible", [](DralEditor& e) { e.setAllBuffersVisible(true); }, true},
        {"setLineThickness", [](DralEditor& e) { e.setLineThickness(3); }, false},
        {"setPointDiameter", [](DralEditor& e) { e.setPointDiameter(8.0); }, false},
    };
    for (const auto& c : cases)
    {
        // Clearing both editors before each row makes sure the marks come from this setter and not
        // from the one before.
        editor->clearImageFlags();
        inner->clearImageFlags();
        c.apply(*editor);
        EXPECT_TRUE(editor->isBackgroundImageDirty()) << c.setter;
        EXPECT_TRUE(inner->isBackgroundImageDirty()) << c.setter;
        EXPECT_EQ(inner->isOpacityImageDirty(), c.innerOpacityDirty) << c.setter;
    }
    // Colours are forwarded to the inner editor; the font is not.
    EXPECT_EQ(inner->getBackgroundColor(), juce::Colours::red);
    EXPECT_EQ(inner->getForegroundColor(), juce::Colours::blue);
    EXPECT_EQ(inner->getStaveColor(), juce::Colours::green);
    EXPECT_EQ(inner->getFontSize(), 10);
    EXPECT_EQ(editor->getViewFont().getHeight(), 14.0f);
}

// The outer editor's placeholder follows the colours at the end of the chain, not those set on the
// outer editor itself.
TEST_F(EditorChain, PlaceholderTakesTheColoursOfTheLastInnerEditor)
{
    editor->setBackgroundColor(juce::Colours::red);
    EXPECT_EQ(editor->getPlaceholder()->getBackground(), juce::Colours::red);
    // With fixed colours on, the inner editor no longer shows the colours forwarded to it. The
    // next colour change gives the placeholder the fixed pair instead of red and blue.
    inner->setFixedColors(true);
    editor->setForegroundColor(juce::Colours::blue);
    EXPECT_EQ(editor->getPlaceholder()->getBackground(), inner->getFixedBackground());
    EXPECT_EQ(editor->getPlaceholder()->getForeground(), inner->getFixedForeground());
}

TEST_F(EditorChain, LayoutChangeIsForwardedToTheInnerEditor)
{
    container.layout = DralTypes::layout_juxtaposed;
    editor->setConfigByString("visible 0");
    inner->setConfigByString("visible 0");
    inner->setRedrawPending(false);
    // Hidden by hand so that the last check can tell whether layoutChanged shows it again. Both
    // editors are hidden views, yet only the inner one, last in the chain, may show its
    // placeholder.
    editor->getPlaceholder()->setVisible(false);
    editor->layoutChanged(DralTypes::layout_juxtaposed);
    EXPECT_TRUE(inner->isRedrawPending());
    EXPECT_TRUE(editor->isRedrawPending());
    EXPECT_TRUE(inner->getPlaceholder()->isVisible());
    EXPECT_FALSE(editor->getPlaceholder()->isVisible());
}

// Of the layouts tried, only the plain juxtaposed one shows a placeholder, and only for a hidden
// view; the mixed juxtaposed one does not. A redraw is requested whatever the outcome.
TEST_F(EditorBase, LayoutChangeShowsPlaceholderOnlyInJuxtaposedLayout)
{
    struct Case
    {
        DralTypes::layout_type layout;
        bool hidden;
        bool shown;
    };
    const Case cases[] = {
        {DralTypes::layout_juxtaposed, true, true},
        {DralTypes::layout_juxtaposed, false, false},
        {DralTypes::layout_superposed, true, false},
        {DralTypes::layout_mixed_juxtaposed, true, false},
        {DralTypes::layout_mixed_superposed, true, false},
    };
    for (const auto& c : cases)
    {
        editor->setConfigByString(c.hidden ? "visible 0" : "visible 1");
        editor->setRedrawPending(false);
        // The layout comes in as the argument; the container's own layout field is left alone
        // here.
        editor->layoutChanged(c.layout);
        EXPECT_EQ(editor->getPlaceholder()->isVisible(), c.shown) << int(c.layout) << c.hidden;
        EXPECT_TRUE(editor->isRedrawPending());
    }
}

// Gaining the foremost place leaves the selection alone; losing it clears the selection and marks
// the background for painting.
TEST_F(EditorBase, LosingForemostDeselectsUnlessSelecting)
{
    editor->setForemost(true);
    EXPECT_FALSE(editor->calls.contains("editorDeselectAll"));
    editor->clearImageFlags();
    editor->setForemost(false);
    EXPECT_TRUE(editor->calls.contains("editorDeselectAll"));
    EXPECT_TRUE(editor->isBackgroundImageDirty());

    editor->calls.clear();
    editor->setForemost(true);
    // With the first flag on, losing the foremost place keeps the selection, but the view does
    // stop being foremost.
    editor->setFlags(true, false, false, false);
    editor->setForemost(false);
    EXPECT_FALSE(editor->calls.contains("editorDeselectAll"));
    EXPECT_FALSE(editor->isForemostView());
}

// Opacity and font size are set once, the marks are cleared, and the same values are set again.
TEST_F(EditorBase, UnchangedValuesDoNotMarkImages)
{
    editor->setOpacity(0.5f);
    editor->setFontSize(12);
    editor->clearImageFlags();
    editor->setOpacity(0.5f);
    editor->setFontSize(12);
    // 1 and 5 are already in force without having been set in this test, so these calls change
    // nothing either.
    editor->setLineThickness(1);
    editor->setPointDiameter(5.0);
    EXPECT_FALSE(editor->isBackgroundImageDirty());
    EXPECT_FALSE(editor->isOpacityImageDirty());
    EXPECT_EQ(editor->getViewFont().getHeight(), 12.0f);
}

TEST_F(EditorBase, OpacityBackgroundLowersOnlyAHigherAlpha)
{
    struct Case
    {
        float backgroundAlpha, opacity;
        juce::uint8 alpha;
    };
    // The result is the lower of the two alphas, not their product: 0.25 with 0.5 gives 0.25 x
    // 255, rounded to 64, where a product would give about 32. An opacity of 0.5 under an opaque
    // background gives 127.5, rounded to 128.
    const Case cases[] = {{1.0f, 0.0f, 0}, {1.0f, 0.5f, 128}, {0.25f, 0.5f, 64}};
    for (const auto& c : cases)
    {
        editor->setBackgroundColor(juce::Colours::red.withAlpha(c.backgroundAlpha));
        editor->setOpacity(c.opacity);
        editor->updateOpacityOffscreen();
        ASSERT_EQ(editor->getOpacityImage().getWidth(), 100);
        EXPECT_EQ(editor->getOpacityImage().getPixelAt(10, 10).getAlpha(), c.alpha)
            << c.backgroundAlpha << " " << c.opacity;
    }
}
} // namespace
