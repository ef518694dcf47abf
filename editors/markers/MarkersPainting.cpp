/*
 * Converts times to pixels and paints the view from cached pictures with live overlays on top. The
 * background picture holds the markers and is rebuilt when dirty, mostly outside gestures;
 * highlight, time band, paste cursor and drag preview are drawn over it on each paint. Shapes are
 * given as positions along the time axis and across it, and swapped to x and y at the last moment,
 * so one routine serves both orientations. Marker drawing branches twice, by record kind and by
 * solid or slight shape. Running changes are previewed from the pixel offsets the mouse code
 * stores.
 */
#include "editors/markers/MarkersEditor.h"
#include "editors/framework/core/DirectCanvas.h"

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------- geometry

double MarkersEditor::editorGetFX(double t)
{
    if (container == nullptr)
        return 0.0;
    const double w = getWidth();
    // In a vertical view time runs downward, so x shows the value range instead. A range of zero
    // yields 0 rather than a division by zero.
    if (container->isVertical())
        return viewRange != 0.0 ? (t - viewMin) * w / viewRange : 0.0;
    const double range = container->getRange();
    // The time is transposed, scaled to the width and then zoomed. With width 400, range 1000,
    // zoom 2 and no transposition, 250 lands at 250 * 400 / 1000 * 2 = 200.
    return range != 0.0 ? (t + container->getTransposition()) * w / range * container->getZoom()
                        : 0.0;
}

double MarkersEditor::editorGetFY(double t)
{
    if (container == nullptr)
        return 0.0;
    const double h = getHeight();
    // Mirror of editorGetFX: here y carries the value range in a horizontal view. With viewMin -1,
    // viewRange 2 and height 100, the value 0 lands at 50.
    if (!container->isVertical())
        return viewRange != 0.0 ? (t - viewMin) * h / viewRange : 0.0;
    const double range = container->getRange();
    return range != 0.0 ? (t + container->getTransposition()) * h / range * container->getZoom()
                        : 0.0;
}

namespace
{
juce::Rectangle<float> spanRect(bool vertical, float a, float b, float length, float extent)
{
    // A rectangle of negative size counts as empty, so a backward span is turned round first: a 30
    // with length -10 becomes a 20 with length 10. The time band relies on this when its end lies
    // before its start.
    if (length < 0.0f)
    {
        a += length;
        length = -length;
    }
    if (extent < 0.0f)
    {
        b += extent;
        extent = -extent;
    }
    // a and length run along the time axis, b and extent across it; a vertical view swaps both
    // pairs.
    return vertical ? juce::Rectangle<float>(b, a, extent, length)
                    : juce::Rectangle<float>(a, b, length, extent);
}

constexpr float cornerSize = 2.0f;
} // namespace

void MarkersEditor::fillSpan(juce::Graphics& g, int a, int b, int length, int extent)
{
    g.fillRect(spanRect(vertical(), static_cast<float>(a), static_cast<float>(b),
                        static_cast<float>(length), static_cast<float>(extent)));
}

void MarkersEditor::fillRoundedSpan(juce::Graphics& g, float a, float b, float length, float extent)
{
    g.fillRoundedRectangle(spanRect(vertical(), a, b, length, extent), cornerSize);
}

void MarkersEditor::outlineRoundedSpan(juce::Graphics& g, float a, float b, float length,
                                       float extent)
{
    g.drawRoundedRectangle(spanRect(vertical(), a, b, length, extent), cornerSize, 1.0f);
}

// A line across the view at time-axis position p; whole pixels are passed as their centre.
void MarkersEditor::timeLine(juce::Graphics& g, float p, float from, float to, float thickness)
{
    if (vertical())
        g.drawLine(from, p, to, p, thickness);
    else
        g.drawLine(p, from, p, to, thickness);
}

