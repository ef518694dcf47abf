/*
 * Draws a track of spectra as coloured bins, time along one axis and bins across the other, by way
 * of a table of function pointers in the record. Two kinds of track are handled: vector tracks,
 * read as one block of equal frames, and tracks whose frames are walked one by one. For a vector
 * track, timeLines picks frames for pixels, binSpans turns a frame into coloured spans, and these
 * are kept in rowCache or filled as rectangles. The spans go to the paint target itself, to the
 * background picture or to a canvas, depending on directTarget. Colours depend on the depth range,
 * so a change of data refreshes the length and, in the automatic modes, the depth before
 * repainting. Data pointers are used between a lock and an unlock, and get_values is paired with
 * release_values.
 */
#include "editors/wave/SonogramEditor.h"
#include "editors/wave/WaveAxes.h"
#include "editors/framework/core/DirectCanvas.h"
#include "editors/framework/core/DralRecordCalls.h"
#include "editors/wave/WaveValueRuler.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace
{
// The largest finite float, widened to double. Minima start here and maxima at its negative, so a
// record call that leaves them untouched gives a pair that cannot widen an existing range when
// merged.
constexpr double largest = 3.4028234663852886e38;

} // namespace

DralEditor* createSonogramEditor(void* dataObject, void* dataHandle,
                                 _dral_guiInterfaceSono* record, DralContainer* container,
                                 DralEditorListener* listener)
{
    // Handed out as a plain pointer; nothing here keeps a reference to the new editor.
    return new SonogramEditor(dataObject, dataHandle, record, container, listener);
}

// ---------------------------------------------------------------- life cycle

SonogramEditor::SonogramEditor(void* object, void* handle, _dral_guiInterfaceSono* r,
                               DralContainer* editorContainer, DralEditorListener* editorListener)
    : SpectraEditorBase(object, handle, editorListener, editorContainer), record(r)
{
    // Derived from foregroundColor, so foregroundColorChanged has to compute it again with the
    // same alpha.
    foregroundAlpha = foregroundColor.withAlpha(0.6f);
    colourAutoMode = 0;
    // The qualified name picks the base's short form, while the four-argument overload below
    // supplies the length and start of one object.
    DralEditor::initOriginalLength(false);
    DralEditor::init_v_range(false, DralTypes::autobounds_minmax);
    init_color_mode();
    init_depth_range(true);
    colourMode = colourRainbow;
    depthAutomatic = true;
    // Both the record and its name may be null; the interface name is then empty.
    interfaceName =
        record != nullptr && record->name != nullptr ? juce::String(record->name) : juce::String();
    viewName = interfaceName;
}

// ---------------------------------------------------------------- helpers

int SonogramEditor::frameCount()
{
    // Takes no lock of its own: drawInfoBackground, for one, holds a DralRecordLock around the
    // call. Without a record or its get_length the track counts as empty.
    return record != nullptr && record->get_length != nullptr
               ? record->get_length(dataObject, dataHandle)
               : 0;
}

// A record that cannot answer counts as a vector track, so the frame walk is reserved for records
// that explicitly say no.
bool SonogramEditor::isVectorTrack(void* object)
{
    return record == nullptr || record->is_vector == nullptr ||
           record->is_vector(object, dataHandle) != 0;
}

// The record's own mark for "no frame", which need not be a null pointer. The frame walks compare
// against this value, never against nullptr directly.
void* SonogramEditor::nullFrame(void* object)
{
    return record != nullptr && record->get_null != nullptr ? record->get_null(object, dataHandle)
                                                            : nullptr;
}

// ---------------------------------------------------------------- extents

void SonogramEditor::initOriginalLength(bool withLock, void* object, double* length,
                                        double* start)
{
    // Stays 0 when the record or its get_duration is absent, and the track then has no length of
    // its own.
    double d = 0.0;
    if (record != nullptr)
    {
        if (withLock && record->lock_data != nullptr)
            record->lock_data(object, dataHandle, 0);
        if (record->get_duration != nullptr)
            d = record->get_duration(object, dataHandle);
        // A vector track's duration is scaled by the frame period: 100 with a step of 0.01 and an
        // offset of 2 ends at 3.0. Other tracks give their time as it is.
        if (isVectorTrack(object))
            d = d * step + offset;
        if (withLock && record->unlock_data != nullptr)
            record->unlock_data(object, dataHandle);
    }
    *length = d;
    *start = 0.0;
}

// The range across the time axis is counted in bins, from 0 to the spectrum size; a measure set by
// setBinMeasure changes just the ruler's numbers. Without a size the range is 0 to 0.
void SonogramEditor::init_v_range(bool withLock, void* object, double* min, double* max)
{
    int n = 0;
    if (record != nullptr && record->get_spectrum_size != nullptr)
    {
        if (withLock && record->lock_data != nullptr)
            record->lock_data(object, dataHandle, 0);
        n = record->get_spectrum_size(object, dataHandle);
        if (withLock && record->unlock_data != nullptr)
            record->unlock_data(object, dataHandle);
    }
    *min = 0.0;
    *max = n;
}

// ---------------------------------------------------------------- depth

int SonogramEditor::depthMode() const
{
    const int a = autoboundsMode;
    const int b = colourAutoMode;
    // Two settings can ask for an automatic depth, and the lower mode number wins whichever of
    // them holds it: 3 and 1 give 1. Values outside 1 to 3 count as no mode.
    for (int mode : {1, 2, 3})
        if (a == mode || b == mode)
            return mode;
    return 0;
}

void SonogramEditor::setDepthPair(double low, double high)
{
    // Goes to the base directly, because this class's setDepth would mark the depth as chosen by
    // hand.
    DralEditor::setDepth({low, high});
}

