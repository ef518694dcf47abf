/*
 * Turns mouse and key input into changes of the selection, the foremost wave and the samples. The
 * selection is a pair of indexes, empty when both are equal, and much of its arithmetic is left to
 * WaveInteraction. A mouse selection runs through startDragging, setSelectionRect and
 * endSelecting, while a drawn stroke starts in addToLocation and goes on in dragWithCommand.
 * Sample edits go to the record between lock and unlock, with the indexes cut to existing samples,
 * and are reported after the unlock.
 */
#include "editors/wave/MultiwaveEditor.h"

#include <algorithm>
#include <cmath>

namespace
{
// A plain cast of a double outside the int range is undefined in C++, and a point far off the data
// can give such an index.
int toInt(double v)
{
    return DralUtilities::saturateToInt(v);
}

// The refresh goes to the container of the innermost open editor, which may differ from this
// editor's own. Without a container nothing happens.
void refreshOutermost(DralEditor* editor)
{
    if (auto* c = editor->getLastInnerEditor()->getContainer())
        c->refresh();
}
} // namespace

// ---------------------------------------------------------------- selection

juce::Array<int> MultiwaveEditor::getSelection()
{
    return WaveInteraction::RangeSelection::list(selectionStart, selectionEnd);
}

void MultiwaveEditor::setSelection(juce::Array<int> list, bool pairs)
{
    WaveInteraction::RangeSelection::set(selectionStart, selectionEnd, list, pairs);
    // A repaint is enough, as paint draws the selection over the finished pictures.
    repaint();
}

juce::Rectangle<double> MultiwaveEditor::getSelectionBounds()
{
    return WaveInteraction::RangeSelection::bounds(selectionStart, selectionEnd, step, offset);
}

void MultiwaveEditor::setSelectionBounds(double time, double duration)
{
    // The cursor moves to the new start only when setBounds returns true. No repaint is asked for
    // here, so that is left to the caller.
    if (WaveInteraction::RangeSelection::setBounds(selectionStart, selectionEnd, time, duration,
                                                   step, offset))
        pasteCursor = selectionStart;
}

void MultiwaveEditor::editorSelectAll()
{
    selectionStart = 0;
    // The end is the count, one past the last index. With 100 samples the pair is 0 and 100, and
    // incrementSelection cuts the end back to 99.
    selectionEnd = sampleCount(true);
}

void MultiwaveEditor::editorDeselectAll()
{
    // Equal ends mean an empty selection, and -1 keeps both off the data.
    selectionStart = selectionEnd = -1;
}

bool MultiwaveEditor::changePosition(int x, int y, bool on)
{
    changingPosition = on;
    mousePosition = {x, y};
    repaint();
    return true;
}

// ---------------------------------------------------------------- mouse selection

void MultiwaveEditor::startDragging(int x, int y, int, int, bool shift, bool)
{
    // A press that hits no wave keeps the foremost one.
    const int w = getWaveIndexAtPoint(x, y);
    if (w >= 0)
        viewForemost = w;
    // While this is set, paint keeps a valid background picture even if it is dirty, so dragging
    // does not redraw the waves.
    selecting = true;
    const int p = along(x, y);
    // Has to be read before the calls below, which may change both ends.
    const bool wasEmpty = selectionStart == selectionEnd;
    pasteCursor = invX(p);
    if (!shift)
        editorDeselectAll();
    drag.press(selectionStart, selectionEnd, p, shift,
               [this](double q) { return editorGetInvXIndex(q); });
    if (shift && wasEmpty)
        pasteCursor = -1;
}

void MultiwaveEditor::setSelectionRect(int downX, int downY, int distanceX, int distanceY)
{
    // Both points are reduced to the domain axis, so movement across the lanes does not alter the
    // range.
    const int n = sampleCount(true);
    drag.drag(selectionStart, selectionEnd, along(downX, downY), along(distanceX, distanceY), n,
              [this](double q) { return editorGetInvXIndex(q); });
    pasteCursor = -1;
    refreshOutermost(this);
}

void MultiwaveEditor::endSelecting()
{
    // Cleared before the refresh, so that the next paint may rebuild a background that became
    // dirty during the drag.
    selecting = false;
    drag.release();
    refreshOutermost(this);
}

// ---------------------------------------------------------------- deleting

void MultiwaveEditor::deleteViewSelection()
{
    // The lock covers both the count and the deletion, so the range is cut to a count that still
    // holds. With 100 samples a selection from 80 to 120 is passed on as 80 and 100.
    lock();
    const int n = sampleCount(false);
    // Only samples that exist: the selection may reach past the data (select-all ends at n).
    if (0 <= selectionStart && selectionStart < selectionEnd && selectionStart < n &&
        record != nullptr && record->delete_interval != nullptr)
        record->delete_interval(dataObject, dataHandle, selectionStart,
                                std::min(selectionEnd, n));
    unlock();
    reportChange(viewForemost, selectionStart, selectionEnd);
}

