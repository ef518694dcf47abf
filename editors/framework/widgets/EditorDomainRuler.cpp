/*
 * Draws a time axis into an offscreen image and turns mouse drags on it into scrolling or zooming
 * of its owner. initRuler takes a snapshot of the owner's bounds, zoom and colours and derives the
 * tick step, initOffscreen redraws the image, and paint only copies it. A change that can alter
 * the step therefore needs initRuler first, then initOffscreen, then repaint; a change of colour
 * or visibility can leave out the first. Drawing reads the owner's live values, while the snapshot
 * only tells containerChanged whether a redraw is due. The mouse methods share the last drag
 * distances and the zooming flag, which mouseUp clears for the next gesture.
 */
#include "editors/framework/widgets/EditorDomainRuler.h"
#include "editors/framework/core/DirectCanvas.h"

#include "editors/framework/core/DralEditor.h"
#include "editors/framework/widgets/ValueRulerLabels.h"
#include "editors/framework/core/LargePicture.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

namespace
{
// A double such as 1e39 is finite but lies outside the float range, where the conversion is
// undefined, so the range is tested as well as finiteness.
bool finiteAsFloat(double v)
{
    return std::isfinite(v) && std::abs(v) <= static_cast<double>(FLT_MAX);
}
// NaN, infinities and values too large for a float all become 0. A caller that must tell those
// from a real 0 asks finiteAsFloat first, as initRuler does for the bounds.
float toFloat(double v)
{
    return finiteAsFloat(v) ? static_cast<float>(v) : 0.0f;
}
float f(int v)
{
    return static_cast<float>(v);
}
} // namespace

// The ruler is allocated with new and handed out as a raw pointer, so deleting it is up to the
// receiver.
EditorDomainRuler* createEditorDomainRuler(EditorDomainRulerOwner* owner)
{
    return new EditorDomainRuler(owner);
}

// The owner is kept as a raw pointer and queried at once by initRuler, so it must not be null and
// must outlive the ruler. The component has no size yet, so initRuler takes its fallback branch
// here and leaves step at 1; the first resized() finds the real step.
EditorDomainRuler::EditorDomainRuler(EditorDomainRulerOwner* rulerOwner) : owner(rulerOwner)
{
    setOpaque(false);
    offscreen = juce::Image();
    initRuler();
}

EditorDomainRuler::~EditorDomainRuler() = default;

int EditorDomainRuler::lengthAlong() const
{
    return owner->isVertical() ? getHeight() : getWidth();
}
int EditorDomainRuler::lengthAcross() const
{
    return owner->isVertical() ? getWidth() : getHeight();
}

// Pixels per unit of domain time: 800 pixels over a range of 4000 give 0.2. An empty range gives
// infinity, or NaN when the length is 0 too, so callers have to cope with both.
double EditorDomainRuler::ppm()
{
    return lengthAlong() / owner->getDomainRange();
}

double EditorDomainRuler::pixelOf(double t)
{
    return ppm() * (t - owner->getDomainMin());
}

// Rounds to a whole pixel, and a time far outside the ruler comes back saturated. Callers that add
// to the result do so in 64 bits.
int EditorDomainRuler::rulerGetX(double t)
{
    return DralUtilities::roundPixel(pixelOf(t));
}

// The inverse of pixelOf: at 0.2 pixels per unit and a domain minimum of 1000, pixel 100 gives 100
// / 0.2 + 1000 = 1500. Pixels outside the ruler are allowed, and mouseDrag relies on that to find
// bounds beyond the present ones.
double EditorDomainRuler::rulerGetInvX(float px)
{
    return static_cast<double>(px) / ppm() + owner->getDomainMin();
}

// The multiple of n steps next to the domain minimum, on the side of zero: with step 100, n 2 and
// a minimum of 550 it is 200 * trunc(2.75) = 400. For a minimum of -550 it is -400, which lies
// after the minimum, not before it. n must not be 0, since it ends up in the divisor.
double EditorDomainRuler::getFirstVisibleTimeStep(int n)
{
    const double t0 = owner->getDomainMin();
    if (t0 == 0.0)
        return 0.0;
    const double s = n * step;
    return s * std::trunc(t0 / s);
}

// Measures in labelFont at its current height, so drawRuler sets that height before it asks for
// any width. The lock lets a thread other than the message thread measure text, at the price of
// waiting for the message thread.
int EditorDomainRuler::getRulerTextWidth(const juce::String& text)
{
    const juce::MessageManagerLock lock;
    return labelFont.getStringWidth(text);
}

