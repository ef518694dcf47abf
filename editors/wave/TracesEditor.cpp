/*
 * Draws and edits traces: per frame, a set of curves with a value, a colour and a thickness, each
 * read from a chosen column. Frames are either evenly spaced by step and offset and read as one
 * block of floats, or time-tagged and read one trace at a time through the record's hooks. Column
 * lookup comes first, because the value and depth ranges depend on the columns found. Painting
 * goes from paintEditorForeground to single segments, or to summaries where several frames share a
 * pixel. A mouse press either starts a selection or grabs a trace, and the drag and end methods
 * continue from the state it leaves.
 */
#include "editors/wave/TracesEditor.h"
#include "editors/wave/WaveAxes.h"

#include <cmath>
#include <limits>

namespace
{
} // namespace

DralEditor* createTracesEditor(void* dataObject, void* dataHandle,
                               _dral_guiInterfaceTraces* record, DralContainer* container,
                               DralEditorListener* listener)
{
    return new TracesEditor(dataObject, dataHandle, record, container, listener);
}

// ---------------------------------------------------------------- life cycle

TracesEditor::TracesEditor(void* object, void* handle, _dral_guiInterfaceTraces* r,
                           DralContainer* editorContainer, DralEditorListener* editorListener)
    : SpectraEditorBase(object, handle, editorListener, editorContainer), record(r)
{
    // The columns must be known before the ranges: init_v_range asks for the value and thickness
    // columns, and depthFromColourColumn for the colour column.
    init_column_indexes(false);
    DralEditor::initOriginalLength(false);
    DralEditor::init_v_range(false, DralTypes::autobounds_minmax);
    depthFromColourColumn(false);
    init_color_mode();
    colourMode = colourRainbow;
    shape = shapeLines;
    depthAutomatic = true;
    gradient = false;
    contrastColor = juce::Colour::contrasting(backgroundColor, foregroundColor);
    interfaceName =
        record != nullptr && record->name != nullptr ? juce::String(record->name) : juce::String();
    viewName = interfaceName;
}

TracesEditor::~TracesEditor()
{
    releaseTables();
}

void TracesEditor::releaseTables()
{
    // Each pointer is nulled after its release, so the destructor or a later lookup does not free
    // the same table twice.
    for (void*& t : tables)
    {
        if (t != nullptr && record != nullptr && record->release_hashtable != nullptr)
            record->release_hashtable(dataObject, dataHandle, t);
        t = nullptr;
    }
}

// ---------------------------------------------------------------- record access

bool TracesEditor::timeTagged(void* object)
{
    return record != nullptr && record->is_time_tagged != nullptr &&
           record->is_time_tagged(object, dataHandle) != 0;
}

int TracesEditor::frameCount(void* object)
{
    return record != nullptr && record->get_length != nullptr
               ? std::max(0, record->get_length(object, dataHandle))
               : 0;
}

bool TracesEditor::indexable(void* object)
{
    // A record without an is_vector hook counts as indexable; only a missing record or a zero
    // answer rules it out.
    return record != nullptr &&
           (record->is_vector == nullptr || record->is_vector(object, dataHandle) != 0);
}

int TracesEditor::traceCount(void* object)
{
    return record != nullptr && record->get_traces_num != nullptr
               ? std::max(0, record->get_traces_num(object, dataHandle))
               : 0;
}

TracesEditor::Block TracesEditor::readBlock(void* object)
{
    // An empty Block stands for any failure: no hook, no values, or sizes that are not positive.
    // Here size is the number of floats in a frame and columns the number in a trace, so size 12
    // with 4 columns holds 3 traces. Each call is paired with releaseBlock by its callers, even
    // when the block came back empty.
    Block b;
    if (record == nullptr || record->get_ptr == nullptr)
        return b;
    float* values = nullptr;
    record->get_ptr(object, dataHandle, &b.size, &b.columns, &values);
    b.values = values;
    b.frames = frameCount(object);
    if (b.values == nullptr || b.size <= 0 || b.columns <= 0)
        b = Block{};
    return b;
}

void TracesEditor::releaseBlock(void* object)
{
    if (record != nullptr && record->release_ptr != nullptr)
        record->release_ptr(object, dataHandle);
}

float* TracesEditor::Block::cell(int frame, int trace, int column) const
{
    // Columns that were not found are -1 and end up here as a null result, so callers need no
    // check of their own.
    if (values == nullptr || frame < 0 || frame >= frames || trace < 0 || column < 0 ||
        column >= columns)
        return nullptr;
    // With size 12 and 4 columns, frame 2, trace 1, column 3 lies at 2 * 12 + 1 * 4 + 3 = 31.
    // Trace 3 would start at 12, beyond its frame, and is refused instead of reading into the next
    // one. The sums are done in long long because a long recording could overflow an int.
    const long long inFrame = static_cast<long long>(trace) * columns + column;
    if (inFrame >= size)
        return nullptr;
    return const_cast<float*>(values) + static_cast<long long>(frame) * size + inFrame;
}

double TracesEditor::Block::at(int frame, int trace, int column) const
{
    // A missing cell reads as 0.0, so a trace without a thickness column has zero width and is
    // drawn as a plain line.
    const float* p = cell(frame, trace, column);
    return p != nullptr ? static_cast<double>(*p) : 0.0;
}

int TracesEditor::getTrace(void* object, int frame, int trace, double out[8])
{
    // The eight slots are start and end time, value, colour and thickness, each as a start and end
    // pair, in the order drawTraceSegment takes them. They are zeroed first so that a missing hook
    // does not leave old numbers behind. A return of 0 means the trace is not to be used.
    for (int i = 0; i < 8; ++i)
        out[i] = 0.0;
    if (record == nullptr || record->get_trace == nullptr)
        return 0;
    return record->get_trace(object, dataHandle, frame, trace, indexColumn, valueColumn,
                             colourColumn, thicknessColumn, &out[0], &out[1], &out[2], &out[3],
                             &out[4], &out[5], &out[6], &out[7], tables[0], tables[1]);
}

// ---------------------------------------------------------------- columns

