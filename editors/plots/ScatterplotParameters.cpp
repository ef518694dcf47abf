/*
 * Holds how data columns feed the visual parameters of a plot and turns a column value into a
 * size, colour, opacity or integer. Each parameter has a column name, a column index, a default
 * and a range record, all indexed by the same enum. Values pass through mapValue, which clamps and
 * rescales, before the typed getters finish them, so ranges and column bounds must be set before
 * values are read. Free functions at the end choose the ruler's steps and the grid values drawn
 * from them.
 */
#include "editors/plots/ScatterplotParameters.h"

#include <cmath>
#include <limits>

namespace scatterplot
{
namespace
{
// The order must match the Parameter enum, since the enum value is the index. Lookups also accept
// these names as aliases for the column names.
const char* const names[numParameters] = {
    "x",           "y",           "width",         "height",         "fixedwidth",
    "fixedheight", "angle",       "edgecolor",     "edgeopacity",    "fillcolor",
    "fillopacity", "type",        "labeltext",     "labelxoffset",   "labelyoffset",
    "labelposition", "labelcolor", "labelopacity", "labelfontsize",  "labelfontstyle",
    "connectionstyle", "connectioncolor", "connectionopacity", "connectionthickness",
    "connectionheadsize", "connectionweight"};

// Search order of the ranged parameters.
const int rangedOrder[] = {fixedwidth,     fixedheight,     angle,           edgecolor,
                           edgeopacity,    fillcolor,       fillopacity,     type,
                           labelcolor,     labelopacity,    labelfontsize,   labelfontstyle,
                           labelposition,  labelxoffset,    labelyoffset,    connectionstyle,
                           connectioncolor, connectionopacity, connectionthickness};
} // namespace

const char* parameterName(int parameter)
{
    return parameter >= 0 && parameter < numParameters ? names[parameter] : "";
}

bool isRanged(int parameter)
{
    for (int p : rangedOrder)
        if (p == parameter)
            return true;
    return false;
}

bool isColourParameter(int parameter)
{
    return parameter == edgecolor || parameter == fillcolor || parameter == labelcolor
           || parameter == connectioncolor;
}

// Only x and y start mapped, to columns 0 and 1; -1 marks the others as unmapped. Fixed sizes and
// colours get no display range here, so sizes pass through unscaled and hueOf spreads colours over
// the column's bounds.
Parameters::Parameters()
{
    for (int p = 0; p < numParameters; ++p)
    {
        columnName[p] = names[p];
        columnIndex[p] = -1;
        defaults[p] = 0.0;
    }
    columnIndex[x] = 0;
    columnIndex[y] = 1;
    defaults[fixedwidth] = defaults[fixedheight] = 4.0;
    defaults[edgeopacity] = defaults[fillopacity] = defaults[labelopacity] = 1.0;
    defaults[connectionopacity] = defaults[connectionthickness] = 1.0;
    defaults[edgecolor] = defaults[fillcolor] = defaults[labelcolor] = noneColour;
    defaults[connectioncolor] = noneColour;
    defaults[labelfontsize] = 12.0;

    struct Display
    {
        int parameter;
        double min, max;
    };
    const Display displays[] = {{angle, 0, 2},          {edgeopacity, 0, 1},
                                {fillopacity, 0, 1},    {type, 0, 13},
                                {labelposition, 0, 8},  {labelopacity, 0, 1},
                                {labelfontsize, 8, 72}, {labelfontstyle, 0, 3},
                                {connectionstyle, 0, 3}, {connectionopacity, 0, 1}};
    for (const auto& d : displays)
    {
        ranges[d.parameter].hasDisplayRange = true;
        ranges[d.parameter].displayMin = d.min;
        ranges[d.parameter].displayMax = d.max;
    }
}

// With a display range of 0 to 13 and bounds of 0 to 26, a value of 10 becomes 10 * 13 / 26 + 0 =
// 5. Without either range the value comes back unchanged.
double Parameters::mapValue(int parameter, double v) const
{
    const RangeRecord& r = ranges[parameter];
    if (r.hasDataRange)
        v = r.dataMin > v ? r.dataMin : std::min(r.dataMax, v);
    // A constant column has no extent to rescale from.
    if (r.hasDisplayRange && r.boundsMax != r.boundsMin)
        v = v * (r.displayMax - r.displayMin) / (r.boundsMax - r.boundsMin) + r.displayMin;
    return v;
}

double Parameters::hueOf(int parameter, double v) const
{
    const RangeRecord& r = ranges[parameter];
    v = mapValue(parameter, v);
    // With a display range the mapped value already is the hue. Otherwise the bounds are spread
    // backwards over the hues: the highest value gets 0, the lowest maxHue, and 5 within 0 to 10
    // gets 0.39. Equal bounds return maxHue to avoid dividing by zero.
    if (r.hasDisplayRange)
        return v;
    if (r.boundsMax == r.boundsMin)
        return maxHue;
    return (r.boundsMax - v) * maxHue / (r.boundsMax - r.boundsMin);
}

juce::Colour Parameters::colourOf(int parameter, double v) const
{
    return juce::Colour(static_cast<float>(hueOf(parameter, v)), 1.0f, 1.0f, 0.9f);
}

float Parameters::opacityOf(int parameter, double v) const
{
    return static_cast<float>(juce::jlimit(0.0, 1.0, mapValue(parameter, v)));
}

int Parameters::intOf(int parameter, double v) const
{
    const double m = mapValue(parameter, v);
    // Converting a double outside the int range is undefined, so such values become 0. The negated
    // test catches NaN as well. Values within range are cut towards zero, 3.9 to 3.
    if (!(m > -2147483648.0 && m < 2147483648.0))
        return 0;
    return static_cast<int>(m);
}

void Parameters::setColumnNames(const juce::StringArray& newNames,
                                const juce::Array<int>& indexes, int numColumns)
{
    if (newNames.isEmpty())
    {
        for (int p = 0; p < numParameters; ++p)
        {
            columnName[p] = "-";
            columnIndex[p] = -1;
        }
        return;
    }
    // Parameters past the end of a short list keep their present column. A real name changes only
    // the name, and the old index stays until something else resolves it.
    for (int k = 0; k < numParameters && k < newNames.size(); ++k)
    {
        columnName[k] = newNames[k];
        if (columnName[k] == "-")
        {
            // A "-" without an index takes column 0. With 3 columns an index of 5 becomes 2; with
            // no columns the result is -1, which is unmapped. Negative indexes are stored as
            // given, so the special values survive.
            const int index = k < indexes.size() ? indexes[k] : 0;
            columnIndex[k] = index >= numColumns ? numColumns - 1 : index;
        }
    }
}

// Writes the index in place of "-" for columns chosen by number. The special negative indexes stay
// "-", so the text alone does not tell them apart from unmapped ones.
juce::String Parameters::columnNamesAsString() const
{
    juce::StringArray words;
    for (int p = 0; p < numParameters; ++p)
        words.add(columnName[p] == "-" && columnIndex[p] >= 0 ? juce::String(columnIndex[p])
                                                              : columnName[p]);
    return words.joinIntoString(" ");
}

// Compares names only; a changed column index does not count.
bool Parameters::columnNamesAreDefault() const
{
    for (int p = 0; p < numParameters; ++p)
        if (columnName[p] != names[p])
            return false;
    return true;
}

int Parameters::findByName(const juce::String& name) const
{
    // Both names of one parameter are tested before the next parameter, so an early parameter's
    // own name wins over a later one's column name.
    for (int p = 0; p < numParameters; ++p)
        if (columnName[p] == name || name == names[p])
            return p;
    return -1;
}

int Parameters::findRanged(int column, const juce::String& name) const
{
    // The special indexes -2 to -6 also search by column; for other negative values the name
    // decides. When one column feeds several parameters, the order of rangedOrder picks the one
    // returned.
    const bool byColumn = isMappedIndex(column);
    for (int p : rangedOrder)
    {
        if (byColumn ? columnIndex[p] == column : (columnName[p] == name || name == names[p]))
            return p;
    }
    return -1;
}

void Parameters::setDisplayRange(int parameter, double min, double max)
{
    RangeRecord& r = ranges[parameter];
    r.hasDisplayRange = true;
    // Sizes can't be negative, and their range must not be empty after the cut at 0: -5 to -2
    // becomes 0 to 1. Other parameters only have a reversed maximum raised to the minimum, so 5 to
    // 3 becomes 5 to 5.
    if (parameter == fixedwidth || parameter == fixedheight)
    {
        r.displayMin = std::max(0.0, min);
        r.displayMax = std::max(min, max);
        if (r.displayMax < r.displayMin)
            r.displayMax = r.displayMin + 1.0;
    }
    else
    {
        r.displayMin = min;
        r.displayMax = std::max(min, max);
    }
}

void Parameters::setDataRange(int parameter, double min, double max)
{
    RangeRecord& r = ranges[parameter];
    r.hasDataRange = true;
    r.dataMin = min;
    // Raising the maximum keeps dataMin <= dataMax, which the clamp in mapValue relies on.
    r.dataMax = std::max(min, max);
}

// Copies the bounds as they are now, so they must be up to date before the call; later changes to
// them don't follow. Size bounds of -3 to 5 give 0 to 5, and -4 to -1 give 0 to 1.
void Parameters::displayRangeFromBounds(int parameter)
{
    RangeRecord& r = ranges[parameter];
    r.hasDisplayRange = true;
    if (parameter == fixedwidth || parameter == fixedheight)
    {
        r.displayMin = std::max(0.0, r.boundsMin);
        r.displayMax = r.boundsMax < r.displayMin ? r.displayMin + 1.0 : r.boundsMax;
    }
    else
    {
        r.displayMin = r.boundsMin;
        r.displayMax = r.boundsMax;
    }
}

// Picks a power of ten that fits the range, or a fifth of it when fewer than five steps would fit.
// A range of 80 gives a step of 10, a range of 30 gives 2. If the view crosses zero, the longer
// side alone counts, so -20 to 80 is treated as 80.
RangeSteps computeRangeSteps(double viewMin, double viewMax,
                             const std::function<double(double)>& distance, int fontHeight)
{
    double r = viewMax - viewMin;
    if (viewMin < 0.0 && viewMax > 0.0)
        r = std::max(-viewMin, viewMax);

    const double tenth = static_cast<double>(0.1f);
    double s = 1.0;
    if (std::isfinite(r) && r > 1.0)
    {
        s = 10.0;
        while (r / s > 1.0)
            s *= 10.0;
        s /= 10.0;
        if (r / s < 5.0)
            s /= 5.0;
    }
    else if (r > 0.0 && r <= 1.0)
    {
        s = tenth;
        while (s > 0.0 && r / s < 1.0)
            s *= tenth;
    }
    // Small ranges divide the step until it fits, and the step may underflow to 0. Falling back to
    // 1 keeps the divisions by step in rangeGridValues valid.
    if (!(s > 0.0))
        s = 1.0;

    RangeSteps steps;
    steps.step = s;
    const double d = distance(s);
    const double fh = fontHeight;
    // Labels are spaced so that the text fits: a 12-pixel font with 5 pixels per step needs every
    // fourth step, as 12 is above 10 but within 20. The last choice, 6, has no further check.
    steps.labelEvery = fh <= d ? 1 : fh <= 2.0 * d ? 2 : fh <= 4.0 * d ? 4 : 6;
    // Takes the finest division whose marks stay apart: a step of 25 pixels splits into 10 parts,
    // 15 pixels into 5, 10 pixels into 3, and anything tighter into 2.
    if (distance(s / 10.0) > 2.0)
    {
        steps.subDivisions = 10;
        steps.subStep = s / 10.0;
    }
    else if (distance(s / 5.0) > 2.0)
    {
        steps.subDivisions = 5;
        steps.subStep = s / 5.0;
    }
    else if (distance(s / 3.0) >= 3.0)
    {
        steps.subDivisions = 3;
        steps.subStep = s / 3.0;
    }
    else
    {
        steps.subDivisions = 2;
        steps.subStep = s / 2.0;
    }
    return steps;
}

juce::Array<double> rangeGridValues(double start, double viewMax, double step, int labelEvery,
                                    int maxLines)
{
    juce::Array<double> values;
    if (!(step > 0.0) || !std::isfinite(start) || labelEvery < 1)
        return values;
    const double advance = labelEvery * step;
    double previous = std::numeric_limits<double>::lowest();
    while (values.size() < maxLines)
    {
        // Each value is snapped down to a multiple of step, so the first may lie below start.
        // Start 3, step 2, every 2 steps and a maximum of 10 give 2, 6 and 10. The negated tests
        // also end the loop on NaN.
        const double v = std::floor(start / step) * step;
        if (!(v <= viewMax) || !(v > previous))
            break;
        values.add(v);
        previous = v;
        start += advance;
    }
    return values;
}
} // namespace scatterplot
