/*
 * Shows a record's rows and columns as a scrollable table; the record's callbacks supply the
 * counts, the options and an optional configuration text. The constructor builds the bars, the
 * display and the toolbar, and the first layout with a real size sets the column widths. Layout
 * runs through resized(), which places the display and has initScrollbars() judge the bars against
 * it. Data changes enter through objectChanged(), which compares the counts with those noted by
 * the last initScrollbars() and lays out again if they differ. Setters change a member, then mark
 * the background image dirty, lay out again or repaint.
 */
#include "editors/table/MatrixEditor.h"

#include "editors/table/TableText.h"

#include <cmath>

namespace
{
juce::String colourText(juce::Colour c)
{
    // Red, green and blue are written as 0 to 255 and alpha as a fraction, in the order of the
    // literal colours in getConfigAsString().
    return juce::String(static_cast<int>(c.getRed())) + " " +
           juce::String(static_cast<int>(c.getGreen())) + " " +
           juce::String(static_cast<int>(c.getBlue())) + " " + juce::String(c.getFloatAlpha());
}

// Shared by resized(), which places the bars, and initScrollbars(), which takes it off the visible
// height; the two must agree or the last rows are miscounted.
constexpr int barBreadth = 10;
} // namespace

// ---------------------------------------------------------------- construction

MatrixEditor::MatrixEditor(void* object, void* data, _dralGuiInterfaceMatrix* record,
                           DralContainer* editorContainer, DralEditorListener* editorListener)
    : DralEditor(object, data, editorListener, editorContainer), guiInterface(record)
{
    // Without a container the table starts from white and, below, from full opacity.
    const juce::Colour containerBackground =
        container != nullptr ? container->getBackgroundColor() : juce::Colours::white;
    lightShade = containerBackground.brighter(0.2f);
    darkShade = containerBackground.darker(0.2f);
    deriveSelectionColour();

    opacity = container != nullptr ? container->getOpacity() : 1.0f;
    domainLength = 0.0;

    interfaceName = record != nullptr && record->name != nullptr ? juce::String(record->name)
                                                                 : juce::String();
    innerEditor = nullptr;
    innerBar.reset();
    viewName = interfaceName;

    initHeaderWidth();

    // The bars, the corner and the display must exist before the configuration text is applied:
    // setters such as setScrollbarsVisible() and resized() use them without a null check.
    verticalScrollBar = std::make_unique<ViewScrollBar>(this, true, true);
    horizontalScrollBar = std::make_unique<ViewScrollBar>(this, false, true);
    scrollbarsCorner = std::make_unique<ScrollbarsCorner>(this);
    addAndMakeVisible(verticalScrollBar.get());
    addAndMakeVisible(horizontalScrollBar.get());
    addAndMakeVisible(scrollbarsCorner.get());

    // The callback writes straight into the two members; when it is absent they keep their initial
    // values.
    if (record != nullptr && record->get_matrix_config != nullptr)
        record->get_matrix_config(object, data, &numericCells, &rowNumberBase);

    display = std::make_unique<MatrixDisplay>(this);
    addAndMakeVisible(display.get());

    if (record != nullptr && record->get_toolbar_config != nullptr)
        record->get_toolbar_config(object, data, &toolbarAvailable, &appendNewRows);
    // Only a record that reports a toolbar gets one. rowsToolbar stays null otherwise, which is
    // why setToolbarVisible() and resized() test it.
    if (toolbarAvailable != 0)
    {
        toolbarVisibility = DralTypes::toolbar_retractable;
        toolbarShown = true;
        rowsToolbar = std::make_unique<MatrixRowsToolbar>(this);
        addAndMakeVisible(rowsToolbar.get());
    }
    else
    {
        toolbarShown = false;
        toolbarVisibility = DralTypes::toolbar_invisible;
    }

    // Does nothing while the editor has no width; the widths then come from the first resized().
    initColumnsWidth();
    fixedColors = false;
    firstVisibleColumn = firstVisibleRow = 0.0;

    const char* config = record != nullptr && record->get_default_config != nullptr
                             ? record->get_default_config(object, data)
                             : nullptr;
    if (config != nullptr && config[0] != 0)
    {
        // Applied before the colours are fixed, so that it takes full effect.
        setConfigByString(DralUtilities::textFromUTF8(config));
        // From here on the header and grid colour setters return early, and new background or
        // foreground colours no longer reach the base class. The two copies keep the configured
        // colours for drawing.
        fixedColors = true;
        fixedBackground = backgroundColor;
        fixedForeground = foregroundColor;
    }
    // Derived a second time because the configuration may have replaced the background colour it
    // depends on.
    deriveSelectionColour();
}

