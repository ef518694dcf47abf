#pragma once

#include "editors/framework/DralInterfaces.h"

class EditorContainer;

// Value ruler beside the views of a container.
class EditorRangeRuler : public DralComponent, public EditorContainerListener
{
public:
    explicit EditorRangeRuler(EditorContainer* container);
    ~EditorRangeRuler() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void containerChanged() override;

private:
    EditorContainer* container;
};

// The ruler registers itself as a listener of the container.
EditorRangeRuler* createRangeRuler(EditorContainer* container);
