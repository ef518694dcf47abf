#include "editors/wave/WaveEditor.h"

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------- selection

void WaveEditor::doubleClick(int, int, bool, bool)
{
    editorDeselectAll();
    pasteCursor = -1;
    // The selection's band and the paste cursor go from the picture too.
    refreshChain();
}

// ---------------------------------------------------------------- mouse selection

void WaveEditor::startDragging(int x, int y, int, int, bool shift, bool)
{
    pressSelection(x, y, shift);
}

// ---------------------------------------------------------------- keys

bool WaveEditor::keyPressed(const juce::KeyPress& key)
{
    const Keys keys = keysOf(key);
    const int code = keys.code;
    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
    {
        if (selectionKey(keys, code == juce::KeyPress::leftKey, false))
            refreshOutermost();
        return true;
    }
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        if (keys.command)
            onValueKey(code == juce::KeyPress::upKey ? keys.k : -keys.k);
        return true;
    }

    return shortcutKey(key);
}

void WaveEditor::onValueKey(int k)
{
    // The value that k pixels span along the value axis, positive for up in both
    // orientations (values run along x in a vertical container).
    const double delta =
        vertical() ? editorGetInvX(editorGetX(0.0) + k) : editorGetInvY(editorGetY(0.0) - k);
    lock();
    const int n = frameCount(false);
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
    drawPoint = {x, y};
    drawing = true;
    dragWithCommand(x, y, 0, 0);
}

void WaveEditor::dragWithCommand(int downX, int downY, int distanceX, int distanceY)
{
    const juce::Point<int> current(downX + distanceX, downY + distanceY);
    const bool v = vertical();
    auto valueAt = [&](juce::Point<int> p)
    {
        const double value = v ? editorGetInvX(p.x) : editorGetInvY(p.y);
        // A view text may set the bounds upside down.
        return juce::jlimit(std::min(viewMin, viewMax), std::max(viewMin, viewMax), value);
    };

    lock();
    const int n = frameCount(false);
    const Stroke s = strokeTo(current, n);
    if (n > 0 && record != nullptr && record->interpolate != nullptr)
        record->interpolate(dataObject, dataHandle, dataOnset, s.first, s.last, valueAt(s.from),
                            valueAt(s.to));
    unlock();
    drawPoint = current;
    reportChange(s.first, s.last);
}

void WaveEditor::deleteViewSelection()
{
    lock();
    const int n = frameCount(false);
    if (0 <= selectionStart && selectionStart < selectionEnd && record != nullptr &&
        record->delete_interval != nullptr)
        record->delete_interval(dataObject, dataHandle, dataOnset, selectionStart,
                                std::min(selectionEnd, n));
    unlock();
    reportChange(selectionStart, selectionEnd);
}
