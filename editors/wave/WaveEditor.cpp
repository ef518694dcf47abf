/*
 * Connects a wave data object, reached through the callbacks of its record, to the view's value
 * range, zoom cache and shape renderers. Data changes enter through objectChanged, which refreshes
 * length, cache and bounds as needed and marks the background picture stale. When painting,
 * paintEditorForeground picks a renderer by shape, renderInput fetches the samples and axes, and
 * the renderer asks back for block statistics, which come from the zoom cache or from a scan of
 * the samples. The cache depends on the view length and the visible window, so both are remembered
 * with it and compared on resize.
 */
#include "editors/wave/WaveEditor.h"
#include "editors/wave/WaveAxes.h"

#include <cfloat>
#include <cmath>

namespace
{
} // namespace

// Answers the renderers' block queries through the editor's cache entry.
class WaveBlockSource : public WaveRender::BlockSource
{
public:
    // Keeps references to the editor and the input, so it must not outlive either. renderWith
    // holds both for exactly one draw call.
    WaveBlockSource(WaveEditor& e, void* o, const WaveRender::Input& i)
        : editor(e), object(o), input(i)
    {
    }
    void blockStats(double samplesPerPixel, int start, int count, double* min, double* max,
                    double* mean) override
    {
        // The cast only fits the editor's parameter type. The samples go along because the editor
        // may have to scan them when the cache can't answer.
        editor.getMinMaxMeanInRange(object, samplesPerPixel, const_cast<float*>(input.samples),
                                    input.count, input.stride, start, count, 0, min, max, mean);
    }

private:
    WaveEditor& editor;
    void* object;
    const WaveRender::Input& input;
};

DralEditor* createWaveEditor(void* dataObject, void* dataHandle, _dralGuiInterfaceWave* record,
                             DralContainer* container, DralEditorListener* listener)
{
    return new WaveEditor(dataObject, dataHandle, record, container, listener);
}

// ---------------------------------------------------------------- life cycle

WaveEditor::WaveEditor(void* object, void* handle, _dralGuiInterfaceWave* r,
                       DralContainer* editorContainer, DralEditorListener* editorListener)
    : SampledEditor(object, handle, r != nullptr ? r->name : nullptr, editorContainer,
                    editorListener),
      record(r)
{
    // Without a container the editor's own background stands in for the ruler edge colour.
    const juce::Colour containerBackground =
        container != nullptr ? container->getBackgroundColor() : backgroundColor;
    rulerEdgeColour = containerBackground.darker(0.2f);
    zeroLineColour = zeroLineFrom(backgroundColor);
    meanOutlineColour = foregroundColor.contrasting(0.3f);
    meanFillColour = foregroundColor.contrasting(0.2f);
    font = juce::Font(10.0f, juce::Font::italic);

    DralEditor::initOriginalLength(false);
    DralEditor::init_v_range(false, DralTypes::autobounds_minmax);
    // A new view shows at least -1 to 1: data from 0 to 0.5 gives -1 to 1, data from -3 to 0.5
    // gives -3 to 1. viewRange has to be computed again after the bounds move, since the value
    // axis uses it as its span.
    viewMin = std::min(viewMin, -1.0);
    viewMax = std::max(viewMax, 1.0);
    viewRange = std::abs(viewMax - viewMin);

    initZoomCache(false);
    viewName = interfaceName;

    // Runs after the colours, bounds and cache have their defaults, so the record's own settings
    // are applied over them. A null or empty text leaves the defaults alone.
    if (record != nullptr && record->get_default_config != nullptr)
    {
        const char* config = record->get_default_config(dataObject, dataHandle);
        if (config != nullptr && config[0] != 0)
            setConfigByString(DralUtilities::textFromUTF8(config));
    }
}

WaveEditor::~WaveEditor()
{
    deleteZoomCache();
}

// ---------------------------------------------------------------- helpers

WaveAxes::IndexAxis WaveEditor::indexAxis()
{
    // Zoom, range and transposition keep the axis type's own defaults when there is no container.
    WaveAxes::IndexAxis a;
    a.length = viewLength();
    a.step = step;
    a.offset = offset;
    if (container != nullptr)
    {
        a.zoom = container->getZoom();
        a.range = container->getRange();
        a.transposition = container->getTransposition();
    }
    return a;
}

