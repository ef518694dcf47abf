/*
 * Draws the table, follows the scroll bars and shows a tooltip for column names too wide for their
 * header. Grid, cells and headers go into a cached background image through paintMatrix; paint
 * copies that image and lays the frame and the selection over it, so a selection change alone
 * needs no rebuild. Code that changes the scroll position must set backgroundImageDirty, or the
 * old picture stays. Cell values and column names come from the record's function pointers and are
 * read while the editor is locked.
 */
#include "editors/table/MatrixEditor.h"
#include "editors/framework/core/DirectCanvas.h"

#include "editors/framework/widgets/EditorToolbar.h"
#include "editors/table/TableText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// How long the pointer must rest on a column header before the tooltip appears; mouseMove restarts
// the wait.
constexpr int tooltipDelayMs = 300;

} // namespace

// ---------------------------------------------------------------- life cycle

MatrixEditor::MatrixDisplay::MatrixDisplay(MatrixEditor* owner) : editor(owner)
{
    setInterceptsMouseClicks(true, true);
    // Without keyboard focus keyPressed would not be called; the next line lets a click take it.
    setWantsKeyboardFocus(true);
    setMouseClickGrabsKeyboardFocus(true);
    setFocusContainerType(juce::Component::FocusContainerType::focusContainer);

    // Both bars must exist before the display is built, as they are used here without a check.
    editor->verticalScrollBar->addListener(this);
    editor->horizontalScrollBar->addListener(this);

    tooltip = std::make_unique<EditorTooltip>();
    const juce::Colour header = editor->headerBackgroundColour;
    // Keeps the tooltip distinct from the header it covers: a light header gets a darker box, a
    // dark one a lighter box.
    tooltip->setColours(header.getBrightness() > 0.6f ? header.darker(0.4f) : header.brighter(0.4f),
                        editor->headerForegroundColour);
    tooltip->setFont(editor->headerFont);
    // Routed mouse moves must reach the display, not the box over it.
    tooltip->setInterceptsMouseClicks(false, false);
    // Added hidden; showTooltip makes it visible when needed.
    addChildComponent(tooltip.get());
    tooltip->setAlwaysOnTop(true);

    // One field serves all cells. It stays hidden until editCell moves it over a cell, and this
    // listener link is what brings Return and focus loss back to the display.
    textField = std::make_unique<EditorTextField>(editor->listener, juce::String());
    textField->setSelectAllWhenFocused(true);
    textField->addListener(this);
    addChildComponent(textField.get());
}

MatrixEditor::MatrixDisplay::~MatrixDisplay()
{
    if (doubleClickTimer != nullptr)
        doubleClickTimer->stopTimer();
    textField.reset();
    // The timer callback uses the tooltip, so the timer has to go first.
    if (tooltipTimer != nullptr)
        tooltipTimer->stopTimer();
    tooltipTimer.reset();
    tooltip.reset();
}

void MatrixEditor::MatrixDisplay::resized()
{
    editor->updateBackgroundOffscreens();
}

// ---------------------------------------------------------------- scrolling

void MatrixEditor::MatrixDisplay::scrollBarMoved(ViewScrollBar* bar, double start)
{
    // Any bar other than the horizontal one is treated as the vertical one.
    if (bar != editor->horizontalScrollBar.get())
    {
        verticalOffset = start;
        const int rows = editor->getRows();
        const double v = editor->getVisibleRowCount(rows);
        // Rows scroll by pixels, so the first visible row can have a fraction: a position of 110
        // with rows of 20 gives 5.5.
        editor->firstVisibleRow = start / editor->getRowHeight();
        // Keeps the last row at the bottom edge instead of leaving blank space: with 100 rows and
        // 10.5 visible, the first is at most 89.5.
        if (editor->firstVisibleRow + v >= rows)
            editor->firstVisibleRow = rows - v;
    }
    else
    {
        horizontalOffset = start;
        const int columns = editor->getCols();
        // Columns scroll in whole steps. With widths 100, 80 and 60 and a position of 120, the
        // right edges are 100 and 180, so column 1 comes first. If no edge lies beyond the
        // position, first stays at the column count and is pulled back below.
        int first = columns;
        double right = 0.0;
        for (int c = 0; c < columns; ++c)
        {
            right += editor->getColumnWidth(c);
            if (right > start)
            {
                first = c;
                break;
            }
        }
        const int k = editor->getFittingColumnCount(columns);
        // With 6 columns of which 3 fit, a first column of 4 is pulled back to 3 so that the view
        // stays filled.
        if (first + k >= columns)
            first = columns - k;
        editor->firstVisibleColumn = first;
    }
    // The open field was placed for the old scroll position; closing it stores what was typed
    // before the cells move away.
    disableEditCell();
    editor->backgroundImageDirty = true;
    repaint();
    if (editor->listener != nullptr)
        editor->listener->doAction("refresh");
}

