/*
 * Draws and lays out a one-row toolbar with two click-through word choosers and a toggle at the
 * right end. A press on a chooser steps to its next item, wraps at the end and then tells the
 * registered listeners, among them the toolbar itself beside the host's. Fonts follow the height
 * of a control up to 15 pixels, so a control needs its height before its width can be fitted, and
 * the layout works in that order. The toolbar's background decides the text colour of all three
 * controls. Two small subclasses supply the names and items.
 */
#include "box/panel_toolbar.h"

#include "editors/framework/core/DralUtilities.h"

#include <algorithm>
#include <cmath>

namespace
{
// Height of an equilateral triangle with side 1, about 0.866. It turns the arrow's vertical side
// into its width, both when measuring and when painting.
const float Sqrt3Half = std::sqrt(3.0f) / 2.0f;

// Laid over the toolbar's background: its ground.
juce::Colour groundVeil() { return juce::Colours::lightgrey.withAlpha(0.3f); }
} // namespace

// ---- FilteringChooser

FilteringChooser::FilteringChooser(juce::StringArray initialItems)
{
    setItems(std::move(initialItems));
}

// Measuring and painting both take their font from here, so a fitted width matches the drawn text.
// A height of 22 gives a 15 pixel font, a height of 10 gives a 10 pixel one.
juce::Font FilteringChooser::chooserFont() const
{
    return juce::Font(static_cast<float>(std::min(getHeight(), 15)), juce::Font::plain);
}

int FilteringChooser::textWidth(const juce::String& text) const
{
    return chooserFont().getStringWidth(text);
}

void FilteringChooser::setItems(juce::StringArray newItems)
{
    items = std::move(newItems);
    itemCount = items.size();
    // Zero marks the cached width as unmeasured. Without this reset getMaxItemLength would return
    // the widest item of the previous list.
    maxItemWidth = 0;
    maxItemWidth = getMaxItemLength();
    changeWidthToFitText();
    repaint();
}

void FilteringChooser::setTextColor(juce::Colour c)
{
    if (c == textColour)
        return;
    textColour = c;
    repaint();
}

// Moves the index and nothing more: it neither repaints nor tells listeners. mouseDown does both
// itself after calling it.
void FilteringChooser::setCurrentItem(int index)
{
    // An empty list has no valid index, and the remainder below would divide by zero.
    if (itemCount <= 0)
        return;
    // The remainder of a negative number is negative in C++, hence the added count and second
    // remainder. With 4 items, -1 becomes -1, then 3, and stays 3; 4 becomes 0.
    current = ((index % itemCount) + itemCount) % itemCount;
}

void FilteringChooser::setCurrentItemByName(const juce::String& name)
{
    // The lookup is case-sensitive and yields -1 for an unknown name, in which case the current
    // item stays.
    const int i = items.indexOf(name);
    if (i >= 0)
        setCurrentItem(i);
}

int FilteringChooser::getMaxItemLength()
{
    // A width of 0 or 1, as measured on a component that has no height yet, counts as not measured
    // and is taken again. A larger value is kept until setItems clears it.
    if (maxItemWidth <= 1)
    {
        int widest = 0;
        for (const juce::String& item : items)
            widest = std::max(widest, textWidth(item));
        maxItemWidth = widest;
    }
    return maxItemWidth;
}

// At height 22 the arrow share is 18 * 0.866, cut to 15, plus 6, so 21 pixels beside the text.
// paint then draws an arrow 13 wide and its text begins at x = 4. The constants here and in paint
// belong together.
void FilteringChooser::changeWidthToFitText()
{
    const int h = getHeight();
    const int arrow = static_cast<int>(static_cast<float>(h - 4) * Sqrt3Half) + 6;
    const int text = fitToWidest ? getMaxItemLength() : textWidth(getCurrentItemText());
    setSize(arrow + text, h);
}

