/*
 * Draws the waves lane by lane and composes the finished pictures with the selection and overlays.
 * The shape picks a renderer, laneLoop places the lanes, and drawLane fetches the samples,
 * describes the lane in a WaveRender::Input and calls the renderer. While drawing, a renderer can
 * ask for block statistics, which lead back to the editor's cache through MultiwaveBlockSource.
 * The sample pointer is good only between get_ptr and release_ptr, so all wave drawing happens
 * between those calls. The value labels of drawInfoBackground repeat the lane geometry of laneLoop
 * and have to change with it.
 */
#include "editors/wave/MultiwaveEditor.h"
#include "editors/wave/WaveAxes.h"
#include "editors/framework/core/DirectCanvas.h"
#include "editors/framework/core/LargePicture.h"

#include <cmath>

namespace
{
// Bright colours are darkened and the others brightened, so the result differs visibly from both a
// white and a black background.
juce::Colour shifted(juce::Colour c, float amount)
{
    return c.getBrightness() > 0.6f ? c.darker(amount) : c.brighter(amount);
}
// Lines in a lane: thick lines up to 10 samples per pixel (50 in a vertical container), the
// mean band above 50, in the lane's own mean colours, and no stub after the last segment.
void drawLaneLines(juce::Graphics& g, const WaveRender::Input& in, juce::Colour c, bool drawMean)
{
    WaveRender::LinesStyle style;
    style.thickAbove = in.vertical() ? 50.0 : 10.0;
    style.bandAbove = 50.0;
    style.drawMean = drawMean;
    // Both mean colours are derived from the wave's own colour, so the band can be told from the
    // line and still belongs to its lane.
    style.meanFill = c.contrasting(0.2f);
    style.meanOutline = c.contrasting(0.3f);
    style.trailingPiece = false;
    WaveRender::drawLines(g, in, style);
}
} // namespace

// Answers one lane renderer's block queries through the editor's cache entry.
class MultiwaveBlockSource : public WaveRender::BlockSource
{
public:
    MultiwaveBlockSource(MultiwaveEditor& e, void* o, int w, const WaveRender::Input& i)
        : editor(e), object(o), wave(w), input(i)
    {
    }
    // The object, wave and sample layout are fixed when the source is made, so a renderer needs to
    // name only the block it wants.
    void blockStats(double samplesPerPixel, int start, int count, double* min, double* max,
                    double* mean) override
    {
        // The cast serves a parameter type without const; the pointer is the one the record lent
        // for this lane.
        editor.getMinMaxMeanInRange(object, wave, samplesPerPixel,
                                    const_cast<float*>(input.samples), input.count, input.stride,
                                    start, count, 0, min, max, mean);
    }

private:
    MultiwaveEditor& editor;
    void* object;
    int wave;
    // Held by reference, so the input has to outlive this source. In drawLane both are locals and
    // the input is declared first.
    const WaveRender::Input& input;
};

// ---------------------------------------------------------------- painting

void MultiwaveEditor::paint(juce::Graphics& g)
{
    // A missing picture is always made, but a dirty one waits until the mouse selection has ended.
    if (!backgroundImage.isValid() || (backgroundImageDirty && !selecting))
    {
        const int n = sampleCount(true);
        // A dirty picture alone, with an unchanged sample count, does not cost a new cache. The
        // cache has to be ready before the offscreens are updated, since the lane renderers query
        // it.
        if (!backgroundImage.isValid() || n != cache.cachedSampleCount)
            initZoomCache(true, true);
        updateBackgroundOffscreens();
    }
    if (!opacityImage.isValid() || opacityImageDirty)
    {
        updateOpacityOffscreen();
        opacityImageDirty = false;
    }
    // Among superposed views without progressive opacity, only the foremost one paints its opacity
    // picture; otherwise each view would cover those below it.
    const bool hidden = superposedLike() && container != nullptr &&
                        !container->getOpacityProgressive() && !foremost;
    if (opacityImage.isValid() && innerEditor == nullptr && !hidden)
        DirectCanvas::drawImageAt(g, opacityImage, 0, 0);
    if (backgroundImage.isValid())
        DirectCanvas::drawImageAt(g, backgroundImage, 0, 0);

    // Drawn straight to the screen on each paint, after the pictures, so moving the selection or
    // the mouse needs no new wave drawing.
    paintMultiwaveSelection(g);
    paintOverlays(g, statusFont, juce::Justification::centredLeft);
}

