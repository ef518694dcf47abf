/*
 * Drives the index chooser strip inside a 300 x 200 container, sending mouse events to the
 * container and reading the painted result back pixel by pixel. The fake listener holds the cell
 * count, texts, current index and table records and logs what the strip tells it, so a test fills
 * in the listener, calls withCells and then clicks or renders. The first tests cover the strip's
 * own layout, colours, clicks, scrolling and buttons. The later ones cover how the container
 * places, hides, replaces and destroys the strip along with the table it has open.
 */
#include "editors/framework/container/EditorContainer.h"
#include "editors/framework/widgets/EditorTabbedContainer.h"
#include "editors/table/IndexChooser.h"
#include "editors/table/MatrixEditor.h"
#include "editors/table/TableEditors.h"
#include "testing/editors/FakeIndexChooserListener.h"
#include "testing/editors/FakeTableRecords.h"
#include "testing/editors/JuceTestEnvironment.h"
#include "testing/editors/RecordingListener.h"

#include <gtest/gtest.h>

#include <memory>

namespace index_chooser_test
{
namespace
{
const juce::ModifierKeys none;
const juce::ModifierKeys command(DralModifiers::commandBit);
const juce::ModifierKeys alt(juce::ModifierKeys::altModifier);

using Rect = juce::Rectangle<int>;

// A 300 x 200 container without toolbar or scroll bar whose chooser (made through the table
// family's factory) is shown at the top, 15 pixels thick.
class Chooser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Registered before the container is constructed, because the container gets its chooser
        // from the factory during construction.
        registerTableEditors();
        container = std::make_unique<EditorContainer>(&listener);
        // Without toolbar and scroll bar, the strip and the views share the whole 300 x 200, so
        // the expected rectangles below need no other offsets.
        container->setToolbarVisible(DralTypes::toolbar_invisible);
        container->setDomainScrollbarVisible(false);
        container->setSize(300, 200);
        container->setIndexChooserPosition(DralTypes::position_top);
        container->setIndexChooserVisible(true);
        // The container starts with a chooser of its own, and the cast also checks that the
        // factory supplied the table family's kind.
        chooser = dynamic_cast<IndexChooser*>(container->getIndexChooser());
        // A fatal failure in SetUp keeps the test body from running, so tests can use chooser
        // without checking it.
        ASSERT_NE(chooser, nullptr);
        owner.tableObject = &table;
    }

    // The count and current index are in place before the strip is given its listener, so it finds
    // no stale values there. Calling this again resets both for the next case.
    IndexChooser& withCells(int n, int current = 0)
    {
        owner.numIndexes = n;
        owner.current = current;
        chooser->setListener(&owner);
        return *chooser;
    }
    // Gives the listener the records behind the two buttons. Without them the buttons open
    // nothing.
    void offerTables()
    {
        owner.summaryRecord = FakeTableRecords::record("summary");
        owner.infoRecord = FakeTableRecords::record("info");
    }

    // The whole container as the host paints it.
    juce::Image render()
    {
        juce::Image image(juce::Image::ARGB, container->getWidth(), container->getHeight(), true);
        juce::Graphics g(image);
        container->paintEntireComponent(g, false);
        return image;
    }

    // Start of cell i along a horizontal strip that has not scrolled.
    int cellStart(int i)
    {
        // The strip begins 2 pixels in, and a cell is its text's width plus 6. With texts 7 and 20
        // pixels wide, cell 2 starts at 2 + 13 + 26 = 41. For i equal to the number of cells this
        // is the end of the last one.
        int s = 2;
        for (int k = 0; k < i; ++k)
            s += chooser->getFont().getStringWidth(chooser->getTextByIndex(k)) + 6;
        return s;
    }
    // The middle of the cell's text, well away from the borders with its neighbours.
    int cellMiddle(int i)
    {
        return cellStart(i) + chooser->getFont().getStringWidth(chooser->getTextByIndex(i)) / 2;
    }

