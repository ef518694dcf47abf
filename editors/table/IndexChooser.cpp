/*
 * Draws a strip of labelled cells, one per index, with two buttons at one end that open and close
 * a summary and an info table. The listener supplies the count, the current index, the labels and
 * the orientation; the side of the strip and that orientation together decide which way the cells
 * run. Everything is drawn into an offscreen picture, and paint copies it after checking whether
 * the listener's state, the size or a pending refresh has made it stale. One scroll offset is
 * shared by drawing, hit testing and dragging. For shapes other than cells, a view supplied by the
 * listener takes the strip's place.
 */
#include "editors/table/IndexChooser.h"
#include "editors/framework/core/DirectCanvas.h"

#include "editors/table/MatrixEditor.h"
#include "editors/framework/core/LargePicture.h"

#include <cmath>
#include <limits>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

// A line between two ends in either order (JUCE draws nothing when they come reversed).
void vline(juce::Graphics& g, int x, int a, int b)
{
    g.drawVerticalLine(x, static_cast<float>(juce::jmin(a, b)), static_cast<float>(juce::jmax(a, b)));
}

void hline(juce::Graphics& g, int y, int a, int b)
{
    g.drawHorizontalLine(y, static_cast<float>(juce::jmin(a, b)),
                         static_cast<float>(juce::jmax(a, b)));
}

bool isTopOrBottom(DralTypes::position_type p)
{
    return p == DralTypes::position_top || p == DralTypes::position_bottom;
}

bool isLeftOrRight(DralTypes::position_type p)
{
    return p == DralTypes::position_left || p == DralTypes::position_right;
}
} // namespace

// Returns a plain pointer to a new object, so the caller decides who owns and deletes it.
IndexChooser* createIndexChooser(EditorContainer* container, IndexChooserListener* listener)
{
    return new IndexChooser(container, listener);
}

IndexChooser::IndexChooser(EditorContainer* owner, IndexChooserListener* chooserListener)
    : container(owner), listener(chooserListener)
{
    setOpaque(false);
    if (container != nullptr)
        container->addEditorContainerListener(this);
    initChooser();
}

// The tables may sit in the container; deleting them takes them out of it without calling
// the container, which may be going away itself.
IndexChooser::~IndexChooser()
{
    buffersSummaryEditor.reset();
    buffersInfoEditor.reset();
    // The view came from the listener and is not deleted here, only detached, and only if it is
    // still a child of this strip.
    if (trackShapeView != nullptr && trackShapeView->getParentComponent() == this)
        removeChildComponent(trackShapeView);
}

// ---------------------------------------------------------------- content

void IndexChooser::setListener(IndexChooserListener* chooserListener)
{
    listener = chooserListener;
    initChooser();
    initBackgroundOffscreen();
    repaint();
}

void IndexChooser::initChooser()
{
    scrollOffset = 0;
    dragStartOffset = 0;
    initButtonsBounds();
    if (listener == nullptr)
    {
        listenerVertical = false;
        numIndexes = 0;
        // No cell has index -1, so nothing is drawn as current.
        currentIndex = -1;
        clipped = false;
        return;
    }
    // A negative count is treated as no cells; paint clamps in the same way, so the two counts
    // compare equal.
    numIndexes = juce::jmax(0, listener->getNumIndexes());
    currentIndex = listener->getCurrentIndex();
    listenerVertical = listener->isVertical();
    // The orientation just read decides which end the buttons sit at, so bounds worked out before
    // it was known may be for the wrong layout.
    initButtonsBounds();
    clipped = isIndexChooserClipped();
}

// The count comes from the listener: the arguments leave nothing behind.
void IndexChooser::setRange(int, int)
{
    initChooser();
    initBackgroundOffscreen();
    refresh();
    repaint();
}

// With another shape the refresh goes straight to the track view, if that is a DralContainer.
// Otherwise it only sets a flag, and the next paint redraws the picture.
void IndexChooser::refresh()
{
    if (shape != DralTypes::indexchooser_cells && trackShapeView != nullptr)
    {
        if (auto* view = dynamic_cast<DralContainer*>(trackShapeView.getComponent()))
            view->containerRefresh(0, false, false);
    }
    else
    {
        needsRefresh = true;
    }
    repaint();
}

// Marks the picture stale instead of drawing at once, so several changes before the next paint
// cost one redraw.
void IndexChooser::containerChanged()
{
    needsRefresh = true;
    repaint();
}

// An empty label falls back to the index counted from 1, so index 0 reads "1". A cell therefore
// always has some text to measure and draw.
juce::String IndexChooser::getTextByIndex(int index)
{
    juce::String text = listener != nullptr ? listener->getTextByIndex(index) : juce::String();
    return text.isEmpty() ? juce::String(index + 1) : text;
}

