/*
 * Edits a multichannel sample object, drawing its waves in separate lanes or laid over one
 * another. Samples, wave counts and value ranges come through a record of callbacks. A data change
 * passes through objectChanged, which rebuilds the zoom cache before refreshing the value range;
 * drawing then asks getMinMaxMeanInRange, which answers from the cache or by scanning samples. The
 * per-wave ranges in waveBounds are shared by the bounds setters, the data updates and the cache
 * build, and need a slot per wave before they are written. A single wave can be opened in an inner
 * editor, which then receives the change notices.
 */
#include "editors/wave/MultiwaveEditor.h"
#include "editors/wave/WaveAxes.h"

#include "editors/framework/widgets/EditorInnerBar.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace
{
constexpr double resetMin = WaveZoom::resetMin;
// Used by resized() both as the height of the bar and as the top of the inner editor, so the two
// stay adjacent.
constexpr int innerBarHeight = 15;

} // namespace

DralEditor* createMultiwaveEditor(void* dataObject, void* dataHandle,
                                  _dralGuiInterfaceMultiwave* record, DralContainer* container,
                                  DralEditorListener* listener)
{
    return new MultiwaveEditor(dataObject, dataHandle, record, container, listener);
}

// An unchanged size keeps the stored values, while a new size discards them all and refills the
// arrays. Callers that need old values must read them first, and callers that want a clean start
// use resetWaveBounds. A negative count is stored as 0.
void MultiwaveEditor::MinMaxMeanValue::setSize(int w)
{
    if (w == size)
        return;
    const auto n = static_cast<std::size_t>(std::max(0, w));
    min.assign(n, resetMin);
    max.assign(n, -resetMin);
    mean.assign(n, 0.0);
    size = std::max(0, w);
}

// ---------------------------------------------------------------- life cycle

MultiwaveEditor::MultiwaveEditor(void* object, void* handle, _dralGuiInterfaceMultiwave* r,
                                 DralContainer* editorContainer, DralEditorListener* editorListener)
    : SampledEditor(object, handle, r != nullptr ? r->name : nullptr, editorContainer,
                    editorListener),
      record(r)
{
    // The zero line colour is derived from the background, so it is computed here and again in
    // backgroundColorChanged.
    rulerZeroLineColour = zeroLineFrom(backgroundColor);
    namesFont = statusFont;
    const int W = waveCount();
    visibleIndexes.clearQuick();
    for (int w = 0; w < W; ++w)
        visibleIndexes.add(w);
    // The slots must exist before init_v_range runs, because the range scan skips waves that have
    // no slot.
    waveBounds.setSize(W);

    DralEditor::initOriginalLength(false);
    init_v_range(false, autoboundsMode);
    initColorMode();
    viewName = interfaceName;
    initZoomCache(false, true);

    // The record's own configuration is applied last, so it overrides the defaults set above. A
    // null or empty text leaves them in place.
    if (record != nullptr && record->get_default_config != nullptr)
    {
        const char* config = record->get_default_config(dataObject, dataHandle);
        if (config != nullptr && config[0] != 0)
            setConfigByString(DralUtilities::textFromUTF8(config));
    }
}

MultiwaveEditor::~MultiwaveEditor()
{
    deleteZoomCache();
    innerBar.reset();
    if (innerEditor != nullptr)
    {
        // The inner editor is detached from its parent and from the component tree before
        // deletion, so it does not call back into an editor that is being destroyed.
        innerEditor->setParentEditor(nullptr);
        removeChildComponent(innerEditor);
        deleteInnerEditor(innerEditor);
        innerEditor = nullptr;
    }
}

// ---------------------------------------------------------------- helpers

int MultiwaveEditor::extentAcross()
{
    return vertical() ? getWidth() : getHeight();
}

int MultiwaveEditor::waveCount()
{
    // A missing record or callback counts as zero waves. Later code relies on this: a wave count
    // of at least 1 proves that record is not null.
    if (record == nullptr || record->get_waves_num == nullptr)
        return 0;
    return record->get_waves_num(dataObject, dataHandle);
}

int MultiwaveEditor::frameCount(bool withLock)
{
    return WaveInteraction::recordFrameCount(record, dataObject, dataHandle, withLock);
}

// The domain axis through the container's visible window: pixel of index i is
// (i * step + offset - domainMin) * L / domainRange.
WaveAxes::IndexAxis MultiwaveEditor::indexAxis()
{
    WaveAxes::IndexAxis a;
    a.length = viewLength();
    a.step = step;
    a.offset = offset;
    if (container != nullptr)
    {
        // Without a container the axis keeps its default range and transposition.
        a.range = container->getDomainRange();
        a.transposition = -container->getDomainMin();
    }
    return a;
}

