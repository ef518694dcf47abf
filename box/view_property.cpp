// The keys of view texts, each turned into one view operation of the
// container that shows the view.
#include "box/view_property.h"

#include "box/spectrum_gui.h"
#include "editors/framework/container/EditorContainer.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{

// The values of one item; positions past the given ones read as empty atoms.
class Values
{
public:
    Values(int count, const EditorAtom* atoms)
        : n(atoms != nullptr && count > 0 ? count : 0), values(atoms)
    {
    }

    int size() const { return n; }
    const EditorAtom& operator[](int i) const
    {
        static const EditorAtom none;
        return i >= 0 && i < n ? values[i] : none;
    }
    bool isInteger(int i) const { return (*this)[i].type == EditorAtom::typeInteger; }
    // NaN and infinities are no numbers here: they would reach the views' scales.
    bool isFloat(int i) const
    {
        return (*this)[i].type == EditorAtom::typeNumber && std::isfinite((*this)[i].number);
    }
    bool isNumber(int i) const { return isInteger(i) || isFloat(i); }
    bool isWord(int i) const { return (*this)[i].type == EditorAtom::typeText; }
    bool isWord(int i, const char* word) const { return isWord(i) && (*this)[i].text == word; }
    double number(int i) const
    {
        return isInteger(i) ? static_cast<double>((*this)[i].integer) : (*this)[i].number;
    }
    float asFloat(int i) const
    {
        const double v = number(i);
        const double limit = static_cast<double>(std::numeric_limits<float>::max());
        return static_cast<float>(v < -limit ? -limit : v > limit ? limit : v);
    }
    int integer(int i) const { return (*this)[i].integer; }
    // Truncated, held inside the int range.
    int truncated(int i) const
    {
        const double v = std::trunc(number(i));
        if (!(v > static_cast<double>(INT32_MIN)))
            return INT32_MIN;
        if (!(v < static_cast<double>(INT32_MAX)))
            return INT32_MAX;
        return static_cast<int>(v);
    }
    // The integer fields of all values.
    juce::Array<int> integers() const
    {
        juce::Array<int> list;
        for (int i = 0; i < n; ++i)
            list.add(values[i].integer);
        return list;
    }
    std::vector<EditorAtom> copy() const { return std::vector<EditorAtom>(values, values + n); }

private:
    int n;
    const EditorAtom* values;
};

struct Target
{
    EditorContainer* c;
    int index;
};

template <typename F> void locked(F&& f)
{
    const juce::MessageManagerLock lock;
    f();
}

juce::uint8 lowByte(int v)
{
    return static_cast<juce::uint8>(static_cast<unsigned>(v) & 0xffu);
}

// A colour by numbers from position `first`: three integers 0 ... 255 when the
// first is an integer, else three floats 0 ... 1; a float after them is the alpha.
bool colourByNumbers(const Values& a, int first, juce::Colour* out)
{
    if (!a.isNumber(first) || !a.isNumber(first + 1) || !a.isNumber(first + 2))
        return false;
    juce::uint8 rgb[3];
    const bool integers = a.isInteger(first);
    for (int k = 0; k < 3; ++k)
    {
        const int i = first + k;
        if (integers)
            rgb[k] = lowByte(a.truncated(i));
        else
        {
            const double v = std::trunc(a.number(i) * 255.0);
            rgb[k] = lowByte(v > -2e9 && v < 2e9 ? static_cast<int>(v) : 0);
        }
    }
    juce::Colour c(rgb[0], rgb[1], rgb[2]);
    if (a.isFloat(first + 3))
        c = c.withAlpha(juce::jlimit(0.0f, 1.0f, a.asFloat(first + 3)));
    *out = c;
    return true;
}

// A colour given from position `first`, by name (one word, the last value) or
// by numbers; fallback for a name that is no colour.
bool colourAt(const Values& a, int first, juce::Colour fallback, juce::Colour* out,
              bool* byNumbers = nullptr)
{
    if (byNumbers != nullptr)
        *byNumbers = false;
    if (a.size() == first + 1 && a.isWord(first))
    {
        *out = juce::Colours::findColourForName(a[first].text, fallback);
        return true;
    }
    if (a.size() >= first + 3 && colourByNumbers(a, first, out))
    {
        if (byNumbers != nullptr)
            *byNumbers = true;
        return true;
    }
    return false;
}

int fontStyleOf(const Values& a, int i, bool* ok)
{
    *ok = true;
    if (a.isWord(i))
    {
        const juce::String& w = a[i].text;
        return w == "bold" ? 1 : w == "italic" ? 2 : w == "underlined" ? 4 : 0;
    }
    if (a.isInteger(i))
        return a.integer(i) & 7; // the bits the font knows
    *ok = false;
    return 0;
}

