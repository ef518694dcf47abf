/*
 * Shows a record's data as a scrollable table whose cells, columns and rows can be changed with
 * the mouse and keyboard. MatrixEditor holds the state the table is drawn from, such as the
 * selection, scroll position, column widths, fonts and colours, and owns the child components.
 * MatrixDisplay, nested inside it, paints the cells and receives mouse, key, text field and scroll
 * bar events, and reaches the shared state through a raw pointer back to its editor. The corner
 * and the row strip hold the same kind of pointer, so these children must not outlive the editor.
 * Code outside can create a table through the factories at the end, which return it as a plain
 * DralEditor.
 */
#pragma once

#include "editors/framework/core/DralEditor.h"
#include "editors/framework/core/DralRouting.h"
#include "editors/table/EditorTextField.h"
#include "editors/table/ViewScrollBar.h"

#include <memory>

// A forward declaration is enough because the tooltip is only held in a unique_ptr and handed out
// as a pointer. Deleting it needs the full type, so the MatrixDisplay destructor has to be defined
// where EditorTooltip is complete; defaulting it in the class body would not compile for files
// that lack that type.
class EditorTooltip;

// The table view of a track: matrix, info and summary tables and the buffers tables of the
// index chooser. The data is reached only through a matrix-layout record.
class MatrixEditor : public DralEditor
{
public:
    using DralEditor::getSelection;
    using DralEditor::init_v_range;
    using DralEditor::initOriginalLength;
    using DralEditor::objectChanged;
    using DralEditor::setSelection;

    // Cells, headers and the column-name tooltip.
    class MatrixDisplay : public juce::Component,
                          public ViewScrollBarListener,
                          public EditorTextFieldListener
    {
    public:
        explicit MatrixDisplay(MatrixEditor* editor);
        ~MatrixDisplay() override;

        void paint(juce::Graphics& g) override;
        void resized() override;
        void mouseMove(const juce::MouseEvent& e) override;
        void mouseExit(const juce::MouseEvent& e) override;
        // One listener can serve both bars, so the bar argument is what tells a vertical move from
        // a horizontal one. The new start is a double, as are firstVisibleRow and
        // firstVisibleColumn, so a position may lie part of the way through a row or column.
        void scrollBarMoved(ViewScrollBar* bar, double newRangeStart) override;
        // Back to the first row or column once its bar is gone (everything fits).
        void resetScroll(bool horizontal);

        void paintMatrix(juce::Graphics& g);
        void paintGrid(juce::Graphics& g);
        void paintCels(juce::Graphics& g);
        void paintHeaders(juce::Graphics& g);
        void paintSelection(juce::Graphics& g);

        juce::String getTextForCell(int row, int column, int width, juce::Font font, int* kind,
                                    bool fitToWidth);
        juce::String formatString(juce::String text, bool isNumber, int width, juce::Font font);
        juce::String getShortColName(juce::String name, int width);
        // The column under x, -1 left of the cells or beyond the last column.
        int getColumnAt(int x);

        void tooltipTimerCallback();
        void showTooltip();

        // ---- mouse, keys and cell editing
        void mouseDown(const juce::MouseEvent& e) override;
        void mouseDrag(const juce::MouseEvent& e) override;
        void mouseUp(const juce::MouseEvent& e) override;
        void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& w) override;
        bool keyPressed(const juce::KeyPress& key) override;
        // Returning false leaves the event unconsumed, so JUCE offers it to the parent component.
        // Key input for the table goes through keyPressed instead.
        bool keyStateChanged(bool) override { return false; }
        void textEditorTextChanged(EditorTextField&) override;
        void textEditorReturnKeyPressed(EditorTextField&) override;
        // Escape has no effect through this callback: it neither closes the field nor restores
        // openingText.
        void textEditorEscapeKeyPressed(EditorTextField&) override {}
        void textEditorFocusLost(EditorTextField&) override;