// With step 1, offset 0, domain minimum 100, domain range 200 and a view 400 pixels long, index
// 150 lands on pixel (150 - 100) * 400 / 200 = 100.
int MultiwaveEditor::pix(double index)
{
    return indexAxis().pixel(index);
}

int MultiwaveEditor::invX(double pixel)
{
    // A pixel far outside the view can map to an index beyond int, so the conversion saturates
    // instead of overflowing.
    return DralUtilities::saturateToInt(editorGetInvXIndex(pixel));
}

double MultiwaveEditor::editorGetInvXIndex(double pixel)
{
    return indexAxis().indexAt(pixel);
}

bool MultiwaveEditor::superposedLike()
{
    return isSuperposedView();
}

void MultiwaveEditor::reportChange(int wave, int start, int end)
{
    if (auto* l = reportListener())
    {
        // The message has the form "set wave start end"; the atom count passed below must match
        // the array.
        EditorAtom atoms[4] = {EditorAtom::fromText("set"), EditorAtom::fromInteger(wave),
                               EditorAtom::fromInteger(start), EditorAtom::fromInteger(end)};
        l->outputChangedValues(viewIndex(), 4, atoms);
    }
}

// ---------------------------------------------------------------- shown waves and lanes

juce::Array<int> MultiwaveEditor::shownWaves()
{
    // The stored list is used when some waves are hidden; otherwise the list is built from the
    // present wave count, so it follows an object whose number of waves changes.
    if (!allVisible)
        return visibleIndexes;
    juce::Array<int> all;
    const int W = waveCount();
    for (int w = 0; w < W; ++w)
        all.add(w);
    return all;
}

// Lanes follow the order of the shown waves, not the wave numbers: with waves 2 and 5 shown, wave
// 5 has position 1. An empty selection gives no lanes, which also keeps the division by N away
// from zero.
std::vector<MultiwaveEditor::Lane> MultiwaveEditor::drawnLanes()
{
    std::vector<Lane> lanes;
    const juce::Array<int> shown = shownWaves();
    const int N = shown.size();
    const int A = extentAcross();
    if (N == 0)
        return lanes;
    if (layout == layoutSuperposed)
    {
        // Superposed waves each get the full extent, so their lanes overlap completely.
        for (int k = 0; k < N; ++k)
            lanes.push_back({shown[k], k, 0, A});
        return lanes;
    }
    // The lane size stays fractional until each start is computed, so rounding does not add up
    // from lane to lane.
    const float s = static_cast<float>(A) / static_cast<float>(N);
    for (int k = 0; k < N; ++k)
    {
        // Vertical lanes run from right to left. With 100 pixels and 3 waves the starts are 66, 33
        // and 0, while horizontal lanes start at 0, 33 and 66; each lane is 33 pixels wide.
        const int at = vertical() ? static_cast<int>(static_cast<float>(A) -
                                                     static_cast<float>(k + 1) * s)
                                  : static_cast<int>(static_cast<float>(k) * s);
        lanes.push_back({shown[k], k, at, static_cast<int>(s)});
    }
    return lanes;
}

// The lane under a position across the domain axis, in whole pixels (the hit test and the
// command drawing): no wave when the lanes have no pixel each or the point lies past them.
MultiwaveEditor::Lane MultiwaveEditor::hitLane(int position)
{
    const juce::Array<int> shown = shownWaves();
    const int N = shown.size();
    if (N == 0)
        return {};
    // With more waves than pixels the size is 0, and returning here avoids dividing by it below.
    const int size = extentAcross() / N;
    if (size <= 0)
        return {};
    // For 100 pixels and 3 waves the size is 33. Position 70 gives lane 2, or lane 0 when
    // vertical, and position 99 is past the last whole lane.
    const int k = vertical() ? N - 1 - position / size : position / size;
    // A slightly negative position divides to 0 and would pass for a lane, so the position itself
    // is tested as well as k.
    if (position < 0 || k < 0 || k >= N)
        return {};
    return {shown[k], k, vertical() ? (N - 1 - k) * size : k * size, size};
}

int MultiwaveEditor::getWaveIndexAtPoint(int x, int y)
{
    const juce::Array<int> shown = shownWaves();
    if (shown.isEmpty())
        return -1;
    // Separate lanes can be told apart by position alone; the sample comparison below is for
    // overlapping waves.
    if (layout != layoutSuperposed)
        return hitLane(vertical() ? x : y).wave;

    const int i = invX(along(x, y));
    const int across = vertical() ? x : y;
    // The first shown wave whose curve passes the point wins, so where curves cross, the earlier
    // one in the shown order is returned.
    for (int w : shown)
    {
        float* samples = nullptr;
        int count = 0, stride = 0;
        if (record == nullptr || record->get_ptr == nullptr)
            return -1;
        record->get_ptr(dataObject, dataHandle, w, &samples, &count, &stride);
        bool hit = false;
        if (samples != nullptr && i >= 0 && i < count)
        {
            // The product is computed in ptrdiff_t, since index times stride can exceed int in a
            // long interleaved buffer.
            const double v = samples[static_cast<std::ptrdiff_t>(i) * stride];
            const int p = vertical() ? editorGetX(v) : editorGetY(v);
            // The curve counts as hit within 4 pixels either side. The difference is taken in long
            // long so that a far-off pixel value cannot overflow it.
            hit = std::abs(static_cast<long long>(p) - across) <= 4;
        }
        // Release runs before the hit is returned, so every get_ptr call in this loop is matched
        // whether or not it delivered samples.
        if (record->release_ptr != nullptr)
            record->release_ptr(dataObject, dataHandle);
        if (hit)
            return w;
    }
    return -1;
}