// Computes the depth afresh and forgets the previous one. A mode whose function the record lacks
// ends in the last branch, which hands the base an empty array. Without a record the depth stays
// as it was.
void SonogramEditor::init_depth_range(bool withLock)
{
    const int mode = depthMode();
    if (record == nullptr)
        return;
    // The -1 and 0 stand where update_depth_range passes the first changed frame and the count.
    if (mode == 1 && record->get_min_max != nullptr)
    {
        double mn = largest, mx = -largest;
        lockData(withLock);
        record->get_min_max(dataObject, dataHandle, -1, 0, &mn, &mx);
        unlockData(withLock);
        setDepthPair(mn, mx);
    }
    else if (mode == 2 && record->get_two_min_max != nullptr)
    {
        // a and b are the inner extremes, c and d the outer ones. With a 0, b 10, c -5 and d 40
        // the width is 10: c lies 5 away and is kept, d lies 30 away and is dropped, so the depth
        // becomes -5 to 10.
        double a = largest, c = largest, b = -largest, d = -largest;
        lockData(withLock);
        record->get_two_min_max(dataObject, dataHandle, -1, 0, &a, &b, &c, &d);
        unlockData(withLock);
        // An extreme farther from the rest than the width of the rest is dropped.
        const double w = std::abs(b - a);
        setDepthPair(std::abs(c - a) > w ? a : c, std::abs(d - b) > w ? b : d);
    }
    else if (mode == 3 && record->get_mean_stddev != nullptr)
    {
        // The depth spans two deviations to either side of the mean: mean 10 and deviation 3 give
        // 4 to 16. Values beyond that take the end colours.
        double mean = 0.0, deviation = 0.5;
        lockData(withLock);
        record->get_mean_stddev(dataObject, dataHandle, &mean, &deviation);
        unlockData(withLock);
        setDepthPair(mean - 2.0 * deviation, mean + 2.0 * deviation);
    }
    else
        DralEditor::setDepth({});
}

// Adjusts the depth from the changed frames alone in modes 1 and 2. Other modes, and records
// without the needed function, recompute it as a whole through init_depth_range.
void SonogramEditor::update_depth_range(bool withLock, int first, int count)
{
    const int mode = depthMode();
    // The old pair is read first, since setDepthPair replaces it.
    const double d0 = depthLow(), d1 = depthHigh();
    if (mode == 1 && record != nullptr && record->get_min_max != nullptr)
    {
        double mn = largest, mx = -largest;
        lockData(withLock);
        record->get_min_max(dataObject, dataHandle, first, count, &mn, &mx);
        unlockData(withLock);
        // The range can grow here but not shrink: an old 0 to 8 with changed frames of 3 to 12
        // becomes 0 to 12.
        setDepthPair(std::min(mn, d0), std::max(mx, d1));
    }
    else if (mode == 2 && record != nullptr && record->get_two_min_max != nullptr)
    {
        double a = largest, c = largest, b = -largest, d = -largest;
        lockData(withLock);
        record->get_two_min_max(dataObject, dataHandle, first, count, &a, &b, &c, &d);
        unlockData(withLock);
        // Twice the inner width is allowed here, so an outer extreme is dropped less readily than
        // in init_depth_range.
        const double w = 2.0 * std::abs(b - a);
        const double low = std::abs(c - a) > w ? a : c;
        const double high = std::abs(d - b) > w ? b : d;
        // Written as a negation so that NaN ends here too. The starting values left untouched also
        // give a high below the low, and the old depth stays.
        if (!(high > low))
            return;
        // The new range already covers the old one, so there is nothing to merge.
        if (low <= d0 && high >= d1)
        {
            setDepthPair(low, high);
            return;
        }
        // An old bound too far from the new range is let go. With an old depth of 0 to 100 and new
        // values of 10 to 20 the allowance is 20: 0 is 10 away and stays, 100 is 80 away and gives
        // way to 20, leaving 0 to 20.
        const double w2 = 2.0 * std::abs(high - low);
        setDepthPair(std::abs(d0 - low) > w2 ? low : std::min(low, d0),
                     std::abs(d1 - high) > w2 ? high : std::max(high, d1));
    }
    else
        init_depth_range(withLock);
}

// A depth given from outside. Clearing the flag makes getConfigAsString write the depth, which is
// why the automatic paths go through setDepthPair instead.
void SonogramEditor::setDepth(juce::Array<double> values)
{
    DralEditor::setDepth(values);
    depthAutomatic = false;
}

void SonogramEditor::setViewAutoBounds(DralTypes::autobounds_mode mode)
{
    autoboundsMode = mode;
    // Switching the mode off keeps the depth last shown.
    if (mode != DralTypes::autobounds_off)
        init_depth_range(true);
}

void SonogramEditor::setParameterDisplayRange(int, juce::String name, double min, double max)
{
    // "color" is the one parameter name these calls know. The range goes through setDepth and so
    // counts as chosen by hand.
    if (name == "color")
        setDepth({min, max});
}

void SonogramEditor::getParameterDisplayRange(int, juce::String name, double* min, double* max)
{
    // For another name the outputs are left untouched, so the caller should have set them
    // beforehand.
    if (name != "color")
        return;
    *min = depthLow();
    *max = depthHigh();
}

void SonogramEditor::setParameterAutoDisplayRange(int, juce::String name,
                                                  DralTypes::param_autorange_mode mode)
{
    if (name != "color")
        return;
    // Kept as a number because depthMode compares it with autoboundsMode on the same scale. Mode 0
    // or below keeps the present depth.
    colourAutoMode = static_cast<int>(mode);
    if (colourAutoMode > 0)
        init_depth_range(true);
}

// ---------------------------------------------------------------- colours

void SonogramEditor::init_color_mode()
{
    setColorMode(juce::StringArray("rainbow"));
}

// Each colour mode has two accepted spellings. An unknown word or an empty array leaves the mode
// alone, and words after the first are ignored.
void SonogramEditor::setColorMode(juce::StringArray words)
{
    if (words.isEmpty())
        return;
    const juce::String w = words[0];
    if (w == "all_colors" || w == "rainbow")
        colourMode = colourRainbow;
    else if (w == "fore_color" || w == "fgcolor")
        colourMode = colourForeground;
}

juce::StringArray SonogramEditor::getColorMode()
{
    // Gives one of the spellings that setColorMode accepts, so a written configuration can be read
    // back.
    return juce::StringArray(colourMode == colourForeground ? "fgcolor" : "rainbow");
}

