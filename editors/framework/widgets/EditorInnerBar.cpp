/*
 * Paints a bevelled strip with the inner editor's name at the left and a cross at the right, and
 * asks the parent editor to close the inner one when the cross is pressed. The box is not a
 * component: painting and hit test each derive it from the strip's width and height, so both must
 * change together.
 */
#include "editors/framework/widgets/EditorInnerBar.h"

EditorInnerBar::EditorInnerBar(DralEditor* parent, DralEditor* inner)
    : parentEditor(parent), innerEditor(inner)
{
}

EditorInnerBar::~EditorInnerBar() = default;

EditorInnerBar* createEditorInnerBar(DralEditor* parent, DralEditor* inner)
{
    // The caller receives a plain pointer and with it the ownership.
    return new EditorInnerBar(parent, inner);
}

void EditorInnerBar::mouseDown(const juce::MouseEvent& e)
{
    const int w = getWidth();
    const int h = getHeight();
    const int x = e.x;
    const int y = e.y;
    // The box is a square at the right end, sized by the height: at 100 by 16 it takes x from 88
    // to 96 and y from 4 to 12. Closing is the last step, so no member is read after it.
    if (w - (h - 4) <= x && x <= w - 4 && 3 < y && y <= h - 4 && parentEditor != nullptr)
        parentEditor->closeInnerEditor();
}

void EditorInnerBar::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const float fw = static_cast<float>(w);
    const float fh = static_cast<float>(h);
    g.fillAll(juce::Colours::lightgrey);
    g.setColour(juce::Colours::darkgrey);
    g.drawRect(1, 1, w - 2, h - 2, 1);
    g.setColour(juce::Colours::lightgrey.brighter(0.3f));
    g.drawVerticalLine(2, 2.0f, fh - 2.0f);
    g.drawHorizontalLine(2, 2.0f, fw - 2.0f);
    g.setColour(juce::Colours::lightgrey.darker(0.3f));
    g.drawHorizontalLine(h - 3, 2.0f, fw - 2.0f);
    g.drawVerticalLine(w - 3, 2.0f, fh - 2.0f);
    g.setColour(juce::Colours::darkgrey);
    g.drawLine(fw - fh + 4.0f, 4.0f, fw - 5.0f, fh - 5.0f, 2.0f);
    g.drawLine(fw - fh + 4.0f, fh - 5.0f, fw - 5.0f, 4.0f, 2.0f);
    if (innerEditor != nullptr)
    {
        g.setColour(juce::Colours::black);
        g.setFont(font);
        g.drawSingleLineText(innerEditor->getInterfaceName(), 3, h - 5, juce::Justification::left);
    }
}
