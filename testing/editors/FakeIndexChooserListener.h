/*
 * Stands in for the owner of an index chooser: queries are answered from public fields that a test
 * sets directly, and clicks only append a line to the log. A click does not change the current
 * index, so a test that wants the selection to follow must set it itself.
 */
#pragma once

#include "editors/framework/widgets/IndexChooserListener.h"

// An index chooser's owner with settable content; clicks are logged ("clicked 2",
// "command 2", "alt 2"). The buffers tables are offered only when their records are set.
struct FakeIndexChooserListener : IndexChooserListener
{
    int numIndexes = 0;
    int current = 0;
    bool vertical = false;
    juce::StringArray texts; // missing or empty: the chooser shows the number
    juce::Array<int> inactive;
    juce::Component* trackShapeView = nullptr;
    void* tableObject = nullptr;
    _dralGuiInterfaceBuffersSummary* summaryRecord = nullptr;
    _dralGuiInterfaceBuffersInfo* infoRecord = nullptr;
    juce::StringArray log;

    void indexClicked(int index) override { log.add("clicked " + juce::String(index)); }
    void indexCommandClicked(int index) override { log.add("command " + juce::String(index)); }
    void indexAltClicked(int index) override { log.add("alt " + juce::String(index)); }
    int getNumIndexes() override { return numIndexes; }
    juce::Component* getTrackShapeView() override { return trackShapeView; }
    // StringArray answers an empty string for an index beyond its end, so a short list needs no
    // padding.
    juce::String getTextByIndex(int index) override { return texts[index]; }
    int getCurrentIndex() override { return current; }
    bool isVertical() override { return vertical; }
    int getRulerPosition() override { return 0; }
    // The object is passed on even when the record is null, so the record is what tells whether a
    // table is offered.
    void getBuffersSummaryInterface(void** object, void** data,
                                    _dralGuiInterfaceBuffersSummary** record) override
    {
        *object = tableObject;
        *data = nullptr;
        *record = summaryRecord;
    }
    void getBuffersInfoInterface(void** object, void** data,
                                 _dralGuiInterfaceBuffersInfo** record) override
    {
        *object = tableObject;
        *data = nullptr;
        *record = infoRecord;
    }
    // Indexes are active unless listed, so an empty list leaves them all active.
    bool isIndexActive(int index) override { return !inactive.contains(index); }
};