void FilteringChooser::addChooserListener(FilteringChooserListener* l)
{
    // Null is dropped here, which lets ChooserToolbar pass on an optional listener unchecked. As
    // the listeners form a set, adding one twice still gets it a single call.
    if (l != nullptr)
        listeners.insert(l);
}

std::vector<FilteringChooserListener*> FilteringChooser::getChooserListeners() const
{
    return {listeners.begin(), listeners.end()};
}

void FilteringChooser::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    g.setColour(textColour);
    const int t = static_cast<int>(static_cast<float>(h - 6) * Sqrt3Half);
    const float a = static_cast<float>(w - t - 2);
    juce::Path triangle;
    // The upright side runs from y = 5 to h - 1 and the tip points right at its middle. For h = 22
    // that is a side of 16, a tip at y = 13 and a width of 13, close to equilateral.
    triangle.addTriangle(a, 5.0f, static_cast<float>(w - 2), static_cast<float>(h / 2 + 2), a,
                         static_cast<float>(h - 1));
    g.fillPath(triangle);

    const juce::String text = getCurrentItemText();
    g.setFont(chooserFont());
    // The text ends two pixels before the triangle.
    const int x = static_cast<int>(a) - 2 - textWidth(text);
    g.drawFittedText(text, x, 1, w - 4, h - 1, juce::Justification::left, 1);
    if (pressed)
    {
        g.setColour(juce::Colours::white.withAlpha(0.2f));
        g.fillRect(x - 2, 1, w - 2, h - 1);
    }
}

void FilteringChooser::mouseDown(const juce::MouseEvent&)
{
    pressed = true;
    if (itemCount > 0)
    {
        // The index moves before anyone is told, so a listener that queries the chooser already
        // finds the new item. From the last of 3 items, 2 + 1 wraps to 0.
        setCurrentItem(current + 1);
        const juce::String text = getCurrentItemText();
        // A listener may lay the toolbar out again; the set stays as it is.
        const std::vector<FilteringChooserListener*> told = getChooserListeners();
        for (auto it = told.rbegin(); it != told.rend(); ++it)
            (*it)->itemChanged(this, text, current);
    }
    repaint();
}

void FilteringChooser::mouseUp(const juce::MouseEvent&)
{
    pressed = false;
    repaint();
}

// ---- FilteringToggleButton

FilteringToggleButton::FilteringToggleButton(const juce::String& label, bool sphereStyle)
    : juce::ToggleButton(label), sphere(sphereStyle)
{
}

void FilteringToggleButton::setTextColor(juce::Colour c)
{
    if (c == textColour)
        return;
    textColour = c;
    repaint();
}

void FilteringToggleButton::paintButton(juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    const int w = getWidth();
    const int h = getHeight();
    // At height 22 the font is 15, the box 16.5 and its top 2.75, which centres it vertically. The
    // label then starts at x = 21.
    const float s = static_cast<float>(std::min(h, 15));
    const float b = 1.1f * s;
    drawTickBox(g, 4.0f, (static_cast<float>(h) - b) / 2.0f, b, b, getToggleState(), isEnabled(),
                isMouseOver, isButtonDown);
    const int B = static_cast<int>(b);
    g.setColour(isEnabled() ? textColour : textColour.withMultipliedAlpha(0.5f));
    g.setFont(juce::Font(s));
    // Width and height are held to at least 1, so a button narrower than its box still passes a
    // usable text area.
    g.drawFittedText(getButtonText(), B + 5, 1, std::max(1, w - B - 7), std::max(1, h - 1),
                     juce::Justification::centredLeft, 1);
}

