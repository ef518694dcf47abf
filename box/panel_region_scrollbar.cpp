/*
 * Shows a small editor as the background of a strip, lets the mouse mark, move, resize and narrow
 * a region on it, and tells the owner the region's times and indexes. A gesture runs press, drags,
 * release: the press picks the action, the drags move edges or times and report them, and the
 * release rebuilds the hit rectangle and ends the action. A plain region is led by its pixel edges
 * while dragged and its times follow; a narrow one is led by its times. Both conversions go
 * through the background editor, so without one nothing is reported. A container stacks the strip
 * above a domain ruler.
 */
#include "box/panel_region_scrollbar.h"
#include "editors/framework/core/DirectCanvas.h"

#include "editors/framework/container/EditorFactoryTable.h"
#include "editors/framework/core/DralUtilities.h"
#include "editors/framework/core/LargePicture.h"

#include <algorithm>
#include <cmath>

namespace
{
// Pixels at each end of a plain region that resize it instead of moving it.
constexpr int EdgeZone = 5;
// Least width in pixels that dragging one edge leaves. Narrowing by a vertical drag is not bound
// by it: there the region turns into a grip instead.
constexpr int MinWidth = 3;
constexpr int RulerHeight = 8;
// Share of the region's length a vertical step narrows or widens on each side.
constexpr double NarrowStep = 1.0 / 20.0;
} // namespace

// Maps an interface name to the kind looked up in the factory table. Names are matched whole
// except the two wave kinds, which are found anywhere in the name.
juce::String regionScrollbarEditorKind(const juce::String& name)
{
    if (name == "sonogram")
        return "sonogram";
    if (name == "markers")
        return "markers";
    if (name == "traces")
        return "traces";
    // Tested before "wave", because each name that contains "multiwave" contains "wave" too and
    // would end up as the plain kind.
    if (name.contains("multiwave"))
        return "multiwave";
    if (name.contains("wave"))
        return "wave";
    if (name == "multibpf")
        return "multibpf";
    if (name == "bpf")
        return "bpf";
    // An empty kind makes setBackgroundObject skip the factory lookup, which leaves the strip
    // without an editor.
    return {};
}

// ---- RegionScrollbar

RegionScrollbar::RegionScrollbar(RegionScrollbarOwner* regionOwner) : owner(regionOwner)
{
    window = DomainWindow::whole(1.0);
}

RegionScrollbar::~RegionScrollbar() = default;

double RegionScrollbar::getEditorDomainLength() const
{
    return backgroundEditor != nullptr ? backgroundEditor->getDomainLength() : 1.0;
}

// Answers -1 for both bounds whatever region is marked; either pointer may be null.
void RegionScrollbar::getRegionSelectionBounds(double* start, double* end)
{
    if (start != nullptr)
        *start = -1.0;
    if (end != nullptr)
        *end = -1.0;
}

// Drops the region, then replaces the background editor by one built for the record. A null
// record, an unknown kind or a factory that gives nothing leaves the strip with no editor, and the
// method ends before any set-up.
void RegionScrollbar::setBackgroundObject(void* track, void* handle, _dral_guiInterface* record,
                                          double step, double offset, double newDuration,
                                          juce::String config)
{
    setSelectionEmpty();
    window = DomainWindow::whole(newDuration);
    std::unique_ptr<DralEditor> made;
    if (record != nullptr)
    {
        const juce::String kind =
            regionScrollbarEditorKind(record->name != nullptr ? juce::String(record->name) : "");
        DralEditorListener* listener = owner != nullptr ? owner->getEditorListener() : nullptr;
        // The factory builds a JUCE component, so the message manager is held while it runs. On
        // the message thread itself the lock is had at once.
        const juce::MessageManagerLock lock;
        if (DralEditorFactory factory = kind.isEmpty() ? nullptr : EditorFactoryTable::find(kind))
            made.reset(factory(track, handle, record, this, listener));
    }
    // The two pointers are equal only when both are null, since the old editor is still alive
    // while the new one is built.
    if (made.get() != backgroundEditor.get())
    {
        if (backgroundEditor != nullptr)
            removeChildComponent(backgroundEditor.get());
        backgroundEditor = std::move(made);
    }
    if (backgroundEditor == nullptr)
        return;
    // The strip paints the editor into its image itself.
    addChildComponent(backgroundEditor.get());
    // Clicks fall through the editor to the strip, whose own mouse handlers work the region.
    backgroundEditor->setInterceptsMouseClicks(false, false);
    backgroundEditor->setStep(step);
    backgroundEditor->setOffset(offset);
    backgroundEditor->setConfigByString(config);
    backgroundEditor->setViewBoundsToContent();
    backgroundEditor->setDrawViewDomainBounds(drawDomainBounds);
    backgroundEditor->setFontSize(8);
    backgroundEditor->objectChanged(DralTypes::change_other);
    backgroundEditor->setBackgroundColor(backgroundColour);
    // Gives the new editor the strip's bounds, which its pixel conversions depend on.
    resized();
    needsRedraw = true;
    repaint();
}