void MultiwaveEditor::paintMultiwaveSelection(juce::Graphics& g)
{
    const bool v = vertical();
    // The selection gets the full size across the domain axis and thus runs through all lanes,
    // whichever wave is foremost.
    WaveRender::drawSelection(g, indexAxis(), v, v ? getWidth() : getHeight(), selectionStart,
                              selectionEnd, pasteCursor, contrastColor);
}

void MultiwaveEditor::paintEditorBackground(juce::Graphics& g)
{
    g.fillAll(superposedLike() ? backgroundColor.withAlpha(0.0f) : backgroundColor);
    drawViewDomainBounds(g);
    if (innerEditor == nullptr)
        drawDomainRulerGrid(g);
}

void MultiwaveEditor::paintEditorForeground(juce::Graphics& g, void* object)
{
    // An open inner editor takes the place of the waves, so none are drawn beneath it; the domain
    // grid is left out for the same state.
    if (innerEditor != nullptr)
        return;
    switch (shape)
    {
    case shapePoints:
        drawMultiPointsView(g, object);
        break;
    case shapePeaks:
        drawMultiPeaksView(g, object);
        break;
    case shapeZeroPeaks:
        drawMultiZeroPeaksView(g, object);
        break;
    case shapeEnvelope:
        drawMultiEnvelopeView(g, object);
        break;
    // A shape without a case of its own falls back to lines.
    default:
        drawMultiLinesView(g, object);
        break;
    }
}

// ---------------------------------------------------------------- lanes

template <typename Draw>
void MultiwaveEditor::laneLoop(juce::Graphics& g, void* object, bool throughImage, Draw draw)
{
    // The count comes from the object passed in, which need not be the one the editor holds.
    const int n = record != nullptr && record->get_waves_num != nullptr
                      ? record->get_waves_num(object, dataHandle)
                      : 0;
    if (n <= 0)
        return;
    juce::Array<int> shown;
    if (allVisible)
        for (int w = 0; w < n; ++w)
            shown.add(w);
    else
        shown = visibleIndexes;
    const bool v = vertical();
    const int W = getWidth(), H = getHeight();
    const int A = v ? W : H;
    if (layout == layoutSuperposed)
    {
        // Each wave gets the full extent from offset 0, in list order, so a later wave lies over
        // an earlier one.
        for (int k = 0; k < shown.size(); ++k)
            drawLane(g, object, shown[k], k, 0, A, draw);
        return;
    }
    const int N = shown.size();
    if (N == 0)
        return;
    // The float size spreads the pixels left over by the division. For 3 lanes on 200 pixels the
    // offsets are 0, 66 and 133, where a whole size of 66 would put the last lane at 132.
    const float s = static_cast<float>(A) / static_cast<float>(N);
    const int size = static_cast<int>(s);
    if (throughImage)
    {
        // One lane picture for every lane and paint; made again only when its size changes.
        const int across = std::max(1, static_cast<int>(s + 0.5f));
        // The picture is rounded where the lane size is cut, so a lane of 66.67 pixels draws with
        // size 66 into a picture 67 pixels across. The minimum of 1 keeps the picture valid when
        // there are more lanes than pixels.
        const int iw = v ? across : std::max(1, W), ih = v ? std::max(1, H) : across;
        if (!laneImage.isValid() || laneImage.getWidth() != iw || laneImage.getHeight() != ih)
            laneImage = newPicture(juce::Image::ARGB, iw, ih);
    }
    for (int k = 0; k < N; ++k)
    {
        // A vertical container is filled from the right edge, so lane 0 of 3 on 300 pixels starts
        // at 200.
        const int at = v ? static_cast<int>(static_cast<float>(A) - static_cast<float>(k + 1) * s)
                         : static_cast<int>(static_cast<float>(k) * s);
        if (!throughImage)
        {
            drawLane(g, object, shown[k], k, at, size, draw);
            continue;
        }
        // The picture is shared by the lanes, so without clearing it the previous wave would show
        // through in this one.
        laneImage.clear(laneImage.getBounds(), juce::Colours::transparentWhite);
        {
            // The inner scope ends this graphics object before the picture is copied, so its
            // drawing is complete by then.
            juce::Graphics lane(laneImage);
            // The offset is 0 because the picture is the lane itself; its place in the view is
            // applied when it is copied. Whatever a renderer draws beyond the lane picture is
            // clipped.
            drawLane(lane, object, shown[k], k, 0, size, draw);
        }
        DirectCanvas::drawImageAt(g, laneImage, v ? at : 0, v ? 0 : at);
    }
}

