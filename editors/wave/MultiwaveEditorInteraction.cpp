#include "editors/wave/MultiwaveEditor.h"

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------- mouse selection

void MultiwaveEditor::startDragging(int x, int y, int, int, bool shift, bool)
{
    const int w = getWaveIndexAtPoint(x, y);
    if (w >= 0)
        viewForemost = w;
    pressSelection(x, y, shift);
}

// ---------------------------------------------------------------- deleting

void MultiwaveEditor::deleteViewSelection()
{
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
    const Keys keys = keysOf(key);
    const int code = keys.code;
    const bool v = vertical();
    const bool back = code == (v ? juce::KeyPress::upKey : juce::KeyPress::leftKey);
    const bool forward = code == (v ? juce::KeyPress::downKey : juce::KeyPress::rightKey);
    // Across the domain axis: the earlier key (up, or right in a vertical container) goes to
    // the previous wave; its increment is negative.
    const bool previous = code == (v ? juce::KeyPress::rightKey : juce::KeyPress::upKey);
    const bool next = code == (v ? juce::KeyPress::leftKey : juce::KeyPress::downKey);

    if (back || forward)
    {
        if (selectionKey(keys, back, true))
            refreshChain();
        return true;
    }
    if (previous || next)
    {
        if (keys.command)
        {
            // Up or left lowers the pixel count: -k; down or right: +k.
            const bool negative = code == juce::KeyPress::upKey || code == juce::KeyPress::leftKey;
            incrementSelection(negative ? -keys.k : keys.k);
        }
        else
        {
            viewForemost = DralLanes::steppedForemost(viewForemost, next ? 1 : -1, allVisible,
                                                      visibleIndexes, waveCount());
            if (container != nullptr)
                container->containerRefresh(viewIndex(), true, true);
        }
        return true;
    }

    return shortcutKey(key);
}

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
    const int last = std::min(selectionEnd, n - 1);
    // Only the samples of an existing wave that the selection covers.
    if (selectionStart != selectionEnd && first <= last && f >= 0 && f < W && record != nullptr &&
        record->increment != nullptr)
        record->increment(dataObject, dataHandle, f, first, last, delta);
    unlock();
    refreshOutermost();
    reportChange(f, selectionStart, selectionEnd);
}

// ---------------------------------------------------------------- drawing with the command key

void MultiwaveEditor::addToLocation(int x, int y, bool)
{
    const int w = getWaveIndexAtPoint(x, y);
    if (w >= 0)
        viewForemost = w;
    drawPoint = {x, y};
    drawing = true;
    dragWithCommand(x, y, 0, 0);
}

void MultiwaveEditor::dragWithCommand(int downX, int downY, int dx, int dy)
{
    const int n = sampleCount(true);
    if (n < 1)
        return;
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
        laneOffset = v ? (N - 1 - p) * laneSize : p * laneSize;
    }
    // No lane to map through (an unshown or missing wave, lanes without pixels): no stroke.
    if (f < 0 || f >= waveCount() || p < 0 || p >= N || laneSize <= 0)
    {
        drawPoint = current;
        return;
    }
    double m = 0.0, M = 0.0;
    boundsOf(f, &m, &M);
    const double span = std::abs(M - m);
    const Stroke s = strokeTo(current, n);
    auto valueAt = [&](juce::Point<int> q)
    {
        const double value = v ? m + (q.x - laneOffset) * span / laneSize
                               : m + (laneOffset + laneSize - q.y) * span / laneSize;
        // A view text may set the bounds upside down.
        return juce::jlimit(std::min(viewMin, viewMax), std::max(viewMin, viewMax), value);
    };
    lock();
    if (record != nullptr && record->interpolate != nullptr)
        record->interpolate(dataObject, dataHandle, f, s.first, s.last, valueAt(s.from),
                            valueAt(s.to));
    unlock();
    drawPoint = current;
    refreshChain();
    reportChange(f, s.first, s.last);
}
