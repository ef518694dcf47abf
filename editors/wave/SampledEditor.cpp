/*
 * Shared behaviour of an editor that shows frames spaced by a step from an offset. It keeps the
 * domain, the line shape, a frame range selection, a paste cursor and the state of mouse and key
 * gestures. Mouse presses and drags go through the drag helper and arrow keys through the
 * selection helpers, both converting between pixels and frame indices with the editor's own
 * mapping. A gesture sets flags that the overlay painting reads to choose the status text. Calls
 * that need the container or a listener are guarded, as both may be null.
 */
#include "editors/wave/SampledEditor.h"

#include <cmath>

namespace
{
// The frame period in milliseconds at 44.1 kHz, as held in single precision.
constexpr double defaultStep = 0.022675737738609314;

// The position of a word is the shape value itself, so the order must match the shape constants
// and the length must match shapeCount.
const char* const shapeWords[] = {"lines", "points", "peaks", "zeropeaks", "envelope"};
constexpr int shapeCount = 5;

int toInt(double v)
{
    return DralUtilities::saturateToInt(v);
}
} // namespace

SampledEditor::SampledEditor(void* object, void* handle, const char* name,
                             DralContainer* editorContainer, DralEditorListener* editorListener)
    : DralEditor(object, handle, editorListener, editorContainer)
{
    interfaceName = name != nullptr ? juce::String(name) : juce::String();
    if (container != nullptr)
        opacity = container->getOpacity();
    step = defaultStep;
    viewMin = -1.0;
    viewMax = 1.0;
    // Must stay equal to viewMax - viewMin, here 1 - (-1).
    viewRange = 2.0;
}

SampledEditor::~SampledEditor()
{
    // The timer made in selectionKey holds a pointer to this editor, so it goes before the rest of
    // the object does.
    keyBurst.reset();
}

// ---------------------------------------------------------------- helpers

bool SampledEditor::vertical()
{
    return container != nullptr && container->isVertical();
}

double SampledEditor::viewLength()
{
    return vertical() ? getHeight() : getWidth();
}

DralEditorListener* SampledEditor::reportListener()
{
    return container != nullptr ? container->getDralListener() : nullptr;
}

int SampledEditor::viewIndex()
{
    return container != nullptr ? container->getIndexOfView(this) : -1;
}

juce::Colour SampledEditor::zeroLineFrom(juce::Colour background)
{
    // Shifts away from the background's own brightness, so the line stands out on both light and
    // dark colours.
    const juce::Colour c =
        background.getBrightness() > 0.6f ? background.darker(0.4f) : background.brighter(0.4f);
    return c.withAlpha(0.3f);
}

void SampledEditor::lock()
{
    // Pair each call with unlock(), which passes the same object and handle.
    WaveInteraction::lockRecord(getInterface(), dataObject, dataHandle);
}

void SampledEditor::unlock()
{
    WaveInteraction::unlockRecord(getInterface(), dataObject, dataHandle);
}

void SampledEditor::paintOverlays(juce::Graphics& g, const juce::Font& statusFont,
                                  juce::Justification statusPlace)
{
    // The frame marks the foremost view, and only where views are not superposed, since superposed
    // views would share one border.
    if (container != nullptr && !container->isLayoutSuperposed() &&
        container->isForemostSelectionVisible() &&
        container->getIndexOfView(this) == container->getForemost())
    {
        g.setColour(backgroundColor.contrasting(0.2f));
        g.drawRect(getLocalBounds(), 2);
    }

    if (!vertical())
        paintStatus(g, statusFont, statusPlace);

    if (container != nullptr && container->doRegionSelection(this))
        drawRegionSelection(g);
}

void SampledEditor::paintStatus(juce::Graphics& g, const juce::Font& statusFont,
                                juce::Justification statusPlace)
{
    juce::String text;
    // Order sets the priority: a selection in progress, by mouse or by keys, hides the drawing
    // value, which in turn hides the pointer coordinates.
    if (selecting || keyBurst.isMoving())
        text = juce::String(selectionStart) + " - " + juce::String(selectionEnd);
    else if (drawing)
        text = getDrawingValueString();
    else if (changingPosition)
        text = getMovingCoordinatesString();
    if (text.isNotEmpty())
    {
        g.setFont(statusFont);
        g.setColour(foregroundColor);
        g.drawText(text, 2, 2, getWidth() - 4, 10, statusPlace, true);
    }
}

void SampledEditor::refreshOutermost()
{
    if (auto* c = getLastInnerEditor()->getContainer())
        c->refresh();
}

// ---------------------------------------------------------------- shape and domain length