void TracesEditor::init_column_indexes(bool withLock)
{
    if (record == nullptr || record->get_column_indexes == nullptr)
        return;
    int v = -1, c = -1, t = -1, index = -1;
    void* lookup = nullptr;
    void* found = nullptr;
    lockData(withLock);
    record->get_column_indexes(dataObject, dataHandle, names[0].toRawUTF8(),
                               names[1].toRawUTF8(), names[2].toRawUTF8(), &v, &c, &t, &index,
                               &lookup, &found);
    unlockData(withLock);
    // The name "-" marks a column that was picked by number. The lookup result is dropped for it,
    // otherwise the user's choice would be lost at each refresh.
    if (names[0] != "-")
        valueColumn = v;
    if (names[1] != "-")
        colourColumn = c;
    if (names[2] != "-")
        thicknessColumn = t;
    indexColumn = index;
    // The tables of the previous lookup would otherwise never be freed.
    releaseTables();
    // The new tables are stored only after the old ones were released; the editor owns them from
    // here on and frees them in releaseTables.
    tables[0] = lookup;
    tables[1] = found;
}

void TracesEditor::depthFromColourColumn(bool withLock)
{
    double lo = 0.0, hi = 1.0;
    if (record != nullptr && record->get_color_range != nullptr)
    {
        lockData(withLock);
        record->get_color_range(dataObject, dataHandle, colourColumn, &lo, &hi);
        unlockData(withLock);
    }
    // The base version is called on purpose: the override in this class would clear depthAutomatic
    // and so end the automatic range after its first use.
    DralEditor::setDepth({lo, hi});
}

void TracesEditor::columnsChanged()
{
    // The order matters, as both ranges below are computed from the column numbers set here. A
    // depth given by the user is left alone.
    init_column_indexes(true);
    DralEditor::init_v_range(true, autoboundsMode);
    if (depthAutomatic)
        depthFromColourColumn(true);
    backgroundImageDirty = true;
}

void TracesEditor::setParameterColumnNames(juce::StringArray list, juce::Array<int> indexes)
{
    if (list.isEmpty())
        return;
    // An index list shorter than the name list is filled up with column 0.
    auto indexAt = [&indexes](int i) { return i < indexes.size() ? indexes[i] : 0; };
    names[0] = list[0];
    if (names[0] == "-")
        valueColumn = indexAt(0);
    if (list.size() < 2)
    {
        // A parameter left out of the list is switched off: "-" keeps the lookup from assigning it
        // a column again, and -1 makes its values read as zero. The list {"-", "gain"} with
        // indexes {2} thus gives value column 2, a colour column looked up as "gain" and no
        // thickness.
        names[1] = "-";
        colourColumn = -1;
    }
    else
    {
        names[1] = list[1];
        if (names[1] == "-")
            colourColumn = indexAt(1);
    }
    if (list.size() < 3)
    {
        names[2] = "-";
        thicknessColumn = -1;
    }
    else
    {
        names[2] = list[2];
        if (names[2] == "-")
            thicknessColumn = indexAt(2);
    }
    columnsChanged();
}

void TracesEditor::setParameterColumn(juce::String parameter, int index, juce::String name)
{
    // A parameter is recognised by its default name, whatever column name it has now. Unknown
    // names change nothing.
    int which = -1;
    for (int i = 0; i < 3; ++i)
        if (parameter == defaultNames[i])
            which = i;
    if (which < 0)
        return;
    if (name.isNotEmpty())
        names[which] = name;
    else
    {
        // Without a column count the index is taken as given.
        if (record != nullptr && record->get_num_columns != nullptr)
        {
            const int n = record->get_num_columns(dataObject, dataHandle);
            // With 4 columns, index 9 becomes 3. Only the upper end is limited, so a negative
            // index passes through and leaves the parameter without a column.
            if (index >= n)
                index = n - 1;
        }
        int* columns[3] = {&valueColumn, &colourColumn, &thicknessColumn};
        *columns[which] = index;
        names[which] = "-";
    }
    columnsChanged();
}

juce::String TracesEditor::getParameterColumnNamesAsString() const
{
    return names[0] + " " + names[1] + " " + names[2];
}

bool TracesEditor::displayRangeApplies(int column, const juce::String& name) const
{
    // A negative column means that the caller identifies the parameter by name. Only the colour
    // parameter has a display range.
    if (column < 0)
        return name == names[1] || name == "color";
    return column == colourColumn;
}

void TracesEditor::setParameterDisplayRange(int column, juce::String name, double a, double b)
{
    // This goes through the override of setDepth, so an explicit range also ends the automatic
    // one. An inverted pair such as 5 and 2 becomes 5 and 5, an empty range that traces_valuecolor
    // can handle.
    if (displayRangeApplies(column, name))
        setDepth({a, std::max(a, b)});
}

void TracesEditor::getParameterDisplayRange(int column, juce::String name, double* min,
                                            double* max)
{
    if (!displayRangeApplies(column, name))
        return;
    *min = depthLow();
    *max = depthHigh();
}

bool TracesEditor::hasParameterDisplayRange(int column, juce::String name)
{
    return displayRangeApplies(column, name);
}

// ---------------------------------------------------------------- extents and changes

void TracesEditor::initOriginalLength(bool withLock, void* object, double* length, double* start)
{
    double d = 0.0;
    if (record != nullptr)
    {
        // The hooks are called directly because lockData works on dataObject, while the object
        // measured here is a parameter and may be another one.
        if (withLock && record->lock_data != nullptr)
            record->lock_data(object, dataHandle, 0);
        // Time-tagged data knows its own duration. Otherwise the length is computed: 100 frames
        // with step 0.01 and offset 0.5 end at 1.5.
        if (timeTagged(object))
            d = record->get_duration != nullptr ? record->get_duration(object, dataHandle) : 0.0;
        else
            d = frameCount(object) * step + offset;
        if (withLock && record->unlock_data != nullptr)
            record->unlock_data(object, dataHandle);
    }
    *length = d;
    *start = 0.0;
}

void TracesEditor::init_v_range(bool withLock, void* object, double* min, double* max)
{
    *min = 0.0;
    *max = 1.0;
    // Without the hook the range stays 0 to 1, so the view still has an extent to scale by.
    if (record == nullptr || record->get_value_range == nullptr)
        return;
    if (withLock && record->lock_data != nullptr)
        record->lock_data(object, dataHandle, 0);
    record->get_value_range(object, dataHandle, valueColumn, thicknessColumn, -1, 0, min, max);
    if (withLock && record->unlock_data != nullptr)
        record->unlock_data(object, dataHandle);
}