void MatrixEditor::MatrixDisplay::resetScroll(bool horizontal)
{
    // Resets only the stored position and marks the image as stale; the bars are not moved and no
    // repaint is requested here.
    if (horizontal)
    {
        horizontalOffset = 0.0;
        editor->firstVisibleColumn = 0.0;
    }
    else
    {
        verticalOffset = 0.0;
        editor->firstVisibleRow = 0.0;
    }
    editor->backgroundImageDirty = true;
}

// ---------------------------------------------------------------- painting

void MatrixEditor::MatrixDisplay::paint(juce::Graphics& g)
{
    // Rebuilding is the costly part, so it happens only if there is no image yet or something
    // marked it dirty.
    if (!editor->backgroundImage.isValid() || editor->backgroundImageDirty)
        editor->updateBackgroundOffscreens();
    DirectCanvas::drawImageAt(g, editor->backgroundImage, 0, 0);

    DralContainer* c = editor->container;
    // The foremost view gets a frame, unless the container lays its views over one another.
    if (editor->isForemostView() && c != nullptr && !c->isLayoutSuperposed())
    {
        // The frame colour is derived from what lies at the table's edge, so that it contrasts
        // with it.
        const juce::Colour base = editor->headerVisibility == DralTypes::header_none
                                      ? editor->drawingBackground()
                                      : editor->headerBackgroundColour;
        g.setColour(base.contrasting(0.2f));
        g.drawRect(0, 0, getWidth(), getHeight(), 2);
    }
    if (editor->innerEditor == nullptr &&
        (!editor->selectedRows.isEmpty() || editor->selectedColumn >= 0))
        paintSelection(g);
}

double MatrixEditor::MatrixDisplay::firstRowTop(int headerHeight) const
{
    // Gives the y of the first visible row, which lies partly above the header's lower edge when
    // the scroll position has a fraction. With 5.25 and a height of 20 the shift is -5, so a shown
    // header yields 15 instead of 20. Painting and getLineByY both use this, which keeps clicks on
    // the rows as drawn.
    const double top = editor->firstVisibleRow;
    return (std::trunc(top) - top) * headerHeight + (editor->getHeaderOffset() > 0 ? headerHeight : 0);
}

void MatrixEditor::MatrixDisplay::paintMatrix(juce::Graphics& g)
{
    g.fillAll(editor->drawingBackground());
    // The open inner editor takes the table's place, so only the background is drawn.
    if (editor->innerEditor != nullptr)
        return;
    // Held for the whole drawing, because the methods below ask for sizes, values and names
    // without locking themselves.
    editor->lock();
    // The order matters: cells are drawn over the grid, and the headers come last to cover the
    // parts of rows and columns scrolled beneath them.
    if (editor->gridVisible)
        paintGrid(g);
    paintCels(g);
    if (editor->headerVisibility != DralTypes::header_none)
        paintHeaders(g);
    editor->unlock();
}

void MatrixEditor::MatrixDisplay::paintGrid(juce::Graphics& g)
{
    const int columns = editor->getCols();
    const int rows = editor->getRows();
    const int W = getWidth();
    const int L = editor->getLeftOffset();
    const int T = editor->getHeaderOffset();
    const int rh = editor->getRowHeight();
    const double v = editor->getVisibleRowCount(rows);
    const int first = DralUtilities::saturateToInt(editor->firstVisibleColumn);
    // One column more than fits, to include the one cut off at the right, but no more than exist.
    const int n = juce::jmin(editor->getFittingColumnCount(columns) + 1, columns);
    const int y0 = DralUtilities::saturateToInt(firstRowTop(editor->getColumnHeaderHeight()));

    g.setColour(editor->gridColour);
    if (n >= 2)
    {
        const float bottom = static_cast<float>(T + rh * v);
        // Draws the right edge of each column but the last in range: starting at 0 with n = 3,
        // lines follow columns 0 and 1.
        for (int c = first; c <= first + n - 2 && c < columns; ++c)
        {
            const int x =
                DralUtilities::saturateToInt(editor->getColumnLeft(c) + editor->getColumnWidth(c));
            g.drawVerticalLine(x, static_cast<float>(T), bottom);
        }
    }
    // One line more than there are rows, to close the last: 10 visible rows give k = 0 to 10.
    for (int k = 0; k - 1 < v; ++k)
        g.drawHorizontalLine(y0 + k * rh, static_cast<float>(L), static_cast<float>(W));
}