// The width of the text alone. Code that places cells adds 4 pixels for the box and, in most
// layouts, 2 more before the next cell.
int IndexChooser::cellWidth(int index)
{
    return font.getStringWidth(getTextByIndex(index));
}

// Asks the listener on first need and keeps the answer; while the pointer is null, each call asks
// again.
juce::Component* IndexChooser::getTrackShapeView()
{
    if (trackShapeView == nullptr && listener != nullptr)
        trackShapeView = listener->getTrackShapeView();
    return trackShapeView.getComponent();
}

bool IndexChooser::summaryAtEnd() const
{
    return position == DralTypes::position_top || position == DralTypes::position_bottom ||
           position == DralTypes::position_right;
}

// ---------------------------------------------------------------- geometry

int IndexChooser::getButtonLength() const
{
    // Two thirds of the font height, cut to a whole number, plus 4. A 12 pixel font gives 8 + 4 =
    // 12.
    return static_cast<int>(font.getHeight() * 2.0f / 3.0f) + 4;
}

bool IndexChooser::knownPosition() const
{
    return isTopOrBottom(position) || isLeftOrRight(position);
}

// True when cells run along x. A vertical listener swaps the direction: a strip at the top then
// stacks its cells downwards, and one at the left runs them across.
bool IndexChooser::horizontalLayout() const
{
    return (isTopOrBottom(position) && !listenerVertical) ||
           (isLeftOrRight(position) && listenerVertical);
}

// Picks the axis for dragging and for scrolling to the current cell from the container's
// orientation, not the listener's. For the four known sides it is the opposite of horizontalLayout
// as long as both report the same orientation. Without a container the orientation counts as not
// vertical.
bool IndexChooser::alongY()
{
    const bool vertical = container != nullptr && container->isVertical();
    return (vertical && isTopOrBottom(position)) || (!vertical && isLeftOrRight(position));
}

int IndexChooser::stripLength() const
{
    return horizontalLayout() ? getWidth() : getHeight();
}

// What is left for cells after two buttons and 2 pixels of spacing: a 200 pixel strip with 12
// pixel buttons leaves 200 - 24 - 2 = 174. On a very short strip this goes below zero.
int IndexChooser::availableLength() const
{
    return stripLength() - 2 * getButtonLength() - 2;
}

void IndexChooser::initButtonsBounds()
{
    // Lets this run on a thread other than the message thread. Such a caller must not hold
    // anything the message thread is waiting for, or both will block.
    const juce::MessageManagerLock lock;
    const int W = getWidth();
    const int H = getHeight();
    const int L = getButtonLength();
    if (!knownPosition())
    {
        // An empty rectangle contains no point, so no click can reach a button on an unknown side.
        summaryButtonBounds = infoButtonBounds = {};
        return;
    }
    if (isTopOrBottom(position) && !listenerVertical)
    {
        // Cells start at the left, so the buttons take the right end with the summary button
        // outermost. With a width of 200 and a length of 12 it starts at 187, and the info button
        // at 187 - 12 - 1 = 174.
        summaryButtonBounds = {W - L - 1, 1, L, H - 2};
        infoButtonBounds = {summaryButtonBounds.getX() - L - 1, 1, L, H - 2};
    }
    else if (isLeftOrRight(position) && listenerVertical)
    {
        // Here cells start at the right, so the buttons sit at the left end: summary from 1 to 13,
        // info from 14 to 26 when the length is 12.
        summaryButtonBounds = {1, 1, L, H - 2};
        infoButtonBounds = {summaryButtonBounds.getRight() + 1, 1, L, H - 2};
    }
    else
    {
        summaryButtonBounds = {1, H - L - 1, W - 2, L};
        infoButtonBounds = {1, summaryButtonBounds.getY() - L - 1, W - 2, L};
    }
}

// Measures the cells, not the two end buttons. Text widths of 10, 20 and 30 give 2 + 16 + 26 + 36
// = 80.
int IndexChooser::getButtonsLength()
{
    const juce::MessageManagerLock lock;
    int total = 2;
    for (int i = 0; i < numIndexes; ++i)
        total += cellWidth(i) + 6;
    return total;
}

// Clipped when the labels do not fit, or when there is less than one button length per cell. Five
// labels 5 pixels wide need 57 pixels, but with 12 pixel buttons the strip still counts as clipped
// below 60.
bool IndexChooser::isIndexChooserClipped()
{
    const int available = availableLength();
    return available < numIndexes * getButtonLength() || available < getButtonsLength();
}

void IndexChooser::resized()
{
    if (trackShapeView != nullptr && trackShapeView->isVisible())
    {
        trackShapeView->setBounds(0, 0, getWidth(), getHeight());
        // setBounds calls resized only when the size really changes, so the view is told
        // explicitly and lays itself out again even at the same size.
        trackShapeView->resized();
    }
    initButtonsBounds();
}

// ---------------------------------------------------------------- setters

