/*
 * Paints a curve editor's view in layers. paint first renews the cached background picture if it
 * is stale, copies it to the screen, and then adds the foremost frame, the selection band or paste
 * cursor, the overlay of a running drag and the region selection. The other methods supply pieces
 * of those layers: plain background, zero line, coordinate readout and the words written for
 * values that have no pixel.
 */
#include "editors/curves/CurveEditor.h"
#include "editors/framework/core/DirectCanvas.h"

#include <cmath>

namespace
{
// Lines are drawn whatever the order of their ends.
void lineAcross(juce::Graphics& g, bool vertical, int at, int length)
{
    if (vertical)
        g.drawVerticalLine(at, 0.0f, static_cast<float>(length));
    else
        g.drawHorizontalLine(at, 0.0f, static_cast<float>(length));
}
} // namespace

void CurveEditor::paint(juce::Graphics& g)
{
    // A missing picture is rebuilt at once. One that is merely dirty waits until selecting or
    // moving a selection has ended, so repaints during such a drag reuse the old picture.
    if (!backgroundImage.isValid() || (backgroundImageDirty && !selecting && !movingSelection))
        updateBackgroundOffscreens();
    const bool superposed = isSuperposedView();
    const bool progressive = container != nullptr && container->getOpacityProgressive();
    // The opacity layer is one colour: filled, not kept as a picture.
    if (!(superposed && !progressive && !foremost) && showsOpacityImage())
        paintOpacityBackground(g);
    if (backgroundImage.isValid())
        DirectCanvas::drawImageAt(g, backgroundImage, 0, 0);

    paintForemostFrame(g);

    g.setColour(contrastColor);
    const bool vertical = container != nullptr && container->isVertical();
    if (selecting || selectionStart != selectionEnd || std::isnan(selectionStart) ||
        std::isnan(selectionEnd))
    {
        g.setOpacity(0.3f);
        const CurvePixelMap m = pixelMap();
        // Cut to the view: ends held at farPixel on both sides would span more
        // than JUCE's rectangles take.
        const int extent = vertical ? getHeight() : getWidth();
        // One pixel beyond either side is allowed, so an end outside the view leaves no visible
        // edge. With a width of 400, ends at pixels -5000 and 120 become -1 and 120, a band 121
        // wide.
        const int a = juce::jlimit(-1, extent + 1, m.domainPixel(selectionStart));
        const int b = juce::jlimit(-1, extent + 1, m.domainPixel(selectionEnd));
        if (!vertical)
            g.fillRect(std::min(a, b), 0, std::abs(b - a), getHeight());
        else
            g.fillRect(0, std::min(a, b), getWidth(), std::abs(b - a));
    }
    else if (pasteCursor > hiddenPasteCursor)
    {
        g.setColour(contrastColor);
        if (!vertical)
            g.drawVerticalLine(editorGetX(pasteCursor), 0.0f, static_cast<float>(getHeight()));
        else
            g.drawHorizontalLine(editorGetY(pasteCursor), 0.0f, static_cast<float>(getWidth()));
    }

    paintGestureOverlay(g);

    if (container != nullptr && container->doRegionSelection(this))
        drawRegionSelection(g);
}

void CurveEditor::drawCoordinateText(juce::Graphics& g, double t, double v)
{
    g.setFont(textFont);
    // Where the whole readout does not fit, it is written in fewer figures.
    drawCornerReadout(g, textFont, fittedViewCoordinates(t, v, textFont));
}

void CurveEditor::paintGestureOverlay(juce::Graphics& g)
{
    if (movingSelection)
    {
        // The lock covers both the coordinate lookup and the overlay, so the record stays the same
        // between the two.
        RecordLock lock(*this);
        double t = 0.0, v = 0.0;
        if (getDraggingCoordinates(&t, &v))
            drawCoordinateText(g, t, v);
        // Set after the readout is drawn, so the half opacity applies to the dragged points and
        // not to the text.
        g.setOpacity(0.5f);
        drawSelectionOverlay(g);
    }
    else if (changingPosition)
    {
        double t = 0.0, v = 0.0;
        if (getMovingCoordinates(&t, &v))
            drawCoordinateText(g, t, v);
    }
}

void CurveEditor::paintEditorBackground(juce::Graphics& g)
{
    // In a superposed view the fill is fully transparent, which lets the views underneath show
    // through.
    g.fillAll(isSuperposedView() ? backgroundColor.withAlpha(0.0f) : backgroundColor);
    drawViewDomainBounds(g);
    drawDomainRulerGrid(g);
    drawRangeRulerGrid(g);
    g.setColour(lightShade);
    g.setOpacity(1.0f);
    // In a vertical container values run along x, so the line for value 0 stands upright at
    // editorGetX(0.0). Otherwise it lies level at editorGetY(0.0).
    const bool vertical = container != nullptr && container->isVertical();
    lineAcross(g, vertical, vertical ? editorGetX(0.0) : editorGetY(0.0),
               vertical ? getHeight() : getWidth());
}

void CurveEditor::drawZeroLine(juce::Graphics& g)
{
    const juce::Colour bg = backgroundColor;
    g.setColour((bg.getBrightness() > 0.6f ? bg.darker(0.4f) : bg.brighter(0.4f)).withAlpha(0.3f));
    const bool vertical = container != nullptr && container->isVertical();
    lineAcross(g, vertical, vertical ? editorGetX(0.0) : editorGetY(0.0),
               vertical ? getHeight() : getWidth());
}

void CurveEditor::drawNanOrInfText(juce::Graphics& g, double value, int x, int y, bool rotated)
{
    // Values are judged as the float they are stored as: 1e300 reads "inf".
    const float f = static_cast<float>(value);
    const juce::String text = std::isinf(f) ? (f > 0.0f ? "inf" : "-inf") : "NaN";
    // Shifts the text back by about half its width, so that it sits roughly centred on the point's
    // position.
    const int back = text == "-inf" ? 7 : 5;
    g.setFont(textFont);
    if (!rotated)
    {
        g.drawSingleLineText(text, x - back, y, juce::Justification::left);
        return;
    }
    float width = 0.0f;
    {
        // Text is measured under the message manager lock. A thread other than the message thread
        // waits here until it gets that lock, so it must not hold anything the message thread is
        // waiting for.
        const juce::MessageManagerLock lock;
        width = static_cast<float>(textFont.getStringWidth(text) + 2);
    }
    const float fh = textFont.getHeight();
    auto layout = getTextLayout(text, textFont, foregroundColor, width);
    juce::Graphics::ScopedSaveState state(g);
    // A quarter turn clockwise maps the layout's downward direction to the left. Adding the font
    // height to x therefore puts the text between x and x + fh, reading downwards from y - back.
    g.addTransform(juce::AffineTransform::rotation(juce::MathConstants<float>::pi / 2.0f)
                       .translated(static_cast<float>(x) + fh, static_cast<float>(y - back)));
    layout.draw(g, {0.0f, 0.0f, width, fh});
}
