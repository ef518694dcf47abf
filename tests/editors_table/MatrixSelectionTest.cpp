/*
 * Exercises the table editor's row and column selection, inserting and deleting rows, the rows
 * toolbar, and the inner editor that opens over the table for a cell's object. The editor changes
 * data through a record of functions, and the fake table behind it logs those calls and counts bad
 * indexes and writes made without the lock. Tests therefore fill the table, call make(), clear the
 * log and then act, so that the log holds just the calls of that action. Some tests shrink the
 * table without notifying the editor, to check that row indexes are compared with the current row
 * count before use.
 */
#include "TableFixture.h"

#include "editors/framework/widgets/EditorInnerBar.h"

#include <climits>

using MatrixSelection = TableFixture;

// With ranges set, values are pairs of first and last row, both included. In {2, 5, 9, 7} the
// first pair gives 2 to 5 and the reversed second pair gives nothing; in {2, 4, 6} the 6 has no
// partner and is dropped. Single rows outside the 20 are dropped, while ranges are clipped to 0 to
// 19.
TEST_F(MatrixSelection, SetSelectionKeepsRowsAscendingOnceAndWithinTheTable)
{
    table.fillNumbers(20, 3);
    auto& e = make();
    struct Case
    {
        juce::Array<int> values;
        bool ranges;
        juce::Array<int> expected;
    } cases[] = {
        {{2, 5, 9, 7}, true, {2, 3, 4, 5}},
        {{4, 1}, false, {1, 4}},
        {{3, 3}, false, {3}},
        {{2, 4, 6}, true, {2, 3, 4}},
        {{-1, 25, 4}, false, {4}},
        {{17, INT_MAX}, true, {17, 18, 19}},
        {{INT_MIN, 1}, true, {0, 1}},
        {{}, false, {}},
    };
    for (const auto& c : cases)
    {
        e.setSelection(c.values, c.ranges);
        EXPECT_EQ(e.getSelection(), c.expected) << c.values.size();
    }
}

TEST_F(MatrixSelection, ColumnKindsSetAndReadTheColumnWithinTheCount)
{
    table.fillNumbers(5, 3);
    auto& e = make();
    e.setSelection({1, 2}, false);
    for (const char* kind : {"col", "column", "cols", "columns"})
    {
        e.setSelection({2}, false, kind);
        // juce::Array<int>(2) holds the single value 2; unlike std::vector, it is not an array of
        // two elements.
        EXPECT_EQ(e.getSelection(juce::String(kind)), juce::Array<int>(2));
        // -1 is the one negative value accepted, and it clears the column selection.
        e.setSelection({-1}, false, kind);
        EXPECT_EQ(e.getSelectedColumn(), -1);
    }
    e.setSelection({1}, false, "col");
    e.setSelection({3}, false, "col"); // beyond the columns
    e.setSelection({-2}, false, "col");
    e.setSelection({}, false, "col");
    // The three calls before this are out of range or empty and are ignored, so column 1 from the
    // first call remains. The row selection is separate and keeps 1 and 2 throughout.
    EXPECT_EQ(e.getSelectedColumn(), 1);
    EXPECT_EQ(e.getSelection("rows"), juce::Array<int>(1, 2));
}

TEST_F(MatrixSelection, SelectingScrollsTheRowIntoView)
{
    table.fillNumbers(20, 3);
    // 5 toolbar + 20 header + 10 rows of 20
    auto& e = make(300, 225);
    ASSERT_EQ(e.getVisibleRowCount(20), 10.0);
    e.setSelection({3}, false);
    EXPECT_EQ(e.getFirstVisibleRow(), 0.0);
    // Rows 0 to 9 are visible, so row 10 needs a scroll of one row, which the scroll bar reports
    // as 20 pixels.
    e.setSelection({10}, false);
    EXPECT_EQ(e.getFirstVisibleRow(), 1.0);
    EXPECT_EQ(e.getVerticalScrollBar()->getCurrentRangeStart(), 20.0);
    e.setSelection({0}, false);
    EXPECT_EQ(e.getFirstVisibleRow(), 0.0);
    e.setSelection({15, 19}, false);
    EXPECT_EQ(e.getFirstVisibleRow(), 10.0); // limited to n - v
    EXPECT_TRUE(e.allSelectedRowsAreVisible());
    e.setSelection({10, 12}, false);
    // Row 10 is already at the top, so the view does not move even though the check below treats
    // that row as hidden.
    EXPECT_EQ(e.getFirstVisibleRow(), 10.0);
    EXPECT_FALSE(e.allSelectedRowsAreVisible()); // the top row counts as hidden
    e.setSelection({12, 14}, false);
    EXPECT_TRUE(e.allSelectedRowsAreVisible());
}