// The owned parts are released here in the body, while the other members still exist, rather than
// in the reverse order of their declaration. The inner editor goes first, with the display and the
// bars still in place.
MatrixEditor::~MatrixEditor()
{
    headerFont = juce::Font(0.0f, juce::Font::plain);
    cellFont = juce::Font(0.0f, juce::Font::plain);
    // The cell's object would be lost with an inner editor still open.
    discardInnerEditor();
    columnWidths.clear();
    rowsToolbar.reset();
    scrollbarsCorner.reset();
    horizontalScrollBar.reset();
    verticalScrollBar.reset();
    selectedRows.clear();
    display.reset();
}

// Returns a bare pointer from new, so the caller has to take ownership. The four functions that
// follow build the same class: their records convert to the matrix record, and only the callbacks
// in them make the tables differ.
DralEditor* createMatrixEditor(void* object, void* data, _dralGuiInterfaceMatrix* record,
                               DralContainer* container, DralEditorListener* listener)
{
    return new MatrixEditor(object, data, record, container, listener);
}

DralEditor* createSummaryEditor(void* object, void* data, _dralGuiInterfaceSummary* record,
                                DralContainer* container, DralEditorListener* listener)
{
    return new MatrixEditor(object, data, record, container, listener);
}

DralEditor* createInfoEditor(void* object, void* data, _dralGuiInterfaceInfo* record,
                             DralContainer* container, DralEditorListener* listener)
{
    return new MatrixEditor(object, data, record, container, listener);
}

DralEditor* createBuffersSummaryEditor(void* object, void* data,
                                       _dralGuiInterfaceBuffersSummary* record,
                                       DralContainer* container, DralEditorListener* listener)
{
    return new MatrixEditor(object, data, record, container, listener);
}

DralEditor* createBuffersInfoEditor(void* object, void* data, _dralGuiInterfaceBuffersInfo* record,
                                    DralContainer* container, DralEditorListener* listener)
{
    return new MatrixEditor(object, data, record, container, listener);
}

// ---------------------------------------------------------------- record access

void MatrixEditor::lock()
{
    // Locking and unlocking are tested separately, so a record may supply either callback, both or
    // neither.
    if (guiInterface != nullptr && guiInterface->lock_data != nullptr)
        guiInterface->lock_data(dataObject, dataHandle, 0);
}

void MatrixEditor::unlock()
{
    if (guiInterface != nullptr && guiInterface->unlock_data != nullptr)
        guiInterface->unlock_data(dataObject, dataHandle);
}

// Asks the record at each call and stores nothing, so the count can differ between two calls;
// objectChanged() relies on this to notice a change. A missing record or callback, or a negative
// answer, counts as 0.
int MatrixEditor::getRows()
{
    if (guiInterface == nullptr || guiInterface->get_rows == nullptr)
        return 0;
    return juce::jmax(0, guiInterface->get_rows(dataObject, dataHandle));
}

int MatrixEditor::getCols()
{
    if (guiInterface == nullptr || guiInterface->get_cols == nullptr)
        return 0;
    return juce::jmax(0, guiInterface->get_cols(dataObject, dataHandle));
}

// ---------------------------------------------------------------- geometry