    // Goes through the container as a real click would. The coordinates are the container's, which
    // equal the strip's while it sits at the top left.
    void click(int x, int y, juce::ModifierKeys mods = none)
    {
        container->setMouseDown(x, y, mods);
        container->setMouseUp(x, y, mods);
    }
    // Button bounds are relative to the strip, so this works only for a strip placed at the
    // container's origin.
    void clickCentre(Rect r) { click(r.getCentreX(), r.getCentreY()); }

    FakeTable table;
    RecordingListener listener;
    FakeIndexChooserListener owner;
    // Declared after the table, the listener and the owner, so it is destroyed before the objects
    // it and its chooser point to.
    std::unique_ptr<EditorContainer> container;
    // Borrowed from the container. It is stale once the container is reset or makes a new chooser.
    IndexChooser* chooser = nullptr;
};

TEST_F(Chooser, ThicknessSetsTheFontAndTheButtons)
{
    struct Case
    {
        int size;
        float font;
        int L;
    };
    // The font is 4 pixels lower than the strip is thick: 15 gives 11.
    for (const Case c : {Case{8, 4.0f, 6}, Case{15, 11.0f, 11}, Case{20, 16.0f, 14}})
    {
        SCOPED_TRACE(c.size);
        container->setIndexChooserSize(c.size);
        EXPECT_EQ(chooser->getBounds(), Rect(0, 0, 300, c.size));
        EXPECT_EQ(chooser->getFont().getHeight(), c.font);
        EXPECT_EQ(chooser->getButtonLength(), c.L);
        // Buttons are placed from the far end with a pixel between them. At thickness 15 the
        // summary button is at 300 - 11 - 1 = 288 and the info button at 300 - 22 - 2 = 276,
        // ending just before column 287.
        EXPECT_EQ(chooser->getSummaryButtonBounds(), Rect(300 - c.L - 1, 1, c.L, c.size - 2));
        EXPECT_EQ(chooser->getInfoButtonBounds(), Rect(300 - 2 * c.L - 2, 1, c.L, c.size - 2));
    }
}

TEST_F(Chooser, ButtonsSitAtTheEndOfTheStrip)
{
    struct Case
    {
        DralTypes::position_type position;
        bool listenerVertical;
        Rect summary, info;
    };
    // On the left and right sides the same sums run down the 200 pixels: 200 - 11 - 1 = 188 and
    // 200 - 22 - 2 = 176.
    const Case cases[] = {
        {DralTypes::position_top, false, {288, 1, 11, 13}, {276, 1, 11, 13}},
        {DralTypes::position_bottom, false, {288, 1, 11, 13}, {276, 1, 11, 13}},
        {DralTypes::position_left, false, {1, 188, 13, 11}, {1, 176, 13, 11}},
        {DralTypes::position_right, false, {1, 188, 13, 11}, {1, 176, 13, 11}},
        {DralTypes::position_left, true, {1, 1, 11, 198}, {13, 1, 11, 198}},
        {static_cast<DralTypes::position_type>(5), false, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.position));
        owner.vertical = c.listenerVertical;
        withCells(3);
        // The position changes after the cells are set, so the button bounds have to follow the
        // position without a new listener.
        container->setIndexChooserPosition(c.position);
        EXPECT_EQ(chooser->getSummaryButtonBounds(), c.summary);
        EXPECT_EQ(chooser->getInfoButtonBounds(), c.info);
    }
    // A side the strip does not know: no cells to click either.
    EXPECT_EQ(chooser->getClickedIndex(0, 0), -1);
}

