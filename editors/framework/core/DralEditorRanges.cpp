/*
 * Works out an editor's domain and value ranges, maps between pixels and data, and paints the
 * cached pictures and the overlays of a view. Ranges come from one data object or are merged over
 * the designated buffers; the mapping methods then combine viewMin and viewRange with the
 * container's domain and swap the axes when the container is vertical. Ranges therefore have to be
 * set before anything is mapped or painted. The offscreen methods rebuild their pictures for the
 * current size and clear the matching dirty flags, and the overlays take their positions from the
 * same mapping and bound label layout.
 */
#include "editors/framework/core/DralEditor.h"

#include "editors/framework/core/DralRecordCalls.h"
#include "editors/framework/core/LargePicture.h"
#include "editors/framework/widgets/ValueRulerLabels.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace
{
// Values beyond the float range (and NaN) cannot be shown: they fall back to a default.
double toFloatRange(double v, double fallback)
{
    // The seeds DBL_MAX and -DBL_MAX from init_v_range also land here, so a range that no buffer
    // filled in becomes 0 to 1.
    if (!std::isfinite(v) || std::abs(v) > static_cast<double>(FLT_MAX))
        return fallback;
    // Rounding to float here means the bounds kept in the editor equal the floats sent to the
    // autobounds listeners.
    return static_cast<double>(static_cast<float>(v));
}

// Writes text that reads downwards from (tx, ty). The quarter turn sends a point (x, y) of the
// layout to (tx - y, ty + x), so the line's height extends to the left of tx and callers must
// leave about one line height there. With tx 14 and ty 2, the point (10, 3) lands on (11, 12).
void drawRotatedText(juce::Graphics& g, const juce::String& text, const juce::Font& font,
                     juce::Colour colour, float width, float tx, float ty)
{
    auto layout = DralEditor::getTextLayout(text, font, colour, width);
    juce::Graphics::ScopedSaveState state(g);
    g.addTransform(
        juce::AffineTransform::rotation(juce::MathConstants<float>::halfPi).translated(tx, ty));
    layout.draw(g, {0.0f, 0.0f, width, font.getHeight()});
}
} // namespace

// Looks up the designated buffers through the record and skips those that come back null, so the
// result can be shorter than designatedBufferCount. It is empty when there is no record or no
// get_buffer slot.
juce::Array<void*> DralEditor::collectBuffers()
{
    juce::Array<void*> buffers;
    auto* record = getInterface();
    if (record == nullptr || record->get_buffer == nullptr)
        return buffers;
    if (allBufferIndices)
    {
        const int n = designatedBufferCount();
        for (int b = 0; b < n; ++b)
            if (void* o = record->get_buffer(dataObject, dataHandle, b))
                buffers.add(o);
    }
    else
    {
        // Entries of visibleBuffers count from 1 and get_buffer counts from 0: entry 1 asks for
        // buffer 0.
        for (int entry : visibleBuffers)
            if (void* o = record->get_buffer(dataObject, dataHandle, entry - 1))
                buffers.add(o);
    }
    return buffers;
}

// Counts what was asked for, not what exists; callers pair it with collectBuffers to tell an empty
// choice from missing buffers.
int DralEditor::designatedBufferCount()
{
    if (!allBufferIndices)
        return visibleBuffers.size();
    auto* record = getInterface();
    return record != nullptr && record->get_num_buffers != nullptr
               ? record->get_num_buffers(dataObject, dataHandle)
               : 0;
}

void DralEditor::initOriginalLength(bool reset)
{
    if (!allBuffersVisible)
    {
        // The current domain goes in as the starting value, so whatever the overload leaves
        // unwritten stays as it was.
        double length = domainLength;
        double start = domainStart;
        initOriginalLength(reset, dataObject, &length, &start);
        domainLength = length;
        domainStart = start;
        return;
    }
    const juce::Array<void*> buffers = collectBuffers();
    // Every designated buffer missing is treated as no buffer: a start at the largest
    // double would misplace the whole domain.
    if (designatedBufferCount() < 1 || buffers.isEmpty())
    {
        domainLength = 1.0;
        domainStart = 0.0;
        return;
    }
    // Length and start are merged separately, the largest of one and the smallest of the other.
    // Buffers with start 0, length 5 and start 2, length 8 give start 0 and length 8.
    double length = 0.0;
    double start = DBL_MAX;
    for (void* buffer : buffers)
    {
        double l = 0.0;
        double s = DBL_MAX;
        initOriginalLength(reset, buffer, &l, &s);
        if (l > length)
            length = l;
        if (s < start)
            start = s;
    }
    domainLength = length;
    domainStart = start;
}