int MatrixEditor::getRowHeight() const
{
    // Four pixels of room around the font, cut to a whole number and never under 20: a font height
    // of 12 gives 16 and so 20, a height of 24 gives 28.
    return juce::jmax(20, static_cast<int>(cellFont.getHeight() + 4.0f));
}

int MatrixEditor::getColumnHeaderHeight()
{
    // A height of 0 or less means none was set, and the header is then as high as a row.
    return columnHeaderHeight > 0 ? columnHeaderHeight : getRowHeight();
}

int MatrixEditor::getHeaderOffset() const
{
    const bool shown = headerVisibility == DralTypes::header_all ||
                       headerVisibility == DralTypes::header_columns;
    return shown ? getRowHeight() : 0;
}

int MatrixEditor::getLeftOffset() const
{
    const bool shown =
        headerVisibility == DralTypes::header_all || headerVisibility == DralTypes::header_rows;
    return shown ? rowHeaderWidth : 0;
}

// An index outside the array gives 0 instead of failing, which also covers the time before the
// first layout, when the array may still be empty.
int MatrixEditor::getColumnWidth(int column) const
{
    return column >= 0 && column < columnWidths.size() ? columnWidths.getUnchecked(column) : 0;
}

// The x of a column's left edge within the display, negative once it is scrolled past the edge.
// With a row header of 30, a scroll of 50 and columns 100 wide, column 1 starts at 30 - 50 + 100 =
// 80.
double MatrixEditor::getColumnLeft(int column) const
{
    double left = getLeftOffset() - (display != nullptr ? display->getHorizontalOffset() : 0.0);
    for (int c = 0; c < column; ++c)
        left += getColumnWidth(c);
    return left;
}

// The result is fractional, so a row cut by the lower edge counts in part. A display 210 high with
// a header of 20 and rows of 20 gives 9.5, or 5 when the table has only 5 rows. A display lower
// than its header gives 0.
double MatrixEditor::getVisibleRowCount(int rows) const
{
    const int height = display != nullptr ? display->getHeight() : 0;
    const double fitting = static_cast<double>(height - getHeaderOffset()) / getRowHeight();
    return juce::jmax(0.0, juce::jmin(static_cast<double>(rows), fitting));
}

int MatrixEditor::getFittingColumnCount(int columns) const
{
    const int available = (display != nullptr ? display->getWidth() : 0) - getLeftOffset();
    if (columns <= 0 || available <= 0)
        return 0;
    // Summed in 64 bits so that many wide columns can't overflow. The column that reaches the edge
    // is counted even if it is cut: with 250 available and columns of 100 the sums are 100, 200
    // and 300, so the answer is 3.
    long long sum = 0;
    for (int n = 1; n <= columns; ++n)
    {
        sum += getColumnWidth(n - 1);
        if (sum >= available)
            return n;
    }
    return columns;
}

// Makes the row header wide enough for the row count as text plus 8 pixels, and at least 30. It
// measures with headerFont, so it has to run again after that font changes.
void MatrixEditor::initHeaderWidth()
{
    rowHeaderWidth = 30;
    const int rows = getRows();
    if (rows >= 1)
        rowHeaderWidth = juce::jmax(rowHeaderWidth, TableText::width(headerFont, juce::String(rows)) + 8);
}

// The widest of 50 pixels, a sample text in the cell font and an equal share of the room beside
// the row header. An editor 600 wide with a header of 30 and 3 columns gives 190 if the sample is
// narrower. With many columns the share gets small and the sample or the 50 decides, so the table
// outgrows its width and scrolls.
int MatrixEditor::computeDefaultColumnWidth()
{
    const int columns = getCols();
    double w = juce::jmax(50.0, static_cast<double>(TableText::width(cellFont, "ABCDEFGHILMNO")));
    if (columns > 0)
        w = juce::jmax(w, static_cast<double>(getWidth() - getLeftOffset()) / columns);
    return static_cast<int>(w);
}

