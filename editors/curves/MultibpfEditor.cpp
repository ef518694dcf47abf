/*
 * Edits several break-point curves that share one data object, drawn either in stacked lanes or
 * superposed over the whole view. Mouse and key handlers first settle which curve is meant,
 * through curveUnderMouse or the foremost index, and then hand the work to CurveEditor.
 * getBpfBounds defines each lane's place and value range, and laneMap turns that into the pixel
 * map used for hit tests, value reading and moves. Access to the record's data is mostly wrapped
 * in short RecordLock scopes, with reports and refreshes after them. A single curve can also be
 * opened in an inner editor, which then covers the view and receives the data changes.
 */
#include "editors/curves/MultibpfEditor.h"

#include "editors/framework/core/DralLanes.h"
#include "editors/framework/widgets/EditorInnerBar.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace
{
// Keeps the line visible on light and dark backgrounds: brightness above 0.6 darkens the colour,
// anything else brightens it. The alpha of 0.3 leaves the curves readable over it.
juce::Colour zeroLineOf(juce::Colour background)
{
    return (background.getBrightness() > 0.6f ? background.darker(0.4f) : background.brighter(0.4f))
        .withAlpha(0.3f);
}
} // namespace

MultibpfEditor* createMultibpfEditor(void* dataObject, void* dataHandle,
                                     _dral_guiInterfaceMultibpf* record, DralContainer* container,
                                     DralEditorListener* listener)
{
    return new MultibpfEditor(dataObject, dataHandle, record, container, listener);
}

MultibpfEditor::MultibpfEditor(void* object, void* handle, _dral_guiInterfaceMultibpf* record,
                               DralContainer* editorContainer, DralEditorListener* editorListener)
    : CurveEditor(object, handle, editorListener, editorContainer, CurvePointSlots::of(record),
                  false),
      guiInterface(record)
{
    // Derived from the background, so backgroundColorChanged has to compute it again.
    zeroLineColour = zeroLineOf(backgroundColor);
    namesFont = textFont;
    rangeSkipsInfinities = true;
    for (int c = 0; c < curveCount(); ++c)
        visibleIndexes.add(c);
    DralEditor::initOriginalLength(true);
    DralEditor::init_v_range(true, DralTypes::autobounds_minmax);
    init_color_mode();
    viewName = interfaceName;
}

MultibpfEditor::~MultibpfEditor()
{
    // The inner editor is a raw pointer, so it is detached and handed to deleteInnerEditor here;
    // closeInnerEditor is not used because its redraw and container update have no place in
    // destruction.
    if (innerEditor != nullptr)
    {
        removeChildComponent(innerEditor);
        deleteInnerEditor(innerEditor);
        innerEditor = nullptr;
    }
}

void MultibpfEditor::init_color_mode()
{
    setColorMode(juce::StringArray("fgcolor"));
}

// ---------------------------------------------------------------- curves and lanes

int MultibpfEditor::curveCount(void* object)
{
    // Without a record or its count function there are no curves, and the callers take their
    // empty-view paths.
    if (guiInterface == nullptr || guiInterface->get_bpf_num == nullptr)
        return 0;
    // Counts are read under the lock too (it is re-entrant).
    RecordLock lock(*this, object);
    return guiInterface->get_bpf_num(object, dataHandle);
}

int MultibpfEditor::curveCount()
{
    return curveCount(dataObject);
}

// The number of lanes, which may be smaller than the number of curves. Positions from 0 to this
// count are lane positions; shownCurve turns them into curve indexes.
int MultibpfEditor::shownCount(void* object)
{
    return allVisible ? curveCount(object) : visibleIndexes.size();
}

int MultibpfEditor::curveOfEdits()
{
    // The foremost index may outlive its curve; no curve index outside the curves reaches
    // the record.
    const int n = curveCount();
    // With 3 curves a foremost index of 4 gives 2; with no curves the upper limit is held at 0, so
    // the result is 0 and not -1. viewForemost itself stays as it was.
    return juce::jlimit(0, std::max(0, n - 1), viewForemost);
}

int MultibpfEditor::rangeCurveCount(void* object)
{
    // Hidden curves are counted too, unlike in shownCount.
    return curveCount(object);
}

