/*
 * Keeps the editor's row and column selection, deletes and inserts rows through the callbacks in
 * guiInterface, and hosts an editor for an object held in a cell. The row code leaves selectedRows
 * ascending and free of duplicates, and scrolling and deleting rely on that when they read its
 * first and last entries. Changes to the data run between lock() and unlock(), while the selection
 * and the child components are updated outside that pair. An object taken from get_object goes
 * back through release_object when its editor is discarded or could not be made. The rows toolbar
 * at the end turns clicks into the delete and insert calls.
 */
#include "editors/table/MatrixEditor.h"

#include "editors/framework/widgets/EditorInnerBar.h"
#include "editors/table/TableText.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// The match is exact and case sensitive, so "Col" is treated as a request for rows.
bool isColumnKind(const juce::String& kind)
{
    return kind == "col" || kind == "column" || kind == "cols" || kind == "columns";
}
} // namespace

// ---------------------------------------------------------------- selection

juce::Array<int> MatrixEditor::getSelection()
{
    return selectedRows;
}

// A column request yields an array of one element even when selectedColumn is -1, so callers must
// expect that value. Every other kind, an unknown word included, falls back to the rows.
juce::Array<int> MatrixEditor::getSelection(juce::String kind)
{
    if (isColumnKind(kind))
        return juce::Array<int>(selectedColumn);
    return getSelection();
}

// With asRanges the array holds inclusive start and end pairs: {2, 4, 3, 5} in a table of ten rows
// selects 2, 3, 4 and 5. An empty array clears the selection.
void MatrixEditor::setSelection(juce::Array<int> rows, bool asRanges)
{
    const int count = getRows();
    std::vector<int> chosen;
    if (asRanges)
    {
        // The i + 1 bound ignores an odd value at the end, so {1, 3, 7} selects rows 1 to 3 only.
        for (int i = 0; i + 1 < rows.size(); i += 2)
        {
            const int start = rows.getUnchecked(i);
            const int end = rows.getUnchecked(i + 1);
            // A reversed pair is skipped, not swapped.
            if (start > end)
                continue;
            // Clamped first: a pair from a message may span the whole int range.
            for (int r = juce::jmax(start, 0); r <= juce::jmin(end, count - 1); ++r)
                chosen.push_back(r);
        }
    }
    else
    {
        for (int r : rows)
            if (r >= 0 && r < count)
                chosen.push_back(r);
    }
    std::sort(chosen.begin(), chosen.end());
    // std::unique drops only neighbouring equals, so the sort has to come first.
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    selectedRows.clearQuick();
    selectedRows.addArray(chosen.data(), static_cast<int>(chosen.size()));
    revealSelection();
    repaint();
}

// Scrolls just far enough for a single row; for several rows that are not all in view it brings
// the first one to the top. While the vertical bar is hidden nothing moves.
void MatrixEditor::revealSelection()
{
    if (selectedRows.isEmpty() || !verticalScrollBar->isVisible())
        return;
    const int count = getRows();
    // Truncated so that a partly shown bottom row doesn't count as visible: 7.6 rows give v = 7.
    const double v = std::trunc(getVisibleRowCount(count));
    if (selectedRows.size() == 1)
    {
        const int r = selectedRows.getFirst();
        // A row above the view becomes the top row, one below it becomes the bottom row. With
        // firstVisibleRow = 0 and v = 7, row 9 gives 9 + 1 - 7 = 3, so rows 3 to 9 are shown.
        if (firstVisibleRow > r)
            firstVisibleRow = r;
        else if (r >= firstVisibleRow + v)
            firstVisibleRow = r + 1 - v;
        // Keeps the view from running past the last row: with 20 rows and v = 7 the top is 13 at
        // most.
        firstVisibleRow = juce::jmin(firstVisibleRow, count - v);
    }
    else if (!allSelectedRowsAreVisible())
    {
        firstVisibleRow = juce::jmin(count - v, static_cast<double>(selectedRows.getFirst()));
    }
    else
    {
        return;
    }
    verticalScrollBar->setCurrentRangeStart(getRowHeight() * firstVisibleRow);
}

// For columns only the first value counts and asRanges has no effect. The value -1 is accepted
// besides the real columns; an empty array or a value out of range leaves the old column in place.
void MatrixEditor::setSelection(juce::Array<int> values, bool asRanges, juce::String kind)
{
    if (!isColumnKind(kind))
    {
        setSelection(values, asRanges);
        return;
    }
    if (values.isEmpty())
        return;
    const int column = values.getFirst();
    if (column >= -1 && column < getCols())
        selectedColumn = column;
}

bool MatrixEditor::allSelectedRowsAreVisible()
{
    // With no selection, getFirst() and getLast() would return 0 and be tested like a real row.
    if (selectedRows.isEmpty())
        return true;
    const double v = std::trunc(getVisibleRowCount(getRows()));
    // Ascending rows: the first and the last decide.
    return firstVisibleRow < selectedRows.getFirst() && selectedRows.getLast() < firstVisibleRow + v;
}