// Gives each column the default width again, dropping widths set by the user. Without a width
// there is no share to compute, so the old array is left alone.
void MatrixEditor::initColumnsWidth()
{
    if (getWidth() <= 0)
        return;
    const int columns = getCols();
    defaultColumnWidth = computeDefaultColumnWidth();
    columnWidths.clearQuick();
    columnWidths.insertMultiple(0, defaultColumnWidth, columns);
}

// Moves only the columns that still have the old default. With a default of 100 becoming 120,
// widths of 100, 140 and 100 become 120, 140 and 120. A column dragged to exactly the default
// counts as untouched.
void MatrixEditor::updateColumnsWidth()
{
    if (getWidth() <= 0)
        return;
    const int w = computeDefaultColumnWidth();
    for (int& width : columnWidths)
        if (width == defaultColumnWidth)
            width = w;
    defaultColumnWidth = w;
}

// ---------------------------------------------------------------- layout

void MatrixEditor::resized()
{
    const int width = getWidth();
    const int height = getHeight();
    // An open inner editor covers the whole table below its 15 pixel bar. Both are placed before
    // the return for empty sizes, so they follow the table even to no size.
    if (innerBar != nullptr)
        innerBar->setBounds(0, 0, width, 15);
    if (innerEditor != nullptr)
        innerEditor->setBounds(0, 15, width, height - 15);
    if (width <= 0 || height <= 0)
        return;

    if (!columnsResizedByUser)
        initColumnsWidth();
    else if (display->getWidth() != width)
        updateColumnsWidth();

    int t = 0;
    if (toolbarShown && rowsToolbar != nullptr)
    {
        t = rowsToolbar->getHeight();
        rowsToolbar->setBounds(0, 0, width, t);
    }
    // The display first gets the whole area below the toolbar, because initScrollbars() compares
    // the content with the display's size. Left at its last, already narrowed size, it could keep
    // a bar that is no longer needed.
    display->setBounds(0, t, width, height - t);
    setPlaceholder(visible);

    if (scrollbarsVisible)
    {
        initScrollbars(true, true);
        const bool both = verticalScrollBar->isVisible() && horizontalScrollBar->isVisible();
        // With both bars shown, each stops 6 pixels short so that the corner fits between them.
        const int e = both ? 6 : 0;
        if (verticalScrollBar->isVisible())
            verticalScrollBar->setBounds(width - barBreadth, t, barBreadth, height - t - e);
        if (horizontalScrollBar->isVisible())
            horizontalScrollBar->setBounds(0, height - barBreadth, width - e, barBreadth);
        if (both)
            scrollbarsCorner->setBounds(width - e, height - e, e, e);
    }
    // Now that the bars are settled, the display gives up the strips they cover.
    display->setBounds(0, t, verticalScrollBar->isVisible() ? width - barBreadth : width,
                       horizontalScrollBar->isVisible() ? height - t - barBreadth : height - t);
    repaint();
}