TEST_F(Chooser, BackgroundColourGivesTheCellAndLineShades)
{
    struct Case
    {
        const char* name;
        juce::Colour c;
        bool cellDarker, lineDarker;
    };
    // The cell shade and the line shade choose between darker and brighter separately: for bright
    // purple the cell gets brighter while the line gets darker.
    const Case cases[] = {
        {"pale blue", juce::Colour::fromHSV(0.6f, 0.2f, 0.95f, 1.0f), true, true},
        {"bright green", juce::Colour::fromHSV(0.3f, 0.9f, 0.95f, 1.0f), true, true},
        {"bright purple", juce::Colour::fromHSV(0.8f, 0.9f, 0.95f, 1.0f), false, true},
        {"dark grey", juce::Colour::fromHSV(0.0f, 0.0f, 0.3f, 1.0f), false, false},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        container->setColorShades(k.c);
        EXPECT_EQ(container->getIndexChooserBackground(), k.c);
        // The current cell moves by 0.6 in either direction, while the line moves by 0.3 when
        // darker and 0.6 when brighter.
        EXPECT_EQ(chooser->getCurrentCellColour(), k.cellDarker ? k.c.darker(0.6f) : k.c.brighter(0.6f));
        EXPECT_EQ(chooser->getCellLineColour(), k.lineDarker ? k.c.darker(0.3f) : k.c.brighter(0.6f));
        // Without cells: the background, the border line facing the views and the buttons.
        const juce::Image image = render();
        // Row 7 is the middle of the 15 rows, where only background shows; row 14 is the last one,
        // next to the views below.
        EXPECT_EQ(image.getPixelAt(100, 7), k.c);
        EXPECT_EQ(image.getPixelAt(100, 14), chooser->getCellLineColour());
        // The summary button's face, between its three lines.
        EXPECT_EQ(image.getPixelAt(293, 5), chooser->getCellLineColour().brighter(0.4f));
    }
}

TEST_F(Chooser, ForegroundColourDrawsTheInfoLetter)
{
    container->setIndexChooserForegroundColor(juce::Colours::red);
    EXPECT_EQ(container->getIndexChooserForeground(), juce::Colours::red);
    const juce::Image image = render();
    // Letter edges are blended with the button face, so reddish pixels are counted instead of
    // expecting pure red. The limit on green leaves out white and light greys, whose red is high
    // too.
    int reddish = 0;
    const Rect b = chooser->getInfoButtonBounds();
    for (int x = b.getX(); x < b.getRight(); ++x)
        for (int y = b.getY(); y < b.getBottom(); ++y)
            if (image.getPixelAt(x, y).getRed() > 150 && image.getPixelAt(x, y).getGreen() < 120)
                ++reddish;
    EXPECT_GT(reddish, 0);
}

TEST_F(Chooser, EmptyTextsShowTheNumber)
{
    // Two texts for three cells: cell 0 has an empty text and cell 2 has none, and both fall back
    // to the index plus one.
    owner.texts = {"", "abc"};
    withCells(3);
    EXPECT_EQ(chooser->getTextByIndex(0), "1");
    EXPECT_EQ(chooser->getTextByIndex(1), "abc");
    EXPECT_EQ(chooser->getTextByIndex(2), "3");
    const juce::Font f = chooser->getFont();
    // The 2 pixels at the start plus text width and 6 for each cell, the same sum as cellStart(3).
    EXPECT_EQ(chooser->getButtonsLength(),
              2 + f.getStringWidth("1") + 6 + f.getStringWidth("abc") + 6 + f.getStringWidth("3") + 6);
    EXPECT_FALSE(chooser->isClipped());
}

TEST_F(Chooser, CurrentCellIsFilledAndOthersAreNot)
{
    withCells(3, 1);
    const juce::Image image = render();
    // Sampled near the top of the cell, in row 2, to stay out of the way of its text.
    EXPECT_EQ(image.getPixelAt(cellStart(1), 2), chooser->getCurrentCellColour());
    EXPECT_EQ(image.getPixelAt(cellStart(0), 2), juce::Colours::white);
    // The current cell's outline is black, the others' in the line colour.
    EXPECT_EQ(image.getPixelAt(cellStart(1) - 1, 5), juce::Colours::black);
    EXPECT_EQ(image.getPixelAt(cellStart(0) - 1, 5), chooser->getCellLineColour());

    // The listener's new current index is drawn at the next paint.
    owner.current = 2;
    // Only the listener's field was changed and the strip was told nothing, so painting must ask
    // the listener again.
    const juce::Image after = render();
    EXPECT_EQ(after.getPixelAt(cellStart(2), 2), chooser->getCurrentCellColour());
    EXPECT_EQ(after.getPixelAt(cellStart(1), 2), juce::Colours::white);
}

