/*
 * Turns mouse presses, drags and keys on the table into row and column selection, column widths
 * and cell edits. The hit tests map pixels to rows and columns; mouseDown and keyPressed use the
 * results to change the selection kept in the editor, then report it. Editing goes through one
 * shared text field: editCell fills and shows it, disableEditCell hides it and hands changed text
 * to setNewText, which stores it through the record's function pointers while the editor is
 * locked. editRow and editColumn must stay set until that store is done.
 */
#include "editors/table/MatrixEditor.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// A second press within this time counts as a double click; when it runs out,
// doubleClickTimerCallback decides whether a lone press opens the cell.
constexpr int doubleClickMs = 300;
// In pixels; a drag in mouseDrag cannot shrink a column below this.
constexpr int minColumnWidth = 50;

const juce::Rectangle<double> noBounds{-1.0, -1.0, -1.0, -1.0};

// A whole finite number: sign, digits, one point, an exponent; nothing else around it.
bool parseWholeNumber(const juce::String& text, double& value)
{
    const std::string s = text.toStdString();
    if (s.empty())
        return false;
    size_t i = 0;
    if (s[i] == '+' || s[i] == '-')
        ++i;
    // Counts digits on both sides of the point, so "5." and ".5" pass while "." and "-" fail
    // below.
    size_t digits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
        ++i, ++digits;
    if (i < s.size() && s[i] == '.')
    {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E'))
    {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        size_t expDigits = 0;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
            ++i, ++expDigits;
        // An exponent mark needs at least one digit after it: "1e" and "1e+" are refused.
        if (expDigits == 0)
            return false;
    }
    if (i != s.size())
        return false;
    // strtod alone would also take leading blanks, "inf", "nan" and hex, and would stop quietly at
    // trailing junk; the scan above has already ruled those out.
    value = std::strtod(s.c_str(), nullptr);
    // "1e999" has a valid form but overflows to infinity, so it is refused here. value has been
    // overwritten by then; callers must not use it after false.
    return std::isfinite(value);
}

// Selects which setter of the record setNewText calls: set_int, set_float or set_string.
enum class CellText
{
    integer,
    number,
    text
};

// An optional minus and digits is an integer when it fits 32 bits, else a float; one point
// makes a float; anything else ("-", "1.2.3", letters) is text.
CellText classifyCellText(const juce::String& text, double& value)
{
    auto p = text.getCharPointer();
    // Only a minus is skipped; "+5" and "1e5" meet a character the loop does not accept and end up
    // as text.
    if (*p == '-')
        ++p;
    int digits = 0, points = 0;
    for (; !p.isEmpty(); ++p)
    {
        if (juce::CharacterFunctions::isDigit(*p))
            ++digits;
        else if (*p == '.')
            ++points;
        else
            return CellText::text;
    }
    // Empty input has no digits and is text too. value is left untouched for text.
    if (digits == 0 || points > 1)
        return CellText::text;
    value = DralUtilities::readNumber(text);
    // 2147483647 is still an integer, 2147483648 becomes a number. setNewText relies on this range
    // when it casts value to int.
    if (points == 0 && value >= std::numeric_limits<int>::min() &&
        value <= std::numeric_limits<int>::max())
        return CellText::integer;
    return CellText::number;
}
} // namespace

// ---------------------------------------------------------------- hit tests

int MatrixEditor::MatrixDisplay::getLineByY(double y)
{
    // Walks the visible rows from the top and returns the one whose band contains y, or -1. With a
    // row height of 20, a header of 20 and row 5 on top, the first band starts at 20, so y = 65
    // falls in band 2 (60 to 80) and gives row 7.
    const int rows = editor->getRows();
    const double v = editor->getVisibleRowCount(rows);
    if (v <= 0.0)
        return -1;
    const int hh = editor->getColumnHeaderHeight();
    const double top = editor->firstVisibleRow;
    const double y0 = firstRowTop(hh);
    // The visible count may have a fraction: 3.5 gives k = 0 to 3, so a row cut off at the bottom
    // can still be hit.
    for (int k = 0; k < v; ++k)
        if (y >= y0 + k * hh && y < y0 + (k + 1) * hh)
            return DralUtilities::saturateToInt(top + k);
    return -1;
}