// Writes two atoms and returns that number, so the array needs room for at least two and further
// atoms follow from index 2.
int MultibpfEditor::reportHead(EditorAtom* atoms, const char* word)
{
    atoms[0] = EditorAtom::fromText(word);
    atoms[1] = EditorAtom::fromInteger(curveOfEdits());
    return 2;
}

void MultibpfEditor::getBpfBounds(void* object, int curve, double* low, double* range,
                                  int* laneOffset, int* laneSize)
{
    // Lanes split the value axis: the width in a vertical view, the height in a horizontal one. In
    // a view 300 pixels high with 3 lanes, position 1 starts at 100. In a vertical view 300 wide,
    // position 0 starts at 300 - 100 * 1 = 200, so lane 0 is the rightmost.
    const bool vertical = container != nullptr && container->isVertical();
    const int count = shownCount(object);
    const int total = vertical ? getWidth() : getHeight();
    *low = 0.0;
    *range = 0.0;
    *laneOffset = 0;
    *laneSize = total;
    // Leaves before the division by count below; the lane then stays the whole view.
    if (count < 1)
        return;
    // The place of a lane follows the curve's position in the visible list: with curves 2 and 5
    // shown, curve 5 takes position 1.
    const int position = allVisible ? curve : visibleIndexes.indexOf(curve);
    *laneSize = total / count;
    if (layoutSuperposed != 0)
    {
        *laneOffset = 0;
        *laneSize = total;
    }
    else
        *laneOffset = vertical ? total - *laneSize * (position + 1) : *laneSize * position;
    *low = viewMin;
    *range = viewRange;
    // With automatic bounds each curve is scaled by its own minimum and maximum in place of the
    // view's shared range, so equal heights in two lanes may stand for different values.
    if (autoboundsMode != DralTypes::autobounds_off && isCurve(object, curve) &&
        guiInterface->get_min_max_values != nullptr)
    {
        double min = 0.0, max = 0.0;
        {
            RecordLock lock(*this, object);
            guiInterface->get_min_max_values(object, dataHandle, curve, &min, &max);
        }
        *low = min;
        *range = std::abs(max - min);
    }
    // A constant curve has no extent. With minimum and maximum both 3 the range becomes 1, and the
    // lane shows 3 to 4 without a zero divisor.
    if (*range == 0.0)
        *range = 1.0;
}

// The domain axis comes from the view's map and is the same for all lanes; the value axis is
// replaced by the lane's range, offset and size.
CurvePixelMap MultibpfEditor::laneMap(void* object, int curve)
{
    double low = 0.0, range = 1.0;
    int laneStart = 0, size = 0;
    getBpfBounds(object, curve, &low, &range, &laneStart, &size);
    return viewPixelMap().withLane(low, range, laneStart, size);
}

CurvePixelMap MultibpfEditor::pixelMap()
{
    // Uses the clamped foremost curve, so the map belongs to the curve that edits go to.
    return laneMap(dataObject, curveOfEdits());
}

// The inverse of the lane layout in getBpfBounds; returns a curve index, or -1 when no curve is
// shown.
int MultibpfEditor::curveUnderMouse(int x, int y)
{
    const int count = shownCount(dataObject);
    if (count < 1)
        return -1;
    const bool vertical = container != nullptr && container->isVertical();
    const float c = static_cast<float>(count);
    // At a height of 300 with 3 lanes, y = 150 gives 1.5 and so lane 1. In a vertical view 300
    // wide, x = 50 gives 3 - 0.5 = 2.5 and so lane 2, the leftmost. A view of zero size divides by
    // zero, which the finite test below turns into lane 0.
    const float lane = vertical ? c - static_cast<float>(x) / (static_cast<float>(getWidth()) / c)
                                : static_cast<float>(y) / (static_cast<float>(getHeight()) / c);
    // x = 0 in a vertical view gives the lane count itself: the last lane.
    const int k = juce::jlimit(0, count - 1, std::isfinite(lane) ? static_cast<int>(lane) : 0);
    // k is a lane position, which differs from the curve index as soon as curves are hidden.
    return shownCurve(k);
}

// ---------------------------------------------------------------- hit test

