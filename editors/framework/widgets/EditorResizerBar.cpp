/*
 * Turns mouse input on a split bar into calls to its listener and paints the bar. A press asks the
 * listener for the bar's position, each drag sends that position plus the distance moved, and the
 * release ends the resizing. The bar never moves itself or the two components. The listener is
 * called without a null check, so it must be set and outlive the bar's mouse events.
 */
#include "editors/framework/widgets/EditorResizerBar.h"

EditorResizerBar::EditorResizerBar(EditorResizerListener* l, juce::Component* a, juce::Component* b,
                                   bool isVertical)
    : listener(l), first(a), second(b), vertical(isVertical)
{
    setRepaintsOnMouseActivity(true);
    setOrientation(isVertical);
}

EditorResizerBar::~EditorResizerBar() = default;

void EditorResizerBar::setColor(bool onlyWhenActive, juce::Colour c)
{
    if (onlyWhenActive == fillOnlyWhenActive && c == colour)
        return;
    fillOnlyWhenActive = onlyWhenActive;
    colour = c;
    repaint();
}

void EditorResizerBar::setActive(bool on)
{
    // Routed events reach the handlers without JUCE's own repaint on mouse activity.
    if (on == active)
        return;
    active = on;
    repaint();
}

// Needs no repaint, since paint() draws the same for both orientations.
void EditorResizerBar::setOrientation(bool isVertical)
{
    vertical = isVertical;
    setMouseCursor(vertical ? juce::MouseCursor::LeftRightResizeCursor
                            : juce::MouseCursor::UpDownResizeCursor);
}

void EditorResizerBar::mouseEnter(const juce::MouseEvent&)
{
    setActive(true);
    listener->cursorChanged(vertical ? juce::MouseCursor::LeftRightResizeCursor
                                     : juce::MouseCursor::UpDownResizeCursor);
}

void EditorResizerBar::mouseExit(const juce::MouseEvent&)
{
    setActive(false);
    listener->cursorChanged(juce::MouseCursor::NormalCursor);
}

void EditorResizerBar::mouseDown(const juce::MouseEvent&)
{
    setActive(true);
    // Drags are measured from this fixed value, so rounding or limits in the listener do not add
    // up: a press at 120 dragged by 15 asks for 135, however many events came between.
    pressPosition = listener->getBarCurrentPosition(this);
}

void EditorResizerBar::mouseDrag(const juce::MouseEvent& e)
{
    setActive(true);
    const int d = vertical ? e.getDistanceFromDragStartX() : e.getDistanceFromDragStartY();
    listener->setBarPosition(this, pressPosition + d);
}

void EditorResizerBar::mouseUp(const juce::MouseEvent&)
{
    // The bar stays active after the release, until the pointer leaves it.
    listener->endResizing(this);
}

void EditorResizerBar::mouseDoubleClick(const juce::MouseEvent&)
{
    listener->resizerDoubleClicked(this);
}

void EditorResizerBar::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    // In this mode an idle bar shows only its edge lines. Otherwise it is always filled, slightly
    // more see-through while active.
    if (fillOnlyWhenActive)
    {
        if (active && highlight)
            g.fillAll(juce::Colour(0x190000ffu));
    }
    else
    {
        g.fillAll(colour.withAlpha(active ? 0.8f : 0.95f));
    }
    g.setColour(colour.brighter(0.2f));
    g.drawHorizontalLine(0, 0.0f, static_cast<float>(w));
    g.drawVerticalLine(0, 0.0f, static_cast<float>(h));
    g.setColour(colour.darker(0.2f));
    g.drawVerticalLine(w - 1, 0.0f, static_cast<float>(h));
    g.drawHorizontalLine(h - 1, 0.0f, static_cast<float>(w));
}