// Maps a value to a colour over the depth range. Whatever else this comes to read must also enter
// currentLook, or kept lines would show stale colours.
juce::Colour SonogramEditor::sonogram_valuecolor(double v)
{
    const double d0 = depthLow(), d1 = depthHigh();
    // Must come before the limits below: comparisons with NaN are false, so it would pass through
    // both of them.
    if (std::isnan(v))
        v = d0;
    if (v > d1)
        v = d1;
    if (v < d0)
        v = d0;
    double r = d1 - d0;
    if (r == 0.0)
        r = 1.0; // an empty depth colours everything as its top
    if (colourMode == colourForeground)
    {
        // Blends each channel linearly from background to foreground: with depth 0 to 10, a
        // background of 0 and a foreground of 200, the value 5 gives 100.
        auto channel = [&](juce::uint8 bg, juce::uint8 fg) -> juce::uint8
        {
            const double c = bg + ((static_cast<double>(fg) - bg) / r) * (v - d0);
            // The result is limited before the cast, since converting a double outside the range
            // of uint8 is undefined. The negated comparison sends NaN here as well.
            if (!(c < 255.0))
                return 255;
            if (!(c > 0.0))
                return 0;
            return static_cast<juce::uint8>(c);
        };
        return juce::Colour(channel(backgroundColor.getRed(), foregroundColor.getRed()),
                            channel(backgroundColor.getGreen(), foregroundColor.getGreen()),
                            channel(backgroundColor.getBlue(), foregroundColor.getBlue()),
                            viewOpacity);
    }
    // Receives the top and the span but not the bottom; currentLook relies on this when it leaves
    // the bottom out for the rainbow.
    return rainbow(d1, r, v, viewOpacity);
}

void SonogramEditor::backgroundColorChanged()
{
    resetRulerColours();
}

void SonogramEditor::foregroundColorChanged()
{
    foregroundAlpha = foregroundColor.withAlpha(0.6f);
}

// ---------------------------------------------------------------- data changes

void SonogramEditor::objectChanged(DralTypes::change_type)
{
    // Marks the picture as outdated first, so the repaint requested at the end does not reuse it.
    backgroundImageDirty = true;
    DralEditor::initOriginalLength(true);
    if (autoboundsMode != DralTypes::autobounds_off)
    {
        // The old bounds are copied because the next two calls overwrite them. The ruler's
        // background is redrawn just when one of the four has moved.
        const double d0 = depthLow(), d1 = depthHigh(), v0 = viewMin, v1 = viewMax;
        DralEditor::init_v_range(true, autoboundsMode);
        init_depth_range(true);
        if (d0 != depthLow() || d1 != depthHigh() || v0 != viewMin || v1 != viewMax)
            createAndDrawRangeRulerBackground();
    }
    else if (colourAutoMode > 0)
        init_depth_range(true);
    repaint();
}

// The form for a known stretch of changed frames: with automatic bounds the depth is merged by
// update_depth_range rather than computed from the whole track.
void SonogramEditor::objectChanged(DralTypes::change_type, int first, int count)
{
    backgroundImageDirty = true;
    DralEditor::initOriginalLength(true);
    if (autoboundsMode != DralTypes::autobounds_off)
    {
        const double d0 = depthLow(), d1 = depthHigh(), v0 = viewMin, v1 = viewMax;
        DralEditor::init_v_range(true, autoboundsMode);
        update_depth_range(true, first, count);
        if (d0 != depthLow() || d1 != depthHigh() || v0 != viewMin || v1 != viewMax)
            createAndDrawRangeRulerBackground();
    }
    repaint();
}

void SonogramEditor::replaceObject(void* object, _dral_guiInterface* r)
{
    // Object and record are exchanged together before anything is read, since the calls that
    // follow pass the one to the functions of the other.
    dataObject = object;
    // The cast is unchecked: the caller must pass a sonogram record.
    record = static_cast<_dral_guiInterfaceSono*>(r);
    DralEditor::initOriginalLength(true);
    objectChanged(DralTypes::change_other);
}

void SonogramEditor::setStep(double value)
{
    step = value;
    // The period enters the length of a vector track, so the length is derived again; setOffset
    // does the same for the offset.
    DralEditor::initOriginalLength(false);
}

void SonogramEditor::setOffset(double value)
{
    offset = value;
    DralEditor::initOriginalLength(false);
}

// Writes the colour mode and depth just when they differ from the defaults: a rainbow with an
// automatic depth adds nothing to the basic text.
juce::String SonogramEditor::getConfigAsString()
{
    juce::String text = "interface sonogram, " + getBasicConfigAsString();
    if (colourMode == colourForeground)
        text << ", colormode " << getColorMode()[0];
    if (!depthAutomatic)
        text << ", depth " << juce::String(depthLow()) << " " << juce::String(depthHigh());
    return text;
}

// ---------------------------------------------------------------- painting

SonogramEditor::TimeLines SonogramEditor::timeLines(int frames)
{
    // Decides how frames map to pixels along the time axis. Both paintsEveryPixel and
    // paintEditorForeground use the result, so the coverage test and the drawing agree.
    TimeLines t;
    const double L = indexAxis().length;
    // The frames under the two ends of the view; i1 is one past the frame at the far end.
    const int i0 = WaveAxes::trunc(editorGetInvXIndex(0.0));
    // The index saturates at INT_MAX for far views: one past it is taken in 64 bits.
    const int i1 =
        DralUtilities::clampToInt(static_cast<int64_t>(WaveAxes::trunc(editorGetInvXIndex(L))) + 1);
    // Frames per pixel, counting one extra frame before i0. For 100 pixels with i0 at 0 and i1 at
    // 300 this is 301 / 100 = 3.01. The length must be above 0, which the callers check first.
    t.fpp = (static_cast<double>(i1) - (static_cast<double>(i0) - 1.0)) / L;
    // Starts one frame before the one at pixel 0 but never below 0; the far end is likewise held
    // to the last frame.
    t.first = i0 > 0 ? i0 - 1 : 0;
    t.last = i1 < frames ? i1 : frames - 1;
    // Up to 1.5 frames a pixel, each frame is drawn as its own band; above that, one frame is
    // picked for each pixel.
    t.strided = t.fpp > 1.5;
    // Strided: one line a pixel from the first frame's pixel to the last one's.
    t.from = editorGetXFromIndex(t.first);
    // The end is exclusive in both cases: one past the last frame's pixel, or the pixel where the
    // frame after the last would begin.
    t.to = t.strided ? editorGetXFromIndex(t.last) + 1 : editorGetXFromIndex(t.last + 1.0);
    return t;
}

