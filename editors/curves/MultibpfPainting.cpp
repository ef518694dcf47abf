/*
 * Paints the curves, the previews of a moved selection and the range ruler. The shape number picks
 * a thin drawMulti function, and these meet in drawLanes, which splits the view into lanes and
 * calls drawLane per shown curve; CurveShapePainter then does the actual shape. Previews follow a
 * parallel path through drawPreviews. The ruler repeats the lane arithmetic of drawLanes, so a
 * change to one has to be made in the other or labels and curves drift apart. Calls into the
 * record are made under a RecordLock held for a short scope.
 */
#include "editors/curves/MultibpfEditor.h"
#include "editors/framework/widgets/ValueRulerLabels.h"
#include "editors/framework/core/DirectCanvas.h"
#include "editors/framework/core/LargePicture.h"

#include <cmath>

namespace
{
// A shade of a colour for marks drawn on it.
juce::Colour shadeOf(juce::Colour c, float amount)
{
    // Light colours are darkened and the rest brightened, so the shade stays distinct from its
    // base at either end of the scale.
    return c.getBrightness() > 0.6f ? c.darker(amount) : c.brighter(amount);
}

// Draws text reading downwards. The box is laid out at the origin, turned a quarter clockwise and
// then moved, so it extends left of tx and down from ty: width 40, height 12, tx 20 and ty 2 cover
// x 8 to 20 and y 2 to 42. Callers therefore add the text height to the left edge they want.
void drawRotated(juce::Graphics& g, const juce::String& text, const juce::Font& labelFont,
                 juce::Colour colour, float width, float height, float tx, float ty)
{
    auto layout = DralEditor::getTextLayout(text, labelFont, colour, width);
    // Restores the transform on return; without it, later drawing in g would be turned as well.
    juce::Graphics::ScopedSaveState state(g);
    g.addTransform(
        juce::AffineTransform::rotation(juce::MathConstants<float>::halfPi).translated(tx, ty));
    layout.draw(g, {0.0f, 0.0f, width, height});
}
} // namespace

// ---------------------------------------------------------------- colours

juce::Colour MultibpfEditor::getBpfColor(void* object, int curve)
{
    // The spread of hues, alphas and gradient steps is divided by the number of shown curves,
    // while the curve's own index chooses the step.
    const int count = allVisible ? curveCount(object) : visibleIndexes.size();
    const float n = static_cast<float>(std::max(1, count));
    const float c = static_cast<float>(curve);
    const juce::Colour fg = foregroundColor;
    juce::Colour colour = fg;
    switch (colorMode)
    {
    case 0:
        // Hues step down from 1 by 1/n: four curves get 1.0, 0.75, 0.5 and 0.25. Hue 1 is the same
        // red as hue 0, so the last curve has to stop short of 0 to stay distinct.
        colour = juce::Colour(1.0f - c * (1.0f / n), 1.0f, 1.0f, 0.9f);
        break;
    case 2:
        // The pattern repeats when there are more curves than colours: with 3 colours, curve 4
        // takes colour 1. The test for an empty pattern also keeps the modulo from dividing by
        // zero.
        if (!colorPattern.isEmpty())
            colour = colorPattern[curve % colorPattern.size()];
        break;
    case 3:
        if (!weights.isEmpty())
        {
            // A curve beyond the end of the weights counts as weight 0. The floor of 0.03 keeps
            // such a curve faintly drawn: with an opaque foreground, weight 0.5 gives alpha 0.5
            // and weight 0 gives 0.03.
            const double w = curve >= 0 && curve < weights.size() ? weights[curve] : 0.0;
            colour = fg.withAlpha(std::max(0.03f, fg.getFloatAlpha() * static_cast<float>(w)));
        }
        else
            colour = fg.withAlpha(fg.getFloatAlpha() * (1.0f + c * (-0.9f / n)));
        break;
    case 4:
        // The proportion starts at 0 and, with n curves all shown, ends at (n - 1)/n: four curves
        // sit at 0, 0.25, 0.5 and 0.75, so the end colour itself is approached but not reached.
        colour = gradientStart.interpolatedWith(gradientEnd, c * (1.0f / n));
        break;
    default:
        break;
    }
    // The foremost curve stands out at full opacity.
    if (curve != viewForemost)
        colour = colour.withMultipliedAlpha(viewOpacity);
    return colour;
}