// Adds the rows in ascending order, as the rest of the selection code expects, and requests no
// repaint or scroll itself.
void MatrixEditor::editorSelectAll()
{
    const int count = getRows();
    selectedRows.clearQuick();
    selectedRows.ensureStorageAllocated(count);
    for (int r = 0; r < count; ++r)
        selectedRows.add(r);
}

// ---------------------------------------------------------------- rows

void MatrixEditor::deleteViewSelection()
{
    if (selectedRows.isEmpty() || guiInterface == nullptr || guiInterface->remove_row == nullptr)
        return;
    // Saved now because the selection is cleared before the row to keep is chosen.
    const int first = selectedRows.getFirst();
    lock();
    const int before = getRows();
    // From the highest down, so the indexes still to go stay valid; stale rows are skipped.
    for (int i = selectedRows.size(); --i >= 0;)
    {
        const int r = selectedRows.getUnchecked(i);
        if (r >= 0 && r < before)
            guiInterface->remove_row(dataObject, dataHandle, r);
    }
    const int after = getRows();
    unlock();
    selectedRows.clearQuick();
    // Selects the row that moved into the first deleted place, or else the new last row. Deleting
    // rows 3 and 4 of five leaves three, so min(3, 2) = 2; an emptied table gives -1 and no
    // selection.
    const int keep = juce::jmin(first, after - 1);
    if (keep >= 0)
        selectedRows.add(keep);
}

// The new row becomes the sole selection if insert_row reports success with a non-zero result;
// otherwise the old selection stays.
void MatrixEditor::addRowBeforeSelection()
{
    if (guiInterface == nullptr || guiInterface->insert_row == nullptr)
        return;
    lock();
    const int count = getRows();
    // The limit catches a selection left from a longer table: row 8 with only five rows gives r =
    // 5, which appends.
    const int r = selectedRows.isEmpty() || appendNewRows != 0
                      ? count
                      : juce::jlimit(0, count, selectedRows.getFirst());
    const int ok = guiInterface->insert_row(dataObject, dataHandle, r);
    unlock();
    if (ok != 0)
    {
        selectedRows.clearQuick();
        selectedRows.add(r);
    }
}

// ---------------------------------------------------------------- inner editor

void MatrixEditor::openEditorForObject(int row, int column)
{
    if (guiInterface == nullptr || guiInterface->get_object == nullptr)
        return;
    char caption[1024];
    // Zeroed so that the name read from it later is empty if get_object writes nothing.
    std::memset(caption, 0, sizeof(caption));
    char* captionPointer = caption;
    void* cellObject = nullptr;
    void* cellRecord = nullptr;
    lock();
    // The bounds are tested under the same lock as the fetch. A cell out of range leaves
    // cellObject null, which ends the method below.
    if (row >= 0 && row < getRows() && column >= 0 && column < getCols())
        guiInterface->get_object(dataObject, dataHandle, row, column, &cellObject, &cellRecord,
                                 &captionPointer);
    unlock();
    if (cellObject == nullptr)
        return;

    // The new editor is made before the old one is discarded, so a failure here leaves the current
    // inner editor on show.
    DralEditor* inner = nullptr;
    if (cellRecord != nullptr && container != nullptr)
        inner = container->createEditor(cellObject, dataHandle,
                                        static_cast<_dral_guiInterface*>(cellRecord));
    if (inner == nullptr)
    {
        // Nothing will show the object: give it back.
        lock();
        if (guiInterface->release_object != nullptr)
            guiInterface->release_object(dataObject, dataHandle, cellObject);
        unlock();
        return;
    }

    discardInnerEditor();
    innerEditor = inner;
    inner->setInterfaceName(DralUtilities::textFromUTF8(caption, sizeof(caption) - 1));
    inner->setOpacity(1.0f);
    inner->setParentEditor(this);
    addAndMakeVisible(inner);
    // The new bar is built before reset deletes the old one, whose Component destructor takes it
    // out of this parent.
    innerBar.reset(createEditorInnerBar(this, inner));
    addAndMakeVisible(innerBar.get());
    if (container != nullptr)
        container->updateContainer(true, false);
    resized();
    refreshWalk();
}

// Releases the object while the inner editor still exists, since getDataObject() is where the
// object is read from. The bar is left alone, so a caller that closes the editor for good must
// remove it too.
void MatrixEditor::discardInnerEditor()
{
    if (innerEditor == nullptr)
        return;
    DralEditor* inner = innerEditor;
    lock();
    if (guiInterface != nullptr && guiInterface->release_object != nullptr)
        guiInterface->release_object(dataObject, dataHandle, inner->getDataObject());
    unlock();
    inner->setParentEditor(nullptr);
    removeChildComponent(inner);
    // Cleared before the deletion, so code that runs during it finds no inner editor here.
    innerEditor = nullptr;
    deleteInnerEditor(inner);
}

// Also works with no inner editor open; then only the container update, the layout and
// refreshWalk() take effect.
void MatrixEditor::closeInnerEditor()
{
    if (innerBar != nullptr)
    {
        removeChildComponent(innerBar.get());
        innerBar.reset();
    }
    discardInnerEditor();
    if (container != nullptr)
        container->updateContainer(true, false);
    resized();
    refreshWalk();
}