void DralEditor::init_v_range(bool reset, DralTypes::autobounds_mode mode)
{
    // The seeds are inverted so that the first real value replaces both. Buffers spanning -1 to 2
    // and 0 to 5 merge to -1 to 5.
    double min = DBL_MAX;
    double max = -DBL_MAX;
    if (!allBuffersVisible)
    {
        init_v_range(reset, dataObject, &min, &max);
    }
    else
    {
        if (designatedBufferCount() < 1)
        {
            min = 0.0;
            max = 1.0;
        }
        else
        {
            for (void* buffer : collectBuffers())
            {
                double bmin = DBL_MAX;
                double bmax = -DBL_MAX;
                init_v_range(reset, buffer, &bmin, &bmax);
                if (bmin < min)
                    min = bmin;
                if (bmax > max)
                    max = bmax;
            }
        }
    }
    min = toFloatRange(min, 0.0);
    max = toFloatRange(max, 1.0);
    dataMin = min;
    dataMax = max;
    // The data range is stored in either case, but with autobounds off the view keeps its own
    // bounds. Listeners are called last, when the view fields already hold the new range.
    if (mode != DralTypes::autobounds_off)
    {
        viewMin = min;
        viewMax = max;
        viewRange = std::abs(max - min);
        for (auto* l : autoBoundsListeners)
            l->autoboundsChanged(this, static_cast<float>(min), static_cast<float>(max));
    }
}

// ---------------------------------------------------------------- coordinates

int DralEditor::editorGetX(double v)
{
    const double w = getWidth();
    if (container != nullptr && container->isVertical())
        return DralUtilities::roundPixel(w / viewRange * (v - viewMin));
    const double range = container != nullptr ? container->getDomainRange() : 0.0;
    // Without a container, or with an empty domain, everything falls on column 0 instead of being
    // divided by zero.
    if (range == 0.0)
        return 0;
    return DralUtilities::roundPixel(w / range * (v - container->getDomainMin()));
}

int DralEditor::editorGetY(double v)
{
    const double h = getHeight();
    if (container != nullptr && container->isVertical())
        return DralUtilities::roundPixel(h / container->getDomainRange() *
                                         (v - container->getDomainMin()));
    // Pixels grow downwards while values grow upwards, hence the subtraction from the height: at
    // height 100 with a view from 0 to 4, the value 1 lands on row 75. In a vertical container the
    // domain runs down the view and needs no flip.
    return DralUtilities::roundPixel(h - h / viewRange * (v - viewMin));
}

double DralEditor::editorGetInvX(double p)
{
    const double w = getWidth();
    if (container != nullptr && container->isVertical())
        return p / (w / viewRange) + viewMin;
    const double range = container != nullptr ? container->getDomainRange() : 0.0;
    const double min = container != nullptr ? container->getDomainMin() : 0.0;
    // With a range of 0 and a positive width, w / range is infinite and p divided by it is 0, so
    // the domain minimum comes back. With a width of 0 the result is not finite, which
    // drawDomainRulerGrid tests for.
    return p / (w / range) + min;
}

double DralEditor::editorGetInvY(double p)
{
    const double h = getHeight();
    if (container != nullptr && container->isVertical())
        return p / (h / container->getDomainRange()) + container->getDomainMin();
    // Undoes editorGetY without rounding: row 75 at height 100 with a view from 0 to 4 gives 25 /
    // 25 + 0 = 1.
    return (h - p) / (h / viewRange) + viewMin;
}

// ---------------------------------------------------------------- cached images

