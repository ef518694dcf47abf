/*
 * Checks where a matrix editor places its columns, headers, toolbar and scroll bars, and how its
 * settings, selection and scroll position react when the table changes. A test prepares the table
 * first, since make builds the editor from it, and announces later changes through objectChanged.
 * Expected widths are measured with a font instead of written as constants, because text widths
 * vary between machines. Several tests paint the editor as well, to compare pixels or to see which
 * rows the painting reads.
 */
#include "TableFixture.h"

#include "testing/images/ReferenceImages.h"

#include <functional>
#include <string>
#include <vector>

namespace
{
// The adjacent literals join into one text, so the space at the end of each piece is part of the
// setting and must stay.
const char* const infoConfig = "bgcolor 182 200 218, header bgcolor 169 188 211, header bordercolor "
                               "134 154 185, header visible columns, grid color 126 166 183, header "
                               "fontstyle bold";
} // namespace

using MatrixLayout = TableFixture;

TEST_F(MatrixLayout, RowHeightFollowsTheCellFontAboveTwenty)
{
    table.fillNumbers(3, 2);
    auto& e = make();
    EXPECT_EQ(e.getRowHeight(), 20);
    EXPECT_EQ(e.getColumnHeaderHeight(), 20);
    // At 30 the font needs more than the 20-pixel floor, and the row becomes 30 + 4 = 34 pixels
    // high.
    e.setFontSize(30);
    EXPECT_EQ(e.getRowHeight(), 34);
}

TEST_F(MatrixLayout, RowHeaderWidthFitsTheRowCount)
{
    // The expected widths hold only while this matches the font the editor uses for its row
    // numbers.
    const juce::Font headerFont(11.0f, juce::Font::italic);
    struct Case
    {
        int rows, expected;
    } cases[] = {{0, 30}, {9, juce::jmax(30, widthOf(headerFont, "9") + 8)},
                 {1000, juce::jmax(30, widthOf(headerFont, "1000") + 8)},
                 {100000, juce::jmax(30, widthOf(headerFont, "100000") + 8)}};
    for (const auto& c : cases)
    {
        table.fillNumbers(c.rows, 2);
        auto& e = make();
        EXPECT_EQ(e.getRowHeaderWidth(), c.expected) << c.rows;
    }
    // Confirms that the longest count really exceeds the floor; otherwise each case could pass
    // with a fixed width of 30.
    EXPECT_GT(widthOf(headerFont, "100000") + 8, 30);
}

TEST_F(MatrixLayout, ColumnsShareTheWidthAboveTheirMinimum)
{
    // A column is at least as wide as this sample text in the 12-point font, and not below 50
    // pixels.
    const int minimum = juce::jmax(50, widthOf(juce::Font(12.0f), "ABCDEFGHILMNO"));
    struct Case
    {
        // The row header takes 30 pixels before the columns share the rest: (300 - 30) / 3 = 90,
        // (630 - 30) / 3 = 200 and (100 - 30) / 1 = 70. The first and last may fall below the text
        // minimum, which then wins.
        int width, columns, expected;
    } cases[] = {{300, 3, juce::jmax(90, minimum)}, {630, 3, 200}, {100, 1, juce::jmax(70, minimum)}};
    for (const auto& c : cases)
    {
        table.fillNumbers(4, c.columns);
        auto& e = make(c.width, 200);
        EXPECT_EQ(e.getDefaultColumnWidth(), c.expected) << c.width;
        EXPECT_EQ(e.getColumnWidths().size(), c.columns);
        for (int w : e.getColumnWidths())
            EXPECT_EQ(w, c.expected);
    }
    // Without columns there is nothing to share the width among, and the list of widths is empty.
    table.fillNumbers(4, 0);
    EXPECT_TRUE(make().getColumnWidths().isEmpty());
}