// Writes both results in every case, with -1 for a miss. The column is looked up even when y lies
// in the header; only the row is then -1, so callers need to test both.
void MatrixEditor::MatrixDisplay::getCell(int x, int y, int* row, int* column)
{
    *column = getColumnAt(x);
    *row = -1;
    if (y > editor->getHeaderOffset())
    {
        // getLineByY does not compare its result with the row count, so a row past the end is
        // turned into a miss here.
        const int r = getLineByY(y);
        *row = r < editor->getRows() ? r : -1;
    }
}

// True means the press belongs to the header strip, even if it names no column. To the right of
// the last column *column is not written, which is why mouseDown starts it at -1.
bool MatrixEditor::MatrixDisplay::clickOnColumnHeader(int x, int y, int* column)
{
    const auto visibility = editor->headerVisibility;
    if (visibility == DralTypes::header_rows || visibility == DralTypes::header_none || y < 0 ||
        y > editor->getRowHeight())
    {
        *column = -1;
        return false;
    }
    // The corner above the row numbers counts as header but has no column, so a press there
    // deselects the column.
    if (x <= editor->getLeftOffset())
    {
        *column = -1;
        return true;
    }
    const int columns = editor->getCols();
    for (int c = 0; c < columns; ++c)
        if (editor->getColumnLeft(c) + editor->getColumnWidth(c) > x)
        {
            *column = c;
            break;
        }
    return true;
}

// Finds the column whose right edge lies within 3 pixels of x, starting at the first visible
// column. An edge at 100 is caught for x from 98 to 102.
bool MatrixEditor::MatrixDisplay::clickOnResizeColumn(int x, int* column)
{
    *column = -1;
    const int columns = editor->getCols();
    const int first = DralUtilities::saturateToInt(editor->firstVisibleColumn);
    if (first >= columns || x < editor->getColumnLeft(first))
        return false;
    for (int c = first; c < columns; ++c)
    {
        const double e = std::trunc(editor->getColumnLeft(c) + editor->getColumnWidth(c));
        if (e - 3 < x && x < e + 3)
        {
            *column = c;
            return true;
        }
        // Edges only move right from here on, so once one lies beyond x no later column can match.
        if (e > x)
            return false;
    }
    return false;
}

// ---------------------------------------------------------------- mouse

void MatrixEditor::MatrixDisplay::reportSelection(const juce::String& kind)
{
    // Callers pass "col" when the selected column changed and an empty kind for other changes.
    if (editor->listener != nullptr)
        editor->listener->outputEditorSelection(editor, noBounds, kind);
}

void MatrixEditor::MatrixDisplay::notifyRows()
{
    editor->notifySelectionListenersByIndex(editor->selectedRows.size(), editor->selectedRows);
}

int MatrixEditor::MatrixDisplay::singleSelectedRow() const
{
    // Gives -1 for no row as well as for several, so the edit paths that use it need exactly one
    // selected row.
    return editor->selectedRows.size() == 1 ? editor->selectedRows.getFirst() : -1;
}

