/*
 * Draws a strip of tool and interface icons for an editor, and turns hovering, presses and drags
 * into a tooltip, a change of tool or interface, or a scroll. Icons share one numbering: with
 * tools shown, 0 to 5 are tools and interfaces follow from 6; otherwise interfaces start at 0.
 * getIconBounds places an icon and getImageSelectedIndex finds one from a point, so their margins
 * have to agree. Background and icons are kept in a picture that is redrawn when size, scroll or
 * editor changes, while paint adds the highlights on top.
 */
#include "editors/framework/widgets/EditorToolbar.h"
#include "editors/framework/core/DirectCanvas.h"
#include "editors/framework/core/LargePicture.h"

#include <cstdlib>
#include <cstring>

namespace
{
// The order has to match the values of DralTypes::tool_name, because the same index is cast to
// that type to fetch the image and to set the tool.
const char* const toolNames[6] = {"edit", "draw", "scrollzoom", "cursor", "region", "lock"};
} // namespace

// ---------------------------------------------------------------- EditorTooltip

// It names what lies under the pointer and never takes the pointer itself: a name shown over
// the views does not hide them from the pointer.
EditorTooltip::EditorTooltip()
{
    setInterceptsMouseClicks(false, false);
}

EditorTooltip::~EditorTooltip() = default;

void EditorTooltip::paint(juce::Graphics& g)
{
    g.fillAll(backgroundColour);
    g.setColour(textColour);
    g.setFont(font);
    if (!vertical)
    {
        // As many lines as whole font heights fit, but at least one: a box 16 high with a font
        // height of 14 gives one line, a box 30 high gives two.
        const int fitted = int(float(getHeight()) / font.getHeight());
        g.drawFittedText(text, 3, 1, getWidth() - 6, getHeight() - 2,
                         juce::Justification::centredLeft, fitted >= 2 ? fitted : 1);
        return;
    }
    const int tw = font.getStringWidth(text);
    const int fh = int(font.getHeight() + 2.0f);
    juce::AttributedString s;
    s.append(text, font, textColour);
    juce::TextLayout layout;
    layout.createLayout(s, float(tw + 2));
    juce::Graphics::ScopedSaveState state(g);
    // The quarter turn takes (x, y) to (-y, x), which puts the text to the left of the component,
    // from -fh to 0. Moving it right by fh brings it back in, reading downwards.
    g.addTransform(juce::AffineTransform::rotation(juce::MathConstants<float>::halfPi)
                       .translated(float(fh), 1.0f));
    layout.draw(g, juce::Rectangle<float>(0.0f, 0.0f, float(tw + 2), float(fh)));
}

// ---------------------------------------------------------------- EditorToolbar

EditorToolbar::EditorToolbar(EditorToolbarOwner* owner, bool tools)
    : container(owner), parent(owner->getToolbarParent()), showTools(tools)
{
    setOpaque(false);
    setInterceptsMouseClicks(true, true);
    container->addEditorContainerListener(this);
    tooltip = std::make_unique<EditorTooltip>();
    // A child of the parent and not of the strip, because it is placed beyond the strip's bounds,
    // where a child of the strip would be clipped. It is added hidden.
    if (parent != nullptr)
        parent->addChildComponent(tooltip.get());
    tooltip->setAlwaysOnTop(true);
    updateToEditor(container->getCurrentEditor());
}

EditorToolbar::EditorToolbar(std::unique_ptr<EditorToolbarOwner> owner, bool tools)
    : EditorToolbar(owner.get(), tools)
{
    // The delegated constructor has already stored the raw pointer in container; taking ownership
    // of the same object here keeps that pointer good while the toolbar holds it.
    ownedAdapter = std::move(owner);
}

EditorToolbar::~EditorToolbar()
{
    if (parent != nullptr)
        parent->removeChildComponent(tooltip.get());
    tooltip.reset();
}

juce::String EditorToolbar::getInterfaceName(int k) const
{
    // Slots from interfaceCount on can still hold names of an earlier editor, so the count is
    // tested and not just the array's size.
    return k >= 0 && k < interfaceCount ? juce::String(interfaceNames[k]) : juce::String();
}

juce::String EditorToolbar::getSecondName(int k) const
{
    return k >= 0 && k < interfaceCount ? juce::String(secondNames[k]) : juce::String();
}