juce::TextLayout EditorDomainRuler::getRulerTextLayout(const juce::String& text, juce::Font font,
                                                       juce::Colour colour, float width)
{
    return DralEditor::getTextLayout(text, font, colour, width);
}

// Stores what containerChanged compares against and picks the step for the time span on view. It
// has to run again whenever the length, the domain or the unit changes, as all three enter the
// step.
void EditorDomainRuler::initRuler()
{
    const double t0 = owner->getDomainMin();
    const double t1 = lengthAlong() / ppm() + t0;
    cachedOnTop = owner->isDomainRulerOnTop();
    cachedDomainMin = owner->getDomainMin();
    cachedDomainMax = owner->getDomainMax();
    cachedGround = owner->getBackgroundColor();
    // t1 is the time at the far end. With no length or an empty domain it is not above t0, and
    // with NaN the comparison fails too, so such rulers get the neutral values below instead of a
    // step search over a meaningless span.
    if (t1 > t0 && finiteAsFloat(t0) && finiteAsFloat(t1))
    {
        cachedRangeMax = toFloat(owner->getRangeMax());
        cachedZoom = toFloat(owner->getZoom());
        cachedTransposition = toFloat(owner->getTransposition());
        step = DralUtilities::findBestTimeStepWithUnit(t1 - t0, timeUnit);
        // Written as a negation so that a NaN step is replaced as well as a zero or negative one.
        // drawRuler divides by step.
        if (!(step > 0.0))
            step = 1.0;
    }
    else
    {
        cachedRangeMax = 0.0f;
        cachedZoom = 1.0f;
        cachedTransposition = 0.0f;
        step = 1.0;
    }
}

// Redraws the whole image at the present size and allocates a new one only when the size has
// changed. A ruler without area returns early and keeps whatever image it had.
void EditorDomainRuler::initOffscreen()
{
    const int w = getWidth();
    const int h = getHeight();
    if (w < 1 || h < 1)
        return;
    if (!offscreen.isValid() || offscreen.getWidth() != w || offscreen.getHeight() != h)
        offscreen = newPicture(juce::Image::ARGB, w, h);
    // A reused image still holds the last drawing. With a translucent background fillAll would
    // blend over it, so it is wiped to transparent first.
    offscreen.clear(offscreen.getBounds(), juce::Colours::white.withAlpha(0.0f));
    juce::Graphics g(offscreen);
    paintRuler(g);
}

void EditorDomainRuler::paint(juce::Graphics& g)
{
    if (offscreen.isValid())
        DirectCanvas::drawImageAt(g, offscreen, 0, 0);
}

// The length decides the step, so initRuler must come before the drawing.
void EditorDomainRuler::resized()
{
    initRuler();
    initOffscreen();
}

void EditorDomainRuler::containerChanged()
{
    // The labels are the domain's (a window moved to a new extent at the same zoom draws
    // new ones), the colours the container's.
    if (owner->getDomainMin() == cachedDomainMin && owner->getDomainMax() == cachedDomainMax &&
        owner->getBackgroundColor() == cachedGround &&
        owner->getRangeMax() == static_cast<double>(cachedRangeMax) &&
        owner->getZoom() == static_cast<double>(cachedZoom) &&
        owner->getTransposition() == static_cast<double>(cachedTransposition) &&
        owner->isDomainRulerOnTop() == cachedOnTop)
    {
        // Nothing the image depends on has changed, so copying the present one again is enough.
        repaint();
        return;
    }
    initRuler();
    initOffscreen();
    repaint();
}

// Once this has been called, textColour returns this colour and no longer derives one from the
// owner's background. Colours do not enter the step, so initRuler is not needed.
void EditorDomainRuler::setDomainRulerForegroundColor(juce::Colour c)
{
    foregroundColour = c;
    foregroundSet = true;
    initOffscreen();
    repaint();
}

void EditorDomainRuler::setDomainRulerBackgroundColor(juce::Colour c)
{
    backgroundColour = c;
    backgroundSet = true;
    initOffscreen();
    repaint();
}

// The unit is stored before initRuler because the step search reads it. The label texts follow the
// unit as well, hence the full redraw.
void EditorDomainRuler::setDomainRulerTimeUnit(DralTypes::time_unit_type unit)
{
    timeUnit = unit;
    initRuler();
    initOffscreen();
    repaint();
}