juce::Colour MultiwaveEditor::laneBackgroundFor(int lane)
{
    // Odd lanes get a faint tint to set neighbours apart; superposed waves share one area and keep
    // the plain background.
    if (lane % 2 == 1 && layout == layoutJuxtaposed)
        return shifted(backgroundColor, 0.1f).withAlpha(0.3f);
    return backgroundColor;
}

template <typename Draw>
void MultiwaveEditor::drawLane(juce::Graphics& g, void* object, int wave, int lane, int laneOffset,
                               int laneSize, Draw draw)
{
    const bool v = vertical();
    const int W = getWidth(), H = getHeight();
    const int waves = record != nullptr && record->get_waves_num != nullptr
                          ? record->get_waves_num(object, dataHandle)
                          : 0;
    const juce::Colour waveColour = getWaveColor(object, wave);
    const juce::Colour laneBackground = laneBackgroundFor(lane);
    double vmin = 0.0, vmax = 0.0;
    boundsOf(wave, &vmin, &vmax);

    // Only the edge of an odd lane is drawn, one pixel wide, so the lane's inside stays as the
    // background left it.
    if (lane % 2 == 1 && layout == layoutJuxtaposed)
    {
        g.setColour(laneBackground);
        if (v)
            g.drawRect(laneOffset, 0, laneSize, H, 1);
        else
            g.drawRect(0, laneOffset, W, laneSize, 1);
    }
    // A wave listed when there were more waves keeps its lane but is not asked for.
    const bool exists = wave >= 0 && wave < waves && record->get_ptr != nullptr;
    if (exists)
    {
        const juce::Colour zeroColour = shifted(laneBackground, 0.4f).withAlpha(0.3f);
        float* samples = nullptr;
        int count = 0, stride = 0;
        // Count, stride and pointer start at zero and null, so a callback that leaves them
        // untouched leads to no drawing. The matching release still follows in that case.
        record->get_ptr(object, dataHandle, wave, &samples, &count, &stride);
        if (count > 0 && samples != nullptr)
        {
            WaveRender::Input in;
            in.samples = samples;
            in.count = count;
            in.stride = stride;
            in.domain = indexAxis();
            in.values.vertical = v;
            in.values.extent = laneSize;
            in.values.min = vmin;
            // The span is absolute, so the pixel scale stays positive even for swapped bounds.
            in.values.span = std::abs(vmax - vmin);
            in.values.origin = laneOffset;
            in.width = W;
            in.height = H;
            in.thickness = lineThickness;
            in.foreground = waveColour;
            in.laneRules = true;
            MultiwaveBlockSource blocks(*this, object, wave, in);
            // Points at a local, so the input must not be kept by the renderer after the draw call
            // returns.
            in.blocks = &blocks;
            // The line appears only if zero lies strictly inside the range: -1 to 1 gets one, 0 to
            // 5 does not, as it would fall on the lane's edge. It is drawn first so that the wave
            // lies over it.
            if (in.values.usable() && vmin < 0.0 && vmin + in.values.span > 0.0)
            {
                g.setColour(zeroColour);
                if (v)
                    g.drawVerticalLine(in.values.pixel(0.0), 0.0f, static_cast<float>(H));
                else
                    g.drawHorizontalLine(in.values.pixel(0.0), 0.0f, static_cast<float>(W));
            }
            // Set again because the zero line may have changed the colour.
            g.setColour(waveColour);
            draw(g, in, waveColour);
        }
        // Released as soon as the wave is drawn; the name below does not need the samples.
        if (record->release_ptr != nullptr)
            record->release_ptr(object, dataHandle);
        // Superposed waves share one area, so their names would be written over each other.
        if (drawNames && layout == layoutJuxtaposed)
            drawWaveNames(g, object, wave, waveColour, laneBackground, laneOffset, laneSize);
    }
}