// ---------------------------------------------------------------- frame

void MultibpfEditor::paintEditorBackground(juce::Graphics& g)
{
    // A superposed view fills with zero alpha and so leaves what is beneath it visible. This asks
    // about the view itself; layoutSuperposed, which arranges the curves, plays no part here.
    g.fillAll(isSuperposedView() ? backgroundColor.withAlpha(0.0f) : backgroundColor);
    drawViewDomainBounds(g);
    if (innerEditor == nullptr)
        drawDomainRulerGrid(g);
}

void MultibpfEditor::paintEditorForeground(juce::Graphics& g, void* object)
{
    // While an inner editor is open the curves are not painted here, just as the background leaves
    // out its ruler grid.
    if (innerEditor != nullptr)
        return;
    switch (shape)
    {
    case 1:
        drawMultiBpfView(g, object, false);
        break;
    case 2:
        drawMultiPeeksView(g, object);
        break;
    case 3:
        drawMultiStepsView(g, object);
        break;
    case 4:
    case 5:
        drawMultiEnvelopeView(g, object, shape == 5);
        break;
    // Shape 0 arrives here, as does any number without a case of its own.
    default:
        drawMultiBpfView(g, object, true);
        break;
    }
}

void MultibpfEditor::drawMultiBpfView(juce::Graphics& g, void* object, bool withPoints)
{
    drawLanes(g, object, LaneShape::bpf, withPoints);
}

void MultibpfEditor::drawMultiPeeksView(juce::Graphics& g, void* object)
{
    drawLanes(g, object, LaneShape::peaks, false);
}

void MultibpfEditor::drawMultiStepsView(juce::Graphics& g, void* object)
{
    drawLanes(g, object, LaneShape::steps, false);
}

void MultibpfEditor::drawMultiEnvelopeView(juce::Graphics& g, void* object, bool withPoints)
{
    drawLanes(g, object, LaneShape::envelope, withPoints);
}

// Lane positions come from the fractional size L, so rounding does not add up from lane to lane.
// With an extent of 100 and 3 lanes, L is 33.33, the lanes start at 0, 33 and 66, and each is 33
// pixels long.
void MultibpfEditor::drawLanes(juce::Graphics& g, void* object, LaneShape laneShape,
                               bool withPoints)
{
    const int count = shownCount(object);
    if (count < 1)
        return;
    const bool vertical = container != nullptr && container->isVertical();
    const int w = getWidth(), h = getHeight();
    const int extent = vertical ? w : h;
    const double L = static_cast<double>(extent) / count;
    const bool superposed = layoutSuperposed != 0;
    // Lines and fills of juxtaposed bpf and envelope lanes are cut at the lane's border:
    // each lane goes through one lane image, kept while its size holds.
    const bool throughImage =
        !superposed && (laneShape == LaneShape::bpf || laneShape == LaneShape::envelope);
    if (throughImage)
    {
        // The picture's size is rounded while the lane's is truncated: L of 66.67 gives a 67 pixel
        // picture for a 66 pixel lane. The minimum of 1 keeps the picture valid when there are
        // more lanes than pixels.
        const int across = std::max(1, static_cast<int>(L + 0.5));
        const int iw = vertical ? across : std::max(1, w);
        const int ih = vertical ? std::max(1, h) : across;
        if (!laneImage.isValid() || laneImage.getWidth() != iw || laneImage.getHeight() != ih)
            laneImage = newPicture(juce::Image::ARGB, iw, ih);
    }
    for (int k = 0; k < count; ++k)
    {
        const int curve = shownCurve(k);
        // A listed index that the object lacks leaves its lane empty; k still advances, so the
        // other lanes keep their places.
        if (!isCurve(object, curve))
            continue;
        // Vertical views stack lanes from right to left: at width 100 with 3 lanes, lane 0 starts
        // at 66, lane 1 at 33 and lane 2 at 0.
        const int laneStart = superposed ? 0
                              : vertical ? static_cast<int>(extent - (k + 1) * L)
                                         : static_cast<int>(k * L);
        const int size = superposed ? extent : static_cast<int>(L);
        if (!throughImage)
        {
            drawLane(g, object, curve, k, laneStart, size, laneShape, withPoints);
            continue;
        }
        // The picture still holds the previous lane, which would show through this one if it were
        // not cleared.
        laneImage.clear(laneImage.getBounds(), juce::Colours::transparentWhite);
        {
            // The inner scope ends this context before the picture is copied, so nothing is still
            // drawing into it. The lane is drawn at offset 0 because the picture covers just this
            // lane; its real position is applied by drawImageAt.
            juce::Graphics lg(laneImage);
            drawLane(lg, object, curve, k, 0, size, laneShape, withPoints);
        }
        DirectCanvas::drawImageAt(g, laneImage, vertical ? laneStart : 0, vertical ? 0 : laneStart);
    }
}