void DralEditor::updateBackgroundOffscreens()
{
    if (!visible)
        return;
    const int w = getWidth();
    const int h = getHeight();
    if (w < 1 || h < 1)
    {
        createAndDrawRangeRulerBackground();
        return;
    }
    // A juce::Image is a shared handle, so this copy keeps the previous pixels alive once
    // backgroundImage is replaced. The stretch below runs only when the size differs, so the clear
    // has then touched a new picture and not this one.
    const juce::Image old = backgroundImage;
    const int dw = std::abs(old.getWidth() - w);
    const int dh = std::abs(old.getHeight() - h);
    const bool oldEmpty = old.getWidth() == 0 || old.getHeight() == 0;
    const juce::Image::PixelFormat format = backgroundImageFormat();
    // Always the editor's size: a picture a pixel or two short would leave the view's last
    // rows and columns to whatever lay there.
    if (dw != 0 || dh != 0 || !old.isValid() || old.getFormat() != format)
        backgroundImage = newPicture(format, w, h);
    backgroundImage.clear(backgroundImage.getBounds(), backgroundImageBase());

    juce::Graphics g(backgroundImage);
    // Going from 400 x 200 to 402 x 201 paints afresh; going to 410 x 200 stretches, unless the
    // old picture was empty or a redraw is pending.
    if ((dw < 3 && dh < 3) || oldEmpty || redrawPending)
    {
        auto* record = getInterface();
        if (!allBuffersVisible)
        {
            const DralRecordLock lock(record, dataObject, dataHandle);
            paintEditor(g);
        }
        else
        {
            // Painting the other buffers may change foregroundColor, so it is put back before the
            // editor's own data is painted.
            const juce::Colour savedForeground = foregroundColor;
            paintEditorBackground(g);
            for (void* buffer : collectBuffers())
            {
                // The editor's own object is skipped here and painted after the loop, which puts
                // it on top of the others.
                if (buffer == dataObject)
                    continue;
                // One scratch picture per size, not one per buffer and frame.
                if (!bufferScratch.isValid() || bufferScratch.getWidth() != w ||
                    bufferScratch.getHeight() != h)
                    bufferScratch = newPicture(juce::Image::ARGB, w, h);
                bufferScratch.clear(bufferScratch.getBounds(),
                                    juce::Colours::white.withAlpha(0.0f));
                {
                    // The inner block ends the drawing context and the buffer's lock before the
                    // scratch picture is read, so only one buffer is locked at a time.
                    juce::Graphics tg(bufferScratch);
                    const DralRecordLock lock(record, buffer, dataHandle);
                    paintEditorForeground(tg, buffer);
                }
                g.drawImage(bufferScratch, 0, 0, w, h, 0, 0, w, h);
            }
            foregroundColor = savedForeground;
            const DralRecordLock lock(record, dataObject, dataHandle);
            paintEditorForeground(g, dataObject);
        }
        // Only a real paint clears the flags; the stretched picture stays dirty, so a later update
        // still has work to do.
        backgroundImageDirty = false;
        redrawPending = false;
    }
    else
    {
        // Live resize: stretch the old picture and repaint once the size settles.
        g.drawImage(old, 0, 0, w, h, 0, 0, old.getWidth(), old.getHeight());
        backgroundImageDirty = true;
    }
    createAndDrawRangeRulerBackground();
}

void DralEditor::updateOpacityOffscreen()
{
    const int w = getWidth();
    const int h = getHeight();
    if (w < 1 || h < 1)
        return;
    if (!opacityImage.isValid() || opacityImage.getWidth() != w || opacityImage.getHeight() != h)
        opacityImage = newPicture(juce::Image::ARGB, w, h);
    // The fill that follows may be translucent and is blended over what is there, so without this
    // clear a reused picture would grow denser with each update.
    opacityImage.clear(opacityImage.getBounds(), juce::Colours::white.withAlpha(0.0f));
    juce::Graphics g(opacityImage);
    paintOpacityBackground(g);
    opacityImageDirty = false;
}

void DralEditor::paintOpacityBackground(juce::Graphics& g)
{
    // The opacity is a ceiling, not a factor: with opacity 0.4, an alpha of 1 becomes 0.4 while an
    // alpha of 0.2 stays.
    juce::Colour c = backgroundColor;
    if (c.getFloatAlpha() > opacity)
        c = c.withAlpha(opacity);
    g.fillAll(c);
}