WaveAxes::ValueAxis WaveEditor::valueAxis()
{
    // In a vertical view the values run across the width, so the extent switches from height to
    // width.
    WaveAxes::ValueAxis a;
    a.vertical = vertical();
    a.extent = a.vertical ? getWidth() : getHeight();
    a.min = viewMin;
    a.span = viewRange;
    return a;
}

int WaveEditor::frameCount(bool withLock)
{
    return WaveInteraction::recordFrameCount(record, dataObject, dataHandle, withLock);
}

bool WaveEditor::liesUnderOthers()
{
    // True only for a superposed view that isn't the foremost one, and only while the container's
    // progressive opacity is off.
    if (container == nullptr)
        return false;
    return isSuperposedView() && !container->getOpacityProgressive() &&
           container->getIndexOfView(this) != container->getForemost();
}

void WaveEditor::reportChange(int first, int last)
{
    if (auto* l = reportListener())
    {
        // Listeners get a "set" message with the two frame numbers, for example "set 10 20",
        // tagged with this view's index.
        EditorAtom atoms[3] = {EditorAtom::fromText("set"), EditorAtom::fromInteger(first),
                               EditorAtom::fromInteger(last)};
        l->outputChangedValues(viewIndex(), 3, atoms);
    }
}

// ---------------------------------------------------------------- extents and ranges

void WaveEditor::initOriginalLength(bool withLock, void* object, double* end, double* start)
{
    frameDomain(WaveInteraction::recordFrameCount(record, object, dataHandle, withLock), true, end,
                start);
}

void WaveEditor::twoMinMaxBounds(void* object, int first, int count, double* low, double* high)
{
    // The zeros remain if the record has no such callback, which gives a range of 0 to 0 that
    // init_v_range then opens up. With second values 0 and 1 the spread is 1: a largest value of
    // 10 lies 9 beyond and is dropped for 1, while 1.5 lies only 0.5 beyond and is kept.
    double secondMin = 0.0, secondMax = 0.0, smallest = 0.0, largest = 0.0;
    if (record != nullptr && record->get_two_min_max != nullptr)
        record->get_two_min_max(object, dataHandle, dataOnset, first, count, &secondMin, &secondMax,
                                &smallest, &largest);
    // A single value farther out than the spread of all the others is ignored.
    const double spread = std::abs(secondMax - secondMin);
    *high = std::abs(largest - secondMax) > spread ? secondMax : largest;
    *low = std::abs(smallest - secondMin) > spread ? secondMin : smallest;
}

void WaveEditor::init_v_range(bool withLock, void* object, double* low, double* high)
{
    // Locks with the object passed in, which need not be the editor's own dataObject.
    if (withLock && record != nullptr && record->lock_data != nullptr)
        record->lock_data(object, dataHandle, 0);
    double lo = 0.0, hi = 0.0;
    if (autoboundsMode == DralTypes::autobounds_reminmax)
        twoMinMaxBounds(object, 0, 0, &lo, &hi);
    else if (record != nullptr && record->get_size != nullptr &&
             record->get_min_max_values != nullptr)
    {
        const int n = record->get_size(object, dataHandle);
        record->get_min_max_values(object, dataHandle, dataOnset, 0, n, &lo, &hi);
    }
    if (withLock && record != nullptr && record->unlock_data != nullptr)
        record->unlock_data(object, dataHandle);
    // Each end is repaired on its own and before the comparison below: minus infinity to 3 becomes
    // -1 to 3.
    if (!DralUtilities::finiteAsFloat(lo))
        lo = -1.0;
    if (!DralUtilities::finiteAsFloat(hi))
        hi = 1.0;
    // Constant data would give a span of zero, so it's opened by 1 on both sides: 5 to 5 becomes 4
    // to 6. The result is marked provisional, which lets update_v_range replace it with the first
    // real range instead of widening it. A range of exactly -1 to 1 counts as provisional too.
    if (lo == hi)
    {
        lo -= 1.0;
        hi += 1.0;
        boundsProvisional = true;
    }
    else
        boundsProvisional = hi == 1.0 && lo == -1.0;
    *low = lo;
    *high = hi;
}