// Swaps editors without releasing the data object or deleting the old editor, which is left to the
// caller. Nothing happens unless oldEditor is the current inner editor and newEditor is a
// DralEditor; a null newEditor fails the cast as well.
void MatrixEditor::replaceInnerEditor(juce::Component* oldEditor, juce::Component* newEditor)
{
    auto* replacement = dynamic_cast<DralEditor*>(newEditor);
    if (innerEditor == nullptr || oldEditor != innerEditor || replacement == nullptr)
        return;
    // Read before innerEditor is overwritten, so the name carries over to the replacement.
    const juce::String name = innerEditor->getInterfaceName();
    removeChildComponent(innerEditor);
    innerEditor = replacement;
    replacement->setInterfaceName(name);
    replacement->setOpacity(1.0f);
    replacement->setParentEditor(this);
    addAndMakeVisible(replacement);
    // The title bar names the editor it was made for, which the caller may now delete.
    if (innerBar != nullptr)
    {
        removeChildComponent(innerBar.get());
        innerBar.reset(createEditorInnerBar(this, replacement));
        addAndMakeVisible(innerBar.get());
    }
    if (container != nullptr)
        container->updateContainer(true, true);
    resized();
}

void MatrixEditor::initOriginalLength(bool reset)
{
    if (innerEditor != nullptr)
        innerEditor->initOriginalLength(reset);
}

void MatrixEditor::init_v_range(bool reset)
{
    if (innerEditor != nullptr)
        innerEditor->init_v_range(reset);
}

// ---------------------------------------------------------------- rows toolbar

MatrixEditor::MatrixRowsToolbar::MatrixRowsToolbar(MatrixEditor* owner) : editor(owner)
{
    setBounds(0, 0, owner->getWidth(), toolbarCollapsedHeight);
}

MatrixEditor::MatrixRowsToolbar::~MatrixRowsToolbar()
{
    toolbarFont = juce::Font(0.0f, juce::Font::plain);
}

// Has an effect only for a retractable toolbar, whose height follows the mouse entering and
// leaving.
void MatrixEditor::MatrixRowsToolbar::setExpanded(bool expanded)
{
    if (editor->toolbarVisibility != DralTypes::toolbar_retractable)
        return;
    setBounds(0, 0, editor->getWidth(), expanded ? toolbarExpandedHeight : toolbarCollapsedHeight);
    // Both flags are up for this one resized() call and down afterwards, so they don't carry over
    // into later layouts.
    editor->keepVerticalScroll = editor->keepHorizontalScroll = true;
    editor->resized();
    editor->keepVerticalScroll = editor->keepHorizontalScroll = false;
}

void MatrixEditor::MatrixRowsToolbar::mouseEnter(const juce::MouseEvent&)
{
    setExpanded(true);
}

void MatrixEditor::MatrixRowsToolbar::mouseExit(const juce::MouseEvent&)
{
    setExpanded(false);
}

// The two halves of the label act as two buttons. For a label 101 pixels wide half is 50: x up to
// 50 deletes, 51 to 100 inserts, and anything beyond only repaints.
void MatrixEditor::MatrixRowsToolbar::mouseDown(const juce::MouseEvent& e)
{
    const int half = TableText::width(toolbarFont, label) / 2;
    const int x = e.getPosition().x;
    if (x <= half)
    {
        pressedPart = 0;
        editor->keepVerticalScroll = true;
        editor->deleteViewSelection();
    }
    else if (x <= 2 * half)
    {
        pressedPart = 1;
        editor->keepVerticalScroll = true;
        editor->addRowBeforeSelection();
    }
    repaint();
}

void MatrixEditor::MatrixRowsToolbar::mouseUp(const juce::MouseEvent&)
{
    // The value 2 means that no part is pressed, as paint highlights only 0 and 1.
    pressedPart = 2;
    repaint();
}

void MatrixEditor::MatrixRowsToolbar::paint(juce::Graphics& g)
{
    const int h = getHeight();
    // Measured as in mouseDown, so the highlight falls on the half that was hit.
    const int half = TableText::width(toolbarFont, label) / 2;
    const juce::Colour background = editor->drawingBackground();
    g.fillAll(background);
    if (h == toolbarExpandedHeight)
    {
        g.setColour(background.contrasting(0.2f));
        if (pressedPart == 0)
            g.fillRect(3, 1, half, h - 2);
        else if (pressedPart == 1)
            g.fillRect(half + 1, 1, half, h - 2);
    }
    g.setColour(editor->darkShade);
    g.drawRect(1, 1, getWidth() - 2, h - 2, 1);
    if (h == toolbarExpandedHeight)
    {
        g.setFont(toolbarFont);
        g.setColour(editor->drawingForeground());
        g.drawSingleLineText(label, 2, static_cast<int>((h - 10) * 0.5 + 8),
                             juce::Justification::left);
    }
}