void FilteringToggleButton::drawTickBox(juce::Graphics& g, float x, float y, float w, float h,
                                        bool ticked, bool enabled, bool mouseOver, bool held)
{
    const float alpha = enabled ? 1.0f : 0.5f;
    // The sphere is a complete alternative look and returns before the square box is drawn. For a
    // box 16.5 wide it is 11.55 across, and the tick is a dark dot inset by 1.8 on each side.
    if (sphere)
    {
        const float d = 0.7f * w;
        const float top = y + 1.0f + (h - d) / 2.0f;
        // The disabled state is tested first, so a disabled button does not react to the mouse
        // hovering over it.
        const float thickness = !enabled ? 0.3f : (mouseOver || held) ? 1.1f : 0.5f;
        drawGlassSphere(g, x, top, d, juce::Colours::white.withMultipliedAlpha(alpha), thickness);
        if (ticked)
        {
            g.setColour((enabled ? juce::Colours::black : juce::Colours::grey).withAlpha(0.7f));
            g.fillEllipse(x + 1.8f, top + 1.8f, d - 3.6f, d - 3.6f);
        }
        return;
    }
    // The square and its cross are laid out on a 9 by 9 grid, then scaled to the box and moved
    // into place. Scaling has to come first, or the offset would be scaled as well.
    const juce::AffineTransform toBox =
        juce::AffineTransform::scale(w / 9.0f, h / 9.0f).translated(x, y);
    juce::Path box;
    box.addRoundedRectangle(0.0f, 2.0f, 6.0f, 6.0f, 1.0f);
    g.setColour(juce::Colours::white.withMultipliedAlpha(alpha));
    g.fillPath(box, toBox);
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.strokePath(box, juce::PathStrokeType(0.5f), toBox);
    if (ticked)
    {
        juce::Path cross;
        cross.startNewSubPath(1.0f, 3.5f);
        cross.lineTo(5.0f, 7.0f);
        cross.startNewSubPath(1.0f, 7.0f);
        cross.lineTo(5.0f, 3.5f);
        g.setColour((enabled ? juce::Colours::black : juce::Colours::grey).withAlpha(0.9f));
        g.strokePath(cross, juce::PathStrokeType(1.3f), toBox);
    }
}

// Builds the ball from layers painted in order: body, highlight, rim shade and outline. Each lies
// over the ones before, so reordering them changes the look.
void FilteringToggleButton::drawGlassSphere(juce::Graphics& g, float x, float y, float d,
                                            const juce::Colour& colour, float thickness)
{
    // A disc no wider than its own outline would have no interior left to shade.
    if (d <= thickness)
        return;
    const juce::Colour white = juce::Colours::white;
    // Both ends share x = 0, which makes the gradient run straight down. The toggle passes white,
    // and white over white stays white, so there the form shows through the shade and outline
    // alone.
    juce::ColourGradient body(white.overlaidWith(colour.withMultipliedAlpha(0.3f)), 0.0f, y,
                              white.overlaidWith(colour.withMultipliedAlpha(0.3f)), 0.0f, y + d,
                              false);
    body.addColour(0.4, white.overlaidWith(colour));
    g.setGradientFill(body);
    g.fillEllipse(x, y, d, d);

    juce::ColourGradient highlight(white, 0.0f, y + d * 0.06f, white.withAlpha(0.0f), 0.0f,
                                   y + d * 0.3f, false);
    g.setGradientFill(highlight);
    g.fillEllipse(x + d * 0.2f, y + d * 0.05f, d * 0.6f, d * 0.4f);

    const float cx = x + d * 0.5f;
    const float cy = y + d * 0.5f;
    // The gradient is radial from the centre to the left rim and stays clear up to 70 percent of
    // the radius. Thickness also sets its strength: for an opaque colour, 0.5 gives a rim alpha of
    // 0.25 and 1.1 gives 0.55. It should not exceed 2, where alpha would pass 1.
    juce::ColourGradient shade(juce::Colours::transparentBlack, cx, cy,
                               juce::Colours::black.withAlpha(0.5f * thickness * colour.getFloatAlpha()),
                               x, cy, true);
    shade.addColour(0.7, juce::Colours::transparentBlack);
    shade.addColour(0.8, juce::Colours::black.withAlpha(0.1f * thickness));
    g.setGradientFill(shade);
    g.fillEllipse(x, y, d, d);

    g.setColour(juce::Colours::black.withAlpha(0.5f * colour.getFloatAlpha()));
    g.drawEllipse(x, y, d, d, thickness);
}