bool EditorToolbar::isStripVertical()
{
    // A vertical container swaps the two directions: a strip at the top normally runs across but
    // then runs down, and one at the left or right then runs across.
    const auto p = container->getToolbarPosition();
    const bool acrossSides = p == DralTypes::position_left || p == DralTypes::position_right;
    return container->isVertical() ? !acrossSides : acrossSides;
}

bool EditorToolbar::isRightToLeft()
{
    const auto p = container->getToolbarPosition();
    return container->isVertical() &&
           (p == DralTypes::position_left || p == DralTypes::position_right);
}

int EditorToolbar::thickness()
{
    return isStripVertical() ? getWidth() : getHeight();
}

int EditorToolbar::lengthAlong()
{
    return isStripVertical() ? getHeight() : getWidth();
}

int EditorToolbar::getToolsLength()
{
    const int t = thickness();
    // Adds the unscrolled place of the separator, the six pixels after it and one pitch per
    // interface. At thickness 30 with tools the separator is at 155, so two interfaces need 161
    // plus two pitches.
    return (showTools ? 6 * t - 25 : 3) + pitch() * interfaceCount + 6;
}

int EditorToolbar::scrolledBack(int offset)
{
    // Turns the signed offset into a distance back from the start, and offsetFor reverses it. A
    // distance of 40 is an offset of -40, or of 40 when the icons run from the right end.
    return isRightToLeft() ? offset : -offset;
}

int EditorToolbar::offsetFor(int back)
{
    return isRightToLeft() ? back : -back;
}

// Gives the stop nearest to the distance asked for. Say four icons start at 9, 39, 69 and 99, each
// 24 long, on a strip of length 80: the last ends at 123, so farthest is 46 and the stops are 0,
// 38 and 68. Asking for 50 gives 38, and for 60 or more gives 68. Icon bounds include the present
// scroll, which now takes out again, so the answer does not depend on it.
int EditorToolbar::wholeStop(int back)
{
    // Unscrolled, icon i begins and ends this far from the end the layout starts from.
    const int now = scrolledBack(scrollOffset);
    auto start = [&](int i)
    {
        const juce::Rectangle<int> r = getIconBounds(i);
        if (isRightToLeft())
            return getWidth() - r.getRight() + now;
        return (isStripVertical() ? r.getY() : r.getX()) + now;
    };
    auto end = [&](int i)
    {
        const juce::Rectangle<int> r = getIconBounds(i);
        if (isRightToLeft())
            return getWidth() - r.getX() + now;
        return (isStripVertical() ? r.getBottom() : r.getRight()) + now;
    };
    // The icons stand whole unscrolled, and scrolled back until an icon begins one pixel
    // inside the start, the one before it wholly out. The farthest stop shows the last icon
    // whole, as far from the far end as the first stands from the start unscrolled (3
    // pixels), or farther.
    const int icons = (showTools ? 6 : 0) + interfaceCount;
    const int farthest = icons > 0 ? juce::jmax(end(icons - 1) + 3 - lengthAlong(), 0) : 0;
    int best = 0;
    for (int i = 1; i < icons; ++i)
    {
        const int stop = start(i) - 1;
        // A tie stays with the stop nearer the start, and a negative distance keeps 0.
        if (std::abs(stop - back) < std::abs(best - back))
            best = stop;
        if (stop >= farthest)
            break;
    }
    return best;
}

void EditorToolbar::updateOverflowing()
{
    // scrollAsked keeps the stop of the last drag and is not changed here, so a strip that grows
    // until the icons fit and then shrinks again returns to that scroll.
    overflowing = getToolsLength() > lengthAlong();
    // The scroll stays within what the icons overflow at the strip's length, whatever changed
    // the one or the other, at a stop that shows whole icons: none when they fit.
    scrollOffset = overflowing ? offsetFor(wholeStop(scrolledBack(scrollAsked))) : 0;
}

void EditorToolbar::updateToEditor(DralEditor* editor)
{
    currentEditor = editor;
    // Cleared before the editor is asked, so that no editor, or one without an interface record,
    // leaves an empty list and not the previous one.
    interfaceCount = 0;
    currentObject = nullptr;
    currentInterfaceName = {};
    if (editor != nullptr)
    {
        currentObject = editor->getDataObject();
        _dral_guiInterface* record = editor->getInterface();
        if (record != nullptr)
        {
            currentInterfaceName = juce::String(record->name);
            if (record->get_possible_interfaces != nullptr)
                record->get_possible_interfaces(currentObject, editor->getDataHandle(),
                                                &interfaceCount, interfaceNames, secondNames);
        }
        // The count was filled in by the interface's own function, so it is brought into range
        // before anything indexes the name arrays with it.
        interfaceCount = juce::jlimit(0, maxInterfaces, interfaceCount);
    }
    updateOverflowing();
}