bool SampledEditor::setShape(juce::String word)
{
    // Stays -1 for an unknown word, which is then refused like the current shape: nothing changes
    // and the result is false.
    int value = -1;
    for (int i = 0; i < shapeCount; ++i)
        if (word == shapeWords[i])
            value = i;
    if (value < 0 || value == shape)
        return false;
    const auto needsExtraStep = [](int s) { return s == shapePeaks || s == shapeZeroPeaks; };
    // Both peak shapes take one step more in frameDomain, so entering or leaving them changes the
    // length; going from lines to points does not.
    const bool lengthChanges = needsExtraStep(value) || needsExtraStep(shape);
    shape = value;
    if (lengthChanges)
        DralEditor::initOriginalLength(true);
    return true;
}

juce::String SampledEditor::getShape()
{
    return shape >= 0 && shape < shapeCount ? shapeWords[shape] : "lines";
}

void SampledEditor::setStep(double value)
{
    step = value;
    DralEditor::initOriginalLength(false);
}

void SampledEditor::setOffset(double value)
{
    offset = value;
    DralEditor::initOriginalLength(false);
}

void SampledEditor::frameDomain(int n, bool clampEmpty, double* end, double* start) const
{
    // For 101 frames, step 10 and offset 5 the end is 100 * 10 + 5 = 1005, or 1015 with a peak
    // shape. With no frames, clampEmpty gives the offset alone, otherwise one step less.
    double e = (clampEmpty ? std::max(n - 1, 0) : n - 1) * step + offset;
    if (shape == shapePeaks || shape == shapeZeroPeaks)
        e += step;
    // Keeps the domain from being empty or reversed; written as a negation so that a NaN end also
    // becomes 1.
    if (!(e > 0.0))
        e = 1.0;
    *end = e;
    *start = 0.0;
}

juce::String SampledEditor::shapeConfigText()
{
    juce::String text;
    // Only values that differ from the defaults are written, so a plain editor yields an empty
    // text.
    if (shape != shapeLines)
        text << ", shape " << getShape();
    if (lineThickness != 1)
        text << ", thickness " << lineThickness;
    return text;
}

void SampledEditor::updateLengthAndZoomToKeepDomain()
{
    if (container == nullptr)
        return;
    const int n = frameCount(true);
    // The old domain length goes in together with the pixel of the new last frame, and the result
    // replaces it.
    domainLength = WaveInteraction::keepDomainAfterLengthChange(
        *container, domainLength, n, indexPixel(n - 1), step, offset, viewLength());
}

// ---------------------------------------------------------------- selection

juce::Array<int> SampledEditor::getSelection()
{
    return WaveInteraction::RangeSelection::list(selectionStart, selectionEnd);
}

void SampledEditor::setSelection(juce::Array<int> list, bool pairs)
{
    WaveInteraction::RangeSelection::set(selectionStart, selectionEnd, list, pairs);
    repaint();
}

juce::Rectangle<double> SampledEditor::getSelectionBounds()
{
    return WaveInteraction::RangeSelection::bounds(selectionStart, selectionEnd, step, offset);
}

void SampledEditor::setSelectionBounds(double time, double duration)
{
    // The paste cursor follows the selection only when setBounds reports true; otherwise it stays
    // where it was.
    if (WaveInteraction::RangeSelection::setBounds(selectionStart, selectionEnd, time, duration,
                                                   step, offset))
        pasteCursor = selectionStart;
}

void SampledEditor::editorSelectAll()
{
    selectionStart = 0;
    // The end is one past the last frame: 100 frames give 0 to 100.
    selectionEnd = frameCount(true);
}

void SampledEditor::editorDeselectAll()
{
    // Equal ends mean an empty selection, which is what pressSelection and selectionKey test for.
    selectionStart = selectionEnd = -1;
}

bool SampledEditor::changePosition(int x, int y, bool on)
{
    changingPosition = on;
    mousePosition = {x, y};
    repaint();
    return true;
}

// ---------------------------------------------------------------- mouse selection

void SampledEditor::pressSelection(int x, int y, bool shift)
{
    selecting = true;
    const int p = along(x, y);
    // Read before drag.press, which is handed both ends of the selection and may move them.
    const bool wasEmpty = selectionStart == selectionEnd;
    pasteCursor = toInt(editorGetInvXIndex(p));
    drag.press(selectionStart, selectionEnd, p, shift,
               [this](double q) { return editorGetInvXIndex(q); });
    // Shift on an empty selection leaves no paste cursor, unlike a plain press, which puts it at
    // the pressed frame.
    if (shift && wasEmpty)
        pasteCursor = -1;
}