void MultiwaveEditor::drawMultiLinesView(juce::Graphics& g, void* object)
{
    // Juxtaposed lines are drawn into the lane picture, which clips thick strokes and joins to
    // their own lane.
    laneLoop(g, object, layout == layoutJuxtaposed,
             [this](juce::Graphics& lg, const WaveRender::Input& in, juce::Colour c)
             { drawLaneLines(lg, in, c, drawMean); });
}

void MultiwaveEditor::drawMultiPointsView(juce::Graphics& g, void* object)
{
    // Points go straight to the target with the lane's offset, without the picture in between.
    laneLoop(g, object, false,
             [](juce::Graphics& lg, const WaveRender::Input& in, juce::Colour)
             { WaveRender::drawPoints(lg, in); });
}

void MultiwaveEditor::drawMultiPeaksView(juce::Graphics& g, void* object)
{
    laneLoop(g, object, false,
             [](juce::Graphics& lg, const WaveRender::Input& in, juce::Colour)
             { WaveRender::drawPeaks(lg, in); });
}

void MultiwaveEditor::drawMultiZeroPeaksView(juce::Graphics& g, void* object)
{
    laneLoop(g, object, false,
             [](juce::Graphics& lg, const WaveRender::Input& in, juce::Colour)
             { WaveRender::drawZeroPeaks(lg, in); });
}

void MultiwaveEditor::drawMultiEnvelopeView(juce::Graphics& g, void* object)
{
    // Envelopes take the same way through the lane picture as lines do.
    laneLoop(g, object, layout == layoutJuxtaposed,
             [](juce::Graphics& lg, const WaveRender::Input& in, juce::Colour)
             { WaveRender::drawEnvelope(lg, in); });
}

void MultiwaveEditor::drawLinesView(juce::Graphics& g, void* object, int wave, int lane,
                                    int laneOffset, int laneSize)
{
    // Draws one lane at the given place, straight to the target, without the lane picture and
    // without asking whether the wave is among the visible ones.
    drawLane(g, object, wave, lane, laneOffset, laneSize,
             [this](juce::Graphics& lg, const WaveRender::Input& in, juce::Colour c)
             { drawLaneLines(lg, in, c, drawMean); });
}

void MultiwaveEditor::drawPointsView(juce::Graphics& g, void* object, int wave, int lane,
                                     int laneOffset, int laneSize)
{
    drawLane(g, object, wave, lane, laneOffset, laneSize,
             [](juce::Graphics& lg, const WaveRender::Input& in, juce::Colour)
             { WaveRender::drawPoints(lg, in); });
}

void MultiwaveEditor::drawPeaksView(juce::Graphics& g, void* object, int wave, int lane,
                                    int laneOffset, int laneSize)
{
    drawLane(g, object, wave, lane, laneOffset, laneSize,
             [](juce::Graphics& lg, const WaveRender::Input& in, juce::Colour)
             { WaveRender::drawPeaks(lg, in); });
}

void MultiwaveEditor::drawZeroPeaksView(juce::Graphics& g, void* object, int wave, int lane,
                                        int laneOffset, int laneSize)
{
    drawLane(g, object, wave, lane, laneOffset, laneSize,
             [](juce::Graphics& lg, const WaveRender::Input& in, juce::Colour)
             { WaveRender::drawZeroPeaks(lg, in); });
}

void MultiwaveEditor::drawEnvelopeView(juce::Graphics& g, void* object, int wave, int lane,
                                       int laneOffset, int laneSize)
{
    drawLane(g, object, wave, lane, laneOffset, laneSize,
             [](juce::Graphics& lg, const WaveRender::Input& in, juce::Colour)
             { WaveRender::drawEnvelope(lg, in); });
}

// ---------------------------------------------------------------- names and range ruler

