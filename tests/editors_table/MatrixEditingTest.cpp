/*
 * Drives a matrix editor's display with synthetic mouse and key events and checks what reaches the
 * selection, the table and the listener. A test fills the table, calls make to build the editor
 * over it, then sends events straight to the display's handlers. Two things that would otherwise
 * depend on real time are run by hand: the double-click window, by calling its timer callback, and
 * queued notices, by pumping the message loop. Click positions come from the editor's current
 * layout, so the helpers need an editor that is already made.
 */
#include "TableFixture.h"

#include <string>

namespace matrix_editing_test
{
namespace
{
// Runs the message loop for 20 milliseconds, so that queued notices are delivered before a test
// checks their effects.
void dispatch() { juce::MessageManager::getInstance()->runDispatchLoopUntil(20); }

class MatrixEditing : public TableFixture
{
protected:
    MatrixEditor::MatrixDisplay& display() { return *editor->getDisplay(); }
    int rightEdge(int c)
    {
        return static_cast<int>(editor->getColumnLeft(c) + editor->getColumnWidth(c));
    }
    // Allows for scrolling by counting rows from the first visible one. With 20-pixel rows and no
    // scrolling, row 2 is centred 2 * 20 + 10 = 50 pixels below the header offset.
    juce::Point<int> cellCentre(int row, int column)
    {
        const int x = static_cast<int>(editor->getColumnLeft(column)) +
                      editor->getColumnWidth(column) / 2;
        const int y = editor->getHeaderOffset() +
                      static_cast<int>((row - editor->getFirstVisibleRow()) * editor->getRowHeight()) +
                      editor->getRowHeight() / 2;
        return {x, y};
    }
    // Leaves the double-click window open, so two calls in a row on one cell act as a double
    // click. Use singleClick where the clicks must count separately.
    void click(int row, int column, int mods = 0)
    {
        const auto p = cellCentre(row, column);
        display().mouseDown(eventAt(&display(), p.x, p.y, mods));
        display().mouseUp(eventAt(&display(), p.x, p.y, mods));
    }
    // A single click whose double-click window has run out.
    void singleClick(int row, int column, int mods = 0)
    {
        click(row, column, mods);
        display().doubleClickTimerCallback();
    }
    void type(const juce::String& s)
    {
        for (auto c : s)
            display().keyPressed(juce::KeyPress(static_cast<int>(c), 0, c));
    }
    void pressReturn() { display().keyPressed(juce::KeyPress(juce::KeyPress::returnKey, 0, '\r')); }
    // Leaves the cell selected but not in edit mode; the tests follow it with Return to open the
    // text field.
    void selectCell(int row, int column)
    {
        editor->setSelection({row}, false);
        singleClick(row, column);
    }
};
} // namespace

TEST_F(MatrixEditing, HitTestsForHeadersEdgesAndCells)
{
    table.fillNumbers(10, 4);
    make(400, 200);
    const int e = rightEdge(0);
    struct Case
    {
        int dx;
        bool resizes;
    };
    // The grab zone reaches 2 pixels to either side of the edge, both ends included; at 3 pixels
    // the press belongs to the column again.
    for (const Case c : {Case{-2, true}, Case{2, true}, Case{0, true}, Case{-3, false},
                         Case{3, false}})
    {
        SCOPED_TRACE(c.dx);
        // Starts at a value that is neither expected result, so a miss has to write -1 and can't
        // pass by leaving the argument alone.
        int column = 99;
        EXPECT_EQ(display().clickOnResizeColumn(e + c.dx, &column), c.resizes);
        EXPECT_EQ(column, c.resizes ? 0 : -1);
    }

    int column = -1;
    // Three pixels inside the edge is just outside the grab zone, and y 5 lies in the 20-pixel
    // header; y 25 is already below it.
    EXPECT_TRUE(display().clickOnColumnHeader(e - 3, 5, &column));
    EXPECT_EQ(column, 0);
    EXPECT_FALSE(display().clickOnColumnHeader(e - 3, 25, &column));

    int row = 0;
    // 45 pixels into the cells with 20-pixel rows is 45 / 20 = 2.25, hence row 2; 5 pixels past
    // the first column's edge is column 1.
    display().getCell(e + 5, editor->getHeaderOffset() + 45, &row, &column);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(column, 1);
    // A point in the corner above the rows and left of the columns gives -1 for both.
    display().getCell(5, 5, &row, &column);
    EXPECT_EQ(row, -1);
    EXPECT_EQ(column, -1);

    // A press 3 pixels inside selects the column; 2 pixels off the edge starts a resize.
    display().mouseDown(eventAt(&display(), e - 3, 5));
    EXPECT_EQ(editor->getSelectedColumn(), 0);
    EXPECT_FALSE(display().isResizingColumn());
    display().mouseDown(eventAt(&display(), e + 2, 5));
    EXPECT_TRUE(display().isResizingColumn());
    display().mouseUp(eventAt(&display(), e + 2, 5));
    EXPECT_FALSE(display().isResizingColumn());
}

TEST_F(MatrixEditing, DraggingAnEdgeResizesAndTheLastColumnGivesWay)
{
    table.fillNumbers(10, 3);
    make(400, 200);
    // Widths are taken before the drag because the checks are relative to them; the starting
    // widths depend on the font.
    const int w1 = editor->getColumnWidth(1), w2 = editor->getColumnWidth(2);
    const int e = rightEdge(1);
    display().mouseDown(eventAt(&display(), e, 5));
    display().mouseDrag(eventAt(&display(), e + 30, 5));
    EXPECT_EQ(editor->getColumnWidth(1), w1 + 30);
    EXPECT_EQ(editor->getColumnWidth(2), w2 - 30);

    // Pushing the last column under 50 undoes the step and pins it at 50.
    display().mouseDrag(eventAt(&display(), e + 30 + w2, 5));
    // This drag would leave the last column w2 - (30 + w2) = -30 pixels. The dragged column
    // therefore keeps the width of the step before, and only the last one changes.
    EXPECT_EQ(editor->getColumnWidth(1), w1 + 30);
    EXPECT_EQ(editor->getColumnWidth(2), 50);
    display().mouseUp(eventAt(&display(), e, 5));

    // No column gets narrower than 50.
    const int e0 = rightEdge(0);
    display().mouseDown(eventAt(&display(), e0, 5));
    // 500 pixels to the left is more than the column has, so the result shows the lower limit and
    // not the drag distance.
    display().mouseDrag(eventAt(&display(), e0 - 500, 5));
    EXPECT_EQ(editor->getColumnWidth(0), 50);
}

TEST_F(MatrixEditing, ClicksSelectRowsAndShiftAdds)
{
    table.fillNumbers(10, 3);
    make(400, 300);
    // A modifier value of 1 is JUCE's shift flag. Row 4 is clicked before row 2, yet the selection
    // is expected in ascending order.
    singleClick(4, 1, 1);
    singleClick(2, 1, 1);
    EXPECT_EQ(editor->getSelectedRows(), juce::Array<int>({2, 4}));
    // Shift on a row that is already selected leaves it selected; it does not toggle.
    singleClick(4, 1, 1);
    EXPECT_EQ(editor->getSelectedRows(), juce::Array<int>({2, 4}));
    singleClick(3, 0);
    EXPECT_EQ(editor->getSelectedRows(), juce::Array<int>({3}));
    EXPECT_EQ(editor->getSelectedColumn(), 0);
    EXPECT_TRUE(listener.has("outputEditorSelection -1 -1 -1 -1"));
    EXPECT_TRUE(container.log.joinIntoString("|").contains("setForemost"));

    // A press in the row numbers selects that row and drops the column.
    display().mouseDown(eventAt(&display(), 5, editor->getHeaderOffset() + 25));
    // 25 pixels below the header is 25 / 20, row 1. The selection changes on the press, without
    // waiting for a release.
    EXPECT_EQ(editor->getSelectedRows(), juce::Array<int>({1}));
    EXPECT_EQ(editor->getSelectedColumn(), -1);
}

TEST_F(MatrixEditing, ClickOnTheSelectedCellEditsAfterTheTimer)
{
    table.fillNumbers(10, 3);
    make(400, 300);
    // The first click finds the cell unselected, so it only selects, even after the timer has run
    // out.
    singleClick(2, 1);
    EXPECT_FALSE(display().isEditing());
    // The second click could still be the start of a double click, so editing waits until the
    // timer settles it.
    click(2, 1);
    EXPECT_TRUE(display().isClickPending());
    EXPECT_FALSE(display().isEditing());
    display().doubleClickTimerCallback();
    EXPECT_TRUE(display().isEditing());
    EXPECT_TRUE(display().getTextField()->isVisible());
    EXPECT_EQ(display().getTextField()->getText(), "21");
    // The whole text is highlighted, so the first typed key replaces the old value instead of
    // adding to it.
    EXPECT_EQ(display().getTextField()->getHighlightedRegion(), juce::Range<int>(0, 2));
    EXPECT_TRUE(listener.has("doAction refresh"));
}

TEST_F(MatrixEditing, DoubleClickSelectsThenEditsOrOpensTheCellObject)
{
    table.fillNumbers(10, 3);
    make(400, 300);
    // The timer does not run between these clicks, so they form a double click, and the edit opens
    // without waiting for it.
    click(5, 2);
    click(5, 2);
    EXPECT_EQ(editor->getSelectedRows(), juce::Array<int>({5}));
    EXPECT_TRUE(display().isEditing());
    display().doubleClickTimerCallback();

    // For a cell of this kind the double click asks the table for the cell's object.
    table.at(6, 1).kind = 3;
    singleClick(6, 0);
    click(6, 1);
    click(6, 1);
    EXPECT_TRUE(table.has("get_object 6 1"));
}

TEST_F(MatrixEditing, TypedTextIsWrittenByItsKindAndReported)
{
    struct Case
    {
        const char* typed;
        const char* write;
        int atomType;
    };
    // The kind follows the typed text, not the number the cell held. A lone minus sign or a second
    // decimal point makes it text, and 9999999999 is past the 32-bit limit of 2147483647, so it
    // goes out as a float.
    const Case cases[] = {
        {"12", "set_int", EditorAtom::typeInteger},
        {"-1.5", "set_float", EditorAtom::typeNumber},
        {"abc", "set_string", EditorAtom::typeText},
        {"-", "set_string", EditorAtom::typeText},
        {"1.2.3", "set_string", EditorAtom::typeText},
        {"9999999999", "set_float", EditorAtom::typeNumber},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        table.fillNumbers(5, 3);
        make(400, 300);
        listener.changedValues.clear();
        selectCell(1, 2);
        pressReturn();
        ASSERT_TRUE(display().isEditing());
        type(c.typed);
        pressReturn();
        dispatch();
        EXPECT_FALSE(display().isEditing());
        EXPECT_TRUE(table.has(std::string(c.write) + " 1 2"));
        ASSERT_EQ(listener.changedValues.size(), 1u);
        const auto& atoms = listener.changedValues.back();
        ASSERT_EQ(atoms.size(), 4u);
        // The report is a message of four atoms: the word set, the row, the column and the new
        // value.
        EXPECT_EQ(atoms[0].text, "set");
        EXPECT_EQ(atoms[1].integer, 1);
        EXPECT_EQ(atoms[2].integer, 2);
        EXPECT_EQ(atoms[3].type, c.atomType);
        editor.reset();
    }
}

TEST_F(MatrixEditing, NumericTableRejectsTextThatIsNoNumber)
{
    struct Case
    {
        const char* typed;
        bool written;
        double value;
    };
    // Only a whole number is taken: a number followed by anything else is refused.
    const Case cases[] = {
        {"abc", false, 0.0},     {"1.5x", false, 0.0}, {"7 8", false, 0.0},
        {"1e", false, 0.0},      {"inf", false, 0.0},  {"1e999", false, 0.0},
        {"2.5e3", true, 2500.0}, {"-.5", true, -0.5},  {" 7 ", true, 7.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        table.fillNumbers(5, 3);
        table.numericCells = 1;
        make(400, 300);
        // Makes sure the editor has picked up the numeric setting; otherwise the refusals below
        // would be testing the wrong path.
        ASSERT_EQ(editor->getNumericCells(), 1);
        listener.log.clear();
        listener.changedValues.clear();
        table.clearLog();
        selectCell(1, 1);
        pressReturn();
        type(c.typed);
        pressReturn();
        dispatch();
        EXPECT_EQ(table.has("set_float 1 1"), c.written);
        EXPECT_EQ(listener.has("postError Error: is not a float"), !c.written);
        // A refused text leaves the filled-in value of row 1, column 1, which is 11.
        EXPECT_DOUBLE_EQ(table.at(1, 1).number, c.written ? c.value : 11.0);
        EXPECT_EQ(listener.changedValues.size(), c.written ? 1u : 0u);
        editor.reset();
    }
}

TEST_F(MatrixEditing, TextCommittedAfterItsRowWentAwayWritesAndReportsNothing)
{
    struct Case
    {
        int numeric;
        int rowsLeft; // rows left once the field is open on row 4 of 5
    };
    // With 4 left, the edited row is the row count: the last row went away.
    for (const Case& c : {Case{0, 3}, Case{1, 3}, Case{0, 4}, Case{1, 4}})
    {
        SCOPED_TRACE(std::to_string(c.numeric) + " " + std::to_string(c.rowsLeft));
        table.fillNumbers(5, 3);
        table.numericCells = c.numeric;
        make(400, 300);
        listener.log.clear();
        listener.changedValues.clear();
        selectCell(4, 1);
        pressReturn();
        ASSERT_TRUE(display().isEditing());
        type("9");
        // The rows vanish without an objectChanged call, so the commit itself has to compare its
        // row with the table's current count.
        table.cells.resize(static_cast<size_t>(c.rowsLeft));
        table.clearLog();
        pressReturn();
        dispatch();
        EXPECT_FALSE(display().isEditing());
        EXPECT_EQ(table.count("set_"), 0);
        EXPECT_EQ(table.badIndexes, 0);
        EXPECT_TRUE(listener.changedValues.empty());
        // No error is posted either, even in a numeric table: 9 is a valid number, and the missing
        // row is dropped silently.
        EXPECT_EQ(listener.count("postError"), 0);
        editor.reset();
    }
}

TEST_F(MatrixEditing, TypedTextSurvivesEndingBeforeTheNoticeArrives)
{
    table.fillNumbers(5, 3);
    make(400, 300);
    selectCell(1, 1);
    pressReturn();
    type("77");
    // No dispatch: the change notice is still queued when the press ends the edit.
    singleClick(3, 0);
    EXPECT_TRUE(table.has("set_int 1 1"));
    EXPECT_EQ(table.at(1, 1).integer, 77);

    // Unchanged text writes nothing.
    table.clearLog();
    selectCell(2, 2);
    pressReturn();
    singleClick(3, 0);
    dispatch();
    // The field was opened and closed with its text as it was, so no write may reach the table.
    EXPECT_FALSE(table.has("set_int 2 2"));
}

TEST_F(MatrixEditing, EscapeKeepsTheEditAndScrollingStoresIt)
{
    table.fillNumbers(40, 3);
    make(400, 200);
    selectCell(1, 1);
    pressReturn();
    type("5");
    // Escape neither closes the field nor discards the text; the 5 typed here is what scrolling
    // stores below.
    display().keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    dispatch();
    EXPECT_TRUE(display().isEditing());
    editor->getVerticalScrollBar()->setCurrentRangeStart(40.0);
    EXPECT_FALSE(display().isEditing());
    EXPECT_EQ(table.at(1, 1).integer, 5);
}

TEST_F(MatrixEditing, ArrowKeysMoveTheSelectionWithinTheTable)
{
    table.fillNumbers(5, 3);
    make(400, 300);
    singleClick(0, 1);
    // At the first row the key still counts as handled, though the selection has nowhere to go.
    EXPECT_TRUE(display().keyPressed(juce::KeyPress(juce::KeyPress::upKey)));
    EXPECT_EQ(editor->getSelectedRows(), juce::Array<int>({0}));
    display().keyPressed(juce::KeyPress(juce::KeyPress::downKey, juce::ModifierKeys(1), 0));
    EXPECT_EQ(editor->getSelectedRows(), juce::Array<int>({0, 1}));
    singleClick(4, 1);
    display().keyPressed(juce::KeyPress(juce::KeyPress::downKey));
    EXPECT_EQ(editor->getSelectedRows(), juce::Array<int>({4}));
    display().keyPressed(juce::KeyPress(juce::KeyPress::rightKey));
    EXPECT_EQ(editor->getSelectedColumn(), 2);
    // The third column is the last, so a further step right stays at index 2 and does not wrap.
    display().keyPressed(juce::KeyPress(juce::KeyPress::rightKey));
    EXPECT_EQ(editor->getSelectedColumn(), 2);
    display().keyPressed(juce::KeyPress(juce::KeyPress::leftKey));
    EXPECT_EQ(editor->getSelectedColumn(), 1);
    // A key the display has no use for returns false, which lets JUCE offer it to other
    // components.
    EXPECT_FALSE(display().keyPressed(juce::KeyPress('q', 0, 'q')));
}

TEST_F(MatrixEditing, DestroyingWhileEditingIsSafe)
{
    table.fillNumbers(5, 3);
    make(400, 300);
    selectCell(1, 1);
    pressReturn();
    type("3");
    // Destroys the editor with the field open and its change notice possibly still queued. The
    // dispatch that follows gives such a notice the chance to arrive after its target is gone;
    // getting past it without a crash is the check.
    editor.reset();
    dispatch();
    SUCCEED();
}

} // namespace matrix_editing_test
