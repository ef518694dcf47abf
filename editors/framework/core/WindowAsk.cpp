/*
 * Turns worded requests for a value window into bounds. A request is parsed from a word and its
 * numbers, queued, and later replayed in order against the shown window and the extent. Requests
 * that don't depend on the shown window empty the queue before joining it, while a flag remembers
 * any dropped reset.
 */
#include "editors/framework/core/WindowAsk.h"

#include <algorithm>
#include <cstring>

namespace
{
double single(double v)
{
    return static_cast<double>(static_cast<float>(v));
}
} // namespace

// Returns 0 for a null or unknown word, -1 when a word other than reset has no values, and 1 on
// success; `ask` is written only on success.
int WindowAsk::read(const char* word, int count, const double* values, WindowAsk* ask)
{
    struct Word
    {
        const char* name;
        Form form;
    };
    static constexpr Word words[] = {{"min", min},       {"max", max},     {"bounds", bounds},
                                     {"center", center}, {"range", range}, {"reset", whole}};
    const Word* found = nullptr;
    for (const Word& w : words)
        if (word != nullptr && std::strcmp(word, w.name) == 0)
            found = &w;
    if (found == nullptr)
        return 0;
    WindowAsk a;
    a.form = found->form;
    a.count = std::max(count, 0);
    if (a.form != whole && a.count < 1)
        return -1;
    a.first = a.count >= 1 ? values[0] : 0.0;
    a.second = a.count >= 2 ? values[1] : 0.0;
    *ask = a;
    return 1;
}

bool WindowAsk::fixesWindow() const
{
    switch (form)
    {
    case min:
    case bounds:
        return count >= 2;
    case center:
        // Here -1 means "keep what is shown", so such a request still needs the earlier ones. The
        // width is rounded as in resolveWindowAsk, so both agree on what counts as -1.
        return first != -1.0 && count >= 2 && single(second) != -1.0;
    default:
        return false;
    }
}

WindowBounds resolveWindowAsk(const WindowAsk& ask, WindowBounds shown, WindowBounds extent)
{
    switch (ask.form)
    {
    case WindowAsk::whole:
        return extent;
    case WindowAsk::center:
    case WindowAsk::range:
    {
        const bool center = ask.form == WindowAsk::center;
        double middle = center ? ask.first : -1.0;
        double width = center ? (ask.count >= 2 ? single(ask.second) : -1.0) : single(ask.first);
        const double shownWidth = shown.max - shown.min;
        if (middle == -1.0)
            middle = shown.min + 0.5 * shownWidth;
        if (width == -1.0)
            width = shownWidth;
        else if (width <= 0.0)
            width = 1.0;
        // Not held to the extent: with 0 to 10 shown, range 4 keeps the middle 5 and gives 3 to 7.
        const double start = middle - 0.5 * width;
        return {start, start + width};
    }
    default:
    {
        double lo = ask.first;
        double hi = single(shown.max);
        if (ask.form == WindowAsk::min && ask.count >= 2)
            hi = lo + ask.second;
        else if (ask.form == WindowAsk::max)
        {
            lo = single(shown.min);
            hi = ask.first;
        }
        else if (ask.form == WindowAsk::bounds && ask.count >= 2)
            hi = ask.second;
        // Both ends within the extent: a window wholly past either end would come out
        // reversed.
        const double top = std::max(std::min(std::max(lo, hi), extent.max), extent.min);
        // Bounds 12 and 15 in an extent of 0 to 10 collapse to 10 and 10.
        const double bottom = std::min(std::max(std::min(lo, hi), extent.min), top);
        return {bottom, top};
    }
    }
}

void WindowAsks::add(const WindowAsk& ask)
{
    if (ask.fixesWindow())
    {
        wholeAsked = wholeAsked || std::any_of(asks.begin(), asks.end(), [](const WindowAsk& a)
                                               { return a.form == WindowAsk::whole; });
        asks.clear();
    }
    asks.push_back(ask);
}

void WindowAsks::clear()
{
    asks.clear();
    wholeAsked = false;
}

WindowAsks::Shown WindowAsks::resolve(WindowBounds shown, WindowBounds extent) const
{
    Shown s;
    s.window = shown;
    s.whole = wholeAsked;
    for (const WindowAsk& ask : asks)
    {
        // Each request starts from the window the one before it left, so order matters.
        s.window = resolveWindowAsk(ask, s.window, extent);
        if (ask.form == WindowAsk::whole)
            s.whole = true;
        else
        {
            s.asked = true;
            // A later reset changes `window` but leaves this as it was.
            s.lastAsked = s.window;
        }
    }
    return s;
}