// Going from high to low keeps the remaining indexes valid: removing row 2 first would turn row 5
// into row 4. Afterwards the lowest selected row is selected again, limited to the last row left.
// Deleting 8 and 9 of ten rows leaves 0 to 7 and so selects 7; deleting all of them leaves no
// selection.
TEST_F(MatrixSelection, DeletionRemovesFromTheHighestRowUnderTheLock)
{
    struct Case
    {
        juce::Array<int> selected;
        // Left empty for the case that deletes the whole table, where the loop checks just the
        // number of removals.
        std::vector<std::string> removals;
        juce::Array<int> after;
    } cases[] = {{{2, 5}, {"remove_row 5", "remove_row 2"}, {2}},
                 {{8, 9}, {"remove_row 9", "remove_row 8"}, {7}},
                 {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {}, {}}};
    for (const auto& c : cases)
    {
        table.fillNumbers(10, 2);
        auto& e = make();
        e.setSelection(c.selected, false);
        table.clearLog();
        e.deleteViewSelection();
        std::vector<std::string> removals;
        for (const auto& entry : table.log)
            if (entry.rfind("remove_row", 0) == 0)
                removals.push_back(entry);
        if (!c.removals.empty())
            EXPECT_EQ(removals, c.removals);
        else
            EXPECT_EQ(removals.size(), 10u);
        EXPECT_EQ(e.getSelection(), c.after);
        EXPECT_EQ(table.unlockedWrites, 0);
        EXPECT_EQ(table.badIndexes, 0);
        EXPECT_EQ(table.lockDepth, 0);
    }
}

TEST_F(MatrixSelection, DeletionSkipsRowsThatNoLongerExist)
{
    table.fillNumbers(10, 2);
    auto& e = make();
    e.setSelection({3, 9}, false);
    table.cells.resize(5); // shrunk, no change notice yet
    table.clearLog();
    // The selection still names row 9, but the table now has five rows, so that row must be
    // skipped. Removing row 3 leaves four rows, and 3 is still a valid row to select.
    e.deleteViewSelection();
    EXPECT_EQ(table.count("remove_row"), 1);
    EXPECT_TRUE(table.has("remove_row 3"));
    EXPECT_EQ(table.badIndexes, 0);
    EXPECT_EQ(e.getSelection(), juce::Array<int>(3));
}

// The new row goes before the first selected row, or to the end when nothing is selected or
// appending is set, and then becomes the selection. If the table refuses the insertion, the old
// selection has to stay.
TEST_F(MatrixSelection, InsertionGoesBeforeTheSelectionOrAtTheEnd)
{
    struct Case
    {
        juce::Array<int> selected;
        int append;
        bool fails;
        const char* call;
        juce::Array<int> after;
    } cases[] = {{{}, 0, false, "insert_row 10", {10}},
                 {{3, 6}, 0, false, "insert_row 3", {3}},
                 {{3, 6}, 1, false, "insert_row 10", {10}},
                 {{3, 6}, 0, true, "insert_row 3", {3, 6}}};
    for (const auto& c : cases)
    {
        table.fillNumbers(10, 2);
        table.appendNewRows = c.append;
        table.insertFails = c.fails;
        auto& e = make();
        e.setSelection(c.selected, false);
        table.clearLog();
        e.addRowBeforeSelection();
        EXPECT_TRUE(table.has(c.call)) << c.call;
        EXPECT_EQ(e.getSelection(), c.after);
        EXPECT_EQ(table.unlockedWrites, 0);
    }
}