int MultibpfEditor::multibpfGetPointAt(void* object, int curve, int x, int y, int* curveFound,
                                       double* pointX, double* pointY)
{
    const int shown = shownCount(object);
    // A negative curve asks for a search through the shown curves. Superposed curves share the
    // same pixels, so there the search is made even when a curve is given.
    const bool all = curve < 0 || layoutSuperposed != 0;
    const int candidates = all ? shown : 1;
    const int n = slots.get_size != nullptr ? slots.get_size(object, dataHandle) : 0;
    if (n <= 0 || slots.get_point == nullptr)
        return -1;
    // The first hit ends the search, so where superposed curves overlap the one earlier in the
    // shown order wins, whichever is foremost.
    for (int k = 0; k < candidates; ++k)
    {
        const int c = all ? shownCurve(k) : curve;
        if (!isCurve(object, c))
            continue;
        // Each curve needs its own map, as lane and value range can differ from curve to curve.
        const CurvePixelMap m = laneMap(object, c);
        const int zero = m.valuePixel(0.0);
        const int md = m.vertical ? y : x;
        const int mv = m.vertical ? x : y;
        // The loop slides a pair of neighbouring points along the curve: the next point read
        // becomes the current one in the following round, so each point is fetched from the record
        // once.
        double x0 = 0.0, y0 = 0.0;
        slots.get_point(object, dataHandle, c, 0, &x0, &y0);
        int d0 = m.domainPixel(x0);
        for (int i = 0; i < n; ++i)
        {
            double x1 = 0.0, y1 = 0.0;
            // The last point has no successor; the far edge of the view stands in as its next
            // pixel.
            int d1 = m.domainExtent();
            if (i + 1 < n)
            {
                slots.get_point(object, dataHandle, c, i + 1, &x1, &y1);
                d1 = m.domainPixel(x1);
            }
            // The domain-axis test first: most points fail it.
            if (hitsAlongDomain(shape, pointsCrowded, md, d0, d1) &&
                hitsAcrossValues(shape, pointsCrowded, m.vertical, mv, m.valuePixel(y0), zero, y0))
            {
                // The curve is reported only after a search. When one lane was asked for, the
                // caller's initial value remains, which getPointAt relies on.
                if (all && curveFound != nullptr)
                    *curveFound = c;
                *pointX = x0;
                *pointY = y0;
                return i;
            }
            x0 = x1;
            y0 = y1;
            d0 = d1;
        }
    }
    return -1;
}

int MultibpfEditor::getPointAt(int x, int y, double* pointX, double* pointY)
{
    // A mouse-down: a hit on another curve makes it the foremost one.
    int found = -1;
    // In stacked lanes the test is limited to the foremost curve, which startDragging has already
    // set to the lane under the mouse. found then stays -1 and viewForemost is left alone.
    const int curve = layoutSuperposed != 0 ? -1 : curveOfEdits();
    const int hit = multibpfGetPointAt(dataObject, curve, x, y, &found, pointX, pointY);
    if (found >= 0)
        viewForemost = found;
    return hit;
}

// A pure query: unlike getPointAt it drops the curve found and leaves the foremost curve
// unchanged. The lane under the mouse is therefore tested directly.
bool MultibpfEditor::clickOnData(int x, int y)
{
    if (shownCount(dataObject) < 1)
        return false;
    const int curve = layoutSuperposed != 0 ? -1 : curveUnderMouse(x, y);
    RecordLock lock(*this);
    double px = 0.0, py = 0.0;
    int found = -1;
    return multibpfGetPointAt(dataObject, curve, x, y, &found, &px, &py) >= 0;
}

// ---------------------------------------------------------------- mouse

void MultibpfEditor::addToLocation(int x, int y, bool shift)
{
    // With no curve shown a click inserts nothing.
    if (shownCount(dataObject) < 1)
        return;
    // The insertion works on the foremost curve, so the clicked lane must become foremost first.
    // The check above guarantees a curve here, never -1.
    if (layoutSuperposed == 0)
        viewForemost = curveUnderMouse(x, y);
    double t = 0.0, v = 0.0;
    int i = -1;
    {
        // The lock ends with the insertion; the report, the change notice and the drag run after
        // its release.
        RecordLock lock(*this);
        i = insertAtMouse(x, y, shift, &t, &v);
    }
    if (i >= 0)
    {
        reportAdded(t, v);
        objectChanged(DralTypes::change_other);
        // The new point is grabbed as a press on it grabs: with shift, that press
        // takes it out of the selection again.
        startDragging(x, y, 0, 0, shift, false);
    }
    if (container != nullptr)
        container->refresh();
}

