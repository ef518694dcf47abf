#pragma once

#include "editors/framework/core/DralInterfaces.h"
#include "editors/framework/core/DralUtilities.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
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
        dragWithin(start, end, p0, d, T(0), count - 1, idx);
    }

    // The same with the limits of the clamped modes: the start stays at lowest or more, the
    // end at highest or less.
    template <typename Idx>
    void dragWithin(T& start, T& end, int p0, int d, T lowest, T highest, Idx idx)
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
                start = std::max(start, lowest);
            break;
        case dragEndCeiling:
        case dragEndFree:
            end = toIndex<T>(idx(d < 0 && E ? lo : hi));
            if (mode == dragEndCeiling)
                end = std::min(end, highest);
            break;
        default:
            break;
        }
    }

    void release() { lastDistance = -1; }
};

// Arrow-key edits of a non-empty selection [start, end]. k is the distance in pixels, x(i)
// the axis pixel of index i, idx(p) the index at pixel p, count the frames. With
// atLeastOneFrame (the multi-wave rules) an edge that the pixels would not move moves by
// one frame, and an edge moved toward the other stays a frame away from it.
struct SelectionKeys
{
    template <typename X, typename Idx>
    static void left(int& start, int& end, int k, bool alt, bool ctrl, X x, Idx idx,
                     bool atLeastOneFrame = false)
    {
        auto moved = [atLeastOneFrame](int i, int from, int by)
        { return atLeastOneFrame && i == from ? from + by : i; };
        if (alt)
        {
            const int s = std::max(0, moved(toIndex<int>(idx(x(start) - k)), start, -1));
            end += s - start;
            start = s;
        }
        else if (ctrl)
        {
            end = moved(toIndex<int>(idx(std::max(x(end) - k, x(start) + 2))), end, -1);
            if (atLeastOneFrame)
                end = std::max(end, start + 1);
        }
        else
            start = std::max(0, moved(toIndex<int>(idx(x(start) - k)), start, -1));
    }
    template <typename X, typename Idx>
    static void right(int& start, int& end, int k, bool alt, bool ctrl, int count, X x, Idx idx,
                      bool atLeastOneFrame = false)
    {
        auto moved = [atLeastOneFrame](int i, int from, int by)
        { return atLeastOneFrame && i == from ? from + by : i; };
        if (alt)
        {
            const int e = std::min(moved(toIndex<int>(idx(x(end) + k)), end, 1), count - 1);
            start += e - end;
            end = e;
        }
        else if (ctrl)
        {
            start = moved(toIndex<int>(idx(std::min(x(start) + k, x(end) - 2))), start, 1);
            if (atLeastOneFrame)
                start = std::min(start, end - 1);
        }
        else
            end = std::min(moved(toIndex<int>(idx(x(end) + k)), end, 1), count - 1);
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

// The record calls every sampled-data editor wraps (a slot may be null): the data lock,
// without exclusivity, and the frame count, under the lock when asked.
template <typename Record> void lockRecord(Record* record, void* object, void* handle)
{
    if (record != nullptr && record->lock_data != nullptr)
        record->lock_data(object, handle, 0);
}
template <typename Record> void unlockRecord(Record* record, void* object, void* handle)
{
    if (record != nullptr && record->unlock_data != nullptr)
        record->unlock_data(object, handle);
}
template <typename Record>
int recordFrameCount(Record* record, void* object, void* handle, bool withLock)
{
    if (record == nullptr || record->get_size == nullptr)
        return 0;
    if (withLock)
        lockRecord(record, object, handle);
    const int n = record->get_size(object, handle);
    if (withLock)
        unlockRecord(record, object, handle);
    return n;
}

// A range selection of frames [start, end], empty when start = end (both -1 at first).
struct RangeSelection
{
    static juce::Array<int> list(int start, int end)
    {
        if (start == end)
            return {};
        return {start, end};
    }
    // With pairs the first two entries, else the first and the last.
    static void set(int& start, int& end, const juce::Array<int>& list, bool pairs)
    {
        if (pairs && list.size() >= 2)
        {
            start = list[0];
            end = list[1];
        }
        else if (!pairs && list.size() >= 1)
        {
            start = list.getFirst();
            end = list.getLast();
        }
    }
    // x: the start time, width: the duration.
    static juce::Rectangle<double> bounds(int start, int end, double step, double offset)
    {
        return {start * step + offset, 0.0, std::abs(static_cast<double>(end) - start) * step,
                0.0};
    }
    // The frames covering time .. time + duration; true when the duration is not positive
    // (the paste cursor then goes to the start).
    static bool setBounds(int& start, int& end, double time, double duration, double step,
                          double offset)
    {
        start = DralUtilities::saturateToInt(std::floor((time - offset) / step));
        end = DralUtilities::saturateToInt(std::ceil((time + duration - offset) / step));
        return duration <= 0.0;
    }
};

// The shortcut letters of the sampled-data editors (matched in either case): command a
// selects all; command c and x copy and cut, command v pastes, command alt b and t paste
// as a new buffer or track. Answers whether the key was one of the letters (also without
// their modifiers).
struct ShortcutHost
{
    DralEditorListener* listener = nullptr;
    int view = -1;
    juce::Rectangle<double> selection; // x start time, width duration
    std::function<void()> selectAll;
    std::function<int()> frameCount;   // with the data lock
    std::function<void()> lengthChanged; // after a paste changed a non-empty track's length
};
bool shortcutKey(const juce::KeyPress& key, const ShortcutHost& host);

// After a paste changed the frame count to n: the domain ends at the last frame (returned),
// the container's range follows it when it grew past or ended at the old length, and the
// zoom keeps the last frame at pixelOfLast. A zero length (one frame at offset 0) or a
// non-finite zoom keeps the range and the zoom.
double keepDomainAfterLengthChange(DralContainer& container, double oldLength, int n,
                                   int pixelOfLast, double step, double offset, double viewLength);

// The key of a shortcut letter, whatever its case: from the key code, else the character.
juce::juce_wchar shortcutLetter(int keyCode, juce::juce_wchar character);
} // namespace WaveInteraction