// A header press selects a column or starts a resize and returns early, leaving the double-click
// state alone. A press on a cell either selects it or, as the second press on the selected cell,
// opens it. A press anywhere else closes the edit and clears the selection, apart from one on a
// row number, which selects that row.
void MatrixEditor::MatrixDisplay::mouseDown(const juce::MouseEvent& e)
{
    const int x = e.getPosition().x, y = e.getPosition().y;
    if (editor->container != nullptr)
        editor->container->setForemost(editor->container->getIndexOfView(editor));

    int c = -1;
    if (clickOnColumnHeader(x, y, &c))
    {
        if (!editor->selectedRows.isEmpty())
        {
            editor->selectedRows.clearQuick();
            reportSelection({});
        }
        int rc = -1;
        // The edge test comes before column selection: a press on an edge starts a resize and
        // leaves selectedColumn as it was.
        if (clickOnResizeColumn(x, &rc))
        {
            resizingColumn = true;
            resizeLastX = x;
            resizeColumn = rc;
            reportSelection({});
        }
        else
        {
            editor->selectedColumn = c;
            reportSelection("col");
        }
        repaint();
        return;
    }

    int r = -1;
    getCell(x, y, &r, &c);
    if (r >= 0 && c >= 0)
    {
        // Only kind 3 matters here: such a cell opens an editor of its own instead of the text
        // field. 4 stays when the record has no get_value.
        int kind = 4;
        editor->lock();
        if (auto* record = editor->guiInterface; record != nullptr && record->get_value != nullptr)
        {
            double number = 0.0;
            int unused = 0;
            char buffer[256];
            std::memset(buffer, 0, sizeof(buffer));
            // get_value may write text into this buffer, so it gets a real one although only the
            // kind is used.
            char* text = buffer;
            kind = record->get_value(editor->dataObject, editor->dataHandle, r, c, &number,
                                     &unused, &text);
        }
        editor->unlock();

        // Must be worked out before the selection changes below, otherwise a first press on a new
        // cell would look like a press on the selected one.
        const bool onSelectedCell = singleSelectedRow() == r && editor->selectedColumn == c;
        if (clickPending)
        {
            if (onSelectedCell)
            {
                if (kind == 3)
                    editor->openEditorForObject(r, c);
                else
                    editCell(r, c);
            }
            clickPending = false;
        }
        else
        {
            clickPending = true;
            if (doubleClickTimer == nullptr)
                doubleClickTimer = std::make_unique<DoubleClickTimer>(*this);
            // While the timer still runs, a further press keeps the cell noted at the start of the
            // window.
            if (!doubleClickTimer->isTimerRunning())
            {
                // Notes the selection from before this press. If row 2 was selected and row 5 is
                // pressed, clickRow is 2 and the timer callback finds 5, so no edit opens;
                // pressing row 5 again later notes 5 and does open one.
                clickRow = singleSelectedRow();
                clickColumn = editor->selectedColumn;
                doubleClickTimer->startTimer(doubleClickMs);
            }
            if (!onSelectedCell)
            {
                if (e.mods.isShiftDown())
                    editor->selectedRows.addIfNotAlreadyThere(r);
                else
                {
                    editor->selectedRows.clearQuick();
                    editor->selectedRows.add(r);
                }
                // The order has to stay ascending: paintSelection searches the rows by bisection,
                // and the arrow keys take the first and last entries as top and bottom.
                editor->selectedRows.sort();
                notifyRows();
                editor->selectedColumn = c;
                // An edit still open in another cell is stored now. setNewText uses editRow and
                // editColumn, so the new selection does not redirect the text.
                disableEditCell();
                reportSelection("col");
            }
        }
    }
    else
    {
        disableEditCell();
        editor->selectedRows.clearQuick();
        const auto visibility = editor->headerVisibility;
        const int T = editor->getHeaderOffset();
        if ((visibility == DralTypes::header_all || visibility == DralTypes::header_rows) &&
            x >= 0 && x <= editor->rowHeaderWidth && y > T)
        {
            // With a header offset of 20, a row height of 20 and row 5 on top, y = 60 gives 40 /
            // 20 + 5 = row 7.
            const int row = DralUtilities::saturateToInt((y - T) / editor->getRowHeight() +
                                                         editor->firstVisibleRow);
            if (row < editor->getRows())
                editor->selectedRows.add(row);
        }
        notifyRows();
        if (editor->selectedColumn >= 0)
        {
            editor->selectedColumn = -1;
            reportSelection("col");
        }
    }
    reportSelection({});
    repaint();
}

// Runs when the double-click window ends. It opens the field only if the selected cell is the one
// noted before the press, so a press that has just selected a cell does not start an edit.
void MatrixEditor::MatrixDisplay::doubleClickTimerCallback()
{
    clickPending = false;
    // A juce timer repeats until stopped; this one is meant to fire once per window.
    if (doubleClickTimer != nullptr)
        doubleClickTimer->stopTimer();
    const int row = singleSelectedRow();
    if (editor->innerEditor == nullptr && row >= 0 && row == clickRow &&
        editor->selectedColumn == clickColumn && clickColumn >= 0)
    {
        editCell(row, editor->selectedColumn);
        if (editor->listener != nullptr)
            editor->listener->doAction("refresh");
    }
}