void IndexChooser::rebuild()
{
    initBackgroundOffscreen();
    repaint();
}

void IndexChooser::setSize(int size)
{
    // Sizes below 9 share a height of 4, which keeps the font from reaching zero or a negative
    // height; a size of 16 gives 12. Label widths and button length both follow the font, hence
    // the new bounds and clipping test.
    font.setHeight(size < 9 ? 4.0f : static_cast<float>(size - 4));
    initButtonsBounds();
    clipped = isIndexChooserClipped();
    rebuild();
}

void IndexChooser::setPosition(DralTypes::position_type newPosition)
{
    position = newPosition;
    resized();
    initButtonsBounds();
    clipped = isIndexChooserClipped();
    rebuild();
}

void IndexChooser::setShape(DralTypes::indexchooser_shape newShape)
{
    // Also keeps a view that is already in place from being added a second time.
    if (newShape == shape)
        return;
    shape = newShape;
    if (shape != DralTypes::indexchooser_cells)
    {
        if (auto* view = getTrackShapeView())
        {
            // The view must be visible before resized runs, because resized passes over a hidden
            // one and would leave it at its old bounds.
            addAndMakeVisible(view);
            resized();
        }
        return;
    }
    if (trackShapeView != nullptr)
    {
        // The view is hidden and detached, but the pointer is kept, so switching back reuses it
        // while it exists.
        trackShapeView->setVisible(false);
        removeChildComponent(trackShapeView);
    }
    initButtonsBounds();
    clipped = isIndexChooserClipped();
    rebuild();
}

void IndexChooser::setIndexChooserForegroundColor(juce::Colour colour)
{
    chooserTextColour = colour;
    rebuild();
}

void IndexChooser::setIndexChooserBackgroundColor(juce::Colour c)
{
    chooserBackgroundColour = c;
    const float h = c.getHue();
    const float b = c.getBrightness();
    const float s = c.getSaturation();
    // Chooses whether the current cell stands out by being darker or lighter. Hues above 0.1 and
    // up to 0.5 darken as soon as brightness reaches 0.9; other hues must also be weakly
    // saturated. White (saturation 0) and pure green (hue about 0.33) are darkened, while pure red
    // (hue 0, saturation 1) is lightened.
    const bool darken = (h > 0.1f && h <= 0.5f) ? b >= 0.9f : (b >= 0.9f && s <= 0.6f);
    currentCellColour = darken ? c.darker(0.6f) : c.brighter(0.6f);
    cellLineColour = b <= 0.6f ? c.brighter(0.6f) : c.darker(0.3f);
    rebuild();
}

// ---------------------------------------------------------------- buffers tables

void IndexChooser::tellTable(MatrixEditor* table)
{
    if (table != nullptr)
        table->objectChanged(DralTypes::change_other);
}

MatrixEditor* IndexChooser::bufferTable(std::unique_ptr<MatrixEditor>& slot, bool summary)
{
    // The table is made on first use and then kept in its slot, which owns it. The out pointers
    // start null, so a listener that supplies no record leaves the slot empty and the result null.
    // An existing table is not rebuilt, only told that its object changed.
    if (slot == nullptr && listener != nullptr && container != nullptr)
    {
        void* object = nullptr;
        void* data = nullptr;
        _dralGuiInterfaceMatrix* record = nullptr;
        if (summary)
            listener->getBuffersSummaryInterface(&object, &data, &record);
        else
            listener->getBuffersInfoInterface(&object, &data, &record);
        const auto create = summary ? &createBuffersSummaryEditor : &createBuffersInfoEditor;
        if (record != nullptr)
            slot.reset(static_cast<MatrixEditor*>(
                create(object, data, record, container, container->getDralListener())));
    }
    tellTable(slot.get());
    return slot.get();
}

MatrixEditor* IndexChooser::getBuffersSummary()
{
    return bufferTable(buffersSummaryEditor, true);
}

MatrixEditor* IndexChooser::getBuffersInfo()
{
    return bufferTable(buffersInfoEditor, false);
}

// Without a table (no listener, or no record from it) there is nothing to show; closing
// hands back the table already made.
void IndexChooser::showTable(bool summary, bool visible)
{
    auto& slot = summary ? buffersSummaryEditor : buffersInfoEditor;
    bool& shown = summary ? summaryVisible : infoVisible;
    // Only opening may create a table; closing uses whatever the slot already holds.
    MatrixEditor* table = visible ? bufferTable(slot, summary) : slot.get();
    if (table == nullptr || container == nullptr)
    {
        shown = false;
        return;
    }
    shown = visible;
    if (summary)
        container->setBuffersSummaryVisible(table, visible);
    else
        container->setBuffersInfoVisible(table, visible);
    // The button's face depends on the flag set above, so the picture has to be drawn again.
    rebuild();
}