// Each side in each orientation, the listener's orientation following the container's: the
// current cell is filled and both buttons are drawn.
TEST_F(Chooser, EverySideDrawsItsCellsAndButtons)
{
    owner.texts = {"ab", "cd", "ef"};
    for (bool vertical : {false, true})
        for (int position = 0; position < 4; ++position)
        {
            SCOPED_TRACE(juce::String(position) + (vertical ? " vertical" : ""));
            container->setOrientation(vertical ? DralTypes::orientation_vertical
                                               : DralTypes::orientation_horizontal);
            // The numbers 0 to 3 stand for top, bottom, left and right.
            container->setIndexChooserPosition(static_cast<DralTypes::position_type>(position));
            owner.vertical = vertical;
            withCells(3, 0);
            const juce::Image image = render();
            const Rect strip = chooser->getBounds();
            // Counted over the whole strip, because the current cell lies elsewhere for each side
            // and orientation. More than 20 pixels rules out a few stray matches.
            int filled = 0;
            for (int x = strip.getX(); x < strip.getRight(); ++x)
                for (int y = strip.getY(); y < strip.getBottom(); ++y)
                    filled += image.getPixelAt(x, y) == chooser->getCurrentCellColour() ? 1 : 0;
            EXPECT_GT(filled, 20);
            // Button bounds are relative to the strip and the image shows the container, so the
            // strip's position is added: on a bottom strip at (0, 185) a button at (288, 1) is
            // found at (288, 186).
            const Rect summary = chooser->getSummaryButtonBounds() + strip.getPosition();
            EXPECT_EQ(image.getPixelAt(summary.getX(), summary.getY()),
                      chooser->getCellLineColour().darker(0.2f));
            const Rect info = chooser->getInfoButtonBounds() + strip.getPosition();
            EXPECT_EQ(image.getPixelAt(info.getX(), info.getY()),
                      chooser->getCellLineColour().darker(0.2f));
        }
}

TEST_F(Chooser, InactiveCellIsStruckThroughOnABottomStrip)
{
    container->setIndexChooserPosition(DralTypes::position_bottom);
    owner.texts = {"wwww", "wwww"};
    owner.inactive = {1};
    // With -1 no cell is current, so neither is filled and both cells differ only by the line
    // struck through the inactive one.
    withCells(2, -1);
    const juce::Image image = render();
    // 15 / 2 is 7 in integers, so the line is expected in row 185 + 8 = 193.
    const int y = 200 - 15 + (15 - 15 / 2);
    const int x = cellStart(1) + 4;
    EXPECT_EQ(image.getPixelAt(x, y).getBrightness() < 0.5f, true);
    // The active cell has no line there between its letters' strokes everywhere.
    int dark = 0;
    // Both cells hold the same letters, so their strokes give equally many dark pixels in these 19
    // columns; the surplus in the second cell is the line.
    for (int k = cellStart(0) + 1; k < cellStart(0) + 20; ++k)
        dark += image.getPixelAt(k, y).getBrightness() < 0.5f ? 1 : 0;
    int struck = 0;
    for (int k = cellStart(1) + 1; k < cellStart(1) + 20; ++k)
        struck += image.getPixelAt(k, y).getBrightness() < 0.5f ? 1 : 0;
    EXPECT_GT(struck, dark);
}