TEST_F(MatrixSelection, InsertionAtAStaleRowGoesToTheEnd)
{
    table.fillNumbers(10, 2);
    auto& e = make();
    e.setSelection({8}, false);
    table.cells.resize(4);
    table.clearLog();
    e.addRowBeforeSelection();
    // Row 8 is gone, so the index is limited to the current count of 4, which is the position
    // after the last row.
    EXPECT_TRUE(table.has("insert_row 4"));
    EXPECT_EQ(table.badIndexes, 0);
}

TEST_F(MatrixSelection, SelectAllAndDeselectAll)
{
    table.fillNumbers(6, 2);
    auto& e = make();
    e.setSelection({2, 4}, false);
    e.setSelection({1}, false, "col");
    e.editorSelectAll();
    EXPECT_EQ(e.getSelection(), juce::Array<int>(0, 1, 2, 3, 4, 5));
    e.editorDeselectAll();
    EXPECT_TRUE(e.getSelection().isEmpty());
    // Neither selecting nor deselecting all rows touches the selected column.
    EXPECT_EQ(e.getSelectedColumn(), 1);
    e.setSelection({2}, false);
    e.deleteViewSelection();
    _dralGuiInterfaceMatrix summary = *record;
    // A table may leave out these functions. Both commands must then do nothing and keep the
    // selection, not call through a null pointer.
    summary.insert_row = nullptr;
    summary.remove_row = nullptr;
    record = &summary;
    auto& s = make();
    s.setSelection({1}, false);
    table.clearLog();
    s.deleteViewSelection();
    s.addRowBeforeSelection();
    EXPECT_EQ(table.count("remove_row") + table.count("insert_row"), 0);
    EXPECT_EQ(s.getSelection(), juce::Array<int>(1));
}

TEST_F(MatrixSelection, ToolbarHalvesDeleteAndInsert)
{
    table.fillNumbers(10, 2);
    auto& e = make();
    e.setToolbarVisible(DralTypes::toolbar_visible);
    auto* bar = e.getRowsToolbar();
    // The label's width sets the click areas: x up to half deletes, half + 1 inserts, and a click
    // beyond the label does nothing. Part 2 stands for no pressed half.
    const int half = bar->getToolbarFont().getStringWidth(bar->getLabel()) / 2;
    e.setSelection({4}, false);
    table.clearLog();
    bar->mouseDown(eventAt(bar, half, 5));
    EXPECT_EQ(bar->getPressedPart(), 0);
    EXPECT_TRUE(table.has("remove_row 4"));
    // The scroll position stays pinned from the deletion until the table reports the removal,
    // which clears the flag below.
    EXPECT_TRUE(e.getKeepVerticalScroll());
    bar->mouseUp(eventAt(bar, half, 5));
    EXPECT_EQ(bar->getPressedPart(), 2);
    e.objectChanged(DralTypes::change_removed);
    EXPECT_FALSE(e.getKeepVerticalScroll());

    table.clearLog();
    bar->mouseDown(eventAt(bar, half + 1, 5));
    EXPECT_EQ(bar->getPressedPart(), 1);
    // After row 4 was deleted the selection went back to row 4, so the insertion happens at the
    // same index.
    EXPECT_TRUE(table.has("insert_row 4"));
    bar->mouseUp(eventAt(bar, half + 1, 5));

    table.clearLog();
    bar->mouseDown(eventAt(bar, 2 * half + 1, 5));
    EXPECT_EQ(bar->getPressedPart(), 2);
    EXPECT_TRUE(table.log.empty());
}