// The colour's opacity also chooses how paint works: straight onto the target when opaque, through
// the kept picture otherwise.
void RegionScrollbar::setBackgroundColour(juce::Colour c)
{
    backgroundColour = c;
    // On an opaque colour the strip covers its bounds (paint fills them first).
    setOpaque(c.isOpaque());
    if (backgroundEditor != nullptr)
        backgroundEditor->setBackgroundColor(c);
    // A repaint alone would show the kept picture in its old colour; the flag has it drawn again.
    needsRedraw = true;
    repaint();
}

void RegionScrollbar::setForegroundColour(juce::Colour c)
{
    foregroundColour = c;
    if (backgroundEditor != nullptr)
        backgroundEditor->setForegroundColor(c);
    needsRedraw = true;
    repaint();
}

// Derives edges, hit rectangle and indexes from the times. The indexes are read back from the
// pixel edges, not from the times, so they match what notifySelectionChanged gives for the same
// edges.
void RegionScrollbar::edgesFromTimes()
{
    if (backgroundEditor == nullptr)
        return;
    // A window far off the track would give edges near the ends of int, where
    // JUCE's rectangles overflow and fill outside the strip.
    leftEdge = DralUtilities::limitPixel(backgroundEditor->editorGetX(startTime));
    rightEdge = DralUtilities::limitPixel(backgroundEditor->editorGetX(endTime));
    // Presses, double clicks and the cursor test against this rectangle, while paint uses the
    // edges; both have to be set together.
    selection = {leftEdge, 0, rightEdge - leftEdge, getHeight()};
    startIndex = static_cast<int>(backgroundEditor->editorGetInvXIndex(leftEdge));
    endIndex = static_cast<int>(backgroundEditor->editorGetInvXIndex(rightEdge));
}

void RegionScrollbar::placeSelection()
{
    if (!narrow)
    {
        edgesFromTimes();
        return;
    }
    if (backgroundEditor == nullptr)
        return;
    // A narrow region is drawn as a grip at the middle of its times.
    const int middle =
        DralUtilities::limitPixel(backgroundEditor->editorGetX((startTime + endTime) / 2.0));
    // With the middle at pixel 100 the grip covers 98 to 102. pressAt adds 2 to the rectangle's
    // left to get the 100 back.
    leftEdge = rightEdge = middle;
    selection = {middle - 2, 0, 5, getHeight()};
}

// Marks a region from outside without telling the owner. Equal times mean no region.
void RegionScrollbar::setSelection(double start, double end)
{
    startTime = start;
    endTime = end;
    empty = start == end;
    // A region marked from outside is a plain one, also where a grip was.
    narrow = false;
    narrowStart = narrowEnd = -1.0;
    edgesFromTimes();
    needsRedraw = true;
    repaint();
}

// Resets the region and leaves the narrow state, but neither repaints nor reports; callers do that
// where they need it.
void RegionScrollbar::setSelectionEmpty()
{
    selection = {-1, -1, 0, 0};
    leftEdge = rightEdge = -1;
    empty = true;
    clearTimesAndIndexes();
    narrow = false;
    narrowStart = narrowEnd = -1.0;
}