void MultiwaveEditor::drawWaveNames(juce::Graphics& g, void* object, int wave,
                                    juce::Colour waveColour, juce::Colour laneBackground,
                                    int laneOffset, int laneSize)
{
    if (record == nullptr || record->get_wave_name == nullptr)
        return;
    const char* text = record->get_wave_name(object, dataHandle, wave);
    const juce::String name = DralUtilities::textFromUTF8(text);
    // Works on a copy, shrunk to the lane but never below 1: a lane of 6 pixels turns a font of 10
    // into one of 6.
    juce::Font f = namesFont;
    if (f.getHeight() > static_cast<float>(laneSize))
        f.setHeight(static_cast<float>(std::max(1, laneSize)));
    g.setFont(f);
    if (!vertical())
    {
        int w = 0;
        {
            // The lock is scoped to the measuring, so the message thread is not held up by the
            // drawing that follows. Off that thread, taking it waits for the message thread, so a
            // caller must not hold anything that thread is waiting for.
            const juce::MessageManagerLock mm;
            w = f.getStringWidth(name);
        }
        const int h = static_cast<int>(namesFont.getHeight());
        // The colour is chosen against both the wave and the lane, as the name may lie on either.
        g.setColour(juce::Colour::contrasting(waveColour, laneBackground));
        g.drawText(name, 2, laneOffset + laneSize - h, w, h, juce::Justification::centredLeft,
                   true);
        return;
    }
    const float w = static_cast<float>(f.getStringWidth(name));
    const float h = f.getHeight();
    auto layoutText = getTextLayout(name, f, waveColour, w + 2.0f);
    g.saveState();
    // The quarter turn makes the text run downwards and puts its height to the left of the origin,
    // so the shift has to add that height. At lane offset 100 and height 10 the text covers x from
    // 102 to 112.
    g.addTransform(juce::AffineTransform::rotation(juce::MathConstants<float>::halfPi)
                       .translated(static_cast<float>(laneOffset) + std::trunc(h) + 2.0f, 2.0f));
    layoutText.draw(g, {0.0f, 0.0f, w + 2.0f, std::trunc(h)});
    g.restoreState();
}

void MultiwaveEditor::drawInfoBackground(juce::Graphics& g)
{
    const int n = sampleCount(false);
    juce::Colour fill = backgroundColor;
    // The alpha is only ever lowered: an opaque background at opacity 0.4 is filled with 0.4, one
    // that already has 0.2 keeps it.
    if (fill.getFloatAlpha() > opacity)
        fill = fill.withAlpha(juce::jlimit(0.0f, 1.0f, opacity));
    g.fillAll(fill);
    // Comes after the fill, so a view without samples still has its background.
    if (n <= 0)
        return;
    const juce::Array<int> shown = shownWaves();
    const int A = extentAcross();
    const bool superposed = layout == layoutSuperposed;
    const int N = shown.size();
    // Keeps the division below from having zero lanes; the superposed case does not divide.
    if (!superposed && N == 0)
        return;
    const float s = superposed ? static_cast<float>(A)
                               : static_cast<float>(A) / static_cast<float>(N);
    juce::Font f = namesFont;
    // Two labels share a lane, the maximum at one end and the minimum at the other, so each gets
    // at most half. A lane of 12 pixels brings the font from 10 down to 6.
    if (f.getHeight() > 0.5f * s)
        f.setHeight(static_cast<float>(std::max(1, static_cast<int>(0.5f * s))));
    g.setFont(f);

    auto one = [&](int wave, int lane, int laneOffset, int size)
    {
        double lo = 0.0, hi = 0.0;
        boundsOf(wave, &lo, &hi);
        const juce::String loText =
            DralUtilities::formatDecimalString(juce::String(lo), 3, true);
        const juce::String hiText =
            DralUtilities::formatDecimalString(juce::String(hi), 3, true);
        int wlo = 0, whi = 0;
        {
            const juce::MessageManagerLock mm;
            wlo = f.getStringWidth(loText);
            whi = f.getStringWidth(hiText);
        }
        drawSingleViewInfoBackground(g, f, wave, lane, laneOffset, size, loText, wlo + 2, hiText,
                                     whi + 2, static_cast<int>(f.getHeight()));
    };
    if (superposed)
    {
        // With a single shared area there is room for one range, and it is that of the foremost
        // wave.
        one(viewForemost, 0, 0, A);
        return;
    }
    for (int k = 0; k < N; ++k)
    {
        // The same formula as in laneLoop, so that the labels line up with the lanes of the waves.
        const int at =
            vertical() ? static_cast<int>(static_cast<float>(A) - static_cast<float>(k + 1) * s)
                       : static_cast<int>(static_cast<float>(k) * s);
        one(shown[k], k, at, static_cast<int>(s));
    }
}