juce::Font::FontStyleFlags fontStyle(int bits)
{
    return static_cast<juce::Font::FontStyleFlags>(bits);
}

using Handler = int (*)(const Target&, const Values&);

int foregroundColour(const Target& t, const Values& a)
{
    juce::Colour c;
    if (!colourAt(a, 0, juce::Colours::black, &c))
        return -1;
    t.c->setViewForegroundColor(t.index, c);
    return 1;
}

int backgroundColour(const Target& t, const Values& a)
{
    juce::Colour c;
    bool byNumbers = false;
    if (!colourAt(a, 0, juce::Colours::white, &c, &byNumbers))
        return -1;
    if (byNumbers)
        locked([&] { t.c->setViewBackgroundColor(t.index, c); });
    else
        t.c->setViewBackgroundColor(t.index, c);
    return 1;
}

int colourMode(const Target& t, const Values& a)
{
    if (!a.isWord(0))
        return -1;
    juce::StringArray words;
    for (int i = 0; i < a.size(); ++i)
        words.add(a.isWord(i) ? a[i].text : juce::String());
    t.c->setViewColorMode(t.index, words);
    return 1;
}

int opacity(const Target& t, const Values& a)
{
    if (!a.isFloat(0))
        return -1;
    locked([&] { t.c->setViewOpacity(t.index, a.asFloat(0)); });
    return 1;
}

// A key whose one value is a word, or an integer, passed on as it is.
template <void (EditorContainer::*set)(int, juce::String)>
int word(const Target& t, const Values& a)
{
    if (!a.isWord(0))
        return -1;
    locked([&] { (t.c->*set)(t.index, a[0].text); });
    return 1;
}

template <void (EditorContainer::*set)(int, int)> int integer(const Target& t, const Values& a)
{
    if (!a.isInteger(0))
        return -1;
    locked([&] { (t.c->*set)(t.index, a.integer(0)); });
    return 1;
}

int visibleIndices(const Target& t, const Values& a)
{
    if (a.isWord(0, "all"))
        locked([&] { t.c->setViewVisibleIndexes(t.index, true, {}); });
    else if (a.isInteger(0))
        locked([&] { t.c->setViewVisibleIndexes(t.index, false, a.integers()); });
    else
        return -1;
    return 1;
}

int parameterColumns(const Target& t, const Values& a)
{
    if (a.size() == 0)
        return -1;
    juce::StringArray names;
    juce::Array<int> indexes;
    for (int i = 0; i < a.size(); ++i)
    {
        if (a.isWord(i))
        {
            names.add(a[i].text);
            indexes.add(-1);
        }
        else if (a.isInteger(i))
        {
            names.add("-");
            indexes.add(a.integer(i));
        }
    }
    locked([&] { t.c->setViewParameterColumnNames(t.index, names, indexes); });
    return 1;
}

int highlight(const Target& t, const Values& a)
{
    if (a.size() >= 2 && a.isWord(0, "color"))
    {
        juce::Colour c;
        if (colourAt(a, 1, juce::Colours::grey, &c))
            t.c->setViewHighlightColor(t.index, c);
        return 1;
    }
    const juce::Array<int> list = a.isInteger(0) ? a.integers() : juce::Array<int>();
    locked([&] { t.c->setViewHighlightedIndexes(t.index, list, 0); });
    return 1;
}

int colourGradient(const Target& t, const Values& a)
{
    juce::Colour from;
    juce::Colour to;
    if (a.size() >= 7 && colourByNumbers(a, 0, &from) && colourByNumbers(a, 4, &to))
        t.c->setViewColorGradientBounds(t.index, from, to);
    return 1;
}

int selection(const Target& t, const Values& a)
{
    const juce::Array<int> list = a.isInteger(0) ? a.integers() : juce::Array<int>();
    locked([&] { t.c->setViewSelection(t.index, list, false); });
    return 1;
}

int thickness(const Target& t, const Values& a)
{
    if (a.size() != 1 || !a.isInteger(0))
        return -1;
    locked([&] { t.c->setViewLineThickness(t.index, a.integer(0)); });
    return 1;
}

int pointDiameter(const Target& t, const Values& a)
{
    if (a.size() != 1 || !a.isNumber(0))
        return -1;
    locked([&] { t.c->setViewPointDiameter(t.index, a.number(0)); });
    return 1;
}

int minimum(const Target& t, const Values& a)
{
    if (!a.isNumber(0))
        return -1;
    const double lo = a.asFloat(0);
    if (a.isNumber(1))
        locked([&] { t.c->setViewBounds(t.index, lo, lo + a.number(1)); }); // a width
    else
        locked([&] { t.c->setViewMin(t.index, lo); });
    return 1;
}

int maximum(const Target& t, const Values& a)
{
    if (!a.isNumber(0))
        return -1;
    locked([&] { t.c->setViewMax(t.index, a.asFloat(0)); });
    return 1;
}

