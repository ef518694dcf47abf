/*
 * Checks what the table editor paints and which texts it derives for cells, column names and
 * tooltips, using a fake table as the data source. A test fills the fake, builds the editor with
 * make(), then either asks the display for a text or takes a snapshot and samples single pixels.
 * The sampled positions depend on a fixed geometry: the column header takes the top 20 pixels of
 * the display and rows are 20 pixels high, so without scrolling row 0 starts at y 20 and row 1 at
 * y 40. The fake also records reads and lock depth, which shows how much of the table a redraw
 * touches.
 */
#include "TableFixture.h"

#include "editors/framework/widgets/EditorToolbar.h"
#include "testing/editors/MalformedText.h"

namespace matrix_paint_test
{
namespace
{
// Compares per channel and ignores alpha. The tolerance absorbs rounding when a translucent colour
// is blended onto white; colours painted opaque are compared exactly instead.
bool near(juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs(int(a.getRed()) - int(b.getRed())) <= tolerance &&
           std::abs(int(a.getGreen()) - int(b.getGreen())) <= tolerance &&
           std::abs(int(a.getBlue()) - int(b.getBlue())) <= tolerance;
}

// Keeps the row and column counts but gives the cells kind 4, so that no number text can cover the
// pixels the tests sample. fillNumbers must come first because it creates the cells changed here.
void emptyCells(FakeTable& t, int rows, int columns)
{
    t.fillNumbers(rows, columns);
    for (auto& line : t.cells)
        for (auto& c : line)
            c.kind = 4;
}
} // namespace

using MatrixPaint = TableFixture;

// Numbers keep seven significant digits and switch to an exponent when large: 3.14159265 becomes
// 3.141593 and 123456789 becomes 1.234568e+08. Width 1000 is ample, so no shortening interferes.
TEST_F(MatrixPaint, CellTextsByKind)
{
    table.fillNumbers(1, 6);
    table.at(0, 0).number = 3.14159265;
    table.at(0, 1).number = 123456789.0;
    table.at(0, 2) = FakeCell{1, 0.0, -42, {}, false};
    table.at(0, 3) = FakeCell{2, 0.0, 0, "label", false};
    // With the last flag set, a kind 2 cell must read as empty text and still report kind 2.
    table.at(0, 4) = FakeCell{2, 0.0, 0, {}, true};
    table.at(0, 5) = FakeCell{3, 0.0, 0, "[vector 1 4]", false};
    auto& e = make();
    struct Case
    {
        int column;
        const char* text;
        int kind;
    } cases[] = {{0, "3.141593", 0}, {1, "1.234568e+08", 0}, {2, "-42", 1},
                 {3, "label", 2},    {4, "", 2},             {5, "[vector 1 4]", 3}};
    for (const auto& c : cases)
    {
        // Starts at a value that is no cell kind, so a call that leaves it unwritten fails the
        // check below.
        int kind = -1;
        EXPECT_EQ(e.getDisplay()->getTextForCell(0, c.column, 1000, e.getCellFont(), &kind, false),
                  c.text);
        EXPECT_EQ(kind, c.kind);
    }
}

TEST_F(MatrixPaint, FittingShortensNumbersKeepingTheExponentAndTextsWithDots)
{
    table.fillNumbers(1, 1);
    auto& e = make();
    const juce::Font font = e.getCellFont();
    auto* d = e.getDisplay();
    struct Case
    {
        const char* text;
        bool number;
        // Both the expected result and the source of the available width. Measuring it in the cell
        // font keeps the cases independent of the font's actual metrics.
        const char* fitsExactly;
    } cases[] = {{"3.141593", true, "3.141593"}, {"3.141593", true, "3.141"},
                 {"3.141593", true, "3.14"},     {"3.141593", true, "3.1"},
                 {"3.141593", true, "3"},        {"1.234568e+08", true, "1.23e+08"},
                 {"1.234568e+08", true, "1e+08"}, {"abcdefgh", false, "abcde..."},
                 {"abcdefgh", false, "a..."}};
    for (const auto& c : cases)
        EXPECT_EQ(d->formatString(c.text, c.number, widthOf(font, c.fitsExactly), font),
                  c.fitsExactly)
            << c.text;
    // One pixel fits nothing, so the result falls back to the first three characters plus dots,
    // although that is wider than asked for. Numbers fall back the same way.
    EXPECT_EQ(d->formatString("abcdefgh", false, 1, font), "abc...");
    EXPECT_EQ(d->formatString("3.141593", true, 1, font), "3.1...");
}

// The width passed in includes 8 pixels that the text cannot use, hence the + 8 on the measured
// widths. With no room at all the two dots remain.
TEST_F(MatrixPaint, ShortColumnNamesEndInTwoDots)
{
    table.fillNumbers(1, 1);
    auto& e = make();
    const juce::Font font = e.getHeaderFont();
    auto* d = e.getDisplay();
    EXPECT_EQ(d->getShortColName("Frequency", widthOf(font, "Frequency") + 8), "Frequency");
    EXPECT_EQ(d->getShortColName("Frequency", widthOf(font, "Freq..") + 8), "Freq..");
    EXPECT_EQ(d->getShortColName("Frequency", 0), "..");
}

TEST_F(MatrixPaint, GridHasInnerLinesOnlyAndFollowsAHalfRowScroll)
{
    emptyCells(table, 3, 3);
    auto& e = make(400, 200);
    const int L = e.getRowHeaderWidth();
    const int w = e.getColumnWidth(0);
    ASSERT_LT(L + 3 * w, 400); // all three fit
    const juce::Colour grid(240, 240, 240);
    juce::Image image = displaySnapshot();
    // y 30 is the middle of row 0, away from horizontal lines, so a grid colour here can come only
    // from a column boundary. The right edge of the last column, at L + 3 * w, stays white.
    EXPECT_EQ(image.getPixelAt(L + w, 30), grid);
    EXPECT_EQ(image.getPixelAt(L + 2 * w, 30), grid);
    EXPECT_EQ(image.getPixelAt(L + 3 * w, 30), juce::Colours::white);
    EXPECT_EQ(image.getPixelAt(L + 5, 40), grid); // top of row 1
    EXPECT_EQ(image.getPixelAt(L + 5, 50), juce::Colours::white);

    emptyCells(table, 50, 3);
    auto& scrolled = make(400, 200);
    ASSERT_TRUE(scrolled.getVerticalScrollBar()->isVisible());
    scrolled.getVerticalScrollBar()->setCurrentRangeStart(10.0); // half a row
    EXPECT_EQ(scrolled.getFirstVisibleRow(), 0.5);
    EXPECT_TRUE(listener.has("doAction refresh"));
    image = displaySnapshot();
    // Half a row of scrolling moves the boundaries up by 10 pixels: the line from y 40 is now at
    // 30 and the next one at 50, while y 40 falls inside a cell.
    EXPECT_EQ(image.getPixelAt(L + 5, 30), grid);
    EXPECT_EQ(image.getPixelAt(L + 5, 50), grid);
    EXPECT_EQ(image.getPixelAt(L + 5, 40), juce::Colours::white);
}

TEST_F(MatrixPaint, CaptionCellsAreGreyBoxes)
{
    table.fillNumbers(2, 1);
    table.at(1, 0) = FakeCell{3, 0.0, 0, "[vector 1 4]", false};
    auto& e = make(300, 200);
    const juce::Image image = displaySnapshot();
    const int L = e.getRowHeaderWidth();
    const juce::Colour box = juce::Colours::white.overlaidWith(juce::Colours::lightgrey.withAlpha(0.5f));
    // Row 1 starts at y 40, so 3 pixels in from its corner lies inside the box and clear of the
    // outline. The fill is half transparent, which is why this check allows a tolerance.
    EXPECT_TRUE(near(image.getPixelAt(L + 3, 40 + 3), box));
    EXPECT_EQ(image.getPixelAt(L + 3, 40), juce::Colours::grey); // outline
    EXPECT_EQ(image.getPixelAt(L + 3, 20 + 3), juce::Colours::white); // a number cell
}

TEST_F(MatrixPaint, SelectionIsDrawnOverTheCachedTable)
{
    emptyCells(table, 5, 2);
    auto& e = make(300, 200);
    e.setSelection({1}, false);
    const juce::Image image = displaySnapshot();
    const int L = e.getRowHeaderWidth();
    const juce::Colour expected = juce::Colours::white.overlaidWith(e.getSelectionColour());
    // y 45 lies in the selected row 1 and y 65 in row 2, which must stay untouched.
    EXPECT_TRUE(near(image.getPixelAt(L + 10, 45), expected));
    EXPECT_EQ(image.getPixelAt(L + 10, 65), juce::Colours::white);
    EXPECT_FALSE(e.isBackgroundImageDirty()); // selection changes reuse the cached table
}

// Guards the cost of painting large tables: reads must depend on the visible area, not on the
// 10000 rows.
TEST_F(MatrixPaint, RedrawReadsOnlyVisibleCellsUnderANestedLock)
{
    table.syntheticRows = 10000;
    table.columns = 36;
    auto& e = make(600, 300);
    e.getVerticalScrollBar()->setCurrentRangeStart(20.0 * 5000);
    // Cleared after scrolling, so that the counts below belong to the snapshot alone.
    table.clearLog();
    displaySnapshot();
    const int rows = juce::roundToInt(std::ceil(e.getVisibleRowCount(10000)));
    // One more than the fitting columns, because a partly visible column at the right is read too.
    const int columns = e.getFittingColumnCount(36) + 1;
    // Without this check, a redraw that read nothing would pass the upper limit below.
    EXPECT_GT(table.getValueCalls, 0);
    EXPECT_LE(table.getValueCalls, rows * columns);
    EXPECT_GE(table.minRowRead, 5000);
    EXPECT_LT(table.maxRowRead, 5000 + rows);
    EXPECT_EQ(table.unlockedReads, 0);
    // Depth 2 shows that the lock is taken again while already held, so it has to be recursive.
    // The final depth of 0 shows that each lock was matched by an unlock.
    EXPECT_EQ(table.maxLockDepth, 2);
    EXPECT_EQ(table.lockDepth, 0);
}

TEST_F(MatrixPaint, FocusFrameOnlyForTheForemostViewOutsideSuperposedLayouts)
{
    emptyCells(table, 2, 2);
    auto& e = make(300, 200);
    container.layout = DralTypes::layout_juxtaposed;
    e.setForemost(true);
    const juce::Colour frame = juce::Colour(220, 220, 220).contrasting(0.2f);
    EXPECT_TRUE(near(displaySnapshot().getPixelAt(0, 150), frame));
    // The layout is changed on the container without telling the editor, so painting has to ask
    // for the current layout each time.
    container.layout = DralTypes::layout_superposed;
    EXPECT_FALSE(near(displaySnapshot().getPixelAt(0, 150), frame));
}

TEST_F(MatrixPaint, TooltipShowsCutNamesInsideTheDisplay)
{
    table.fillNumbers(2, 3);
    table.columnNames = {std::string("a"), std::nullopt,
                         std::string("a rather long name for one column")};
    auto& e = make(300, 200);
    auto* d = e.getDisplay();
    const int x = d->getWidth() - 5; // over the last column's header
    d->mouseMove(eventAt(d, x, 5));
    ASSERT_NE(d->getTooltipTimer(), nullptr);
    EXPECT_EQ(d->getTooltipTimer()->getTimerInterval(), 300);
    listener.log.clear();
    // Called directly instead of waiting out the 300 ms timer. The log was cleared just before, so
    // the refresh found below comes from this call.
    d->tooltipTimerCallback();
    EditorTooltip* tip = d->getTooltip();
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->getText(), "a rather long name for one column");
    // The mouse is 5 pixels from the right edge, so the tip has to move left to stay inside the
    // display.
    EXPECT_LE(tip->getRight(), d->getWidth());
    EXPECT_EQ(tip->getY(), 5);
    EXPECT_TRUE(listener.has("doAction refresh"));
    bool self = true, children = true;
    tip->getInterceptsMouseClicks(self, children);
    // The tip must let clicks through, or it would block the header beneath it.
    EXPECT_FALSE(self);