// Shows or hides the bars asked for and sets their ranges, in pixels; returns true if one appeared
// or went. The horizontal bar is judged first because the vertical one takes its breadth off the
// visible height.
bool MatrixEditor::initScrollbars(bool horizontal, bool vertical)
{
    const int columns = getCols();
    const int rows = getRows();
    const int firstWidth = getColumnWidth(0);
    const int displayWidth = display->getWidth();
    const int displayHeight = display->getHeight();
    const int left = getLeftOffset();
    const int top = getHeaderOffset();
    double totalWidth = 0.0;
    for (int w : columnWidths)
        totalWidth += w;
    bool changed = false;

    if (horizontal)
    {
        ViewScrollBar& bar = *horizontalScrollBar;
        if (totalWidth > displayWidth && scrollbarsVisible)
        {
            changed = changed || !bar.isVisible();
            bar.setVisible(true);
            bar.setRangeLimits(0.0, totalWidth);
            const double span = displayWidth - left;
            // The old position is kept only if the view still fits behind it. With a total of 1000
            // and a span of 300, a start of 500 stays, while 750 would end at 1050 and goes back
            // to 0.
            const double start = keepHorizontalScroll && totalWidth >= span + bar.getCurrentRangeStart()
                                     ? bar.getCurrentRangeStart()
                                     : 0.0;
            bar.setCurrentRange(start, span);
            bar.setSingleStepSize(firstWidth / 3);
        }
        else
        {
            changed = changed || bar.isVisible();
            // Its range whole: a hidden bar stays hidden whatever moves it later (a wheel,
            // its own layout).
            bar.setRangeLimits(0.0, totalWidth);
            bar.setCurrentRange(0.0, totalWidth);
            bar.setVisible(false);
            // A table scrolled before it shrank would otherwise show from a column it lacks.
            display->resetScroll(true);
        }
    }

    if (vertical)
    {
        ViewScrollBar& bar = *verticalScrollBar;
        const int rowHeight = getRowHeight();
        // In doubles: a row count near the int limit overflows the product.
        const double totalHeight = static_cast<double>(rowHeight) * rows;
        if (totalHeight > displayHeight && scrollbarsVisible)
        {
            // The bar's breadth as the layout gives it: on the first layout the bar has
            // no bounds yet, and the rows it covers would be counted as seen.
            const double span =
                displayHeight - top - (horizontalScrollBar->isVisible() ? barBreadth : 0);
            changed = changed || !bar.isVisible();
            bar.setVisible(true);
            bar.setRangeLimits(0.0, totalHeight);
            const double start = keepVerticalScroll && totalHeight >= span + bar.getCurrentRangeStart()
                                     ? bar.getCurrentRangeStart()
                                     : 0.0;
            bar.setCurrentRange(start, span);
            bar.setSingleStepSize(rowHeight / 3);
            // A first row that was asked for overrides the start chosen above. It is limited so
            // that the last page stays full: with 100 rows and 9.5 in view it is at most 90.5,
            // which at 20 pixels a row is a start of 1810.
            if (firstVisibleRow > 0.0)
            {
                firstVisibleRow = juce::jmin(firstVisibleRow, rows - getVisibleRowCount(rows));
                bar.setCurrentRangeStart(rowHeight * firstVisibleRow);
            }
        }
        else
        {
            changed = changed || bar.isVisible();
            bar.setRangeLimits(0.0, totalHeight);
            bar.setCurrentRange(0.0, totalHeight);
            bar.setVisible(false);
            display->resetScroll(false);
        }
    }

    scrollbarsCorner->setVisible(verticalScrollBar->isVisible() && horizontalScrollBar->isVisible());
    // objectChanged() compares the record's counts with these, so they are noted even if only one
    // bar was judged.
    lastColumnCount = columns;
    lastRowCount = rows;
    return changed;
}

// ---------------------------------------------------------------- data changes

void MatrixEditor::replaceObject(void* object, _dral_guiInterface* record)
{
    // Object and record are both replaced before objectChanged() asks for counts, so the new
    // object is never read through the old record. dataHandle stays the same. The cast is
    // unchecked: the record must be a matrix record.
    dataObject = object;
    guiInterface = static_cast<_dralGuiInterfaceMatrix*>(record);
    objectChanged(DralTypes::change_other);
}

// Relies on selectedRows being sorted. With rows 2, 5 and 8 selected and 6 rows left, only 8 goes;
// with no rows left the selection empties. A selectedColumn of -1 means none.
void MatrixEditor::dropStaleSelection(int rows, int columns)
{
    // Ascending: the rows beyond the new count are all at the end.
    while (!selectedRows.isEmpty() && selectedRows.getLast() >= rows)
        selectedRows.removeLast();
    if (selectedColumn >= columns)
        selectedColumn = -1;
}

