#pragma once

#include "editors/framework/core/DralGuiInterface.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The owner of an index chooser: supplies its cells and hears of clicks.
class IndexChooserListener
{
public:
    virtual ~IndexChooserListener() = default;
    virtual void indexClicked(int index) = 0;
    virtual void indexCommandClicked(int index) = 0;
    virtual void indexAltClicked(int index) = 0;
    virtual int getNumIndexes() = 0;
    // Shown instead of the cells when the chooser's shape is not 0.
    virtual juce::Component* getTrackShapeView() = 0;
    // Empty: the cell shows its index + 1.
    virtual juce::String getTextByIndex(int index) = 0;
    virtual int getCurrentIndex() = 0;
    virtual bool isVertical() = 0;
    // Side of the markers chooser's domain ruler: 0 top, 1 bottom, 2 left, 3 right.
    virtual int getRulerPosition() = 0;
    // Data of the buffers tables that the chooser's two buttons open. A listener that leaves
    // the record null offers no table.
    virtual void getBuffersSummaryInterface(void** object, void** data,
                                            _dralGuiInterfaceBuffersSummary** record)
    {
        juce::ignoreUnused(object, data, record);
    }
    virtual void getBuffersInfoInterface(void** object, void** data,
                                         _dralGuiInterfaceBuffersInfo** record)
    {
        juce::ignoreUnused(object, data, record);
    }
    // An inactive cell's text is struck through.
    virtual bool isIndexActive(int index)
    {
        juce::ignoreUnused(index);
        return true;
    }
};