// Paints from back to front: the frame of an odd lane, the zero line, the curve, then its name.
// The order matters, since the frame and zero line would otherwise cross the curve.
void MultibpfEditor::drawLane(juce::Graphics& g, void* object, int curve, int lane, int laneOffset,
                              int laneSize, LaneShape laneShape, bool withPoints)
{
    const juce::Colour colour = getBpfColor(object, curve);
    double low = 0.0, range = 1.0;
    int unusedOffset = 0, unusedSize = 0;
    // Just the value bounds are used. The lane's place comes from the caller, because inside the
    // lane picture it differs from the place in the component.
    getBpfBounds(object, curve, &low, &range, &unusedOffset, &unusedSize);
    const CurvePixelMap m = viewPixelMap().withLane(low, range, laneOffset, laneSize);
    const bool juxtaposed = layoutSuperposed == 0;

    // Odd juxtaposed lanes are framed in a shade of the background.
    juce::Colour laneColour = backgroundColor;
    if (lane % 2 == 1 && juxtaposed)
    {
        // laneColour is changed for more than the frame: the zero line's shade and the contrast of
        // the name are both derived from it below.
        laneColour = shadeOf(backgroundColor, 0.1f).withAlpha(0.3f);
        g.setColour(laneColour);
        if (m.vertical)
            g.drawRect(laneOffset, 0, laneSize, getHeight(), 1);
        else
            g.drawRect(0, laneOffset, getWidth(), laneSize, 1);
    }
    g.setColour(shadeOf(laneColour, 0.4f).withAlpha(0.3f));
    // Uses the curve's own map, so the line sits where this curve crosses 0, which can differ
    // between lanes with different bounds.
    const int zero = m.valuePixel(0.0);
    if (m.vertical)
        g.drawVerticalLine(zero, 0.0f, static_cast<float>(getHeight()));
    else
        g.drawHorizontalLine(zero, 0.0f, static_cast<float>(getWidth()));

    // An object counts as listed when is_vector is present and answers 0. If the slot is null, no
    // list is handed over and curvePointsOf gets a null pointer.
    const bool listed = slots.is_vector != nullptr && slots.is_vector(object, dataHandle) == 0;
    const CurvePoints points =
        curvePointsOf(*this, object, curve, listed ? &listedPoints : nullptr);
    CurveShapeStyle style;
    style.lane = true;
    style.thickness = lineThickness;
    style.markerSize = pointMarkerSize;
    style.colour = colour;
    style.markColour = contrastColor;
    // One selection, shown on every curve of the view's own data.
    style.selection = object == dataObject ? &selection : nullptr;
    CurveShapePainter painter(*this, g, m, points, style);
    g.setColour(colour);
    switch (laneShape)
    {
    case LaneShape::peaks:
        painter.drawPeaks();
        break;
    case LaneShape::steps:
        painter.drawSteps();
        break;
    case LaneShape::envelope:
        painter.drawEnvelope(withPoints);
        break;
    case LaneShape::bpf:
    default:
        painter.drawBpf(withPoints);
        break;
    }
    // Names belong to juxtaposed lanes; superposed curves share one area, where the names would
    // land on the same spot.
    if (drawNames && juxtaposed)
    {
        // Over peaks and steps the name takes a colour that contrasts with both the curve and the
        // lane, so it can be read where it crosses the marks. The line shapes use the curve's own
        // colour.
        const bool marks = laneShape == LaneShape::peaks || laneShape == LaneShape::steps;
        drawBpfNames(g, object, curve,
                     marks ? juce::Colour::contrasting(colour, laneColour) : colour, laneOffset,
                     laneSize);
    }
}