void TracesEditor::objectChanged(DralTypes::change_type)
{
    backgroundImageDirty = true;
    DralEditor::initOriginalLength(true);
    DralEditor::init_v_range(true, autoboundsMode);
    if (autoboundsMode != DralTypes::autobounds_off)
        createAndDrawRangeRulerBackground();
    repaint();
}

void TracesEditor::objectChanged(DralTypes::change_type, int first, int count)
{
    backgroundImageDirty = true;
    DralEditor::initOriginalLength(true);
    if (autoboundsMode != DralTypes::autobounds_off && record != nullptr &&
        record->get_value_range != nullptr)
    {
        // Only the changed frames are measured and the bounds can only grow. With a view of 0 to
        // 1, new frames reaching 1.4 give 0 to 1.4, while replacing an old peak by smaller values
        // leaves the bounds as they are. The full objectChanged measures the whole object again.
        double lo = 0.0, hi = 1.0;
        lockData(true);
        record->get_value_range(dataObject, dataHandle, valueColumn, thicknessColumn, first,
                                count, &lo, &hi);
        unlockData(true);
        bool moved = false;
        if (lo < viewMin)
        {
            viewMin = lo;
            moved = true;
        }
        if (hi > viewMax)
        {
            viewMax = hi;
            moved = true;
        }
        if (moved)
        {
            viewRange = std::abs(viewMax - viewMin);
            dataMin = viewMin;
            dataMax = viewMax;
        }
        createAndDrawRangeRulerBackground();
    }
    repaint();
}

void TracesEditor::replaceObject(void* object, _dral_guiInterface* r)
{
    dataObject = object;
    // The cast is unchecked: the caller must hand over a traces record.
    record = static_cast<_dral_guiInterfaceTraces*>(r);
    objectChanged(DralTypes::change_other);
}

void TracesEditor::setViewAutoBounds(DralTypes::autobounds_mode mode)
{
    autoboundsMode = mode;
    DralEditor::init_v_range(true, mode);
}

void TracesEditor::setDepth(juce::Array<double> values)
{
    DralEditor::setDepth(values);
    // Any depth set through this override counts as the user's choice, and columnsChanged then no
    // longer replaces it.
    depthAutomatic = false;
}

bool TracesEditor::setShape(juce::String word)
{
    int value = -1;
    if (word == "steps")
        value = shapeSteps;
    else if (word == "lines")
        value = shapeLines;
    // True is returned only for a real change; an unknown word and the shape already in use both
    // give false.
    if (value < 0 || value == shape)
        return false;
    shape = value;
    return true;
}

void TracesEditor::setStep(double value)
{
    step = value;
    // Step and offset only shape the length of evenly spaced frames. The extent of time-tagged
    // data comes from get_duration and is not affected.
    if (!timeTagged(dataObject))
        DralEditor::initOriginalLength(false);
}

void TracesEditor::setOffset(double value)
{
    offset = value;
    if (!timeTagged(dataObject))
        DralEditor::initOriginalLength(false);
}

juce::String TracesEditor::getConfigAsString()
{
    // Apart from the basic part, only settings that differ from the constructor's defaults are
    // written, which keeps the text short. A depth range appears once it is no longer automatic.
    juce::String text = "interface traces, " + getBasicConfigAsString();
    if (colourMode != colourRainbow)
        text << ", colormode " << getColorMode()[0];
    if (names[0] != defaultNames[0] || names[1] != defaultNames[1] ||
        names[2] != defaultNames[2])
        text << ", paramcols " << getParameterColumnNamesAsString();
    if (shape == shapeSteps)
        text << ", shape steps";
    if (gradient)
        text << ", fgcolorgradient 1";
    if (!depthAutomatic)
        text << ", depth " << juce::String(depthLow()) << " " << juce::String(depthHigh());
    return text;
}

// ---------------------------------------------------------------- colours

void TracesEditor::setColorMode(juce::StringArray words)
{
    if (words.isEmpty())
        return;
    const juce::String w = words[0];
    if (w == "all_colors" || w == "rainbow")
        colourMode = colourRainbow;
    else if (w == "fore_color" || w == "fgcolor")
        colourMode = colourForeground;
    else if (w == "faderainbow")
        colourMode = colourFadingRainbow;
}

juce::StringArray TracesEditor::getColorMode()
{
    // The words are indexed by colourMode, so their order must match the values of the colour
    // constants.
    static const char* const words[] = {"rainbow", "fgcolor", "faderainbow"};
    return juce::StringArray(words[colourMode]);
}

void TracesEditor::backgroundColorChanged()
{
    resetRulerColours();
    contrastColor = juce::Colour::contrasting(backgroundColor, foregroundColor);
}

void TracesEditor::foregroundColorChanged()
{
    contrastColor = juce::Colour::contrasting(backgroundColor, foregroundColor);
}

double TracesEditor::clampToDepth(double v) const
{
    // The nesting also settles NaN: both comparisons with it are false, so the outer max returns
    // depthLow.
    return std::max(depthLow(), std::min(v, depthHigh()));
}

juce::Colour TracesEditor::traces_valuecolor(double v)
{
    const double d0 = depthLow(), d1 = depthHigh();
    double r = d1 - d0;
    // An empty depth range would divide by zero, so a width of 1 stands in for it.
    if (r == 0.0)
        r = 1.0;
    // Position in the depth range, used as alpha by two of the modes. With depth 0 to 10, v = 5
    // gives a = 0.5: half-transparent foreground, or hue 0.39 in the rainbow modes. The hue is
    // taken from v itself, not from the limited a, which is why the drawing code passes v through
    // clampToDepth first.
    double a = (v - d0) / r;
    a = std::isnan(a) ? 0.0 : std::max(0.0, std::min(a, 1.0));
    if (colourMode == colourForeground)
        return foregroundColor.withAlpha(static_cast<float>(a));
    const juce::Colour c = rainbow(d1, r, v, 0.9f);
    return colourMode == colourFadingRainbow ? c.withAlpha(static_cast<float>(a)) : c;
}

double TracesEditor::colourDragStep() const
{
    // The change per dragged pixel grows with the depth range, so wide ranges can be crossed in a
    // reasonable distance: a width of 50 moves by 0.1 per pixel, a width of exactly 100 by 1.
    const double w = depthHigh() - depthLow();
    if (w < 10.0)
        return static_cast<double>(0.01f);
    if (w < 100.0)
        return static_cast<double>(0.1f);
    return w < 1000.0 ? 1.0 : 10.0;
}