void IndexChooser::setBuffersSummaryVisible(bool visible)
{
    showTable(true, visible);
}

void IndexChooser::setBuffersInfoVisible(bool visible)
{
    showTable(false, visible);
}

// ---------------------------------------------------------------- current cell

void IndexChooser::setCurrentIndex(int index)
{
    // Stored without a range check: an index outside the cells matches none of them, and
    // makeSelectedIndexVisible ignores it.
    currentIndex = index;
    if (summaryVisible)
        tellTable(buffersSummaryEditor.get());
    if (clipped)
        makeSelectedIndexVisible();
}

void IndexChooser::makeSelectedIndexVisible()
{
    // A current index without a cell has no text to measure.
    if (currentIndex < 0 || currentIndex >= numIndexes)
        return;
    const bool y = alongY();
    const int len = (y ? getHeight() : getWidth()) -
                    (y ? summaryButtonBounds.getHeight() : summaryButtonBounds.getWidth());
    // start and end are where the cell would lie with no scrolling, measured from the end where
    // the cells begin.
    int start = 0;
    for (int i = 0; i < currentIndex; ++i)
        start += cellWidth(i) + 6;
    const int end = start + cellWidth(currentIndex) + 6;
    if (y || !listenerVertical)
    {
        // The strip moves only if the cell starts beyond len or ends before 0. With len 188 and a
        // cell from 200 to 250, the offset becomes 188 - 2 - 250 = -64, which puts the cell at 136
        // to 186.
        if (len < scrollOffset + start)
            scrollOffset = len - 2 - end;
        else if (scrollOffset + end < 0)
            scrollOffset = -start;
    }
    else
    {
        // Cells run from the right here, so a larger offset pushes them rightwards and brings
        // later ones in. The same cell gives 250 + 2 - 188 = 64; in a strip 200 wide its left edge
        // lands at 200 + 64 - 250 = 14, just clear of the summary button.
        if (len < start - scrollOffset)
            scrollOffset = end + 2 - len;
        else if (scrollOffset > end)
            scrollOffset = start;
    }
    needsRefresh = true;
    repaint();
}

// Walks the cells again with the current offset and returns -1 between cells, past the last one or
// on an unknown side. The buttons are not considered, so the caller has to test them first.
int IndexChooser::getClickedIndex(int x, int y)
{
    if (!knownPosition())
        return -1;
    if (listenerVertical && isLeftOrRight(position))
    {
        int e = scrollOffset + getWidth() - 1;
        for (int i = 0; i < numIndexes; ++i)
        {
            const int w = cellWidth(i);
            if (x >= e - w - 6 && x <= e - 2)
                return i;
            e -= w + 6;
        }
        return -1;
    }
    const int coordinate = listenerVertical || isLeftOrRight(position) ? y : x;
    // In a top strip at offset 0 with labels 44 wide, the first cell takes 2 to 50 and the next
    // starts at 52, so 51 hits nothing.
    int s = scrollOffset + (!listenerVertical && isLeftOrRight(position) ? 1 : 2);
    for (int i = 0; i < numIndexes; ++i)
    {
        const int w = cellWidth(i);
        if (coordinate >= s && coordinate <= s + w + 4)
            return i;
        s += w + 6;
    }
    return -1;
}

// ---------------------------------------------------------------- painting

void IndexChooser::paint(juce::Graphics& g)
{
    int n = 0;
    int c = -1;
    if (listener != nullptr)
    {
        // Read afresh on each paint, so a change in the listener shows up even if nobody announced
        // it.
        n = juce::jmax(0, listener->getNumIndexes());
        c = listener->getCurrentIndex();
    }
    if (shape != DralTypes::indexchooser_cells)
        return;
    const bool resizedSinceImage = backgroundImage.isNull() ||
                                   backgroundImage.getWidth() != getWidth() ||
                                   backgroundImage.getHeight() != getHeight();
    if (listener == nullptr)
    {
        // Laid out again by the container since the last setter: draw at the new size.
        if (resizedSinceImage)
            initBackgroundOffscreen();
    }
    else if (pressed)
    {
        // A drag changes only the offset, so the picture is redrawn without consulting the
        // listener's other state; initChooser would throw the offset away.
        initBackgroundOffscreen();
    }
    else if (backgroundImage.isNull() || n != numIndexes)
    {
        // A different count makes the old offset meaningless, so the strip starts again from its
        // beginning. The next branch handles smaller changes and keeps the offset.
        initChooser();
        initBackgroundOffscreen();
    }
    else if (resizedSinceImage || listenerVertical != listener->isVertical() ||
             c != currentIndex || needsRefresh)
    {
        listenerVertical = listener->isVertical();
        initButtonsBounds();
        clipped = isIndexChooserClipped();
        if (c != currentIndex)
        {
            currentIndex = c;
            if (summaryVisible)
                tellTable(buffersSummaryEditor.get());
            // Relies on the clipping test just made: a strip that fits needs no scrolling.
            if (clipped)
                makeSelectedIndexVisible();
        }
        initBackgroundOffscreen();
        // Cleared last, because makeSelectedIndexVisible sets the flag again and would otherwise
        // cause one more redraw at the next paint.
        needsRefresh = false;
    }
    DirectCanvas::drawImageAt(g, backgroundImage, 0, 0);
}