void RegionScrollbar::clearTimesAndIndexes()
{
    startTime = endTime = -1.0;
    startIndex = endIndex = -1;
}

void RegionScrollbar::setDuration(double step, double newDuration)
{
    window = DomainWindow::whole(newDuration);
    if (backgroundEditor != nullptr)
    {
        backgroundEditor->setStep(step);
        // A new duration means new frames: the editor reads its track again.
        backgroundEditor->objectChanged(DralTypes::change_other);
        backgroundEditor->setViewBoundsToContent();
        // The selection keeps its times; its edges stand where they fall on the new length.
        if (!empty)
            placeSelection();
    }
    needsRedraw = true;
    repaint();
}

// Turns two pixel edges into times and indexes, keeps them and tells the owner. When no region is
// marked, the values are cleared again after the call, so the strip does not take the reported
// span for a region of its own.
void RegionScrollbar::notifySelectionChanged(int left, int right)
{
    if (backgroundEditor == nullptr)
        return;
    startTime = backgroundEditor->editorGetInvX(left);
    startIndex = static_cast<int>(backgroundEditor->editorGetInvXIndex(left));
    endTime = backgroundEditor->editorGetInvX(right);
    endIndex = static_cast<int>(backgroundEditor->editorGetInvXIndex(right));
    if (owner != nullptr)
        owner->selectionChanged(startTime, endTime, startIndex, endIndex);
    if (empty)
        clearTimesAndIndexes();
}

void RegionScrollbar::report()
{
    if (narrow)
    {
        // A narrow region lives in its times; its edges meet at one pixel.
        if (backgroundEditor == nullptr)
            return;
        // The index is looked up at the pixel position of the time, the same way round as for a
        // plain region.
        startIndex = static_cast<int>(
            backgroundEditor->editorGetInvXIndex(backgroundEditor->editorGetX(startTime)));
        endIndex = static_cast<int>(
            backgroundEditor->editorGetInvXIndex(backgroundEditor->editorGetX(endTime)));
        if (owner != nullptr)
            owner->selectionChanged(startTime, endTime, startIndex, endIndex);
        return;
    }
    notifySelectionChanged(leftEdge, rightEdge);
}

// With no region marked, the owner is told the full width of the strip, from pixel 0 to its right
// end.
void RegionScrollbar::reportWhole()
{
    notifySelectionChanged(0, getWidth());
    clearTimesAndIndexes();
}

// Sends both times through the editor's pixel position and back, so they are times which that
// mapping yields. Needs a background editor.
void RegionScrollbar::snapTimes()
{
    startTime = backgroundEditor->editorGetInvX(backgroundEditor->editorGetX(startTime));
    endTime = backgroundEditor->editorGetInvX(backgroundEditor->editorGetX(endTime));
}

// Moves each end by a share of the length: inwards for a positive factor, outwards for a negative
// one. With 1/20, times 4.0 and 6.0 give a step of 0.1 and become 4.1 and 5.9 before snapping.
// Widening then steps by 0.09, to 4.01 and 5.99, so the two are not exact inverses. Needs a
// background editor; dragTo returns early without one.
void RegionScrollbar::scaleTimes(double factor)
{
    const double step = (endTime - startTime) * factor;
    startTime = std::max(0.0, startTime + step);
    // The upper limit is the domain's length, but never below the start. The next test still has
    // to catch an end that the step itself took before the start.
    endTime = std::min(std::max(getEditorDomainLength(), startTime), endTime - step);
    if (endTime < startTime)
        endTime = startTime;
    snapTimes();
    const int middle =
        DralUtilities::limitPixel(backgroundEditor->editorGetX((startTime + endTime) / 2.0));
    leftEdge = rightEdge = middle;
}

