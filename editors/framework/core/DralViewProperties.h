#pragma once

#include "editors/framework/core/DralTypes.h"

#include <vector>

class DralEditor;

// The values of one view-property item as the box gives them: typed atoms. Positions past
// the given ones read as empty atoms.
class DralPropertyValues
{
public:
    DralPropertyValues(int count, const EditorAtom* atoms);

    int size() const { return n; }
    const EditorAtom& operator[](int i) const;
    // The values from position `first` on.
    DralPropertyValues from(int first) const;
    bool isInteger(int i) const { return (*this)[i].type == EditorAtom::typeInteger; }
    // NaN and infinities are no numbers here: they would reach the views' scales.
    bool isFloat(int i) const;
    bool isNumber(int i) const { return isInteger(i) || isFloat(i); }
    bool isWord(int i) const { return (*this)[i].type == EditorAtom::typeText; }
    bool isWord(int i, const char* word) const { return isWord(i) && (*this)[i].text == word; }
    double number(int i) const;
    // The number held inside the float range.
    float asFloat(int i) const;
    int integer(int i) const { return (*this)[i].integer; }
    // Truncated, held inside the int range.
    int truncated(int i) const;
    // The integer fields of all values.
    juce::Array<int> integers() const;

private:
    int n;
    const EditorAtom* values;
};

// One item's values once read, whichever text they came from; each row reads the fields
// its setter uses.
struct DralPropertyValue
{
    juce::Colour colour, second;
    bool byNumbers = false; // the colour was given by numbers, not by name
    juce::String word;
    juce::StringArray words;
    juce::Array<int> integers;
    juce::Array<double> numbers;
    double a = 0.0, b = 0.0;
    int integer = 0;
    bool flag = false;
    std::vector<EditorAtom> atoms;
};

// What a form made of an item's values: set them, answer that it was handled with nothing
// to set, refuse them, or leave them to the key's next row.
enum class DralPropertyForm
{
    take,
    keep,
    refuse,
    pass
};

// What a container does around the setter when the box sets a property on its views: how
// it brings them up to date, or which of its own view operations it runs instead (the
// operations that change more than each view).
enum class DralViewChange
{
    none,          // nothing more
    redraw,        // redraws the views
    rebuild,       // redraws them and rebuilds their images
    data,          // takes the views' data again
    dataIfChanged, // the same when the setter says something changed
    dataAndHighlight,
    valueBounds,     // value bounds: aligned views follow
    everyView,       // redraws every view
    highlight,       // rebuilds the highlight
    highlightColour, // the same, then redraws
    background,      // the container's background operation
    visibility,      // the container's show or hide operation
    solo,            // shows that view alone
    centre,          // the container's centring of the value bounds (a: centre, b: range)
    foremostOnly,    // the container's hide-when-not-foremost operation
};

// When the box holds the message-manager lock around the container call.
enum class DralPropertyLock
{
    never,
    always,
    byNumbers // only for a colour given by numbers
};

// One row of the table: a key (with the word after it, for the rows one word selects), the
// form its values take in the box's typed values and in the editors' configuration text,
// and the editor's setter. A key's rows are tried in table order.
struct DralViewProperty
{
    const char* key;
    const char* second; // the word after the key that selects this row; null for none
    // The box's values (after `second`); null where the box does not know the row.
    DralPropertyForm (*fromAtoms)(const DralPropertyValues&, DralPropertyValue&);
    // The configuration text's values (after the key, or after `second`); null where the
    // text does not know the row.
    void (*fromText)(const juce::String&, DralPropertyValue&);
    // Sets one editor; answers whether something changed.
    bool (*set)(DralEditor&, const DralPropertyValue&);
    DralViewChange change;
    DralPropertyLock lock;
};

namespace DralViewProperties
{
// What the box's values for a key set, when the key has a row the box knows (else null);
// `form` tells what became of them (refuse when no row of the key took them).
const DralViewProperty* readAtoms(const juce::String& key, const DralPropertyValues& values,
                                  DralPropertyValue& value, DralPropertyForm& form);
bool isBoxKey(const juce::String& key);
// Every key the box knows, once each, in table order.
juce::StringArray boxKeys();
// Applies one item of configuration text ("key values") to an editor; unknown keys and
// malformed items change nothing.
void applyText(DralEditor& editor, const juce::String& item);

// A colour by numbers from position `first`: three integers 0 ... 255 (their low bytes)
// when the first is an integer, else three floats 0 ... 1; a float after them is the alpha.
bool colourByNumbers(const DralPropertyValues& values, int first, juce::Colour* out);
// The value bounds two numbers give: in order, one apart when equal.
void orderedBounds(double a, double b, double* lo, double* hi);
} // namespace DralViewProperties