TEST_F(Chooser, ClicksTellTheListenerByModifier)
{
    struct Case
    {
        const char* name;
        juce::ModifierKeys mods;
        const char* told;
        int currentAfter;
    };
    // Only a plain click moves the current index. Command and alt clicks are reported and leave it
    // at 0, and command wins when both are held.
    const Case cases[] = {
        {"plain", none, "clicked 1", 1},
        {"command", command, "command 1", 0},
        {"alt", alt, "alt 1", 0},
        {"command and alt", command.withFlags(juce::ModifierKeys::altModifier), "command 1", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Puts the current index back to 0, so a plain click in one case does not carry over to
        // the next.
        withCells(3, 0);
        owner.log.clear();
        click(cellMiddle(1), 7, c.mods);
        // Comparing the whole log also shows that a click is reported exactly once.
        EXPECT_EQ(owner.log, juce::StringArray(c.told));
        EXPECT_EQ(chooser->getCurrentIndex(), c.currentAfter);
    }
    // Past the last cell: nothing.
    owner.log.clear();
    // cellStart(3) is where the last of the three cells ends, so 10 pixels further on there is
    // only empty strip.
    click(cellStart(3) + 10, 7);
    EXPECT_TRUE(owner.log.isEmpty());
}

TEST_F(Chooser, DraggingAClippedStripScrollsItWithinItsOverflow)
{
    owner.texts.clear();
    for (int i = 0; i < 80; ++i)
        owner.texts.add("cell" + juce::String(i));
    withCells(80);
    ASSERT_TRUE(chooser->isClipped());
    // What does not fit once both buttons are taken off: 2 * 11 + 1 = 23 pixels of the 300. Cells
    // 1000 pixels long would overflow by 1000 + 23 - 300 = 723.
    const int overflow = chooser->getButtonsLength() + 2 * chooser->getSummaryButtonBounds().getWidth() + 1 - 300;
    ASSERT_GT(overflow, 0);

    container->setMouseDown(100, 7, none);
    EXPECT_TRUE(chooser->isPressed());
    container->setMouseDrag(95, 7, none);
    // The offset is zero or negative: dragging 5 pixels left moves the cells 5 pixels left.
    EXPECT_EQ(chooser->getScrollOffset(), -5);
    container->setMouseDrag(-5000, 7, none);
    // However far the drag goes, the strip stops where its last cell is in view.
    EXPECT_EQ(chooser->getScrollOffset(), -overflow);
    container->setMouseUp(-5000, 7, none);
    // A press that scrolled chooses nothing.
    EXPECT_TRUE(owner.log.isEmpty());

    // The next drag starts where the last one left the strip.
    container->setMouseDown(100, 7, none);
    container->setMouseDrag(110, 7, none);
    // The drag counts from the press at 100 and adds to the offset held at that moment, so 10
    // pixels right gives -overflow + 10.
    EXPECT_EQ(chooser->getScrollOffset(), -overflow + 10);
    container->setMouseDrag(5000, 7, none);
    // The other end of the range: the first cell cannot be pulled away from the start.
    EXPECT_EQ(chooser->getScrollOffset(), 0);
    container->setMouseUp(5000, 7, none);
    EXPECT_TRUE(owner.log.isEmpty());
}

TEST_F(Chooser, DraggingAStripThatFitsChoosesTheCellUnderTheRelease)
{
    withCells(3);
    container->setMouseDown(cellMiddle(0), 7, none);
    // The pressed state belongs to scrolling, so a strip without overflow does not take it.
    EXPECT_FALSE(chooser->isPressed());
    container->setMouseDrag(cellMiddle(2), 7, none);
    EXPECT_EQ(chooser->getScrollOffset(), 0);
    // The cell is chosen on release and from the release point, so pressing cell 0 and letting go
    // over cell 2 reports 2 alone.
    container->setMouseUp(cellMiddle(2), 7, none);
    EXPECT_EQ(owner.log, juce::StringArray("clicked 2"));
}

TEST_F(Chooser, CurrentIndexIsScrolledIntoViewOnlyWhenItHasACell)
{
    owner.texts.clear();
    for (int i = 0; i < 80; ++i)
        owner.texts.add("cell" + juce::String(i));
    withCells(80);
    ASSERT_TRUE(chooser->isClipped());
    // One before the first cell, one past the last (79) and far beyond: without a cell to show,
    // the strip stays where it is.
    for (int outside : {-1, 80, 1000})
    {
        chooser->setCurrentIndex(outside);
        EXPECT_EQ(chooser->getScrollOffset(), 0);
    }
    chooser->setCurrentIndex(60);
    // start and end leave out the strip's 2 leading pixels, which come back in the expected
    // offset.
    const int start = cellStart(60) - 2;
    const int end = start + chooser->getFont().getStringWidth("cell60") + 6;
    const int len = 300 - chooser->getSummaryButtonBounds().getWidth();
    // The cell's end is brought to len, here 300 - 11 = 289. If end were 3000, the offset would be
    // 289 - 2 - 3000 = -2713, and 2 + 3000 - 2713 is 289 again.
    EXPECT_EQ(chooser->getScrollOffset(), len - 2 - end);
    chooser->setCurrentIndex(0);
    EXPECT_EQ(chooser->getScrollOffset(), 0);
}

TEST_F(Chooser, ButtonsOpenOneBuffersTableAtATime)
{
    // The records are offered before the strip gets its listener and before a button is clicked.
    offerTables();
    withCells(3);
    clickCentre(chooser->getSummaryButtonBounds());
    ASSERT_TRUE(container->isBuffersSummaryVisible());
    EXPECT_TRUE(chooser->isSummaryVisible());
    juce::Component* summary = container->getBuffersSummaryEditor();
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->getParentComponent(), container.get());
    // The table takes all the room below the 15 pixel strip, covering the views.
    EXPECT_EQ(summary->getBounds(), Rect(0, 15, 300, 185));

    // Info closes the summary table first.
    clickCentre(chooser->getInfoButtonBounds());
    EXPECT_FALSE(container->isBuffersSummaryVisible());
    // The closed table is taken out of the container but not deleted, so the pointer stays valid
    // and can be compared again below.
    EXPECT_EQ(summary->getParentComponent(), nullptr);
    ASSERT_TRUE(container->isBuffersInfoVisible());
    EXPECT_EQ(container->getBuffersInfoEditor()->getBounds(), Rect(0, 15, 300, 184));

    clickCentre(chooser->getInfoButtonBounds());
    // A second click on the same button closes its table, so the button works as a toggle.
    EXPECT_FALSE(container->isBuffersInfoVisible());
    EXPECT_FALSE(chooser->isInfoVisible());

    // The summary table is made once and kept.
    clickCentre(chooser->getSummaryButtonBounds());
    EXPECT_EQ(container->getBuffersSummaryEditor(), summary);
    clickCentre(chooser->getSummaryButtonBounds());
    EXPECT_FALSE(container->isBuffersSummaryVisible());
    // Clicks on the buttons are not reported to the listener as clicks on cells.
    EXPECT_TRUE(owner.log.isEmpty());
}