void MultibpfEditor::deleteViewSelection()
{
    // Here the report goes out before the views learn of the change.
    std::array<EditorAtom, reportCapacity> atoms;
    const int count = removeSelection(atoms.data());
    sendReport(atoms.data(), count);
    objectChanged(DralTypes::change_other);
    if (container != nullptr)
        container->refresh();
}

void MultibpfEditor::startDragging(int x, int y, int dx, int dy, bool shift, bool alt)
{
    if (shownCount(dataObject) < 1)
        return;
    // Chosen before the base class starts the drag, since its hit test through getPointAt looks at
    // the foremost curve.
    if (layoutSuperposed == 0)
        viewForemost = curveUnderMouse(x, y);
    CurveEditor::startDragging(x, y, dx, dy, shift, alt);
}

bool MultibpfEditor::getMovingCoordinates(double* t, double* v)
{
    // The value is read through the lane under the mouse.
    const int curve =
        layoutSuperposed == 0 ? curveUnderMouse(mousePositionX, mousePositionY) : curveOfEdits();
    // curveUnderMouse gives -1 when nothing is shown; the maximum turns that into curve 0.
    dataAt(laneMap(dataObject, std::max(curve, 0)), mousePositionX, mousePositionY, t, v);
    return true;
}

void MultibpfEditor::doubleClick(int x, int y, bool command, bool)
{
    // Only stacked lanes tell which curve was meant. With the layout superposed, a command double
    // click falls through and clears the selection like a plain one.
    if (command && layoutSuperposed == 0)
    {
        const int curve = curveUnderMouse(x, y);
        if (curve < 0)
            return;
        openEditorForBpf(curve);
        refreshWalk();
        return;
    }
    editorDeselectAll();
    hidePasteCursor();
    refreshChain();
}

// ---------------------------------------------------------------- value lists

void MultibpfEditor::setViewValues(int count, EditorAtom* atoms)
{
    // Atom 0 names the curve; a curve that does not exist changes nothing.
    if (count < 1 || atoms[0].type != EditorAtom::typeInteger ||
        !isCurve(dataObject, atoms[0].integer))
        return;
    setValueTriples(atoms[0].integer, 1, count, atoms);
}

void MultibpfEditor::addViewValues(int count, EditorAtom* atoms)
{
    // The order of the tests matters: the count guards the read of atom 0, and its type guards the
    // use of its integer.
    if (count < 1 || atoms[0].type != EditorAtom::typeInteger ||
        !isCurve(dataObject, atoms[0].integer))
        return;
    addValuePairs(atoms[0].integer, 1, count, atoms);
}

// ---------------------------------------------------------------- keys

void MultibpfEditor::domainMove(int delta)
{
    // delta counts screen pixels along the domain, which is y in a vertical view and x otherwise.
    const bool vertical = container != nullptr && container->isVertical();
    {
        RecordLock lock(*this);
        moveSelection(vertical ? 0 : delta, vertical ? delta : 0);
    }
    refreshChain();
    updateSelectionRect();
}

void MultibpfEditor::stepForemost(int direction)
{
    // Steps through the visible curves when some are hidden. No data is touched, so a refresh is
    // enough.
    viewForemost = DralLanes::steppedForemost(viewForemost, direction, allVisible, visibleIndexes,
                                              curveCount());
    refreshChain();
}

void MultibpfEditor::changeSelectionToLeft(bool shift)
{
    if (!selection.isEmpty())
    {
        // Takes the first entry as the leftmost point, which holds as long as the selection is in
        // ascending order. From {3, 4}, shift gives {2, 3, 4} and a plain key gives {2}. At point
        // 0, shift changes nothing and a plain key collapses the selection to {0}.
        const int f = selection.getFirst();
        if (shift)
        {
            if (f == 0)
                return;
            addSelected(f - 1);
        }
        else
        {
            editorDeselectAll();
            addSelected(std::max(f - 1, 0));
        }
    }
    else
    {
        int n = 0;
        {
            RecordLock lock(*this);
            n = pointCount();
        }
        if (n < 1)
            return;
        addSelected(n - 1); // an empty selection enters at the last point
    }
    updateSelectionRect();
    refreshChain();
}

