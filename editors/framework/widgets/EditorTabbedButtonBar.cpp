/*
 * Draws and runs a strip of overlapping tabs that can sit on any of four sides. Names, colours and
 * buttons are kept in parallel lists under one index, and resized() is the centre of it: changes
 * to tabs, selection, orientation or scroll position end there, where tab lengths, the visible
 * range, stacking order, arrows and the add button are worked out again. A click on a tab goes
 * either to the owner, as a show, hide or solo request, or to setCurrentTabIndex(), which updates
 * state before telling listeners. Painting goes through one cached picture of the whole bar. Owner
 * calls can delete the clicked button, so handlers copy what they need first or check a
 * SafePointer afterwards.
 */
#include "editors/framework/widgets/EditorTabbedButtonBar.h"

#include "editors/framework/core/DralUtilities.h"
#include "editors/framework/core/LargePicture.h"

#include <cmath>

namespace
{
constexpr int arrowSide = 10;
// The smallest factor resized() shrinks several tabs by before it hides some and shows arrows
// instead.
constexpr double tightFit = 0.9;

bool commandAndAlt(const juce::ModifierKeys& m)
{
    return DralModifiers::isCommandDown(m) && DralModifiers::isAltDown(m);
}

// The bar's picture, always drawn whole: the tabs overlap and their shadow is a gradient,
// whose pixels a part drawn alone rounds apart from a whole paint.
class WholeBarImage : public juce::CachedComponentImage
{
public:
    // The component holds this object through setCachedComponentImage(), which takes ownership, so
    // the reference to the owner lasts as long as the image does.
    explicit WholeBarImage(juce::Component& c) : owner(c) {}

    void paint(juce::Graphics& g) override
    {
        const float s = g.getInternalContext().getPhysicalPixelScaleFactor();
        const juce::Rectangle<int> area = owner.getLocalBounds() * s;
        // The picture is drawn again when it was invalidated, when the display scale changed or
        // when the size differs. An empty bar gets a 1 by 1 picture, which never equals its empty
        // area, so it is redrawn at each paint.
        if (!valid || s != scale || image.getBounds() != area)
        {
            scale = s;
            // Kept while the size is: the bar is drawn again on every change of a tab.
            if (image.getBounds() != area || area.isEmpty())
                image = newPicture(juce::Image::ARGB, juce::jmax(1, area.getWidth()),
                                   juce::jmax(1, area.getHeight()));
            else
                image.clear(image.getBounds());
            juce::Graphics whole(image);
            whole.addTransform(juce::AffineTransform::scale(s));
            // Passing true leaves the component's own alpha out of the picture. It is applied once
            // below, when the picture is drawn, so a change of alpha alone needs no new picture.
            owner.paintEntireComponent(whole, true);
            valid = true;
        }
        g.setColour(juce::Colours::black.withAlpha(owner.getAlpha()));
        // The context already scales by the display factor, so the inverse puts picture pixels on
        // screen pixels one to one. At a factor of 2, a 300 by 30 bar is kept as 600 by 60 and
        // drawn at 0.5.
        g.drawImageTransformed(image, juce::AffineTransform::scale(1.0f / scale), false);
    }
    bool invalidateAll() override
    {
        valid = false;
        // True lets the component carry on with its repaint request; false would stop it here and
        // the screen would keep the old picture.
        return true;
    }
    // The rectangle is ignored on purpose: a change in one tab marks the whole picture as stale.
    bool invalidate(const juce::Rectangle<int>&) override { return invalidateAll(); }
    void releaseResources() override
    {
        image = juce::Image();
        valid = false;
    }

private:
    juce::Component& owner;
    juce::Image image;
    float scale = 1.0f;
    bool valid = false;
};
} // namespace

// ---------------------------------------------------------------- DeleteTabButton

DeleteTabButton::DeleteTabButton(EditorTabBarButton* t) : tab(t)
{
    setName("DeleteTabButton");
}