void RegionScrollbar::initBackgroundOffscreen()
{
    const int w = getWidth();
    const int h = getHeight();
    if (w < 1 || h < 1)
        return;
    if (!backgroundImage.isValid() || backgroundImage.getWidth() != w ||
        backgroundImage.getHeight() != h)
        backgroundImage = newPicture(juce::Image::ARGB, w, h);
    // The background colour here is not opaque, so without the clear it would blend with the
    // pixels of the last drawing.
    backgroundImage.clear(backgroundImage.getBounds(), juce::Colours::transparentWhite);
    juce::Graphics g(backgroundImage);
    paintRegionScrollbar(g);
}

void RegionScrollbar::paintRegionScrollbar(juce::Graphics& g)
{
    g.fillAll(backgroundColour);
    if (backgroundEditor != nullptr)
        backgroundEditor->paintEditor(g);
}

void RegionScrollbar::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    if (backgroundColour.isOpaque())
    {
        // On an opaque background the strip is painted straight: a picture of
        // it would give the same pixels at the cost of a clear and a blend,
        // and its wave changes with every list.
        backgroundImage = juce::Image();
        paintRegionScrollbar(g);
        needsRedraw = false;
    }
    else
    {
        // The picture holds only the background and the editor. The region is painted over it
        // below, so a moved region does not need the editor drawn again.
        if (!backgroundImage.isValid() || backgroundImage.getWidth() != w ||
            backgroundImage.getHeight() != h || needsRedraw)
        {
            initBackgroundOffscreen();
            needsRedraw = false;
        }
        if (backgroundImage.isValid())
            DirectCanvas::drawImageAt(g, backgroundImage, 0, 0);
    }
    // The line is centred on the strip's lower border, so only its upper half falls inside.
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.drawLine(0.0f, static_cast<float>(h), static_cast<float>(w), static_cast<float>(h));
    if (empty || leftEdge < 0)
        return;
    if (narrow)
    {
        g.setColour(juce::Colours::lightsalmon.withAlpha(0.4f));
        g.fillRect(leftEdge - 2, 0, 5, h);
        return;
    }
    g.setColour(selectionColour.withAlpha(0.4f));
    g.fillRect(leftEdge, 0, rightEdge - leftEdge, h);
    // A second layer over the first darkens the resize zones: two fills at 0.4 cover 1 - 0.6 x 0.6
    // = 0.64.
    g.fillRect(leftEdge, 0, EdgeZone, h);
    g.fillRect(rightEdge - EdgeZone, 0, EdgeZone, h);
}

void RegionScrollbar::resized()
{
    if (backgroundEditor == nullptr)
        return;
    backgroundEditor->setBounds(getLocalBounds());
    // A new size moves the edges, not the selection's times.
    placeSelection();
    needsRedraw = true;
    repaint();
}

// Picks the action for the drags that follow. For a plain region from 100 to 150, x from 145
// resizes the right edge, 106 to 144 moves it, and 100 to 105 resizes the left edge. The right end
// is tested first, so a region 5 pixels wide is resized by its right edge wherever it is pressed.
// A press outside drops the region and starts a new one.
void RegionScrollbar::pressAt(int x, int y)
{
    if (selection.contains(x, y))
    {
        if (narrow)
        {
            moving = true;
            leftEdge = rightEdge = selection.getX() + 2;
        }
        else if (x >= selection.getRight() - EdgeZone)
            resizingRight = true;
        else if (x > selection.getX() + EdgeZone)
        {
            moving = true;
            leftEdge = selection.getX();
            rightEdge = selection.getRight();
        }
        else
            resizingLeft = true;
        lastX = x;
        lastY = y;
        return;
    }
    if (backgroundEditor == nullptr)
        return;
    if (!empty)
        setSelectionEmpty();
    // The region stays empty until a drag, so a press and release without one makes releaseAt
    // report the whole strip.
    leftEdge = rightEdge = x;
    startTime = endTime = backgroundEditor->editorGetInvX(x);
    startIndex = endIndex = static_cast<int>(backgroundEditor->editorGetInvXIndex(x));
}