void EditorToolbar::containerChanged()
{
    DralEditor* editor = container->getCurrentEditor();
    // The data object is compared too, since the same editor can come to show other data with
    // other interfaces. The old editor is compared by address and not called, as it may be gone by
    // now.
    if (editor != currentEditor || (editor != nullptr && editor->getDataObject() != currentObject))
    {
        updateToEditor(editor);
        initBackgroundOffscreen();
    }
    // Needed even for an unchanged editor: the highlight of the current tool is drawn by paint and
    // may have moved.
    repaint();
}

void EditorToolbar::resized()
{
    // The scroll is settled before the picture is drawn from it, and the press offset follows so
    // that a drag does not start from the old scroll.
    updateOverflowing();
    scrollOffsetAtPress = scrollOffset;
    initBackgroundOffscreen();
}

void EditorToolbar::setToolbarBackgroundColor(juce::Colour c)
{
    backgroundColour = c;
    initBackgroundOffscreen();
    repaint();
}

juce::String EditorToolbar::getTooltip()
{
    // With tools shown an interface icon answers with its second name, without them with its
    // first. A missing name or an index outside the icons gives an empty string.
    if (showTools)
    {
        if (hoveredIndex >= 0 && hoveredIndex < 6)
            return toolNames[hoveredIndex];
        const int k = hoveredIndex - 6;
        if (k >= 0 && k < interfaceCount && secondNames[k] != nullptr)
            return juce::String(secondNames[k]);
        return {};
    }
    if (hoveredIndex >= 0 && hoveredIndex < interfaceCount && interfaceNames[hoveredIndex])
        return juce::String(interfaceNames[hoveredIndex]);
    return {};
}

int EditorToolbar::getCurrentInterfaceIndex()
{
    const int base = showTools ? 6 : 0;
    for (int k = 0; k < interfaceCount; ++k)
        if (interfaceNames[k] != nullptr && currentInterfaceName == interfaceNames[k])
            return base + k;
    // A current name that is not in the list falls back to the first interface. With an empty list
    // this index has no icon, which the caller has to check.
    return base;
}

juce::Image EditorToolbar::getImageForInterface(const char* name)
{
    const juce::String n(name != nullptr ? name : "");
    struct Kind
    {
        const char* word;
        DralTypes::interface_name kind;
    };
    // Searched in order for a word inside the name, so a longer word must stand before one it
    // contains: with bpf ahead of multibpf, a multibpf name would get the bpf picture. The same
    // holds for multiwave and wave.
    static const Kind contained[] = {
        {"multibpf", DralTypes::multibpf},   {"bpf", DralTypes::bpf},
        {"markers", DralTypes::markers},     {"matrix", DralTypes::matrix},
        {"multiwave", DralTypes::multiwave}, {"score", DralTypes::score},
        {"sonogram", DralTypes::sonogram},   {"pixels", DralTypes::pixels},
        {"traces", DralTypes::traces},       {"wave", DralTypes::wave}};
    // These must equal the whole name. A name that merely contains info goes on to the matrix
    // picture, as a null name does.
    static const Kind exact[] = {{"summary", DralTypes::summary},
                                 {"spline", DralTypes::spline},
                                 {"info", DralTypes::info},
                                 {"scatterplot", DralTypes::scatterplot}};
    for (const auto& k : contained)
        if (n.contains(k.word))
            return container->getInterfaceImage(k.kind);
    for (const auto& k : exact)
        if (n == k.word)
            return container->getInterfaceImage(k.kind);
    return container->getInterfaceImage(DralTypes::matrix);
}

int EditorToolbar::separatorPosition()
{
    const int t = thickness();
    const int p = pitch();
    if (isRightToLeft())
    {
        // The left edge of the first icon, three pixels in from the right end: unscrolled at width
        // 400 and thickness 30 it is 373, and the icon of 24 ends at 397.
        const int a = scrollOffset + getWidth() - t + 3;
        return showTools ? a - 5 * p - 4 : a;
    }
    return showTools ? scrollOffset + 6 * t - 25 : scrollOffset + 3;
}