void MatrixEditor::MatrixDisplay::paintCels(juce::Graphics& g)
{
    const int columns = editor->getCols();
    const int rows = editor->getRows();
    const int rh = editor->getRowHeight();
    const double v = editor->getVisibleRowCount(rows);
    const double top = editor->firstVisibleRow;
    const int first = DralUtilities::saturateToInt(editor->firstVisibleColumn);
    const int n = juce::jmin(editor->getFittingColumnCount(columns) + 1, columns);
    const int y0 = DralUtilities::saturateToInt(firstRowTop(editor->getColumnHeaderHeight()));
    const juce::Font& font = editor->cellFont;
    const juce::Colour foreground = editor->drawingForeground();
    const int f = static_cast<int>(font.getHeight());
    // Centres the font height in the row and lifts the text by 2 pixels: with a font of 14 and
    // rows of 20, 14 + 3 - 2 = 15 below the row's top.
    const int baseline = f + (rh - f) / 2 - 2;

    g.setColour(foreground);
    g.setFont(font);
    // Also covers an empty table and a scroll position left beyond the end after rows were
    // removed.
    if (v <= 0.0 || top >= rows)
        return;
    double x = editor->getColumnLeft(first);
    for (int c = first; c < first + n && c < columns; ++c)
    {
        const int w = editor->getColumnWidth(c);
        // A fractional count includes the row cut off at the bottom (10.5 gives k = 0 to 10); the
        // second test stops at the last real row.
        for (int k = 0; k < v && top + k < rows; ++k)
        {
            const int r = DralUtilities::saturateToInt(top + k);
            const int y = y0 + k * rh;
            int kind = 4;
            const juce::String text = getTextForCell(r, c, w - 2, font, &kind, true);
            // Kind 3 cells open an editor of their own when double-clicked, so they get a grey box
            // that sets them apart from plain text.
            if (kind == 3)
            {
                const juce::Rectangle<int> box(DralUtilities::saturateToInt(x), y, w, rh);
                g.setColour(juce::Colours::lightgrey.withAlpha(0.5f));
                g.fillRect(box);
                g.setColour(juce::Colours::grey);
                g.drawRect(box, 1);
                // The box changed the current colour; without this the text would be drawn in
                // grey.
                g.setColour(foreground);
            }
            // The text is centred by its measured width: 40 in a column of 100 starts 30 pixels
            // in.
            const int textWidth = TableText::width(font, text);
            g.drawSingleLineText(text, DralUtilities::saturateToInt(x + (w - textWidth) * 0.5),
                                 y + baseline, juce::Justification::left);
        }
        x += w;
    }
}

// Falls back to the column index, counted from 0, if the record gives no name. Callers hold the
// editor's lock, since the record is asked directly.
juce::String MatrixEditor::MatrixDisplay::columnName(int column)
{
    auto* record = editor->guiInterface;
    const char* name = record != nullptr && record->get_column_name != nullptr
                           ? record->get_column_name(editor->dataObject, editor->dataHandle, column)
                           : nullptr;
    return name != nullptr ? DralUtilities::textFromUTF8(name) : juce::String(column);
}