void MultibpfEditor::changeSelectionToRight(bool shift)
{
    // The point count is needed in both branches: as the upper bound for a step, and to see
    // whether there is a point to enter at.
    int n = 0;
    {
        RecordLock lock(*this);
        n = pointCount();
    }
    if (!selection.isEmpty())
    {
        // The counterpart at the right end: with 5 points, {1, 2} becomes {1, 2, 3} with shift and
        // {3} without. From {3, 4}, shift does nothing and a plain key leaves {4}.
        const int l = selection.getLast();
        if (shift)
        {
            if (l >= n - 1)
                return;
            addSelected(l + 1);
        }
        else
        {
            editorDeselectAll();
            addSelected(l >= n - 1 ? n - 1 : l + 1);
        }
    }
    else
    {
        if (n < 1)
            return;
        addSelected(0);
    }
    updateSelectionRect();
    refreshChain();
}

void MultibpfEditor::moveAcrossValues(bool larger, bool shift)
{
    // Larger values lie right in a vertical view, up in a horizontal one; the selection
    // stops at its lane's edge.
    const CurvePixelMap m = pixelMap();
    const int size = m.valueSpan();
    double maxPixel = 0.0, minPixel = 0.0;
    getMinMaxValuePixInSelection(&maxPixel, &minPixel);
    // Pixels grow to the right and downwards, so a larger value means +1 in a vertical view and -1
    // in a horizontal one.
    const int keyStep = (larger == m.vertical ? 1 : -1) * (shift ? 5 : 1);
    // The step is cut where the outermost selected point would leave the lane. With a size of 100
    // and a highest pixel of 98, a step of 5 becomes 2; with a lowest pixel of 3, a step of -5
    // becomes -3. The whole selection moves by this one amount and so keeps its form.
    const int delta =
        keyStep > 0 ? (maxPixel + keyStep <= size ? keyStep : static_cast<int>(size - maxPixel))
                    : (minPixel + keyStep >= 0 ? keyStep : -static_cast<int>(minPixel));
    {
        RecordLock lock(*this);
        moveSelection(m.vertical ? delta : 0, m.vertical ? 0 : delta);
    }
    refreshChain();
}

void MultibpfEditor::moveSelectionToUp(bool shift)
{
    moveAcrossValues(true, shift);
}

void MultibpfEditor::moveSelectionToDown(bool shift)
{
    moveAcrossValues(false, shift);
}

bool MultibpfEditor::keyPressed(const juce::KeyPress& key)
{
    const juce::ModifierKeys mods = key.getModifiers();
    const bool command = DralModifiers::isCommandDown(mods);
    const bool shift = DralModifiers::isShiftDown(mods);
    const int code = key.getKeyCode();
    // The key counts as handled even with nothing selected, so it does not travel on to the parent
    // component.
    if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
    {
        if (!selection.isEmpty())
            deleteViewSelection();
        return true;
    }
    const bool vertical = container != nullptr && container->isVertical();
    // Along the domain: left/right in a horizontal view, up/down in a vertical one; across
    // the lanes the other pair, towards larger values up (horizontal) or right (vertical).
    const int backKey = vertical ? juce::KeyPress::upKey : juce::KeyPress::leftKey;
    const int forthKey = vertical ? juce::KeyPress::downKey : juce::KeyPress::rightKey;
    const int largerKey = vertical ? juce::KeyPress::rightKey : juce::KeyPress::upKey;
    const int smallerKey = vertical ? juce::KeyPress::leftKey : juce::KeyPress::downKey;
    const bool empty = selection.isEmpty();
    // Used for moves along the domain; moveAcrossValues works out its own step from shift.
    const int keyStep = shift ? 5 : 1;
    if (code == backKey || code == forthKey)
    {
        const bool forth = code == forthKey;
        if (!command)
            forth ? changeSelectionToRight(shift) : changeSelectionToLeft(shift);
        else if (!empty)
            domainMove(forth ? keyStep : -keyStep);
        else if (forth || vertical)
            updateSelectionRect();
        return true;
    }
    if (code == largerKey || code == smallerKey)
    {
        const bool larger = code == largerKey;
        // Without command these keys change the foremost curve; with it they move the selected
        // points in value.
        if (!command)
            stepForemost(larger ? -1 : 1); // lane 0 lies at the top, or at the right
        else if (!empty)
            larger ? moveSelectionToUp(shift) : moveSelectionToDown(shift);
        return true;
    }
    // The letters: select all, copy, cut, paste.
    return CurveEditor::keyPressed(key);
}

