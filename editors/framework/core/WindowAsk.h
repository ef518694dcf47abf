// A window asked of a domain by a word and its numbers, and the one rule that resolves it
// into bounds against the window shown and the extent. Asks made while the extent is not
// known yet are kept in order and resolved by the same rule once it is, so that they show
// what they would have shown had they come after it.
#pragma once

#include <cstddef>
#include <vector>

struct WindowBounds
{
    double min = 0.0;
    double max = 0.0;

    bool operator==(const WindowBounds& o) const { return min == o.min && max == o.max; }
    bool operator!=(const WindowBounds& o) const { return !(*this == o); }
};

struct WindowAsk
{
    enum Form
    {
        min,
        max,
        bounds,
        center,
        range,
        // The word "reset".
        whole
    };
    Form form = whole;
    // How many numbers came; only the first two are read (min's width, bounds' end and
    // center's width are the optional second).
    int count = 0;
    double first = 0.0;
    double second = 0.0;

    // The ask a word makes with its numbers: 1, -1 when the numbers do not fit the word, 0
    // for a word that asks no window.
    static int read(const char* word, int count, const double* values, WindowAsk* ask);
    // Whether the window it shows owes nothing to the window shown (the extent may still
    // bound it): every ask before it is then moot.
    bool fixesWindow() const;
};

// The window an ask shows, from the window shown and the extent:
// - min: from its number to the end shown, or over its second number as a width;
// - max: from the start shown to its number;
// - bounds: between its two numbers in either order, or from the first to the end shown;
//   these three read the ends shown in single precision and keep both ends within the
//   extent, so that a window wholly past an end closes up there;
// - center: as wide as its second number (single precision) around its first; a centre of
//   -1 keeps the centre shown, a width of -1 (or none) the width shown, another width of 0
//   or less is 1; the window may reach past the extent;
// - range: its number as the width, around the centre shown;
// - whole: the extent.
WindowBounds resolveWindowAsk(const WindowAsk& ask, WindowBounds shown, WindowBounds extent);

// Asks resolved one after the other, each on the window the one before it showed.
class WindowAsks
{
public:
    // After the asks held; those it makes moot go.
    void add(const WindowAsk& ask);
    bool empty() const { return asks.empty(); }
    void clear();

    struct Shown
    {
        // What the last ask shows.
        WindowBounds window;
        // The window shown by the last ask other than the whole extent, when there was one.
        bool asked = false;
        WindowBounds lastAsked;
        // Whether the whole extent was asked on the way.
        bool whole = false;
    };
    Shown resolve(WindowBounds shown, WindowBounds extent) const;

private:
    std::vector<WindowAsk> asks;
    // An ask of the whole extent among those made moot.
    bool wholeAsked = false;
};