void MarkersEditor::dashedTimeLine(juce::Graphics& g, int p, float from, float to)
{
    static const float dashes[] = {2.0f, 2.0f};
    // The half pixel puts the line on the centre of pixel p, so that a line one pixel thick fills
    // that pixel instead of blurring over two.
    const float c = static_cast<float>(p) + 0.5f;
    const juce::Line<float> line =
        vertical() ? juce::Line<float>(from, c, to, c) : juce::Line<float>(c, from, c, to);
    g.drawDashedLine(line, dashes, 2, 1.0f);
}

// ---------------------------------------------------------------- paint

void MarkersEditor::paint(juce::Graphics& g)
{
    // During a gesture a dirty background waits, and the overlays below show the change. Two cases
    // rebuild it all the same: a missing picture, and rebuildWhileMoving, which a press sets to
    // show its new selection.
    const bool gesture = selecting || movingSelection;
    if (!backgroundImage.isValid() || (backgroundImageDirty && (rebuildWhileMoving || !gesture)))
        updateBackgroundOffscreens();
    if (!opacityImage.isValid() || opacityImageDirty)
        updateOpacityOffscreen();

    // In superposed layouts a view further back leaves out its opacity picture unless the
    // container asks for progressive opacity.
    const bool progressive = container != nullptr && container->getOpacityProgressive();
    if ((!isSuperposedView() || progressive || foremost) && opacityImage.isValid())
        DirectCanvas::drawImageAt(g, opacityImage, 0, 0);
    const int w = getWidth();
    const int h = getHeight();
    // The frame goes under the markers: one at either end of the view stands on it.
    if (foremost && container != nullptr && container->isLayoutSuperposed())
    {
        g.setColour(backgroundColor.contrasting(0.2f));
        g.drawRect(0, 0, w, h, 2);
    }
    if (backgroundImage.isValid())
        DirectCanvas::drawImageAt(g, backgroundImage, 0, 0);

    // The container shows highlights itself only when it keeps a picture of them.
    if (isHighlighted() && (container == nullptr || !container->isHighlightDisplayOptimized()))
        paintHighlight(g, 1.0f, 0, 0, shape == 1);

    // The paste cursor in the other branch appears just when there is no band, so the two are not
    // shown together.
    if (selecting || selectionStart != selectionEnd)
    {
        g.setColour(selectionBandColour);
        g.setOpacity(0.3f);
        const int a = pos(selectionStart);
        fillSpan(g, a, 0, pos(selectionEnd) - a, across());
    }
    else if (pasteCursor > hiddenPasteCursor)
    {
        g.setColour(selectionBandColour.brighter(0.4f));
        g.setOpacity(0.3f);
        if (vertical())
            g.drawHorizontalLine(editorGetY(pasteCursor), 0.0f, static_cast<float>(w));
        else
            g.drawVerticalLine(editorGetX(pasteCursor), 0.0f, static_cast<float>(h));
    }

    if (movingSelection)
    {
        g.setColour(contrastColor);
        g.setFont(juce::Font(10.0f));
        if (!vertical())
            g.drawText(getDraggingCoordinatesString(), 2, 2, w - 4, 10,
                       juce::Justification::centredLeft, true);
        // Set after the text, which therefore keeps full opacity while the preview below is
        // translucent.
        g.setOpacity(0.3f);
        // Held for the whole preview, because selectedMarkerValues reads the record without
        // locking it.
        RecordLock lock(*this, dataObject);
        if (changingDuration)
            markersDrawSelectedDurationChange(g);
        else if (changingOffset)
            markersDrawSelectedOffsetChange(g);
        else if (shape == 1)
            markersDrawSolidSelection(g);
        else
            markersDrawSlightSelection(g);
    }
    else if (changingPosition)
    {
        g.setColour(contrastColor);
        g.setFont(juce::Font(10.0f));
        if (!vertical())
            g.drawText(getMovingCoordinatesString(), 2, 2, w - 4, 10,
                       juce::Justification::centredLeft, true);
    }

    if (container != nullptr && container->doRegionSelection(this))
        drawRegionSelection(g);
}