TEST_F(Chooser, ButtonsAndTableSettersDoNothingWithoutATable)
{
    // No listener, then a listener that offers no record.
    for (bool withListener : {false, true})
    {
        SCOPED_TRACE(withListener);
        if (withListener)
            withCells(2);
        // The buttons have their bounds even without a listener, so the clicks do reach them.
        clickCentre(chooser->getSummaryButtonBounds());
        clickCentre(chooser->getInfoButtonBounds());
        // The setters are tried as well as the clicks, so neither way may mark a table as visible
        // without a record to show.
        chooser->setBuffersSummaryVisible(true);
        chooser->setBuffersInfoVisible(true);
        EXPECT_FALSE(container->isBuffersSummaryVisible());
        EXPECT_FALSE(container->isBuffersInfoVisible());
        EXPECT_FALSE(chooser->isSummaryVisible());
        EXPECT_EQ(chooser->getBuffersSummary(), nullptr);
        EXPECT_EQ(chooser->getBuffersInfo(), nullptr);
        // With a listener the point hits cell 0 even though no table is offered; without one there
        // are no cells and the answer is -1.
        EXPECT_EQ(chooser->getClickedIndex(cellMiddle(0), 7), withListener ? 0 : -1);
    }
}

TEST_F(Chooser, TrackShapeViewReplacesTheCellsUntilShapeZero)
{
    // Lives on the test's stack, so the strip may only take it as a child and must not delete it.
    juce::Component view;
    owner.trackShapeView = &view;
    withCells(3, 0);
    // The view replaces the cells once the shape is no longer zero, and then fills the whole
    // strip, including the room of the buttons.
    container->setIndexChooserShape(static_cast<DralTypes::indexchooser_shape>(1));
    EXPECT_EQ(view.getParentComponent(), chooser);
    EXPECT_TRUE(view.isVisible());
    EXPECT_EQ(view.getBounds(), Rect(0, 0, 300, 15));
    // The strip ignores the mouse meanwhile.
    click(cellMiddle(1), 7);
    clickCentre(chooser->getSummaryButtonBounds());
    EXPECT_TRUE(owner.log.isEmpty());

    container->setIndexChooserShape(DralTypes::indexchooser_cells);
    // Going back to cells detaches the view, which has to happen before it goes out of scope.
    EXPECT_EQ(view.getParentComponent(), nullptr);
    click(cellMiddle(1), 7);
    EXPECT_EQ(owner.log, juce::StringArray("clicked 1"));
}