// Acts only between a mouseDown on a column edge and the next mouseUp, applying the distance moved
// since the previous event.
void MatrixEditor::MatrixDisplay::mouseDrag(const juce::MouseEvent& e)
{
    if (!resizingColumn)
        return;
    const int x = e.getPosition().x;
    const int c = resizeColumn;
    auto& widths = editor->columnWidths;
    if (c < 0 || c >= widths.size())
        return;
    const int old = widths[c];
    const int d = x - resizeLastX;
    widths.set(c, juce::jmax(minColumnWidth, old + d));
    // The last column gives or takes the space when its left neighbour is resized. Widths 100 and
    // 80 with a move of 10 become 110 and 70. With 100 and 55 the last would drop to 45, so the
    // neighbour goes back to 100 and the last is set to 50.
    if (c == editor->getCols() - 2 && c + 1 < widths.size())
    {
        int next = widths[c + 1] - d;
        if (next <= minColumnWidth - 1)
        {
            widths.set(c, old);
            next = minColumnWidth;
        }
        widths.set(c + 1, next);
    }
    // The next event measures from here; without this each event would add the whole distance
    // again.
    resizeLastX = x;
    editor->initScrollbars(true, true);
    // Widths are drawn into the cached image, so paint has to rebuild it.
    editor->backgroundImageDirty = true;
    editor->columnsResizedByUser = true;
    editor->resized();
}

void MatrixEditor::MatrixDisplay::mouseUp(const juce::MouseEvent&)
{
    if (resizingColumn)
    {
        resizingColumn = false;
        resizeColumn = -1;
        resizeLastX = 0;
    }
}

void MatrixEditor::MatrixDisplay::mouseWheelMove(const juce::MouseEvent& e,
                                                 const juce::MouseWheelDetails& w)
{
    // Only the bar is told; firstVisibleRow follows when scrollBarMoved hears of the new position.
    editor->verticalScrollBar->mouseWheelMove(e, w);
}

// ---------------------------------------------------------------- keys

void MatrixEditor::MatrixDisplay::scrollToColumn(int column)
{
    auto* bar = editor->horizontalScrollBar.get();
    if (bar->isVisible())
    {
        // The bar position is the summed width of the columns before the target: widths 100, 80
        // and 60 put column 2 at 180. scrollBarMoved turns 180 back into column 2, because it
        // looks for the first right edge greater than the position.
        double left = 0.0;
        for (int c = 0; c < column; ++c)
            left += editor->getColumnWidth(c);
        bar->setCurrentRangeStart(left);
    }
}

// Without extend the new row replaces the selection; with it the row joins the others. Rows are
// sorted before listeners get them.
void MatrixEditor::MatrixDisplay::stepRowSelection(int row, bool extend)
{
    auto& rows = editor->selectedRows;
    if (!extend)
        rows.clearQuick();
    rows.addIfNotAlreadyThere(row);
    rows.sort();
    notifyRows();
}

void MatrixEditor::MatrixDisplay::scrollRowsBy(double step)
{
    // Changed directly, so the view also moves when the bar is hidden. A visible bar is then set
    // to the matching pixel position.
    editor->firstVisibleRow += step;
    if (editor->verticalScrollBar->isVisible())
        editor->verticalScrollBar->setCurrentRangeStart(editor->getRowHeight() *
                                                        editor->firstVisibleRow);
    editor->backgroundImageDirty = true;
}