void MarkersEditor::paintEditorBackground(juce::Graphics& g)
{
    // A superposed view is cleared to full transparency, so that the views beneath stay visible
    // through its picture.
    g.fillAll(isSuperposedView() ? backgroundColor.withAlpha(0.0f) : backgroundColor);
    drawViewDomainBounds(g);
    drawDomainRulerGrid(g);
}

void MarkersEditor::paintEditorForeground(juce::Graphics& g, void* object)
{
    if (isVectorMode(object))
        drawMarkersAsVector(g, object);
    else
        drawMarkersAsList(g, object);
}

void MarkersEditor::drawMarkersAsVector(juce::Graphics& g, void* object)
{
    if (shape == 1)
        drawSolidMarkersAsVector(g, object);
    else
        drawSlightMarkersAsVector(g, object);
}

void MarkersEditor::drawMarkersAsList(juce::Graphics& g, void* object)
{
    if (shape == 1)
        drawSolidMarkersAsList(g, object);
    else
        drawSlightMarkersAsList(g, object);
}

// ---------------------------------------------------------------- solid shape

void MarkersEditor::drawSolidMarkersAsVector(juce::Graphics& g, void* object)
{
    g.setColour(foregroundColor);
    const int fh = static_cast<int>(markersFont.getHeight());
    const TextSettings texts{5, BoxRule::point, BoxRule::point, getWidth() - fh - 1, false};
    // Carried from marker to marker through the walk: the furthest pixel that texts drawn so far
    // reach. It depends on markers arriving in time order.
    int textEnd = 0;
    walkVisibleIndexes(object,
                       [&](int i, const MarkerValues& m) {
                           drawSolidMarker(g, m, isSelectedIn(object, i, nullptr), texts, textEnd);
                       });
}

void MarkersEditor::walkVisibleIndexes(void* object,
                                       const std::function<void(int, const MarkerValues&)>& draw)
{
    const int n = sizeOf(object);
    double firstTime = 0.0;
    const int first = getFirstVisibleIndex(object, &firstTime);
    const int last = getLastVisibleIndex(object);
    // One set of values is reused for all calls, so draw must not keep a reference to it.
    MarkerValues m;
    // Both bounds are tested, so the walk stops at the record's end even if the last visible index
    // lies beyond it, and an empty record draws nothing.
    for (int i = first; i < n && i <= last; ++i)
    {
        readMarker(object, i, m);
        draw(i, m);
    }
}

void MarkersEditor::walkVisibleEvents(void* object,
                                      const std::function<void(void*, const MarkerValues&)>& draw)
{
    MarkerValues m;
    // The event at which to stop is itself not drawn. When it is null, the walk runs until the
    // record has no next event.
    void* stop = getNextAfterLastVisibleEvent(object);
    for (void* e = getFirstVisibleEvent(object, &m); e != nullptr && e != stop;
         e = nextEvent(object, e, m))
        draw(e, m);
}

void MarkersEditor::drawSolidMarkersAsList(juce::Graphics& g, void* object)
{
    g.setColour(foregroundColor);
    const int fh = static_cast<int>(markersFont.getHeight());
    const TextSettings texts{1, BoxRule::point, vertical() ? BoxRule::point : BoxRule::overlap,
                             getWidth() - fh - 1, false};
    int textEnd = 0;
    walkVisibleEvents(object, [&](void* e, const MarkerValues& m)
                      { drawSolidMarker(g, m, isSelectedIn(object, -1, e), texts, textEnd); });
}