// ---------------------------------------------------------------- drawing primitives

void TracesEditor::valueLine(juce::Graphics& g, int a, int b0, int b1)
{
    const float lo = static_cast<float>(std::min(b0, b1));
    // The added pixel keeps a line visible when both ends coincide: 7 and 7 are drawn from 7 to 8.
    const float hi = static_cast<float>(std::max(b0, b1) + 1);
    if (vertical())
        g.drawHorizontalLine(a, lo, hi);
    else
        g.drawVerticalLine(a, lo, hi);
}

void TracesEditor::segment(juce::Graphics& g, int a0, int b0, int a1, int b1)
{
    // In the drawing helpers a runs along the time axis and b across it. Only here, in valueLine,
    // in band and in the point lambda are they turned into x and y, so the callers need not care
    // about the container's direction.
    if (vertical())
        g.drawLine(static_cast<float>(b0), static_cast<float>(a0), static_cast<float>(b1),
                   static_cast<float>(a1));
    else
        g.drawLine(static_cast<float>(a0), static_cast<float>(b0), static_cast<float>(a1),
                   static_cast<float>(b1));
}

void TracesEditor::band(juce::Graphics& g, int a0, int a1, int e0, int e1)
{
    // The edges may come in either order, since larger values can have smaller pixels. Equal edges
    // give a rectangle without area, so callers draw a line as well.
    const int lo = std::min(e0, e1), len = std::abs(e1 - e0);
    if (vertical())
        g.fillRect(lo, std::min(a0, a1), len, std::abs(a1 - a0));
    else
        g.fillRect(std::min(a0, a1), lo, std::abs(a1 - a0), len);
}

void TracesEditor::draw_steps_trace(juce::Graphics& g, double t0, double t1, double v, double c,
                                    double w)
{
    const juce::Colour colour = traces_valuecolor(clampToDepth(c));
    const int a0 = timePixel(t0);
    int a1 = timePixel(t1);
    // A frame narrower than a pixel would have no length, so it gets one pixel.
    if (a1 == a0)
        a1 += 1;
    const int b = valuePixel(v);
    juce::Colour line = colour;
    if (w > 0.0)
    {
        // The thickness is centred on the value: v = 5 with w = 2 covers 4 to 6. Each edge is
        // converted separately, so the band follows the value scale.
        const int e0 = valuePixel(v - w / 2.0), e1 = valuePixel(v + w / 2.0);
        g.setColour(colour.brighter(0.3f));
        band(g, a0, a1, e0, e1);
        // In a band of at most 4 pixels a darker centre line would take up much of it, so the line
        // takes the band's colour.
        if (std::abs(e1 - e0) <= 4)
            line = colour.brighter(0.3f);
    }
    g.setColour(line);
    segment(g, a0, b, a1, b);
}

void TracesEditor::draw_lines_trace(juce::Graphics& g, double t0, double t1, double val0,
                                    double val1, double c0, double c1, double w0, double w1)
{
    const juce::Colour colour0 = traces_valuecolor(clampToDepth(c0));
    const juce::Colour colour1 = traces_valuecolor(clampToDepth(c1));
    const int a0 = timePixel(t0);
    int a1 = timePixel(t1);
    if (a1 == a0)
        a1 += 1;
    const int b0 = valuePixel(val0), b1 = valuePixel(val1);
    // The thickness at the start alone decides: without it a plain line is drawn, even if w1 is
    // positive.
    if (w0 <= 0.0)
    {
        g.setColour(colour0);
        segment(g, a0, b0, a1, b1);
        return;
    }
    const int e0p = valuePixel(val0 + w0 / 2.0), e0m = valuePixel(val0 - w0 / 2.0);
    const int e1p = valuePixel(val1 + w1 / 2.0), e1m = valuePixel(val1 - w1 / 2.0);
    // At this zoom the thickness rounds to nothing at both ends, and the quad would have no area
    // to fill. The centre line keeps the trace visible.
    if (e0p == e0m && e1p == e1m)
    {
        g.setColour(colour0);
        segment(g, a0, b0, a1, b1);
        return;
    }
    auto point = [this](int a, int b)
    {
        return vertical() ? juce::Point<float>(static_cast<float>(b), static_cast<float>(a))
                          : juce::Point<float>(static_cast<float>(a), static_cast<float>(b));
    };
    juce::Path quad;
    // The corners run around the outline, along one edge and back along the other. Swapping the
    // last two would make the sides cross.
    quad.startNewSubPath(point(a0, e0p));
    quad.lineTo(point(a1, e1p));
    quad.lineTo(point(a1, e1m));
    quad.lineTo(point(a0, e0m));
    quad.closeSubPath();
    if (gradient)
    {
        // The gradient runs along the centre line from the start colour to the end colour. The
        // other branch uses the start colour only.
        const juce::Point<float> p0 = point(a0, b0), p1 = point(a1, b1);
        g.setGradientFill(juce::ColourGradient(colour0, p0, colour1, p1, false));
        g.fillPath(quad);
        return;
    }
    const juce::Colour bright = colour0.brighter(0.3f);
    g.setColour(bright);
    g.fillPath(quad);
    g.setColour(vertical() ? bright : colour0);
    segment(g, a0, b0, a1, b1);
    segment(g, a0, e0p, a1, e1p);
    segment(g, a0, e0m, a1, e1m);
}

void TracesEditor::drawTraceSegment(juce::Graphics& g, double t0, double t1, double val0,
                                    double val1, double c0, double c1, double w0, double w1)
{
    // Infinite or NaN values have no pixel and are skipped. Lines need both ends, steps only the
    // start value, as they hold it until t1.
    if (shape == shapeLines)
    {
        if (DralUtilities::finiteAsFloat(val0) && DralUtilities::finiteAsFloat(val1))
            draw_lines_trace(g, t0, t1, val0, val1, c0, c1, w0, w1);
    }
    else if (DralUtilities::finiteAsFloat(val0))
        draw_steps_trace(g, t0, t1, val0, c0, w0);
}

// ---------------------------------------------------------------- painting

void TracesEditor::paint(juce::Graphics& g)
{
    // The order sets what covers what: cached picture, then the translucent selection, then frame
    // and region selection.
    paintLayers(g);
    // The value -1.0 marks an end that is not set, for instance between a press and the first drag
    // step.
    if (selectionStart != -1.0 && selectionEnd != -1.0)
        paintTracesSelection(g);
    paintOverlays(g);
}