// Runs one step of the action that pressAt chose; with none chosen, it draws out a new region. A
// horizontal drag moves or resizes, a vertical one widens (down) or narrows (up).
void RegionScrollbar::dragTo(int x, int y)
{
    if (backgroundEditor == nullptr)
        return;
    const int W = getWidth();
    if (!moving && !resizingLeft && !resizingRight)
    {
        if (x < leftEdge)
            leftEdge = x;
        else
            rightEdge = x;
        leftEdge = std::max(leftEdge, 0);
        rightEdge = std::min(rightEdge, W);
        // Has to come before the report, which clears the times again while the region counts as
        // empty.
        empty = false;
        report();
        return;
    }
    const int dx = x - lastX;
    const int dy = y - lastY;
    // The direction is settled by the first step and holds until the release, so a wavering
    // pointer does not switch between moving and narrowing. Equal distances count as horizontal.
    if (!directionDecided)
    {
        verticalDrag = std::abs(dx) < std::abs(dy);
        directionDecided = true;
    }
    if (!verticalDrag)
    {
        if (resizingLeft)
        {
            // Distance from the edge to the pointer. When the edge is stopped at 0, lastX is set
            // to where the pointer would hold it: edge 10, lastX 12 and x -5 give edge 0 and lastX
            // 2, so the edge moves again only from there.
            const int grip = lastX - leftEdge;
            leftEdge += dx;
            if (leftEdge < 0)
            {
                leftEdge = 0;
                lastX = grip;
            }
            else if (leftEdge > rightEdge - MinWidth)
            {
                leftEdge = rightEdge - MinWidth;
                lastX = rightEdge - 2;
            }
            else
                lastX = x;
            report();
        }
        else if (resizingRight)
        {
            // Negative when the pointer is left of the edge: with a width of 200, edge 190 and
            // lastX 188 give -2, and an edge stopped at 200 leaves lastX at 198.
            const int grip = lastX - rightEdge;
            rightEdge += dx;
            if (rightEdge >= W)
            {
                rightEdge = W;
                lastX = W + grip;
            }
            else if (rightEdge < leftEdge + MinWidth)
            {
                rightEdge = leftEdge + MinWidth;
                lastX = leftEdge + 2;
            }
            else
                lastX = x;
            report();
        }
        else if (narrow)
        {
            leftEdge += dx;
            rightEdge = leftEdge;
            // The time that dx pixels span. Subtracting the time at pixel 0 leaves a length,
            // whatever time the axis begins at.
            const double span = backgroundEditor->editorGetInvX(dx) - backgroundEditor->editorGetInvX(0);
            startTime += span;
            endTime += span;
            // Taken before the limits are applied, so a grip pushed against either end stops there
            // with its length kept.
            const double length = endTime - startTime;
            const double end = getEditorDomainLength();
            if (startTime < 0.0)
            {
                startTime = 0.0;
                endTime = length;
                leftEdge = rightEdge = 0;
                startIndex = endIndex = 0;
            }
            else if (endTime > end)
            {
                endTime = end;
                startTime = end - length;
                leftEdge = rightEdge = W;
            }
            lastX = x;
            snapTimes();
            report();
        }
        else
        {
            // The region stops at the ends with its width kept. With W 200, a region from 150 to
            // 180 and lastX 160, x 200 would give 190 to 220; it becomes 170 to 200 and lastX 180.
            const int grip = lastX - leftEdge;
            const int width = rightEdge - leftEdge;
            leftEdge += dx;
            rightEdge += dx;
            if (leftEdge < 0)
            {
                leftEdge = 0;
                rightEdge = width;
                lastX = grip;
            }
            else if (rightEdge > W)
            {
                rightEdge = W;
                leftEdge = W - width;
                lastX = leftEdge + grip;
            }
            else
                lastX = x;
            report();
        }
        return;
    }
    // A vertical drag begun on an edge does nothing.
    if (resizingLeft || resizingRight)
        return;
    if (dy > 0)
    {
        if (!narrow)
        {
            leftEdge = std::max(0, leftEdge - dy);
            rightEdge = std::min(W, rightEdge + dy);
            report();
        }
        else
        {
            scaleTimes(-NarrowStep);
            report();
            // Widening past the start time stored when the region became a grip makes it a plain
            // region again, and the edges take over from the times. The report above still runs in
            // the narrow state, so it uses the times.
            if (startTime <= narrowStart)
            {
                narrow = false;
                leftEdge = backgroundEditor->editorGetX(startTime);
                rightEdge = backgroundEditor->editorGetX(endTime);
            }
        }
    }
    else if (!narrow)
    {
        const int d = -dy;
        // An edge resting on an end of the strip stays there and only the other one moves;
        // otherwise both do. With W 200 and d 10, 0 to 80 becomes 0 to 70, 40 to 80 becomes 50 to
        // 70, and 0 to 200 becomes 10 to 190.
        const bool atLeft = leftEdge == 0;
        const bool atRight = rightEdge == W;
        int left = leftEdge;
        int right = rightEdge;
        if (atLeft && !atRight)
            right -= d;
        else if (atRight && !atLeft)
            left += d;
        else
        {
            left += d;
            right -= d;
        }
        // The edges would meet or cross, as 40 and 50 do with d 6, so pixels can no longer
        // describe the region. The crossed edges are dropped and the last times are narrowed from
        // here on.
        if (left >= right)
        {
            narrow = true;
            narrowStart = startTime;
            narrowEnd = endTime;
            scaleTimes(NarrowStep);
        }
        else
        {
            leftEdge = left;
            rightEdge = right;
        }
        report();
    }
    else
    {
        scaleTimes(NarrowStep);
        report();
    }
    // The next vertical step is measured from here. lastX can stay, as dx is not used once the
    // drag is vertical.
    lastY = y;
}