void MarkersEditor::drawSolidMarker(juce::Graphics& g, const MarkerValues& m, bool selected,
                                    const TextSettings& texts, int& textEnd)
{
    // The body spans start, end of duration and offset, whichever lie furthest apart. With the
    // start at 100, the end at 130 and the offset at 90, left is 90 and length 40, and a solid
    // line marks the start inside the body. With the offset at 110, left is 100 and length 30, and
    // a dashed line marks the offset.
    const int x = markerPos(m.time);
    const int xd = m.duration > 0.0 ? pos(m.time + m.duration) : x;
    const int xo = m.offset != 0.0 ? pos(m.time + m.offset) : x;
    // Four pixels stay free on either side: a view 60 across gets a body of 52, from 4 to 56.
    const float extent = static_cast<float>(across() - 8);
    const int left = std::min(xo, x);
    int length = std::max(xd, xo) - left;
    // A marker with neither duration nor offset would have no width at all, so it gets one pixel.
    if (length == 0)
        length = 1;
    g.setColour(selected ? selectionColour : markerFillColour);
    fillRoundedSpan(g, static_cast<float>(left), 4.0f, static_cast<float>(length), extent);
    g.setColour(foregroundColor);
    outlineRoundedSpan(g, static_cast<float>(left), 4.0f, static_cast<float>(length), extent);
    const float end = static_cast<float>(across() - 4);
    if (xo > x)
        dashedTimeLine(g, xo, 4.0f, end);
    if (m.offset != 0.0 && xo < x)
        timeLine(g, static_cast<float>(fpos(m.time)), 4.0f, end, 1.0f);
    drawMarkerTexts(g, m, selected, length, texts, textEnd);
}

// ---------------------------------------------------------------- texts

void MarkersEditor::drawMarkerTexts(juce::Graphics& g, const MarkerValues& m, bool selected,
                                    int bodyLength, const TextSettings& s, int& textEnd)
{
    struct Row
    {
        juce::String text;
        bool label;
    };
    // Label, cue and cue2 in this order, each taking a row just when it is present, so the rows
    // close up when one is missing. A negative cue means none. An empty label still takes a row
    // unless skipEmptyLabel is set.
    Row rows[3];
    int count = 0;
    if (m.label != nullptr && !(s.skipEmptyLabel && *m.label == 0))
        rows[count++] = {DralUtilities::textFromUTF8(m.label), true};
    if (m.cue >= 0.0)
        rows[count++] = {juce::String(m.cue), false};
    if (m.cue2 >= 0.0)
        rows[count++] = {juce::String(m.cue2), false};
    if (count == 0)
        return;

    g.setFont(markersFont);
    const int fh = static_cast<int>(markersFont.getHeight());
    const bool vert = vertical();
    const int p = pos(m.time);
    // True when the texts of earlier markers reach past this marker's start. It is worked out
    // once, before the rows, so every row of the marker is treated alike.
    const bool overlap = textEnd > p;
    int rowTop = s.firstRowTop;
    int column = s.firstColumn;
    int widest = 0;
    for (int r = 0; r < count; ++r)
    {
        const Row& row = rows[r];
        const int tw = getMarkerTextWidth(row.text);
        widest = std::max(widest, tw + 2);
        const BoxRule rule = row.label ? s.labelRule : s.cueRule;
        juce::Colour box;
        bool boxed = false;
        // Under the point rule a box appears for a selected marker whose body is at most one pixel
        // long; a longer body already shows the selection colour behind the text.
        if (rule == BoxRule::point)
        {
            boxed = selected && bodyLength <= 1;
            box = overlap ? contrastColor.withAlpha(1.0f) : selectionColour;
        }
        else if (overlap)
        {
            boxed = true;
            box = (selected ? contrastColor : backgroundColor).withAlpha(1.0f);
        }
        else
        {
            boxed = selected;
            box = selectionColour;
        }
        if (boxed)
        {
            g.setColour(box);
            if (!vert)
                g.fillRect(p + 1, rowTop, tw + 4, fh);
            else
                g.fillRect(row.label ? s.firstColumn - 1 : column, p + 1, fh, tw + 4);
            // First pixel after the box. With p 100 and a text 30 wide, the box starts at 101, is
            // 34 long and ends before 135. If earlier texts reach to 150, the 15 pixels from 135
            // on are blanked as well, so no cut-off remainder shows behind the label.
            const int e = p + tw + 5;
            if (row.label && textEnd > e)
            {
                // The earlier texts this label runs into are blanked up to their end.
                g.setColour(backgroundColor.withAlpha(1.0f));
                if (!vert)
                    g.fillRect(e, rowTop, textEnd - e, fh);
                else
                    g.fillRect(s.firstColumn - 1, e, fh, textEnd - e);
            }
        }
        g.setColour(foregroundColor);
        if (!vert)
        {
            g.drawText(row.text, p + 2, rowTop, tw + 2, fh, juce::Justification::centredLeft, true);
            // Rows stack downward in a horizontal view; in a vertical one the text is turned along
            // the time axis and further rows step to the left.
            rowTop += fh;
        }
        else
        {
            const float width = static_cast<float>(tw + 2);
            auto layout = getTextLayout(row.text, markersFont, foregroundColor, width);
            // Restores the transform at the end of each row; without it the rotations would add up
            // over rows and markers.
            juce::Graphics::ScopedSaveState state(g);
            g.addTransform(juce::AffineTransform::rotation(juce::MathConstants<float>::halfPi)
                               .translated(static_cast<float>(column), static_cast<float>(p + 2)));
            layout.draw(g, {0.0f, 0.0f, width, static_cast<float>(fh)});
            column -= fh;
        }
    }
    // The maximum keeps a long earlier text in force: with an end of 150, a marker at 100 whose
    // widest text is 30 reaches 132 and leaves 150 standing. The next marker is tested against
    // that.
    textEnd = std::max(textEnd, p + widest);
}