TEST_F(MatrixLayout, HorizontalBarAppearsOnePixelPastTheFitAndLeavesTheCorner)
{
    const int minimum = juce::jmax(50, widthOf(juce::Font(12.0f), "ABCDEFGHILMNO"));
    // At this width an equal share, (total - 30) / 3, is below the minimum, so the columns keep
    // the minimum and add up to exactly total. One pixel less has to bring the bar.
    const int total = 3 * minimum;
    table.fillNumbers(3, 3);
    auto& fits = make(total, 200);
    EXPECT_FALSE(fits.getHorizontalScrollBar()->isVisible());
    EXPECT_FALSE(fits.getVerticalScrollBar()->isVisible());

    table.fillNumbers(50, 3); // rows overflow as well
    auto& e = make(total - 1, 200);
    ASSERT_TRUE(e.getHorizontalScrollBar()->isVisible());
    ASSERT_TRUE(e.getVerticalScrollBar()->isVisible());
    const int w = total - 1;
    const int t = MatrixEditor::toolbarCollapsedHeight;
    // The bars are 10 pixels thick but stop 6 short of the corner. With a collapsed toolbar of 5
    // pixels the vertical bar runs from 5 to 194, where the 6 by 6 corner begins.
    EXPECT_EQ(e.getVerticalScrollBar()->getBounds(), juce::Rectangle<int>(w - 10, t, 10, 200 - t - 6));
    EXPECT_EQ(e.getHorizontalScrollBar()->getBounds(), juce::Rectangle<int>(0, 190, w - 6, 10));
    EXPECT_TRUE(e.getScrollbarsCorner()->isVisible());
    EXPECT_EQ(e.getScrollbarsCorner()->getBounds(), juce::Rectangle<int>(w - 6, 194, 6, 6));
    EXPECT_EQ(e.getDisplay()->getBounds(), juce::Rectangle<int>(0, t, w - 10, 200 - t - 10));
    // The bar's range is in pixels, not rows.
    EXPECT_EQ(e.getVerticalScrollBar()->getLimitEnd(), 50.0 * 20.0);
}

TEST_F(MatrixLayout, ConfigurationTextOfAFreshMatrixView)
{
    table.fillNumbers(3, 3);
    auto& e = make();
    // A fresh view writes little beyond the basic settings; the header border colour appears even
    // though it was not set.
    EXPECT_EQ(e.getConfigAsString(), "interface matrix, " + e.getBasicConfigAsString() +
                                         ", header bordercolor 200 200 200 1");
    e.setHeaderVisible(DralTypes::header_rows);
    e.setHeaderFontStyle(juce::Font::bold);
    e.setGridColor(juce::Colours::red);
    e.setScrollbarsVisible(false);
    e.setFontStyle(juce::Font::italic);
    e.setToolbarVisible(DralTypes::toolbar_visible);
    // Settings come out in a fixed order, not the order of the calls: the grid colour was set
    // third but stands first. The header's font style is written as a word, the cells' as JUCE's
    // number, 2 for italic.
    EXPECT_EQ(e.getConfigAsString(),
              "interface matrix, " + e.getBasicConfigAsString() +
                  ", grid color 255 0 0 1, header bordercolor 200 200 200 1, header visible rows, "
                  "header fontstyle bold, scrollbars visible 0, fontstyle 2, toolbar visible visible");
}