void EditorDomainRuler::setDomainRulerDashesVisible(bool v)
{
    dashesVisible = v;
    initOffscreen();
    repaint();
}

void EditorDomainRuler::setTimeUnitVisible(bool v)
{
    timeUnitVisible = v;
    initOffscreen();
    repaint();
}

void EditorDomainRuler::setShowJustBounds(bool v)
{
    showJustBounds = v;
    initOffscreen();
    repaint();
}

juce::Colour EditorDomainRuler::textColour()
{
    if (foregroundSet)
        return foregroundColour;
    const juce::Colour bg = owner->getBackgroundColor();
    if (bg == juce::Colours::white)
        return juce::Colours::black;
    return bg.contrasting(0.5f);
}

// Empties labels first, so that the list describes this pass alone. The background comes before
// the edge line and the ticks, and the unit goes last, over whatever is there.
void EditorDomainRuler::paintRuler(juce::Graphics& g)
{
    labels.clearQuick();
    const juce::Colour bg = backgroundSet ? backgroundColour : owner->getBackgroundColor();
    g.fillAll(bg);
    g.setColour(bg.contrasting(0.1f));
    const bool vertical = owner->isVertical();
    const bool onTop = owner->isDomainRulerOnTop();
    const float w = f(getWidth());
    const float h = f(getHeight());
    // The edge line lies on the side the ticks grow from: the bottom row for a horizontal ruler on
    // top and row 0 for one below, column 1 or the last column for a vertical one.
    if (vertical)
        g.drawVerticalLine(onTop ? 1 : getWidth() - 1, 0.0f, h);
    else
        g.drawHorizontalLine(onTop ? getHeight() - 1 : 0, 0.0f, w);
    if (showJustBounds)
        drawRulerBounds(g);
    else
        drawRuler(g);
    if (timeUnitVisible)
        drawTimeUnit(g);
}