void DralEditor::createAndDrawRangeRulerBackground()
{
    // On another thread this waits for the JUCE message thread. updateBackgroundOffscreens calls
    // in after its record locks have gone out of scope, so that path does not wait here while
    // holding data.
    const juce::MessageManagerLock lock;
    const int w = getWidth();
    const int h = getHeight();
    if (w < 1 || h < 1 || container == nullptr || !container->isRangeRulerVisible())
    {
        // Nothing to show: no picture of an earlier size stays on the ruler.
        rangeRulerImage = juce::Image();
        return;
    }
    const int size = container->getRangeRulerSize();
    const bool vertical = container->isVertical();
    // The ruler lies along the value axis: the view's width by the ruler's size when vertical, the
    // ruler's size by the view's height otherwise. Neither side goes below one pixel.
    const int bw = juce::jmax(1, vertical ? w : size);
    const int bh = juce::jmax(1, vertical ? size : h);
    if (!rangeRulerImage.isValid() || rangeRulerImage.getWidth() != bw ||
        rangeRulerImage.getHeight() != bh)
        rangeRulerImage = newPicture(juce::Image::ARGB, bw, bh);
    rangeRulerImage.clear(rangeRulerImage.getBounds(), backgroundColor);
    juce::Graphics g(rangeRulerImage);
    drawInfoBackground(g);
    rangeRulerImageDirty = false;
}

// ---------------------------------------------------------------- overlays

void DralEditor::drawRegionSelection(juce::Graphics& g)
{
    if (container == nullptr || !container->getRegionSelectionVisible())
        return;
    double start = 0.0;
    double end = 0.0;
    container->getRegionSelectionBounds(&start, &end);
    const bool vertical = container->isVertical();
    const int p1 = vertical ? editorGetY(start) : editorGetX(start);
    const int p2 = vertical ? editorGetY(end) : editorGetX(end);
    // Far-off regions have saturated pixels: clip to the view in 64 bits, so the renderer
    // only ever sees the visible part. A collapsed region is one pixel wide.
    const int64_t length = vertical ? getHeight() : getWidth();
    const int64_t lo = juce::jlimit<int64_t>(0, length, p1);
    // In a view 500 wide, pixels -40 and 120 give 0 to 120; 30 and 30 give 30 to 31; two ends at
    // 500 or beyond give an empty span and nothing is drawn.
    const int64_t hi = juce::jlimit<int64_t>(0, length, p2 > p1 ? int64_t{p2} : int64_t{p1} + 1);
    if (hi <= lo)
        return;
    g.setColour(container->getRegionSelectionColor().withAlpha(0.3f));
    const int from = static_cast<int>(lo);
    const int size = static_cast<int>(hi - lo);
    if (vertical)
        g.fillRect(0, from, getWidth(), size);
    else
        g.fillRect(from, 0, size, getHeight());
}

void DralEditor::drawViewName(juce::Graphics& g)
{
    if (isSuperposedView() || !drawViewNameFlag)
        return;
    const juce::Colour colour = foregroundColor.withAlpha(0.8f);
    g.setColour(colour);
    g.setFont(font);
    if (container != nullptr && container->isVertical())
        drawRotatedText(g, viewName, font, colour,
                        static_cast<float>(font.getStringWidth(viewName) + 2),
                        std::floor(font.getHeight()) + 2.0f, 2.0f);
    else
        g.drawSingleLineText(viewName, 2, getHeight() - 2, juce::Justification::left);
}

// In a superposed stack only the foremost view writes, since the labels would share one corner.
// viewBoundsCornerEnd and drawViewBounds both ask here, so the space kept for a label matches
// whether it is drawn.
bool DralEditor::writesViewBounds()
{
    // Where the container's value ruler shows, it writes the bounds; where it gave way to
    // the views, the view writes them.
    return drawViewBoundsFlag && !(isSuperposedView() && !foremost) &&
           !(container != nullptr && container->isRangeRulerShown());
}