// ---------------------------------------------------------------- per-wave bounds

void MultiwaveEditor::boundsOf(int wave, double* min, double* max) const
{
    // An unknown wave yields 0 and 0, so both outputs are set on every path.
    if (wave < 0 || wave >= waveBounds.size)
    {
        *min = *max = 0.0;
        return;
    }
    *min = waveBounds.min[static_cast<std::size_t>(wave)];
    *max = waveBounds.max[static_cast<std::size_t>(wave)];
}

void MultiwaveEditor::resetWaveBounds(int count)
{
    // The object is replaced first because setSize returns early on an equal count and would
    // otherwise keep the old ranges.
    waveBounds = MinMaxMeanValue();
    waveBounds.setSize(count);
}

void MultiwaveEditor::setEveryWaveBounds(double min, double max)
{
    // The wave count and the number of slots may differ after a data change; the smaller one keeps
    // the writes inside the arrays.
    const int n = std::min(waveCount(), waveBounds.size);
    for (int w = 0; w < n; ++w)
    {
        waveBounds.min[static_cast<std::size_t>(w)] = min;
        waveBounds.max[static_cast<std::size_t>(w)] = max;
    }
}

// The range without a lone outlier at either end: an extreme farther from the next value
// than the spread of the inner values is dropped.
void MultiwaveEditor::remmBounds(int wave, int first, int bound, double* bottom, double* top)
{
    double m2 = 0.0, M2 = 0.0, m = 0.0, M = 0.0;
    if (record != nullptr && record->get_two_min_max_values != nullptr)
        record->get_two_min_max_values(dataObject, dataHandle, wave, first, bound, &m2, &M2, &m,
                                       &M);
    // For samples 0, 1, 2 and 50 the inner values are 1 and 2, a spread of 1. The top 50 is 48
    // away from 2 and is replaced by 2; the bottom 0 is just 1 away from 1, which is not more than
    // the spread, so it stays.
    const double inner = std::abs(M2 - m2);
    *top = std::abs(M - M2) > inner ? M2 : M;
    *bottom = std::abs(m - m2) > inner ? m2 : m;
}

// Scans the object's full length for its overall range and, along the way, fills the range of each
// wave. The scan method follows the member autoboundsMode, so that must be set before this is
// called.
void MultiwaveEditor::init_v_range(bool withLock, void* object, double* low, double* high)
{
    void* const saved = dataObject;
    // The helpers used below read dataObject, so the requested object takes its place for the
    // scan. Keep a single exit, because the saved pointer must be put back after the unlock.
    dataObject = object;
    if (withLock)
        lock();
    const int n = sampleCount(false);
    const int W = waveCount();
    // An empty object gets -1 to 1, marked flat so that update_v_range replaces this range instead
    // of widening it. Past this test the record is known not to be null.
    if (n < 1 || W < 1)
    {
        *low = -1.0;
        *high = 1.0;
        flatData = true;
    }
    else
    {
        double overallLow = DBL_MAX, overallHigh = -DBL_MAX;
        for (int w = 0; w < W; ++w)
        {
            double bottom = 0.0, top = 0.0;
            if (autoboundsMode == DralTypes::autobounds_reminmax)
                remmBounds(w, 0, n, &bottom, &top);
            else if (record->get_min_max_values != nullptr)
                record->get_min_max_values(dataObject, dataHandle, w, 0, n, &bottom, &top);
            if (autoboundsMode == DralTypes::autobounds_mainminmax)
            {
                // Wave 0 starts the shared range; the others widen it by finite values only.
                if (w == 0)
                {
                    overallLow = DralUtilities::finiteAsFloat(bottom) ? bottom : -1.0;
                    overallHigh = DralUtilities::finiteAsFloat(top) ? top : 1.0;
                }
                else
                {
                    if (DralUtilities::finiteAsFloat(bottom) && bottom < overallLow)
                        overallLow = bottom;
                    if (DralUtilities::finiteAsFloat(top) && top > overallHigh)
                        overallHigh = top;
                }
                // In this mode the waves share one range, which is known only after the loop, so
                // nothing is stored per wave here.
                continue;
            }
            // An unusable extreme is replaced before it is stored, since an infinite or NaN bound
            // would spoil the union and the pixel mapping.
            if (!DralUtilities::finiteAsFloat(bottom))
                bottom = -1.0;
            if (!DralUtilities::finiteAsFloat(top))
                top = 1.0;
            if (w < waveBounds.size)
            {
                waveBounds.min[static_cast<std::size_t>(w)] = bottom;
                waveBounds.max[static_cast<std::size_t>(w)] = top;
            }
            overallLow = std::min(overallLow, bottom);
            overallHigh = std::max(overallHigh, top);
        }
        if (autoboundsMode == DralTypes::autobounds_mainminmax)
            setEveryWaveBounds(overallLow, overallHigh);
        // A constant signal has no height to scale by, so it gets one unit on either side: all
        // samples at 3 give 2 to 4.
        if (overallLow == overallHigh)
        {
            overallLow -= 1.0;
            overallHigh += 1.0;
            flatData = true;
        }
        else
            flatData = false;
        *low = overallLow;
        *high = overallHigh;
    }
    if (withLock)
        unlock();
    dataObject = saved;
}