void MatrixEditor::MatrixDisplay::paintHeaders(juce::Graphics& g)
{
    const int columns = editor->getCols();
    const int rows = editor->getRows();
    const int W = getWidth();
    const int H = getHeight();
    const int hh = editor->getColumnHeaderHeight();
    const int first = DralUtilities::saturateToInt(editor->firstVisibleColumn);
    const int n = juce::jmin(editor->getFittingColumnCount(columns) + 1, columns);
    const int y0 = DralUtilities::saturateToInt(firstRowTop(hh));
    const juce::Font& font = editor->headerFont;
    const int hf = static_cast<int>(font.getHeight());
    const int d = static_cast<int>(font.getDescent());
    // A few labels more than fit, so that partly visible rows get one: a height of 200 with a
    // header of 20 gives 180 / 20 + 3 = 12, capped at the row count.
    const int m = juce::jmin(rows, (H - hh) / hh + 3);
    const int rowHeaderWidth = editor->rowHeaderWidth;
    const auto visibility = editor->headerVisibility;
    const juce::Colour background = editor->headerBackgroundColour;
    const juce::Colour foreground = editor->headerForegroundColour;
    const juce::Colour border = editor->headerBorderColour;
    g.setFont(font);

    if (visibility == DralTypes::header_all || visibility == DralTypes::header_columns)
    {
        g.setColour(background);
        g.fillRect(0, 0, W, hh);
        g.setColour(border);
        g.drawHorizontalLine(0, 0.0f, static_cast<float>(W));
        g.drawHorizontalLine(hh, 0.0f, static_cast<float>(W));
        g.drawVerticalLine(0, 0.0f, static_cast<float>(hh));
        double x = editor->getColumnLeft(first);
        for (int c = first; c < first + n && c < columns; ++c)
        {
            const int w = editor->getColumnWidth(c);
            g.setColour(border);
            g.drawVerticalLine(DralUtilities::saturateToInt(x), 0.0f, static_cast<float>(hh));
            g.drawVerticalLine(DralUtilities::saturateToInt(x + w), 0.0f, static_cast<float>(hh));
            juce::String name = columnName(c);
            int nameWidth = TableText::width(font, name);
            // Leaves at least 4 pixels free on either side of a centred name; wider names are
            // shortened and measured again for centring.
            if (nameWidth >= w - 8)
            {
                name = getShortColName(name, w);
                nameWidth = TableText::width(font, name);
            }
            g.setColour(foreground);
            g.drawSingleLineText(name, DralUtilities::saturateToInt(x + (w - nameWidth) * 0.5),
                                 (hh - hf) / 2 + hf - d, juce::Justification::left);
            x += w;
        }
    }

    if (visibility == DralTypes::header_all || visibility == DralTypes::header_rows)
    {
        // Starts below the column headers when both kinds are shown, otherwise at the top.
        const int t = visibility == DralTypes::header_all ? hh : 0;
        g.setColour(background);
        g.fillRect(0, t, rowHeaderWidth, H);
        g.setColour(border);
        g.drawRect(0, t, rowHeaderWidth, H, 1);
        const double top = editor->firstVisibleRow;
        for (int k = 0; k < m; ++k)
        {
            const int y = y0 + k * hh;
            // rowNumberBase only shifts the printed number: with base 1 and row 5 on top the first
            // label reads 6, while the selection still uses 5.
            const juce::String label(DralUtilities::saturateToInt(editor->rowNumberBase + top + k));
            g.setColour(foreground);
            g.drawSingleLineText(label, (rowHeaderWidth - TableText::width(font, label)) / 2 - 1,
                                 y + (hh - hf) / 2 + hf, juce::Justification::left);
            g.setColour(border);
            g.drawHorizontalLine(y + hh, 0.0f, static_cast<float>(rowHeaderWidth));
        }
    }

    // Drawn last, so the corner hides a row label that has scrolled partly up behind the column
    // headers.
    if (visibility == DralTypes::header_all)
    {
        g.setColour(background);
        g.fillRect(0, 0, rowHeaderWidth, hh);
        const juce::String blanks("   ");
        g.setColour(foreground);
        g.drawSingleLineText(blanks, (rowHeaderWidth - TableText::width(font, blanks)) / 2 - 1,
                             (hh - hf) / 2 + hf, juce::Justification::left);
        g.setColour(border);
        g.drawVerticalLine(rowHeaderWidth, 0.0f, static_cast<float>(hh));
    }
}

void MatrixEditor::MatrixDisplay::paintSelection(juce::Graphics& g)
{
    // Runs from paint, outside the lock taken in paintMatrix, so the sizes are fetched under a
    // short lock of their own.
    editor->lock();
    const int rows = editor->getRows();
    const int columns = editor->getCols();
    editor->unlock();
    const int W = getWidth();
    const int H = getHeight();
    const int L = editor->getLeftOffset();
    const int T = editor->getHeaderOffset();
    const int rh = editor->getRowHeight();
    const int hh = editor->getColumnHeaderHeight();
    const double top = editor->firstVisibleRow;
    // Whole rows below the header; q adds one for a row cut off at the bottom. A height of 220
    // with header and rows of 20 gives 10 and 11.
    const int p = (H - T) / rh;
    const int q = juce::jmin(p + 1, rows);
    const int headerShown = T > 0 ? hh : 0;

    g.setColour(editor->contrastColor);
    const auto& selected = editor->selectedRows;
    // Ascending rows: start at the first one that can show.
    const int* from = std::lower_bound(selected.begin(), selected.end(),
                                       static_cast<int>(std::ceil(top)));
    // Stops at the first row past the view, which is right only because selectedRows is kept
    // sorted.
    for (const int* it = from; it != selected.end() && *it < top + q; ++it)
        g.fillRect(L, DralUtilities::saturateToInt((*it - top) * hh + headerShown), W - L, rh);

    const int c = editor->selectedColumn;
    const int first = DralUtilities::saturateToInt(editor->firstVisibleColumn);
    const int n = juce::jmin(editor->getFittingColumnCount(columns) + 1, columns);
    // Without a selected column c is -1 and fails the first test.
    if (c >= first && c < first + n)
    {
        int x = DralUtilities::saturateToInt(editor->getColumnLeft(c));
        int w = editor->getColumnWidth(c);
        // Crops a column that starts behind the row numbers: with a left offset of 40, a column at
        // 25 and 80 wide is drawn from 40 with width 65.
        if (x < L)
        {
            w -= L - x;
            x = L;
        }
        g.fillRect(x, T, w, H - T);
    }
}

