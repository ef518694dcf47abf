/*
 * Lets one component serve as the container, the ruler's owner and the tool's listener for a
 * single markers editor. Questions about several views, region selection or a cursor get fixed
 * neutral answers, since the strip has none of these. Zoom and extent live in the inherited
 * window, which the zoom and scroll callbacks of the tool and the ruler share. Selections arrive
 * as indexes through the selection listener, while event selections are dropped.
 */
#pragma once

#include "editors/framework/core/DomainWindow.h"
#include "editors/framework/tools/EditorTool.h"
#include "editors/framework/widgets/EditorDomainRuler.h"
#include "editors/framework/widgets/IndexChooserListener.h"
#include "editors/markers/IndexChooserMarkersEditor.h"

#include <memory>

// A strip of buffers as markers with a 10-pixel domain ruler beside it: shown by an index
// chooser in place of its cells. It keeps its own domain and zoom, carries one edit tool,
// and tells its IndexChooserListener which buffer the user picked.
class IndexChooserMarkersContainer : public juce::Component,
                                     public EditorDomainRulerOwner,
                                     public DralContainer,
                                     public EditorToolListener,
                                     public DralEditorSelectionListener,
                                     public DomainWindowHolder
{
public:
    IndexChooserMarkersContainer(void* dataObject, void* dataHandle,
                                 _dralGuiInterfaceBufferChooserMarkers* record,
                                 DralContainer* parent, DralEditorListener* editorListener,
                                 IndexChooserListener* listener);
    ~IndexChooserMarkersContainer() override;

    // ---- juce::Component
    void paint(juce::Graphics& g) override;
    void resized() override;

    // ---- DralContainer
    bool isVertical() override;
    // Just one of the four layout questions answers true, so callers that test them in turn find a
    // single layout.
    bool isLayoutSuperposed() override { return true; }
    bool isLayoutJuxtaposed() override { return false; }
    bool isLayoutMixedJuxtaposed() override { return false; }
    bool isLayoutMixedSuperposed() override { return false; }
    bool getUsePlaceholders() override { return false; }
    // The markers editor asks for this, and for the opacity, in its own constructor, so the answer
    // must not depend on the editor member being set already.
    juce::Colour getBackgroundColor() override;
    // The editor caps its background alpha at this value when it paints. An alpha cannot exceed
    // 1.0, so the background colour is drawn unchanged.
    float getOpacity() override { return 1.0f; }
    bool getOpacityProgressive() override { return false; }
    int getForemost() override { return -1; }
    void setForemost(int) override {}
    void setViewVisible(int, int) override {}
    void setViewAllBuffersVisible(int, int) override {}
    // Zero for whatever component is passed, as there is one view; it does not tell whether the
    // component belongs here.
    int getIndexOfView(juce::Component*) override { return 0; }
    void updateContainer(bool relayout, bool keepDomain) override;
    void setDomainBounds(double min, double max) override;
    void containerRefresh(int view, bool backgroundsDirty, bool rebuildImages) override;
    // A JUCE repaint only marks the area as dirty, so the drawing happens later on the message
    // thread.
    void refresh() override { repaint(); }
    DralEditorListener* getDralListener() override;
    // The pointer is lent, not given. The base editor adds this tool as its mouse listener during
    // construction, so the tool has to exist before the editor is made.
    juce::MouseListener* getCurrentToolListener() override { return tool.get(); }
    double getToolInterval() override { return 0.0; }
    bool getCursorFollowMouse() override { return false; }
    // No nested editors are made here, which fits the strip's editor having no inspector table to
    // ask for.
    DralEditor* createEditor(void*, void*, _dral_guiInterface*) override { return nullptr; }
    bool isRangeRulerGridVisible() override { return false; }
    bool isRangeRulerVisible() override;
    bool isRangeRulerShown() override;
    int getRangeRulerSize() override;
    bool isDomainRulerGridVisible() override { return false; }
    DralTypes::time_unit_type getDomainRulerTimeUnit() override { return DralTypes::time_seconds; }
    // Both outputs stay untouched, so a caller must initialise them before asking.
    void getRegionSelectionBounds(double*, double*) override {}
    juce::Colour getRegionSelectionColor() override { return juce::Colours::white; }
    bool getRegionSelectionVisible() override { return false; }
    bool doRegionSelection(juce::Component*) override { return false; }
    void setZoom(double z) override;
    // Stores the extent and nothing more: no redraw follows from this call.
    void setRangeMax(double r) override { window.extentMax = r; }
    double getVisibleMin() override;
    double getVisibleMax() override;

    // ---- EditorDomainRulerOwner (the rest are shared with the above)
    void addEditorContainerListener(EditorContainerListener*) override {}
    bool isDomainRulerOnTop() override { return false; }

    // ---- EditorToolListener
    void moveCursor(double) override {}
    void moveCursor(double, double) override {}
    void setCursorSelected(bool) override {}
    // Minus one here and for the value below stands for no cursor, in line with the empty cursor
    // setters.
    double getCursorTime() override { return -1.0; }
    double getCursorValue() override { return -1.0; }
    bool isMouseOnCursor(int, int, juce::Component*) override { return false; }
    void setCursorVisible(int) override {}
    void startRegionSelection(double, bool) override {}
    void setRegionSelection(double, double) override {}
    void endSelectionRegion() override {}
    void deselectRegion() override {}
    void setZooming(bool zooming, bool notify) override;
    void scrollBarMoved(double start) override;
    // The factor passed in is not used; the call serves as a signal to redraw.
    void ZoomChanged(double) override { redraw(); }
    void incrementXZoom(int steps) override;
    void incrementXZoomFixedPoint(int steps, int pixel) override;
    void setDefaultZoom(bool fitContent) override;

    // ---- DralEditorSelectionListener
    void selectionByIndexChanged(int count, juce::Array<int> indexes) override;
    // Event handles are ignored because the current buffer is kept as an index.
    void selectionByEventChanged(int, juce::Array<void*>) override {}

    // Re-reads the length, the count and the current index.
    void updateIndexChooserMarkersContainer();

    // The container keeps ownership, so the pointer is valid only as long as the container holds
    // this editor.
    IndexChooserMarkersEditor* getEditor() const { return editor.get(); }
    EditorDomainRuler* getDomainRuler() const { return ruler.get(); }
    int getRulerPosition() const { return rulerPosition; }
    static constexpr double minimumZoom = DomainWindow::zoomFloor;

private:
    void redraw();
    double inverse(double pixel);
    void selectCurrent();

    // Declared before the editor because members are destroyed in reverse order: the tool then
    // outlives the editor that has it as mouse listener.
    std::unique_ptr<EditorTool> tool;
    std::unique_ptr<IndexChooserMarkersEditor> editor;
    std::unique_ptr<EditorDomainRuler> ruler;
    DralContainer* parent;
    // A count of zero means that index 0 names no buffer, so check the count before using the
    // index.
    int markerCount = 0;
    int currentIndex = 0;
    void* dataObject;
    void* dataHandle;
    // This record type has fewer slots than the full markers record, so do not hand it to code
    // that reads the later ones.
    _dralGuiInterfaceBufferChooserMarkers* record;
    IndexChooserListener* listener;
    int rulerPosition = 0;
};

// A new buffer-chooser markers container; the caller owns it.
IndexChooserMarkersContainer* createIndexChooserMarkersContainer(
    void* dataObject, void* dataHandle, _dralGuiInterfaceBufferChooserMarkers* record,
    DralContainer* parent, DralEditorListener* editorListener, IndexChooserListener* listener);
