#pragma once

#include "editors/framework/core/DralEditor.h"

// Title strip over an inner editor, with a close box.
class EditorInnerBar : public juce::Component
{
public:
    EditorInnerBar(DralEditor* parent, DralEditor* inner);
    ~EditorInnerBar() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

private:
    DralEditor* parentEditor;
    juce::Font font{10.0f, juce::Font::italic};
    DralEditor* innerEditor;
};

EditorInnerBar* createEditorInnerBar(DralEditor* parent, DralEditor* inner);