void MultiwaveEditor::init_v_range(bool withLock, DralTypes::autobounds_mode mode)
{
    DralEditor::init_v_range(withLock, mode);
    // With automatic bounds off, the lanes follow the view's range and not the values found by a
    // scan.
    if (mode == DralTypes::autobounds_off)
        setEveryWaveBounds(viewMin, viewMax);
}

// Widens the ranges from the changed frames alone, which avoids rescanning the whole object.
// Ranges never shrink here, apart from the view range that replaces a flat one; shrinking takes a
// full init_v_range.
void MultiwaveEditor::update_v_range(bool withLock, int start, int end)
{
    if (withLock)
        lock();
    const int W = waveCount();
    // New waves need slots before the loop below indexes them; this drops the ranges of the
    // existing waves too.
    if (waveBounds.size < W)
        resetWaveBounds(W);
    const int n = sampleCount(false);
    const bool widens = autoboundsMode == DralTypes::autobounds_minmax ||
                        autoboundsMode == DralTypes::autobounds_reminmax;
    if (!widens || n < 1 || W < 1)
    {
        if (withLock)
            unlock();
        return;
    }
    double unionLow = DBL_MAX, unionHigh = -DBL_MAX;
    for (int w = 0; w < W; ++w)
    {
        double bottom = 0.0, top = 0.0;
        if (autoboundsMode == DralTypes::autobounds_minmax)
        {
            if (record->get_min_max_values != nullptr)
                record->get_min_max_values(dataObject, dataHandle, w, start, end, &bottom, &top);
        }
        else
            remmBounds(w, start, end, &bottom, &top);
        auto& lo = waveBounds.min[static_cast<std::size_t>(w)];
        auto& hi = waveBounds.max[static_cast<std::size_t>(w)];
        // Non-finite results are ignored here, not replaced, because the wave already has a range
        // to keep.
        if (DralUtilities::finiteAsFloat(bottom) && bottom < lo)
            lo = bottom;
        if (DralUtilities::finiteAsFloat(top) && top > hi)
            hi = top;
        unionLow = std::min(unionLow, lo);
        unionHigh = std::max(unionHigh, hi);
    }
    // The data lock is released before the listeners are called, so their work does not run under
    // it.
    if (withLock)
        unlock();
    // A flat view was only padded, so it takes the union as it is: a signal at 3 shown as 2 to 4
    // becomes 3 to 3.5 when a 3.5 arrives.
    if (flatData)
    {
        viewMin = unionLow;
        viewMax = unionHigh;
        viewRange = std::abs(viewMax - viewMin);
        flatData = false;
        return;
    }
    // Listeners hear of a change only when the view really grows; new samples inside the present
    // range end here.
    if (!(unionLow < viewMin) && !(unionHigh > viewMax))
        return;
    viewMin = std::min(viewMin, unionLow);
    viewMax = std::max(viewMax, unionHigh);
    viewRange = std::abs(viewMax - viewMin);
    dataMin = viewMin;
    dataMax = viewMax;
    for (auto* l : autoBoundsListeners)
        l->autoboundsChanged(this, static_cast<float>(viewMin), static_cast<float>(viewMax));
}

void MultiwaveEditor::setViewMin(double value)
{
    DralEditor::setViewMin(value);
    // The lanes are given viewMin and viewMax as they stand after the base call, so they match the
    // range the view actually holds.
    if (autoboundsMode == DralTypes::autobounds_off)
        setEveryWaveBounds(viewMin, viewMax);
}