TEST_F(MatrixSelection, RetractableToolbarGrowsWhileTheMouseIsOver)
{
    table.fillNumbers(10, 2);
    auto& e = make();
    auto* bar = e.getRowsToolbar();
    bar->mouseEnter(eventAt(bar, 5, 2));
    EXPECT_EQ(bar->getHeight(), 14);
    EXPECT_EQ(e.getDisplay()->getY(), 14);
    // y 20 is below the bar, so the mouse has really left it. The bar shrinks from 14 to 5 pixels
    // here, but keeps its full height once the toolbar is set to be visible.
    bar->mouseExit(eventAt(bar, 5, 20));
    EXPECT_EQ(bar->getHeight(), 5);
    e.setToolbarVisible(DralTypes::toolbar_visible);
    bar->mouseExit(eventAt(bar, 5, 20));
    EXPECT_EQ(bar->getHeight(), 14);

    // The pressed half is shown filled only at full height.
    bar->mouseDown(eventAt(bar, 2, 5));
    juce::Image image(juce::Image::ARGB, bar->getWidth(), bar->getHeight(), true);
    {
        juce::Graphics g(image);
        bar->paint(g);
    }
    EXPECT_EQ(image.getPixelAt(5, 7), juce::Colours::white.contrasting(0.2f));
}

namespace
{
// Adds a 4 by 3 table whose cell (1, 2) holds an object. cellTable plays that object, which the
// inner editor receives as its data. Tests reach the editor through the fixture's editor pointer.
struct InnerEditorFixture : TableFixture
{
    void SetUp() override
    {
        TableFixture::SetUp();
        table.fillNumbers(4, 3);
        table.at(1, 2) = FakeCell{3, 0.0, 0, "[vector 1 4]", false};
        table.cellObject = &cellTable;
        table.cellRecord = FakeTableRecords::record("matrix");
        table.caption = "[vector 1 4] at index 1";
        // Comes last, so that the editor is built on the finished table.
        make(300, 200);
    }
    FakeTable cellTable;
};
} // namespace

TEST_F(InnerEditorFixture, OpeningCoversTheTableAndClosingReleasesTheObject)
{
    editor->openEditorForObject(1, 2);
    auto* inner = dynamic_cast<StubEditor*>(editor->getInnerEditor());
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->getDataObject(), &cellTable);
    EXPECT_EQ(inner->getDataHandle(), &handle);
    EXPECT_EQ(inner->getInterfaceName(), "[vector 1 4] at index 1");
    EXPECT_EQ(inner->getParentEditor(), editor.get());
    EXPECT_EQ(inner->getOpacityValue(), 1.0f);
    // The title bar takes the top 15 of 200 pixels and the inner editor the other 185, so together
    // they cover the table completely.
    EXPECT_EQ(inner->getBounds(), juce::Rectangle<int>(0, 15, 300, 185));
    ASSERT_NE(editor->getInnerBar(), nullptr);
    EXPECT_EQ(editor->getInnerBar()->getBounds(), juce::Rectangle<int>(0, 0, 300, 15));
    EXPECT_TRUE(container.has("updateContainer 1 0"));
    EXPECT_EQ(table.unlockedWrites, 0);

    // Changes and font sizes go to the inner editor.
    inner->calls.clear();
    editor->objectChanged(DralTypes::change_other);
    EXPECT_TRUE(inner->calls.contains("objectChanged"));
    editor->setFontSize(16);
    EXPECT_EQ(inner->getFontSize(), 16);
    // While an inner editor is open, a new font size reaches that editor and the table keeps its
    // own.
    EXPECT_EQ(editor->getFontSize(), 10);

    bool destroyed = false;
    // The inner editor is deleted on closing and cannot be asked afterwards, so it reports its end
    // through this local flag.
    inner->destroyedFlag = &destroyed;
    container.clearLog();
    table.clearLog();
    editor->closeInnerEditor();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(editor->getInnerEditor(), nullptr);
    EXPECT_EQ(editor->getInnerBar(), nullptr);
    // Exactly one entry: the object has to be given back once, and under the table's lock.
    EXPECT_EQ(table.released, std::vector<void*>{&cellTable});
    EXPECT_EQ(table.unlockedWrites, 0);
    EXPECT_TRUE(container.has("updateContainer 1 0"));
}