int bounds(const Target& t, const Values& a)
{
    if (a.isNumber(0) && a.isNumber(1))
        locked([&] { t.c->setViewBounds(t.index, a.asFloat(0), a.asFloat(1)); });
    else if (a.isWord(0, "content"))
        locked([&] { t.c->setViewBoundsToContent(t.index); });
    else if (!a.isWord(0, "default"))
        return -1;
    return 1;
}

int autoBounds(const Target& t, const Values& a)
{
    if (a.size() == 0)
        t.c->setViewBoundsToContent(t.index);
    else if (a.isWord(0))
        locked([&] { t.c->setViewAutoBounds(t.index, DralTypes::getAutoBoundsMode(a[0].text)); });
    else if (a.isInteger(0))
        locked(
            [&] {
                t.c->setViewAutoBounds(t.index,
                                       static_cast<DralTypes::autobounds_mode>(a.integer(0)));
            });
    else
        return -1;
    return 1;
}

int centre(const Target& t, const Values& a)
{
    if (!a.isNumber(0))
        return -1;
    const double c = a.asFloat(0);
    const double r = a.isNumber(1) ? static_cast<double>(a.asFloat(1)) : -1.0;
    locked([&] { t.c->setViewCenter(t.index, c, r); });
    return 1;
}

int range(const Target& t, const Values& a)
{
    if (!a.isNumber(0))
        return -1;
    locked([&] { t.c->setViewCenter(t.index, -1.0, a.asFloat(0)); });
    return 1;
}

int depth(const Target& t, const Values& a)
{
    if (!a.isNumber(0))
        return -1;
    juce::Array<double> values;
    for (int i = 0; i < a.size(); ++i)
        values.add(a.isNumber(i) ? a.number(i) : std::isfinite(a[i].number) ? a[i].number : 0.0);
    locked([&] { t.c->setViewDepth(t.index, values); });
    return 1;
}

template <void (EditorContainer::*set)(int, bool)> int flag(const Target& t, const Values& a)
{
    if (!a.isInteger(0))
        return -1;
    locked([&] { (t.c->*set)(t.index, a.integer(0) == 1); });
    return 1;
}

int fontSize(const Target& t, const Values& a)
{
    if (!a.isNumber(0))
        return -1;
    locked([&] { t.c->setViewFontSize(t.index, a.truncated(0)); });
    return 1;
}

int fontStyleKey(const Target& t, const Values& a)
{
    bool ok = false;
    const int style = fontStyleOf(a, 0, &ok);
    if (!ok)
        return -1;
    locked([&] { t.c->setViewFontStyle(t.index, fontStyle(style)); });
    return 1;
}

int header(const Target& t, const Values& a)
{
    if (a.size() < 2 || !a.isWord(0))
        return -1;
    const juce::String& what = a[0].text;
    if (what == "visible")
    {
        int v = 0;
        if (a.isWord(1))
        {
            const juce::String& w = a[1].text;
            v = w == "columns" ? 1 : w == "rows" ? 2 : w == "none" ? 3 : 0;
        }
        else if (a.isInteger(1))
            v = a.integer(1);
        else
            return -1;
        locked(
            [&]
            { t.c->setViewHeaderVisible(t.index, static_cast<DralTypes::header_visibility>(v)); });
        return 1;
    }
    if (what == "fontstyle")
    {
        bool ok = false;
        const int style = fontStyleOf(a, 1, &ok);
        if (!ok)
            return -1;
        locked([&] { t.c->setViewHeaderFontStyle(t.index, fontStyle(style)); });
        return 1;
    }
    const bool fg = what == "fgcolor";
    if (!fg && what != "bgcolor" && what != "bordercolor")
        return -1;
    juce::Colour c;
    bool byNumbers = false;
    if (!colourAt(a, 1, fg ? juce::Colours::black : juce::Colours::grey, &c, &byNumbers))
        return -1;
    if (fg && byNumbers)
        locked([&] { t.c->setViewHeaderForegroundColor(t.index, c); });
    else if (fg)
        t.c->setViewHeaderForegroundColor(t.index, c);
    else if (what == "bgcolor")
        t.c->setViewHeaderBackgroundColor(t.index, c);
    else
        t.c->setViewHeaderBorderColor(t.index, c);
    return 1;
}

int grid(const Target& t, const Values& a)
{
    if (a.size() >= 2 && a.isWord(0, "visible") && a.isInteger(1))
    {
        locked([&] { t.c->setViewGridVisible(t.index, a.integer(1)); });
        return 1;
    }
    juce::Colour c;
    if (a.size() >= 2 && a.isWord(0, "color") && colourAt(a, 1, juce::Colours::grey, &c))
    {
        t.c->setViewGridColor(t.index, c);
        return 1;
    }
    return -1;
}