void IndexChooser::initBackgroundOffscreen()
{
    const int W = getWidth();
    const int H = getHeight();
    // A size outside 1 to 99999 leaves the previous picture as it is.
    if (W < 1 || W > 99999 || H < 1 || H > 99999)
        return;
    if (backgroundImage.isNull() || backgroundImage.getWidth() != W ||
        backgroundImage.getHeight() != H)
        backgroundImage = newPicture(juce::Image::ARGB, W, H);
    // The picture is reused while its size stays the same, and a translucent background colour
    // would blend with the old drawing if it were not cleared first.
    backgroundImage.clear(backgroundImage.getBounds(), juce::Colours::transparentWhite);
    juce::Graphics g(backgroundImage);
    paintChooser(g);
}

void IndexChooser::paintChooser(juce::Graphics& g)
{
    g.fillAll(chooserBackgroundColour);
    g.setFont(font);
    if (shape == 1)
        return;
    switch (position)
    {
    case DralTypes::position_top:
        paintTopChooser(g);
        break;
    case DralTypes::position_bottom:
        paintBottomChooser(g);
        break;
    case DralTypes::position_left:
        paintLeftChooser(g);
        break;
    case DralTypes::position_right:
        paintRightChooser(g);
        break;
    default:
        return; // no cells and no buttons on a side the strip does not know
    }
    // The buttons come after the cells, which may run underneath them. Info must come before
    // summary, because clearing behind the info button also covers ground that belongs to the
    // summary button.
    paintInfoButton(g);
    paintSummaryButton(g);
}

juce::TextLayout IndexChooser::getTextLayout(juce::String text, juce::Font textFont,
                                             juce::Colour colour, float width)
{
    return DralEditor::getTextLayout(text, textFont, colour, width);
}

// The text box is turned around its top left corner, and that corner is then moved to x, y. At a
// quarter turn the text runs down and its height extends to the left of x; at three quarters it
// runs up and extends to the right; at a half turn it extends left and up. Callers choose x and y
// accordingly.
void IndexChooser::drawTurned(juce::Graphics& g, const juce::String& text, float width, float angle,
                              float x, float y, float height)
{
    const auto layout = getTextLayout(text, font, chooserTextColour, width);
    // Restores the transform afterwards, so later cells are not turned as well.
    juce::Graphics::ScopedSaveState state(g);
    g.addTransform(juce::AffineTransform::rotation(angle).translated(x, y));
    layout.draw(g, {0.0f, 0.0f, width, height});
}

void IndexChooser::forEachCell(int gap, const std::function<void(const Cell&)>& draw)
{
    // Cells are visited while their start lies before the space reserved for the buttons. With 174
    // available and cells stepping by 50, the starts are 1, 51, 101 and 151; the last one reaches
    // under the buttons, which are painted over it. Cells scrolled off the near end are still
    // passed on, and the callback decides whether to skip them.
    const int A = availableLength();
    int s = scrollOffset + 1;
    for (int i = 0; i < numIndexes && s < A; ++i)
    {
        const juce::String t = getTextByIndex(i);
        const int w = font.getStringWidth(t);
        draw({t, w, s, s + w + gap, i == currentIndex, i});
        s += w + gap;
    }
}

void IndexChooser::forEachCellFromRight(int floor, const std::function<void(const Cell&)>& draw)
{
    int e = scrollOffset + getWidth();
    for (int i = 0; i < numIndexes && e >= floor; ++i)
    {
        const juce::String t = getTextByIndex(i);
        const int w = font.getStringWidth(t);
        const int s = e - w - 6;
        // Unlike forEachCell, this drops a cell that would cross the floor. In a strip 200 wide
        // with a floor of 26 and cells 50 wide, three are drawn, at 150, 100 and 50; the fourth
        // would start at 0.
        if (s < floor)
            break;
        // A cell pushed out past the right edge is not drawn, but the walk goes on to those left
        // of it.
        if (s < getWidth())
            draw({t, w, s, e, i == currentIndex, i});
        e = s;
    }
}

void IndexChooser::cellBox(juce::Graphics& g, const Cell& c, juce::Rectangle<int> box)
{
    if (c.current)
    {
        g.setColour(currentCellColour);
        g.fillRect(box);
    }
    // Leaves the outline colour set for the lines the caller draws next, so those must come before
    // the label, which changes the colour.
    g.setColour(c.current ? juce::Colours::black : cellLineColour);
}