TEST_F(MatrixLayout, InfoViewKeepsItsConfiguredColoursAndWritesTheFixedText)
{
    table.fillNumbers(3, 2);
    // The default configuration has to be in place before make, because the colours checked below
    // are already fixed in the new editor.
    table.defaultConfig = infoConfig;
    table.appendNewRows = 1;
    auto& e = make();
    EXPECT_TRUE(e.hasFixedColors());
    EXPECT_EQ(e.getFixedBackground(), juce::Colour(182, 200, 218));
    EXPECT_EQ(e.getHeaderVisible(), DralTypes::header_columns);
    EXPECT_EQ(e.getHeaderFontStyle(), juce::Font::bold);

    // The background setter still stores its value, but drawing goes on using the configured
    // colour. The header and grid setters that follow have no visible effect at all.
    e.setBackgroundColor(juce::Colours::red);
    e.setHeaderVisible(DralTypes::header_none);
    e.setHeaderBackgroundColor(juce::Colours::green);
    e.setGridColor(juce::Colours::green);
    EXPECT_EQ(e.getBackgroundColor(), juce::Colours::red);
    EXPECT_EQ(e.drawingBackground(), juce::Colour(182, 200, 218));
    EXPECT_EQ(e.getHeaderVisible(), DralTypes::header_columns);
    EXPECT_EQ(e.getHeaderBackgroundColor(), juce::Colour(169, 188, 211));
    EXPECT_EQ(e.getGridColor(), juce::Colour(126, 166, 183));

    // The cells are painted in the configured background.
    const juce::Image image = snapshot();
    const auto& d = *e.getDisplay();
    EXPECT_EQ(image.getPixelAt(d.getX() + 5, d.getBottom() - 3), juce::Colour(182, 200, 218));

    e.setGridVisible(false);
    e.setFontSize(14);
    e.setToolbarVisible(DralTypes::toolbar_visible);
    // The text carries neither the configured colours nor the red set above: the background is
    // written as white and the header style as italic, although the view has a bold header. The
    // grid, font size and toolbar settings do follow their setters.
    EXPECT_EQ(e.getConfigAsString(),
              "interface matrix, bgcolor 255 255 255 1, fgcolor 0 0 0 1, header bgcolor 220 220 220, "
              "header fgcolor 0 0 0, header bordercolor 200 200 200, header grid color 240 240 240, "
              "header fontstyle italic, grid visible 0, fontsize 14, toolbar visible visible");
}

TEST_F(MatrixLayout, ToolbarSettingsNeedARecordThatOffersIt)
{
    table.fillNumbers(3, 2);
    table.toolbarAvailable = 0;
    auto& summary = make();
    // When the record offers no toolbar, none is created, the setter leaves the state at
    // invisible, and the display starts at the top.
    EXPECT_EQ(summary.getRowsToolbar(), nullptr);
    summary.setToolbarVisible(DralTypes::toolbar_visible);
    EXPECT_EQ(summary.getToolbarVisible(), DralTypes::toolbar_invisible);
    EXPECT_EQ(summary.getDisplay()->getY(), 0);

    table.toolbarAvailable = 1;
    auto& matrix = make();
    EXPECT_EQ(matrix.getToolbarVisible(), DralTypes::toolbar_retractable);
    // A retractable toolbar keeps a 5-pixel strip while collapsed; shown in full it takes 14 and
    // pushes the display down by as much.
    EXPECT_EQ(matrix.getDisplay()->getY(), 5);
    matrix.setToolbarVisible(DralTypes::toolbar_visible);
    EXPECT_EQ(matrix.getRowsToolbar()->getHeight(), 14);
    EXPECT_EQ(matrix.getDisplay()->getY(), 14);
    matrix.setToolbarVisible(DralTypes::toolbar_invisible);
    // Invisible only hides the toolbar. The component still exists, unlike in a record without
    // one.
    EXPECT_FALSE(matrix.getRowsToolbar()->isVisible());
    EXPECT_EQ(matrix.getDisplay()->getY(), 0);
}

TEST_F(MatrixLayout, NullSlotsAreSkipped)
{
    table.fillNumbers(3, 2);
    // Works on a copy, so that clearing the callbacks leaves the fixture's own record as it was.
    _dralGuiInterfaceMatrix bare = *record;
    bare.get_rows = nullptr;
    bare.get_cols = nullptr;
    bare.get_toolbar_config = nullptr;
    bare.get_matrix_config = nullptr;
    bare.get_default_config = nullptr;
    bare.get_value = nullptr;
    bare.get_column_name = nullptr;
    record = &bare;
    auto& e = make();
    EXPECT_EQ(e.getRowsToolbar(), nullptr);
    EXPECT_TRUE(e.getColumnWidths().isEmpty());
    e.setSelection({0, 1}, false);
    // With no callback to report a row count, no row can exist, and the requested selection is
    // dropped.
    EXPECT_TRUE(e.getSelection().isEmpty());
    snapshot();
    e.deleteViewSelection();
    e.objectChanged(DralTypes::change_other);
    // The editor was made from a record that lives in this function, so it has to go before that
    // record does.
    editor.reset();
}