namespace
{
// Where the view's bound labels go: across the value axis they take a line each; where they
// would overlap, a level view writes only the maximum (side by side, "1" and "0" would read as
// one figure), a turned one only the near label; none where not even one fits. (Turned, the
// far label stands a line's height in from the far edge.) Along the domain axis at 2, but the
// bound beside the domain ruler clear of the label it writes at the start; the other meets no
// label there and stays by its corner.
struct BoundLabels
{
    bool any = false, both = false;
    float maxAlong = 2.0f, minAlong = 2.0f;
};

BoundLabels boundLabels(const juce::Font& font, bool vertical, int width, int height,
                        DralContainer* container)
{
    BoundLabels l;
    const float fh = std::floor(font.getHeight());
    const float across = static_cast<float>(vertical ? width : height);
    // With a font height of 14.5, both labels need 14 + 14.5 + 2 = 30.5 pixels in a level view and
    // 14 + 29 + 2 = 45 in a turned one. A single label needs 14.5.
    l.both = across >= fh + (vertical ? 2.0f : 1.0f) * font.getHeight() + 2.0f;
    l.any = l.both || across >= font.getHeight();
    auto along = [container](bool maximum)
    {
        return static_cast<float>(
            juce::jmax(2, container != nullptr ? container->getViewBoundsIndent(maximum) : 0));
    };
    l.maxAlong = along(true);
    l.minAlong = along(false);
    return l;
}
} // namespace

// Gives the column where the maximum's label ends in a level view, or 0 where no label is written.
// A label starting at 2 with a text 20 wide ends at 22.
int DralEditor::viewBoundsCornerEnd()
{
    const bool vertical = container != nullptr && container->isVertical();
    if (vertical || !writesViewBounds())
        return 0;
    const BoundLabels l = boundLabels(font, vertical, getWidth(), getHeight(), container);
    if (!l.any)
        return 0;
    // The text measured here has to be built the same way as maxText in drawViewBounds, or the
    // readout would overlap the label or stand off from it.
    return static_cast<int>(l.maxAlong) + font.getStringWidth(juce::String(viewMax));
}

int DralEditor::cornerReadoutLeft()
{
    // A label's gap past the corner label, never over it ("82.01411" over "1" reads as
    // another figure), or past the corner: where the value ruler writes the bounds, the
    // view's corner still shows a point at its maximum (the envelope's first), which a
    // ground there would hide.
    return viewBoundsCornerEnd() + ValueRulerLabels::levelGap;
}

void DralEditor::drawCornerReadout(juce::Graphics& g, const juce::Font& readoutFont,
                                   const juce::String& text)
{
    if (text.isEmpty() || (container != nullptr && container->isVertical()))
        return;
    const int left = cornerReadoutLeft();
    // This can be negative in a narrow view; the width test below then rejects any text.
    const int room = getWidth() - left;
    int width = 0;
    {
        const juce::MessageManagerLock lock;
        width = static_cast<int>(std::ceil(readoutFont.getStringWidthFloat(text)));
    }
    // Never cut: a figure lost to an ellipsis reads as another value.
    if (width > room)
        return;
    constexpr int top = 2;
    constexpr int height = 10;
    g.setFont(readoutFont);
    {
        // The ground covers the text alone: the curves beside it stay in sight, and the
        // view's last column, its edge, too.
        const juce::Graphics::ScopedSaveState state(g);
        // The ground is made opaque whatever the background's alpha, so curves do not show through
        // the figures. With left 30, room 70 and a text 70 wide, it covers columns 29 to 98 and
        // leaves column 99.
        g.setColour(backgroundColor.withAlpha(1.0f));
        g.fillRect(left - 1, top, juce::jmin(width + 2, room), height);
    }
    g.drawText(text, left, top, room, height, juce::Justification::centredLeft, false);
}

juce::String DralEditor::fittedViewCoordinates(double t, double v, const juce::Font& readoutFont)
{
    // The two spans are what one pixel is worth on each axis: a domain of 10 over 200 pixels gives
    // 0.05. They set how coarsely fittedCoordinates may round.
    const double tSpan = std::abs(editorGetInvX(1) - editorGetInvX(0));
    const double vSpan = std::abs(editorGetInvY(0) - editorGetInvY(1));
    return fittedCoordinates(t, v, tSpan, vSpan, readoutFont, cornerReadoutRoom());
}

