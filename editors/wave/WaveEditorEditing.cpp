/*
 * Turns mouse and key input into changes of the selection or of the data. Pointer positions are
 * reduced to the index axis and converted to frames. Changes to the data go through the record's
 * callbacks between lock and unlock, and are then reported with their frame range. Selecting runs
 * from startDragging through setSelectionRect to endSelecting, which share the drag state. Drawing
 * starts with addToLocation and continues with dragWithCommand, linked by lastDrawPosition.
 */
#include "editors/wave/WaveEditor.h"

#include <algorithm>
#include <cmath>

namespace
{
int toInt(double v)
{
    // Limits the value to the int range, as a plain cast of a double outside it would be
    // undefined.
    return DralUtilities::saturateToInt(v);
}

// Refresh through the outermost editor's container.
void refreshOutermost(DralEditor* editor)
{
    if (auto* c = editor->getLastInnerEditor()->getContainer())
        c->refresh();
}
} // namespace

// ---------------------------------------------------------------- selection

juce::Array<int> WaveEditor::getSelection()
{
    return WaveInteraction::RangeSelection::list(selectionStart, selectionEnd);
}

void WaveEditor::setSelection(juce::Array<int> selection, bool pair)
{
    WaveInteraction::RangeSelection::set(selectionStart, selectionEnd, selection, pair);
    repaint();
}

juce::Rectangle<double> WaveEditor::getSelectionBounds()
{
    return WaveInteraction::RangeSelection::bounds(selectionStart, selectionEnd, step, offset);
}

void WaveEditor::setSelectionBounds(double time, double duration)
{
    // The paste cursor follows the new start only when the selection was accepted.
    if (WaveInteraction::RangeSelection::setBounds(selectionStart, selectionEnd, time, duration,
                                                   step, offset))
        pasteCursor = selectionStart;
}

void WaveEditor::editorSelectAll()
{
    selectionStart = 0;
    // The end is the frame count, one past the last index: 100 frames give 0 to 100.
    selectionEnd = frameCount(true);
}

void WaveEditor::editorDeselectAll()
{
    // Equal ends mean that nothing is selected, which is how the key and mouse code tests for it.
    selectionStart = selectionEnd = -1;
}

void WaveEditor::doubleClick(int, int, bool, bool)
{
    editorDeselectAll();
    pasteCursor = -1;
}

bool WaveEditor::changePosition(int x, int y, bool flag)
{
    changingPosition = flag;
    mousePosition = {x, y};
    repaint();
    return true;
}

// ---------------------------------------------------------------- mouse selection

void WaveEditor::startDragging(int x, int y, int, int, bool shift, bool)
{
    selecting = true;
    const int p = along(x, y);
    // Has to be read before drag.press, which is handed the selection ends.
    const bool wasEmpty = selectionStart == selectionEnd;
    pasteCursor = toInt(editorGetInvXIndex(p));
    drag.press(selectionStart, selectionEnd, p, shift,
               [this](double q) { return editorGetInvXIndex(q); });
    // Shift extends a selection. With none to extend, the press leaves no paste cursor behind.
    if (shift && wasEmpty)
        pasteCursor = -1;
}

void WaveEditor::setSelectionRect(int downX, int downY, int distanceX, int distanceY)
{
    // The count is read at every step, so the drag works with the present length even if the data
    // changes meanwhile.
    const int n = frameCount(true);
    drag.drag(selectionStart, selectionEnd, along(downX, downY), along(distanceX, distanceY), n,
              [this](double q) { return editorGetInvXIndex(q); });
    pasteCursor = -1;
    refreshOutermost(this);
}

void WaveEditor::endSelecting()
{
    selecting = false;
    drag.release();
    refreshOutermost(this);
}

// ---------------------------------------------------------------- keys

bool WaveEditor::keyPressed(const juce::KeyPress& key)
{
    const juce::ModifierKeys mods = key.getModifiers();
    const bool command = DralModifiers::isCommandDown(mods);
    const bool alt = DralModifiers::isAltDown(mods);
    const bool ctrl = DralModifiers::isCtrlDown(mods);
    const bool shift = DralModifiers::isShiftDown(mods);
    // Shift makes each arrow key step five times as large.
    const int k = shift ? 5 : 1;
    const int code = key.getKeyCode();
    const bool selected = selectionStart != selectionEnd;

    // Arrow keys are consumed even when they do nothing, so they don't travel on to a parent
    // component.
    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
    {
        if (selected && !command)
            onSelectionKey(code == juce::KeyPress::leftKey, k, alt, ctrl);
        return true;
    }
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        if (command)
            onValueKey(code == juce::KeyPress::upKey ? k : -k);
        return true;
    }

    // All other keys go to the shared shortcut code, which acts on this editor through the
    // callbacks set here.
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
    host.frameCount = [this] { return frameCount(true); };
    host.lengthChanged = [this] { updateLengthAndZoomToKeepDomain(); };
    return WaveInteraction::shortcutKey(key, host);
}