void IndexChooser::uprightText(juce::Graphics& g, const Cell& c)
{
    const int H = getHeight();
    g.setColour(c.current ? chooserTextColour : chooserTextColour.brighter(0.4f));
    // The y value is the text baseline, three quarters of the way down: 12 in a strip 16 high.
    g.drawSingleLineText(c.text, c.s + 2, H - H / 4);
}

void IndexChooser::paintTopChooser(juce::Graphics& g)
{
    const int W = getWidth();
    const int H = getHeight();
    const int fh = static_cast<int>(font.getHeight());
    g.setColour(cellLineColour);
    if (!listenerVertical)
    {
        hline(g, H - 1, 0, W);
        forEachCell(6, [&](const Cell& c) {
            // The box ends at c.s + c.w + 4, so at this limit it lies entirely before the strip's
            // edge.
            if (c.s + c.w <= -4)
                return;
            cellBox(g, c, {c.s, 1, c.w + 4, H - 2});
            vline(g, c.s, 1, H - 1);
            vline(g, c.s + c.w + 4, 1, H - 1);
            hline(g, 1, c.s, c.s + c.w + 4);
            uprightText(g, c);
        });
        return;
    }
    vline(g, 0, 0, H);
    forEachCell(6, [&](const Cell& c) {
        if (c.s + c.w <= -5)
            return;
        cellBox(g, c, {0, c.s, W - 2, c.w + 4});
        hline(g, c.s, 0, W - 2);
        hline(g, c.s + c.w + 4, 0, W - 2);
        vline(g, W - 2, c.s, c.s + c.w + 5);
        // At a quarter turn the x given is the right side of the text, so the label of the current
        // cell sits 2 pixels further right than the others.
        drawTurned(g, c.text, static_cast<float>(c.w), pi / 2.0f,
                   static_cast<float>(c.current ? fh + 2 : fh), static_cast<float>(c.s + 3),
                   static_cast<float>(fh));
    });
}

void IndexChooser::paintBottomChooser(juce::Graphics& g)
{
    const int W = getWidth();
    const int H = getHeight();
    const int fh = static_cast<int>(font.getHeight());
    g.setColour(cellLineColour);
    if (!listenerVertical)
    {
        hline(g, 0, 0, W);
        forEachCell(6, [&](const Cell& c) {
            if (c.s + c.w <= -4)
                return;
            cellBox(g, c, {c.s, 1, c.w + 4, H - 2});
            vline(g, c.s, c.current ? 1 : 0, H - 2);
            vline(g, c.s + c.w + 4, c.current ? 1 : 0, H - 2);
            hline(g, H - 2, c.s, c.s + c.w + 5);
            uprightText(g, c);
            // An inactive index gets a line across its label. Only this layout asks the listener
            // for it.
            if (listener != nullptr && !listener->isIndexActive(c.index))
                hline(g, H - H / 2, c.s + 2, c.s + c.w + 5);
        });
        return;
    }
    vline(g, W - 1, 0, H);
    forEachCell(8, [&](const Cell& c) {
        if (c.s + c.w + 2 <= -4)
            return;
        // The closing line of a cell that is not current lies 2 pixels further on; the wider step
        // of 8 still leaves 2 pixels before the next cell.
        const int far = c.current ? c.s + c.w + 4 : c.s + c.w + 6;
        cellBox(g, c, {1, c.s, W - 2, c.w + 4});
        hline(g, c.s, 1, W - 1);
        hline(g, far, 1, W - 1);
        vline(g, 1, c.s, far);
        drawTurned(g, c.text, static_cast<float>(c.w + 2), pi / 2.0f, static_cast<float>(fh + 2),
                   static_cast<float>(c.s + 3), static_cast<float>(fh + 2));
    });
}

void IndexChooser::paintLeftChooser(juce::Graphics& g)
{
    const int W = getWidth();
    const int H = getHeight();
    g.setColour(cellLineColour);
    if (!listenerVertical)
    {
        vline(g, W - 1, 0, H);
        forEachCell(6, [&](const Cell& c) {
            cellBox(g, c, {1, c.s, W - 2, c.w + 4});
            hline(g, c.s, 1, W - 1);
            hline(g, c.s + c.w + 4, 1, W - 1);
            vline(g, 1, c.s, c.s + c.w + 4);
            // The text runs upwards, so it is anchored at the far end of its cell.
            drawTurned(g, c.text, static_cast<float>(c.w), pi * 1.5f, 1.0f,
                       static_cast<float>(c.s + c.w + 3), std::floor(font.getHeight()));
        });
        return;
    }
    hline(g, H - 1, 0, W);
    // The lowest possible floor means no cell is dropped; those that reach the left end are
    // covered by the buttons afterwards.
    forEachCellFromRight(std::numeric_limits<int>::min(), [&](const Cell& c) {
        cellBox(g, c, {c.s, 1, c.w + 4, H - 2});
        vline(g, c.s, 1, H - 1);
        vline(g, c.e - 2, 1, H - 1);
        hline(g, 1, c.s, c.e - 2);
        uprightText(g, c);
    });
}