// The bounds include the scroll and may lie outside the strip; i is not checked. Interfaces are
// placed from the separator, so moving it moves them too. Running from the left at thickness 30,
// unscrolled, the first tool stands at 3 and the first interface at 155 + 6 = 161.
juce::Rectangle<int> EditorToolbar::getIconBounds(int i)
{
    const int t = thickness();
    const int p = pitch();
    const int side = juce::jmax(t - 6, 1);
    const bool tool = showTools && i < 6;
    const int k = showTools ? i - 6 : i;
    int along = 0;
    if (isRightToLeft())
    {
        const int a = scrollOffset + getWidth() - t + 3;
        along = tool ? a - i * p : separatorPosition() - t + 1 - k * p;
    }
    else
    {
        along = tool ? scrollOffset + 3 + i * p : separatorPosition() + 6 + k * p;
    }
    if (isStripVertical())
        return {3, along, side, side};
    return {along, 3, side, side};
}

// First turns the point into a distance from the start of the unscrolled layout; the position
// across the strip is not looked at. With tools and a pitch of 30, a distance of 70 gives tool 2,
// 183 to 191 is the gap at the separator and gives -1, and 192 gives 6 if there is an interface.
int EditorToolbar::getImageSelectedIndex(int x, int y)
{
    int a = 0;
    if (isRightToLeft())
        a = (getWidth() - x) + scrollOffset;
    else if (isStripVertical())
        a = y - scrollOffset;
    else
        a = x - scrollOffset;
    const int p = juce::jmax(pitch(), 1);
    if (showTools)
    {
        if (a < 6 * p + 3)
            return juce::jmax(0, (a - 3) / p);
        // The far edge still counts, where the division comes out one too high: with three
        // interfaces at a pitch of 30, distance 281 divides to 3 and jmin brings it back to 2.
        if (a > 6 * p + 11 && a <= 6 * p + 11 + interfaceCount * p)
            return 6 + juce::jmin((a - 6 * p - 11) / p, interfaceCount - 1);
        return -1;
    }
    if (a > 9 && a <= 9 + interfaceCount * p)
        return juce::jmin((a - 9) / p, interfaceCount - 1);
    return -1;
}

void EditorToolbar::initBackgroundOffscreen()
{
    if (getWidth() < 1 || getHeight() < 1)
        return;
    if (!backgroundImage.isValid() || backgroundImage.getWidth() != getWidth() ||
        backgroundImage.getHeight() != getHeight())
        backgroundImage = newPicture(juce::Image::ARGB, getWidth(), getHeight());
    // A reused image still holds the last drawing, which would show through a translucent
    // background.
    backgroundImage.clear(backgroundImage.getBounds(), juce::Colours::white.withAlpha(0.0f));
    juce::Graphics g(backgroundImage);
    paintToolbar(g);
    pictureRetracted = container->isToolbarRetracted();
}

bool EditorToolbar::cutAtFarEnd(juce::Rectangle<int> icon)
{
    // The far end alone is tested, because the stops of wholeStop keep cut icons away from the
    // start.
    if (isRightToLeft())
        return icon.getX() < 0;
    return isStripVertical() ? icon.getBottom() > getHeight() : icon.getRight() > getWidth();
}

void EditorToolbar::paintToolbar(juce::Graphics& g)
{
    g.fillAll(backgroundColour);
    g.setColour(juce::Colours::grey);
    g.drawRect(getLocalBounds(), 1);
    if (container->isToolbarRetracted())
        return;

    const int t = thickness();
    const int side = juce::jmax(t - 6, 1);
    // An icon cut by the strip's far end is left out: it scrolls into view.
    auto drawIcon = [&](const juce::Image& image, juce::Rectangle<int> r)
    {
        if (image.isValid() && !cutAtFarEnd(r))
            g.drawImageWithin(image, r.getX(), r.getY(), side, side,
                              juce::RectanglePlacement::centred, false);
    };
    if (showTools)
        for (int i = 0; i < 6; ++i)
            drawIcon(container->getToolImage(DralTypes::tool_name(i)), getIconBounds(i));

    const int sep = separatorPosition();
    // The second line goes on the interfaces' side, which is the left when the icons run from the
    // right end.
    const int second = isRightToLeft() ? sep - 2 : sep + 2;
    g.setColour(juce::Colours::grey);
    for (const int s : {sep, second})
    {
        if (isStripVertical())
            g.fillRect(6, s, juce::jmax(t - 12, 0), 1);
        else
            g.fillRect(s, 6, 1, juce::jmax(t - 12, 0));
    }

    const int base = showTools ? 6 : 0;
    for (int k = 0; k < interfaceCount; ++k)
        drawIcon(getImageForInterface(interfaceNames[k]), getIconBounds(base + k));
}