void MatrixEditor::objectChanged(DralTypes::change_type change)
{
    backgroundImageDirty = true;
    // The change goes to the open inner editor only. The table's noted counts are not updated
    // here, so a difference can still be found by a later change that reaches the table itself.
    if (innerEditor != nullptr)
    {
        innerEditor->objectChanged(change);
        return;
    }
    const int columns = getCols();
    const int rows = getRows();
    dropStaleSelection(rows, columns);
    if (columns != lastColumnCount || rows != lastRowCount)
    {
        // The bars and the cells' area follow the counts: laid out again as at any size,
        // where the bars are judged against the whole area (the display measured now is
        // already cut by the bars of the last layout). The scroll positions stay, but for
        // the columns' when their count changed.
        const bool columnsChanged = columns != lastColumnCount;
        const bool rowsChanged = rows != lastRowCount;
        if (columnsChanged)
            initColumnsWidth();
        keepVerticalScroll = true;
        keepHorizontalScroll = !columnsChanged;
        resized();
        // Without bars the layout judges none: the counts are noted and the scroll goes
        // back within them all the same.
        if (!scrollbarsVisible)
            initScrollbars(columnsChanged, rowsChanged);
        // Both keep flags hold for this one layout only; left set, a later resize would keep the
        // old scroll position too.
        keepHorizontalScroll = false;
    }
    keepVerticalScroll = false;
    repaint();
}

// ---------------------------------------------------------------- configuration text

juce::String MatrixEditor::getHeaderVisibleAsString()
{
    // The default also covers header_all, the value getConfigAsString() leaves out.
    switch (headerVisibility)
    {
    case DralTypes::header_columns:
        return "columns";
    case DralTypes::header_rows:
        return "rows";
    case DralTypes::header_none:
        return "none";
    default:
        return "all";
    }
}

juce::String MatrixEditor::getHeaderFontStyleAsString()
{
    switch (headerFontStyle)
    {
    case juce::Font::bold:
        return "bold";
    case juce::Font::italic:
        return "italic";
    case juce::Font::underlined:
        return "underlined";
    default:
        return "plain";
    }
}

juce::String MatrixEditor::getToolbarVisibleAsString()
{
    if (toolbarVisibility == DralTypes::toolbar_invisible)
        return "invisible";
    if (toolbarVisibility == DralTypes::toolbar_visible)
        return "visible";
    return "retractable";
}

// Writes the configuration as comma separated settings, mostly leaving out those at their default,
// so a table with a font size of 10 gets no fontsize entry.
juce::String MatrixEditor::getConfigAsString()
{
    juce::String text("interface matrix");
    // With fixed colours a constant set of colours is written in place of the current ones; the
    // settings after this block are added in both cases.
    if (fixedColors)
    {
        text << ", bgcolor 255 255 255 1, fgcolor 0 0 0 1, header bgcolor 220 220 220, header "
                "fgcolor 0 0 0, header bordercolor 200 200 200, header grid color 240 240 240, "
                "header fontstyle italic";
    }
    else
    {
        text << ", " << getBasicConfigAsString();
        if (headerForegroundColour != juce::Colours::black)
            text << ", header fgcolor " << colourText(headerForegroundColour);
        if (headerBackgroundColour != defaultHeaderBackgroundColour)
            text << ", header bgcolor " << colourText(headerBackgroundColour);
        if (gridColour != defaultGridColour)
            text << ", grid color " << colourText(gridColour);
        if (headerBorderColour != defaultHeaderBackgroundColour)
            text << ", header bordercolor " << colourText(headerBorderColour);
        if (headerVisibility != DralTypes::header_all)
            text << ", header visible " << getHeaderVisibleAsString();
        if (headerFontStyle != juce::Font::italic)
            text << ", header fontstyle " << getHeaderFontStyleAsString();
    }
    if (!gridVisible)
        text << ", grid visible 0";
    if (!scrollbarsVisible)
        text << ", scrollbars visible 0";
    if (fontSize != 10)
        text << ", fontsize " << fontSize;
    if (fontStyle == juce::Font::italic)
        text << ", fontstyle 2";
    if (toolbarVisibility != DralTypes::toolbar_retractable)
        text << ", toolbar visible " << getToolbarVisibleAsString();
    return text;
}