void IndexChooser::paintRightChooser(juce::Graphics& g)
{
    const int W = getWidth();
    const int H = getHeight();
    const int fh = static_cast<int>(font.getHeight());
    g.setColour(cellLineColour);
    if (!listenerVertical)
    {
        vline(g, 0, 0, H);
        forEachCell(6, [&](const Cell& c) {
            if (c.s + c.w <= -4)
                return;
            cellBox(g, c, {0, c.s, W - 2, c.w + 4});
            hline(g, c.s, 0, W - 2);
            hline(g, c.s + c.w + 4, 0, W - 2);
            vline(g, W - 2, c.s, c.s + c.w + 5);
            drawTurned(g, c.text, static_cast<float>(c.w), pi / 2.0f, static_cast<float>(fh + 2),
                       static_cast<float>(c.s + 3), static_cast<float>(fh));
        });
        return;
    }
    hline(g, 0, 0, W);
    // Cells from the right, kept clear of the buttons at the left end.
    forEachCellFromRight(2 * getButtonLength() + 2, [&](const Cell& c) {
        cellBox(g, c, {c.s, 0, c.w + 4, H - 2});
        vline(g, c.s, 0, H - 1);
        vline(g, c.e - 2, 0, H - 1);
        hline(g, H - 2, c.s, c.current ? c.e - 2 : c.e - 1);
        // Turned by half, the text starts at the right and reads towards the left, so the anchor
        // is its right end and its lower edge.
        drawTurned(g, c.text, static_cast<float>(c.w), pi, static_cast<float>(c.e - 4),
                   static_cast<float>(fh + 2), static_cast<float>(fh));
    });
}

// Paints the background from the button to the end of the strip, over any cell drawn there. With
// the buttons at the left end it takes only the button and 2 pixels before it, since the cells lie
// on the other side.
void IndexChooser::clearButtonEnd(juce::Graphics& g, juce::Rectangle<int> b)
{
    g.setColour(chooserBackgroundColour);
    if (horizontalLayout() && !listenerVertical)
        g.fillRect(b.getX(), b.getY(), getWidth() - b.getX(), b.getHeight());
    else if (horizontalLayout())
        g.fillRect(b.getX() - 2, b.getY(), b.getWidth() + 2, b.getHeight());
    else
        g.fillRect(b.getX(), b.getY(), b.getWidth(), getHeight() - b.getY());
}

void IndexChooser::buttonFace(juce::Graphics& g, juce::Rectangle<int> b, bool open, bool info)
{
    g.setColour(open ? cellLineColour.darker(0.3f) : cellLineColour.brighter(0.4f));
    g.fillRect(b);
    if (info)
    {
        // A half transparent tint over the same base colour, so the info button still shows
        // whether it is open.
        g.setColour(juce::Colour(182, 200, 218).withAlpha(0.5f));
        g.fillRect(b);
    }
    g.setColour(open ? cellLineColour.darker(0.8f) : cellLineColour.darker(0.2f));
    g.drawRect(b, 1);
}

void IndexChooser::paintSummaryButton(juce::Graphics& g)
{
    const auto b = summaryButtonBounds;
    clearButtonEnd(g, b);
    buttonFace(g, b, summaryVisible, false);
    if (horizontalLayout())
    {
        const int m = juce::jmax(2, b.getWidth() / 6);
        // Three bars at the quarter points. A button at y 1 with height 14 gets them at 4, 8 and
        // 11, because the division drops fractions.
        for (int k = 1; k <= 3; ++k)
            hline(g, b.getY() + k * b.getHeight() / 4, b.getX() + m, b.getRight() - m);
    }
    else
    {
        const int m = juce::jmax(2, b.getHeight() / 6);
        for (int k = 1; k <= 3; ++k)
            vline(g, b.getX() + k * b.getWidth() / 4, b.getY() + m, b.getBottom() - m);
    }
}