void DeleteTabButton::mouseEnter(const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void DeleteTabButton::mouseExit(const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

// The cross lies over its tab and takes the mouse moves there, so it must watch the modifier keys
// itself. Once they are no longer both held, it asks the tab to take it away; the tab still owns
// it, so it is not destroyed during its own event.
void DeleteTabButton::mouseMove(const juce::MouseEvent& e)
{
    hovered = true;
    if (!commandAndAlt(e.mods))
        tab->hideDeleteCross();
}

void DeleteTabButton::mouseDown(const juce::MouseEvent&)
{
    // The owner may delete the tab, and this cross with it: touch nothing afterwards.
    TabbedContainerOwner* owner = tab->getBar()->getOwner();
    const int index = tab->getIndex();
    if (owner != nullptr)
        owner->removeTab(index);
}

void DeleteTabButton::paint(juce::Graphics& g)
{
    juce::Colour base = tab->getTabBackgroundColor();
    if (!tab->isForemostTab())
        base = base.withMultipliedAlpha(0.9f);
    if (hovered)
        g.fillAll(base.contrasting(0.3f).withAlpha(0.6f));
    else
        g.fillAll(juce::Colours::white.withAlpha(0.0f));
    const float w = float(getWidth()), h = float(getHeight());
    g.setColour(juce::Colours::black);
    g.drawLine(2.0f, 2.0f, w - 2.0f, h - 2.0f, 1.5f);
    g.drawLine(2.0f, h - 2.0f, w - 2.0f, 2.0f, 1.5f);
}

// ---------------------------------------------------------------- EditorTabBarButton

EditorTabBarButton::EditorTabBarButton(const juce::String& name, EditorTabbedButtonBar* b, int i)
    : juce::Button(name), bar(b), index(i), deleteCross(std::make_unique<DeleteTabButton>(this))
{
    setWantsKeyboardFocus(false);
}

EditorTabBarButton::~EditorTabBarButton() = default;

juce::Colour EditorTabBarButton::getTabBackgroundColor()
{
    return bar->getTabBackgroundColour(index);
}

bool EditorTabBarButton::isForemostTab()
{
    return bar->getCurrentTabIndex() == index;
}

// Text width in a font of 0.6 times the depth, plus one slanted end on each side. At depth 30 the
// font is 18 high and each end takes 30 / 3 + 1 = 11, so a label 50 wide asks for 72.
int EditorTabBarButton::getTabButtonBestWidth(int, const juce::String& label, int depth,
                                              juce::Button&)
{
    const juce::Font font(0.6f * float(depth));
    return DralUtilities::saturateToInt(font.getStringWidthFloat(label.trim())) +
           2 * bar->getTabButtonOverlap(depth);
}

// Keeps the wish of getTabButtonBestWidth() between 2 and 7 times the depth, so at depth 30 a tab
// asks for 60 to 210 whatever its label. resized() may still scale this afterwards.
int EditorTabBarButton::getBestTabLength(int depth)
{
    return juce::jlimit(2 * depth, 7 * depth,
                        getTabButtonBestWidth(index, getButtonText(), depth, *this));
}

// The part of the button the tab is drawn in: a margin on three sides, none on the side that meets
// the content. A 100 by 30 button on top has its face at (4, 4), 92 wide and 26 high, reaching the
// bottom edge. hitTest() and paintButton() must both use it, or clicks would not match the
// picture.
juce::Rectangle<int> EditorTabBarButton::faceArea() const
{
    const int space = bar->getTabButtonSpaceAroundImage();
    juce::Rectangle<int> r = getLocalBounds().reduced(space);
    switch (bar->getOrientation())
    {
    case EditorTabbedButtonBar::TabsAtTop:
        r.setBottom(getHeight());
        break;
    case EditorTabbedButtonBar::TabsAtBottom:
        r.setTop(0);
        break;
    case EditorTabbedButtonBar::TabsAtLeft:
        r.setRight(getWidth());
        break;
    case EditorTabbedButtonBar::TabsAtRight:
        r.setLeft(0);
        break;
    }
    return r;
}

// The button's rectangle overlaps its neighbours, so only the visible tab may claim the mouse. The
// middle, beyond overlapPixels from either end, is accepted by a cheap test; near the slanted ends
// the real outline decides, and a miss lets the click fall to the tab beneath.
bool EditorTabBarButton::hitTest(int x, int y)
{
    const juce::Rectangle<int> face = faceArea();
    const bool horizontal = bar->isHorizontal();
    const int along = horizontal ? x : y;
    const int across = horizontal ? y : x;
    const int lengthAlong = horizontal ? getWidth() : getHeight();
    const int depthAcross = horizontal ? getHeight() : getWidth();
    if (face.contains(x, y) && along > overlapPixels && along < lengthAlong - overlapPixels &&
        across >= 0 && across < depthAcross)
        return true;

    juce::Path shape;
    bar->createTabButtonShape(shape, face.getWidth(), face.getHeight(), index, getButtonText(),
                              *this, bar->getOrientation(), false, false, false);
    // createTabButtonShape() builds its outline from (0, 0), so it is moved to the face before
    // being compared with button coordinates.
    shape.applyTransform(
        juce::AffineTransform::translation(float(face.getX()), float(face.getY())));
    return shape.contains(float(x), float(y));
}

void EditorTabBarButton::resized()
{
    const int w = getWidth(), h = getHeight();
    TabbedContainerOwner* owner = bar->getOwner();
    const bool ownerVertical = owner != nullptr && owner->isVertical();
    const auto o = bar->getOrientation();
    if (ownerVertical && o == EditorTabbedButtonBar::TabsAtRight)
        deleteCross->setBounds(w / 8 - 1, h / 2 - w / 4 - 1, w / 2 + 2, w / 2 + 2);
    else if (!ownerVertical && o != EditorTabbedButtonBar::TabsAtTop)
        deleteCross->setBounds(w / 8 + w / 4 - 1, h / 2 - w / 4 - 1, w / 2 + 2, w / 2 + 2);
    else
        deleteCross->setBounds(w / 2 - h / 4 - 1, h / 8 + h / 4 - 1, h / 2 + 2, h / 2 + 2);
}

void EditorTabBarButton::showDeleteCross()
{
    deleteCrossVisible = true;
    addAndMakeVisible(deleteCross.get());
    resized();
}

// Only detaches the cross; the unique_ptr keeps it for the next showDeleteCross(). It must not be
// destroyed here, since the cross calls this from its own mouseMove().
void EditorTabBarButton::hideDeleteCross()
{
    deleteCrossVisible = false;
    deleteCross->setVisible(false);
    removeChildComponent(deleteCross.get());
    resized();
}

void EditorTabBarButton::mouseEnter(const juce::MouseEvent& e)
{
    juce::Button::mouseEnter(e);
    if (commandAndAlt(e.mods))
        showDeleteCross();
}

// Keys pressed or released while the pointer rests take effect at the next move.
// deleteCrossVisible keeps each move from adding or removing the child again.
void EditorTabBarButton::mouseMove(const juce::MouseEvent& e)
{
    juce::Button::mouseMove(e);
    if (commandAndAlt(e.mods))
    {
        if (!deleteCrossVisible)
            showDeleteCross();
    }
    else if (deleteCrossVisible)
    {
        hideDeleteCross();
    }
}

void EditorTabBarButton::mouseExit(const juce::MouseEvent& e)
{
    juce::Button::mouseExit(e);
    if (deleteCrossVisible)
        hideDeleteCross();
}

// The menu test comes first and the command test precedes alt, so a click matching several takes
// the earliest branch. Owner and index are copied beforehand and nothing of this button is read
// after a call to the owner, which may rebuild the tabs.
void EditorTabBarButton::clicked(const juce::ModifierKeys& mods)
{
    TabbedContainerOwner* owner = bar->getOwner();
    const int i = index;
    if (DralModifiers::isCtrlOrRightButton(mods))
    {
        bar->popupMenuClickOnTab(i, getButtonText());
    }
    else if (DralModifiers::isCommandDown(mods))
    {
        if (owner == nullptr)
            return;
        const int visible = owner->isViewVisible(i) ? 0 : 1;
        owner->setViewVisible(i, visible);
        // The owner is told the new state after it was applied: "visible" with 1 or 0 here,
        // "visible" with "solo" in the alt branch.
        EditorAtom atoms[2] = {EditorAtom::fromText("visible"), EditorAtom::fromInteger(visible)};
        owner->outputViewAtoms(i, 2, atoms);
    }
    else if (DralModifiers::isAltDown(mods))
    {
        if (owner == nullptr)
            return;
        owner->setSoloView(i);
        EditorAtom atoms[2] = {EditorAtom::fromText("visible"), EditorAtom::fromText("solo")};
        owner->outputViewAtoms(i, 2, atoms);
    }
    else
    {
        bar->setCurrentTabIndex(i, true);
    }
}

void EditorTabBarButton::paintButton(juce::Graphics& g, bool over, bool down)
{
    const juce::Rectangle<int> face = faceArea();
    // drawTabButton() draws from (0, 0), so the origin moves to the face, just as hitTest() moves
    // its outline.
    g.setOrigin(face.getPosition());
    bar->drawTabButton(g, face.getWidth(), face.getHeight(), getTabBackgroundColor(), index,
                       getButtonText(), *this, bar->getOrientation(), over, down, getToggleState());
}

// ---------------------------------------------------------------- TabBarArrowButton

void ScrollButtonTimer::timerCallback()
{
    arrow->scrollButtonTimerCallback();
}

TabBarArrowButton::TabBarArrowButton(DralEditorListener* l, bool incr, const juce::String& name,
                                     float direction, juce::Colour arrowColour)
    : juce::ArrowButton(name, direction, arrowColour), listener(l), increment(incr)
{
}

TabBarArrowButton::~TabBarArrowButton() = default;

void TabBarArrowButton::clicked()
{
    juce::Component::SafePointer<TabBarArrowButton> self(this);
    if (listener != nullptr)
        listener->doAction("refresh");
    // The host's refresh may have rebuilt the tabs and deleted this arrow.
    if (self == nullptr)
        return;
    // A click starts the repeat timer with a first wait of 500 ms, unless it is already running.
    // When the click came from the timer itself, scrollButtonTimerCallback() sets its shorter
    // interval right after this.
    repeatInterval = 150;
    if (repeatTimer == nullptr)
        repeatTimer = std::make_unique<ScrollButtonTimer>(this);
    if (!repeatTimer->isTimerRunning())
        repeatTimer->startTimer(500);
}

void TabBarArrowButton::buttonStateChanged()
{
    mousePressed = isDown();
}

// A click made by the program. A mouse click reaches the bar through JUCE's listener list, but
// this path does not, so clickListener is called by hand. The refresh in clicked() may delete the
// arrow, hence the check before members are used again.
void TabBarArrowButton::performClick()
{
    juce::Component::SafePointer<TabBarArrowButton> self(this);
    clicked(juce::ModifierKeys::currentModifiers);
    if (self != nullptr && clickListener != nullptr)
        clickListener->buttonClicked(this);
}

void TabBarArrowButton::scrollButtonTimerCallback()
{
    juce::Component::SafePointer<TabBarArrowButton> self(this);
    // The timer rests while the click runs, so a slow refresh cannot pile up further ticks, and is
    // started again only if the arrow still exists. Deleting the arrow deletes its timer too, so
    // nothing may be touched after the early return below.
    repeatTimer->stopTimer();
    performClick();
    // The click may have removed the arrows (the tabs fit again).
    if (self == nullptr)
        return;
    if (repeatInterval >= 21)
        repeatInterval -= 10;
    repeatTimer->startTimer(repeatInterval);
}

// Pressing clicks at once, which also starts the repeat timer; releasing stops it.
void TabBarArrowButton::setMousePressed(bool pressed)
{
    mousePressed = pressed;
    if (pressed)
        performClick();
    else if (repeatTimer != nullptr && repeatTimer->isTimerRunning())
        repeatTimer->stopTimer();
}

// ---------------------------------------------------------------- behind-front shadow

TabAreaBehindFrontButtonComponent::TabAreaBehindFrontButtonComponent(EditorTabbedButtonBar* b)
    : bar(b)
{
    // This component covers the whole bar, so it must let clicks through to the tabs below it.
    setInterceptsMouseClicks(false, false);
}

// Shades the fifth of the bar nearest the content, darkest at the edge and clear further in, with
// a thin line along the edge. resized() puts it just behind the front tab, so the shadow falls on
// the other tabs and the front one seems joined to the content.
void TabAreaBehindFrontButtonComponent::paint(juce::Graphics& g)
{
    const float w = float(getWidth()), h = float(getHeight());
    const juce::Colour shadow = juce::Colours::black.withAlpha(bar->isEnabled() ? 0.3f : 0.15f);
    const juce::Colour clear = juce::Colours::transparentBlack;
    juce::Rectangle<float> band;
    juce::Point<float> from, to;
    float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
    switch (bar->getOrientation())
    {
    case EditorTabbedButtonBar::TabsAtTop:
        band = {0.0f, h * 0.8f, w, h * 0.2f};
        from = {0.0f, h};
        to = {0.0f, h * 0.8f};
        x1 = 0.0f, y1 = h - 0.5f, x2 = w, y2 = h - 0.5f;
        break;
    case EditorTabbedButtonBar::TabsAtBottom:
        band = {0.0f, 0.0f, w, h * 0.2f};
        from = {0.0f, 0.0f};
        to = {0.0f, h * 0.2f};
        x1 = 0.0f, y1 = 0.5f, x2 = w, y2 = 0.5f;
        break;
    case EditorTabbedButtonBar::TabsAtLeft:
        band = {w * 0.8f, 0.0f, w * 0.2f, h};
        from = {w, 0.0f};
        to = {w * 0.8f, 0.0f};
        x1 = w - 0.5f, y1 = 0.0f, x2 = w - 0.5f, y2 = h;
        break;
    case EditorTabbedButtonBar::TabsAtRight:
        band = {0.0f, 0.0f, w * 0.2f, h};
        from = {0.0f, 0.0f};
        to = {w * 0.2f, 0.0f};
        x1 = 0.5f, y1 = 0.0f, x2 = 0.5f, y2 = h;
        break;
    }
    g.setGradientFill(juce::ColourGradient(shadow, from, clear, to, false));
    // The band is widened by 2 so that fractional sizes leave no unpainted sliver. On the inner
    // side the gradient has already run out, so the extra strip stays clear.
    g.fillRect(band.expanded(2.0f));
    g.setColour(juce::Colour(0x80000000u));
    g.drawLine(x1, y1, x2, y2, 1.0f);
}

// ---------------------------------------------------------------- EditorTabbedButtonBar

EditorTabbedButtonBar::EditorTabbedButtonBar(TabbedContainerOwner* o, Orientation orient)
    : orientation(orient), owner(o)
{
    setCachedComponentImage(new WholeBarImage(*this));
    // The bar itself takes no clicks but its children do, so empty stretches let the mouse through
    // to what lies behind.
    setInterceptsMouseClicks(false, true);
    behindFront = std::make_unique<TabAreaBehindFrontButtonComponent>(this);
    addAndMakeVisible(behindFront.get());
    setFocusContainerType(juce::Component::FocusContainerType::focusContainer);

    // Asked once, at construction: if the listener cannot append views then, the bar has no add
    // button, and resized() tests for that.
    DralEditorListener* l = owner != nullptr ? owner->getDralListener() : nullptr;
    if (l != nullptr && l->canAppendNewView())
    {
        addTabButton.reset(createAddTabButton());
        addTabButton->addListener(this);
        addTabButton->setAlwaysOnTop(true);
        addTabButton->setTriggeredOnMouseDown(true);
        addAndMakeVisible(addTabButton.get());
    }
}

// Tab buttons hold a plain pointer to the bar, and the arrows have it as a listener, so both go
// while its members still exist.
EditorTabbedButtonBar::~EditorTabbedButtonBar()
{
    deleteArrows();
    tabButtons.clear();
}

// The length of a tab's slanted end, a third of the depth plus one. Shape, label indent and the
// spacing in resized() share it and must agree.
int EditorTabbedButtonBar::getTabButtonOverlap(int d)
{
    return d / 3 + 1;
}

int EditorTabbedButtonBar::getTabButtonSpaceAroundImage()
{
    return 4;
}

// A trapezium with its wide side towards the content. For a face of 92 by 26 on top, the slant is
// 26 / 3 + 1 = 9, so the upper edge runs from 9 to 83. Four further pixels past the wide side
// carry the closing edge and its rounded corners outside the button, where they are clipped, so no
// outline shows between tab and content.
void EditorTabbedButtonBar::createTabButtonShape(juce::Path& p, int wi, int hi, int,
                                                 const juce::String&, juce::Button&, Orientation o,
                                                 bool, bool, bool)
{
    const float w = float(wi), h = float(hi);
    const bool horizontal = o == TabsAtTop || o == TabsAtBottom;
    const float i = float(getTabButtonOverlap(horizontal ? hi : wi));
    juce::Path shape;
    switch (o)
    {
    case TabsAtTop:
        shape.startNewSubPath(0.0f, h);
        shape.lineTo(i, 0.0f);
        shape.lineTo(w - i, 0.0f);
        shape.lineTo(w, h);
        shape.lineTo(w + 4.0f, h + 4.0f);
        shape.lineTo(-4.0f, h + 4.0f);
        break;
    case TabsAtBottom:
        shape.startNewSubPath(0.0f, 0.0f);
        shape.lineTo(i, h);
        shape.lineTo(w - i, h);
        shape.lineTo(w, 0.0f);
        shape.lineTo(w + 4.0f, -4.0f);
        shape.lineTo(-4.0f, -4.0f);
        break;
    case TabsAtLeft:
        shape.startNewSubPath(w, 0.0f);
        shape.lineTo(0.0f, i);
        shape.lineTo(0.0f, h - i);
        shape.lineTo(w, h);
        shape.lineTo(w + 4.0f, h + 4.0f);
        shape.lineTo(w + 4.0f, -4.0f);
        break;
    case TabsAtRight:
        shape.startNewSubPath(0.0f, 0.0f);
        shape.lineTo(w, i);
        shape.lineTo(w, h - i);
        shape.lineTo(0.0f, h);
        shape.lineTo(-4.0f, h + 4.0f);
        shape.lineTo(-4.0f, -4.0f);
        break;
    }
    shape.closeSubPath();
    p = shape.createPathWithRoundedCorners(3.0f);
}

void EditorTabbedButtonBar::drawTabButton(juce::Graphics& g, int w, int h, juce::Colour colour,
                                          int index, const juce::String& text, juce::Button& button,
                                          Orientation o, bool over, bool down, bool front)
{
    juce::Path shape;
    createTabButtonShape(shape, w, h, index, text, button, o, over, down, front);
    fillTabButtonShape(g, shape, colour, index, text, button, o, over, down, front);
    const bool horizontal = o == TabsAtTop || o == TabsAtBottom;
    // The label is kept off both slanted ends, along whichever axis the bar runs.
    const int indent = getTabButtonOverlap(horizontal ? h : w);
    if (horizontal)
        drawTabButtonText(g, indent, 0, w - 2 * indent, h, colour, index, text, button, o, over,
                          down, front);
    else
        drawTabButtonText(g, 0, indent, w, h - 2 * indent, colour, index, text, button, o, over,
                          down, front);
}

void EditorTabbedButtonBar::fillTabButtonShape(juce::Graphics& g, const juce::Path& p,
                                               juce::Colour colour, int, const juce::String&,
                                               juce::Button& button, Orientation, bool, bool,
                                               bool front)
{
    // The front tab gets its full colour and a thicker outline; the others are a little
    // translucent with a thinner one.
    g.setColour(front ? colour : colour.withMultipliedAlpha(0.9f));
    g.fillPath(p);
    g.setColour(juce::Colours::black.withAlpha(button.isEnabled() ? 0.5f : 0.25f));
    g.strokePath(p, juce::PathStrokeType(front ? 1.0f : 0.5f));
}

void EditorTabbedButtonBar::drawTabButtonText(juce::Graphics& g, int x, int y, int w, int h,
                                              juce::Colour tabColour, int index,
                                              const juce::String& text, juce::Button& button,
                                              Orientation o, bool over, bool down, bool)
{
    const bool horizontal = o == TabsAtTop || o == TabsAtBottom;
    const int lengthAlong = horizontal ? w : h;
    const int depthAcross = horizontal ? h : w;

    juce::Font font(0.6f * float(depthAcross));
    font.setUnderline(button.hasKeyboardFocus(false));

    juce::Colour colour =
        owner != nullptr ? owner->getViewForegroundColor(index) : juce::Colours::black;
    const bool viewVisible = owner == nullptr || owner->isViewVisible(index);
    if (index >= 0)
    {
        if (drawnLabels.size() <= size_t(index))
            drawnLabels.resize(size_t(index) + 1);
        // Records the owner's colour and visibility as received, before dimming or contrast
        // changes, because viewsChanged() compares them with fresh owner values. Storing the
        // adjusted colour would make it repaint for nothing.
        drawnLabels[size_t(index)] = {colour, viewVisible};
    }
    // A hidden view's label moves away from its own shade: bright colours, 0.8 and up, get darker
    // and the rest brighter.
    if (!viewVisible)
        colour = colour.getBrightness() >= 0.8f ? colour.darker(0.6f) : colour.brighter(0.6f);
    float alpha = (over || down) ? 1.0f : 0.8f;
    if (!button.isEnabled())
        alpha = 0.3f;
    colour = colour.withMultipliedAlpha(alpha);
    // The label is read on its tab: a view colour that hardly stands out from the tab as
    // drawn (a faint or translucent one, or the tab's own shade) gives way to black or white,
    // whichever stands out more.
    const juce::Colour ground = tabColour.withAlpha(1.0f);
    auto standsOut = [&](juce::Colour c)
    { return DralUtilities::contrastRatio(ground, ground.overlaidWith(c)); };
    if (button.isEnabled() && standsOut(colour) < 4.5)
    {
        const juce::Colour black = juce::Colours::black.withAlpha(alpha);
        const juce::Colour white = juce::Colours::white.withAlpha(alpha);
        colour = standsOut(black) >= standsOut(white) ? black : white;
    }

    juce::AffineTransform t;
    // Labels on the right read downwards and those on the left upwards. A quarter turn swings the
    // text out of its box, so it is shifted by the width on the right, or by the height on the
    // left, to bring it back in. The text can then be laid out as if horizontal.
    if (o == TabsAtRight)
        t = juce::AffineTransform::rotation(juce::MathConstants<float>::halfPi)
                .translated(float(x + w), float(y));
    else if (o == TabsAtLeft)
        t = juce::AffineTransform::rotation(-juce::MathConstants<float>::halfPi)
                .translated(float(x), float(y + h));
    else
        t = juce::AffineTransform::translation(float(x), float(y));

    {
        juce::Graphics::ScopedSaveState state(g);
        g.addTransform(t);
        g.setColour(colour);
        g.setFont(font);
        // Shallow tabs get one line; from 24 up, one per 12 pixels, so a depth of 30 allows 2.
        const int lines = depthAcross < 24 ? 1 : depthAcross / 12;
        g.drawFittedText(text.trim(), 0, 0, lengthAlong, depthAcross, juce::Justification::centred,
                         lines);
    }

    // A view that is hidden has a one pixel line drawn across its label, outside the saved state
    // above, so in unrotated coordinates.
    if (!viewVisible)
    {
        g.setColour(colour);
        const bool ownerVertical = owner != nullptr && owner->isVertical();
        if (ownerVertical)
            g.fillRect(x + w / 2, y + 1, 1, h - 2);
        else
            g.fillRect(x + 1, y + h / 2, w - 2, 1);
    }
}

void EditorTabbedButtonBar::currentTabChanged(int, const juce::String&) {}

void EditorTabbedButtonBar::popupMenuClickOnTab(int, const juce::String&) {}

// Returns a new button that the caller must own; addTab() puts it in tabButtons.
EditorTabBarButton* EditorTabbedButtonBar::createTabButton(const juce::String& name, int index)
{
    return new EditorTabBarButton(name, this, index);
}

juce::DrawableButton* EditorTabbedButtonBar::createAddTabButton()
{
    auto makeImage = [](juce::Colour plusDisc)
    {
        auto image = std::make_unique<juce::DrawableComposite>();
        auto halo = std::make_unique<juce::DrawablePath>();
        juce::Path haloPath;
        haloPath.addEllipse(-10.0f, -10.0f, 120.0f, 120.0f);
        halo->setPath(haloPath);
        halo->setFill(juce::Colour(0x99ffffffu));
        auto disc = std::make_unique<juce::DrawablePath>();
        juce::Path discPath;
        discPath.addEllipse(0.0f, 0.0f, 100.0f, 100.0f);
        discPath.addRectangle(22.0f, 43.0f, 56.0f, 14.0f);
        discPath.addRectangle(43.0f, 22.0f, 14.0f, 21.0f);
        discPath.addRectangle(43.0f, 57.0f, 14.0f, 21.0f);
        // Even-odd filling turns the plus into a hole in the disc. The plus is made of three
        // rectangles that only touch: if two crossed, the centre would count as filled again.
        discPath.setUsingNonZeroWinding(false);
        disc->setPath(discPath);
        disc->setFill(plusDisc);
        // The composite deletes its children, so ownership passes to it here.
        image->addAndMakeVisible(halo.release());
        image->addAndMakeVisible(disc.release());
        image->resetContentAreaAndBoundingBoxToFitChildren();
        return image;
    };
    auto* button = new juce::DrawableButton("tabs", juce::DrawableButton::ImageFitted);
    const auto normal = makeImage(juce::Colour(0x59000000u));
    const auto over = makeImage(juce::Colour(0xcc000000u));
    // The button keeps copies of both drawings, so the local ones may be destroyed on return.
    button->setImages(normal.get(), over.get());
    return button;
}

TabBarArrowButton* EditorTabbedButtonBar::createTabBarExtrasButton(bool increment, bool horizontal)
{
    DralEditorListener* l = owner != nullptr ? owner->getDralListener() : nullptr;
    if (increment)
        return new TabBarArrowButton(l, true, "incrTabs", horizontal ? 0.0f : 0.25f,
                                     juce::Colours::grey);
    return new TabBarArrowButton(l, false, "decrTabs", horizontal ? 0.5f : 0.75f,
                                 juce::Colours::grey);
}

// An empty name is refused, and an index out of range means the end. Buttons at or after the place
// move up by one before the insertion, so that each button's own index matches its position in the
// three lists. The first tab added becomes the current one.
void EditorTabbedButtonBar::addTab(const juce::String& name, juce::Colour colour, int insertIndex)
{
    if (name.isEmpty())
        return;
    const int count = getNumTabs();
    if (insertIndex < 0 || insertIndex > count)
        insertIndex = count;
    for (auto& b : tabButtons)
        if (b->getIndex() >= insertIndex)
            b->setIndex(b->getIndex() + 1);
    tabNames.insert(insertIndex, name);
    tabColours.insert(insertIndex, colour);
    auto* button = createTabButton(name, insertIndex);
    tabButtons.insert(tabButtons.begin() + insertIndex,
                      std::unique_ptr<EditorTabBarButton>(button));
    addAndMakeVisible(button, insertIndex);
    resized();
    if (currentTab < 0)
        setCurrentTabIndex(0, true);
}

void EditorTabbedButtonBar::removeTab(int index)
{
    if (index < 0 || index >= getNumTabs())
        return;
    const int oldCurrent = currentTab;
    tabNames.remove(index);
    tabColours.remove(index);
    tabButtons.erase(tabButtons.begin() + index);
    for (auto& b : tabButtons)
        if (b->getIndex() > index)
            b->setIndex(b->getIndex() - 1);
    // currentTab may point past the end during this layout; getTabButton() then gives null and no
    // tab is raised. The index is brought into range just after: with three tabs and the last one
    // current, removing it gives min(2, 1) = 1, and removing a lone tab gives -1.
    resized();
    if (oldCurrent >= 0)
        setCurrentTabIndex(juce::jmin(oldCurrent, getNumTabs() - 1), true);
    else
        setCurrentTabIndex(0, true);
}

void EditorTabbedButtonBar::moveTab(int from, int to)
{
    const int count = getNumTabs();
    if (from < 0 || from >= count)
        return;
    if (to < 0 || to >= count)
        to = count - 1;
    tabNames.move(from, to);
    tabColours.move(from, to);
    resized();
}

void EditorTabbedButtonBar::setTabName(int index, const juce::String& name)
{
    if (index < 0 || index >= getNumTabs() || tabNames[index] == name)
        return;
    tabNames.set(index, name);
    if (auto* b = getTabButton(index))
        b->setButtonText(name);
    resized();
}

void EditorTabbedButtonBar::clearTabs()
{
    tabNames.clear();
    tabColours.clear();
    currentTab = -1;
    deleteArrows();
    tabButtons.clear();
    setCurrentTabIndex(-1, true);
}

void EditorTabbedButtonBar::applyToggleStates()
{
    // Sends no notification: the toggle state only mirrors currentTab and must not be taken for a
    // click.
    for (auto& b : tabButtons)
        b->setToggleState(b->getIndex() == currentTab, juce::dontSendNotification);
}

// Does nothing when the index is unchanged; any index out of range means no selection, -1. State
// and layout are settled before anyone is told. The change message arrives later, through the
// message queue, while currentTabChanged() runs at once, even when sendChange is false.
void EditorTabbedButtonBar::setCurrentTabIndex(int index, bool sendChange)
{
    if (index == currentTab)
        return;
    if (index < 0 || index >= getNumTabs())
        index = -1;
    currentTab = index;
    applyToggleStates();
    resized();
    if (sendChange)
        sendChangeMessage();
    currentTabChanged(index, getCurrentTabName());
}

juce::String EditorTabbedButtonBar::getCurrentTabName() const
{
    return currentTab >= 0 && currentTab < getNumTabs() ? tabNames[currentTab] : juce::String();
}

void EditorTabbedButtonBar::refresh()
{
    applyToggleStates();
    resized();
}

EditorTabBarButton* EditorTabbedButtonBar::getTabButton(int index) const
{
    if (index < 0 || index >= int(tabButtons.size()))
        return nullptr;
    return tabButtons[size_t(index)].get();
}

juce::Colour EditorTabbedButtonBar::getTabBackgroundColour(int index) const
{
    if (index < 0 || index >= tabColours.size())
        return juce::Colours::transparentBlack;
    return tabColours[index];
}

void EditorTabbedButtonBar::setTabBackgroundColour(int index, juce::Colour colour)
{
    if (index < 0 || index >= tabColours.size() || tabColours[index] == colour)
        return;
    tabColours.set(index, colour);
    repaint();
    if (auto* b = getTabButton(index))
        b->repaint();
}

// Compares what was last painted with what the owner says now, and repaints only on a difference,
// so it is cheap to call often. Only indexes that have a drawn label and still have a tab are
// looked at.
void EditorTabbedButtonBar::viewsChanged()
{
    if (owner == nullptr)
        return;
    const int n = juce::jmin(getNumTabs(), int(drawnLabels.size()));
    for (int i = 0; i < n; ++i)
    {
        const DrawnLabel& drawn = drawnLabels[size_t(i)];
        if (drawn.colour != owner->getViewForegroundColor(i) ||
            drawn.viewVisible != owner->isViewVisible(i))
        {
            // Whole: the tabs overlap, and a part drawn alone would meet its neighbours'
            // smoothed edges.
            repaint();
            return;
        }
    }
}

void EditorTabbedButtonBar::setOrientation(Orientation o)
{
    if (o == orientation)
        return;
    orientation = o;
    // The children's own bounds may not change, so they would not be told; each is laid out again
    // by hand, as the place of a tab's cross depends on the orientation.
    for (auto* child : getChildren())
        child->resized();
    deleteArrows();
    resized();
}

void EditorTabbedButtonBar::buttonClicked(juce::Button* button)
{
    const int count = getNumTabs();
    // The second test keeps a null button from matching an arrow that does not exist.
    if (button == incrementArrow.get() && incrementArrow != nullptr)
    {
        if (lastVisibleTab < count - 1)
        {
            // Scrolling forward fixes the last visible tab and lets resized() fill backwards from
            // it; scrolling back fixes the first and fills forwards. That way the tab just asked
            // for is the one sure to be shown.
            ++lastVisibleTab;
            fillForward = false;
        }
    }
    else if (button == decrementArrow.get() && decrementArrow != nullptr)
    {
        if (firstVisibleTab > 0)
        {
            --firstVisibleTab;
            fillForward = true;
        }
    }
    else if (button == addTabButton.get() && addTabButton != nullptr)
    {
        if (owner != nullptr)
            owner->appendNewTab();
    }
    resized();
}

void EditorTabbedButtonBar::deleteArrows()
{
    incrementArrow.reset();
    decrementArrow.reset();
}

// Creates only the arrows that are absent, so the one being clicked survives a layout that still
// needs it. Each is registered twice: addListener() serves mouse clicks and setClickListener() the
// repeats made by performClick().
void EditorTabbedButtonBar::ensureArrows()
{
    auto prepare = [this](TabBarArrowButton* arrow)
    {
        arrow->addListener(this);
        arrow->setClickListener(this);
        arrow->setAlwaysOnTop(true);
        arrow->setTriggeredOnMouseDown(true);
        addAndMakeVisible(arrow);
    };
    if (incrementArrow == nullptr)
    {
        incrementArrow.reset(createTabBarExtrasButton(true, isHorizontal()));
        prepare(incrementArrow.get());
    }
    if (decrementArrow == nullptr)
    {
        decrementArrow.reset(createTabBarExtrasButton(false, isHorizontal()));
        prepare(decrementArrow.get());
    }
}

// Needs both arrows to exist. The centre of the increment arrow is also the limit that resized()
// fills tabs up to, so moving it changes how many fit.
void EditorTabbedButtonBar::placeArrows()
{
    const int w = getWidth(), h = getHeight();
    auto centreAt = [](juce::Component& c, int x, int y)
    { c.setBounds(x - arrowSide / 2, y - arrowSide / 2, arrowSide, arrowSide); };
    if (isHorizontal())
    {
        centreAt(*incrementArrow, w - 3, 5);
        centreAt(*decrementArrow, 5, 5);
    }
    else if (orientation == TabsAtRight)
    {
        centreAt(*incrementArrow, w - 3, h - 4);
        centreAt(*decrementArrow, w - 3, 5);
    }
    else
    {
        centreAt(*decrementArrow, 5, 5);
        centreAt(*incrementArrow, 5, h - 4);
    }
}

void EditorTabbedButtonBar::resized()
{
    const int d = depth();
    const int len = length();
    const int count = getNumTabs();
    // How much neighbouring tabs overlap: one slanted end plus the margins of both tabs. At depth
    // 30 this is 11 + 8 = 19, and half of it, 9, becomes each button's overlapPixels for
    // hitTest().
    const int e = getTabButtonOverlap(d) + 2 * getTabButtonSpaceAroundImage();

    std::vector<int> best(size_t(juce::jmax(count, 0)));
    // Each tab adds its length less the overlap, and the last one's overlap is given back by
    // starting at e. Three tabs of 100 at depth 30 need 19 + 3 * 81 = 262.
    double total = e;
    for (int i = 0; i < count; ++i)
    {
        auto* b = tabButtons[size_t(i)].get();
        best[size_t(i)] = b->getBestTabLength(d);
        b->setOverlapPixels(e / 2);
        total += best[size_t(i)] - e;
    }
    double scale = 1.0;
    // A lone tab has nothing to scroll to: it is shortened to the bar, its label fitted.
    if (total > len)
        scale = count == 1 ? double(len) / total : juce::jmax(double(len) / total, tightFit);

    // The tabs fit, perhaps after shrinking. In a bar of 250, those 262 are scaled by 0.95 and no
    // arrows are needed.
    if (total * scale <= len)
    {
        deleteArrows();
        firstVisibleTab = 0;
        lastVisibleTab = count - 1;
    }
    else
    {
        ensureArrows();
        placeArrows();
        const double room = isHorizontal() ? incrementArrow->getBounds().getCentreX()
                                           : incrementArrow->getBounds().getCentreY();
        // Indexes may be stale after tabs were removed.
        firstVisibleTab = juce::jlimit(0, juce::jmax(0, count - 1), firstVisibleTab);
        lastVisibleTab = juce::jlimit(0, juce::jmax(0, count - 1), lastVisibleTab);
        double sum = 0.0;
        int taken = 0;
        // Takes tabs as long as they would fit at the tightest scale. Five tabs of 100 with e = 19
        // in a bar of 300 leave a room of 297: the fourth gives 324 * 0.9 = 291.6 and stays, the
        // fifth gives 364.5 and stops the loop, so tabs 0 to 3 show.
        if (fillForward)
        {
            for (int i = firstVisibleTab; i < count; ++i)
            {
                const double next = sum + best[size_t(i)] - e;
                // The first tab of the fill is always shown, however long it is.
                if (taken > 0 && next * tightFit > room)
                    break;
                sum = next;
                ++taken;
            }
            sum += e;
            lastVisibleTab = firstVisibleTab + taken - 1;
        }
        else
        {
            // One step forward from there makes tab 4 the last. Going back, 90, 162.9 and 235.8
            // fit but 308.7 does not, so tabs 2 to 4 show.
            for (int i = lastVisibleTab; i >= 0; --i)
            {
                if (taken > 0 && tightFit * (sum + best[size_t(i)]) > room)
                    break;
                sum += best[size_t(i)] - e;
                ++taken;
            }
            sum += e;
            firstVisibleTab = lastVisibleTab - taken + 1;
        }
        // The tabs taken are stretched or shrunk to the room, but never below tightFit. Tabs 2 to
        // 4 above sum to 262, and 297 / 262 makes them about 1.13 times their best length.
        scale = sum > 0.0 ? juce::jmax(room / sum, tightFit) : 1.0;
    }

    int p = 0;
    visibleTabCount = 0;
    for (int i = 0; i < count; ++i)
    {
        auto* b = tabButtons[size_t(i)].get();
        if (i < firstVisibleTab || i > lastVisibleTab)
        {
            b->setVisible(false);
            continue;
        }
        // No longer than the bar: a label too long for it is fitted, not cut by the bar's end.
        const int tabLength = juce::jmin(DralUtilities::saturateToInt(best[size_t(i)] * scale), len);
        if (isHorizontal())
            b->setBounds(p, 0, tabLength, getHeight());
        else
            b->setBounds(0, p, getWidth(), tabLength);
        // Sending each tab to the back in turn leaves every earlier tab lying over the next one.
        b->toBack();
        b->setVisible(true);
        p += tabLength - e;
        ++visibleTabCount;
    }

    behindFront->setBounds(getLocalBounds());
    // The order matters: the current tab is raised first, without taking keyboard focus, and the
    // shadow is then slid directly beneath it, above the other tabs. With no current tab the
    // shadow keeps its place.
    if (auto* front = getTabButton(currentTab))
    {
        front->toFront(false);
        behindFront->toBehind(front);
    }

    if (addTabButton != nullptr)
    {
        // The add button follows the last tab, so while the tabs scroll it shows only once the
        // last one is in view.
        const bool fits = incrementArrow == nullptr;
        if (!fits && lastVisibleTab != count - 1)
        {
            addTabButton->setVisible(false);
        }
        else
        {
            // A bar under 15 deep gives the button its full depth; otherwise about two thirds, but
            // at least 15. Depth 30 gives a side of 20, centred at 15 - 10 = 5 across the bar.
            const int u = d < 15 ? d : juce::jmax(2 * (d / 3), 15);
            const int along = p + e / 2;
            const int across = d / 2 - u / 2;
            if (isHorizontal())
                addTabButton->setBounds(along, across, u, u);
            else
                addTabButton->setBounds(across, along, u, u);
            addTabButton->setVisible(true);
        }
    }
}