// Ends the gesture. dragTo itself moves only the edges, so the hit rectangle is rebuilt here for
// the next press, from the times for a grip and from the edges for a plain region.
void RegionScrollbar::releaseAt()
{
    if (empty)
        reportWhole();
    else if (narrow)
        placeSelection();
    else
    {
        // Released, the region lies within the strip, as a drag keeps it: one marked past
        // an end (a window centred near the first band) is taken up to that end.
        leftEdge = std::max(leftEdge, 0);
        rightEdge = std::min(rightEdge, getWidth());
        selection = {leftEdge, 0, rightEdge - leftEdge, getHeight()};
        report();
    }
    moving = resizingLeft = resizingRight = false;
    directionDecided = verticalDrag = false;
    if (!empty)
        lastX = lastY = -1;
    repaint();
}

// A double click on the region removes it and reports the whole strip; elsewhere it does nothing.
void RegionScrollbar::doubleClickAt(int x, int y)
{
    if (!selection.contains(x, y))
        return;
    setSelectionEmpty();
    if (backgroundEditor != nullptr)
        reportWhole();
    repaint();
}

void RegionScrollbar::setCursorShown(bool resize)
{
    resizeCursor = resize;
    DralEditorListener* l = owner != nullptr ? owner->getEditorListener() : nullptr;
    if (l != nullptr)
        l->cursorChanged(resize ? juce::MouseCursor::LeftRightResizeCursor
                                : juce::MouseCursor::NormalCursor);
}

// Only x counts. The resize cursor belongs to the two edge zones of a plain region; a grip can
// only be moved and keeps the normal cursor.
void RegionScrollbar::moveTo(int x)
{
    if (empty)
        return;
    const bool inside = x >= selection.getX() && x <= selection.getRight();
    const bool zone = !narrow && inside &&
                      (x <= selection.getX() + EdgeZone || x >= selection.getRight() - EdgeZone);
    // The listener is told only when the cursor changes, not at each move.
    if (zone != resizeCursor)
        setCursorShown(zone);
}

void RegionScrollbar::mouseDown(const juce::MouseEvent& e)
{
    pressAt(e.x, e.y);
}

void RegionScrollbar::mouseDrag(const juce::MouseEvent& e)
{
    dragTo(e.x, e.y);
}

