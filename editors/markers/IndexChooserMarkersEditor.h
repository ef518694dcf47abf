#pragma once

#include "editors/markers/MarkersEditor.h"

// The markers editor as a strip of buffers laid end to end: a press picks a buffer, a drag
// shows where it would land and the release moves it there through the record's move.
class IndexChooserMarkersEditor : public MarkersEditor
{
public:
    IndexChooserMarkersEditor(void* dataObject, void* dataHandle,
                              _dralGuiInterfaceBufferChooserMarkers* record,
                              DralContainer* container, DralEditorListener* listener);

    // Its record ends before the inspector slot: there is none to read.
    MarkersInspector* getMarkersInspector() override { return nullptr; }
    void addToLocation(int, int, bool) override {}
    void startDragging(int x, int y, int dx, int dy, bool shift, bool alt) override;
    void setSelectionRect(int, int, int, int) override {}
    juce::String getDraggingCoordinatesString() override { return {}; }
    juce::String getMovingCoordinatesString() override { return {}; }
    void markersDrawSolidSelection(juce::Graphics& g) override;
    void updateSelectionRect() override {}

    juce::Colour getDropMarkColour() const { return dropMarkColour; }
    // Redraws the chain from its outermost editor, as the strip's container asks.
    void redrawChain() { refreshWalk(); }

private:
    juce::Colour dropMarkColour;
};

// A new buffer-chooser markers editor; the caller owns it.
IndexChooserMarkersEditor*
createIndexChooserMarkersEditor(void* dataObject, void* dataHandle,
                                _dralGuiInterfaceBufferChooserMarkers* record,
                                DralContainer* container, DralEditorListener* listener);