void MultibpfEditor::drawBpfNames(juce::Graphics& g, void* object, int curve, juce::Colour colour,
                                  int laneOffset, int laneSize)
{
    if (guiInterface->get_bpf_name == nullptr || !isCurve(object, curve))
        return;
    juce::String name;
    {
        // The text is turned into a juce::String while the lock is held, so the record's raw
        // pointer is not used after release. A null name draws nothing.
        RecordLock lock(*this, object);
        const char* raw = guiInterface->get_bpf_name(object, dataHandle, curve);
        if (raw == nullptr)
            return;
        name = DralUtilities::textFromUTF8(raw);
    }
    juce::Font labelFont = namesFont;
    // Shrinks the label to the lane's size but not below 1, because thin lanes can reach size 0.
    if (labelFont.getHeight() > static_cast<float>(laneSize))
        labelFont.setHeight(static_cast<float>(std::max(1, laneSize)));
    const float fh = labelFont.getHeight();
    if (container != nullptr && container->isVertical())
    {
        const float width = static_cast<float>(labelFont.getStringWidth(name) + 2);
        // The offset adds the text height because the turned box extends left of its anchor: the
        // name then begins 2 pixels inside the lane's left edge.
        drawRotated(g, name, labelFont, colour, width, fh,
                    static_cast<float>(laneOffset) + fh + 2.0f, 2.0f);
        return;
    }
    g.setFont(labelFont);
    g.setColour(colour);
    const int fontHeight = static_cast<int>(fh);
    // Sits on the bottom edge of the lane: offset 33, size 33 and font height 12 put the top at 54
    // and the bottom at 66.
    g.drawText(name, 2, laneOffset + laneSize - fontHeight,
               ValueRulerLabels::textWidth(labelFont, name), fontHeight,
               juce::Justification::centredLeft, false);
}

void MultibpfEditor::drawNanOrInfText(juce::Graphics& g, double value, int x, int y, bool rotated)
{
    if (!rotated)
    {
        CurveEditor::drawNanOrInfText(g, value, x, y, false);
        return;
    }
    // Rotated labels take the names' labelFont, measured with the text labelFont.
    const float f = static_cast<float>(value);
    // Expects a value that is infinite or not a number; any finite value would be labelled NaN
    // too.
    const juce::String text = std::isinf(f) ? (f > 0.0f ? "inf" : "-inf") : "NaN";
    // Moves the start up by a few pixels, more for the longer text, so that the label straddles y
    // instead of starting at it.
    const int back = text == "-inf" ? 7 : 5;
    const float width = static_cast<float>(ValueRulerLabels::textWidth(textFont, text) + 2);
    const float fh = namesFont.getHeight();
    drawRotated(g, text, namesFont, foregroundColor, width, fh, static_cast<float>(x) + fh,
                static_cast<float>(y - back));
}