        // The result says whether the header was hit and the column comes back through the
        // pointer, so use the column only after a true result. clickOnResizeColumn follows the
        // same pattern.
        bool clickOnColumnHeader(int x, int y, int* column);
        bool clickOnResizeColumn(int x, int* column);
        // There is no success flag here, so a click outside the cells can only show in the two
        // values. Check them before using them as indexes.
        void getCell(int x, int y, int* row, int* column);
        int getLineByY(double y);
        void editCell(int row, int column);
        void disableEditCell();
        void setNewText(juce::String text);
        void doubleClickTimerCallback();

        // The display keeps ownership of the field. Callers must not delete the pointer or hold it
        // beyond the display's lifetime.
        EditorTextField* getTextField() const { return textField.get(); }
        bool isEditing() const { return editing; }
        bool isClickPending() const { return clickPending; }
        bool isResizingColumn() const { return resizingColumn; }
        juce::Timer* getDoubleClickTimer() const { return doubleClickTimer.get(); }

        EditorTooltip* getTooltip() const { return tooltip.get(); }
        juce::Timer* getTooltipTimer() const { return tooltipTimer.get(); }
        double getHorizontalOffset() const { return horizontalOffset; }
        double getVerticalOffset() const { return verticalOffset; }
        bool isMouseOverColumnHeader() const { return mouseOverColumnHeader; }

    private:
        // Forwards the timer tick to the display. A juce::Timer has a single callback and
        // interval, so the tooltip and the double click each get their own class and can run
        // independently.
        class TooltipTimer : public juce::Timer
        {
        public:
            explicit TooltipTimer(MatrixDisplay& d) : display(d) {}
            void timerCallback() override { display.tooltipTimerCallback(); }

        private:
            MatrixDisplay& display;
        };

        // The column name, or its index when the record gives none; read under the caller's lock.
        juce::String columnName(int column);
        // Top of the first row slot, before truncation.
        double firstRowTop(int headerHeight) const;

        // JUCE runs timer callbacks on the message thread, the same one that delivers mouse
        // events, so the pending click fields are not touched by two threads at once. The timer
        // belongs to the display it refers to, which keeps the reference valid.
        class DoubleClickTimer : public juce::Timer
        {
        public:
            explicit DoubleClickTimer(MatrixDisplay& d) : display(d) {}
            void timerCallback() override { display.doubleClickTimerCallback(); }

        private:
            MatrixDisplay& display;
        };

        void reportSelection(const juce::String& kind);
        void notifyRows();
        // The selected row when exactly one is selected, else -1.
        int singleSelectedRow() const;
        void scrollToColumn(int column);
        void stepRowSelection(int row, bool extend);
        // Moves the first visible row and, when shown, the vertical bar with it.
        void scrollRowsBy(double step);

