/*
 * Paints the visible markers of an object in the slight shape, walking them by index or by event.
 * Both walks pass each marker to drawSlightMarker, which lays down the bands, then the line, then
 * the selection bar, then the texts. The foreground colour is set before the walk and restored
 * after each change, so each marker starts from it. textEnd starts at 0 and is shared by all the
 * markers of one walk.
 */
#include "editors/markers/MarkersEditor.h"

#include <cstdlib>

// The "slight" shape: a thin line across the view per marker, translucent bands for the
// duration and the offset, a bar for a selected marker, the texts beside it.

MarkersEditor::TextSettings MarkersEditor::slightTextSettings(bool vectorDrawer)
{
    const int fh = static_cast<int>(markersFont.getHeight());
    const bool thin = lineThickness == 1;
    // With width 400 and font height 12 this is 387, or 399 for thin lines of the index walk in a
    // vertical view.
    const int firstColumn =
        vectorDrawer && thin && vertical() ? getWidth() - 1 : getWidth() - fh - 1;
    // The event walk skips an empty label like a missing one in this one case.
    const bool skipEmptyLabel = !vectorDrawer && thin && !vertical();
    return {1, BoxRule::overlap, BoxRule::overlap, firstColumn, skipEmptyLabel};
}

void MarkersEditor::drawSlightMarkersAsVector(juce::Graphics& g, void* object)
{
    g.setColour(foregroundColor);
    const TextSettings texts = slightTextSettings(true);
    // Only the index walk asks for unrounded positions, and only during a zoom.
    const bool zooming = container != nullptr && container->isZooming();
    int textEnd = 0;
    walkVisibleIndexes(
        object, [&](int i, const MarkerValues& m)
        { drawSlightMarker(g, m, isSelectedIn(object, i, nullptr), zooming, texts, textEnd); });
}

void MarkersEditor::drawSlightMarkersAsList(juce::Graphics& g, void* object)
{
    g.setColour(foregroundColor);
    const TextSettings texts = slightTextSettings(false);
    int textEnd = 0;
    walkVisibleEvents(
        object, [&](void* e, const MarkerValues& m)
        { drawSlightMarker(g, m, isSelectedIn(object, -1, e), false, texts, textEnd); });
}

void MarkersEditor::drawSlightMarker(juce::Graphics& g, const MarkerValues& m, bool selected,
                                     bool unrounded, const TextSettings& texts, int& textEnd)
{
    const int x = markerPos(m.time);
    const int h = across();
    const float fh = static_cast<float>(h);
    if (m.duration > 0.0)
    {
        g.setColour(selected ? selectionColour : markerFillColour);
        fillSpan(g, x, 0, pos(m.time + m.duration) - x, h);
        g.setColour(foregroundColor);
    }
    if (m.offset != 0.0)
    {
        const int xo = pos(m.time + m.offset);
        g.setColour(selected ? midFillColour : faintFillColour);
        // The band starts at the smaller position, so its width is never negative: x = 100 and xo
        // = 80 fill 80 to 100.
        fillSpan(g, xo > x ? x : xo, 0, std::abs(xo - x), h);
        g.setColour(foregroundColor);
        dashedTimeLine(g, xo, 0.0f, fh);
    }
    // Whole pixels are drawn from their centre, so a line covers exactly its pixels.
    float p = static_cast<float>(x) + 0.5f;
    // Uses the fractional position, so that a line can move by less than a pixel; skipped when
    // markerPos has placed the marker elsewhere than pos.
    if (unrounded && x == pos(m.time))
        p = static_cast<float>(fpos(m.time)) + 0.5f;
    if (lineThickness == 1 && !unrounded)
    {
        // In a vertical view time runs down the component, so the line across it is horizontal.
        if (vertical())
            g.drawHorizontalLine(x, 0.0f, fh);
        else
            g.drawVerticalLine(x, 0.0f, fh);
    }
    else
    {
        timeLine(g, p, 0.0f, fh, static_cast<float>(lineThickness));
    }
    if (selected)
    {
        g.setColour(selectionColour);
        if (lineThickness == 1)
        {
            // One pixel more on each side of the thin line: x = 100 covers 99 to 101.
            fillRoundedSpan(g, static_cast<float>(x - 1), 0.0f, 3.0f, fh);
        }
        else
        {
            // Thickness 3 gives half = 1, so at x = 100 the bar starts at 97 and is 6 wide.
            const int half = (lineThickness - 1) / 2;
            fillRoundedSpan(g, static_cast<float>(x - 2 - half), 0.0f,
                            static_cast<float>(lineThickness + 3), fh);
        }
        g.setColour(foregroundColor);
    }
    drawMarkerTexts(g, m, selected, 0, texts, textEnd);
}