void SampledEditor::setSelectionRect(int downX, int downY, int distanceX, int distanceY)
{
    const int n = frameCount(true);
    drag.drag(selectionStart, selectionEnd, along(downX, downY), along(distanceX, distanceY), n,
              [this](double q) { return editorGetInvXIndex(q); });
    pasteCursor = -1;
    refreshOutermost();
}

void SampledEditor::endSelecting()
{
    selecting = false;
    drag.release();
    refreshOutermost();
}

// ---------------------------------------------------------------- keys

SampledEditor::Keys SampledEditor::keysOf(const juce::KeyPress& key)
{
    const juce::ModifierKeys mods = key.getModifiers();
    Keys keys;
    keys.code = key.getKeyCode();
    keys.command = DralModifiers::isCommandDown(mods);
    keys.alt = DralModifiers::isAltDown(mods);
    keys.ctrl = DralModifiers::isCtrlDown(mods);
    keys.shift = DralModifiers::isShiftDown(mods);
    // Multiplier for arrow key moves: 5 with Shift held, otherwise 1.
    keys.k = keys.shift ? 5 : 1;
    return keys;
}

bool SampledEditor::selectionKey(const Keys& keys, bool back, bool atLeastOneFrame)
{
    // False tells the caller that the key was not used: there is no range to move, or Command
    // gives the key another meaning.
    if (selectionStart == selectionEnd || keys.command)
        return false;
    const int k = keys.k;
    const bool alt = keys.alt, ctrl = keys.ctrl;
    // Prepared before the ends move and armed after, so the timer callback closes the burst once
    // the keys pause.
    keyBurst.prepare([this] { return std::make_unique<ArrowKeysTimer>(this); });
    auto x = [this](int i) { return indexPixel(i); };
    auto idx = [this](double p) { return editorGetInvXIndex(p); };
    if (back)
        WaveInteraction::SelectionKeys::left(selectionStart, selectionEnd, k, alt, ctrl, x, idx,
                                             atLeastOneFrame);
    else
        WaveInteraction::SelectionKeys::right(selectionStart, selectionEnd, k, alt, ctrl,
                                              frameCount(true), x, idx, atLeastOneFrame);
    keyBurst.arm();
    return true;
}

void SampledEditor::arrowKeysTimerCallback()
{
    // The burst is closed before the listener hears of it, so a refresh does not find it still
    // open.
    keyBurst.finish();
    if (listener != nullptr)
        listener->doAction("refresh");
}

bool SampledEditor::shortcutKey(const juce::KeyPress& key)
{
    WaveInteraction::ShortcutHost host;
    host.listener = listener;
    host.view = viewIndex();
    host.selection = getSelectionBounds();
    host.selectAll = [this]
    {
        editorSelectAll();
        // Set before the repaint so that the cached background is not reused with the old
        // selection.
        backgroundImageDirty = true;
        repaint();
    };
    host.frameCount = [this] { return frameCount(true); };
    host.lengthChanged = [this] { updateLengthAndZoomToKeepDomain(); };
    return WaveInteraction::shortcutKey(key, host);
}

// ---------------------------------------------------------------- drawing with the command key

SampledEditor::Stroke SampledEditor::strokeTo(juce::Point<int> current, int n)
{
    Stroke s;
    // Orders the two points along the axis, so a backward stroke from frame 40 to frame 12 still
    // yields first 12 and last 40.
    const bool previousFirst = along(drawPoint.x, drawPoint.y) <= along(current.x, current.y);
    s.from = previousFirst ? drawPoint : current;
    s.to = previousFirst ? current : drawPoint;
    s.first = std::max(0, toInt(editorGetInvXIndex(along(s.from.x, s.from.y))));
    s.last = toInt(editorGetInvXIndex(along(s.to.x, s.to.y)));
    // A stroke wholly before the data, say frames -7 to -3, collapses onto frame 0, because first
    // has already been raised to 0.
    if (s.last < 0)
        s.last = s.first;
    s.last = std::min(s.last, n - 1);
    // A stroke wholly past the end falls on the last frame: with n = 100, frames 120 to 130 become
    // 99 to 99. With n = 0 both come out as -1, so callers must check before indexing.
    if (s.first >= n)
        s.first = s.last;
    return s;
}

juce::String SampledEditor::getDrawingValueString()
{
    return coordinatesText(editorGetInvX(drawPoint.x), editorGetInvY(drawPoint.y));
}

juce::String SampledEditor::getMovingCoordinatesString()
{
    return coordinatesText(editorGetInvX(mousePosition.x), editorGetInvY(mousePosition.y));
}