// ---------------------------------------------------------------- keys

bool MultiwaveEditor::keyPressed(const juce::KeyPress& key)
{
    const juce::ModifierKeys mods = key.getModifiers();
    const bool command = DralModifiers::isCommandDown(mods);
    const bool alt = DralModifiers::isAltDown(mods);
    const bool ctrl = DralModifiers::isCtrlDown(mods);
    const bool shift = DralModifiers::isShiftDown(mods);
    // Shift makes a step five times as large, both for the selection keys and for the pixels of an
    // increment.
    const int k = shift ? 5 : 1;
    const int code = key.getKeyCode();
    const bool v = vertical();
    const bool back = code == (v ? juce::KeyPress::upKey : juce::KeyPress::leftKey);
    const bool forward = code == (v ? juce::KeyPress::downKey : juce::KeyPress::rightKey);
    // Across the domain axis: the earlier key (up, or right in a vertical container) goes to
    // the previous wave; its increment is negative.
    const bool previous = code == (v ? juce::KeyPress::rightKey : juce::KeyPress::upKey);
    const bool next = code == (v ? juce::KeyPress::leftKey : juce::KeyPress::downKey);

    if (back || forward)
    {
        // An empty selection or a held command key leaves the range alone, but the key still
        // counts as handled.
        if (selectionStart != selectionEnd && !command)
            onSelectionKey(back, k, alt, ctrl);
        return true;
    }
    if (previous || next)
    {
        if (command)
        {
            // Up or left lowers the pixel count: -k; down or right: +k.
            const bool negative = code == juce::KeyPress::upKey || code == juce::KeyPress::leftKey;
            incrementSelection(negative ? -k : k);
        }
        else
        {
            chooseForemostByKey(next);
            if (container != nullptr)
                container->containerRefresh(viewIndex(), true, true);
        }
        return true;
    }

    // Keys that are not arrows go to the shared shortcuts, which reach this editor through these
    // callbacks.
    WaveInteraction::ShortcutHost host;
    host.listener = listener;
    host.view = viewIndex();
    host.selection = getSelectionBounds();
    host.selectAll = [this]
    {
        editorSelectAll();
        backgroundImageDirty = true;
        repaint();
    };
    host.frameCount = [this] { return sampleCount(true); };
    host.lengthChanged = [this] { updateLengthAndZoomToKeepDomain(); };
    return WaveInteraction::shortcutKey(key, host);
}

void MultiwaveEditor::onSelectionKey(bool back, int k, bool alt, bool ctrl)
{
    // The burst is prepared before the ends move and armed afterwards; arrowKeysTimerCallback
    // later finishes it and asks the listener for a refresh.
    keyBurst.prepare([this] { return std::make_unique<ArrowKeysTimer>(this); });
    auto x = [this](int i) { return pix(i); };
    auto idx = [this](double p) { return editorGetInvXIndex(p); };
    if (back)
        WaveInteraction::SelectionKeys::left(selectionStart, selectionEnd, k, alt, ctrl, x, idx,
                                             true);
    else
        WaveInteraction::SelectionKeys::right(selectionStart, selectionEnd, k, alt, ctrl,
                                              sampleCount(true), x, idx, true);
    keyBurst.arm();
    refreshChain();
}

void MultiwaveEditor::chooseForemostByKey(bool next)
{
    const int f = viewForemost;
    if (allVisible)
    {
        // Stops at either end instead of wrapping: with 4 waves, stepping on from wave 3 stays at
        // 3. Without waves the upper limit is -1, which the last line raises to 0.
        const int W = waveCount();
        viewForemost = next ? std::min(f + 1, W - 1) : std::max(f - 1, 0);
        viewForemost = std::max(viewForemost, 0);
        return;
    }
    const int len = visibleIndexes.size();
    // Steps by position in the list, not by wave number: with 2, 5 and 7 visible, 5 is followed by
    // 7. A foremost wave outside the list gives -1, and either direction then leads to the first
    // entry.
    const int p = visibleIndexes.indexOf(f);
    int q = 0;
    if (next)
        q = std::min(p + 1, len - 1);
    else
        q = p < 0 ? 0 : std::max(p - 1, 0);
    // An empty list leaves no valid position, and wave 0 is chosen.
    viewForemost = q >= 0 && q < len ? visibleIndexes[q] : 0;
}

void MultiwaveEditor::arrowKeysTimerCallback()
{
    keyBurst.prepare([this] { return std::make_unique<ArrowKeysTimer>(this); });
    keyBurst.finish();
    if (listener != nullptr)
        listener->doAction("refresh");
}