void MultiwaveEditor::drawSingleViewInfoBackground(juce::Graphics& g, juce::Font f, int wave,
                                                   int lane, int laneOffset, int size,
                                                   juce::String lo, int wlo, juce::String hi,
                                                   int whi, int h)
{
    const juce::Rectangle<int> clip = g.getClipBounds();
    double min = 0.0, max = 0.0;
    boundsOf(wave, &min, &max);
    const double span = std::abs(max - min);
    const bool v = vertical();
    // Even lanes are outlined here and odd ones in drawLane, so the two passes together frame each
    // existing wave's lane.
    if (layout == layoutJuxtaposed && lane % 2 == 0)
    {
        g.setColour(shifted(backgroundColor, 0.1f).withAlpha(0.3f));
        if (v)
            g.drawRect(laneOffset, 0, size, getHeight(), 1);
        else
            g.drawRect(0, laneOffset, getWidth(), size, 1);
    }
    // The test of the span also guards the divisions by it below.
    const bool zero = min < 0.0 && min + span > 0.0 && span > 0.0;
    if (!v)
    {
        g.setColour(foregroundColor);
        // The labels end at the right edge of the clip area; one wider than the area starts at 0
        // and is cut short on the right.
        g.drawText(lo, std::max(clip.getWidth() - wlo, 0), laneOffset + size - h, wlo, h,
                   juce::Justification::centredLeft, true);
        g.drawText(hi, std::max(clip.getWidth() - whi, 0), laneOffset + 1, whi, h,
                   juce::Justification::centredLeft, true);
        const float width = static_cast<float>(clip.getWidth());
        // A bright line beside a dark one marks the lower edge of the lane and looks engraved. The
        // first lane goes without it.
        if (lane > 0)
        {
            g.setColour(backgroundColor.brighter(0.4f));
            g.drawHorizontalLine(laneOffset + size - 1, 0.0f, width);
            g.setColour(backgroundColor.darker(0.4f));
            g.drawHorizontalLine(laneOffset + size, 0.0f, width);
        }
        if (zero)
        {
            // Measured down from the top of the lane, with a half added for rounding. For a range
            // of -1 to 3 and size 100 that is 100 - 25 + 0.5, cut to 75, plus the lane's offset.
            g.setColour(rulerZeroLineColour);
            g.drawHorizontalLine(
                WaveAxes::trunc(size - size / span * (0.0 - min) + 0.5) + laneOffset, 0.0f, width);
        }
        return;
    }
    const int fh = static_cast<int>(f.getHeight() + 2.0f);
    // Text is turned as in drawWaveNames, so tx is the right edge of the turned label and ty its
    // upper end. Saving the state keeps the turn from reaching later drawing.
    auto rotated = [&](const juce::String& text, int w, float tx, float ty)
    {
        auto layoutText = getTextLayout(text, f, foregroundColor, static_cast<float>(w + 2));
        g.saveState();
        g.addTransform(
            juce::AffineTransform::rotation(juce::MathConstants<float>::halfPi).translated(tx, ty));
        layoutText.draw(g, {0.0f, 0.0f, static_cast<float>(w + 2), static_cast<float>(fh)});
        g.restoreState();
    };
    // The minimum stands at the left edge of the lane and the maximum near the right, since values
    // grow to the right here. Both end near the bottom of the clip area, or start at 0 if they are
    // longer than it.
    rotated(lo, wlo, static_cast<float>(laneOffset + fh - 1),
            static_cast<float>(std::max(clip.getHeight() - wlo - 1, 0)));
    rotated(hi, whi, static_cast<float>(laneOffset + size - h / 2 + 3),
            static_cast<float>(std::max(clip.getHeight() - whi - 1, 0)));
    const float height = static_cast<float>(clip.getHeight());
    // Unlike the horizontal case, the first lane gets its edge lines too.
    g.setColour(backgroundColor.darker(0.4f));
    g.drawVerticalLine(laneOffset + size - 1, 0.0f, height);
    g.setColour(backgroundColor.brighter(0.4f));
    g.drawVerticalLine(laneOffset + size, 0.0f, height);
    if (zero)
    {
        // Counted from the left edge of the lane: a range of -1 to 3 with size 100 puts zero at 1
        // * 25 + 0.5, cut to 25, for a lane at offset 0.
        g.setColour(rulerZeroLineColour);
        g.drawVerticalLine(WaveAxes::trunc((0.0 - min) * (size / span) + laneOffset + 0.5), 0.0f,
                           height);
    }
}