void MultiwaveEditor::setViewMax(double value)
{
    DralEditor::setViewMax(value);
    if (autoboundsMode == DralTypes::autobounds_off)
        setEveryWaveBounds(viewMin, viewMax);
}

void MultiwaveEditor::setViewBounds(double min, double max)
{
    DralEditor::setViewBounds(min, max);
    if (autoboundsMode == DralTypes::autobounds_off)
        setEveryWaveBounds(viewMin, viewMax);
}

// Sets the ranges wave by wave and leaves viewMin and viewMax alone. Waves beyond the shortest of
// the three counts keep their ranges, and a negative count changes nothing.
void MultiwaveEditor::setViewBounds(float* mins, float* maxs, int count)
{
    if (mins == nullptr || maxs == nullptr)
        return;
    const int n = std::min({count, waveCount(), waveBounds.size});
    for (int w = 0; w < n; ++w)
    {
        waveBounds.min[static_cast<std::size_t>(w)] = mins[w];
        waveBounds.max[static_cast<std::size_t>(w)] = maxs[w];
    }
}

void MultiwaveEditor::setViewBoundsToContent()
{
    // When automatic bounds are off, a plain minimum and maximum fit is requested for this one
    // call; autoboundsMode is not assigned here.
    DralEditor::init_v_range(true, autoboundsMode == DralTypes::autobounds_off
                                       ? DralTypes::autobounds_minmax
                                       : autoboundsMode);
}

void MultiwaveEditor::setViewAutoBounds(DralTypes::autobounds_mode mode)
{
    if (mode == autoboundsMode)
        return;
    // The mode is stored before the range is computed, because the scan reads the member and not
    // the argument.
    autoboundsMode = mode;
    init_v_range(true, mode);
}

// ---------------------------------------------------------------- shape and domain length

void MultiwaveEditor::initOriginalLength(bool withLock, void* object, double* end, double* start)
{
    // n - 1 is not clamped: an empty track ends before its offset, then at 1.
    frameDomain(WaveInteraction::recordFrameCount(record, object, dataHandle, withLock), false, end,
                start);
}

// ---------------------------------------------------------------- colours

void MultiwaveEditor::backgroundColorChanged()
{
    contrastColor = juce::Colour::contrasting(backgroundColor, foregroundColor);
    rulerZeroLineColour = zeroLineFrom(backgroundColor);
}

void MultiwaveEditor::foregroundColorChanged()
{
    contrastColor = juce::Colour::contrasting(backgroundColor, foregroundColor);
}

void MultiwaveEditor::initColorMode()
{
    setColorMode(juce::StringArray("fgcolor"));
}

void MultiwaveEditor::setColorMode(juce::StringArray words)
{
    if (!words.isEmpty())
        DralLanes::colorModeOf(words[0], &colorMode);
}

juce::StringArray MultiwaveEditor::getColorMode()
{
    return juce::StringArray(DralLanes::colorModeWord(colorMode));
}

// Picks the base colour by colour mode, then dims it in the superposed layout. The wave count
// comes from the given object, which need not be the one being edited.
juce::Colour MultiwaveEditor::getWaveColor(void* object, int wave)
{
    // Weights and opacities may leave 0 ... 1: alphas are clamped.
    auto withAlpha = [](juce::Colour c, double a)
    { return c.withAlpha(static_cast<float>(juce::jlimit(0.0, 1.0, std::isfinite(a) ? a : 0.0))); };
    int objectWaves = 0;
    if (record != nullptr && record->get_waves_num != nullptr)
        objectWaves = record->get_waves_num(object, dataHandle);
    const int N = allVisible ? objectWaves : visibleIndexes.size();
    const double share = N > 0 ? 1.0 / N : 0.0;
    juce::Colour c = foregroundColor;
    switch (colorMode)
    {
    case modeRainbow:
        // Hues step down evenly: with 4 waves, all visible, they are 1, 0.75, 0.5 and 0.25.
        c = juce::Colour(static_cast<float>(1.0 - wave * share), 1.0f, 1.0f, 0.9f);
        break;
    case modePattern:
        if (!colorPattern.isEmpty())
            c = colorPattern[wave % colorPattern.size()];
        break;
    case modeForeshades:
        if (!weights.isEmpty())
        {
            // A wave without a weight counts as 0, and the floor of 0.03 then keeps it faintly
            // visible.
            const double weight = wave >= 0 && wave < weights.size() ? weights[wave] : 0.0;
            c = withAlpha(foregroundColor,
                          std::max(0.03, static_cast<double>(foregroundColor.getFloatAlpha()) * weight));
        }
        else
        {
            // The fade follows the position among the visible waves. With 10 waves, position 0
            // keeps the full alpha and position 9 keeps 1 - 9 * 0.09 = 0.19 of it.
            const int p = allVisible ? wave : visibleIndexes.indexOf(wave);
            const float fade = static_cast<float>(objectWaves > 0 ? -0.9 / objectWaves : 0.0);
            c = withAlpha(foregroundColor, foregroundColor.getFloatAlpha() *
                                               (1.0f + static_cast<float>(p) * fade));
        }
        break;
    case modeGradient:
        // With 4 waves, all visible, the mix is 0, 0.25, 0.5 and 0.75, so the last wave stops
        // short of gradientEnd.
        c = gradientStart.interpolatedWith(
            gradientEnd, static_cast<float>(wave) * static_cast<float>(share));
        break;
    default:
        break;
    }
    // The foremost wave keeps its alpha so that it stands out; another wave at alpha 0.8 with
    // viewOpacity 0.5 is drawn at 0.4.
    if (layout == layoutSuperposed && wave != viewForemost)
        c = withAlpha(c, c.getFloatAlpha() * viewOpacity);
    return c;
}