// ---------------------------------------------------------------- view properties

void MultibpfEditor::setColorMode(juce::StringArray words)
{
    // Only the first word is looked at, and an empty list keeps the current mode.
    if (!words.isEmpty())
        DralLanes::colorModeOf(words[0], &colorMode);
}

juce::StringArray MultibpfEditor::getColorMode()
{
    return juce::StringArray(DralLanes::colorModeWord(colorMode));
}

void MultibpfEditor::setViewLayout(juce::String layout)
{
    // An unknown word leaves the layout as it is, though the background is still redrawn.
    bool superposed = false;
    if (DralLanes::layoutOf(layout, &superposed))
        layoutSuperposed = superposed ? 1 : 0;
    createAndDrawRangeRulerBackground();
}

juce::String MultibpfEditor::getViewLayout()
{
    return DralLanes::layoutWord(layoutSuperposed != 0);
}

void MultibpfEditor::setViewForemost(int curve)
{
    // Unlike curveOfEdits, which clamps, an index with no curve is ignored here.
    if (isCurve(dataObject, curve))
        viewForemost = curve;
}

void MultibpfEditor::setViewAutoBounds(DralTypes::autobounds_mode mode)
{
    if (mode == autoboundsMode)
        return;
    CurveEditor::setViewAutoBounds(mode);
}

bool MultibpfEditor::setShape(juce::String word)
{
    return setShapeByWord(bpfShapeWords, 6, word);
}

juce::String MultibpfEditor::getShape()
{
    return shapeWord();
}

juce::String MultibpfEditor::shapeWord() const
{
    // Guards the read of the six-word table; a shape number outside 0 to 5 is named "bpf".
    return shape >= 0 && shape < 6 ? bpfShapeWords[shape] : "bpf";
}

void MultibpfEditor::setVisibleIndexes(bool all, juce::Array<int> list)
{
    allVisible = all;
    DralUtilities::chooseVisibleIndexes(visibleIndexes, all, list, curveCount());
}

juce::String MultibpfEditor::getVisibleIndexesAsString()
{
    return DralUtilities::indexesToString(visibleIndexes);
}

void MultibpfEditor::setFontStyle(juce::Font::FontStyleFlags style)
{
    if (style == fontStyle)
        return;
    fontStyle = style;
    namesFont.setStyleFlags(style);
    refreshWalk();
}

void MultibpfEditor::backgroundColorChanged()
{
    CurveEditor::backgroundColorChanged();
    // Must follow the base call, so that the line is derived from the colour as it stands after
    // the change.
    zeroLineColour = zeroLineOf(backgroundColor);
}

juce::String MultibpfEditor::getConfigAsString()
{
    return CurveEditor::getConfigAsString() +
           DralLanes::configText({layoutSuperposed != 0, viewOpacity, viewForemost, colorMode,
                                  drawNames, allVisible, visibleIndexes}) +
           DralLanes::fontConfigText(fontSize, static_cast<int>(fontStyle));
}

// ---------------------------------------------------------------- data

void MultibpfEditor::replaceObject(void* object, _dral_guiInterface* record)
{
    // The cast is unchecked: the caller has to pass a multi-curve record. The point slots are
    // built from it and are renewed before the base class takes over the new object, or they would
    // still call the old record's functions.
    guiInterface = static_cast<_dral_guiInterfaceMultibpf*>(record);
    slots = CurvePointSlots::of(guiInterface);
    CurveEditor::replaceObject(object, record);
}

void MultibpfEditor::objectChanged(DralTypes::change_type change)
{
    // Marked even when the change goes to the inner editor alone, because the lanes behind it are
    // outdated as well.
    backgroundImageDirty = true;
    if (innerEditor != nullptr)
    {
        innerEditor->objectChanged(change);
        return;
    }
    CurveEditor::objectChanged(change);
}