// ---------------------------------------------------------------- colours

void MatrixEditor::deriveSelectionColour()
{
    // Light blue on white; on another background, a colour that contrasts with both it and light
    // blue. The low alpha lets the cells show through the selection.
    const juce::Colour base = backgroundColor == juce::Colours::white
                                  ? juce::Colours::lightblue
                                  : juce::Colour::contrasting(juce::Colours::lightblue, backgroundColor);
    contrastColor = base.withAlpha(0.2f);
}

// Takes the colour from the innermost open editor, its fixed colour first. The result is used
// without a null check, so getLastInnerEditor() has to return an editor.
juce::Colour MatrixEditor::drawingBackground()
{
    DralEditor* last = getLastInnerEditor();
    return last->hasFixedColors() ? last->getFixedBackground() : last->getBackgroundColor();
}

juce::Colour MatrixEditor::drawingForeground()
{
    DralEditor* last = getLastInnerEditor();
    return last->hasFixedColors() ? last->getFixedForeground() : last->getForegroundColor();
}

void MatrixEditor::setBackgroundColor(juce::Colour c)
{
    // The colour is stored even when colours are fixed, but then the base class isn't told, and
    // fixedBackground, which drawingBackground() prefers, stays as configured.
    backgroundColor = c;
    if (fixedColors)
        return;
    DralEditor::setBackgroundColor(c);
}

// Both shades and the selection colour are computed from backgroundColor, so it must hold the new
// value before this runs.
void MatrixEditor::backgroundColorChanged()
{
    darkShade = backgroundColor.darker(0.2f);
    deriveSelectionColour();
    lightShade = backgroundColor.brighter(0.2f);
}

void MatrixEditor::setForegroundColor(juce::Colour c)
{
    foregroundColor = c;
    if (fixedColors)
        return;
    DralEditor::setForegroundColor(c);
}

void MatrixEditor::drawInfoBackground(juce::Graphics& g)
{
    const juce::Rectangle<int> clip = g.getClipBounds();
    const int w = clip.getWidth();
    const int h = clip.getHeight();
    juce::Colour fill = backgroundColor;
    // The opacity is an upper limit, not a factor: at 0.5 an opaque background is drawn at 0.5,
    // while one with an alpha of 0.3 stays at 0.3.
    if (fill.getFloatAlpha() > opacity)
        fill = fill.withAlpha(opacity);
    g.fillAll(fill);
    const float fw = static_cast<float>(w);
    const float fh = static_cast<float>(h);
    if (container != nullptr && container->isVertical())
    {
        g.setColour(darkShade);
        g.drawHorizontalLine(h - 1, 0.0f, fw);
        g.setColour(lightShade);
        g.drawHorizontalLine(h, 0.0f, fw);
    }
    else
    {
        g.setColour(darkShade);
        g.drawVerticalLine(w - 1, 0.0f, fh);
        g.setColour(lightShade);
        g.drawVerticalLine(w, 0.0f, fh);
    }
}

void MatrixEditor::paintEditor(juce::Graphics& g)
{
    display->paintMatrix(g);
}

// ---------------------------------------------------------------- settings

void MatrixEditor::setHeaderVisible(DralTypes::header_visibility v)
{
    if (fixedColors || v == headerVisibility)
        return;
    headerVisibility = v;
    // The row header may have come or gone, which changes the room shared by the columns. This
    // also drops widths set by the user.
    initColumnsWidth();
    backgroundImageDirty = true;
    repaint();
}

void MatrixEditor::setHeaderFontStyle(juce::Font::FontStyleFlags style)
{
    if (fixedColors || style == headerFontStyle)
        return;
    headerFontStyle = style;
    // The font changes first, since the row header is measured with it, and the layout comes last
    // because it uses that width.
    headerFont.setStyleFlags(style);
    initHeaderWidth();
    resized();
    refreshWalk();
}