// ---------------------------------------------------------------- layout and visibility

void MultiwaveEditor::setViewLayout(juce::String word)
{
    bool superposed = false;
    // An unrecognised word leaves the layout as it was, though the ruler background is still
    // redrawn.
    if (DralLanes::layoutOf(word, &superposed))
        layout = superposed ? layoutSuperposed : layoutJuxtaposed;
    createAndDrawRangeRulerBackground();
}

juce::String MultiwaveEditor::getViewLayout()
{
    return DralLanes::layoutWord(layout == layoutSuperposed);
}

void MultiwaveEditor::setViewForemost(int wave)
{
    // An index outside the object is ignored and the earlier foremost wave stays.
    if (wave < 0 || wave >= waveCount())
        return;
    viewForemost = wave;
    refreshWalk();
}

void MultiwaveEditor::setVisibleIndexes(bool all, juce::Array<int> list)
{
    allVisible = all;
    DralUtilities::chooseVisibleIndexes(visibleIndexes, all, list, waveCount());
}

juce::String MultiwaveEditor::getVisibleIndexesAsString()
{
    return DralUtilities::indexesToString(visibleIndexes);
}

void MultiwaveEditor::setFontStyle(juce::Font::FontStyleFlags style)
{
    if (style == fontStyle)
        return;
    fontStyle = style;
    namesFont.setStyleFlags(style);
    refreshWalk();
}

juce::String MultiwaveEditor::getConfigAsString()
{
    juce::String text = "interface multiwave, " + getBasicConfigAsString() + shapeConfigText();
    text << DralLanes::configText({layout == layoutSuperposed, viewOpacity, viewForemost, colorMode,
                                   drawNames, allVisible, visibleIndexes});
    // Mean drawing is written only when it is off, so a text without this entry stands for the
    // mean being drawn.
    if (!drawMean)
        text << ", showmean 0";
    return text + DralLanes::fontConfigText(fontSize, static_cast<int>(fontStyle));
}

// ---------------------------------------------------------------- data changes

void MultiwaveEditor::objectChanged(DralTypes::change_type change)
{
    backgroundImageDirty = true;
    // While an inner editor is open it covers the waves, so the notice goes to it and this
    // editor's cache and ranges are left alone.
    if (innerEditor != nullptr)
    {
        innerEditor->objectChanged(change);
        return;
    }
    if (change != DralTypes::change_appended)
        DralEditor::initOriginalLength(true);
    // The cache build may widen waveBounds, so the full range scan comes after it and has the last
    // word.
    initZoomCache(true, true);
    init_v_range(true, autoboundsMode);
    // If the cache build was skipped, there may be no slots and init_v_range had nowhere to store
    // the fixed range. The slots are created and then filled from the view.
    if (autoboundsMode == DralTypes::autobounds_off && waveBounds.size == 0)
    {
        resetWaveBounds(waveCount());
        setEveryWaveBounds(viewMin, viewMax);
    }
    if (autoboundsMode != DralTypes::autobounds_off)
        createAndDrawRangeRulerBackground();
    repaint();
}

void MultiwaveEditor::objectChanged(DralTypes::change_type change, int start, int end)
{
    backgroundImageDirty = true;
    if (innerEditor != nullptr)
    {
        innerEditor->objectChanged(change);
        return;
    }
    if (end >= 2)
    {
        DralEditor::initOriginalLength(true);
        // The build leaves the wave ranges alone, because update_v_range below widens them from
        // the changed frames.
        initZoomCache(true, false);
    }
    if (autoboundsMode != DralTypes::autobounds_off)
    {
        update_v_range(true, start, end);
        createAndDrawRangeRulerBackground();
    }
    repaint();
}