// ---------------------------------------------------------------- running changes

juce::Array<MarkerValues> MarkersEditor::selectedMarkerValues()
{
    // Collects the values of the selected markers for the previews. The caller must hold the
    // record lock, as paint does. The copies carry the label as a pointer, so the label should not
    // be read after the lock is gone.
    juce::Array<MarkerValues> list;
    MarkerValues v;
    if (isVectorMode())
    {
        const int n = sizeOf(dataObject);
        for (int i : selectedIndexes)
            if (i >= 0 && i < n)
            {
                readMarker(dataObject, i, v);
                list.add(v);
            }
        return list;
    }
    for (void* e : selectedEvents)
    {
        eventValues(dataObject, e, v);
        list.add(v);
    }
    return list;
}

void MarkersEditor::markersDrawSelection(juce::Graphics& g)
{
    if (shape == 1)
        markersDrawSolidSelection(g);
    else
        markersDrawSlightSelection(g);
}

void MarkersEditor::markersDrawSlightSelection(juce::Graphics& g)
{
    // The preview sets no colour: it uses the colour and opacity that paint has set. Body and
    // offset spans are laid over the three pixel head, so the translucent parts add up where they
    // overlap.
    const int d = vertical() ? moveOffsetY : moveOffsetX;
    const float h = static_cast<float>(across());
    for (const MarkerValues& m : selectedMarkerValues())
    {
        const int x = pos(m.time);
        const int s = x + d;
        // The head is centred on the shifted start: for a marker at 100 dragged by 20 it covers
        // 119 to 121.
        fillRoundedSpan(g, static_cast<float>(s - 1), 0.0f, 3.0f, h);
        if (m.duration > 0.0)
            fillRoundedSpan(g, static_cast<float>(s - 1), 0.0f,
                            static_cast<float>(pos(m.time + m.duration) - x), h);
        if (m.offset != 0.0)
        {
            const int o = pos(m.time + m.offset) + d;
            // An offset before the start gives a span that begins at the offset, so its length
            // stays positive either way.
            if (o > s)
                fillRoundedSpan(g, static_cast<float>(s - 1), 0.0f, static_cast<float>(o - s), h);
            else
                fillRoundedSpan(g, static_cast<float>(o - 1), 0.0f, static_cast<float>(s - o), h);
        }
    }
}