// Tells whether the lines alone would cover the view with opaque pixels, which paintRowsDirect
// needs because it leaves out the layers below. In doubt the answer is false, and the ordinary
// path is taken.
bool SonogramEditor::paintsEveryPixel()
{
    if (allBuffersVisible || !rowCacheEnabled || !visible || record == nullptr ||
        record->get_values == nullptr || viewOpacity < 1.0f || getWidth() < 1 ||
        getHeight() < 1 || !isVectorTrack(dataObject) || drawsOverLines())
        return false;
    const WaveAxes::IndexAxis axis = indexAxis();
    if (!(axis.length > 0.0) || !axis.usable())
        return false;
    // Held until the function returns, as the values pointer is read below and has to be given
    // back under the same lock.
    const DralRecordLock lock(getInterface(), dataObject, dataHandle);
    int frames = 0, size = 0;
    float* values = nullptr;
    record->get_values(dataObject, dataHandle, &frames, &size, &values);
    bool every = false;
    if (frames > 0 && size > 0 && values != nullptr)
    {
        // Lines side by side over the whole time axis, each with opaque bins across the
        // whole view: the bins fall where they do whatever the values.
        const TimeLines lines = timeLines(frames);
        const int across = vertical() ? getWidth() : getHeight();
        long long covered = 0;
        // Frame 0 stands for all frames, since the spans' places depend on the size and the view.
        // Each span is cut to the view because the bin at its far end may lie outside. The spans
        // do not overlap, so their summed lengths equal the view's extent exactly when there is no
        // gap.
        binSpans(0, size, static_cast<long long>(size), values,
                 [&](int from, int to, juce::Colour)
                 { covered += std::max(0, std::min(to, across) - std::max(from, 0)); });
        every = lines.from <= 0 && lines.to >= timeLength() && lines.first <= lines.last &&
                covered == across;
    }
    // Given back even when the block was empty, to match the get_values above.
    if (record->release_values != nullptr)
        record->release_values(dataObject, dataHandle);
    return every;
}

bool SonogramEditor::drawsOverLines()
{
    // Texts and grid lines over the lines blend as JUCE blends into the picture (whose
    // pixels have no alpha), which the target's pixels need not give to the last unit: with
    // them the view keeps to the picture.
    const bool superposed = isSuperposedView();
    // The view's name counts here just for a view that is not superposed.
    return drawViewDomainBoundsFlag ||
           (container != nullptr && container->isDomainRulerGridVisible()) ||
           (drawViewNameFlag && !superposed) || writesViewBounds();
}

bool SonogramEditor::paintRowsDirect(juce::Graphics& g)
{
    juce::Image target;
    juce::Rectangle<int> area;
    // The checks run before any state changes, so after a false the caller can paint the ordinary
    // way. On success regionFor has filled in the target and the area to write.
    if (!paintsEveryPixel() || !DirectCanvas::regionFor(g, getLocalBounds(), target, area))
        return false;
    // Opaque lines over every pixel: nothing under them shows, so the layers under the
    // lines are left out and the lines are written into the target itself.
    if (backgroundImageDirty)
    {
        createAndDrawRangeRulerBackground();
        redrawPending = false;
    }
    // Tells a later paint that the background picture has missed these lines and must be rebuilt
    // before it is used again.
    pictureBehind = true;
    // Points to a local image, so it has to be cleared again before this function returns.
    directTarget = &target;
    directArea = area;
    {
        // The inner block ends the lock as soon as drawing is done. paintEditorForeground takes
        // none itself and relies on this one.
        const DralRecordLock lock(getInterface(), dataObject, dataHandle);
        paintEditorForeground(g, dataObject);
        drawViewName(g);
        drawViewBounds(g);
    }
    directTarget = nullptr;
    directArea = {};
    return true;
}

void SonogramEditor::paint(juce::Graphics& g)
{
    // Tries the direct way first; whichever way the lines were painted, the selection or cursor
    // and the overlays are drawn on top afterwards.
    if (!paintRowsDirect(g))
    {
        // The picture was left behind while the lines went to the target.
        if (pictureBehind)
        {
            pictureBehind = false;
            backgroundImageDirty = true;
            updateBackgroundOffscreens();
        }
        // The background picture is painted without transform or clip: the cached lines may
        // be written into it directly (not in all-buffers mode, where buffers go through a
        // scratch).
        directTarget = allBuffersVisible ? nullptr : &backgroundImage;
        paintLayers(g);
        directTarget = nullptr;
    }

    // Equal ends mean no selection. A selection hides the cursor line, and a negative
    // cursorPosition means there is no cursor.
    if (selectionStart != selectionEnd)
        paintSonogramSelection(g);
    else if (cursorPosition >= 0.0)
    {
        g.setColour(foregroundAlpha);
        const int p = timePixel(cursorPosition);
        if (vertical())
            g.drawHorizontalLine(p, 0.0f, static_cast<float>(getWidth()));
        else
            g.drawVerticalLine(p, 0.0f, static_cast<float>(getHeight()));
    }
    paintOverlays(g);
}

void SonogramEditor::paintSonogramSelection(juce::Graphics& g)
{
    const int a = timePixel(selectionStart);
    const int b = timePixel(selectionEnd + 1.0);
    // Works whichever end comes first: pixels 80 and 30 give a start of 30 and a length of 50.
    const int lo = std::min(a, b), len = std::abs(b - a);
    g.setColour(foregroundAlpha.withAlpha(0.3f));
    if (vertical())
        g.fillRect(0, lo, getWidth(), len);
    else
        g.fillRect(lo, 0, len, getHeight());
}