TEST_F(MatrixLayout, DataChangesKeepTheScrollPositionAndDropStaleSelections)
{
    table.fillNumbers(50, 3);
    auto& e = make(300, 200);
    auto* bar = e.getVerticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    bar->setCurrentRangeStart(200.0);
    // The bar counts pixels, so 200 / 20 makes row 10 the first visible one.
    EXPECT_EQ(e.getFirstVisibleRow(), 10.0);

    table.clearLog();
    table.at(3, 1).number = 99.0; // same counts
    e.objectChanged(DralTypes::change_other);
    EXPECT_EQ(bar->getCurrentRangeStart(), 200.0);
    // The counts are the same but a value may have changed, so the cached picture must be redrawn
    // even though the position is kept.
    EXPECT_TRUE(e.isBackgroundImageDirty());
    EXPECT_FALSE(e.getKeepVerticalScroll());

    table.cells.emplace_back(3); // one row more
    e.objectChanged(DralTypes::change_inserted);
    EXPECT_EQ(bar->getLimitEnd(), 51.0 * 20.0);
    EXPECT_EQ(bar->getCurrentRangeStart(), 200.0);

    e.setSelection({2, 40, 49}, false);
    e.setSelection({2}, false, "col");
    table.cells.resize(30);
    table.columns = 2;
    e.objectChanged(DralTypes::change_removed);
    // This JUCE constructor makes an array holding the single value 2, not one of size 2. Row 2 is
    // still among the 30 rows left, so it stays selected while the column selection is dropped.
    EXPECT_EQ(e.getSelection(), juce::Array<int>(2));
    EXPECT_EQ(e.getSelectedColumn(), -1);
    EXPECT_EQ(e.getColumnWidths().size(), 2);
}

TEST_F(MatrixLayout, TotalHeightOfHugeTablesStaysPositive)
{
    // 200000000 * 20 is 4000000000, above the int limit of 2147483647, so the height has to be
    // computed in a wider type.
    table.syntheticRows = 200000000; // x 20 pixels is beyond the int range
    table.columns = 2;
    auto& e = make(300, 200);
    EXPECT_TRUE(e.getVerticalScrollBar()->isVisible());
    EXPECT_EQ(e.getVerticalScrollBar()->getLimitEnd(), 200000000.0 * 20.0);
    e.getVerticalScrollBar()->scrollToBottom();
    // A view 200 pixels high holds fewer than 10 rows of 20, so at the bottom the first visible
    // row lies within 10 of the end.
    EXPECT_GT(e.getFirstVisibleRow(), 199999990.0);
}