void WaveEditor::update_v_range(bool withLock, int first, int count)
{
    // Covers only the changed frames, so the result is merged into the present range and can't
    // shrink it, except when that range is provisional. The start values 0 and 1 are what gets
    // merged if the record offers no callback.
    double lo = 0.0, hi = 1.0;
    if (withLock)
        lock();
    if (autoboundsMode == DralTypes::autobounds_minmax)
    {
        if (record != nullptr && record->get_min_max_values != nullptr)
            record->get_min_max_values(dataObject, dataHandle, dataOnset, first, count, &lo, &hi);
    }
    else if (autoboundsMode == DralTypes::autobounds_reminmax)
        twoMinMaxBounds(dataObject, first, count, &lo, &hi);
    if (withLock)
        unlock();
    // A single NaN or infinity among the new values leaves the present range as it is.
    if (!DralUtilities::finiteAsFloat(lo) || !DralUtilities::finiteAsFloat(hi))
        return;
    // A placeholder range says nothing about the data, so it's replaced whole: 4 to 6 followed by
    // new values from 0 to 2 becomes 0 to 2, not 0 to 6.
    if (boundsProvisional)
    {
        viewMin = lo;
        viewMax = hi;
        viewRange = std::abs(hi - lo);
        boundsProvisional = false;
        return;
    }
    bool widened = false;
    if (lo < viewMin)
    {
        viewMin = lo;
        widened = true;
    }
    if (hi > viewMax)
    {
        viewMax = hi;
        widened = true;
    }
    // Listeners hear of a change only when a bound really moved outwards.
    if (!widened)
        return;
    viewRange = std::abs(viewMax - viewMin);
    dataMin = viewMin;
    dataMax = viewMax;
    for (auto* l : autoBoundsListeners)
        l->autoboundsChanged(this, static_cast<float>(viewMin), static_cast<float>(viewMax));
}

// ---------------------------------------------------------------- data changes

void WaveEditor::objectChanged(DralTypes::change_type change)
{
    backgroundImageDirty = true;
    // Appended data leaves the length alone here. The cache and the value range are refreshed for
    // every kind of change.
    if (change != DralTypes::change_appended)
        DralEditor::initOriginalLength(true);
    initZoomCache(true);
    // Works the range out afresh from the data, so unlike update_v_range it can also become
    // narrower.
    DralEditor::init_v_range(true, autoboundsMode);
    if (autoboundsMode != DralTypes::autobounds_off)
        createAndDrawRangeRulerBackground();
    repaint();
}

void WaveEditor::objectChanged(DralTypes::change_type, int first, int count)
{
    backgroundImageDirty = true;
    // A change of a single frame skips the new length and the cache rebuild, and only the value
    // range is brought up to date.
    if (count >= 2)
    {
        DralEditor::initOriginalLength(true);
        initZoomCache(true);
    }
    if (autoboundsMode != DralTypes::autobounds_off)
    {
        update_v_range(true, first, count);
        createAndDrawRangeRulerBackground();
    }
    repaint();
}

void WaveEditor::replaceObject(void* object, _dral_guiInterface* r)
{
    // Object and record must both be in place before the length is taken, because the frame count
    // is read through them. The record has to be a wave record, as the cast doesn't check it.
    dataObject = object;
    record = static_cast<_dralGuiInterfaceWave*>(r);
    DralEditor::initOriginalLength(true);
    objectChanged(DralTypes::change_other);
}

void WaveEditor::resized()
{
    if (getWidth() < 1 && getHeight() < 1)
        return;
    // Pictures of another size can't be reused, so both the background and the opacity picture are
    // marked for redrawing.
    if (backgroundImage.isValid() &&
        (backgroundImage.getWidth() != getWidth() || backgroundImage.getHeight() != getHeight()))
    {
        opacityImageDirty = true;
        backgroundImageDirty = true;
    }
    // The zoom cache is sampled for the pixels it is drawn at, also for an editor that others
    // paint without a picture of its own (the region strip's).
    if (zoomCacheOfAnotherWindow())
        initZoomCache(true);
    // A directly painted view has no valid picture that could reveal the new size above, so it's
    // marked stale on every resize.
    if (paintedDirect)
    {
        backgroundImageDirty = true;
        directZoomCacheValid = false;
    }
    setPlaceholder(visible);
}