// ---------------------------------------------------------------- move previews

void MultibpfEditor::drawPreviews(juce::Graphics& g, void* object, LaneShape laneShape,
                                  bool withPoints)
{
    // Every curve, shown or not, in its own lane; values move on the foremost curve only.
    const int n = curveCount(object);
    // The foremost curve is settled once for the whole pass, and each curve is then compared with
    // it.
    const int foremostCurve = curveOfEdits();
    for (int c = 0; c < n; ++c)
    {
        const CurvePoints points = curvePointsOf(*this, object, c);
        CurveShapeStyle style;
        style.lane = true;
        style.selection = object == dataObject ? &selection : nullptr;
        CurveShapePainter painter(*this, g, laneMap(object, c), points, style);
        // The points share domain positions, so moveDeltaX applies to every curve, whereas a
        // vertical move must leave the values of the other curves as they are.
        const bool valueMoves = c == foremostCurve;
        // Envelope has no branch of its own and would be previewed as bpf.
        if (laneShape == LaneShape::peaks)
            painter.drawPeaksPreview(moveDeltaX, moveDeltaY, valueMoves);
        else if (laneShape == LaneShape::steps)
            painter.drawStepsPreview(moveDeltaX, moveDeltaY, valueMoves);
        else
            painter.drawBpfPreview(withPoints, moveDeltaX, moveDeltaY, valueMoves);
    }
}

void MultibpfEditor::drawBpfViewSelection(juce::Graphics& g, void* object, bool withPoints)
{
    drawPreviews(g, object, LaneShape::bpf, withPoints);
}

void MultibpfEditor::drawPeeksViewSelection(juce::Graphics& g, void* object)
{
    drawPreviews(g, object, LaneShape::peaks, false);
}

void MultibpfEditor::drawStepsViewSelection(juce::Graphics& g, void* object)
{
    drawPreviews(g, object, LaneShape::steps, false);
}

void MultibpfEditor::drawSelectionOverlay(juce::Graphics& g)
{
    switch (shape)
    {
    case 1:
        drawBpfViewSelection(g, dataObject, false);
        break;
    case 2:
        drawPeeksViewSelection(g, dataObject);
        break;
    case 3:
        drawStepsViewSelection(g, dataObject);
        break;
    // Shapes 0, 4 and 5 end here, so an envelope without points still previews its moved points.
    default:
        drawBpfViewSelection(g, dataObject, true);
        break;
    }
}

// ---------------------------------------------------------------- range ruler