void WaveEditor::onSelectionKey(bool left, int k, bool alt, bool ctrl)
{
    // The timer object has to exist before the burst is armed below. Its callback sends one
    // "refresh" action to the listener, so that needn't happen with each key press.
    keyBurst.prepare([this] { return std::make_unique<ArrowKeysTimer>(this); });
    auto x = [this](int i) { return editorGetXFromIndex(i); };
    auto idx = [this](double p) { return editorGetInvXIndex(p); };
    if (left)
        WaveInteraction::SelectionKeys::left(selectionStart, selectionEnd, k, alt, ctrl, x, idx);
    else
        WaveInteraction::SelectionKeys::right(selectionStart, selectionEnd, k, alt, ctrl,
                                              frameCount(true), x, idx);
    keyBurst.arm();
    refreshOutermost(this);
}

void WaveEditor::arrowKeysTimerCallback()
{
    keyBurst.finish();
    if (listener != nullptr)
        listener->doAction("refresh");
}

// Moves the selected values by k pixels' worth. In a view 200 pixels high showing -1 to 1, one
// pixel is worth 0.01, so shift and up add 0.05.
void WaveEditor::onValueKey(int k)
{
    // The value that k pixels span along the value axis, positive for up in both
    // orientations (values run along x in a vertical container).
    const double delta =
        vertical() ? editorGetInvX(editorGetX(0.0) + k) : editorGetInvY(editorGetY(0.0) - k);
    lock();
    const int n = frameCount(false);
    // Limits the frames to existing ones: a selection of 0 to 100 in 100 frames ends at 99. An
    // empty selection of -1 to -1 gives 0 and -1, so nothing is changed.
    const int first = std::max(selectionStart, 0);
    const int last = std::min(selectionEnd, n - 1);
    if (first <= last && record != nullptr && record->increment != nullptr)
        record->increment(dataObject, dataHandle, dataOnset, first, last, delta);
    unlock();
    refreshChain(); // the chain's pictures are stale, then the outermost container refreshes
    reportChange(selectionStart, selectionEnd);
}

// ---------------------------------------------------------------- drawing with the command key

void WaveEditor::addToLocation(int x, int y, bool)
{
    // The stroke begins and ends at the same point, so the first press already writes a value
    // there.
    lastDrawPosition = {x, y};
    drawing = true;
    dragWithCommand(x, y, 0, 0);
}

void WaveEditor::dragWithCommand(int downX, int downY, int distanceX, int distanceY)
{
    const juce::Point<int> current(downX + distanceX, downY + distanceY);
    const bool v = vertical();
    // Puts the two points in index order, so that a stroke drawn backwards still gives interpolate
    // ascending frames with the matching values.
    const bool lastFirst =
        along(lastDrawPosition.x, lastDrawPosition.y) <= along(current.x, current.y);
    const juce::Point<int> A = lastFirst ? lastDrawPosition : current;
    const juce::Point<int> B = lastFirst ? current : lastDrawPosition;
    const double i0 = editorGetInvXIndex(along(A.x, A.y));
    const double i1 = editorGetInvXIndex(along(B.x, B.y));
    auto valueAt = [&](juce::Point<int> p)
    {
        const double value = v ? editorGetInvX(p.x) : editorGetInvY(p.y);
        // A view text may set the bounds upside down.
        return juce::jlimit(std::min(viewMin, viewMax), std::max(viewMin, viewMax), value);
    };
    const double from = valueAt(A), to = valueAt(B);

    lock();
    const int n = frameCount(false);
    // A stroke wholly outside lands on the nearest end. Indices -5 and -2 both become 0, and with
    // 10 frames, 12 and 15 both become 9.
    int first = std::max(0, toInt(i0));
    int last = toInt(i1);
    if (last < 0)
        last = first;
    last = std::min(last, n - 1);
    if (first >= n)
        first = last;
    if (n > 0 && record != nullptr && record->interpolate != nullptr)
        record->interpolate(dataObject, dataHandle, dataOnset, first, last, from, to);
    unlock();
    // The next step starts where this one ended, so fast pointer moves leave no gaps in the drawn
    // line.
    lastDrawPosition = current;
    reportChange(first, last);
}

void WaveEditor::deleteViewSelection()
{
    lock();
    const int n = frameCount(false);
    // Nothing is deleted for an empty or unset selection, and the end is limited to the frame
    // count.
    if (0 <= selectionStart && selectionStart < selectionEnd && record != nullptr &&
        record->delete_interval != nullptr)
        record->delete_interval(dataObject, dataHandle, dataOnset, selectionStart,
                                std::min(selectionEnd, n));
    unlock();
    reportChange(selectionStart, selectionEnd);
}

void WaveEditor::updateLengthAndZoomToKeepDomain()
{
    if (container == nullptr)
        return;
    // The last frame's pixel is worked out with the old domain, before domainLength takes its new
    // value.
    const int n = frameCount(true);
    domainLength = WaveInteraction::keepDomainAfterLengthChange(
        *container, domainLength, n, editorGetXFromIndex(n - 1), step, offset, viewLength());
}