void MultiwaveEditor::replaceObject(void* object, _dral_guiInterface* r)
{
    dataObject = object;
    // The cast is unchecked, so r must really be a multiwave record. Object and record are both
    // replaced before any call that reads them.
    record = static_cast<_dralGuiInterfaceMultiwave*>(r);
    DralEditor::initOriginalLength(true);
    // The new object may have another number of waves, and its ranges must not be mixed with those
    // of the old one.
    resetWaveBounds(waveCount());
    objectChanged(DralTypes::change_other);
    // A selection longer than the new wave count cannot fit the object, so all waves are shown
    // instead.
    if (!allVisible && visibleIndexes.size() > waveCount())
        setVisibleIndexes(true, {});
}

// ---------------------------------------------------------------- inner editor

void MultiwaveEditor::doubleClick(int x, int y, bool command, bool)
{
    // Only separate lanes identify a wave by position, so a command double click on superposed
    // waves clears the cursor and selection like a plain one; -1 stands for none.
    if (!command || layout != layoutJuxtaposed)
    {
        pasteCursor = -1;
        selectionStart = selectionEnd = -1;
        refreshChain();
        return;
    }
    const int w = hitLane(vertical() ? x : y).wave;
    if (w < 0)
        return;
    openEditorForWave(w);
    refreshWalk();
}

void MultiwaveEditor::openEditorForWave(int wave)
{
    if (record == nullptr || record->get_wave == nullptr || container == nullptr)
        return;
    void* object = nullptr;
    _dral_guiInterface* waveRecord = nullptr;
    char caption[256];
    std::memset(caption, 0, sizeof caption);
    char* captionPointer = caption;
    // The data lock covers just the query; the editor is created after it is released.
    lock();
    record->get_wave(dataObject, dataHandle, wave, &object, &waveRecord, &captionPointer);
    unlock();
    caption[sizeof caption - 1] = 0; // a record that fills the buffer leaves no terminator
    if (object == nullptr || waveRecord == nullptr)
        return;
    // The new editor is created before the old one is removed, so if creation fails the earlier
    // inner editor stays open.
    DralEditor* inner = container->createEditor(object, dataHandle, waveRecord);
    if (inner == nullptr)
        return;
    if (innerEditor != nullptr)
    {
        // Only one inner editor at a time: the earlier one goes.
        innerEditor->setParentEditor(nullptr);
        removeChildComponent(innerEditor);
        deleteInnerEditor(innerEditor);
    }
    showInnerEditor(inner, DralUtilities::textFromUTF8(caption), wave,
                    createEditorInnerBar(this, inner));
}

void MultiwaveEditor::resized()
{
    // Returns when both sides are empty; a view with one empty side still goes through the layout.
    if (getWidth() < 1 && getHeight() < 1)
        return;
    if (innerBar != nullptr)
        innerBar->setBounds(0, 0, getWidth(), innerBarHeight);
    // For a view 200 pixels high the inner editor starts at 15 and is 185 high.
    if (innerEditor != nullptr)
        innerEditor->setBounds(0, innerBarHeight, getWidth(), getHeight() - innerBarHeight);
    if (backgroundImage.isValid() &&
        (backgroundImage.getWidth() != getWidth() || backgroundImage.getHeight() != getHeight()))
    {
        opacityImageDirty = true;
        backgroundImageDirty = true;
        // The cache depends on the view length in pixels, so a new size needs a new build; the
        // samples are the same, so the wave ranges are not touched.
        initZoomCache(true, false);
    }
    setPlaceholder(visible);
}

void MultiwaveEditor::closeInnerEditor()
{
    if (innerBar != nullptr)
    {
        removeChildComponent(innerBar.get());
        innerBar.reset();
    }
    if (innerEditor != nullptr)
    {
        DralEditor* inner = innerEditor;
        // The member is cleared before the teardown calls, so code they trigger finds no inner
        // editor instead of one about to be deleted.
        innerEditor = nullptr;
        inner->setParentEditor(nullptr);
        removeChildComponent(inner);
        deleteInnerEditor(inner);
    }
    if (container != nullptr)
        container->updateContainer(true, false);
    resized();
    refreshWalk();
}

void MultiwaveEditor::replaceInnerEditor(juce::Component* oldEditor, juce::Component* newEditor)
{
    // A request that names anything but the current inner editor is ignored.
    if (innerEditor == nullptr || oldEditor != innerEditor)
        return;
    auto* replacement = dynamic_cast<DralEditor*>(newEditor);
    // The name is read before the swap so that it can be carried over to the replacement.
    const juce::String name = innerEditor->getViewName();
    removeChildComponent(innerEditor);
    // Becomes null when the new component is not a DralEditor, which leaves no inner editor. The
    // old one is detached but not deleted here.
    innerEditor = replacement;
    if (replacement != nullptr)
    {
        replacement->setViewName(name);
        replacement->setOpacity(1.0f);
        replacement->setParentEditor(this);
        addAndMakeVisible(replacement);
    }
    if (container != nullptr)
        container->updateContainer(true, true);
    // The replacement has no bounds yet; this places it below the bar.
    resized();
}