TEST_F(InnerEditorFixture, TheTitleBarCloseBoxClosesIt)
{
    editor->openEditorForObject(1, 2);
    auto* bar = editor->getInnerBar();
    ASSERT_NE(bar, nullptr);
    // 6 pixels from the right end and about the middle of the 15 pixel bar, inside the close box.
    bar->mouseDown(eventAt(bar, 300 - 6, 7));
    EXPECT_EQ(editor->getInnerEditor(), nullptr);
}

TEST_F(InnerEditorFixture, ReplacingKeepsTheCaptionAndLeavesTheOldEditorToTheCaller)
{
    editor->openEditorForObject(1, 2);
    auto* old = editor->getInnerEditor();
    auto replacement = std::make_unique<StubEditor>(&cellTable, &handle, table.cellRecord, &listener,
                                                    &container);
    juce::Component notAnEditor;
    // Both calls must be ignored: the first offers a component that is not an editor, and the
    // second names an old editor that is not the one currently open.
    editor->replaceInnerEditor(old, &notAnEditor);
    editor->replaceInnerEditor(replacement.get(), replacement.get());
    EXPECT_EQ(editor->getInnerEditor(), old);

    container.clearLog();
    editor->replaceInnerEditor(old, replacement.get());
    EXPECT_EQ(editor->getInnerEditor(), replacement.get());
    EXPECT_EQ(replacement->getInterfaceName(), "[vector 1 4] at index 1");
    EXPECT_EQ(replacement->getParentEditor(), editor.get());
    // The old editor is detached but not deleted, so it is now up to the caller to free it.
    EXPECT_EQ(old->getParentComponent(), nullptr);
    EXPECT_TRUE(container.has("updateContainer 1 1"));
    delete old; // the title bar must not name it any more
    // Paints the title bar after the old editor is gone, which would expose a pointer still held
    // to it.
    snapshot();
    editor->closeInnerEditor();
    // Closing has already deleted the replacement, so the unique_ptr has to give up its pointer or
    // it would be deleted twice.
    replacement.release(); // deleted by the table
}

TEST_F(InnerEditorFixture, NothingOpensWithoutAnEditorOrForABadCell)
{
    // The object is fetched before the container turns out to have no editor for it, so it must be
    // released even though nothing opened.
    container.makeEditors = false;
    editor->openEditorForObject(1, 2);
    EXPECT_EQ(editor->getInnerEditor(), nullptr);
    EXPECT_EQ(table.released, std::vector<void*>{&cellTable}); // given back
    container.makeEditors = true;

    table.clearLog();
    // One step outside the 4 by 3 table on each side. Such cells must be rejected before the table
    // is asked for an object.
    for (auto cell : {std::pair<int, int>{-1, 0}, {4, 0}, {0, 3}, {0, -1}})
        editor->openEditorForObject(cell.first, cell.second);
    EXPECT_EQ(table.count("get_object"), 0);
    EXPECT_EQ(editor->getInnerEditor(), nullptr);

    _dralGuiInterfaceMatrix info = *record;
    info.get_object = nullptr;
    info.release_object = nullptr;
    record = &info;
    // A new editor is needed for the changed record to be used.
    make();
    editor->openEditorForObject(1, 2);
    EXPECT_EQ(editor->getInnerEditor(), nullptr);
}

TEST_F(InnerEditorFixture, DestroyingTheTableClosesTheOpenInnerEditor)
{
    editor->openEditorForObject(1, 2);
    auto* inner = static_cast<StubEditor*>(editor->getInnerEditor());
    bool destroyed = false;
    inner->destroyedFlag = &destroyed;
    table.clearLog();
    // Destroying the editor must do the same as closing: delete the inner editor and release its
    // object once under the lock.
    editor.reset();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(table.released, std::vector<void*>{&cellTable});
    EXPECT_EQ(table.unlockedWrites, 0);
}
