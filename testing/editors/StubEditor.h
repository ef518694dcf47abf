#pragma once

#include "editors/framework/core/DralEditor.h"
#include "editors/framework/core/DralRouting.h"

#include <map>

// A minimal editor: records the interaction calls the tools make, answers with settable
// results, paints its background and one foreground band, and takes its extents from a
// table per data object.
class StubEditor : public DralEditor
{
public:
    using DralEditor::getSelection;
    using DralEditor::init_v_range;
    using DralEditor::initOriginalLength;
    using DralEditor::objectChanged;
    using DralEditor::setSelection;

    struct Extent
    {
        double length = 1.0, start = 0.0, min = 0.0, max = 1.0;
    };

    StubEditor(void* object, void* handle, _dral_guiInterface* record, DralEditorListener* listener,
               DralContainer* container);
    ~StubEditor() override;

    // Settable answers and recorded calls.
    juce::StringArray calls;
    bool clickOnDataAnswer = false;
    bool changePositionAnswer = false;
    bool changingPosition = false;
    std::map<void*, Extent> extents; // missing object: values left untouched
    juce::Colour foregroundBand{juce::Colours::red};
    int paintForegroundCount = 0;
    juce::Array<void*> paintedObjects;
    juce::StringArray parameterNamesSet;
    juce::Array<int> parameterIndexesSet;
    DralTypes::autobounds_mode autoboundsSet = DralTypes::autobounds_off;
    DralTypes::header_visibility headerVisibilitySet = DralTypes::header_all;
    juce::Font::FontStyleFlags headerStyleSet = juce::Font::plain;
    juce::Colour gridColourSet;

    void setDepthLayers(int n) { depthLayerCount = n; }
    void setFlags(bool sel, bool region, bool moving, bool draw)
    {
        selecting = sel;
        selectingRegion = region;
        movingSelection = moving;
        drawing = draw;
    }
    void setInner(DralEditor* inner) { innerEditor = inner; }
    void setFixedColors(bool v) { fixedColors = v; }
    // Marks the cached images clean, so that a later redraw request can be seen.
    void clearImageFlags() { backgroundImageDirty = opacityImageDirty = false; }
    // Set to true by the destructor: tells whether an owner freed the view.
    bool* destroyedFlag = nullptr;

    _dral_guiInterface* getInterface() override { return record; }
    void replaceObject(void* object, _dral_guiInterface* r) override;
    void objectChanged(DralTypes::change_type) override { calls.add("objectChanged"); }
    void objectChanged(DralTypes::change_type, int, int) override { calls.add("objectChanged"); }
    void setDataOnset(int) override {}
    int getDataOnset() override { return 0; }
    void drawInfoBackground(juce::Graphics& g) override;
    void paintEditorForeground(juce::Graphics& g, void* object) override;
    void paintEditorBackground(juce::Graphics& g) override;
    void backgroundColorChanged() override {}
    void foregroundColorChanged() override {}
    // Stores the mode as the editors do, so that the configuration text writes it back.
    void setViewAutoBounds(DralTypes::autobounds_mode mode) override
    {
        autoboundsSet = mode;
        autoboundsMode = mode;
    }
    void setViewBoundsToContent() override { calls.add("setViewBoundsToContent"); }
    void setParameterColumnNames(juce::StringArray names, juce::Array<int> indexes) override
    {
        parameterNamesSet = names;
        parameterIndexesSet = indexes;
    }
    void setHeaderVisible(DralTypes::header_visibility v) override { headerVisibilitySet = v; }
    void setHeaderFontStyle(juce::Font::FontStyleFlags s) override { headerStyleSet = s; }
    void setGridColor(juce::Colour c) override { gridColourSet = c; }
    juce::Array<int> getSelection() override { return {}; }
    void setSelection(juce::Array<int>, bool) override {}
    juce::Rectangle<double> getSelectionBounds() override { return {1.0, 2.0, 3.0, 4.0}; }
    void setSelectionBounds(double, double) override {}
    void deleteViewSelection() override {}
    void editorDeselectAll() override { calls.add("editorDeselectAll"); }
    void editorSelectAll() override {}
    void hidePasteCursor() override { calls.add("hidePasteCursor"); }
    void addToLocation(int x, int y, bool alt) override;
    void commandAltInteraction(int x, int y, bool shift) override;
    bool clickOnData(int x, int y) override;
    void startDragging(int x, int y, int dx, int dy, bool shift, bool alt) override;
    void setSelectingRegion(bool v) override;
    void setSelectionRect(int x, int y, int dx, int dy) override;
    void dragSelection(int x, int y, int dx, int dy, bool shift, bool alt) override;
    void dragWithCommand(int x, int y, int dx, int dy) override;
    void endSelecting() override;
    void endSelectingRegion() override;
    void endMovingSelection() override;
    void endDrawing() override;
    bool isChangingPosition() override { return changingPosition; }
    bool changePosition(int x, int y, bool flag) override;
    void doubleClick(int x, int y, bool command, bool shift) override;
    void mouseExitFromEditor(int x, int y, bool flag) override;
    void closeInnerEditor() override { calls.add("closeInnerEditor"); }
    void initOriginalLength(bool reset, void* object, double* length, double* start) override;
    void init_v_range(bool reset, void* object, double* min, double* max) override;

    void paint(juce::Graphics&) override {}
    void resized() override { calls.add("resized"); }

private:
    _dral_guiInterface* record;
};

// A stub that the host routing takes for a view (it declares itself one) and that paints
// as the editors do: from its cached background, rebuilt when marked dirty.
class StubWaveEditor : public StubEditor, public DralRoutable
{
public:
    using StubEditor::StubEditor;
    DralRouteKind getRouteKind() const override { return DralRouteKind::view; }
    void paint(juce::Graphics& g) override;
};