TEST_F(Chooser, SetRangeReadsTheCountFromTheListener)
{
    withCells(3);
    owner.numIndexes = 5;
    // The 99 is ignored: the count comes from the listener, which says 5.
    container->setIndexChooserRange(0, 99);
    EXPECT_EQ(chooser->getNumIndexes(), 5);
    chooser->setListener(nullptr);
    container->setIndexChooserRange(0, 7);
    // With no listener to ask, the strip ends up with no cells and no current index, whatever
    // range was passed.
    EXPECT_EQ(chooser->getNumIndexes(), 0);
    EXPECT_EQ(chooser->getCurrentIndex(), -1);
}

// ---------------------------------------------------------------- in the container

TEST_F(Chooser, EachPositionPlacesTheStripAndShiftsTheViews)
{
    struct Case
    {
        int position;
        bool vertical;
        Rect strip, views;
    };
    // The strip's 15 pixels come off the matching side: 300 - 15 = 285 for the views' width, 200 -
    // 15 = 185 for their height. Position 4 gives an empty strip and leaves everything to the
    // views.
    const Case cases[] = {
        {0, false, {0, 0, 300, 15}, {0, 15, 300, 185}},
        {1, false, {0, 185, 300, 15}, {0, 0, 300, 185}},
        {2, false, {0, 0, 15, 200}, {15, 0, 285, 200}},
        {3, false, {285, 0, 15, 200}, {0, 0, 285, 200}},
        {4, false, {0, 0, 0, 0}, {0, 0, 300, 200}},
        // Turned a quarter: the top strip runs down the right side.
        {0, true, {285, 0, 15, 200}, {0, 0, 285, 200}},
        {2, true, {0, 0, 300, 15}, {0, 15, 300, 185}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(juce::String(c.position) + (c.vertical ? " vertical" : ""));
        container->setOrientation(c.vertical ? DralTypes::orientation_vertical
                                             : DralTypes::orientation_horizontal);
        container->setIndexChooserPosition(static_cast<DralTypes::position_type>(c.position));
        EXPECT_EQ(chooser->getBounds(), c.strip);
        EXPECT_EQ(container->getTabbedContainer()->getBounds(), c.views);
        // The strip reports the position that was set, not the side it ends up on in a vertical
        // container.
        EXPECT_EQ(chooser->getPosition(), c.position);
    }
}

TEST_F(Chooser, ANewContainerKeepsItsChooserHiddenAndOutOfTheLayout)
{
    EditorContainer fresh(&listener);
    fresh.setToolbarVisible(DralTypes::toolbar_invisible);
    fresh.setDomainScrollbarVisible(false);
    fresh.setSize(300, 200);
    auto* made = dynamic_cast<IndexChooser*>(fresh.getIndexChooser());
    ASSERT_NE(made, nullptr);
    // The chooser exists from the start but becomes a child of the container only when it is
    // shown.
    EXPECT_EQ(made->getParentComponent(), nullptr);
    // It is registered as a listener while still hidden, so the container's changes reach it
    // before it is first shown.
    EXPECT_TRUE(fresh.getContainerListeners().contains(made));
    EXPECT_EQ(fresh.getTabbedContainer()->getBounds(), Rect(0, 0, 300, 200));
    // It takes the container's side and thickness (bottom, 15 pixels).
    EXPECT_EQ(made->getPosition(), DralTypes::position_bottom);
    EXPECT_EQ(made->getFont().getHeight(), 11.0f);
}

TEST_F(Chooser, ColourShadesReachTheShownStrip)
{
    const juce::Colour c(0xff336699);
    container->setColorShades(c);
    // No cells were set, so the middle of the strip shows plain background.
    EXPECT_EQ(render().getPixelAt(150, 7), c);
}

TEST_F(Chooser, UpdateContainerRefreshesTheStrip)
{
    withCells(3, 0);
    // Painting clears the refresh flag, which gives the check after updateContainer a known start.
    render();
    EXPECT_FALSE(chooser->getNeedsRefresh());
    owner.texts = {"", "", "new"};
    container->updateContainer(false, true);
    // updateContainer only marks the strip; the cells are laid out anew in the paint that follows.
    EXPECT_TRUE(chooser->getNeedsRefresh());
    const juce::Image image = render();
    EXPECT_FALSE(chooser->getNeedsRefresh());
    // The third cell was laid out again with its new, longer text.
    EXPECT_EQ(chooser->getButtonsLength(), cellStart(3));
    // Its far end (cells are drawn one pixel before where clicks count them).
    EXPECT_EQ(image.getPixelAt(cellStart(3) - 3, 5), chooser->getCellLineColour());
}

TEST_F(Chooser, HidingTheStripClosesItsOpenTable)
{
    offerTables();
    withCells(3);
    // Opened through the setter, which shows the table without a click on its button.
    chooser->setBuffersSummaryVisible(true);
    juce::Component* summary = container->getBuffersSummaryEditor();
    ASSERT_NE(summary, nullptr);
    container->setIndexChooserVisible(false);
    EXPECT_FALSE(container->isBuffersSummaryVisible());
    EXPECT_FALSE(chooser->isSummaryVisible());
    // The table is only detached, so its pointer can still be asked for a parent.
    EXPECT_EQ(summary->getParentComponent(), nullptr);
    EXPECT_EQ(chooser->getParentComponent(), nullptr);
    // With strip and table gone, the views get back the whole container.
    EXPECT_EQ(container->getTabbedContainer()->getBounds(), Rect(0, 0, 300, 200));
}

TEST_F(Chooser, ReplacingTheChooserClosesItsOpenTable)
{
    offerTables();
    withCells(3);
    chooser->setBuffersInfoVisible(true);
    ASSERT_TRUE(container->isBuffersInfoVisible());
    // Makes a new chooser in place of the old one, whose open table has to be closed first. From
    // here on the fixture's pointer refers to the old chooser.
    container->InitIndexChooser();
    EXPECT_FALSE(container->isBuffersInfoVisible());
    // The new chooser has not made an info table yet.
    EXPECT_EQ(container->getBuffersInfoEditor(), nullptr);
    EXPECT_NE(container->getIndexChooser(), nullptr);
    // Only the new chooser listens.
    int choosers = 0;
    // An old chooser left in this list would be called by the next update after it is gone, so
    // exactly one may remain.
    for (auto* l : container->getContainerListeners())
        choosers += dynamic_cast<DralIndexChooser*>(l) != nullptr ? 1 : 0;
    EXPECT_EQ(choosers, 1);
    EXPECT_TRUE(container->getContainerListeners().contains(container->getIndexChooser()));
    // Cleared because the chooser it pointed to has been replaced.
    chooser = nullptr;
    container->updateContainer(true, true); // tells only the new chooser
}

TEST_F(Chooser, DestroyingTheContainerWithATableOpenIsSafe)
{
    // One round for each table, as either may be open when the container goes.
    for (bool summary : {true, false})
    {
        SCOPED_TRACE(summary);
        offerTables();
        withCells(3);
        clickCentre(summary ? chooser->getSummaryButtonBounds() : chooser->getInfoButtonBounds());
        ASSERT_TRUE(summary ? container->isBuffersSummaryVisible()
                            : container->isBuffersInfoVisible());
        // The table is still open here, so the container's destructor has to take down the table,
        // the strip and itself in a workable order.
        container.reset();
        // Builds a new container and fetches its chooser, because the old pointer went stale with
        // the reset.
        SetUp();
    }
}
} // namespace
} // namespace index_chooser_test