// Draws the lines of one object, then the domain bounds and grid over them. The object may differ
// from dataObject; it then never writes into directTarget but goes through the canvas or the
// graphics context.
void SonogramEditor::paintEditorForeground(juce::Graphics& g, void* object)
{
    if (record == nullptr)
        return;
    if (isVectorTrack(object))
    {
        const WaveAxes::IndexAxis axis = indexAxis();
        if (axis.length > 0.0 && axis.usable() && record->get_values != nullptr)
        {
            int frames = 0, size = 0;
            float* values = nullptr;
            record->get_values(object, dataHandle, &frames, &size, &values);
            if (frames > 0 && size > 0 && values != nullptr)
            {
                // Widened before multiplying, because frames times bins can exceed the range of
                // int.
                const long long total = static_cast<long long>(frames) * size;
                const TimeLines lines = timeLines(frames);
                const int first = lines.first, last = lines.last;
                const double fpp = lines.fpp;
                // Every line along the time axis with its frame: band(frame i, pixels a0 .. a1).
                auto eachLine = [&](auto&& band)
                {
                    if (!lines.strided)
                    {
                        // Neighbouring frames share an edge: the end of frame i is computed
                        // exactly as the start of frame i + 1, so no gap opens between them.
                        for (int i = first; i <= last; ++i)
                            band(i, editorGetXFromIndex(i), editorGetXFromIndex(i + 1.0));
                        return;
                    }
                    double p = first;
                    for (int x = lines.from; x < lines.to; ++x)
                    {
                        // Advanced before use: from frame 0 with a stride of 3.01 the first pixel
                        // shows frame 3, and the hundredth asks for frame 301, which the limit
                        // below holds to the last frame.
                        p += fpp;
                        // The stride runs past the data before the last pixels: they show
                        // the last frame rather than nothing.
                        band(std::min(WaveAxes::trunc(p + 0.5), frames - 1), x, x + 1);
                    }
                };
                // Painting the cached background picture or the target itself: the lines go
                // straight into it.
                juce::Image* direct = object == dataObject ? directTarget : nullptr;
                // An empty directArea means that the whole image may be written, as with the
                // background picture; paintRowsDirect sets a region instead.
                const juce::Rectangle<int> area =
                    direct == nullptr ? juce::Rectangle<int>()
                                      : (directArea.isEmpty() ? direct->getBounds() : directArea);
                if (rowCacheEnabled)
                {
                    // From each frame's kept colours. The stride may reach a frame or two
                    // past the last one in view.
                    const int reach =
                        lines.strided ? WaveAxes::trunc(std::min(
                                            frames - 1.0,
                                            std::ceil(first + (lines.to - lines.from) * fpp) + 1.0))
                                      : last;
                    // Comes before any row is requested, with the look, the values and the range
                    // of frames about to be drawn. In the example of stride 3.01 over 100 pixels
                    // from frame 0, reach is 302, enough for the 301 asked for at the end.
                    rowCache.sync(currentLook(size), values, frames, first, reach);
                    // Without a direct target the lines are gathered in a canvas of the view's
                    // size, which is drawn in one go after the last line.
                    if (direct == nullptr)
                        rowCache.canvas(getWidth(), getHeight());
                    eachLine(
                        [&](int i, int a0, int a1)
                        {
                            // The callback gives the coloured spans of frame i, whose bins begin
                            // at i times the size in the block: frame 3 with 256 bins starts at
                            // 768.
                            const SonogramRowCache::Line line = rowCache.row(
                                i,
                                [&](auto&& span)
                                {
                                    binSpans(static_cast<long long>(i) * size, size, total, values,
                                             span);
                                });
                            if (direct != nullptr)
                                rowCache.paste(*direct, area, line, a0, a1);
                            else
                                rowCache.paste(line, a0, a1);
                        });
                }
                else
                    // Bin by bin.
                    eachLine(
                        [&](int i, int a0, int a1)
                        {
                            // Uses the same spans as the cached way, through binSpans, but fills
                            // each as a rectangle.
                            spectro_draw_monodimensional_fmat(g, a0, a1,
                                                              static_cast<long long>(i) * size,
                                                              size, total, values);
                        });
                if (rowCacheEnabled && direct == nullptr)
                    DirectCanvas::drawImageAt(g, rowCache.canvas(0, 0, false), 0, 0);
            }
            // Outside the test for empty data, so that the block is given back in that case too.
            if (record->release_values != nullptr)
                record->release_values(object, dataHandle);
        }
    }
    else if (record->get_next != nullptr)
    {
        void* const none = nullFrame(object);
        double time = 0.0, duration = 0.0;
        int size = 0, dims = 0;
        float* values = nullptr;
        // The walk begins one frame before the view where there is one, so a frame that starts to
        // the left is still drawn up to its end.
        void* current = getFirstVisible(object, &time, &duration, &size, &dims, &values);
        void* const after = getNextAfterLastVisible(object);
        // A bad record cannot make the walk endless.
        int guard = std::max(frameCount(), 0) + 1;
        // Stops at the frame after the last visible one, or at the end of the track when there is
        // no such frame.
        while (current != none && current != after && guard-- > 0)
        {
            double nextTime = 0.0, nextDuration = 0.0;
            int nextSize = 0, nextDims = 0;
            float* nextValues = nullptr;
            // The next frame is fetched before the current one is drawn, because a frame reaches
            // up to the start of its successor. The last frame reaches to the end of the
            // container's range.
            void* next = record->get_next(object, dataHandle, current, &nextTime, &nextDuration,
                                          &nextSize, &nextDims, &nextValues);
            const int a0 = timePixel(time);
            const int a1 = timePixel(next == none && container != nullptr
                                         ? container->getRangeMax()
                                         : nextTime);
            if (size > 0 && values != nullptr)
            {
                // Fewer than two columns means plain bins, evenly spaced; otherwise each row
                // carries its own position.
                if (dims < 2)
                    spectro_draw_monodimensional_fmat(g, a0, a1, 0, size,
                                                      static_cast<long long>(size) * dims, values);
                else
                    spectro_draw_bidimensional_fmat(g, a0, a1, size, dims, values);
            }
            if (next == none)
                break;
            // Hands over what was read ahead, so each frame is fetched once in this loop.
            current = next;
            time = nextTime;
            size = nextSize;
            dims = nextDims;
            values = nextValues;
        }
    }
    drawViewDomainBounds(g);
    drawDomainRulerGrid(g);
}

// Turns the spans of one frame into rectangles: a0 and a1 bound it along the time axis, the span
// across it.
void SonogramEditor::spectro_draw_monodimensional_fmat(juce::Graphics& g, int a0, int a1,
                                                       long long start, int size, long long total,
                                                       const float* values)
{
    const bool v = vertical();
    binSpans(start, size, total, values,
             [&](int from, int to, juce::Colour c)
             {
                 g.setColour(c);
                 if (v)
                     g.fillRect(from, a0, to - from, a1 - a0);
                 else
                     g.fillRect(a0, from, a1 - a0, to - from);
             });
}

// True when the bounds reach below bin 0 or above the last bin: with a dataMax of 256, bounds of 0
// to 300 do and 0 to 256 do not.
bool SonogramEditor::boundsPastData() const
{
    return viewMax > viewMin && (viewMin < 0.0 || viewMax > dataMax);
}