void EditorToolbar::paint(juce::Graphics& g)
{
    // The picture is of the strip as it stands: its size, and open or collapsed.
    if (!backgroundImage.isValid() || backgroundImage.getWidth() != getWidth() ||
        backgroundImage.getHeight() != getHeight() || dragging ||
        pictureRetracted != container->isToolbarRetracted())
        initBackgroundOffscreen();
    if (backgroundImage.isValid())
        DirectCanvas::drawImageAt(g, backgroundImage, 0, 0);

    // Drawn over the stored picture, so a new hover or tool needs a repaint but no new picture. An
    // icon left out at the far end gets no highlight either.
    auto highlight = [&](int i, bool fill)
    {
        if (cutAtFarEnd(getIconBounds(i)))
            return;
        const juce::Rectangle<float> r = getIconBounds(i).toFloat();
        if (fill)
        {
            g.setColour(juce::Colours::white.withAlpha(0.4f));
            g.fillRoundedRectangle(r, 5.0f);
        }
        g.setColour(juce::Colours::white);
        g.drawRoundedRectangle(r, 5.0f, 2.0f);
    };
    if (showTools)
        highlight(int(container->getCurrentToolName()), true);
    // An empty list has no icon to highlight.
    if (currentEditor != nullptr && interfaceCount > 0)
        highlight(getCurrentInterfaceIndex(), true);
    if (hoveredIndex >= 0 && hoveredIndex < interfaceCount + (showTools ? 6 : 0))
        highlight(hoveredIndex, false);
}

void EditorToolbar::showTooltip()
{
    if (hoveredIndex < 0)
    {
        tooltip->setText({});
        tooltip->setVisible(false);
        return;
    }
    const juce::String text = getTooltip();
    tooltip->setText(text);
    const juce::Font font = tooltip->getFont();
    const int tw = font.getStringWidth(text);
    const int fh = int(font.getHeight());
    const bool vertical = container->isVertical();
    tooltip->setVertical(vertical);

    // Icons past the separator stand 8 pixels further on, the same step as from 3 to 11 in
    // getImageSelectedIndex.
    const int o = hoveredIndex > 5 ? 8 : 0;
    const juce::Rectangle<int> b = getBounds();
    const int X = b.getX(), Y = b.getY(), W = b.getWidth(), H = b.getHeight();
    const int i = hoveredIndex;
    const int t = thickness();
    const int p = pitch();
    const int along = p * i + o + 3;
    // Centres the text on the icon. At thickness 30, with text 64 wide and an icon at 63, this is
    // 63 - 40 / 2 = 43, and the middles of both fall on 75.
    const int centred = along - (tw - t + 6) / 2;
    int x = 0, y = 0;
    switch (container->getToolbarPosition())
    {
    case DralTypes::position_top:
        x = vertical ? X - 2 - fh : X + centred;
        y = vertical ? centred : Y + H + 2;
        break;
    case DralTypes::position_bottom:
        x = vertical ? X + W + 2 : X + centred;
        y = vertical ? centred : Y - 2 - fh;
        break;
    case DralTypes::position_left:
    case DralTypes::position_right:
    default:
    {
        const bool left = container->getToolbarPosition() == DralTypes::position_left;
        if (vertical)
        {
            x = W + (H - 6 - fh) / 2 + (i < 6 ? 8 : 0) - 11 - (i + 1) * p;
            y = left ? Y + H + 1 : Y - 3 - tw;
        }
        else
        {
            x = left ? X + W + 1 : X - 3 - tw;
            y = along;
        }
        break;
    }
    }
    // The places above are those of the unscrolled strip; adding the signed offset lets the
    // tooltip follow its icon in either direction of layout.
    if (isStripVertical())
        y += scrollOffset;
    else
        x += scrollOffset;
    // Turned text needs the two sides swapped, to fit how EditorTooltip draws it.
    if (vertical)
        tooltip->setBounds(x, y, fh + 2, tw + 4);
    else
        tooltip->setBounds(x, y, tw + 4, fh + 2);
    tooltip->setVisible(true);
    tooltip->repaint();
    repaint();
}