// Scrolled by its bar, or, where the table shows no bars, by the selection walked down with
// the keys: fewer rows than the view holds bring it back to the first.
TEST_F(MatrixLayout, ShrinkingBelowTheViewScrollsBackToTheFirstRow)
{
    struct Case
    {
        const char* name;
        bool bars;
    } cases[] = {{"scrolled by the bar", true}, {"no bars, scrolled by the keys", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        table.fillNumbers(50, 3);
        auto& e = make(300, 200);
        if (c.bars)
            e.getVerticalScrollBar()->setCurrentRangeStart(400.0);
        else
        {
            e.setScrollbarsVisible(false);
            e.setSelection({0}, false);
            // Thirty steps down reach row 30, far below the eight or so rows in view, so the view
            // has to follow the selection even without bars.
            for (int k = 0; k < 30; ++k)
                e.getDisplay()->keyPressed(juce::KeyPress(juce::KeyPress::downKey));
        }
        ASSERT_GT(e.getFirstVisibleRow(), 10.0);
        table.cells.resize(3);
        e.objectChanged(DralTypes::change_removed);
        EXPECT_FALSE(e.getVerticalScrollBar()->isVisible());
        EXPECT_EQ(e.getFirstVisibleRow(), 0.0);
        table.clearLog();
        snapshot();
        // A view still scrolled past the three remaining rows would not read row 0 and would paint
        // an empty area.
        EXPECT_EQ(table.minRowRead, 0); // the remaining rows are drawn
    }
}

// Rows that come and go one by one lay the table out as a table made with them: the bars
// where a layout at that size puts them, the vertical thumb as long as the cells' room, the
// cells' area beside them. The room is measured before the bars take theirs, not in the
// display a layout with bars left.
TEST_F(MatrixLayout, RowsThatComeAndGoLayTheTableOutAsANewOne)
{
    struct Case
    {
        // Columns are at least 50 pixels wide, so 8, 36 and 2 of them overflow widths of 300, 120
        // and 60, while 3 in 300 can come out narrow enough. At a height of 40 the toolbar strip
        // and header leave less than one row.
        int width, height, columns;
    } cases[] = {{300, 200, 8}, {300, 200, 3}, {120, 400, 36}, {60, 40, 2}};
    for (const auto& c : cases)
    {
        table.fillNumbers(0, c.columns);
        auto& e = make(c.width, c.height);
        // Up past the height, all gone, and up again.
        std::vector<int> counts;
        // 24 rows of 20 pixels come to 480, more than the tallest case of 400, so each size passes
        // through the point where the vertical bar appears.
        for (int n = 1; n <= 24; ++n)
            counts.push_back(n);
        // Emptying a scrollable table and filling it again shows whether a bar or a measured
        // height is left over from before.
        counts.push_back(0);
        for (int n = 1; n <= 12; ++n)
            counts.push_back(n);
        for (const int rows : counts)
        {
            table.fillNumbers(rows, c.columns);
            e.objectChanged(rows == 0 ? DralTypes::change_removed : DralTypes::change_inserted);
            const juce::Image live = snapshot();
            // Built directly instead of through make, so that the long-lived editor stays in use
            // beside it. Both read the same table, so a difference can only come from the history
            // of the first.
            MatrixEditor fresh(&table, &handle, record, &container, &listener);
            fresh.setBounds(0, 0, c.width, c.height);
            SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + ", " +
                         std::to_string(c.columns) + " columns, " + std::to_string(rows) + " rows");
            EXPECT_EQ(e.getVerticalScrollBar()->isVisible(),
                      fresh.getVerticalScrollBar()->isVisible());
            EXPECT_EQ(e.getHorizontalScrollBar()->isVisible(),
                      fresh.getHorizontalScrollBar()->isVisible());
            if (fresh.getVerticalScrollBar()->isVisible())
            {
                // The thumb length is compared only while the bar is shown; a hidden bar's range
                // is not part of the picture.
                EXPECT_EQ(e.getVerticalScrollBar()->getCurrentRangeSize(),
                          fresh.getVerticalScrollBar()->getCurrentRangeSize());
            }
            EXPECT_EQ(e.getDisplay()->getBounds(), fresh.getDisplay()->getBounds());
            juce::Image made(juce::Image::ARGB, c.width, c.height, true);
            {
                juce::Graphics g(made);
                fresh.paintEntireComponent(g, false);
            }
            // The whole picture must match, which also catches differences in cells or headers
            // that the bounds would not show.
            EXPECT_EQ(compareImages(live, made, 0).pixels, 0);
        }
    }
}