// The stretch of bins that the view's extent stands for, shared by the bins and the ruler so that
// both use one scale. Unset bounds of 0 to 0 give the whole data; bounds past the data are
// returned unchanged.
void SonogramEditor::valueWindow(double* lo, double* hi)
{
    if (boundsPastData())
    {
        *lo = viewMin;
        *hi = viewMax;
        return;
    }
    *lo = viewMin > 0.0 && viewMin < dataMax ? viewMin : 0.0;
    *hi = viewMax > 0.0 ? std::min(viewMax, dataMax) : dataMax;
}

void SonogramEditor::drawInfoBackground(juce::Graphics& g)
{
    // The ruler writes the values the bins show across the view, as the wave views write
    // theirs: a band beside the view without them would tell nothing.
    double lo = 0.0, hi = 0.0;
    valueWindow(&lo, &hi);
    int frames = 0;
    {
        // Held just for reading the count and released before drawing starts.
        const DralRecordLock lock(getInterface(), dataObject, dataHandle);
        frames = frameCount();
    }
    // Without frames the bins show nothing yet: the band stays plain.
    if (!(hi > lo) || frames <= 0)
    {
        SpectraEditorBase::drawInfoBackground(g);
        return;
    }
    // In the measure of the bins' axis.
    lo = lo * binStep + binOffset;
    // Converts bins to the measure: 10 per bin starting at 5 turns a window of 100 to 200 into
    // 1005 to 2005. The span is taken after this step, so it is in the same units.
    hi = hi * binStep + binOffset;
    WaveValueRuler::RulerInput in;
    in.vertical = vertical();
    in.axis.vertical = in.vertical;
    // The extent across the time axis, as in binSpans: the width of a vertical view, the height of
    // a horizontal one.
    in.axis.extent = in.vertical ? getWidth() : getHeight();
    in.axis.min = lo;
    in.axis.span = hi - lo;
    in.rulerSize = container != nullptr ? container->getRangeRulerSize() : 0;
    in.width = getWidth();
    in.height = getHeight();
    in.viewMin = lo;
    in.viewMax = hi;
    in.viewSpan = hi - lo;
    // The measure's value for bin 0.
    in.dataMin = binOffset;
    in.frameCount = frames;
    in.font = font;
    in.background = backgroundColor;
    in.foreground = foregroundColor;
    in.edge = darkColour;
    in.opacity = opacity;
    WaveValueRuler::drawRuler(g, in);
}

void SonogramEditor::setBinMeasure(double perBin, double atFirst)
{
    // A measure that maps no bin to a finite value, or none apart, leaves bins as such.
    if (!(std::isfinite(perBin) && perBin > 0.0 && std::isfinite(atFirst)))
    {
        perBin = 1.0;
        atFirst = 0.0;
    }
    // An unchanged measure causes no refresh, so the call may be repeated freely.
    if (perBin == binStep && atFirst == binOffset)
        return;
    binStep = perBin;
    binOffset = atFirst;
    // The values are stored even without a container; there is then nothing to refresh.
    if (container != nullptr)
        container->containerRefresh(container->getIndexOfView(this), false, true);
}

// Calls span with from, to and a colour for the visible bins of one frame, which begins at start
// in a block of total values. Bin 0 lies at the left of a vertical view and at the bottom of a
// horizontal one. Reads stay below total, and an empty window yields no call.
template <typename Span>
void SonogramEditor::binSpans(long long start, int size, long long total, const float* values,
                              Span&& span)
{
    const bool v = vertical();
    // View bounds that reach past the data (a window partly outside it) keep their scale:
    // each bin lies where the bounds put it, and the view is blank beyond the data.
    const bool past = boundsPastData();
    // The first visible bin, which the view may cut: a viewMin of 10.7 gives bin 10.
    const int lo = viewMin > 0.0 && (past || viewMin < size) ? WaveAxes::trunc(viewMin) : 0;
    const int hi = viewMax > 0.0 ? WaveAxes::trunc(std::min(viewMax, static_cast<double>(size)))
                                 : (past ? 0 : size);
    const int n = hi - lo;
    const double length = v ? getWidth() : getHeight();
    if (n <= 0 || !(length > 0.0) || values == nullptr)
        return;

    double lo2 = 0.0, hi2 = 0.0;
    valueWindow(&lo2, &hi2);
    double range = hi2 - lo2;
    if (!(range > 0.0))
        range = 1.0;
    // s is pixels per bin on the scale of the window, ppb the size that chooses between the two
    // ways below. They can differ slightly when the bounds cut a bin, since n counts whole bins.
    const double s = length / range;
    const double ppb = past ? s : length / n;
    // The bin edge drawn at the far end of a horizontal view.
    const double top = past ? viewMax : hi;

    if (ppb > 1.0)
    {
        if (hi < lo || lo >= size)
            return;
        // Takes in the bin at hi, which a bound such as 20.5 cuts. With a bound of exactly 20 that
        // bin falls just outside the view, so receivers have to clip.
        const int last = std::min(hi, size - 1);
        for (int i = lo; i <= last && start + i < total; ++i)
        {
            const juce::Colour c = sonogram_valuecolor(static_cast<double>(values[start + i]));
            // With viewMin 10 and s 4, bin 12 fills pixels 8 to 12. The horizontal form below
            // counts from the top, so higher bins come first.
            if (v)
                span(WaveAxes::wholePixel((i - viewMin) * s),
                     WaveAxes::wholePixel((i + 1 - viewMin) * s), c);
            else
                span(WaveAxes::wholePixel((top - 1 - i) * s), WaveAxes::wholePixel((top - i) * s),
                     c);
        }
        return;
    }

    // More bins than pixels: each pixel line shows the mean of the bins whose lower edge
    // falls into it, where the rule above would put them, so that every visible bin reaches
    // the screen and the lines stay under the spectrum's columns. The first and the last
    // line also take the bins that the view cuts. Nothing is read past the block.
    const int lines = WaveAxes::trunc(length);
    // The bin the view's far end cuts into shows on the last line, as it does wider.
    const long long end = viewMax > hi && hi < size ? hi + 1 : hi;
    // Limits reading to what is left of the block after start.
    const long long readable = std::min(end, total - start);
    // The position across the time axis, in bins, at q pixels from the side of bin 0.
    auto positionAt = [&](double q) { return v ? q / s + viewMin : top - (length - q) / s; };
    // The bin at q, kept within the visible bins.
    auto binAt = [&](double q)
    {
        // Positions outside the visible bins are pulled to the nearest end, so the borders derived
        // from them are valid bin numbers.
        const double i = positionAt(q);
        return i > lo ? (i < hi ? i : static_cast<double>(hi)) : static_cast<double>(lo);
    };
    auto border = [&](int line) { return static_cast<long long>(std::ceil(binAt(line))); };
    long long from = lo;
    for (int line = 0; line < lines; ++line)
    {
        long long a = from;
        // Never below a, so the borders do not run backwards; the last line takes everything up to
        // the end.
        long long b = line == lines - 1 ? end : std::max(border(line + 1), a);
        // Moved on before any skip below, so that bins passed over are not counted again on a
        // later line.
        from = b;
        if (past)
        {
            // Beyond the data the view stays blank.
            const double p = positionAt(line + 0.5);
            // The middle of the line decides whether it lies over the data.
            if (p < lo || p >= hi)
                continue;
        }
        a = std::max(a, static_cast<long long>(lo));
        b = std::min(b, readable);
        if (b <= a)
        {
            // A line inside one bin (a bin wider than a pixel on this scale): that bin.
            a = static_cast<long long>(std::floor(binAt(line + 0.5)));
            b = a + 1;
            // Still guards the block, as this bin was chosen without regard to readable.
            if (a < lo || b > readable)
                continue;
        }
        double sum = 0.0;
        for (long long k = a; k < b; ++k)
            sum += static_cast<double>(values[start + k]);
        // b is above a here, so the divisor is at least 1. A single NaN among the bins makes the
        // mean NaN, which takes the bottom colour.
        const juce::Colour c = sonogram_valuecolor(sum / static_cast<double>(b - a));
        const int at = v ? line : lines - 1 - line;
        span(at, at + 1, c);
    }
}