void FilteringToggleButton::changeWidthToFitText()
{
    const int h = getHeight();
    const juce::Font font(static_cast<float>(std::min(h, 15)));
    // At height 22 this adds 30 to the text width. paintButton takes 23 of that for the box and
    // gaps, which leaves the label 7 pixels to spare.
    setSize(font.getStringWidth(getButtonText()) + std::min(h, 24) + 8, h);
}

// ---- FilteringToggleTextButton

void FilteringToggleTextButton::paintButton(juce::Graphics& g, bool, bool)
{
    const int w = getWidth();
    const int h = getHeight();
    // There is no tick box here: the off state shows as half-strength text with a line struck
    // through it.
    const bool on = getToggleState();
    g.setColour(on ? textColour : textColour.withMultipliedAlpha(0.5f));
    g.setFont(juce::Font(static_cast<float>(std::min(h, 15))));
    g.drawFittedText(getButtonText(), 2, 1, w - 4, h - 1, juce::Justification::centredLeft, 1);
    if (!on)
        g.drawLine(2.0f, static_cast<float>(h / 2 + 2), static_cast<float>(w - 4),
                   static_cast<float>(h / 2 + 2));
}

void FilteringToggleTextButton::changeWidthToFitText()
{
    const juce::Font font(static_cast<float>(std::min(getHeight(), 15)));
    // The 4 extra pixels are those that paintButton takes off the width for its margins.
    setSize(font.getStringWidth(getButtonText()) + 4, getHeight());
}

// ---- the toolbars

ChooserToolbar::ChooserToolbar(juce::Button::Listener* buttonListener,
                               FilteringChooserListener* chooserListener, juce::StringArray names,
                               juce::StringArray firstItems, juce::StringArray secondItems)
    : controlNames(std::move(names))
{
    first = std::make_unique<FilteringChooser>(std::move(firstItems));
    second = std::make_unique<FilteringChooser>(std::move(secondItems));
    toggle = std::make_unique<FilteringToggleButton>("filter", true);
    // The casts give the list one element type; the compiler cannot deduce a common one from
    // pointers to different classes.
    for (juce::Component* c : {static_cast<juce::Component*>(first.get()),
                               static_cast<juce::Component*>(second.get()),
                               static_cast<juce::Component*>(toggle.get())})
        addAndMakeVisible(c);
    for (FilteringChooser* c : {first.get(), second.get()})
    {
        c->addChooserListener(chooserListener);
        c->addChooserListener(this);
    }
    // Unlike addChooserListener, this call is guarded here, so a toolbar can be built without a
    // button listener.
    if (buttonListener != nullptr)
        toggle->addListener(buttonListener);
    toggle->addListener(this);
    // No height has been set at this point, so these widths are provisional; resized fits the
    // controls again at their real height.
    first->changeWidthToFitText();
    second->changeWidthToFitText();
    toggle->changeWidthToFitText();
    // The toggle starts switched on. Its listeners are already attached, so the change is made
    // silently to keep them from being called during construction.
    toggle->setToggleState(true, juce::dontSendNotification);
}

ChooserToolbar::~ChooserToolbar()
{
    // Detaches the children without deleting them; the unique_ptr members do that afterwards.
    removeAllChildren();
}

juce::Colour ChooserToolbar::getGroundColour() const
{
    // Blends the same two layers that paint fills one after the other, so the contrast is judged
    // against what is seen. An opaque white background comes out as a grey of about 242. A change
    // to the layers in paint has to be made here too.
    return backgroundColour.overlaidWith(groundVeil());
}

