#pragma once

#include "editors/framework/core/DralEditor.h"
#include "editors/framework/core/DralRouting.h"

#include <vector>

// One matrix of a track shown as coloured cells: columns along the domain axis, rows along
// the value axis. A press on a cell and a drag change its value within the depth bounds.
class PixelsEditor : public DralEditor, public DralRoutable
{
public:
    DralRouteKind getRouteKind() const override { return DralRouteKind::view; }
    PixelsEditor(void* object, void* handle, _dral_guiInterfacePixels* record,
                 DralContainer* container, DralEditorListener* listener);
    ~PixelsEditor() override = default;

    // ---- own operations
    void init_color_mode();
    void init_depth(bool lock);
    juce::Colour pixels_valuecolor(float value);
    // Draws one column of a matrix of `columns` columns and `dataRows` rows between the
    // pixel edges from and to of the domain axis; the rows shown follow the own matrix.
    void pixels_draw_column(juce::Graphics& g, int from, int to, int column, int columns,
                            float* data, int dataRows);

    // ---- DralEditor
    void paint(juce::Graphics& g) override;
    void resized() override;
    _dral_guiInterface* getInterface() override { return record; }
    void replaceObject(void* object, _dral_guiInterface* record) override;
    void objectChanged(DralTypes::change_type change) override;
    void objectChanged(DralTypes::change_type change, int, int) override { objectChanged(change); }
    void setDataOnset(int) override {}
    int getDataOnset() override { return 0; }
    juce::String getConfigAsString() override;
    void drawInfoBackground(juce::Graphics& g) override;
    void paintEditorForeground(juce::Graphics& g, void* object) override;
    void paintEditorBackground(juce::Graphics& g) override;
    void backgroundColorChanged() override;
    void foregroundColorChanged() override;
    void setColorMode(juce::StringArray words) override;
    juce::StringArray getColorMode() override;
    void setViewAutoBounds(DralTypes::autobounds_mode mode) override;
    void setDepth(juce::Array<double> values) override;

    void startDragging(int x, int y, int dx, int dy, bool shift, bool alt) override;
    void dragSelection(int downX, int downY, int dx, int dy, bool shift, bool alt) override;
    void endMovingSelection() override;

    using DralEditor::init_v_range;
    using DralEditor::initOriginalLength;
    void initOriginalLength(bool lock, void* object, double* length, double* start) override;
    void init_v_range(bool lock, void* object, double* min, double* max) override;

    using DralEditor::getSelection;
    using DralEditor::setSelection;
    juce::Array<int> getSelection() override { return {}; }
    juce::Rectangle<double> getSelectionBounds() override { return {}; }
    bool isChangingPosition() override { return false; }
    void setSelection(juce::Array<int>, bool) override {}
    void setSelectionBounds(double, double) override {}
    void deleteViewSelection() override {}
    void editorDeselectAll() override {}
    void editorSelectAll() override {}
    void hidePasteCursor() override {}
    void addToLocation(int, int, bool) override {}
    void commandAltInteraction(int, int, bool) override {}
    void setSelectingRegion(bool) override {}
    void setSelectionRect(int, int, int, int) override {}
    void dragWithCommand(int, int, int, int) override {}
    void endSelecting() override {}
    void endSelectingRegion() override {}
    void doubleClick(int, int, bool, bool) override {}
    void mouseExitFromEditor(int, int, bool) override {}
    void closeInnerEditor() override {}

    // ---- state read by the tests and the benchmark
    int getColorModeIndex() const { return colorModeIndex; }
    bool depthFollowsData() const { return depthFromData; }
    int getDraggedColumn() const { return draggedColumn; }
    int getDraggedRow() const { return draggedRow; }
    double depthMin() const { return depthMinima.isEmpty() ? 0.0 : depthMinima[0]; }
    double depthMax() const { return depthMaxima.isEmpty() ? 0.0 : depthMaxima[0]; }
    juce::Colour getLightShade() const { return lightShade; }
    juce::Colour getDarkShade() const { return darkShade; }
    // Value change per pixel of drag for the current depth range.
    float dragStep(bool shift) const;
    // The value text of the drag overlay, shortened to fit a cell `extent` pixels wide.
    juce::String overlayText(float value, int extent) const;

private:
    // A pixel span of the domain axis and the matrix column drawn in it.
    struct Strip
    {
        int from, to, column;
    };
    // The rows of the own matrix in view and how they map to pixels.
    struct RowLayout
    {
        int first = 0, last = 0;
        int size = 0;       // pixels along the value axis
        bool cells = false; // more than one pixel per row: one cell per row
        int step = 1;       // otherwise: rows per line
    };

    RowLayout rowLayout();
    // Draws the strips of one matrix, row by row so that a wide matrix is read in order.
    void drawStrips(juce::Graphics& g, const Strip* list, int count, const float* data, int columns,
                    int dataRows);
    void drawDragOverlay(juce::Graphics& g);
    int textWidth(const juce::String& text) const;

    juce::Colour lightShade;
    juce::Colour darkShade;
    _dral_guiInterfacePixels* record;
    bool depthFromData = true;
    int colorModeIndex = 0;
    int draggedColumn = -1;
    int draggedRow = -1;
    int lastMouseX = -1;
    int lastMouseY = -1;
    juce::Font valueFont{12.0f, juce::Font::plain};

    // Kept between redraws so that a redraw at a fixed size allocates nothing.
    std::vector<Strip> strips;
    std::vector<double> sums;
};

PixelsEditor* createPixelsEditor(void* object, void* handle, _dral_guiInterfacePixels* record,
                                 DralContainer* container, DralEditorListener* listener);