// Works in this order: the label font, the room W that a label needs along the ruler, the sub-tick
// count, the labelling interval m, then one loop that writes labels and ticks together. The font
// height has to be set first because W is measured with it.
void EditorDomainRuler::drawRuler(juce::Graphics& g)
{
    const bool vertical = owner->isVertical();
    const bool onTop = owner->isDomainRulerOnTop();
    const int w = getWidth();
    const int h = getHeight();
    const int along = lengthAlong();
    const int across = lengthAcross();
    const double t0 = owner->getDomainMin();
    // toFloat turns an end that is infinite, NaN or too large into 0, so neither the width
    // measurement nor the loop condition below ever works with such a value.
    const double tEnd = static_cast<double>(toFloat(along / ppm() + t0));

    // A vertical ruler writes its labels level, in the label font's own size: along the
    // ruler each takes a line's height.
    labelFont.setHeight(
        vertical ? levelFontHeight
                 : static_cast<float>(juce::jmax(1, dashesVisible ? across - 4 : across)));
    const int lineHeight = static_cast<int>(std::ceil(labelFont.getHeight()));
    // A level ruler takes the width of the end time's text as the measure for all its labels; a
    // vertical one needs just a line's height and a gap of 2.
    const int W =
        vertical ? lineHeight + 2
                 : getRulerTextWidth(DralUtilities::getFormattedTimeString(tEnd, timeUnit, -1));
    const double Z = pixelOf(t0 + step) - pixelOf(t0);

    // Sub-ticks per step, halved once when they would stand closer than 4 pixels. A step of 30
    // pixels gives 30 / 10 = 3, so count drops to 5 and the spacing becomes 6. With steps under 20
    // pixels the spacing stays below 4 even after halving.
    int count = timeUnit == DralTypes::time_minutes ? 6 : 10;
    if (Z / count < 4.0)
        count /= 2;
    const double s = Z / count;

    // Only every m-th step gets a label, so that neighbours do not touch. With W at 50, steps of
    // 60 pixels give m 1, steps of 30 give 2 (50 <= 58) and steps of 15 give 4 (50 <= 58).
    // Anything tighter gets 6 without a further test.
    int m = 6;
    if (W <= Z - 2)
        m = 1;
    else if (W <= 2 * Z - 2)
        m = 2;
    else if (W <= 4 * Z - 2)
        m = 4;
    // Tying F to multiples of step * m keeps labels on the same times while the domain scrolls.
    // trunc rounds toward zero, so a negative minimum leaves F after it: -550 with step 100 and m
    // 1 gives -500. The loop starts one step earlier, at -600, which covers that gap.
    const double F = t0 == 0.0 ? 0.0 : (step * m) * std::trunc(t0 / (step * m));

    g.setColour(textColour());
    g.setFont(labelFont);

    // Beside level labels the ticks keep the lengths of a thin ruler: the width is theirs.
    const int tickAcross = vertical ? juce::jmin(across, levelTickAcross) : across;
    const int tw4 = tickAcross / 4, tw3 = tickAcross / 3;
    int L = tickAcross / 5;
    // A fifth of a width under 15 would be 2 pixels or less, so short ticks are held at 3.
    if (tickAcross < 15)
        L = 3;
    if (!vertical && !onTop)
        L = across < 20 ? 4 : across / 5;

    // One dash across the ruler at pixel p along it, spanning [a, b] across.
    auto dash = [&](double p, int a, int b)
    {
        // Rounding happens only here. Callers add up unrounded offsets, so the error of one dash
        // is not carried into the next.
        const int q = DralUtilities::roundPixel(p);
        if (vertical)
            g.drawHorizontalLine(q, f(a), f(b));
        else
            g.drawVerticalLine(q, f(a), f(b));
    };
    // Sub-tick span per row of the table: horizontal on top, bottom, vertical on top, not.
    int subA = 0, subB = 0, stepA = 0, stepB = 0, majorA = 0, majorB = 0;
    if (!vertical && onTop)
    {
        // For h = 24, L is 4 and the spans are 20 to 23 for sub-ticks, 18 to 23 for steps and 17
        // to 23 for labelled steps, all ending on the edge line.
        subA = h - L, subB = h - 1, stepA = h - h / 4, stepB = h - 1;
        majorA = h - h / 3 + 1, majorB = h - 1;
    }
    else if (!vertical)
    {
        subA = 1, subB = L, stepA = 1, stepB = h / 4, majorA = 1, majorB = h / 3;
    }
    else if (onTop)
    {
        subA = 2, subB = L, stepA = 2, stepB = tw4, majorA = 2, majorB = tw3 - 1;
    }
    else
    {
        subA = w - L, subB = w - 1, stepA = w - tw4, stepB = w - 1;
        majorA = w - tw3, majorB = w - 1;
    }

    if (dashesVisible)
    {
        const double x0 = pixelOf(F - step);
        for (int j = 1; j < count; ++j)
            dash(j * s + x0, subA, subB);
    }

    // Bounded by the pixel length and stopped when t no longer advances, so any zoom and
    // any bound (huge, infinite) ends.
    const double increment = m * step;
    const int maxLabels = along + 4;
    // With t0 = 550, step 100 and m 2, F is 400 and the labelled times are 300, 500, 700 and so
    // on.
    double previous = F - step;
    for (int k = 0; k < maxLabels; ++k)
    {
        // Computed from k each time rather than by repeated addition, so rounding errors do not
        // pile up along the ruler.
        const double t = (F - step) + increment * k;
        // The negated comparison also ends the loop when t is NaN.
        if (!(tEnd > t) || (k > 0 && t == previous))
            break;
        previous = t;
        const juce::String text = DralUtilities::getFormattedTimeString(t, timeUnit, -1);
        const int tw = getRulerTextWidth(text);
        const double pd = pixelOf(t);
        const int p = DralUtilities::roundPixel(pd);
        if (!vertical)
        {
            // p may be saturated far left of the ruler.
            const int x = DralUtilities::clampToInt(int64_t{p} - tw / 2);
            // A label that would start at or before the left edge is left out whole: 30 pixels of
            // text centred on pixel 12 would start at -3. Its ticks are still drawn below.
            if (x > 0)
            {
                g.drawSingleLineText(text, x, onTop ? h - h / 3 : h - 2, juce::Justification::left);
                labels.add({text, p});
            }
        }
        // In 64 bits: p is saturated where the time has no pixel (an empty domain).
        else if (int64_t{p} - lineHeight / 2 >= levelTop() && int64_t{p} + lineHeight / 2 <= h)
        {
            // Level beside the ticks, centred on its time; only whole labels.
            const int room = dashesVisible ? tw3 + 1 : 2;
            drawLevel(g, text, tw, onTop ? room : 0, w - room, onTop, p);
            labels.add({text, p});
        }
        if (dashesVisible)
        {
            dash(pd, majorA, majorB);
            // A label stands for m steps, so each pass also draws the dashes of the unlabelled
            // steps that follow it. j starts at 1 because the step dash already stands at 0.
            for (int i = 0; i < m; ++i)
            {
                dash(pd + i * Z, stepA, stepB);
                for (int j = 1; j < count; ++j)
                    dash(j * s + pd + i * Z, subA, subB);
            }
        }
    }
}

