/*
 * Cuts a view text at commas into items and each item at blanks into a key and typed values, then
 * applies the items in text order to one view of the panel. An "interface" item goes to the
 * interface change, which first asks the view's track under the data lock whether it can show that
 * kind; other items with values go to the panel as properties. Texts arrive from a changed "gui"
 * information, which may come from another thread and is then deferred, from the stored texts of a
 * track scan, or from the panel's listener.
 */
#include "box/view_text.h"
#include "box/box_methods.h"

#include "box/box_limits.h"
#include "box/box_symbols.h"
#include "box/gui_interfaces.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace
{

bool is_blank(char c)
{
    return c == ' ' || c == '\r' || c == '\n' || c == '\t';
}

// Both limits are exact as doubles, so nothing is rounded into range. NaN fails both comparisons
// and gives false.
bool fits_int32(double v)
{
    return v >= static_cast<double>(INT32_MIN) && v <= static_cast<double>(INT32_MAX);
}

// The number is filled as well, so a reader that takes the double gets 3.0 for the integer 3.
SpectrumViewValue integer_value(std::int32_t v)
{
    SpectrumViewValue value;
    value.type = SpectrumViewValue::typeInteger;
    value.integer = v;
    value.number = static_cast<double>(v);
    return value;
}

SpectrumViewValue float_value(double v)
{
    SpectrumViewValue value;
    value.type = SpectrumViewValue::typeFloat;
    value.number = v;
    return value;
}

// The word points at the interned name, not at token: the parser's token strings are destroyed
// after each item, while the value lives on in the item list.
SpectrumViewValue word_value(const char* token)
{
    SpectrumViewValue value;
    value.type = SpectrumViewValue::typeWord;
    value.word = gensym(token)->name;
    return value;
}

// The tokens of one item, split at blanks.
std::vector<std::string> tokens_of(const char* begin, const char* end)
{
    std::vector<std::string> tokens;
    const char* p = begin;
    while (p < end)
    {
        while (p < end && is_blank(*p))
            ++p;
        const char* start = p;
        while (p < end && !is_blank(*p))
            ++p;
        // Trailing blanks leave p at the end with nothing read; without this test "visible 0 "
        // would gain an empty third token.
        if (p > start)
            tokens.emplace_back(start, p);
    }
    return tokens;
}

VostContainerSt* data_container(vectorhistorySt* x)
{
    return x->data != nullptr ? x->data->getVostContainer() : nullptr;
}

// The main-thread half of vectorhistory_gui_info_changed for a bare interface name: atom 0 is the
// view, atom 1 the name. A list of another form is dropped before it is read.
void change_interface_deferred(vectorhistorySt* x, symbol*, long argc, atom* argv)
{
    if (argc < 2 || argv[1].type != ARG_SYM)
        return;
    vectorhistory_change_interface(x, static_cast<int>(atom_getlong(argv)), argv[1].value.s);
}

} // namespace

// Combines an integer reading with a floating one. "2.5" has lead 2 but a fraction, so it becomes
// a float; "0.5" has lead 0 and is settled by the second half; "3000000000" is whole but beyond
// int32, so it becomes a float too.
SpectrumViewValue view_text_value(const char* token)
{
    char* leadEnd = nullptr;
    const long long lead = std::strtoll(token, &leadEnd, 10);
    char* readEnd = nullptr;
    const double reading = std::strtod(token, &readEnd);
    const bool read = readEnd != token;
    if (lead != 0)
    {
        // The whole reading decides, so "2.5" keeps its fraction while "1."
        // and "1.0" stay the integer 1.
        if (std::isfinite(reading) && reading == std::trunc(reading) && fits_int32(reading))
            return integer_value(static_cast<std::int32_t>(reading));
        if (std::isfinite(reading))
            return float_value(reading);
        // Reached only when the floating reading is not finite, for example after several hundred
        // digits: strtoll then stops at its own limit and the clamp brings that to the int32
        // limit.
        return integer_value(static_cast<std::int32_t>(
            std::clamp<long long>(lead, INT32_MIN, INT32_MAX)));
    }
    // The whole token must be used up, so "0abc" is not taken for a zero and ends as a word.
    if (read && reading == 0.0 && *readEnd == '\0')
    {
        // A zero written with a point or an exponent ("0.", "0.0") is a float.
        const bool written_as_float = std::strpbrk(token, ".eE") != nullptr;
        return written_as_float ? float_value(0.0) : integer_value(0);
    }
    // Positive infinity is left out, so "inf" becomes a word while "-inf" passes as a float.
    if (read && reading != 0.0 && reading != std::numeric_limits<double>::infinity())
        return float_value(reading);
    return word_value(token);
}

// Blank pieces do not count towards the item limit: "a 1,,b 2" gives two items. Items and values
// beyond the limits are dropped without a message.
std::vector<ViewTextItem> view_text_parse(const char* text)
{
    std::vector<ViewTextItem> items;
    if (text == nullptr)
        return items;
    const char* p = text;
    const char* const end = text + std::strlen(text);
    while (p < end && static_cast<int>(items.size()) < VIEW_TEXT_MAX_ITEMS)
    {
        const char* comma = std::find(p, end, ',');
        std::vector<std::string> tokens = tokens_of(p, comma);
        // Moved on before the blank test below, since its continue would otherwise meet the same
        // piece again without end.
        p = comma < end ? comma + 1 : end;
        if (tokens.empty())
            continue;
        ViewTextItem item;
        item.key = gensym(tokens[0].c_str());
        // There is at least the key here, so the subtraction cannot wrap around.
        const std::size_t count =
            std::min(tokens.size() - 1, static_cast<std::size_t>(VIEW_TEXT_MAX_VALUES));
        item.values.reserve(count);
        for (std::size_t i = 1; i <= count; ++i)
            item.values.push_back(view_text_value(tokens[i].c_str()));
        items.push_back(std::move(item));
    }
    return items;
}