void TracesEditor::paintTracesSelection(juce::Graphics& g)
{
    g.setColour(contrastColor.withAlpha(0.3f));
    int a = 0, b = 0;
    if (timeTagged(dataObject))
    {
        a = timePixel(selectionStart);
        b = timePixel(vertical() ? selectionEnd + 1.0 : selectionEnd);
    }
    else
    {
        a = editorGetXFromIndex(WaveAxes::trunc(selectionStart));
        // The last selected frame is included, so the band ends where the next one starts: 3 to 5
        // is painted from frame 3 to frame 6.
        b = editorGetXFromIndex(WaveAxes::trunc(selectionEnd) + 1.0);
    }
    band(g, a, b, 0, vertical() ? getWidth() : getHeight());
}

bool TracesEditor::Summary::finite() const
{
    return DralUtilities::finiteAsFloat(min) && DralUtilities::finiteAsFloat(max) &&
           DralUtilities::finiteAsFloat(mean);
}

TracesEditor::Summary TracesEditor::summarise(const Block& block, int k, double fpp, int trace)
{
    Summary s;
    if (!(fpp > 0.0) || k < 0 || k >= block.frames)
        return s;
    // The group has at least one frame and stops at the end of the block: fpp 3.7 takes 3 frames,
    // but from k = 8 of 10 only frames 8 and 9. The sum is done in long long so that it cannot
    // overflow.
    const int m = std::max(1, WaveAxes::trunc(fpp));
    const int end = static_cast<int>(std::min<long long>(static_cast<long long>(k) + m,
                                                         block.frames));
    // Without a usable value column the first column is shown. Missing thickness and colour
    // columns count as zero.
    const int vc = block.hasColumn(valueColumn) ? valueColumn : 0;
    const bool thick = block.hasColumn(thicknessColumn);
    const bool coloured = block.hasColumn(colourColumn);
    // Starting from a real value, not from zero, keeps zero out of the envelope when the data does
    // not reach it.
    s.min = s.max = block.at(k, trace, vc);
    double sum = 0.0, colourSum = 0.0;
    for (int f = k; f < end; ++f)
    {
        const double v = block.at(f, trace, vc);
        const double h = thick ? block.at(f, trace, thicknessColumn) / 2.0 : 0.0;
        s.min = std::min(s.min, v - h);
        s.max = std::max(s.max, v + h);
        sum += v;
        if (coloured)
            colourSum += block.at(f, trace, colourColumn);
    }
    // The divisor is the number of frames actually summed, which is at least 1 because k lies
    // inside the block.
    s.mean = sum / (end - k);
    s.colour = colourSum / (end - k);
    return s;
}

void TracesEditor::draw_traces_interval_for_pixel(juce::Graphics& g, int x, double fpp, int k,
                                                  const Block& block)
{
    // The trace count comes from the block's own layout, so the loop stays within what readBlock
    // delivered.
    const int n = block.columns > 0 ? block.size / block.columns : 0;
    for (int trace = 0; trace < n; ++trace)
    {
        const Summary s = summarise(block, k, fpp, trace);
        if (!s.finite())
            continue;
        const juce::Colour colour = traces_valuecolor(clampToDepth(s.colour));
        const int kNext = WaveAxes::trunc(k + fpp);
        const bool hasNext = k + fpp < block.frames;
        const Summary s2 = hasNext ? summarise(block, kNext, fpp, trace) : Summary{};
        // The lines below lead to the next group, so a trace whose next summary is not finite is
        // skipped at this pixel, in the steps shape too.
        if (hasNext && !s2.finite())
            continue;
        const float brighten = shape == shapeSteps && vertical() ? 0.5f : 0.3f;
        g.setColour(colour.brighter(brighten));
        // The vertical line covers the whole envelope in this pixel, thickness included, so short
        // peaks stay visible when zoomed out.
        valueLine(g, x, valuePixel(s.min), valuePixel(s.max));
        g.setColour(colour);
        if (shape == shapeLines)
        {
            // Past the last frame there is nothing to lead to: the envelope alone.
            if (!hasNext)
                continue;
            // Mean, upper and lower edge are each joined to the next pixel's, which turns the
            // separate columns into continuous outlines.
            segment(g, x, valuePixel(s.mean), x + 1, valuePixel(s2.mean));
            segment(g, x, valuePixel(s.max), x + 1, valuePixel(s2.max));
            segment(g, x, valuePixel(s.min), x + 1, valuePixel(s2.min));
        }
        else
            for (double v : {s.mean, s.max, s.min})
                segment(g, x, valuePixel(v), x + 1, valuePixel(v));
    }
}

void TracesEditor::drawFrame(juce::Graphics& g, void* object, int frame, int n)
{
    double o[8];
    for (int k = 0; k < n; ++k)
        if (getTrace(object, frame, k, o) != 0)
            drawTraceSegment(g, o[0], o[1], o[2], o[3], o[4], o[5], o[6], o[7]);
}

TracesEditor::Summary TracesEditor::getTimeTaggedMinMaxMeanValues(void* object, int first,
                                                                  int count, int trace)
{
    Summary s;
    const int frames = frameCount(object);
    if (count <= 0 || first >= frames)
        return s;
    double o[8];
    getTrace(object, first, trace, o);
    s.max = o[2] + o[6] / 2.0;
    s.min = o[2] - o[6] / 2.0;
    double sum = 0.0, colourSum = 0.0;
    for (int i = 0; i < count && first + i + 1 < frames; ++i)
        if (getTrace(object, first + i + 1, trace, o) != 0)
        {
            sum += o[2];
            colourSum += o[4];
            s.min = std::min(s.min, o[2] - o[6] / 2.0);
            s.max = std::max(s.max, o[2] + o[6] / 2.0);
        }
    s.mean = sum / count;
    s.colour = colourSum / count;
    return s;
}