// Gathers what the spans and their colours depend on, apart from the values, to go with the kept
// rows. dataMax belongs here because valueWindow and boundsPastData read it.
SonogramRowCache::Look SonogramEditor::currentLook(int size)
{
    SonogramRowCache::Look look;
    look.vertical = vertical();
    look.across = look.vertical ? getWidth() : getHeight();
    look.size = size;
    look.viewMin = viewMin;
    look.viewMax = viewMax;
    look.dataMax = dataMax;
    // What the colours read of the depth: the rainbow only its top and span, so a bottom
    // that moves within the rounding of the span (a history whose smallest value creeps up
    // from nothing) keeps every line; the foreground blend reads the bottom itself.
    const double d0 = depthLow(), d1 = depthHigh();
    look.depthLow = colourMode == colourForeground ? d0 : d1 - d0;
    look.depthHigh = d1;
    look.colourMode = colourMode;
    look.opacity = viewOpacity;
    look.background = backgroundColor.getARGB();
    look.foreground = foregroundColor.getARGB();
    return look;
}

// Each row is a position followed by its value, drawn as a one-pixel line; further columns are
// ignored.
void SonogramEditor::spectro_draw_bidimensional_fmat(juce::Graphics& g, int a0, int a1, int rows,
                                                     int columns, const float* values)
{
    // Equal bounds would lead to a division by zero below.
    if (values == nullptr || columns < 2 || viewMax <= viewMin)
        return;
    const bool v = vertical();
    const double length = v ? getWidth() : getHeight();
    for (int r = 0; r < rows; ++r)
    {
        const double p = values[static_cast<long long>(r) * columns];
        // Positions outside the view are skipped, and so is NaN, for which the comparison fails.
        if (!(p >= viewMin && p < viewMax))
            continue;
        g.setColour(sonogram_valuecolor(values[static_cast<long long>(r) * columns + 1]));
        // The added 1 puts a position equal to viewMin on the last pixel row of a horizontal view.
        // Over 100 pixels and bounds of 0 to 50, position 25 gives 51 and so row 49.
        const int k = WaveAxes::wholePixel((p - viewMin) * length / (viewMax - viewMin)) + 1;
        if (v)
            g.drawVerticalLine(k, static_cast<float>(a0), static_cast<float>(a1));
        else
            g.drawHorizontalLine(getHeight() - k, static_cast<float>(a0), static_cast<float>(a1));
    }
}

// ---------------------------------------------------------------- frame walking

void* SonogramEditor::getFirstVisible(void* object, double* time, double* duration, int* size,
                                      int* dims, float** values)
{
    // Returns the frame before the one at pixel 0, or that frame itself when it is the first. The
    // outputs describe the frame returned.
    void* const none = nullFrame(object);
    if (record == nullptr || record->get_by_time == nullptr || record->get_prev == nullptr)
        return none;
    void* f = record->get_by_time(object, dataHandle, time, duration, size, dims, timeValue(0.0),
                                  values);
    if (f == none)
        return none;
    double t = 0.0, d = 0.0;
    int n = 0, k = 0;
    float* vals = nullptr;
    // Read into locals, so that the details already found survive when there is no previous frame.
    void* prev = record->get_prev(object, dataHandle, f, &t, &d, &n, &k, &vals);
    if (prev == none)
        return f;
    *time = t;
    *duration = d;
    *size = n;
    *dims = k;
    *values = vals;
    return prev;
}

// The end mark for the walks, itself not to be drawn. If no frame lies at the far end, or it is
// the last one, the result is the null frame and the walk runs to the end of the track.
void* SonogramEditor::getNextAfterLastVisible(void* object)
{
    void* const none = nullFrame(object);
    if (record == nullptr || record->get_by_time == nullptr || record->get_next == nullptr)
        return none;
    double t = 0.0, d = 0.0;
    int n = 0, k = 0;
    float* vals = nullptr;
    const double end = timeValue(timeLength());
    void* f = record->get_by_time(object, dataHandle, &t, &d, &n, &k, end, &vals);
    if (f == none)
        return none;
    return record->get_next(object, dataHandle, f, &t, &d, &n, &k, &vals);
}