void MultibpfEditor::drawInfoBackground(juce::Graphics& g)
{
    const juce::Colour bg = backgroundColor;
    // Caps the background's alpha at opacity: 1.0 with an opacity of 0.6 becomes 0.6, while 0.3
    // stays. The fill comes before the checks, so an empty object still gets its background.
    g.fillAll(bg.getFloatAlpha() > opacity ? bg.withAlpha(opacity) : bg);
    {
        // The lock covers just the count and is released before painting; later reads of the
        // record take it again.
        RecordLock lock(*this);
        if (pointCount() <= 0)
            return;
    }
    // drawSingleViewInfoBackground uses container without a test, so this return has to come
    // first.
    if (container == nullptr)
        return;
    const bool vertical = container->isVertical();
    const int total = vertical ? getWidth() : getHeight();
    const bool superposed = layoutSuperposed != 0;
    // Superposed curves share a single ruler, labelled for the curve that takes edits.
    const int count = superposed ? 1 : shownCount(dataObject);
    if (count < 1)
        return;
    const double L = static_cast<double>(total) / count;
    juce::Font labelFont = namesFont;
    // Half a lane at most, so that the minimum and maximum labels fit one above the other: 5 lanes
    // in 100 pixels give L = 20, and a 14 point font shrinks to 10.
    if (static_cast<double>(labelFont.getHeight()) > L / 2.0)
        labelFont.setHeight(static_cast<float>(std::max(1, static_cast<int>(L / 2.0))));
    g.setFont(labelFont);
    const int fontHeight = static_cast<int>(labelFont.getHeight());
    auto label = [](double v)
    { return DralUtilities::formatDecimalString(juce::String(v), 3, true); };
    // Supplies the numbers for the labels. The view's own bounds are set first and remain when
    // autobounds is off, the curve is not in the object or the record has no get_min_max_values.
    auto bounds = [this](int curve, double* min, double* max)
    {
        *min = viewMin;
        *max = viewMax;
        if (autoboundsMode != DralTypes::autobounds_off && isCurve(dataObject, curve) &&
            guiInterface->get_min_max_values != nullptr)
        {
            RecordLock lock(*this);
            guiInterface->get_min_max_values(dataObject, dataHandle, curve, min, max);
        }
    };
    for (int k = 0; k < count; ++k)
    {
        const int curve = superposed ? curveOfEdits() : shownCurve(k);
        double min = 0.0, max = 0.0;
        bounds(curve, &min, &max);
        const juce::String minText = label(min), maxText = label(max);
        // Same arithmetic as in drawLanes, which keeps the ruler's sections level with the lanes.
        const int laneStart = superposed ? 0
                              : vertical ? static_cast<int>(getWidth() - (k + 1) * L)
                                         : static_cast<int>(k * L);
        drawSingleViewInfoBackground(
            g, labelFont, curve, k, laneStart, superposed ? total : static_cast<int>(L), minText,
            ValueRulerLabels::textWidth(labelFont, minText) + 2, maxText,
            ValueRulerLabels::textWidth(labelFont, maxText) + 2, fontHeight);
    }
}