void TracesEditor::drawTimeTaggedTracesForInterval(juce::Graphics& g, void* object, int first,
                                                   int count)
{
    const int n = traceCount(object);
    double a[8], b[8];
    for (int k = 0; k < n; ++k)
    {
        // The trace must exist in the first frame and in the one after the run, as the drawn piece
        // takes its start from one and its end from the other.
        if (getTrace(object, first, k, a) == 0 || getTrace(object, first + count, k, b) == 0)
            continue;
        const Summary s = getTimeTaggedMinMaxMeanValues(object, first, count, k);
        if (!s.finite())
            continue;
        if (shape == shapeLines)
        {
            // One segment stands for the whole run: values and thickness come from its two ends,
            // the start colour is the summary's.
            if (DralUtilities::finiteAsFloat(a[2]) && DralUtilities::finiteAsFloat(b[3]))
                draw_lines_trace(g, a[0], b[1], a[2], b[3], s.colour, b[5], a[6], b[7]);
        }
        else if (DralUtilities::finiteAsFloat(a[2]))
            draw_steps_trace(g, a[0], b[1], a[2], s.colour, a[6]);
    }
}

int TracesEditor::getLastVisibleIndex(void* object)
{
    const int frames = frameCount(object);
    if (frames == 0)
        return -1;
    // The end of the view as a time. The caller has to make sure that get_trace_time exists, as it
    // is used below without a test.
    const double t1 = timeValue(timeLength());
    lockData(true);
    int result = frames - 1;
    for (int f = frames - 1; f >= 0; --f)
    {
        double time = 0.0, next = 0.0;
        record->get_trace_time(object, dataHandle, f, &time, &next);
        if (time < t1)
        {
            // The search runs backwards to the last frame that starts before the end of the view,
            // and returns the one after it so that a curve can leave the view. With starts 0, 1,
            // 2, 3 and a view ending at 1.5, frame 1 is found and 2 returned.
            result = f + 1 < frames ? f + 1 : f;
            break;
        }
    }
    unlockData(true);
    return result;
}

void TracesEditor::paintEditorForeground(juce::Graphics& g, void* object)
{
    if (record == nullptr)
        return;
    const int n = traceCount(object);
    const bool isVector = indexable(object);
    if (isVector && !timeTagged(object))
    {
        // Evenly spaced frames: positions follow from the index alone, so the visible range is
        // computed directly instead of searched for.
        const WaveAxes::IndexAxis axis = indexAxis();
        const double L = axis.length;
        if (L > 0.0 && axis.usable())
        {
            const int i0 = WaveAxes::trunc(editorGetInvXIndex(0.0));
            const int i1 = WaveAxes::trunc(editorGetInvXIndex(L)) + 1;
            // Frames per pixel, counting one extra frame before the view: i0 = 0 and i1 = 1000
            // over 100 pixels give 10.01.
            const double fpp = (static_cast<double>(i1) - (static_cast<double>(i0) - 1.0)) / L;
            const Block block = readBlock(object);
            const int frames = block.frames;
            // Starting one frame early draws the segment that enters the view from outside. Both
            // ends are limited to frames that exist.
            const int first = i0 > 0 ? i0 - 1 : 0;
            const int last = i1 < frames ? i1 : frames - 1;
            if (block.values != nullptr && frames > 0)
            {
                // Below two frames per pixel each frame gets its own segment. A segment needs
                // frame j + 1 as its end, hence the strict j < last.
                if (fpp < 2.0)
                {
                    for (int j = first; j < last; ++j)
                        for (int k = 0; k < n; ++k)
                            drawTraceSegment(g, j * step + offset, (j + 1) * step + offset,
                                             block.at(j, k, valueColumn),
                                             block.at(j + 1, k, valueColumn),
                                             block.at(j, k, colourColumn),
                                             block.at(j + 1, k, colourColumn),
                                             block.at(j, k, thicknessColumn),
                                             block.at(j + 1, k, thicknessColumn));
                }
                else if (editorGetXFromIndex(first) <= editorGetXFromIndex(last) &&
                         first < frames)
                {
                    const int x1 = editorGetXFromIndex(last);
                    double p = first;
                    for (int x = editorGetXFromIndex(first); x <= x1; ++x)
                    {
                        // The position keeps its fraction so that rounding does not add up over
                        // the width: from first = 0 with fpp 2.5, k becomes 3, 5, 8.
                        p += fpp;
                        const int k = WaveAxes::trunc(p + 0.5);
                        if (k >= frames)
                            break;
                        draw_traces_interval_for_pixel(g, x, fpp, k, block);
                    }
                }
            }
            // Reached whether or not anything was drawn, so that the readBlock above is matched.
            releaseBlock(object);
        }
    }
    else if (isVector && record->get_trace_time != nullptr)
    {
        const int frames = frameCount(object);
        const double t0 = timeValue(0.0);
        int i = 0;
        lockData(true);
        // Time-tagged frames have no formula for their position, so the first frame starting in
        // the view is searched for. If there is none, i stays 0.
        for (int f = 0; f < frames; ++f)
        {
            double time = 0.0, next = 0.0;
            record->get_trace_time(object, dataHandle, f, &time, &next);
            if (time >= t0)
            {
                i = f;
                break;
            }
        }
        // The lock is given back before getLastVisibleIndex, which takes it itself.
        unlockData(true);
        const int last = std::min(getLastVisibleIndex(object) + 1, frames - 1);
        auto clearTable = [&](void* t)
        {
            if (t != nullptr && record->clear_hashtable != nullptr)
                record->clear_hashtable(object, dataHandle, t);
        };
        if (indexColumn >= 0)
        {
            // The tables are handed to get_trace and carry state from frame to frame. Both are
            // emptied so that nothing from the previous paint leads into this one.
            clearTable(tables[0]);
            clearTable(tables[1]);
        }
        int runFirst = 0, runLength = 0;
        auto drawRun = [&]
        {
            // Three or more frames on one pixel are drawn as a single summary per trace; one or
            // two are cheap enough to draw singly. An empty run draws nothing, so the function can
            // be called without a test.
            if (runLength > 2)
                drawTimeTaggedTracesForInterval(g, object, runFirst, runLength);
            else
                for (int f = runFirst; f < runFirst + runLength; ++f)
                    drawFrame(g, object, f, n);
            runLength = 0;
        };
        // Starts one frame early to include the frame that straddles the view's start: with starts
        // 0, 1, 2 and a view from 1.5, i is 2 and drawing begins at frame 1.
        for (int j = i > 0 ? i - 1 : 0; j < last; ++j)
        {
            double time = 0.0, next = 0.0;
            record->get_trace_time(object, dataHandle, j, &time, &next);
            // A frame that begins and ends on the same pixel is put off and added to the current
            // run, which saves many overlapping strokes when zoomed out.
            if (timePixel(time) == timePixel(next))
            {
                if (runLength == 0)
                    runFirst = j;
                ++runLength;
                continue;
            }
            // The waiting run lies earlier in time, so it is drawn before this frame.
            drawRun();
            drawFrame(g, object, j, n);
            if (indexColumn >= 0)
            {
                // The table passed second for this frame becomes the first for the next one, and
                // the other is emptied to take its place. Clearing before the swap would wipe the
                // state that is to be carried over.
                std::swap(tables[0], tables[1]);
                clearTable(tables[1]);
            }
        }
        // Frames still collapsed at the end of the view are drawn as well.
        drawRun();
    }
    // Drawn last in both branches, so that bounds and grid stay visible over the traces.
    drawViewDomainBounds(g);
    drawDomainRulerGrid(g);
}