// Returns true for the arrow keys even at the table's edge, so they are not passed on to the
// parent. Return opens the cell but still gives false and does travel on.
bool MatrixEditor::MatrixDisplay::keyPressed(const juce::KeyPress& key)
{
    // During an edit the field gets every key, so arrows move its caret and not the selection.
    if (editing)
        return textField->keyPressed(key);

    const int code = key.getKeyCode();
    const bool shift = key.getModifiers().isShiftDown();
    auto& rows = editor->selectedRows;
    if (code == juce::KeyPress::leftKey)
    {
        if (editor->selectedColumn > 0)
        {
            --editor->selectedColumn;
            // The selection has moved off the left side: bring one more column into view.
            if (editor->firstVisibleColumn > editor->selectedColumn)
            {
                editor->firstVisibleColumn -= 1.0;
                if (editor->horizontalScrollBar->isVisible())
                    scrollToColumn(DralUtilities::saturateToInt(editor->firstVisibleColumn));
                else
                    horizontalOffset = 0.0;
            }
            editor->backgroundImageDirty = true;
            repaint();
            reportSelection("col");
        }
        return true;
    }
    if (code == juce::KeyPress::rightKey)
    {
        const int columns = editor->getCols();
        if (editor->selectedColumn < columns - 1)
        {
            ++editor->selectedColumn;
            const int k = editor->getFittingColumnCount(columns);
            // With column 2 first and 3 that fit, 2 to 4 are in view; selecting 5 exceeds 2 + 3 -
            // 1 and moves the first column to 3.
            if (editor->selectedColumn > editor->firstVisibleColumn + k - 1)
            {
                editor->firstVisibleColumn += 1.0;
                scrollToColumn(DralUtilities::saturateToInt(editor->firstVisibleColumn));
            }
            editor->backgroundImageDirty = true;
            repaint();
            reportSelection("col");
        }
        return true;
    }
    if (code == juce::KeyPress::upKey)
    {
        if (!rows.isEmpty())
        {
            // Steps from the topmost selected row and stops at 0. Rows 3 and 5 become row 2 alone,
            // or 2, 3 and 5 with shift.
            stepRowSelection(juce::jmax(0, rows.getFirst() - 1), shift);
            if (!editor->verticalScrollBar->isVisible())
                verticalOffset = 0.0;
            if (editor->firstVisibleRow > rows.getFirst())
                scrollRowsBy(-1.0);
            repaint();
            reportSelection({});
        }
        return true;
    }
    if (code == juce::KeyPress::downKey)
    {
        const int count = editor->getRows();
        if (!rows.isEmpty() && rows.getLast() < count - 1)
        {
            // Steps from the lowest selected row: 3 and 5 become 6 alone, or 3, 5 and 6 with
            // shift.
            const int r = rows.getLast() + 1;
            stepRowSelection(r, shift);
            const int w = DralUtilities::saturateToInt(editor->getVisibleRowCount(count));
            if (r > editor->firstVisibleRow + w - 1)
                scrollRowsBy(1.0);
            repaint();
            reportSelection({});
        }
        return true;
    }
    if (code == juce::KeyPress::returnKey && singleSelectedRow() >= 0 &&
        editor->selectedColumn >= 0)
        editCell(singleSelectedRow(), editor->selectedColumn);
    return false;
}

// ---------------------------------------------------------------- editing

void MatrixEditor::MatrixDisplay::editCell(int row, int column)
{
    // Moving the field to another cell keeps what was typed in the first.
    if (editing)
        disableEditCell();

    const int w = editor->getColumnWidth(column);
    int kind = 0;
    editor->lock();
    // Asks for the unshortened text (last argument false); otherwise the "..." made for display
    // could be stored as the cell's content.
    const juce::String text = getTextForCell(row, column, DralUtilities::saturateToInt(w - 2),
                                             editor->cellFont, &kind, false);
    editor->unlock();

    textField->setBounds(
        DralUtilities::saturateToInt(editor->getColumnLeft(column)),
        DralUtilities::saturateToInt((row - editor->firstVisibleRow) * editor->getRowHeight() +
                                     editor->getHeaderOffset()),
        w, editor->getRowHeight());
    textField->setFont(editor->cellFont);
    textField->setColour(EditorTextField::backgroundColourId, editor->drawingBackground());
    textField->setColour(EditorTextField::textColourId, editor->drawingForeground());
    textField->setText(text, false);
    // Read back from the field so that disableEditCell compares two texts from the same source.
    // Numbers are shown with seven significant digits, and an unchanged text must not overwrite
    // the fuller stored value.
    openingText = textField->getText();
    textField->setVisible(true);
    // Keys reach the field through keyPressed, which forwards them while editing is true.
    textField->focusGained(juce::Component::focusChangedDirectly);
    editing = true;
    editColumn = column;
    editRow = row;
}