void MultibpfEditor::drawSingleViewInfoBackground(juce::Graphics& g, juce::Font labelFont,
                                                  int curve, int lane, int laneStart, int size,
                                                  juce::String minText, int minWidth,
                                                  juce::String maxText, int maxWidth,
                                                  int fontHeight)
{
    const int rs = container->getRangeRulerSize();
    // Ticks end at the ruler's edge and take a fifth of its size: a ruler of 40 has ticks of 8,
    // from 32 to 40. Below 15 a fixed 3 keeps them visible.
    const int tick = rs < 15 ? 3 : rs / 5;
    const juce::Rectangle<int> clip = g.getClipBounds();
    const float clipW = static_cast<float>(clip.getWidth()),
                clipH = static_cast<float>(clip.getHeight());
    double low = 0.0, range = 1.0;
    int unusedOffset = 0, unusedSize = 0;
    // These bounds place the zero line; the label texts were already made by the caller.
    getBpfBounds(dataObject, curve, &low, &range, &unusedOffset, &unusedSize);
    const bool vertical = container->isVertical();
    const juce::Colour bg = backgroundColor;
    // Tints the lanes that drawLane frames, in the same shade, so ruler and curve can be matched
    // by eye. The parity comes from the lane position, not from the curve index.
    if (lane % 2 == 1 && layoutSuperposed == 0)
    {
        g.setColour(shadeOf(bg, 0.1f).withAlpha(0.3f));
        if (vertical)
            g.fillRect(laneStart, 0, size, getHeight());
        else
            g.fillRect(0, laneStart, getWidth(), size);
    }
    {
        // Counted again because the caller released its lock after its own count; with no points,
        // nothing beyond the tint is drawn.
        RecordLock lock(*this);
        if (pointCount() <= 0)
            return;
    }
    const float fr = static_cast<float>(rs), ft = static_cast<float>(rs - tick);
    const double s = size;
    // Strict on both sides, so a bound that is exactly 0 gets no extra line. It also implies range
    // > 0, which makes the divisions by range below valid.
    const bool zeroInside = low < 0.0 && 0.0 < low + range;
    g.setColour(foregroundColor);
    if (!vertical)
    {
        // Labels end 2 pixels short of the ruler's edge; on a narrow ruler the start is held at 0,
        // so the beginning of the text stays visible. The y value is a baseline, hence the minimum
        // sits just above the lane's bottom.
        g.drawSingleLineText(minText, std::max(0, rs - minWidth - 2), laneStart + size - 2,
                             juce::Justification::left);
        g.drawHorizontalLine(laneStart + size - 1, ft, fr);
        g.drawSingleLineText(maxText, std::max(0, rs - maxWidth - 2), laneStart + fontHeight,
                             juce::Justification::left);
        g.drawHorizontalLine(laneStart, ft, fr);
        g.setColour(darkShade);
        g.drawLine(clipW - 1.0f, static_cast<float>(laneStart), fr - 1.0f,
                   static_cast<float>(laneStart + size));
        g.setColour(lightShade);
        g.drawLine(clipW, static_cast<float>(laneStart), fr, static_cast<float>(laneStart + size));
        // A light row on the lane's last pixel and a dark one just past it form the groove between
        // neighbouring lanes.
        g.setColour(bg.brighter(0.4f));
        g.drawHorizontalLine(laneStart + size - 1, 0.0f, clipW);
        g.setColour(bg.darker(0.4f));
        g.drawHorizontalLine(laneStart + size, 0.0f, clipW);
        if (zeroInside)
        {
            g.setColour(zeroLineColour);
            // Values grow upwards, so the distance is taken from the lane's bottom: size 100, low
            // -1 and range 4 put zero at 100 - 25 = 75 from the lane's start. Adding 0.5 rounds to
            // the nearest pixel.
            g.drawHorizontalLine(static_cast<int>(s - s / range * (0.0 - low) + 0.5) + laneStart,
                                 0.0f, clipW);
        }
    }
    else
    {
        const juce::Colour fg = foregroundColor;
        const float lineHeight = static_cast<float>(static_cast<int>(labelFont.getHeight() + 2.0f));
        // The line height is added to x because the turned text extends left of its anchor.
        drawRotated(g, minText, labelFont, fg, static_cast<float>(minWidth + 2), lineHeight,
                    static_cast<float>(laneStart - 1) + lineHeight,
                    static_cast<float>(std::max(0, rs - minWidth)));
        g.setColour(fg);
        g.drawVerticalLine(laneStart + size - 1, ft, fr);
        drawRotated(g, maxText, labelFont, fg, static_cast<float>(maxWidth + 2), lineHeight,
                    static_cast<float>(laneStart + size - fontHeight / 2 + 3),
                    static_cast<float>(std::max(0, rs - maxWidth)));
        g.setColour(fg);
        g.drawVerticalLine(laneStart, ft, fr);
        const int edge = clip.getHeight();
        g.setColour(darkShade);
        g.drawHorizontalLine(edge - 1, static_cast<float>(laneStart),
                             static_cast<float>(laneStart + size));
        g.setColour(lightShade);
        g.drawHorizontalLine(edge, static_cast<float>(laneStart),
                             static_cast<float>(laneStart + size));
        g.setColour(bg.darker(0.4f));
        g.drawVerticalLine(laneStart + size - 1, 0.0f, clipH);
        g.setColour(bg.brighter(0.4f));
        g.drawVerticalLine(laneStart + size, 0.0f, clipH);
        if (zeroInside)
        {
            g.setColour(zeroLineColour);
            // Values grow to the right here, so nothing is subtracted from the size: size 100, low
            // -1 and range 4 put zero 25 pixels after the lane's start.
            g.drawVerticalLine(static_cast<int>(s / range * (0.0 - low) + laneStart + 0.5), 0.0f,
                               clipH);
        }
    }
    g.setColour(foregroundColor);
}
