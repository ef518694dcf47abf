#pragma once

#include "editors/framework/core/DralUtilities.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <functional>
#include <memory>

// Selection drags, arrow-key selection edits and the key burst of the sampled-data
// editors. The index type and the pixel maps are the editor's; the machines hold no view.
namespace WaveInteraction
{
// Modes of a selection drag.
enum DragMode
{
    dragStartFree = 0,  // the drag moves the start
    dragStartFloor = 1, // the start, kept at 0 or more
    dragEndCeiling = 2, // the end, kept at n - 1 or less
    dragEndFree = 3,    // the end
    dragNone = 4
};

template <typename T> T toIndex(double v);
template <> inline int toIndex<int>(double v)
{
    return DralUtilities::saturateToInt(v);
}
template <> inline double toIndex<double>(double v)
{
    return v;
}

// The drag of a range selection [start, end] along the domain axis. idx(p) maps an axis
// pixel to a (fractional) index; stored indexes are idx truncated (toIndex).
template <typename T> struct SelectionDrag
{
    int mode = dragNone;
    int lastDistance = -1;
    bool extending = false;

    // Press at axis position p. Returns the pressed index.
    template <typename Idx> T press(T& start, T& end, int p, bool shift, Idx idx)
    {
        extending = false;
        lastDistance = p;
        const T at = toIndex<T>(idx(static_cast<double>(p)));
        if (shift)
        {
            if (start == end)
            {
                start = end = at;
                mode = dragStartFree;
            }
            else
            {
                extending = true;
                if (at < start)
                {
                    start = at;
                    mode = dragStartFree;
                }
                else if (at > end)
                {
                    end = at;
                    mode = dragEndCeiling;
                }
                else if (end - at > at - start)
                {
                    start = at;
                    mode = dragStartFree;
                }
                else
                {
                    end = at;
                    mode = dragEndCeiling;
                }
            }
        }
        else
        {
            start = end = at;
            mode = dragEndCeiling;
        }
        return at;
    }

    // A drag event: p0 the press position, d the distance along the axis, count the frames.
    template <typename Idx> void drag(T& start, T& end, int p0, int d, T count, Idx idx)
    {
        const bool E = extending;
        const int last = lastDistance;
        lastDistance = d;
        const int p = p0 + d;
        const double ip = idx(static_cast<double>(p));
        auto startFollowsEnd = [&]
        {
            if (ip > static_cast<double>(end))
            {
                start = end;
                mode = dragEndCeiling;
            }
        };
        auto endFollowsStart = [&]
        {
            if (static_cast<double>(start) > ip)
            {
                end = start;
                mode = dragStartFloor;
            }
        };
        if (d > 0 && last <= d)
        {
            if (mode == dragEndFree)
                mode = dragEndCeiling;
            else if (mode == dragStartFloor)
                mode = dragStartFree;
            else if (mode == dragStartFree)
            {
                if (!E)
                    mode = dragEndCeiling;
                else
                    startFollowsEnd();
            }
        }
        else if ((d > 0 && last > d) || d == 0)
        {
            if (mode == dragStartFree)
                mode = dragStartFloor;
            else if (mode == dragEndFree)
            {
                if (E)
                    endFollowsStart();
            }
            else if (mode == dragEndCeiling)
                mode = dragEndFree;
        }
        else if (d < 0 && d > last)
        {
            if (mode == dragStartFree)
            {
                if (E)
                    startFollowsEnd();
            }
            else if (mode == dragStartFloor)
                mode = dragStartFree;
        }
        else
        {
            if (mode == dragStartFree && E)
                mode = dragStartFloor;
            else if (mode == dragEndCeiling && E)
            {
                mode = dragEndFree;
                endFollowsStart();
            }
            else if (start == end)
                mode = dragStartFloor;
            else if (mode == dragEndFree && !E)
                mode = dragStartFloor;
            else if (mode == dragEndFree && E)
                endFollowsStart();
        }

        const double lo = std::min(p0, p), hi = std::max(p0, p);
        switch (mode)
        {
        case dragStartFree:
        case dragStartFloor:
            start = toIndex<T>(idx(d < 0 || !E ? lo : hi));
            if (mode == dragStartFloor)
                start = std::max(start, T(0));
            break;
        case dragEndCeiling:
        case dragEndFree:
            end = toIndex<T>(idx(d < 0 && E ? lo : hi));
            if (mode == dragEndCeiling)
                end = std::min(end, count - 1);
            break;
        default:
            break;
        }
    }

    void release() { lastDistance = -1; }
};

// Arrow-key edits of a non-empty selection [start, end]. k is the distance in pixels, x(i)
// the axis pixel of index i, idx(p) the index at pixel p, count the frames.
struct SelectionKeys
{
    template <typename X, typename Idx>
    static void left(int& start, int& end, int k, bool alt, bool ctrl, X x, Idx idx)
    {
        if (alt)
        {
            const int s = std::max(0, toIndex<int>(idx(x(start) - k)));
            end += s - start;
            start = s;
        }
        else if (ctrl)
            end = toIndex<int>(idx(std::max(x(end) - k, x(start) + 2)));
        else
            start = std::max(0, toIndex<int>(idx(x(start) - k)));
    }
    template <typename X, typename Idx>
    static void right(int& start, int& end, int k, bool alt, bool ctrl, int count, X x, Idx idx)
    {
        if (alt)
        {
            const int e = std::min(toIndex<int>(idx(x(end) + k)), count - 1);
            start += e - end;
            end = e;
        }
        else if (ctrl)
            start = toIndex<int>(idx(std::min(x(start) + k, x(end) - 2)));
        else
            end = std::min(toIndex<int>(idx(x(end) + k)), count - 1);
    }
};

// A burst of arrow-key edits ends 500 ms after the last key; the host hears of it once.
class KeyBurst
{
public:
    static constexpr int burstMilliseconds = 500;

    // Before an edit: the timer exists (made by make) and is stopped.
    void prepare(const std::function<std::unique_ptr<juce::Timer>()>& make)
    {
        if (timer == nullptr)
            timer = make();
        timer->stopTimer();
    }
    // After the edit.
    void arm()
    {
        moving = true;
        if (timer != nullptr)
            timer->startTimer(burstMilliseconds);
    }
    // The timer fired.
    void finish()
    {
        moving = false;
        if (timer != nullptr)
            timer->stopTimer();
    }
    bool isMoving() const { return moving; }
    bool isRunning() const { return timer != nullptr && timer->isTimerRunning(); }
    juce::Timer* getTimer() const { return timer.get(); }
    void reset() { timer.reset(); }

private:
    std::unique_ptr<juce::Timer> timer;
    bool moving = false;
};

// A timer that calls back its owner.
class CallbackTimer : public juce::Timer
{
public:
    explicit CallbackTimer(std::function<void()> f) : callback(std::move(f)) {}
    void timerCallback() override
    {
        if (callback)
            callback();
    }

private:
    std::function<void()> callback;
};

// The key of a shortcut letter, whatever its case: from the key code, else the character.
juce::juce_wchar shortcutLetter(int keyCode, juce::juce_wchar character);
} // namespace WaveInteraction
