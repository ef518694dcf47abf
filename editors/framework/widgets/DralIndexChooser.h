#pragma once

#include "editors/framework/core/DralInterfaces.h"
#include "editors/framework/core/DralTypes.h"
#include "editors/framework/widgets/IndexChooserListener.h"

class EditorContainer;

// The buffer chooser strip of an editor container, as the container sees it. The table
// family supplies the real one through the chooser factory (EditorFactoryTable); without one
// registered a container has no chooser.
class DralIndexChooser : public DralComponent, public EditorContainerListener
{
public:
    using juce::Component::setSize;

    ~DralIndexChooser() override = default;
    virtual void setListener(IndexChooserListener* listener) = 0;
    virtual void setBuffersSummaryVisible(bool visible) = 0;
    virtual void setBuffersInfoVisible(bool visible) = 0;
    virtual void setRange(int first, int count) = 0;
    virtual void refresh() = 0;
    virtual void setIndexChooserBackgroundColor(juce::Colour colour) = 0;
    // Strip thickness in pixels.
    virtual void setSize(int size) = 0;
    virtual void setPosition(DralTypes::position_type position) = 0;
    virtual void setShape(DralTypes::indexchooser_shape shape) = 0;
    virtual void setIndexChooserForegroundColor(juce::Colour colour) = 0;
    virtual juce::Colour getIndexChooserBackgroundColor() const = 0;
    virtual juce::Colour getIndexChooserForegroundColor() const = 0;
};

using DralIndexChooserFactory = DralIndexChooser* (*)(EditorContainer* container,
                                                      IndexChooserListener* listener);