    // A name that fits, and the cells below the header, show nothing.
    d->mouseMove(eventAt(d, e.getRowHeaderWidth() + 5, 5));
    d->tooltipTimerCallback();
    EXPECT_FALSE(tip->isVisible());
    // y 50 is below the header, where moving the mouse has to stop the timer as well.
    d->mouseMove(eventAt(d, x, 50));
    EXPECT_FALSE(d->getTooltipTimer()->isTimerRunning());
    EXPECT_EQ(d->getShortColName("1", 100), "1"); // a null name shows the index
}

// Scrolling must redraw into the existing pixel buffer; an equal data address after the second
// frame shows that no new image was allocated.
TEST_F(MatrixPaint, CachedImageKeepsItsPixelsAcrossFrames)
{
    emptyCells(table, 20, 4);
    auto& e = make(300, 200);
    displaySnapshot();
    juce::Image::BitmapData first(const_cast<juce::Image&>(e.getBackgroundImage()), juce::Image::BitmapData::readOnly);
    const juce::uint8* pixels = first.data;
    e.getVerticalScrollBar()->setCurrentRangeStart(40.0);
    displaySnapshot();
    juce::Image::BitmapData second(const_cast<juce::Image&>(e.getBackgroundImage()), juce::Image::BitmapData::readOnly);
    EXPECT_EQ(second.data, pixels);
}