juce::Colour ChooserToolbar::getTextColour() const
{
    // Black while it stands out from the ground by at least 4.5:1, else white, which then
    // does (one of the two always reaches it). A translucent ground is taken for its colour
    // alone: what the host draws under the box is not known here.
    return DralUtilities::contrastRatio(getGroundColour(), juce::Colours::black) >= 4.5
               ? juce::Colours::black
               : juce::Colours::white;
}

// Gives all three controls the colour that suits the new ground, which replaces any colour set
// earlier through setComponentTextColor.
void ChooserToolbar::setBackgroundColor(juce::Colour c)
{
    backgroundColour = c;
    const juce::Colour text = getTextColour();
    first->setTextColor(text);
    second->setTextColor(text);
    toggle->setTextColor(text);
    repaint();
}

void ChooserToolbar::paint(juce::Graphics& g)
{
    g.fillAll(backgroundColour);
    g.fillAll(groundVeil());
    g.setColour(juce::Colours::black.withAlpha(0.3f));
    g.drawLine(0.0f, 0.0f, static_cast<float>(getWidth()), 0.0f);
}

void ChooserToolbar::resized()
{
    // Leaves one pixel above and below the controls, and never goes negative in a toolbar lower
    // than 2 pixels.
    const int h = std::max(0, getHeight() - 2);
    // The controls fit their text at the height they get.
    first->setSize(first->getWidth(), h);
    second->setSize(second->getWidth(), h);
    toggle->setSize(toggle->getWidth(), h);
    first->changeWidthToFitText();
    second->changeWidthToFitText();
    toggle->changeWidthToFitText();
    // The toggle is placed first, against the right side, because its left edge limits the room
    // for the choosers.
    toggle->setBounds(getWidth() - toggle->getWidth() - 2, 1, toggle->getWidth(), h);
    // In a narrow box a word that cannot stand whole before the toggle gives way, its
    // arrow with it; the next one takes its place when it can.
    const int room = toggle->getX() - 2;
    int x = 2;
    for (FilteringChooser* c : {first.get(), second.get()})
    {
        // In a toolbar 200 wide with a toggle of 60, room is 136. A first chooser of 50 fits and
        // moves x to 52; a second of 90 would end at 142 and is hidden. Had the first not fitted,
        // x would still be 2 for the second.
        const bool whole = x + c->getWidth() <= room;
        c->setVisible(whole);
        // The zero width of a hidden chooser is not lasting: the next layout fits its text again
        // before testing the room, so it returns once there is space.
        c->setBounds(x, 1, whole ? c->getWidth() : 0, h);
        if (whole)
            x += c->getWidth();
    }
}

void ChooserToolbar::setComponentTextColor(const juce::String& name, juce::Colour c)
{
    // The names are matched by position: first chooser, second chooser, toggle. An unknown name
    // changes nothing.
    if (name == controlNames[0])
        first->setTextColor(c);
    else if (name == controlNames[1])
        second->setTextColor(c);
    else if (name == controlNames[2])
        toggle->setTextColor(c);
}

// The names follow the order that setComponentTextColor expects. Listeners receive an item's text
// and its index, so renaming or reordering the items changes what they are told.
WaveletToolbar::WaveletToolbar(juce::Button::Listener* buttonListener,
                               FilteringChooserListener* chooserListener)
    : ChooserToolbar(buttonListener, chooserListener, {"mode", "optimisation", "filter"},
                     {"power", "magnitude"}, {"none", "standard", "aggressive"})
{
}

// Differs from the wavelet toolbar in its names and items alone; layout, colours and notification
// come from ChooserToolbar.
SpectrumToolbar::SpectrumToolbar(juce::Button::Listener* buttonListener,
                                 FilteringChooserListener* chooserListener)
    : ChooserToolbar(buttonListener, chooserListener, {"fftmode", "inputwindowingmode", "filter"},
                     {"power", "complex", "magnitude", "logpower"},
                     {"none", "hamm", "hamming", "blackman", "blackmanharris", "sine"})
{
}