// ---------------------------------------------------------------- cell texts

juce::String MatrixEditor::MatrixDisplay::getTextForCell(int row, int column, int width,
                                                         juce::Font font, int* kind,
                                                         bool fitToWidth)
{
    // Asks the record for the cell and turns the answer into text. The caller must hold the
    // editor's lock. fitToWidth true gives the shortened form for drawing, false the full one for
    // editing.
    auto* record = editor->guiInterface;
    char buffer[256];
    // Zeroed so that the text is empty and terminated even if get_value writes nothing into it.
    std::memset(buffer, 0, sizeof(buffer));
    char* text = buffer;
    double number = 0.0;
    int integer = 0;
    // Stays at 4 if the record cannot give values; kinds outside 0 to 3 yield an empty text.
    int valueKind = 4;
    if (record != nullptr && record->get_value != nullptr)
        valueKind = record->get_value(editor->dataObject, editor->dataHandle, row, column, &number,
                                      &integer, &text);
    if (kind != nullptr)
        *kind = valueKind;

    juce::String result;
    bool isNumber = false;
    if (valueKind == 0)
    {
        char formatted[64];
        std::snprintf(formatted, sizeof(formatted), "%.7g", number);
        result = formatted;
        // Set for floating-point values only. Integers have no decimals to drop, so formatString
        // shortens them like text.
        isNumber = true;
    }
    else if (valueKind == 1)
    {
        result = juce::String(integer);
    }
    else if (valueKind == 2 || valueKind == 3)
    {
        // get_value either fills the buffer or points text at a string of its own. The buffer is
        // read with its size as limit, the other string up to its terminator.
        if (text == buffer)
            result = DralUtilities::textFromUTF8(buffer, sizeof(buffer));
        else if (text != nullptr)
            result = DralUtilities::textFromUTF8(text);
    }
    return fitToWidth ? formatString(result, isNumber, width, font) : result;
}

juce::String MatrixEditor::MatrixDisplay::formatString(juce::String text, bool isNumber, int width,
                                                       juce::Font font)
{
    auto fits = [&](const juce::String& s) { return TableText::width(font, s) <= width; };
    if (fits(text))
        return text;
    if (isNumber)
    {
        // The exponent carries the magnitude: only the mantissa is shortened.
        const int e = text.indexOfAnyOf("eE");
        // "1.234567e+10" splits into "1.234567" and "e+10"; the first part is then tried with 3,
        // 2, 1 and 0 decimals. Without an exponent e is -1 and the whole text is the mantissa.
        const juce::String mantissa = e > 0 ? text.substring(0, e) : text;
        const juce::String exponent = e > 0 ? text.substring(e) : juce::String();
        for (int decimals = 3; decimals >= 0; --decimals)
        {
            const juce::String shorter =
                DralUtilities::formatDecimalString(mantissa, decimals, true) + exponent;
            if (fits(shorter))
                return shorter;
        }
    }
    else if (text.length() >= 1)
    {
        // Prefix widths grow with the prefix: the longest one that fits is searched for.
        int low = 1, high = text.length() - 1, best = 0;
        // With 10 characters of which 4 fit, k runs 5 (too wide), 2, 3, 4 and best ends at 4. The
        // search starts below the full length, as the whole text has already failed.
        while (low <= high)
        {
            const int k = (low + high) / 2;
            if (fits(text.substring(0, k) + "..."))
            {
                best = k;
                low = k + 1;
            }
            else
            {
                high = k - 1;
            }
        }
        if (best > 0)
            return text.substring(0, best) + "...";
    }
    // Last resort when nothing fits, for numbers as well; the result can be wider than the column.
    return text.substring(0, 3) + "...";
}