juce::String DralEditor::coordinatesText(double t, double v)
{
    char text[64];
    // Seven significant digits keep each number to about 14 characters even with sign and
    // exponent, so two of them and the dash fit the 64 bytes.
    std::snprintf(text, sizeof(text), "%.7g - %.7g", t, v);
    return text;
}

juce::String DralEditor::fittedCoordinates(double t, double v, double tSpan, double vSpan,
                                           const juce::Font& font, int room)
{
    const juce::MessageManagerLock lock;
    auto fits = [&](const juce::String& s)
    { return font.getStringWidthFloat(s) <= static_cast<float>(room); };
    const juce::String whole = coordinatesText(t, v);
    if (fits(whole))
        return whole;
    // The fewest decimals that keep a number within a pixel of the view of its value.
    auto fewest = [](double value, double span)
    {
        constexpr int most = 15;
        // For 3.14159 and a span of 0.05, no decimals miss by 0.14, while one decimal gives 3.1
        // and misses by 0.042, so the answer is 1. A value that is never close enough gets 15.
        for (int d = 0; d < most; ++d)
        {
            const double step = std::pow(10.0, -d);
            if (std::abs(std::round(value / step) * step - value) <= span)
                return d;
        }
        return most;
    };
    const int dt = fewest(t, tSpan), dv = fewest(v, vSpan);
    // Decimals are dropped together, but neither number goes below its own minimum: with dt 2 and
    // dv 4, step 3 writes 3 and 4 decimals, step 1 writes 2 and 4. If even that is too wide, the
    // result is empty and drawCornerReadout draws nothing.
    for (int d = 7; d >= 0; --d)
    {
        const juce::String s = ValueRulerLabels::text(t, std::max(d, dt)) + " - " +
                               ValueRulerLabels::text(v, std::max(d, dv));
        if (fits(s))
            return s;
    }
    return {};
}

void DralEditor::drawViewBounds(juce::Graphics& g)
{
    if (!writesViewBounds())
        return;
    const juce::Colour colour = foregroundColor.withAlpha(0.8f);
    g.setColour(colour);
    g.setFont(font);
    const juce::String minText(viewMin);
    const juce::String maxText(viewMax);
    const float fh = std::floor(font.getHeight());
    const bool vertical = container != nullptr && container->isVertical();
    const BoundLabels l = boundLabels(font, vertical, getWidth(), getHeight(), container);
    if (!l.any)
        return;
    if (vertical)
    {
        drawRotatedText(g, minText, font, colour,
                        static_cast<float>(font.getStringWidth(minText) + 2), fh, l.minAlong);
        if (l.both)
            drawRotatedText(g, maxText, font, colour,
                            static_cast<float>(font.getStringWidth(maxText) + 2),
                            static_cast<float>(getWidth()) - font.getHeight() - 2.0f, l.maxAlong);
    }
    else
    {
        // The maximum goes at the top and is the one kept when there is room for a single label;
        // viewBoundsCornerEnd relies on that choice.
        g.drawSingleLineText(maxText, static_cast<int>(l.maxAlong), static_cast<int>(fh),
                             juce::Justification::left);
        if (l.both)
            g.drawSingleLineText(minText, static_cast<int>(l.minAlong), getHeight() - 2,
                                 juce::Justification::left);
    }
}

void DralEditor::drawViewDomainBounds(juce::Graphics& g)
{
    if (!drawViewDomainBoundsFlag || container == nullptr)
        return;
    const auto unit = container->getDomainRulerTimeUnit();
    const int decimals = unit == DralTypes::time_milliseconds ? 0 : -1;
    const juce::String minText =
        DralUtilities::getFormattedTimeString(container->getDomainMin(), unit, decimals);
    const juce::String maxText =
        DralUtilities::getFormattedTimeString(container->getDomainMax(), unit, decimals);
    g.setColour(foregroundColor);
    g.setFont(font);
    const int maxWidth = font.getStringWidth(maxText);
    if (!container->isVertical())
    {
        const int baseline = static_cast<int>(font.getHeight() - 2.0f);
        g.drawSingleLineText(minText, 0, baseline, juce::Justification::left);
        // The end label is placed by its own width, so it finishes two pixels short of the right
        // edge.
        g.drawSingleLineText(maxText, getWidth() - maxWidth - 2, baseline,
                             juce::Justification::left);
    }
    else
    {
        const float f = std::floor(font.getHeight() + 2.0f);
        const float w = static_cast<float>(getWidth());
        drawRotatedText(g, minText, font, foregroundColor,
                        static_cast<float>(font.getStringWidth(minText) + 2), w - f, 0.0f);
        drawRotatedText(g, maxText, font, foregroundColor, static_cast<float>(maxWidth + 2), w - f,
                        static_cast<float>(getHeight() - maxWidth - 4));
    }
}