void EditorToolbar::mouseEnter(const juce::MouseEvent&)
{
    // The owner lays itself out for the strip opened or collapsed.
    if (container->getToolbarVisibility() == DralTypes::toolbar_retractable)
    {
        container->setToolbarRetracted(false);
        needsRedraw = true;
    }
    else
    {
        needsRedraw = false;
    }
    mouseOver = true;
}

void EditorToolbar::mouseExit(const juce::MouseEvent& e)
{
    // An exit can arrive with the pointer still inside the bounds, for instance when another
    // component takes it. The hover is then kept, though a retractable strip still collapses.
    leave(!getLocalBounds().contains(e.getPosition()));
}

void EditorToolbar::pointerLeft()
{
    leave(true);
}

void EditorToolbar::leave(bool off)
{
    if (off)
    {
        mouseOver = false;
        const int old = hoveredIndex;
        // Set before showTooltip, which hides the tooltip on a negative index.
        hoveredIndex = -1;
        showTooltip();
        needsRedraw = old != hoveredIndex;
        repaint();
    }
    if (container->getToolbarVisibility() == DralTypes::toolbar_retractable)
    {
        container->setToolbarRetracted(true);
        needsRedraw = true;
    }
}

void EditorToolbar::mouseMove(const juce::MouseEvent& e)
{
    needsRedraw = false;
    if (!mouseOver)
        return;
    const int old = hoveredIndex;
    hoveredIndex = getImageSelectedIndex(e.x, e.y);
    showTooltip();
    needsRedraw = old != hoveredIndex;
    repaint();
    // The tooltip lies in the parent, beyond what the strip's own repaint reaches.
    if (parent != nullptr)
        parent->repaint();
}

void EditorToolbar::mouseDown(const juce::MouseEvent& e)
{
    // With command held the press picks nothing but can still begin a drag. The icon is the one
    // the last hover found, not one looked up from this event, and -1 fails both range tests.
    if (!DralModifiers::isCommandDown(e.mods))
    {
        const int k = showTools ? hoveredIndex - 6 : hoveredIndex;
        if (showTools && hoveredIndex >= 0 && hoveredIndex < 6)
        {
            // Set before the listener is told, so that one which reads the tool back gets the new
            // value.
            container->setTool(DralTypes::tool_name(hoveredIndex));
            if (auto* l = container->getDralListener())
                l->outputProperty(-1, "tool");
        }
        else if (k >= 0 && k < interfaceCount && currentEditor != nullptr)
        {
            // The host may replace the editor: it is not touched afterwards.
            currentEditor->changeInterface(juce::String(interfaceNames[k]));
        }
    }
    // A press that picked an icon can go on as a drag too; when the icons fit there is nothing to
    // scroll.
    if (overflowing)
        dragging = true;
}

void EditorToolbar::mouseDrag(const juce::MouseEvent& e)
{
    if (!dragging)
        return;
    // Measured from the press and not from the last move, so it is added to the offset at the
    // press; adding it to the present offset would count earlier movement again. From -38, a pull
    // of 30 to the left asks for -68, which is 68 back.
    const int distance =
        isStripVertical() ? e.getDistanceFromDragStartY() : e.getDistanceFromDragStartX();
    const int before = scrollOffset;
    // The strip follows the pointer from stop to stop: it never shows an icon cut at its
    // start.
    scrollOffset = offsetFor(wholeStop(scrolledBack(scrollOffsetAtPress + distance)));
    // Keeps the stop reached and not the raw distance, as the place updateOverflowing goes back to
    // after a change of size.
    scrollAsked = scrollOffset;
    // The icons are drawn at their places in the strip's picture.
    if (scrollOffset != before)
        initBackgroundOffscreen();
    showTooltip();
    repaint();
}

void EditorToolbar::mouseUp(const juce::MouseEvent&)
{
    dragging = false;
    // The next drag counts from where this one ended.
    scrollOffsetAtPress = scrollOffset;
}