// ---------------------------------------------------------------- selection

juce::Array<int> TracesEditor::getSelection()
{
    // Equal ends count as no selection and give an empty array.
    if (selectionStart == selectionEnd)
        return {};
    return {WaveAxes::trunc(selectionStart), WaveAxes::trunc(selectionEnd)};
}

void TracesEditor::setSelection(juce::Array<int> selection, bool pair)
{
    // As a pair, the first two numbers are the ends; otherwise the list holds the selected indexes
    // and its first and last count, so {4, 5, 6, 7} selects 4 to 7. A list that is too short
    // leaves the selection as it was.
    if (pair ? selection.size() >= 2 : selection.size() >= 1)
    {
        selectionStart = selection.getFirst();
        selectionEnd = pair ? selection[1] : selection.getLast();
    }
    repaint();
}

juce::Rectangle<double> TracesEditor::getSelectionBounds()
{
    return {selectionStart * step + offset, 0.0, std::abs(selectionEnd - selectionStart) * step,
            0.0};
}

void TracesEditor::setSelectionBounds(double x, double width)
{
    // Rounds outwards, so frames that are partly covered are included. With step 0.5 and offset 1,
    // x = 2.2 and width 0.5 give 2.4 and 3.4, hence 2 to 4. The step must not be zero.
    selectionStart = std::floor((x - offset) / step);
    selectionEnd = std::ceil((x + width - offset) / step);
}

int TracesEditor::getIndexByTime(void* object, double t)
{
    if (record == nullptr || record->get_trace_time == nullptr)
        return -1;
    const int frames = frameCount(object);
    for (int f = 0; f < frames; ++f)
    {
        double time = 0.0, next = 0.0;
        record->get_trace_time(object, dataHandle, f, &time, &next);
        // A frame owns its start but not its end, so a time on a shared boundary belongs to the
        // later frame. Times in a gap or outside the data give -1.
        if (time <= t && t < next)
            return f;
    }
    return -1;
}

double TracesEditor::getPreviousTraceTime(double t)
{
    // An index of 0 or more also proves that get_trace_time exists, as getIndexByTime gives -1
    // without it.
    const int f = getIndexByTime(dataObject, t);
    if (f < 0)
        return t;
    double time = 0.0, next = 0.0;
    record->get_trace_time(dataObject, dataHandle, f, &time, &next);
    return time < t ? time : t;
}

double TracesEditor::getNextTraceTime(double t)
{
    const int f = getIndexByTime(dataObject, t);
    if (f < 0)
        return t;
    double time = 0.0, next = 0.0;
    record->get_trace_time(dataObject, dataHandle, f, &time, &next);
    // A time already on a frame's start is left alone. For a frame from 2 to 3, t = 2.4 becomes 3,
    // but t = 2 stays 2 and the selection does not grow by a frame.
    return time < t ? next : t;
}

int TracesEditor::getTraceAt(void* object, int x, int y, double* out0, double* out1)
{
    if (record == nullptr)
        return -1;
    const int p = along(x, y);
    const double v = valueAt(vertical() ? x : y);
    const int n = traceCount(object);
    int result = -1;
    lockData(true);
    if (timeTagged(object))
    {
        const int f = getIndexByTime(object, timeValue(p));
        double o[8];
        // A hit lies strictly inside the band of value plus and minus half the thickness, so a
        // trace without thickness cannot be grabbed. The first matching trace wins. The outputs
        // get the frame's start and end time and are left untouched on a miss.
        for (int k = 0; f >= 0 && k < n; ++k)
            if (getTrace(object, f, k, o) != 0 && o[2] - o[6] / 2.0 < v && v < o[2] + o[6] / 2.0)
            {
                *out0 = o[0];
                *out1 = o[1];
                result = f;
                break;
            }
    }
    else
    {
        // Evenly spaced frames are found by index, and both outputs then hold the frame number
        // instead of times.
        const int f = WaveAxes::trunc(editorGetInvXIndex(p));
        const Block block = readBlock(object);
        if (f >= 0 && f < block.frames)
            for (int k = 0; k < n; ++k)
            {
                const double val = block.at(f, k, valueColumn);
                const double w = block.at(f, k, thicknessColumn);
                if (val - w / 2.0 < v && v < val + w / 2.0)
                {
                    *out0 = *out1 = f;
                    result = f;
                    break;
                }
            }
        releaseBlock(object);
    }
    unlockData(true);
    return result;
}

void TracesEditor::commandAltInteraction(int x, int y, bool colour)
{
    // The flag must be set before the drag starts; it tells dragSelection what to change and holds
    // until endMovingSelection. The colour argument is also passed on as shift, so a colour drag
    // extends the selection instead of replacing it.
    if (colour)
        colourDrag = true;
    else
        thicknessDrag = true;
    startDragging(x, y, 0, 0, colour, true);
}