// Closes the field and keeps what was typed; there is no cancel path here. Without an open edit it
// does nothing, so callers need not check first.
void MatrixEditor::MatrixDisplay::disableEditCell()
{
    if (!editing)
        return;
    // The change notice may still be queued: compare with the opening text as well.
    if (textChanged || textField->getText() != openingText)
        setNewText(textField->getText());
    textField->setVisible(false);
    textField->focusLost(juce::Component::focusChangedDirectly);
    editing = false;
    textChanged = false;
    // Cleared only after setNewText has used them as the target cell.
    editRow = editColumn = -1;
    repaint();
}

// Stores the text in the cell at editRow and editColumn, then reports the outcome. Container
// listeners hear of it as "set", row, column and value, and only if a setter was really called.
void MatrixEditor::MatrixDisplay::setNewText(juce::String text)
{
    EditorAtom atoms[4];
    atoms[0] = EditorAtom::fromText("set");
    atoms[1] = EditorAtom::fromInteger(editRow);
    atoms[2] = EditorAtom::fromInteger(editColumn);

    auto* record = editor->guiInterface;
    bool written = false;
    juce::String error;
    editor->lock();
    // The size is read again under the lock, since the table may have shrunk while the field was
    // open.
    const bool inside = record != nullptr && editRow >= 0 && editColumn >= 0 &&
                        editRow < editor->getRows() && editColumn < editor->getCols();
    if (inside)
    {
        double value = 0.0;
        // Numeric tables accept numbers only, blanks around them allowed; anything else posts an
        // error and leaves the cell as it was.
        if (editor->numericCells != 0)
        {
            if (!parseWholeNumber(text.trim(), value))
                error = "Error: is not a float";
            else if (record->set_float != nullptr)
            {
                record->set_float(editor->dataObject, editor->dataHandle, editRow, editColumn, value);
                atoms[3] = EditorAtom::fromNumber(value);
                written = true;
            }
        }
        else
        {
            // The text is not trimmed here, so " 3" is stored as text and "3" as an integer.
            switch (classifyCellText(text, value))
            {
            case CellText::integer:
                if (record->set_int != nullptr)
                {
                    const int i = static_cast<int>(value);
                    record->set_int(editor->dataObject, editor->dataHandle, editRow, editColumn, i);
                    atoms[3] = EditorAtom::fromInteger(i);
                    written = true;
                }
                break;
            case CellText::number:
                if (record->set_float != nullptr)
                {
                    record->set_float(editor->dataObject, editor->dataHandle, editRow, editColumn,
                                      value);
                    atoms[3] = EditorAtom::fromNumber(value);
                    written = true;
                }
                break;
            case CellText::text:
                if (record->set_string != nullptr)
                {
                    // The pointer belongs to text and is valid only until this method ends.
                    record->set_string(editor->dataObject, editor->dataHandle, editRow, editColumn,
                                       text.toRawUTF8());
                    atoms[3] = EditorAtom::fromText(text);
                    written = true;
                }
                break;
            }
        }
    }
    // Errors and changes are reported after unlocking, so the listeners do not run with the lock
    // held by this method.
    editor->unlock();

    if (error.isNotEmpty())
    {
        if (editor->listener != nullptr)
            editor->listener->postError(error);
    }
    else if (written && editor->container != nullptr)
    {
        if (auto* out = editor->container->getDralListener())
            out->outputChangedValues(editor->container->getIndexOfView(editor), 4, atoms);
    }
    // With -1 here a repeated call before the next editCell counts as outside the table and writes
    // nothing.
    editRow = editColumn = -1;
    textChanged = false;
}

void MatrixEditor::MatrixDisplay::textEditorTextChanged(EditorTextField&) { textChanged = true; }

void MatrixEditor::MatrixDisplay::textEditorReturnKeyPressed(EditorTextField&)
{
    // Stores first, so the refresh already shows the new value.
    disableEditCell();
    if (editor->listener != nullptr)
        editor->listener->doAction("refresh");
}

void MatrixEditor::MatrixDisplay::textEditorFocusLost(EditorTextField&) { disableEditCell(); }