void WaveEditor::setViewBoundsToContent()
{
    // Fits the range to the data once and leaves autoboundsMode unchanged, whereas
    // setViewAutoBounds also stores its mode for later data changes.
    DralEditor::init_v_range(true, DralTypes::autobounds_minmax);
}

void WaveEditor::setViewAutoBounds(DralTypes::autobounds_mode mode)
{
    autoboundsMode = mode;
    DralEditor::init_v_range(true, mode);
}

juce::String WaveEditor::getConfigAsString()
{
    juce::String text = "interface wave, " + getBasicConfigAsString() + shapeConfigText();
    // Written only when the mean is switched off, so a text without this entry stands for a shown
    // mean.
    if (!drawMean)
        text << ", showmean 0";
    return text;
}

// ---------------------------------------------------------------- colours

void WaveEditor::backgroundColorChanged()
{
    rulerEdgeColour = backgroundColor.darker(0.2f);
    zeroLineColour = zeroLineFrom(backgroundColor);
    // The contrast colour depends on both colours, so the foreground handler computes it again as
    // well.
    contrastColor = juce::Colour::contrasting(backgroundColor, foregroundColor);
}

void WaveEditor::foregroundColorChanged()
{
    contrastColor = juce::Colour::contrasting(backgroundColor, foregroundColor);
    meanOutlineColour = foregroundColor.contrasting(0.3f);
    meanFillColour = foregroundColor.contrasting(0.2f);
}

// ---------------------------------------------------------------- coordinates

int WaveEditor::editorGetXFromIndex(double index)
{
    // Rounds to a whole pixel, while the inverse keeps fractions. Going to a pixel and back may
    // therefore return a slightly different index.
    return DralUtilities::roundPixel(indexAxis().position(index));
}

double WaveEditor::editorGetInvXIndex(double pixel)
{
    return indexAxis().indexAt(pixel);
}

// ---------------------------------------------------------------- zoom cache

void WaveEditor::initZoomCache(bool lockData)
{
    // A view without length has no pixels to sample for, so the existing cache stays untouched.
    const double L = viewLength();
    if (L <= 0.0)
        return;
    cache.resetPlan();
    // Only tries the lock: if another thread holds the cache, this rebuild is skipped rather than
    // making the caller wait.
    const juce::ScopedTryLock tryLock(cache.lock);
    if (!tryLock.isLocked())
        return;
    // Pass false when the caller already holds the data lock, as during rendering.
    if (lockData)
        lock();
    float* samples = nullptr;
    int count = 0, stride = 0;
    if (record != nullptr && record->get_ptr != nullptr)
        record->get_ptr(dataObject, dataHandle, dataOnset, &samples, &count, &stride);
    // Recorded only once the cache lock is held, so after a skipped rebuild a changed window still
    // shows up in zoomCacheOfAnotherWindow.
    cacheLength = L;
    cacheFarIndex = editorGetInvXIndex(L);
    cache.build(samples, count, stride, L, cacheFarIndex, drawMean);
    // Comes after the build, which reads the samples that get_ptr handed out.
    if (record != nullptr && record->release_ptr != nullptr)
        record->release_ptr(dataObject, dataHandle);
    if (lockData)
        unlock();
}

bool WaveEditor::zoomCacheOfAnotherWindow()
{
    const double L = viewLength();
    // Exact comparison works because both values are recomputed by the same formulas: an unchanged
    // window gives equal numbers, and a changed zoom or range shows in the far index.
    return L > 0.0 && (L != cacheLength || editorGetInvXIndex(L) != cacheFarIndex);
}

void WaveEditor::deleteZoomCache()
{
    // The plan is reset first, so that it doesn't go on describing levels whose storage is
    // released.
    cache.resetPlan();
    cache.store.release();
}

void WaveEditor::getMinMaxMeanInRange(void* object, double samplesPerPixel, float* samples,
                                      int sampleCount, int stride, int start, int count, int,
                                      double* min, double* max, double* mean)
{
    // The cache serves only blocks at least as coarse as its finest level, and only the editor's
    // own object, because it was built from that object's samples. Everything else is scanned
    // directly.
    if (samplesPerPixel >= cache.plan.finest && cache.plan.levelCount != 0 && object == dataObject)
    {
        if (cache.needsRebuild(samplesPerPixel, sampleCount, start))
            initZoomCache(false); // the renderer already holds the data lock
        getMinMaxMeanFromCache(samplesPerPixel, start, count, min, max, mean);
    }
    else
        get_min_max_mean_in_range(samples, sampleCount, stride, start, count, 0, min, max, mean);
}