// ---------------------------------------------------------------- zoom cache

// Hands the build each wave's samples through the record, and widens the per-wave bounds
// with what the build found when asked to.
class MultiwaveFeed : public WaveZoom::WaveFeed
{
public:
    MultiwaveFeed(MultiwaveEditor& e, int W, bool bounds) : editor(e), waves(W), widen(bounds) {}
    void acquire(int wave, const float** samples, int* count, int* stride) override
    {
        // Null samples with count and stride 0 are what the build receives when the record has no
        // get_ptr.
        float* data = nullptr;
        *count = *stride = 0;
        auto* r = editor.record;
        if (r != nullptr && r->get_ptr != nullptr)
            r->get_ptr(editor.dataObject, editor.dataHandle, wave, &data, count, stride);
        *samples = data;
    }
    void release() override
    {
        auto* r = editor.record;
        if (r != nullptr && r->release_ptr != nullptr)
            r->release_ptr(editor.dataObject, editor.dataHandle);
    }
    void waveBuilt(int wave, double min, double max) override
    {
        if (!widen)
            return;
        auto& b = editor.waveBounds;
        // The old range must be read before setSize, which wipes the arrays when the wave count
        // has changed. A wave without a slot starts from 0 to 0, so samples between 2 and 5 give
        // it 0 to 5.
        double oldMin = 0.0, oldMax = 0.0;
        if (wave < b.size)
        {
            oldMin = b.min[static_cast<std::size_t>(wave)];
            oldMax = b.max[static_cast<std::size_t>(wave)];
        }
        b.setSize(waves);
        // Waves beyond the cache's limit, or beyond the object's count, are not widened here.
        if (wave >= std::min(waves, WaveZoom::maxCachedWaves))
            return;
        b.min[static_cast<std::size_t>(wave)] = std::min(oldMin, min);
        b.max[static_cast<std::size_t>(wave)] = std::max(oldMax, max);
        b.mean[static_cast<std::size_t>(wave)] = 0.0;
    }

private:
    MultiwaveEditor& editor;
    int waves;
    bool widen;
};

// Rebuilds the cache for the present view length and visible domain. Pass lockData as false when
// the caller already holds the data lock.
void MultiwaveEditor::initZoomCache(bool lockData, bool updateWaveBounds)
{
    const double L = viewLength();
    if (L <= 0.0)
        return;
    cache.resetPlan();
    // This attempt does not wait. Here the data lock is taken after the cache lock, while the
    // renderer arrives already holding the data lock; waiting for the cache lock in that order
    // could deadlock. If the lock is busy, the build is skipped.
    const juce::ScopedTryLock tryLock(cache.lock);
    if (!tryLock.isLocked())
        return;
    if (lockData)
        lock();
    const int W = waveCount();
    const int n = sampleCount(false);
    MultiwaveFeed feed(*this, W, updateWaveBounds);
    // The inverse of L is the sample index at the far edge of the view, so the build knows where
    // the visible part ends.
    cache.build(feed, W, n, L, editorGetInvXIndex(L), drawMean);
    if (lockData)
        unlock();
}

void MultiwaveEditor::deleteZoomCache()
{
    cache.resetPlan();
    cache.store.release();
}

void MultiwaveEditor::getMinMaxMeanInRange(void* object, int wave, double samplesPerPixel,
                                           float* samples, int count, int stride, int start,
                                           int n, int, double* min, double* max, double* mean)
{
    // The cache describes dataObject alone, so another object is scanned directly. The same goes
    // for zooms finer than the finest cached level and for a cache without levels, where the
    // samples themselves give the answer.
    if (samplesPerPixel >= cache.plan.finest && cache.plan.levelCount != 0 && object == dataObject)
    {
        if (cache.needsRebuild(samplesPerPixel, count, start))
            initZoomCache(false, true); // the renderer already holds the data lock
        getMinMaxMeanFromCache(wave, samplesPerPixel, start, n, min, max, mean);
    }
    else
        get_min_max_mean_in_range(samples, count, stride, static_cast<float>(start),
                                  static_cast<float>(n), 0, min, max, mean);
}

void MultiwaveEditor::getMinMaxMeanFromCache(int wave, double samplesPerPixel, int start,
                                             int count, double* min, double* max, double* mean)
{
    cache.lookup(wave, samplesPerPixel, start, count, min, max, mean);
}

void MultiwaveEditor::get_min_max_mean_in_range(float* samples, int count, int stride,
                                                float start, float n, int, double* min,
                                                double* max, double* mean)
{
    // Start and length may be fractional, because a pixel rarely covers a whole number of samples:
    // at 2.5 samples per pixel, the second pixel starts at 2.5.
    WaveZoom::scanFractional(samples, count, stride, start, n, drawMean, min, max, mean);
}