EditorDomainRuler::BoundTexts EditorDomainRuler::boundTexts()
{
    const int across = lengthAcross();
    const float fh = across > 15 ? 15.0f : f(juce::jmax(1, across));
    // The digits the ruler's pixels tell apart: a bound is known to a pixel's span.
    const double span = owner->getDomainMax() - owner->getDomainMin();
    // A span of 4000 over 800 pixels gives 5 units per pixel. The lower limit of 1 keeps a ruler
    // without length from dividing by zero.
    const double resolution = span / juce::jmax(1, lengthAlong());
    return {juce::Font(fh),
            DralUtilities::getResolvedTimeString(owner->getDomainMin(), timeUnit, resolution),
            DralUtilities::getResolvedTimeString(owner->getDomainMax(), timeUnit, resolution)};
}

// Callers hold the message manager lock, since the start's width is measured here without taking
// it; getRulerTextWidth may take it again on the same thread. On a ruler 200 wide with an end text
// of 50, the start text and its gap may reach no farther than 200 - 2 - 50 = 148.
bool EditorDomainRuler::writesStartBound(const BoundTexts& t)
{
    // Level, the start only where it stands a gap apart from the end: where both do not
    // fit, the end alone, as a value ruler writes its maximum alone.
    return owner->isVertical() || 1 + t.font.getStringWidth(t.min) + ValueRulerLabels::levelGap <=
                                      getWidth() - 2 - getRulerTextWidth(t.max);
}

// Repeats the placement in drawRulerBounds, a left edge of 1 when level and a baseline of
// ceil(ascent) + 1 when vertical, so the two have to change together. It gives 0 when the start
// bound is not written.
int EditorDomainRuler::getStartLabelExtent()
{
    if (!showJustBounds)
        return 0;
    const BoundTexts t = boundTexts();
    const juce::MessageManagerLock lock;
    // Level: from x 1 over its width; down a vertical ruler: from the top over its line.
    if (!owner->isVertical())
        return writesStartBound(t) ? 1 + t.font.getStringWidth(t.min) : 0;
    return static_cast<int>(std::ceil(t.font.getAscent())) + 1 +
           static_cast<int>(std::ceil(t.font.getDescent()));
}

void EditorDomainRuler::drawRulerBounds(juce::Graphics& g)
{
    const BoundTexts t = boundTexts();
    const float fh = t.font.getHeight();
    g.setColour(textColour());
    g.setFont(t.font);
    const juce::String& minText = t.min;
    const juce::String& maxText = t.max;
    const int w = getRulerTextWidth(maxText);
    const int h = getHeight();
    if (!owner->isVertical())
    {
        const double height = h;
        // Centres the line in the height and lifts it by 2: a height of 20 with a font of 15 gives
        // 20 - 2.5 - 2 = 15.5 before the conversion to int.
        const int baseline =
            DralUtilities::saturateToInt(height - (height - static_cast<double>(fh)) * 0.5 - 2.0);
        bool start = true;
        {
            // The lock covers only the measuring and is released before the drawing.
            const juce::MessageManagerLock lock;
            start = writesStartBound(t);
        }
        if (start)
        {
            g.drawSingleLineText(minText, 1, baseline, juce::Justification::left);
            labels.add({minText, 1});
        }
        g.drawSingleLineText(maxText, getWidth() - 2 - w, baseline, juce::Justification::left);
        labels.add({maxText, getWidth() - 2 - w});
    }
    else
    {
        // Level, the start at the top and the end at the bottom.
        const juce::Font font(fh);
        g.drawSingleLineText(minText, 2, static_cast<int>(std::ceil(font.getAscent())) + 1,
                             juce::Justification::left);
        g.drawSingleLineText(maxText, 2, h - 2 - static_cast<int>(std::ceil(font.getDescent())),
                             juce::Justification::left);
    }
}