void MarkersEditor::markersDrawSolidSelection(juce::Graphics& g)
{
    g.setColour(selectionColour);
    const int d = vertical() ? moveOffsetY : moveOffsetX;
    // Before the pointer has moved, the body in the background picture already shows the
    // selection, so nothing is laid over it.
    if (d == 0)
        return;
    const float extent = static_cast<float>(across() - 8);
    for (const MarkerValues& m : selectedMarkerValues())
    {
        // Same extent rule as in drawSolidMarker, with all three positions shifted by the drag, so
        // the preview has the marker's own shape.
        const int s = pos(m.time) + d;
        const int e = m.duration > 0.0 ? pos(m.time + m.duration) + d : s;
        const int o = m.offset != 0.0 ? pos(m.time + m.offset) + d : s;
        const int lo = std::min(s, o);
        int length = std::max(o, e) - lo;
        if (length == 0)
            length = 1;
        fillRoundedSpan(g, static_cast<float>(lo), 4.0f, static_cast<float>(length), extent);
    }
}

void MarkersEditor::markersDrawSelectedDurationChange(juce::Graphics& g)
{
    const int d = vertical() ? moveOffsetY : moveOffsetX;
    const float top = shape == 1 ? 4.0f : 0.0f;
    const float extent = static_cast<float>(shape == 1 ? across() - 8 : across());
    for (const MarkerValues& m : selectedMarkerValues())
    {
        const int x = pos(m.time);
        // The start stays put and the end follows the drag. A marker from 100 to 130 dragged by 15
        // shows 45 pixels; dragged by -40 it would have length -10, and no preview is drawn.
        const int length = pos(m.time + m.duration) - x + d;
        if (length > 0)
            fillRoundedSpan(g, static_cast<float>(x - 1), top, static_cast<float>(length), extent);
    }
}

void MarkersEditor::markersDrawSelectedOffsetChange(juce::Graphics& g)
{
    const int d = vertical() ? moveOffsetY : moveOffsetX;
    const float top = shape == 1 ? 4.0f : 0.0f;
    const float extent = static_cast<float>(shape == 1 ? across() - 8 : across());
    for (const MarkerValues& m : selectedMarkerValues())
    {
        const int x = pos(m.time);
        // Here the offset position alone follows the drag while the start stays. Once the offset
        // passes to the other side of the start, the branches below swap which of the two begins
        // the span.
        const int o = pos(m.time + m.offset) + d;
        if (o > x)
            fillRoundedSpan(g, static_cast<float>(x - 1), top, static_cast<float>(o - x), extent);
        else
            fillRoundedSpan(g, static_cast<float>(o - 1), top, static_cast<float>(x - o), extent);
    }
}

// ---------------------------------------------------------------- highlight

void MarkersEditor::drawHighlight(juce::Graphics& g, float scale)
{
    if (shape == 1)
        markersDrawSolidHighlight(g, scale);
    else
        markersDrawSlightHighlight(g, scale);
}

void MarkersEditor::markersDrawSlightHighlight(juce::Graphics& g, float scale)
{
    // The corner of the clip region serves as the origin, so the highlight lands where the caller
    // has placed its clip, at the caller's scale.
    const auto clip = g.getClipBounds();
    paintHighlight(g, scale, clip.getX(), clip.getY(), false);
}

void MarkersEditor::markersDrawSolidHighlight(juce::Graphics& g, float scale)
{
    const auto clip = g.getClipBounds();
    paintHighlight(g, scale, clip.getX(), clip.getY(), true);
}