void MultibpfEditor::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // Gives up only when both sides are empty; a view with one empty side still lays out its
    // children.
    if (w < 1 && h < 1)
        return;
    // The bar takes the top 15 pixels and the inner editor the rest: a height of 200 leaves it
    // 185.
    if (innerBar != nullptr)
        innerBar->setBounds(0, 0, w, 15);
    if (innerEditor != nullptr)
        innerEditor->setBounds(0, 15, w, h - 15);
    // Redraws only an image that already exists and no longer fits, so a resize before the first
    // drawing costs nothing.
    if (backgroundImage.isValid() &&
        (backgroundImage.getWidth() != w || backgroundImage.getHeight() != h))
    {
        opacityImageDirty = backgroundImageDirty = true;
        createAndDrawRangeRulerBackground();
    }
    setPlaceholder(visible);
}

// ---------------------------------------------------------------- inner editor

void MultibpfEditor::openEditorForBpf(int curve)
{
    if (!isCurve(dataObject, curve) || guiInterface->get_bpf == nullptr || container == nullptr)
        return;
    void* curveObject = nullptr;
    _dral_guiInterface* curveRecord = nullptr;
    // The record gets the address of a pointer to this buffer, but the caption is read from the
    // buffer itself, so the text has to be written in place.
    char caption[1024] = {};
    char* captionBuffer = caption;
    {
        RecordLock lock(*this);
        guiInterface->get_bpf(dataObject, dataHandle, curve, &curveObject, &curveRecord,
                              &captionBuffer);
    }
    // Ends the text even if the record has filled the whole buffer.
    caption[sizeof(caption) - 1] = 0;
    if (curveObject == nullptr || curveRecord == nullptr)
        return;
    // The new editor is created before the shown one is closed, so a failure here leaves the
    // current inner editor in place.
    DralEditor* inner = container->createEditor(curveObject, dataHandle, curveRecord);
    if (inner == nullptr)
        return;
    // One inner editor at a time: a shown one is not lost, it goes first.
    if (innerEditor != nullptr)
        closeInnerEditor();
    showInnerEditor(inner, DralUtilities::textFromUTF8(caption), curve,
                    createEditorInnerBar(this, inner));
}

void MultibpfEditor::replaceInnerEditor(juce::Component* oldEditor, juce::Component* newEditor)
{
    // A call for an editor that is no longer the inner one is ignored.
    if (innerEditor == nullptr || dynamic_cast<DralEditor*>(oldEditor) != innerEditor)
        return;
    // Read before the pointer changes, so that the new editor can take over the name.
    const juce::String name = innerEditor->getViewName();
    // The old editor stays the caller's (among the new one's alternatives).
    removeChildComponent(innerEditor);
    // Becomes null if the new component is not a DralEditor; the view is then left without an
    // inner editor.
    innerEditor = dynamic_cast<DralEditor*>(newEditor);
    if (innerEditor != nullptr)
    {
        innerEditor->setViewName(name);
        innerEditor->setOpacity(1.0f);
        innerEditor->setParentEditor(this);
        addAndMakeVisible(innerEditor);
    }
    if (container != nullptr)
        container->updateContainer(true, true);
    resized();
}

void MultibpfEditor::closeInnerEditor()
{
    // The bar goes first, as it was created for the inner editor that is deleted next.
    if (innerBar != nullptr)
    {
        removeChildComponent(innerBar.get());
        innerBar.reset();
    }
    if (innerEditor != nullptr)
    {
        // The link to the parent is cut before the deletion, and the pointer is cleared before
        // resized() and the redraw below use it.
        innerEditor->setParentEditor(nullptr);
        removeChildComponent(innerEditor);
        deleteInnerEditor(innerEditor);
        innerEditor = nullptr;
    }
    if (container != nullptr)
        container->updateContainer(true, false);
    resized();
    // While the inner editor was open, objectChanged passed changes to it alone, so both images
    // are rebuilt before the lanes show again.
    backgroundImageDirty = opacityImageDirty = true;
    createAndDrawRangeRulerBackground();
    if (container != nullptr)
        container->refresh();
}