// With the unit font's height of 8 this is 10. When the unit is hidden or none, drawTimeUnit
// writes nothing and labels may begin at 0.
int EditorDomainRuler::levelTop() const
{
    // Below the unit's line.
    return timeUnitVisible && timeUnit != DralTypes::time_none
               ? static_cast<int>(std::ceil(unitFont.getHeight())) + 2
               : 0;
}

void EditorDomainRuler::drawLevel(juce::Graphics& g, const juce::String& text, int width, int from,
                                  int to, bool leftJustified, int centre)
{
    // Text is placed by its baseline, so the baseline goes below the centre by about a third of
    // the ascent: an ascent of 8 moves it 2.8, rounded to 3 pixels.
    const int baseline =
        centre + juce::roundToInt(g.getCurrentFont().getAscent() * levelCentreOfAscent);
    const int room = to - from - 1;
    if (width <= room)
    {
        g.drawSingleLineText(text, leftJustified ? from + 1 : to - 1 - width, baseline,
                             juce::Justification::left);
        return;
    }
    // Wider than the ruler: pressed together to its width rather than cut.
    const juce::Font font = g.getCurrentFont();
    // The box starts one ascent above the baseline, so squeezed text sits at the same height as
    // text that fits. The last argument lets it shrink to half its width at most.
    const float top = static_cast<float>(baseline) - font.getAscent();
    g.drawFittedText(
        text,
        juce::Rectangle<float>(f(from + 1), top, f(juce::jmax(1, room)), font.getHeight())
            .getSmallestIntegerContainer(),
        leftJustified ? juce::Justification::centredLeft : juce::Justification::centredRight, 1,
        0.5f);
}

void EditorDomainRuler::drawTimeUnit(juce::Graphics& g)
{
    if (timeUnit == DralTypes::time_none)
        return;
    const juce::String text = timeUnit == DralTypes::time_minutes
                                  ? "min"
                                  : (timeUnit == DralTypes::time_seconds ? "sec" : "ms");
    g.setFont(unitFont);
    g.setColour(textColour());
    const bool onTop = owner->isDomainRulerOnTop();
    if (!owner->isVertical())
    {
        g.drawSingleLineText(text, 0, onTop ? 6 : getHeight() - 2, juce::Justification::left);
        return;
    }
    // Level at the top, in the labels' column.
    const int across = getWidth();
    // The same room that drawRuler leaves for its ticks, so unit and labels line up: a width of 40
    // with dashes gives 15 / 3 + 1 = 6.
    const int room = dashesVisible ? juce::jmin(across, levelTickAcross) / 3 + 1 : 2;
    int tw = 0;
    {
        const juce::MessageManagerLock lock;
        tw = unitFont.getStringWidth(text);
    }
    const int baseline = static_cast<int>(std::ceil(unitFont.getAscent())) + 1;
    g.drawSingleLineText(text, onTop ? room + 1 : across - room - 1 - tw, baseline,
                         juce::Justification::left);
}

// The press point is kept for the whole gesture, because mouseDrag passes it on as the point that
// stays put while zooming.
void EditorDomainRuler::mouseDown(const juce::MouseEvent& e)
{
    axisDecided = false;
    pressX = e.x;
    pressY = e.y;
    if (auto* l = owner->getDralListener())
        l->doAction("unboundMouseDrag");
}