// A bar the table hides stays hidden: a wheel (over the cells for the rows, over the bar for
// the columns) or a layout of the bar itself neither shows it nor scrolls rows or columns
// that all show.
TEST_F(MatrixLayout, AHiddenBarStaysHidden)
{
    // One editor serves all the steps, since the lambdas below hold a reference to it.
    auto& e = make(300, 200);
    // Fewer rows or columns, and a taller or wider table, each take a bar away from a table
    // scrolled.
    struct Step
    {
        const char* name;
        bool vertical;
        // Each step makes everything fit. For instance 50 rows of 20 pixels need 1000, so a height
        // of 2000 leaves nothing to scroll.
        std::function<void()> hide;
    } steps[] = {{"rows removed", true,
                  [&]
                  {
                      table.cells.resize(3);
                      e.objectChanged(DralTypes::change_removed);
                  }},
                 {"the table made taller", true, [&] { e.setBounds(0, 0, 300, 2000); }},
                 {"columns removed", false,
                  [&]
                  {
                      table.fillNumbers(4, 2);
                      e.objectChanged(DralTypes::change_removed);
                  }},
                 {"the table made wider", false, [&] { e.setBounds(0, 0, 4000, 200); }}};
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.name);
        ViewScrollBar* bar = step.vertical ? e.getVerticalScrollBar() : e.getHorizontalScrollBar();
        auto first = [&] { return step.vertical ? e.getFirstVisibleRow() : e.getFirstVisibleColumn(); };
        if (step.vertical)
            table.fillNumbers(50, 3);
        else
            table.fillNumbers(4, 20);
        // Undoes what the step before left behind, such as a height of 2000, before the new
        // contents are announced.
        e.setBounds(0, 0, 300, 200);
        e.objectChanged(DralTypes::change_inserted);
        ASSERT_TRUE(bar->isVisible());
        if (step.vertical)
        {
            bar->setCurrentRangeStart(400.0);
            ASSERT_EQ(first(), 20.0);
        }
        else
        {
            // Column widths depend on the font, so the test scrolls to half the range and only
            // asks that some column was passed; rows have a known height and can be checked
            // exactly.
            bar->setCurrentRangeStart(bar->getLimitEnd() / 2);
            ASSERT_GT(first(), 0.0);
        }
        step.hide();
        ASSERT_FALSE(bar->isVisible());
        // Hiding the bar must also bring the view back to the start, or the cells before the old
        // position would be out of reach.
        ASSERT_EQ(first(), 0.0);
        // Starts with both deltas at zero, so that only the axis under test moves. A negative
        // delta asks for later rows or columns.
        juce::MouseWheelDetails wheel{};
        (step.vertical ? wheel.deltaY : wheel.deltaX) = -1.0f;
        if (step.vertical)
            e.getDisplay()->mouseWheelMove(eventAt(e.getDisplay(), 20, 40), wheel);
        else
            bar->mouseWheelMove(eventAt(bar, 20, 4), wheel);
        EXPECT_FALSE(bar->isVisible());
        EXPECT_EQ(first(), 0.0);
        // Lays the bar out once more by hand, to see that this alone does not turn it visible
        // again.
        bar->resized();
        EXPECT_FALSE(bar->isVisible());
    }
}

// Rows that come or go leave the columns scrolled where they were; columns that change
// bring the table back to its first column.
TEST_F(MatrixLayout, RowsThatChangeKeepTheColumnsScrolled)
{
    struct Case
    {
        const char* name;
        // The table starts with 4 rows and 20 columns. 30 rows need 600 pixels, so that case also
        // brings in the vertical bar, and the columns must hold their place even then.
        int rows, columns;
        bool kept;
    } cases[] = {{"rows added", 30, 20, true},
                 {"rows removed", 1, 20, true},
                 {"columns added", 4, 24, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        table.fillNumbers(4, 20);
        auto& e = make(300, 200);
        ViewScrollBar* bar = e.getHorizontalScrollBar();
        ASSERT_TRUE(bar->isVisible());
        bar->setCurrentRangeStart(bar->getLimitEnd() / 2);
        // The position is recorded before the change because it depends on the column widths, and
        // so on the font.
        const double start = bar->getCurrentRangeStart();
        const double column = e.getFirstVisibleColumn();
        ASSERT_GT(column, 0.0);
        table.fillNumbers(c.rows, c.columns);
        e.objectChanged(c.rows < 4 ? DralTypes::change_removed : DralTypes::change_inserted);
        // At 20 or 24 columns the bar is still needed, so a start of 0 below means a deliberate
        // return and not a bar that went away.
        ASSERT_TRUE(bar->isVisible());
        EXPECT_EQ(bar->getCurrentRangeStart(), c.kept ? start : 0.0);
        EXPECT_EQ(e.getFirstVisibleColumn(), c.kept ? column : 0.0);
    }
}