void MarkersEditor::paintHighlight(juce::Graphics& g, float scale, int cx, int cy, bool solid)
{
    // The highlight colour is blended over the background, then made slightly translucent so that
    // the marker beneath still shows.
    g.setColour(backgroundColor.overlaidWith(highlightColor).withAlpha(0.8f));
    const bool vert = vertical();
    // Origins along the time axis and across it.
    const double ct = vert ? cy : cx;
    const double ca = vert ? cx : cy;
    const double sc = scale;
    // Converts a pixel along the view's time axis to the target, cutting off fractions: with
    // origin 10 and scale 2, pixel 30 becomes 70. paint passes scale 1 and origin 0, which leaves
    // pixels as they are.
    auto at = [&](int pixel) { return static_cast<int>(ct + pixel * sc); };
    const float fullAcross = static_cast<float>(across() * sc);

    // Values are gathered under the lock and drawn after its release. This works because the
    // drawing uses times, durations and offsets alone; the label pointer would need the lock.
    juce::Array<MarkerValues> markers;
    {
        RecordLock lock(*this, dataObject);
        MarkerValues v;
        if (isVectorMode())
        {
            const int n = sizeOf(dataObject);
            for (int i : highlightedIndexes)
                if (i >= 0 && i < n)
                {
                    readMarker(dataObject, i, v);
                    markers.add(v);
                }
        }
        else
        {
            for (void* e : selectedEvents)
            {
                eventValues(dataObject, e, v);
                markers.add(v);
            }
        }
    }

    for (const MarkerValues& m : markers)
    {
        if (solid)
        {
            // Start, end and offset are combined in view pixels and scaled afterwards, so the
            // minimum length of one pixel is scaled too.
            const int x = pos(m.time);
            const int xd = m.duration > 0.0 ? pos(m.time + m.duration) : x;
            const int xo = m.offset != 0.0 ? pos(m.time + m.offset) : x;
            const int left = std::min(xo, x);
            int length = std::max(xd, xo) - left;
            if (length == 0)
                length = 1;
            fillRoundedSpan(
                g, static_cast<float>(at(left)), static_cast<float>(static_cast<int>(ca + 4 * sc)),
                static_cast<float>(length * sc), static_cast<float>((across() - 8) * sc));
            continue;
        }
        const float top = static_cast<float>(static_cast<int>(ca));
        const int xs = at(pos(m.time));
        fillRoundedSpan(g, static_cast<float>(xs - 1), top, static_cast<float>(3 * sc), fullAcross);
        if (m.duration > 0.0)
        {
            // Both ends are converted before they are subtracted, so the span meets the converted
            // positions in spite of the rounding.
            const int xd = at(pos(m.time + m.duration));
            fillRoundedSpan(g, static_cast<float>(xs - 1), top, static_cast<float>(xd - xs),
                            fullAcross);
        }
        if (m.offset != 0.0)
        {
            const int xo = at(pos(m.time + m.offset));
            if (xo > xs)
                fillRoundedSpan(g, static_cast<float>(xs - 1), top, static_cast<float>(xo - xs),
                                fullAcross);
            else
                fillRoundedSpan(g, static_cast<float>(xo - 1), top, static_cast<float>(xs - xo),
                                fullAcross);
        }
    }
}

// ---------------------------------------------------------------- coordinate texts

juce::String MarkersEditor::getDraggingCoordinatesString()
{
    // Stays 0 when no marker is being moved or its index is no longer in the record.
    double t = 0.0;
    if (isVectorMode())
    {
        if (movingMarkerIndex >= 0 && movingMarkerIndex < sizeOf(dataObject))
            t = timeAt(dataObject, movingMarkerIndex);
    }
    else if (movingEvent != nullptr)
    {
        MarkerValues v;
        eventValues(dataObject, movingEvent, v);
        t = v.time;
    }
    // The time goes to pixels, gets the drag offset and comes back, so the text gives the time at
    // which the marker would land rather than its present one.
    const double moved = vertical() ? editorGetInvY(editorGetY(t) + moveOffsetY)
                                    : editorGetInvX(editorGetX(t) + moveOffsetX);
    // Seven significant digits, so 1234.56789 reads 1234.568.
    return juce::String::formatted("%.7g", moved);
}

juce::String MarkersEditor::getMovingCoordinatesString()
{
    // Reads the pointer's x as a time, which holds for horizontal views; paint asks for this text
    // in those alone.
    return juce::String::formatted("%.7g", editorGetInvX(pointerX));
}