void RegionScrollbar::mouseUp(const juce::MouseEvent&)
{
    releaseAt();
}

void RegionScrollbar::mouseMove(const juce::MouseEvent& e)
{
    moveTo(e.x);
}

void RegionScrollbar::mouseExit(const juce::MouseEvent&)
{
    setCursorShown(false);
}

void RegionScrollbar::mouseDoubleClick(const juce::MouseEvent& e)
{
    doubleClickAt(e.x, e.y);
}

// ---- RegionScrollbarContainer

RegionScrollbarContainer::RegionScrollbarContainer(RegionScrollbarOwner* regionOwner)
    : owner(regionOwner)
{
    // Made before the ruler, which is given this container: domainWindow reads the strip without a
    // null test.
    strip = std::make_unique<RegionScrollbar>(regionOwner);
    ruler = std::make_unique<EditorDomainRuler>(this);
    addAndMakeVisible(strip.get());
    addAndMakeVisible(ruler.get());
}

RegionScrollbarContainer::~RegionScrollbarContainer()
{
    // Both children are detached while they still exist; their owning pointers destroy them
    // afterwards.
    removeAllChildren();
}

// The reference is to a member that the next call overwrites. Without a background editor the
// length is 1.
const DomainWindow& RegionScrollbarContainer::domainWindow()
{
    // The editor's length follows its track: read at each question.
    window = DomainWindow::whole(strip->getEditorDomainLength());
    return window;
}

DralEditorListener* RegionScrollbarContainer::getDralListener()
{
    return owner != nullptr ? owner->getEditorListener() : nullptr;
}

// Keeps the strip and ruler between the band axis margins. At 400 by 60 with margins 50 and 30,
// the strip gets x 50, width 320, height 52, and the ruler the 8 pixels below. The limits at 0
// keep sizes from going negative when the container is smaller than margins or ruler.
void RegionScrollbarContainer::resized()
{
    const int x = std::min(axis.getLeft(), getWidth());
    const int w = std::max(0, getWidth() - axis.getLeftAndRight());
    const int h = getHeight();
    strip->setBounds(x, 0, w, rulerVisible ? std::max(0, h - RulerHeight) : h);
    if (rulerVisible)
        ruler->setBounds(x, std::max(0, h - RulerHeight), w, std::min(h, RulerHeight));
}

void RegionScrollbarContainer::paint(juce::Graphics& g)
{
    // Beside the band axis: the strip's ground and its bottom line, across the whole width.
    if (axis.getLeftAndRight() == 0)
        return;
    const int h = strip->getHeight();
    g.setColour(background);
    g.fillRect(0, 0, getWidth(), h);
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.drawLine(0.0f, static_cast<float>(h), static_cast<float>(getWidth()), static_cast<float>(h));
}

void RegionScrollbarContainer::setBandAxis(int left, int right)
{
    // JUCE orders the sides top, left, bottom, right. Negative margins count as 0.
    const juce::BorderSize<int> next(0, std::max(0, left), 0, std::max(0, right));
    if (next == axis)
        return;
    axis = next;
    resized();
    repaint();
}

void RegionScrollbarContainer::setBackgroundColor(juce::Colour c)
{
    // Kept here as well, because paint fills the margins beside the strip itself.
    background = c;
    repaint();
    strip->setBackgroundColour(c);
    ruler->setDomainRulerBackgroundColor(c);
}

void RegionScrollbarContainer::setForegroundColor(juce::Colour c)
{
    strip->setForegroundColour(c);
    ruler->setDomainRulerForegroundColor(c);
}

void RegionScrollbarContainer::setDomainRulerVisible(bool visible)
{
    // Set before the layout, which reads it: hiding the ruler gives its height to the strip.
    rulerVisible = visible;
    ruler->setVisible(visible);
    resized();
}

void RegionScrollbarContainer::refresh(double step, double newDuration)
{
    // The strip goes first, since its editor reads the track again there and the ruler's domain
    // window takes its length from that editor.
    strip->setDuration(step, newDuration);
    if (rulerVisible)
        ruler->containerChanged();
}