void vectorhistory_set_view_config_from_string(vectorhistorySt* x, int view, symbol* text)
{
    if (x == nullptr || x->panel == nullptr || text == nullptr)
        return;
    const VectorHistoryFrameReads frame(x);
    symbol* const interfaceKey = gensym("interface");
    for (const ViewTextItem& item : view_text_parse(text->name))
    {
        if (item.key == interfaceKey)
        {
            // Only a single word changes the interface. Other forms are dropped here and do not
            // reach the panel as a property.
            if (item.values.size() == 1 && item.values[0].type == SpectrumViewValue::typeWord)
                vectorhistory_change_interface(x, view, gensym(item.values[0].word));
            continue;
        }
        if (item.values.empty())
            continue;
        // The cut matches the 16 atoms that SpectrumGUI::applyViewProperty has room for.
        const int n = static_cast<int>(
            std::min(item.values.size(), static_cast<std::size_t>(VIEW_TEXT_MAX_PROPERTY_VALUES)));
        // The panel reports keys it does not know itself; its answer is not ours to post.
        x->panel->applyViewProperty(view, item.key->name, n, item.values.data());
    }
    // The views asked for their repaint; the box paints when asked, after a refresh: a
    // view's new look may move the views' extent, which the window follows.
    vectorhistory_set_dirty(x);
    qelem_set(x->qelemRepaint);
}

void vectorhistory_set_view_config_from_string_delayed(vectorhistorySt* x, symbol*, long argc,
                                                       atom* argv)
{
    if (argc > 1 && argv[1].type == ARG_SYM)
        vectorhistory_set_view_config_from_string(x, static_cast<int>(atom_getlong(argv)),
                                                  argv[1].value.s);
}

// A view that already has this interface is left alone, so applying the same text again does not
// rebuild its editor.
void vectorhistory_change_interface(vectorhistorySt* x, int view, symbol* kind)
{
    if (x == nullptr || x->panel == nullptr || kind == nullptr)
        return;
    const char* current = x->panel->getViewInterface(view);
    // No editor shows the view: nothing to change.
    if (current == nullptr || std::strcmp(current, kind->name) == 0)
        return;
    // The answer is carried out of the locked scope, so the message and the editor change below
    // run without the data lock.
    bool possible = false;
    {
        // The list road replaces the table's tracks when a list's length changes.
        VectorHistoryDataLock lock(x);
        VostContainerSt* c = data_container(x);
        VostTrackSt* track =
            c != nullptr && view >= 0 ? vostContainer_getTrackByIndex(c, 0, view) : nullptr;
        possible = track != nullptr && spectrum_is_interface_possible_for_track(track, kind) != 0;
    }
    if (!possible)
    {
        object_error(
            x, "%s",
            box_console_text("track doesn't support " + std::string(kind->name) + " interface")
                .c_str());
        return;
    }
    // The new editor reads its track as it is built: from the frame's copy.
    const VectorHistoryFrameReads frame(x);
    x->panel->changeViewInterface(view, kind->name, current);
    qelem_set(x->qelemRepaint);
}

void vectorhistory_gui_info_changed(vectorhistorySt* x, VostTrackSt* track, int trackIndex)
{
    if (x == nullptr || track == nullptr || trackIndex < 0)
        return;
    const char* changed = vostTrack_getChangedInfo(track);
    if (changed == nullptr || std::strcmp(changed, "gui") != 0)
        return;
    const char* gui = nullptr;
    if (vostTrack_getInfoSymbol(track, vostSymId("gui"), &gui) == 0 || gui == nullptr)
        return;
    symbol* text = gensym(gui);
    atom atoms[2];
    atom_setlong(atoms, trackIndex);
    atom_setsym(atoms + 1, text);
    // A full view text is deferred even on the main thread; a bare interface name is applied at
    // once there and deferred from elsewhere.
    if (!vectorhistory_symbol_is_interface_name(text))
        defer_low(x, as_method(vectorhistory_set_view_config_from_string_delayed), nullptr, 2, atoms);
    else if (vectorhistory_on_main_thread())
        vectorhistory_change_interface(x, trackIndex, text);
    else
        // The panel is only touched on the main thread.
        defer_low(x, as_method(change_interface_deferred), nullptr, 2, atoms);
}

void vectorhistory_apply_view_texts(vectorhistorySt* x)
{
    for (int i = 0; i < x->trackCount && i < VECTORHISTORY_MAX_TRACKS; ++i)
        if (x->viewTexts[i] != nullptr && x->viewTexts[i] != spectrum_s_empty_string)
            vectorhistory_set_view_config_from_string(x, i, x->viewTexts[i]);
}

void VectorHistoryGuiListener::setViewConfigFromString(int view, const char* text)
{
    if (text != nullptr)
        vectorhistory_set_view_config_from_string(box, view, gensym(text));
}