// Each event works on the movement since the previous one, not since the press. The first event
// chooses between zooming (across the ruler) and scrolling (along it), and later ones may change
// that choice; then either the zoom or the domain bounds of the owner are changed and the listener
// is told.
void EditorDomainRuler::mouseDrag(const juce::MouseEvent& e)
{
    const bool vertical = owner->isVertical();
    const bool onTop = owner->isDomainRulerOnTop();
    const int factor = DralModifiers::isShiftDown(e.mods) ? 10 : 1;
    const int dx = e.getDistanceFromDragStartX();
    const int dy = e.getDistanceFromDragStartY();
    const int ax = std::abs(lastDragX - dx);
    const int ay = std::abs(lastDragY - dy);
    const int motionAlong = vertical ? ay : ax;
    const int motionAcross = vertical ? ax : ay;

    if (!axisDecided)
    {
        // A tie counts as zooming.
        zooming = motionAcross >= motionAlong;
        if (zooming)
            owner->setZooming(true, false);
        axisDecided = true;
    }
    else if (zooming && motionAlong >= 6 && motionAlong > motionAcross)
    {
        // Changing over takes at least 6 pixels along the other axis within a single event, so a
        // slightly slanted drag keeps its mode. The owner is told about each change.
        zooming = false;
        owner->setZooming(false, false);
    }
    else if (!zooming && motionAcross >= 6 && motionAcross > motionAlong)
    {
        zooming = true;
        owner->setZooming(true, false);
    }

    if (zooming)
    {
        const int lastAcross = vertical ? lastDragX : lastDragY;
        const int across = vertical ? dx : dy;
        int n = factor * (lastAcross - across);
        // The sign is turned so that moving toward the edge line gives a positive n and zooms in:
        // up on a ruler below, down on one on top.
        if ((!vertical && onTop) || (vertical && !onTop))
            n = -n;
        // Zooming out stops at the whole extent: a drag never widens the domain past the
        // data.
        if (n >= 0 || owner->getZoom() > 1.0)
        {
            owner->incrementXZoomFixedPoint(n, vertical ? pressY : pressX);
            // A step may overshoot and land below 1, in which case the default zoom replaces it.
            if (owner->getZoom() < 1.0)
                owner->setDefaultZoom(false);
        }
    }
    else
    {
        const int lastAlong = vertical ? lastDragY : lastDragX;
        const int along = vertical ? dy : dx;
        const int d = factor * (lastAlong - along);
        const double min0 = owner->getDomainMin();
        const double max0 = owner->getDomainMax();
        // Both bounds are shifted by d pixels and converted back to time. At 0.2 pixels per unit,
        // a window of 1000 to 5000 and d = 20 become 1100 and 5100. Dragging toward the start
        // makes d positive and moves the window to later times.
        double newMin = rulerGetInvX(f(d));
        double newMax = rulerGetInvX(f(DralUtilities::clampToInt(int64_t{rulerGetX(max0)} + d)));
        const double span = newMax - newMin;
        const double hMin = owner->getHMin();
        const double rMax = owner->getRangeMax();
        // Below zoom 1 the window is wider than the data, so the limits work the other way round:
        // the window may not start after hMin or end before rMax, which keeps the data inside it.
        // The span is preserved in each case.
        if (owner->getZoom() < 1.0)
        {
            if (d > 0 && newMin > hMin)
            {
                newMin = hMin;
                newMax = hMin + span;
            }
            else if (d <= 0 && newMax < rMax)
            {
                newMax = rMax;
                newMin = rMax - span;
            }
        }
        else
        {
            if (newMin < hMin && d < 0)
            {
                // A window that already starts before hMin stays where it is rather than jumping:
                // with hMin 0, a start of 30 stops at 0, but a start of -10 remains -10. The upper
                // end is handled likewise.
                newMin = min0 > hMin ? hMin : min0;
                newMax = newMin + span;
            }
            else if (newMin >= hMin && d > 0 && newMax > rMax)
            {
                newMax = rMax > max0 ? rMax : max0;
                newMin = newMax - span;
            }
        }
        // When the limits leave both bounds as they were, the owner is not asked to redraw.
        if (newMin != min0 || newMax != max0)
        {
            owner->setDomainBounds(newMin, newMax);
            repaint();
            owner->containerRefresh(-1, true, true);
            owner->refresh();
        }
    }
    // Updated in both modes, so a change of mode in mid-drag starts from the current position and
    // does not jump.
    lastDragX = dx;
    lastDragY = dy;
    if (auto* l = owner->getDralListener())
        l->outputRange();
}

// The distances have to return to 0 because JUCE counts them afresh from the next press; old
// values would make the next drag begin with a leap. Zooming is switched off on the owner even
// after a pure scroll.
void EditorDomainRuler::mouseUp(const juce::MouseEvent&)
{
    lastDragX = lastDragY = 0;
    zooming = false;
    axisDecided = false;
    owner->setZooming(false, false);
    pressX = pressY = 0;
    owner->refresh();
    if (auto* l = owner->getDralListener())
        l->doAction("infiniteMouseDrag");
    setMouseCursor(juce::MouseCursor::NormalCursor);
    if (auto* l = owner->getDralListener())
        l->cursorChanged(juce::MouseCursor::NormalCursor);
    owner->refresh();
}

void EditorDomainRuler::mouseDoubleClick(const juce::MouseEvent& e)
{
    owner->setDefaultZoom(DralModifiers::isAltDown(e.mods));
    if (auto* l = owner->getDralListener())
        l->outputRange();
}