        // Not owned. The editor owns this display through a unique_ptr, so the pointer stays valid
        // while the display is alive.
        MatrixEditor* editor;
        std::unique_ptr<EditorTextField> textField;
        std::unique_ptr<DoubleClickTimer> doubleClickTimer;
        // These fields through editColumn describe one cell edit and must change together. The row
        // and column start at -1, which is no valid cell, so they must not be used as indexes
        // while no edit is open.
        bool editing = false;
        bool textChanged = false;
        juce::String openingText;
        int editRow = -1, editColumn = -1;
        // A pending click carries its cell in clickRow and clickColumn. Both start at -1, so they
        // name a cell only after a click has filled them in.
        bool clickPending = false;
        int clickRow = -1, clickColumn = -1;
        bool resizingColumn = false;
        int resizeColumn = -1;
        int resizeLastX = 0;
        double horizontalOffset = 0.0;
        double verticalOffset = 0.0;
        // Members are destroyed in reverse order, so the tooltip goes before its timer. The
        // callback cannot run between the two as long as the display is destroyed on the message
        // thread.
        std::unique_ptr<TooltipTimer> tooltipTimer;
        std::unique_ptr<EditorTooltip> tooltip;
        bool mouseOverColumnHeader = false;
        // Positions inside a component start at 0, so -1 stands apart from a real mouse position
        // over the table.
        int mouseX = -1, mouseY = -1;
    };

    // Fills the gap between the two scroll bars.
    class ScrollbarsCorner : public juce::Component
    {
    public:
        explicit ScrollbarsCorner(MatrixEditor* owner) : editor(owner) {}
        void paint(juce::Graphics& g) override;

    private:
        MatrixEditor* editor;
    };

    // Strip over the table: its left half deletes the selected rows, its right half inserts one.
    class MatrixRowsToolbar : public juce::Component, public DralRoutable
    {
    public:
        explicit MatrixRowsToolbar(MatrixEditor* owner);
        ~MatrixRowsToolbar() override;
        // Lets routing code recognise this strip through the DralRoutable interface, without
        // knowing its concrete class.
        DralRouteKind getRouteKind() const override { return DralRouteKind::rowsToolbar; }

        void mouseEnter(const juce::MouseEvent& e) override;
        void mouseExit(const juce::MouseEvent& e) override;
        void mouseDown(const juce::MouseEvent& e) override;
        void mouseUp(const juce::MouseEvent& e) override;
        void paint(juce::Graphics& g) override;

        int getPressedPart() const { return pressedPart; }
        juce::String getLabel() const { return label; }
        juce::Font getToolbarFont() const { return toolbarFont; }

    private:
        void setExpanded(bool expanded);

        MatrixEditor* editor;
        juce::String label{"|  -  |  +  |"};
        int pressedPart = 2;
        // The 10 pixel font fits the expanded strip of 14 with 4 pixels to spare, but not the
        // collapsed strip of 5. Raise toolbarExpandedHeight along with the font if the label
        // grows.
        juce::Font toolbarFont{10.0f, juce::Font::plain};
    };

    // The two heights of the row strip in pixels. Going from collapsed to expanded adds 14 - 5 = 9
    // pixels.
    static constexpr int toolbarCollapsedHeight = 5;
    static constexpr int toolbarExpandedHeight = 14;

    // The object and data pointers are untyped, so the compiler cannot check that they match the
    // record. The caller must pass three that belong together.
    MatrixEditor(void* object, void* data, _dralGuiInterfaceMatrix* record,
                 DralContainer* container, DralEditorListener* listener);
    ~MatrixEditor() override;

    // ---- DralEditor
    void paint(juce::Graphics&) override {}
    void resized() override;
    bool isOpaque() override { return true; }
    // Relies on the implicit conversion from the matrix record to its base, so
    // _dralGuiInterfaceMatrix must derive from _dral_guiInterface and be a complete type here.
    _dral_guiInterface* getInterface() override { return guiInterface; }
    void replaceInnerEditor(juce::Component* oldEditor, juce::Component* newEditor) override;
    // The new record arrives as the base type while guiInterface points to the matrix one. Callers
    // must therefore pass a record with the matrix layout, since the signature alone does not
    // enforce it.
    void replaceObject(void* object, _dral_guiInterface* record) override;
    void objectChanged(DralTypes::change_type change) override;
    // The two extra arguments are dropped, so a change limited to part of the data is handled like
    // a change of the whole table.
    void objectChanged(DralTypes::change_type change, int, int) override { objectChanged(change); }
    void setDataOnset(int) override {}
    int getDataOnset() override { return 0; }
    juce::String getConfigAsString() override;
    void drawInfoBackground(juce::Graphics& g) override;
    void paintEditor(juce::Graphics& g) override;
    // Foreground and background both run the complete paintEditor, as the table has no separate
    // layers. A caller that asks for both draws the table twice.
    void paintEditorForeground(juce::Graphics& g, void*) override { paintEditor(g); }
    void paintEditorBackground(juce::Graphics& g) override { paintEditor(g); }
    void setBackgroundColor(juce::Colour c) override;
    void backgroundColorChanged() override;
    void setForegroundColor(juce::Colour c) override;
    void foregroundColorChanged() override {}
    // Declaring an overload here hides the base class functions of the same name. The using
    // declarations at the top of the class bring them back, so keep them when adding or removing
    // overloads.
    juce::Array<int> getSelection() override;
    juce::Array<int> getSelection(juce::String kind) override;
    void setSelection(juce::Array<int> rows, bool asRanges) override;
    void setSelection(juce::Array<int> values, bool asRanges, juce::String kind) override;
    // The selection is kept as rows and a column, not as a range with two bounds, so this returns
    // an empty rectangle and setSelectionBounds ignores its input.
    juce::Rectangle<double> getSelectionBounds() override { return {0.0, 0.0, 0.0, 0.0}; }
    void setSelectionBounds(double, double) override {}
    void deleteViewSelection() override;
    // Clears the rows only: selectedColumn keeps its value and no repaint is requested here.
    // clearQuick keeps the array's storage for the next selection.
    void editorDeselectAll() override { selectedRows.clearQuick(); }
    void editorSelectAll() override;
    void hidePasteCursor() override {}
    void setHeaderVisible(DralTypes::header_visibility v) override;
    DralTypes::header_visibility getHeaderVisible() override { return headerVisibility; }
    void setHeaderFontStyle(juce::Font::FontStyleFlags style) override;
    juce::Font::FontStyleFlags getHeaderFontStyle() override
    {
        // The style is stored as an int because JUCE styles are bit flags that can be combined:
        // bold (1) with italic (2) gives 3, which has no enumerator of its own.
        return static_cast<juce::Font::FontStyleFlags>(headerFontStyle);
    }
    // On a view with fixed colours setTableColour ignores the new value, so the matching getter
    // still returns the earlier colour after this call.
    void setHeaderBackgroundColor(juce::Colour c) override;
    juce::Colour getHeaderBackgroundColor() override { return headerBackgroundColour; }
    void setHeaderForegroundColor(juce::Colour c) override;
    juce::Colour getHeaderForegroundColor() override { return headerForegroundColour; }
    void setHeaderBorderColor(juce::Colour c) override;
    juce::Colour getHeaderBorderColor() override { return headerBorderColour; }
    void setGridVisible(bool v) override;
    bool getGridVisible() override { return gridVisible; }
    void setGridColor(juce::Colour c) override;
    juce::Colour getGridColor() override { return gridColour; }
    void setScrollbarsVisible(bool v) override;
    bool getScrollbarsVisible() override { return scrollbarsVisible; }
    void setToolbarVisible(DralTypes::toolbar_visibility v) override;
    DralTypes::toolbar_visibility getToolbarVisible() override { return toolbarVisibility; }
    int getColumnHeaderHeight() override;
    // Only stores the value: nothing is laid out or repainted here, so a visible change needs a
    // later update.
    void setColumnHeaderHeigh(int h) override { columnHeaderHeight = h; }
    void setFontSize(int size) override;
    void setFontStyle(juce::Font::FontStyleFlags style) override;
    void closeInnerEditor() override;
    // Do not keep this pointer across closeInnerEditor, because closing deletes the inner editor.
    DralEditor* getInnerEditor() override { return innerEditor; }
    // The two output pointers are not written, so a caller must initialise its variables first.
    // The same holds for the four argument init_v_range; the single argument overloads are the
    // ones implemented for tables.
    void initOriginalLength(bool, void*, double*, double*) override {}
    void initOriginalLength(bool reset) override;
    void init_v_range(bool, void*, double*, double*) override {}
    void init_v_range(bool reset) override;
    void exportAsPostScript(juce::Graphics& g) override { paint(g); }
    // These base class hooks for region selection and dragging do nothing in a table, because
    // MatrixDisplay has its own mouse handlers.
    void addToLocation(int, int, bool) override {}
    void commandAltInteraction(int, int, bool) override {}
    void startDragging(int, int, int, int, bool, bool) override {}
    void setSelectingRegion(bool) override {}
    void setSelectionRect(int, int, int, int) override {}
    void dragSelection(int, int, int, int, bool, bool) override {}
    void dragWithCommand(int, int, int, int) override {}
    void endSelecting() override {}
    void endSelectingRegion() override {}
    void endMovingSelection() override {}
    bool isChangingPosition() override { return false; }
    void doubleClick(int, int, bool, bool) override {}
    void mouseExitFromEditor(int, int, bool) override {}

    // ---- table
    void initHeaderWidth();
    void initColumnsWidth();
    void updateColumnsWidth();
    bool initScrollbars(bool horizontal, bool vertical);
    juce::String getHeaderVisibleAsString();
    juce::String getHeaderFontStyleAsString();
    juce::String getToolbarVisibleAsString();
    bool allSelectedRowsAreVisible();
    void addRowBeforeSelection();
    void openEditorForObject(int row, int column);

    // ---- geometry
    int getRowHeight() const;
    int getHeaderOffset() const;
    int getLeftOffset() const;
    int getColumnWidth(int column) const;
    // Left edge of a column in display pixels (scroll offset applied).
    double getColumnLeft(int column) const;
    // The result is a double, so it can include a partly visible last row. Round it on purpose
    // where a whole number of rows is needed.
    double getVisibleRowCount(int rows) const;
    int getFittingColumnCount(int columns) const;
    int getRows();
    int getCols();

    // ---- state read by the display and the tests
    MatrixDisplay* getDisplay() const { return display.get(); }
    ViewScrollBar* getVerticalScrollBar() const { return verticalScrollBar.get(); }
    ViewScrollBar* getHorizontalScrollBar() const { return horizontalScrollBar.get(); }
    ScrollbarsCorner* getScrollbarsCorner() const { return scrollbarsCorner.get(); }
    MatrixRowsToolbar* getRowsToolbar() const { return rowsToolbar.get(); }
    // This is a reference to the live array, not a copy. Copy it before looping over it if the
    // loop can change the selection. getColumnWidths behaves the same way.
    const juce::Array<int>& getSelectedRows() const { return selectedRows; }
    int getSelectedColumn() const { return selectedColumn; }
    const juce::Array<int>& getColumnWidths() const { return columnWidths; }
    int getDefaultColumnWidth() const { return defaultColumnWidth; }
    int getRowHeaderWidth() const { return rowHeaderWidth; }
    int getRowNumberBase() const { return rowNumberBase; }
    int getNumericCells() const { return numericCells; }
    double getFirstVisibleRow() const { return firstVisibleRow; }
    double getFirstVisibleColumn() const { return firstVisibleColumn; }
    bool isToolbarShown() const { return toolbarShown; }
    bool getKeepVerticalScroll() const { return keepVerticalScroll; }
    juce::Font getCellFont() const { return cellFont; }
    juce::Font getHeaderFont() const { return headerFont; }
    // contrastColor is inherited from DralEditor rather than declared in this class, so code in
    // the base class can see or change it too.
    juce::Colour getSelectionColour() const { return contrastColor; }
    juce::Colour getDarkShade() const { return darkShade; }
    juce::Colour getLightShade() const { return lightShade; }
    // Background and foreground the table is drawn in (fixed ones when the view has them).
    juce::Colour drawingBackground();
    juce::Colour drawingForeground();

