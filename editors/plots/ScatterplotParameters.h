#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

// The 26 visual parameters of a scatter plot, in the order of the "paramcols" list and of
// the record's column lookups.
namespace scatterplot
{
enum Parameter
{
    x, y, width, height, fixedwidth, fixedheight, angle, edgecolor, edgeopacity, fillcolor,
    fillopacity, type, labeltext, labelxoffset, labelyoffset, labelposition, labelcolor,
    labelopacity, labelfontsize, labelfontstyle, connectionstyle, connectioncolor,
    connectionopacity, connectionthickness, connectionheadsize, connectionweight,
    numParameters
};

// Parameters 1 to 20 are looked up in the own view, the last six in the linked view.
constexpr int numPointParameters = 20;

// A colour default with this value stands for the view's foreground colour.
constexpr double noneColour = -3.4028234663852886e38;

// Hue of the lowest value when a colour has no display range (single-precision 0.78).
constexpr double maxHue = static_cast<double>(0.78f);

// Column index rule: 0 or more, or one of the record's special values -2 .. -6.
inline bool isMappedIndex(int index) { return index >= 0 || (index <= -2 && index >= -6); }

const char* parameterName(int parameter);
bool isRanged(int parameter);
bool isColourParameter(int parameter);

// Clamp, display rescale and current column bounds of one ranged parameter.
struct RangeRecord
{
    bool hasDataRange = false;
    double dataMin = 0.0, dataMax = 0.0;
    bool hasDisplayRange = false;
    double displayMin = 0.0, displayMax = 0.0;
    int autoMode = 0;
    double boundsMin = 0.0, boundsMax = 0.0;
};

class Parameters
{
public:
    Parameters();

    bool mapped(int parameter) const { return isMappedIndex(columnIndex[parameter]); }

    // Data-range clamp then display-range rescale. Equal bounds leave the value unscaled.
    double mapValue(int parameter, double value) const;
    // The hue of a colour parameter's value (mapped value with a display range).
    double hueOf(int parameter, double value) const;
    juce::Colour colourOf(int parameter, double value) const;
    // Opacities limited to 0 .. 1.
    float opacityOf(int parameter, double value) const;
    int intOf(int parameter, double value) const;

    // Empty lists unmap everything; a "-" name takes its index, cut to the last column.
    void setColumnNames(const juce::StringArray& names, const juce::Array<int>& indexes,
                        int numColumns);
    juce::String columnNamesAsString() const;
    bool columnNamesAreDefault() const;

    // First parameter whose column name, then parameter name, equals name; -1 when none.
    int findByName(const juce::String& name) const;
    // By column when column >= 0 (first ranged parameter mapped to it), else by name.
    int findRanged(int column, const juce::String& name) const;

    void setDisplayRange(int parameter, double min, double max);
    void setDataRange(int parameter, double min, double max);
    // Display range from the current bounds (sizes kept at 0 or more and non-empty).
    void displayRangeFromBounds(int parameter);

    juce::String columnName[numParameters];
    int columnIndex[numParameters];
    double defaults[numParameters];
    RangeRecord ranges[numParameters];
};

// Value steps of the range ruler: step, label spacing, sub-step and sub-divisions.
struct RangeSteps
{
    double step = 1.0;
    int labelEvery = 1;
    double subStep = 0.5;
    int subDivisions = 2;
};

// distance(v): pixels between value v and value 0 along the value axis; fontHeight: text
// height in pixels.
RangeSteps computeRangeSteps(double viewMin, double viewMax,
                             const std::function<double(double)>& distance, int fontHeight);

// Grid values from start up to viewMax every labelEvery steps. Stops when the value no
// longer advances (huge values) and after maxLines lines.
juce::Array<double> rangeGridValues(double start, double viewMax, double step, int labelEvery,
                                    int maxLines);
} // namespace scatterplot