// Finds the frame drawn over a pixel by the same walk and edges as the painting. Time and duration
// are written just when a frame is found.
void* SonogramEditor::trackGetEventAt(void* object, int pixel, int, double* time,
                                      double* duration)
{
    void* const none = nullFrame(object);
    if (record == nullptr || record->get_next == nullptr)
        return none;
    double t = 0.0, d = 0.0;
    int n = 0, k = 0;
    float* vals = nullptr;
    void* frame = getFirstVisible(object, &t, &d, &n, &k, &vals);
    void* const after = getNextAfterLastVisible(object);
    // Bounds the number of steps by the frame count, as in the painting, should the record's links
    // form a circle.
    int guard = std::max(frameCount(), 0) + 1;
    while (frame != none && frame != after && guard-- > 0)
    {
        double nt = 0.0, nd = 0.0;
        int nn = 0, nk = 0;
        float* nv = nullptr;
        void* next = record->get_next(object, dataHandle, frame, &nt, &nd, &nn, &nk, &nv);
        const int x0 = timePixel(t);
        const int x1 = timePixel(next == none && container != nullptr ? container->getRangeMax()
                                                                       : nt);
        if (x0 < pixel && pixel < x1)
        {
            *time = t;
            *duration = d;
            return frame;
        }
        frame = next;
        t = nt;
        d = nd;
    }
    return none;
}

// The start of the frame after the one at t, used to put the end of a selection on a frame edge.
double SonogramEditor::getNextEventTime(double t)
{
    if (isVectorTrack(dataObject))
    {
        // With a step of 0.5 and no offset, a time within frame 3 gives frame 4 and so 2.0. If
        // there is no such frame, t comes back unchanged.
        const int k = WaveAxes::trunc(editorGetInvXIndex(timePixel(t))) + 1;
        return k < frameCount() ? k * step + offset : t;
    }
    void* const none = nullFrame(dataObject);
    double time = 0.0, duration = 0.0;
    void* frame = trackGetEventAt(dataObject, timePixel(t), 0, &time, &duration);
    if (frame == none)
        return t; // no frame under that pixel: the end stays where the drag put it
    double nt = 0.0, nd = 0.0;
    int n = 0, k = 0;
    float* vals = nullptr;
    void* next = record->get_next(dataObject, dataHandle, frame, &nt, &nd, &n, &k, &vals);
    // After the last frame there is no later start to give, so its own start is returned.
    return next == none ? time : nt;
}

// ---------------------------------------------------------------- selection

juce::Array<int> SonogramEditor::getSelection()
{
    if (selectionStart == selectionEnd)
        return {};
    // Selection ends are kept as times and converted to frames here: with offset 1 and step 0.5,
    // times 2.0 to 4.0 are frames 2 and 6. The step must not be 0.
    return {WaveAxes::trunc((selectionStart - offset) / step),
            WaveAxes::trunc((selectionEnd - offset) / step)};
}

void SonogramEditor::setSelection(juce::Array<int> selection, bool pair)
{
    // A pair gives start and end; otherwise the array lists frames, and its first and last count:
    // 3, 4, 5 selects 3 to 5. With too few entries the old selection stays.
    if (pair ? selection.size() >= 2 : selection.size() >= 1)
    {
        const int a = selection.getFirst();
        const int b = pair ? selection[1] : selection.getLast();
        selectionStart = a * step + offset;
        selectionEnd = b * step + offset;
    }
    repaint();
}

juce::Rectangle<double> SonogramEditor::getSelectionBounds()
{
    return {selectionStart, 0.0, std::abs(selectionEnd - selectionStart), 0.0};
}

void SonogramEditor::setSelectionBounds(double x, double width)
{
    // Rounds outwards to whole frames: with step 0.5 and no offset, a start of 1.2 and a width of
    // 1.0 become 1.0 to 2.5.
    selectionStart = std::floor((x - offset) / step) * step + offset;
    selectionEnd = std::ceil((x + width - offset) / step) * step + offset;
}

void SonogramEditor::editorDeselectAll()
{
    // Equal ends stand for an empty selection throughout this class.
    selectionStart = selectionEnd = -1.0;
}

void SonogramEditor::editorSelectAll()
{
    // Goes through the rounding to frames, so the end may lie slightly past the domain's end.
    setSelectionBounds(domainStart, domainLength);
}

void SonogramEditor::startDragging(int x, int y, int dx, int dy, bool shift, bool)
{
    selecting = true;
    const int p = along(x, y);
    // Noted before the selection may be cleared below.
    const bool wasEmpty = selectionStart == selectionEnd;
    cursorPosition = timeValue(p);
    if (!shift)
        editorDeselectAll();
    // Comes after the clearing, so a press without shift begins from an empty selection. The
    // lambda lets the drag, which works in pixels, set the ends as times.
    drag.press(selectionStart, selectionEnd, p, shift,
               [this](double q) { return timeValue(q); });
    drag.lastDistance = along(dx, dy);
    // Shift without a selection to extend leaves no cursor line behind.
    if (shift && wasEmpty)
        cursorPosition = -1.0;
}

void SonogramEditor::setSelectionRect(int x, int y, int w, int h)
{
    constexpr double unbounded = std::numeric_limits<double>::infinity();
    // Infinite limits leave the ends free to follow the mouse beyond the data; endSelecting later
    // moves them to frames where it finds any.
    drag.dragWithin(selectionStart, selectionEnd, along(x, y), along(w, h), -unbounded, unbounded,
                    [this](double q) { return timeValue(q); });
    cursorPosition = -1.0;
    refreshOutermost();
}

void SonogramEditor::endSelecting()
{
    selecting = false;
    drag.release();
    // Snaps the dragged ends to frames: with step 0.5 and no offset, 1.2 to 2.2 becomes 1.0 to
    // 2.5. A plain click has equal ends and is left alone.
    if (selectionStart != selectionEnd)
    {
        if (isVectorTrack(dataObject))
            selectionStart =
                WaveAxes::trunc(editorGetInvXIndex(timePixel(selectionStart))) * step + offset;
        else
        {
            double time = 0.0, duration = 0.0;
            void* frame =
                trackGetEventAt(dataObject, timePixel(selectionStart), 0, &time, &duration);
            // Without a frame under the pixel the start stays where the drag put it.
            if (frame != nullFrame(dataObject))
                selectionStart = time;
        }
        selectionEnd = getNextEventTime(selectionEnd);
    }
    // Runs after a plain click as well, so the new cursor position shows.
    refreshOutermost();
}

void SonogramEditor::doubleClick(int, int, bool, bool)
{
    // Clears both marks, since paint would show the cursor line once the selection is gone.
    editorDeselectAll();
    cursorPosition = -1.0;
    refreshChain();
}