// Drops one character at a time and adds "..", so "Frequency" is next tried as "Frequenc..". The 8
// pixels taken off match the test in paintHeaders.
juce::String MatrixEditor::MatrixDisplay::getShortColName(juce::String name, int width)
{
    const juce::Font& font = editor->headerFont;
    const int limit = width - 8;
    juce::String result = name;
    juce::String remaining = name;
    while (TableText::width(font, result) > limit)
    {
        // Nothing is left to drop: settle for ".." even if that is too wide, otherwise the loop
        // would not end.
        if (remaining.isEmpty())
        {
            result = "..";
            break;
        }
        remaining = remaining.dropLastCharacters(1);
        result = remaining + "..";
    }
    return result;
}

// ---------------------------------------------------------------- tooltip

int MatrixEditor::MatrixDisplay::getColumnAt(int x)
{
    // Shared by cell clicks and the tooltip. Returns -1 over the row numbers and to the right of
    // the last column.
    if (x <= editor->getLeftOffset())
        return -1;
    const int columns = editor->getCols();
    double right = editor->getColumnLeft(0);
    for (int c = 0; c < columns; ++c)
    {
        right += editor->getColumnWidth(c);
        // A position exactly on an edge counts for the column on its left.
        if (right >= x)
            return c;
    }
    return -1;
}

void MatrixEditor::MatrixDisplay::mouseMove(const juce::MouseEvent& e)
{
    const auto visibility = editor->headerVisibility;
    // No column headers are shown, so there is nothing to explain with a tooltip.
    if (visibility == DralTypes::header_rows || visibility == DralTypes::header_none)
        return;
    mouseX = e.getPosition().x;
    mouseY = e.getPosition().y;
    // Each move hides the tooltip and restarts the timer, so it appears only once the pointer
    // rests.
    tooltip->setVisible(false);
    mouseOverColumnHeader = mouseY < editor->getRowHeight();
    if (tooltipTimer == nullptr)
        tooltipTimer = std::make_unique<TooltipTimer>(*this);
    tooltipTimer->stopTimer();
    if (mouseOverColumnHeader)
        tooltipTimer->startTimer(tooltipDelayMs);
}

void MatrixEditor::MatrixDisplay::mouseExit(const juce::MouseEvent&)
{
    tooltip->setVisible(false);
    if (tooltipTimer != nullptr)
        tooltipTimer->stopTimer();
}

void MatrixEditor::MatrixDisplay::tooltipTimerCallback()
{
    // One tooltip per rest: the timer would otherwise fire again after each interval.
    if (tooltipTimer != nullptr)
        tooltipTimer->stopTimer();
    showTooltip();
    repaint();
    if (editor->listener != nullptr)
        editor->listener->doAction("refresh");
}

void MatrixEditor::MatrixDisplay::showTooltip()
{
    const auto visibility = editor->headerVisibility;
    auto hide = [this]
    {
        // The text is cleared along with the box, so no old name is left in it.
        tooltip->setText({});
        tooltip->setVisible(false);
    };
    // The headers may have been switched off since the timer was started, so the mode is checked
    // again.
    if (visibility == DralTypes::header_rows || visibility == DralTypes::header_none ||
        !mouseOverColumnHeader)
    {
        hide();
        return;
    }
    // columnName calls into the record, so the name is copied into a string under the lock and
    // used after it.
    editor->lock();
    const int column = getColumnAt(mouseX);
    const juce::String name = column >= 0 ? columnName(column) : juce::String();
    editor->unlock();
    if (column < 0)
    {
        hide();
        return;
    }
    const int w = editor->getColumnWidth(column);
    const juce::Font font = tooltip->getFont();
    const int s = TableText::width(font, name);
    // Shown only when the header has no room for the name: with a column of 80 and a name of 70,
    // 74 exceeds 72.
    if (s + 4 > w - 8)
    {
        tooltip->setText(name);
        // Shifts the box left if it would pass the right edge: at mouseX 260 in a width of 300, a
        // 74 pixel box moves by -34 to 226 and ends at 300.
        const int x = mouseX + juce::jmin(0, getWidth() - (mouseX + s + 4));
        tooltip->setBounds(x, mouseY, s + 4, static_cast<int>(font.getHeight() + 2.0f));
        tooltip->setVisible(true);
    }
    else
    {
        hide();
    }
}