int scrollbars(const Target& t, const Values& a)
{
    if (!a.isWord(0, "visible") || !a.isInteger(1))
        return -1;
    locked([&] { t.c->setViewScrollbarsVisible(t.index, a.integer(1) != 0); });
    return 1;
}

int toolbar(const Target& t, const Values& a)
{
    if (!a.isWord(0, "visible") || !(a.isWord(1) || a.isInteger(1)))
        return 1;
    int v = 0;
    if (a.isWord(1))
        v = a[1].text == "invisible" ? 0 : a[1].text == "visible" ? 1 : 2;
    else
        v = a.integer(1);
    locked([&]
           { t.c->setViewToolbarVisible(t.index, static_cast<DralTypes::toolbar_visibility>(v)); });
    return 1;
}

int visible(const Target& t, const Values& a)
{
    if (a.isInteger(0))
        locked([&] { t.c->setViewVisible(t.index, a.integer(0)); });
    else if (a.isWord(0, "solo"))
        locked([&] { t.c->setSoloView(t.index); });
    else
        return -1;
    return 1;
}

template <void (EditorContainer::*change)(int, int, EditorAtom*)>
int values(const Target& t, const Values& a)
{
    if (a.size() >= 1)
    {
        std::vector<EditorAtom> own = a.copy();
        (t.c->*change)(t.index, static_cast<int>(own.size()), own.data());
    }
    return 1;
}

struct Key
{
    const char* name;
    Handler handler;
};

// In the order they are tried; "config" is handled before them.
const Key keys[] = {
    {"fgcolor", foregroundColour},
    {"bgcolor", backgroundColour},
    {"colormode", colourMode},
    {"opacity", opacity},
    {"layout", word<&EditorContainer::setViewLayout>},
    {"foremost", integer<&EditorContainer::setViewForemost>},
    {"visibleindices", visibleIndices},
    {"paramcols", parameterColumns},
    {"highlight", highlight},
    {"colorgradient", colourGradient},
    {"selection", selection},
    {"shape", word<&EditorContainer::setViewShape>},
    {"mode", word<&EditorContainer::setViewMode>},
    {"thickness", thickness},
    {"pointdiam", pointDiameter},
    {"min", minimum},
    {"max", maximum},
    {"bounds", bounds},
    {"autobounds", autoBounds},
    {"center", centre},
    {"range", range},
    {"depth", depth},
    {"showmean", flag<&EditorContainer::setViewDrawMean>},
    {"showdomain", flag<&EditorContainer::setViewDrawDomainBounds>},
    {"showcolnames", flag<&EditorContainer::setViewDrawNames>},
    {"fontsize", fontSize},
    {"fontstyle", fontStyleKey},
    {"header", header},
    {"grid", grid},
    {"scrollbars", scrollbars},
    {"toolbar", toolbar},
    {"visible", visible},
    {"hidenotforemost", integer<&EditorContainer::setViewHideWhenNotForemost>},
    {"set", values<&EditorContainer::setViewValues>},
    {"add", values<&EditorContainer::addViewValues>},
    {"delete", values<&EditorContainer::deleteViewValues>},
};

int applyConfig(SpectrumGUI* gui, int view, const Values& a)
{
    if (!a.isWord(0))
        return -1;
    SpectrumGUIListener* listener = gui->getGuiListener();
    if (listener == nullptr)
        return 1;
    const juce::String text = a[0].text;
    if (view >= 0)
        listener->setViewConfigFromString(view, text.toRawUTF8());
    else
    {
        const int total = gui->getVectorContainer()->getNumEditors() +
                          gui->getHistoryContainer()->getNumEditors();
        for (int v = 0; v < total; ++v)
            listener->setViewConfigFromString(v, text.toRawUTF8());
    }
    return 1;
}

} // namespace

int setViewProperty(SpectrumPanel* panel, int view, const juce::String& key, int n,
                    const EditorAtom* atoms)
{
    auto* gui = dynamic_cast<SpectrumGUI*>(panel);
    if (gui == nullptr || gui->getVectorContainer() == nullptr ||
        gui->getHistoryContainer() == nullptr)
        return 1;
    if (gui->getVectorContainer()->getNumEditors() + gui->getHistoryContainer()->getNumEditors() ==
        0)
        return 1;
    const Values a(n, atoms);
    if (key == "config")
        return applyConfig(gui, view, a);
    const Key* found = nullptr;
    for (const Key& k : keys)
        if (key == k.name)
        {
            found = &k;
            break;
        }
    if (found == nullptr)
        return 0;
    int index = -1;
    EditorContainer* c = gui->getContainerAndIndex(view, &index);
    // A number without a view changes nothing; the container would take the
    // nearest view for an index past its last one.
    if (c == nullptr || index < 0 || index >= c->getNumEditors())
        return 1;
    return found->handler(Target{c, index}, a);
}