void IndexChooser::paintInfoButton(juce::Graphics& g)
{
    const auto b = infoButtonBounds;
    clearButtonEnd(g, b);
    buttonFace(g, b, infoVisible, true);
    g.setColour(chooserTextColour);
    g.setFont(font);
    const int tw = font.getStringWidth("i");
    const int fh = static_cast<int>(font.getHeight());
    const int H = getHeight();
    if (horizontalLayout())
    {
        // Centres the letter along the strip. The turned variants below add tw where the text runs
        // backwards from its anchor.
        const int x = b.getX() + (b.getWidth() - tw) / 2;
        if (listenerVertical && position == DralTypes::position_right)
            drawTurned(g, "i", static_cast<float>(tw), pi, static_cast<float>(x + tw),
                       static_cast<float>(fh + 2), static_cast<float>(fh));
        else
            g.drawSingleLineText("i", x, H - H / 4);
    }
    else if (position == DralTypes::position_left)
    {
        drawTurned(g, "i", static_cast<float>(tw), pi * 1.5f, 1.0f,
                   static_cast<float>(b.getY() + (b.getHeight() - tw) / 2 + 1 + tw),
                   static_cast<float>(fh));
    }
    else
    {
        drawTurned(g, "i", static_cast<float>(tw), pi / 2.0f, static_cast<float>(fh + 2),
                   static_cast<float>(b.getY() + (b.getHeight() - tw) / 2 + 1),
                   static_cast<float>(fh));
    }
}

// ---------------------------------------------------------------- mouse

bool IndexChooser::clickOnButton(bool summary, int x, int y, bool act)
{
    // With act false this only answers whether the point is on the button. With act true it also
    // toggles the table, and it reports a hit even if no table could be opened.
    if (!(summary ? summaryButtonBounds : infoButtonBounds).contains(x, y))
        return false;
    if (act)
    {
        // One table at a time: the other one closes first.
        if (summary ? infoVisible : summaryVisible)
            showTable(!summary, false);
        showTable(summary, !(summary ? summaryVisible : infoVisible));
    }
    return true;
}

bool IndexChooser::clickOnSummaryButton(int x, int y, bool act)
{
    return clickOnButton(true, x, y, act);
}

bool IndexChooser::clickOnInfoButton(int x, int y, bool act)
{
    return clickOnButton(false, x, y, act);
}

void IndexChooser::mouseDown(const juce::MouseEvent& e)
{
    if (shape != DralTypes::indexchooser_cells)
        return;
    if (clickOnSummaryButton(e.x, e.y, false) || clickOnInfoButton(e.x, e.y, false))
        return;
    if (summaryVisible && buffersSummaryEditor != nullptr)
        buffersSummaryEditor->repaint();
    else if (infoVisible && buffersInfoEditor != nullptr)
        buffersInfoEditor->repaint();
    // Only a clipped strip can be dragged. The flag also makes paint redraw the picture each time
    // until the button is released.
    pressed = clipped;
    repaint();
}

void IndexChooser::mouseDrag(const juce::MouseEvent& e)
{
    if (shape != DralTypes::indexchooser_cells || !pressed)
        return;
    const bool y = alongY();
    // Never below 0: a strip clipped only by its cell count scrolls nowhere.
    const int overflow = juce::jmax(
        0, getButtonsLength() +
               2 * (y ? summaryButtonBounds.getHeight() : summaryButtonBounds.getWidth()) + 1 -
               (y ? getHeight() : getWidth()));
    // The distance counts from the start of this drag, so it is added to the offset saved at the
    // last release, not to the current one, which already includes earlier moves.
    scrollOffset =
        dragStartOffset + (y ? e.getDistanceFromDragStartY() : e.getDistanceFromDragStartX());
    // Where cells run from the right, later ones come in as the offset grows, so its range is 0 to
    // overflow. Elsewhere they come in as it falls, so the range is -overflow to 0.
    if (isLeftOrRight(position) && container != nullptr && container->isVertical())
        scrollOffset = juce::jlimit(0, overflow, scrollOffset);
    else
        scrollOffset = juce::jlimit(-overflow, 0, scrollOffset);
    dragged = true;
    needsRefresh = true;
    repaint();
}

void IndexChooser::mouseUp(const juce::MouseEvent& e)
{
    if (shape != DralTypes::indexchooser_cells)
        return;
    pressed = false;
    dragStartOffset = scrollOffset;
    // A gesture that scrolled the strip does not select anything. On a strip that is not clipped
    // mouseDrag returns early, so a release after some movement still counts as a click where the
    // mouse is let go.
    if (!dragged)
    {
        // The buttons are tested first, because a cell may lie beneath them.
        if (!clickOnSummaryButton(e.x, e.y, true) && !clickOnInfoButton(e.x, e.y, true))
        {
            const int i = getClickedIndex(e.x, e.y);
            if (i >= 0 && listener != nullptr)
            {
                // Command wins when Alt is held as well. Neither of the two changes the current
                // index here.
                if (DralModifiers::isCommandDown(e.mods))
                {
                    listener->indexCommandClicked(i);
                }
                else if (e.mods.isAltDown())
                {
                    listener->indexAltClicked(i);
                }
                else
                {
                    // Set before the listener is told. If the listener then reports the same
                    // index, paint sees no change of index and does not scroll the strip;
                    // needsRefresh makes it draw the new highlight.
                    currentIndex = i;
                    listener->indexClicked(i);
                }
            }
        }
        needsRefresh = true;
        repaint();
    }
    dragged = false;
}