// Shifts the pixel of value 0 and reads the value found there, which is the step itself. On a
// linear scale of 2 units over 200 pixels, one pixel up adds 0.01 and five add 0.05.
void MultiwaveEditor::incrementSelection(int pixels)
{
    // The value that the pixels span along the value axis: up (negative pixels) raises the
    // values in a horizontal container, right (positive) in a vertical one.
    const double delta = vertical() ? editorGetInvX(editorGetX(0.0) + pixels)
                                    : editorGetInvY(editorGetY(0.0) + pixels);
    const int f = viewForemost;
    lock();
    const int n = sampleCount(false);
    const int W = waveCount();
    const int first = std::max(selectionStart, 0);
    // Here the last index is inclusive. Without samples it becomes -1, below the first, and the
    // test that follows refuses the edit.
    const int last = std::min(selectionEnd, n - 1);
    // Only the samples of an existing wave that the selection covers.
    if (selectionStart != selectionEnd && first <= last && f >= 0 && f < W && record != nullptr &&
        record->increment != nullptr)
        record->increment(dataObject, dataHandle, f, first, last, delta);
    unlock();
    refreshOutermost(this);
    reportChange(f, selectionStart, selectionEnd);
}

// ---------------------------------------------------------------- drawing with the command key

void MultiwaveEditor::addToLocation(int x, int y, bool)
{
    const int w = getWaveIndexAtPoint(x, y);
    if (w >= 0)
        viewForemost = w;
    // Starting with both points at the press makes the first stroke a single point, so a click
    // without movement already sets a sample.
    drawingPoint = drawingStart = {x, y};
    drawing = true;
    dragWithCommand(x, y, 0, 0);
}

void MultiwaveEditor::dragWithCommand(int downX, int downY, int dx, int dy)
{
    const int n = sampleCount(true);
    if (n < 1)
        return;
    // The stroke runs from the end of the previous call, so quick movements leave no gaps between
    // two mouse events.
    const juce::Point<int> previous = drawingPoint;
    const juce::Point<int> current(downX + dx, downY + dy);
    const int f = viewForemost;
    const juce::Array<int> shown = shownWaves();
    const int N = shown.size();
    const int p = allVisible ? f : visibleIndexes.indexOf(f);
    const bool v = vertical();
    const int A = extentAcross();
    int laneOffset = 0, laneSize = A;
    if (layout == layoutJuxtaposed)
    {
        laneSize = N > 0 ? A / N : 0;
        // Vertical lanes run from right to left: with 3 lanes on 300 pixels, the first starts at
        // 200 and the last at 0.
        laneOffset = v ? (N - 1 - p) * laneSize : p * laneSize;
    }
    // No lane to map through (an unshown or missing wave, lanes without pixels): no stroke.
    if (f < 0 || f >= waveCount() || p < 0 || p >= N || laneSize <= 0)
    {
        // The point still moves on, so a later stroke does not start from a stale place.
        drawingPoint = current;
        return;
    }
    double m = 0.0, M = 0.0;
    boundsOf(f, &m, &M);
    const double span = std::abs(M - m);
    // The record is given its range in rising order, so a stroke drawn backwards has its ends
    // swapped here, values included.
    const bool previousFirst = along(previous.x, previous.y) <= along(current.x, current.y);
    const juce::Point<int> a = previousFirst ? previous : current;
    const juce::Point<int> b = previousFirst ? current : previous;
    const double i0 = editorGetInvXIndex(along(a.x, a.y));
    const double i1 = editorGetInvXIndex(along(b.x, b.y));
    // Values grow upwards, or to the right in a vertical container. In a lane at offset 100 with
    // size 100 and a range of 0 to 10, y = 150 gives (200 - 150) * 10 / 100 = 5.
    auto valueAt = [&](juce::Point<int> q)
    {
        const double value = v ? m + (q.x - laneOffset) * span / laneSize
                               : m + (laneOffset + laneSize - q.y) * span / laneSize;
        // A view text may set the bounds upside down.
        return juce::jlimit(std::min(viewMin, viewMax), std::max(viewMin, viewMax), value);
    };
    // Cuts the range to existing samples and keeps it in order. With 100 samples, -3.7 to 4.2
    // becomes 0 to 4, a stroke wholly before the data becomes 0 to 0, and one wholly past it 99 to
    // 99.
    int first = std::max(toInt(i0), 0);
    int last = toInt(i1);
    if (last < 0)
        last = first;
    last = std::min(last, n - 1);
    if (first >= n)
        first = last;
    lock();
    if (record != nullptr && record->interpolate != nullptr)
        record->interpolate(dataObject, dataHandle, f, first, last, valueAt(a), valueAt(b));
    unlock();
    drawingPoint = current;
    refreshChain();
    reportChange(f, first, last);
}

void MultiwaveEditor::updateLengthAndZoomToKeepDomain()
{
    // The new length is worked out from the container's zoom, so without a container the old
    // length stays.
    if (container == nullptr)
        return;
    const int n = sampleCount(true);
    domainLength = WaveInteraction::keepDomainAfterLengthChange(*container, domainLength, n,
                                                                pix(n - 1), step, offset,
                                                                viewLength());
}