// The common path of the header and grid colour setters: the member to change comes in by
// reference, and fixed colours make the call do nothing.
void MatrixEditor::setTableColour(juce::Colour& member, juce::Colour c)
{
    if (fixedColors)
        return;
    member = c;
    backgroundImageDirty = true;
    repaint();
}

void MatrixEditor::setHeaderBackgroundColor(juce::Colour c)
{
    setTableColour(headerBackgroundColour, c);
}

void MatrixEditor::setHeaderForegroundColor(juce::Colour c)
{
    setTableColour(headerForegroundColour, c);
}

void MatrixEditor::setHeaderBorderColor(juce::Colour c)
{
    setTableColour(headerBorderColour, c);
}

// Not held back by fixed colours, unlike the grid's colour.
void MatrixEditor::setGridVisible(bool v)
{
    if (v == gridVisible)
        return;
    gridVisible = v;
    backgroundImageDirty = true;
    repaint();
}

void MatrixEditor::setGridColor(juce::Colour c)
{
    setTableColour(gridColour, c);
}

void MatrixEditor::setScrollbarsVisible(bool v)
{
    if (v == scrollbarsVisible)
        return;
    scrollbarsVisible = v;
    verticalScrollBar->setVisible(v);
    horizontalScrollBar->setVisible(v);
    // Needed when hiding: resized() judges the bars only while scrollbarsVisible is set. With the
    // flag off, this call hides both bars and puts the scroll back to the start.
    initScrollbars(true, true);
    resized();
    backgroundImageDirty = true;
    repaint();
}

void MatrixEditor::setToolbarVisible(DralTypes::toolbar_visibility v)
{
    if (toolbarAvailable == 0 || rowsToolbar == nullptr || v == toolbarVisibility)
        return;
    toolbarVisibility = v;
    // Relies on toolbar_invisible being the only value that isn't positive.
    if (v > 0)
    {
        rowsToolbar->setVisible(true);
        toolbarShown = true;
        // The height must be set before resized(), which reads it back from the toolbar to place
        // the display beneath.
        rowsToolbar->setBounds(0, 0, getWidth(),
                               v == DralTypes::toolbar_visible ? toolbarExpandedHeight
                                                                : toolbarCollapsedHeight);
    }
    else
    {
        rowsToolbar->setVisible(false);
        toolbarShown = false;
    }
    // Only the toolbar's height changes, so the rows keep their scroll position through this
    // layout.
    keepVerticalScroll = true;
    resized();
    keepVerticalScroll = false;
    backgroundImageDirty = true;
    repaint();
}

void MatrixEditor::setFontSize(int size)
{
    // An open inner editor takes the new size in the table's place, and the table's own fonts stay
    // as they are.
    if (innerEditor != nullptr)
    {
        innerEditor->setFontSize(size);
        return;
    }
    if (size == fontSize)
        return;
    fontSize = size;
    // Both fonts follow the size. Row height, row header and default column width are computed
    // from them, hence the new header width and layout below.
    cellFont.setHeight(static_cast<float>(size));
    headerFont.setHeight(static_cast<float>(size));
    initHeaderWidth();
    resized();
    refreshWalk();
}

void MatrixEditor::setFontStyle(juce::Font::FontStyleFlags style)
{
    if (style == fontStyle)
        return;
    fontStyle = style;
    cellFont.setStyleFlags(style);
    initHeaderWidth();
    resized();
    refreshWalk();
}

// ---------------------------------------------------------------- corner

void MatrixEditor::ScrollbarsCorner::paint(juce::Graphics& g)
{
    DralContainer* c = editor->getContainer();
    // Painted in the container's colour so that the gap between the bars blends with its
    // surroundings; without a container the editor's own background serves.
    g.fillAll(c != nullptr ? c->getBackgroundColor() : editor->getBackgroundColor());
}