private:
    void deriveSelectionColour();
    // A header or grid colour: ignored on a view with fixed colours.
    void setTableColour(juce::Colour& member, juce::Colour c);
    // The width every column gets by default at the current size.
    int computeDefaultColumnWidth();
    // Keeps the selection within the record's current counts.
    void dropStaleSelection(int rows, int columns);
    // Scrolls so that the selected rows show, as setSelection does.
    void revealSelection();
    // Closes an open inner editor: releases its object and deletes it.
    void discardInnerEditor();
    // These are plain calls with no guard object, so each path that locks must also unlock, early
    // returns included. Helpers such as columnName expect the lock to be held already.
    void lock();
    void unlock();

    // A default juce::Colour is fully transparent, so anything drawn with these shades stays
    // invisible until they are set.
    juce::Colour lightShade, darkShade;
    // Has no default value, so the constructor must set it before any method reads the record.
    _dralGuiInterfaceMatrix* guiInterface;
    juce::Font cellFont{12.0f, juce::Font::plain};
    juce::Font headerFont{11.0f, juce::Font::italic};
    bool keepVerticalScroll = false;
    bool keepHorizontalScroll = false;
    // Declared before the scroll bars, the corner and the strip, so default destruction removes
    // those first and the display, a scroll bar listener, last of them. By then selectedRows and
    // the later members are gone too, so the display's destructor must not read them.
    std::unique_ptr<MatrixDisplay> display;
    juce::Array<int> selectedRows;
    int selectedColumn = -1;
    DralTypes::header_visibility headerVisibility = DralTypes::header_all;
    juce::Colour headerBackgroundColour{juce::Colour(220, 220, 220)};
    juce::Colour headerForegroundColour{juce::Colours::black};
    juce::Colour defaultHeaderBackgroundColour{juce::Colour(220, 220, 220)};
    // JUCE's darker divides each channel by 1 + amount, so 220 / 1.1 gives a border of about 200,
    // slightly darker than the header background.
    juce::Colour headerBorderColour{juce::Colour(220, 220, 220).darker(0.1f)};
    // Repeats the style already set in headerFont. Change both together, or the reported style
    // will differ from the one drawn.
    int headerFontStyle = juce::Font::italic;
    int rowHeaderWidth = 30;
    int rowNumberBase = 0;
    // Starts at -1, which is no usable height. Read it through getColumnHeaderHeight rather than
    // directly.
    int columnHeaderHeight = -1;
    bool gridVisible = true;
    juce::Colour gridColour{juce::Colour(240, 240, 240)};
    juce::Colour defaultGridColour{juce::Colour(240, 240, 240)};
    bool scrollbarsVisible = true;
    // Null until a bar is created, and the getters pass that null on, so test the pointer before
    // use. The horizontal bar works the same way.
    std::unique_ptr<ViewScrollBar> verticalScrollBar;
    std::unique_ptr<ViewScrollBar> horizontalScrollBar;
    std::unique_ptr<ScrollbarsCorner> scrollbarsCorner;
    std::unique_ptr<MatrixRowsToolbar> rowsToolbar;
    DralTypes::toolbar_visibility toolbarVisibility = DralTypes::toolbar_invisible;
    bool toolbarShown = false;
    int toolbarAvailable = 0;
    int appendNewRows = 0;
    double firstVisibleColumn = 0.0;
    double firstVisibleRow = 0.0;
    // Reading a juce::Array with [] outside its range returns a default value, here 0, instead of
    // failing. A missing width therefore shows up as a column of zero width, not as a crash.
    juce::Array<int> columnWidths;
    int defaultColumnWidth = 0;
    bool columnsResizedByUser = false;
    double lastColumnCount = 0.0;
    double lastRowCount = 0.0;
    int numericCells = 0;
};

DralEditor* createMatrixEditor(void* object, void* data, _dralGuiInterfaceMatrix* record,
                               DralContainer* container, DralEditorListener* listener);
// The MatrixEditor constructor accepts only the matrix record, so a summary record has to be
// brought to that layout before it can back a table. The same applies to the info and buffers
// records below.
DralEditor* createSummaryEditor(void* object, void* data, _dralGuiInterfaceSummary* record,
                                DralContainer* container, DralEditorListener* listener);
DralEditor* createInfoEditor(void* object, void* data, _dralGuiInterfaceInfo* record,
                             DralContainer* container, DralEditorListener* listener);
DralEditor* createBuffersSummaryEditor(void* object, void* data,
                                       _dralGuiInterfaceBuffersSummary* record,
                                       DralContainer* container, DralEditorListener* listener);
DralEditor* createBuffersInfoEditor(void* object, void* data, _dralGuiInterfaceBuffersInfo* record,
                                    DralContainer* container, DralEditorListener* listener);