void WaveEditor::getMinMaxMeanFromCache(double samplesPerPixel, int start, int count, double* min,
                                        double* max, double* mean)
{
    cache.lookup(samplesPerPixel, start, count, min, max, mean);
}

void WaveEditor::get_min_max_mean_in_range(float* samples, int sampleCount, int stride, int start,
                                           int count, int, double* min, double* max, double* mean)
{
    WaveZoom::scan(samples, sampleCount, stride, start, count, drawMean, min, max, mean);
}

// ---------------------------------------------------------------- renderers

WaveRender::Input WaveEditor::renderInput(void* object)
{
    // Without a get_ptr callback the renderer receives null samples and a count of 0. Width,
    // height and axes are read in the same call, so they describe one state of the view.
    WaveRender::Input in;
    float* samples = nullptr;
    int count = 0, stride = 0;
    if (record != nullptr && record->get_ptr != nullptr)
        record->get_ptr(object, dataHandle, dataOnset, &samples, &count, &stride);
    in.samples = samples;
    in.count = count;
    in.stride = stride;
    in.domain = indexAxis();
    in.values = valueAxis();
    in.width = getWidth();
    in.height = getHeight();
    in.thickness = lineThickness;
    in.foreground = foregroundColor;
    return in;
}

namespace
{
// Shared frame for all shapes. The input is taken by value so that the block source can be
// attached to this copy, and the samples are released only after drawing, since the renderer reads
// them until then.
template <typename Draw>
void renderWith(WaveEditor& editor, _dralGuiInterfaceWave* record, void* object, void* handle,
                WaveRender::Input in, Draw draw)
{
    WaveBlockSource blocks(editor, object, in);
    in.blocks = &blocks;
    draw(in);
    if (record != nullptr && record->release_ptr != nullptr)
        record->release_ptr(object, handle);
}
} // namespace

void WaveEditor::drawLinesView(juce::Graphics& g, void* object)
{
    WaveRender::LinesStyle style;
    style.drawMean = drawMean;
    style.meanFill = meanFillColour;
    style.meanOutline = meanOutlineColour;
    renderWith(*this, record, object, dataHandle, renderInput(object),
               [&](const WaveRender::Input& in) { WaveRender::drawLines(g, in, style); });
}

void WaveEditor::drawPointsView(juce::Graphics& g, void* object)
{
    renderWith(*this, record, object, dataHandle, renderInput(object),
               [&](const WaveRender::Input& in) { WaveRender::drawPoints(g, in); });
}

void WaveEditor::drawPeaksView(juce::Graphics& g, void* object)
{
    renderWith(*this, record, object, dataHandle, renderInput(object),
               [&](const WaveRender::Input& in) { WaveRender::drawPeaks(g, in); });
}

void WaveEditor::drawZeroPeaksView(juce::Graphics& g, void* object)
{
    renderWith(*this, record, object, dataHandle, renderInput(object),
               [&](const WaveRender::Input& in) { WaveRender::drawZeroPeaks(g, in); });
}

void WaveEditor::drawEnvelopeView(juce::Graphics& g, void* object)
{
    renderWith(*this, record, object, dataHandle, renderInput(object),
               [&](const WaveRender::Input& in) { WaveRender::drawEnvelope(g, in); });
}

void WaveEditor::paintEditorForeground(juce::Graphics& g, void* object)
{
    // The colour is set before a shape is chosen, and any shape without a case of its own is drawn
    // as lines.
    g.setColour(foregroundColor);
    switch (shape)
    {
    case shapePoints:
        drawPointsView(g, object);
        break;
    case shapePeaks:
        drawPeaksView(g, object);
        break;
    case shapeZeroPeaks:
        drawZeroPeaksView(g, object);
        break;
    case shapeEnvelope:
        drawEnvelopeView(g, object);
        break;
    default:
        drawLinesView(g, object);
        break;
    }
}