void DralEditor::drawDomainRulerGrid(juce::Graphics& g)
{
    if (container == nullptr || !container->isDomainRulerGridVisible())
        return;
    if (isSuperposedView() && !foremost)
        return;
    const bool vertical = container->isVertical();
    const int length = vertical ? getHeight() : getWidth();
    auto pixel = [this, vertical](double t) { return vertical ? editorGetY(t) : editorGetX(t); };
    const double first = vertical ? editorGetInvY(0.0) : editorGetInvX(0.0);
    const double last = vertical ? editorGetInvY(getHeight()) : editorGetInvX(getWidth());
    // A view without size gives infinite or NaN ends and is turned away here, as is a domain that
    // ends at or before 0.
    if (!std::isfinite(first) || !std::isfinite(last) || last <= 0.0 || first > last)
        return;
    double gridStep =
        DralUtilities::findBestTimeStepWithUnit(last - first, container->getDomainRulerTimeUnit());
    // Written as a negated comparison so that NaN also falls back to a step of 1.
    if (!(gridStep > 0.0))
        gridStep = 1.0;

    // The label one step in serves as a sample of how wide the ruler's figures are at this zoom.
    const double next = first + gridStep;
    const juce::String label = DralUtilities::formatDecimalString(
        juce::String(next), DralUtilities::getNumOfDigits(next), false);
    int lw = 0;
    {
        const juce::MessageManagerLock lock;
        lw = font.getStringWidth(label);
    }
    // In 64 bits: at extreme zoom the pixels saturate and these sums would overflow.
    const int64_t d = std::abs(int64_t{pixel(next)} - pixel(first));
    int factor = 1;
    // Thins the grid when labels are wider than the steps. With steps 20 pixels apart, a label 50
    // wide exceeds 2 * 20 - 2 = 38 but not 78, so the factor is 4 and lines stand 80 apart; a
    // label 90 wide gives 6.
    if (lw > 4 * d - 2)
        factor = 6;
    else if (lw > 2 * d - 2)
        factor = 4;
    else if (lw > d - 2)
        factor = 2;
    const double increment = gridStep * factor;
    // Rounds towards zero to a multiple of the increment. With factor 1, first 7 and step 2 the
    // start is 6, and the loop begins one step earlier: 4, 6, 8.
    const double start = first == 0.0 ? 0.0 : std::trunc(first / increment) * increment;

    g.setColour(chainBackground().contrasting(0.2f));
    // Bounded by the pixel length and stopped when the value no longer advances, so huge
    // or badly scaled domains cannot spin here.
    const int maxLines = length + 64;
    // This equals the value of the first pass, which is why the test for a stuck value applies
    // only from the second pass on.
    double previous = start - gridStep;
    for (int i = 0; i < maxLines; ++i)
    {
        // Computed from the index rather than by adding up, so rounding errors do not accumulate
        // along the grid.
        const double t = (start - gridStep) + increment * i;
        if (!(t < last) || (i > 0 && t == previous))
            break;
        previous = t;
        // One crisp pixel per line.
        if (vertical)
            g.drawHorizontalLine(editorGetY(t), 0.0f, static_cast<float>(getWidth()));
        else
            g.drawVerticalLine(editorGetX(t), 0.0f, static_cast<float>(getHeight()));
    }
}

juce::TextLayout DralEditor::getTextLayout(juce::String text, juce::Font textFont,
                                           juce::Colour colour, float width)
{
    juce::AttributedString s;
    s.append(text, textFont, colour);
    juce::TextLayout layout;
    // Text wider than this wraps onto further lines; the label callers here pass the string's
    // width plus 2 to keep it on one.
    layout.createLayout(s, width);
    return layout;
}