// Sends the same malformed bytes through five routes: configuration text, two kinds of cell, a
// column name and a caption. Each must yield the same repaired text.
TEST_F(MatrixPaint, OutsideTextsAreReadAsCheckedUtf8)
{
    // Long enough to be cut in the header, since a name that fits gets no tooltip.
    const std::string longName = "a rather long name for one column ";
    FakeTable cellTable;
    for (const MalformedText& c : malformedTexts())
    {
        SCOPED_TRACE(c.what);
        table.fillNumbers(2, 3);
        table.at(0, 0) = FakeCell{2, 0.0, 0, c.bytes, false};
        table.at(0, 1) = FakeCell{3, 0.0, 0, c.bytes, false};
        table.columnNames = {std::string("a"), std::string("b"), longName + c.bytes};
        // Has to be set before make(), as the group is read from the new editor without any
        // further call.
        table.defaultConfig = "domainalign " + c.bytes;
        table.cellObject = &cellTable;
        table.cellRecord = FakeTableRecords::record("matrix");
        table.caption = c.bytes;
        auto& e = make(300, 200);

        EXPECT_EQ(e.getDomainAlignGroup(), c.text) << "configuration text";
        for (int column : {0, 1})
        {
            int kind = -1;
            EXPECT_EQ(
                e.getDisplay()->getTextForCell(0, column, 1000, e.getCellFont(), &kind, false),
                c.text)
                << "cell of kind " << kind;
        }
        auto* d = e.getDisplay();
        d->mouseMove(eventAt(d, d->getWidth() - 5, 5));
        d->tooltipTimerCallback();
        EXPECT_EQ(d->getTooltip()->getText(), juce::String(longName) + c.text) << "column name";
        // This cell is a plain number from fillNumbers; the object that opens is the fake's
        // cellObject, whatever the cell's kind.
        e.openEditorForObject(1, 2);
        auto* inner = dynamic_cast<StubEditor*>(e.getInnerEditor());
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(inner->getInterfaceName(), c.text) << "caption";
        // Ends the editor and its inner editor while cellTable, which the inner one uses as data,
        // still exists.
        editor.reset();
    }
}

} // namespace matrix_paint_test