void TracesEditor::startDragging(int x, int y, int, int, bool shift, bool)
{
    if (!indexable(dataObject))
        return; // event lists: nothing to select or move
    // Assumed until a trace is hit; the grabbing path below takes it back.
    selecting = true;
    const int p = along(x, y);
    double t1 = 0.0, t2 = 0.0;
    const int f = getTraceAt(dataObject, x, y, &t1, &t2);
    const bool tagged = timeTagged(dataObject);
    if (f < 0)
    {
        if (!shift)
            editorDeselectAll();
        // The press handler receives the pixel-to-domain conversion that suits the data: times for
        // tagged frames, indexes otherwise.
        drag.press(selectionStart, selectionEnd, p, shift, [this, tagged](double q)
                   { return tagged ? timeValue(q) : editorGetInvXIndex(q); });
        if (!shift)
            selectionEnd = -1.0; // the first drag step sets the end
        return;
    }
    drag.extending = false;
    drag.lastDistance = p;
    // paintLayers does not refresh a dirty picture while selecting is set, and a moved trace has
    // to be redrawn at each step.
    selecting = false;
    movingSelection = true;
    grabbedFrame = f;
    pressX = x;
    pressY = y;
    if (shift)
    {
        // With shift the selection grows towards the hit on one side: 3 to 5 with a hit at 7
        // becomes 3 to 7, and a hit at 4 changes nothing.
        if (selectionStart == -1.0 || selectionEnd == -1.0)
        {
            selectionStart = t1;
            selectionEnd = t2;
        }
        else if (t1 < selectionStart)
            selectionStart = t1;
        else if (t2 > selectionEnd)
            selectionEnd = t2;
        return;
    }
    // A press inside the selection keeps it, so that all selected frames can be moved together. A
    // press elsewhere selects just the grabbed frame.
    const bool inside = tagged ? selectionStart <= t1 && selectionEnd >= t2
                               : selectionStart <= f && f <= selectionEnd;
    if (!inside)
    {
        editorDeselectAll();
        selectionStart = t1;
        selectionEnd = t2;
    }
}

void TracesEditor::setSelectionRect(int x, int y, int w, int h)
{
    if (!indexable(dataObject))
        return;
    const bool tagged = timeTagged(dataObject);
    // Upper limit for the drag in the selection's own unit: the duration for tagged data,
    // otherwise the last index, 99 for 100 frames.
    const double highest =
        tagged ? (record != nullptr && record->get_duration != nullptr
                      ? record->get_duration(dataObject, dataHandle)
                      : 0.0)
               : frameCount(dataObject) - 1.0;
    drag.dragWithin(selectionStart, selectionEnd, along(x, y), along(w, h), 0.0, highest,
                    [this, tagged](double q)
                    { return tagged ? timeValue(q) : editorGetInvXIndex(q); });
    refreshOutermost();
}

void TracesEditor::dragSelection(int x, int y, int w, int h, bool, bool)
{
    // Set by a press that hit a trace. Without one the drag belongs to a selection, and no data
    // may change.
    if (grabbedFrame < 0 || !indexable(dataObject))
        return;
    const int px = x + w, py = y + h;
    // The distance since the previous step, measured across the time axis, because the press point
    // is moved along at the end. Using the total distance would apply earlier steps again.
    const int d = vertical() ? px - pressX : py - pressY;
    const double colourStep = colourDragStep();
    // Value <-> pixel across the time axis.
    auto Q = [this](double v) { return valuePixel(v); };
    auto Qi = [this](double pixel) { return valueAt(pixel); };
    const int n = traceCount(dataObject);
    const int frames = frameCount(dataObject);
    lockData(true);
    if (timeTagged(dataObject))
    {
        const int last = std::max(frames - 1, 0);
        const int from = juce::jlimit(0, last, getIndexByTime(dataObject, selectionStart));
        const int to = juce::jlimit(0, last, getIndexByTime(dataObject, selectionEnd));
        // The loop leaves out the frame at selectionEnd, because endSelecting moves that end to a
        // frame's end time, where the next frame begins. The indexed branch below includes its
        // last frame.
        if (record->set_trace != nullptr)
            for (int f = from; f < to; ++f)
                for (int k = 0; k < n; ++k)
                {
                    double o[8];
                    if (getTrace(dataObject, f, k, o) == 0)
                        continue;
                    const double t0 = o[0], val0 = o[2], c0 = o[4], w0 = o[6];
                    double value = val0, colour = c0, thickness = w0;
                    // Pixels grow downwards, so dragging up by 10 with a step of 0.1 gives d = -10
                    // and adds 1.
                    if (colourDrag)
                        colour = c0 - d * colourStep;
                    else if (thicknessDrag)
                        thickness = 2.0 * (val0 - Qi(Q(val0 - w0 / 2.0) - d));
                    else
                        value = Qi(Q(val0) + d);
                    // The trace comes before the frame here, the reverse of the order in
                    // get_trace.
                    record->set_trace(dataObject, dataHandle, k, f, valueColumn, colourColumn,
                                      thicknessColumn, t0, value, colour, thickness);
                }
    }
    else
    {
        // The block points at the record's own values, so the writes below change the data
        // directly and no set hook is needed.
        const Block block = readBlock(dataObject);
        const int from =
            juce::jlimit(0, std::max(block.frames - 1, 0), WaveAxes::trunc(selectionStart));
        // The lower limit of -1 lets the loop run zero times for an empty block or an end that is
        // not set.
        const int to = juce::jlimit(-1, block.frames - 1, WaveAxes::trunc(selectionEnd));
        for (int f = from; f <= to; ++f)
            for (int k = 0; k < n; ++k)
            {
                if (colourDrag)
                {
                    if (float* c = block.cell(f, k, colourColumn))
                        *c = static_cast<float>(static_cast<double>(*c) - d * colourStep);
                }
                else if (thicknessDrag)
                {
                    float* t = block.cell(f, k, thicknessColumn);
                    if (t != nullptr)
                    {
                        const double v = block.at(f, k, valueColumn);
                        *t = static_cast<float>(2.0 * (v - Qi(Q(v - static_cast<double>(*t) / 2.0) - d)));
                    }
                }
                else if (float* v = block.cell(f, k, valueColumn))
                    *v = static_cast<float>(Qi(Q(static_cast<double>(*v)) + d));
            }
        releaseBlock(dataObject);
    }
    unlockData(true);
    backgroundImageDirty = true;
    // The next step measures its distance from here.
    pressX = px;
    pressY = py;
}

void TracesEditor::endSelecting()
{
    selecting = false;
    drag.release();
    // Time-tagged selections are widened to whole frames once the drag is over. Equal ends are
    // left alone, so an empty selection does not turn into a frame.
    if (timeTagged(dataObject) && selectionStart != selectionEnd)
    {
        selectionStart = getPreviousTraceTime(selectionStart);
        selectionEnd = getNextTraceTime(selectionEnd);
    }
    refreshOutermost();
}

void TracesEditor::endMovingSelection()
{
    movingSelection = false;
    // Until the next press on a trace, dragSelection returns at once. Clearing both flags makes
    // the next plain drag move values again.
    grabbedFrame = -1;
    pressX = pressY = -1;
    colourDrag = thicknessDrag = false;
}
