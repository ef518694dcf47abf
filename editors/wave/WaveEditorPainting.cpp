#include "editors/wave/WaveEditor.h"
#include "editors/framework/core/DirectCanvas.h"
#include "editors/framework/core/DralRecordCalls.h"
#include "editors/wave/WaveValueRuler.h"

void WaveEditor::setPaintedDirect(bool on)
{
    if (on == paintedDirect)
        return;
    paintedDirect = on;
    backgroundImageDirty = true;
    // The cached picture is not kept while the view is painted straight.
    backgroundImage = juce::Image();
    repaint();
}

bool WaveEditor::paintDirect(juce::Graphics& g)
{
    if (!paintedDirect || allBuffersVisible || selecting || !visible || getWidth() < 1 ||
        getHeight() < 1)
        return false;
    const bool otherWindow = zoomCacheOfAnotherWindow();
    if (backgroundImageDirty || !directZoomCacheValid || otherWindow)
    {
        const int n = frameCount(true);
        if (!directZoomCacheValid || otherWindow || n != cache.cachedSampleCount)
            initZoomCache(true);
        directZoomCacheValid = true;
        backgroundImageDirty = false;
        redrawPending = false;
        pictureForemost = foremost;
        createAndDrawRangeRulerBackground();
    }
    if (!liesUnderOthers())
        paintOpacityBackground(g);
    const DralRecordLock lock(getInterface(), dataObject, dataHandle);
    // The same pixels as the cached picture: its foremost-only marks stand
    // as they were when the picture was last made.
    const bool nowForemost = foremost;
    foremost = pictureForemost;
    paintEditor(g);
    foremost = nowForemost;
    return true;
}

void WaveEditor::paint(juce::Graphics& g)
{
    if (!paintDirect(g))
    {
        directZoomCacheValid = false;
        if (!backgroundImage.isValid() || (backgroundImageDirty && !selecting))
        {
            const int n = frameCount(true);
            if (!backgroundImage.isValid() || n != cache.cachedSampleCount ||
                zoomCacheOfAnotherWindow())
                initZoomCache(true);
            updateBackgroundOffscreens();
        }
        // The opacity layer is one colour: filled, not kept as a picture.
        if (!liesUnderOthers())
            paintOpacityBackground(g);
        if (backgroundImage.isValid())
            DirectCanvas::drawImageAt(g, backgroundImage, 0, 0);
    }

    paintWaveSelection(g);
    paintOverlays(g, font, juce::Justification::topLeft);
}

void WaveEditor::paintStatus(juce::Graphics& g, const juce::Font& statusFont, juce::Justification)
{
    juce::String text;
    if (selecting || keyBurst.isMoving())
        text = juce::String(selectionStart) + " - " + juce::String(selectionEnd);
    else if (drawing)
        text = fittedViewCoordinates(editorGetInvX(drawPoint.x), editorGetInvY(drawPoint.y),
                                     statusFont);
    else if (changingPosition)
        text = fittedViewCoordinates(editorGetInvX(mousePosition.x), editorGetInvY(mousePosition.y),
                                     statusFont);
    g.setColour(foregroundColor);
    drawCornerReadout(g, statusFont, text);
}

void WaveEditor::paintWaveSelection(juce::Graphics& g)
{
    const bool v = vertical();
    WaveRender::drawSelection(g, indexAxis(), v, v ? getWidth() : getHeight(), selectionStart,
                              selectionEnd, pasteCursor, contrastColor);
}

void WaveEditor::paintEditorBackground(juce::Graphics& g)
{
    g.fillAll(liesUnderOthers() ? backgroundColor.withAlpha(0.0f) : backgroundColor);
    drawViewDomainBounds(g);
    drawDomainRulerGrid(g);
    drawRangeRulerGrid(g);
    if (!valueAxis().usable())
        return; // a zero or non-finite span has no zero line
    g.setColour(zeroLineColour);
    if (vertical())
        g.drawVerticalLine(editorGetX(0.0), 0.0f, static_cast<float>(getHeight()));
    else
        g.drawHorizontalLine(editorGetY(0.0), 0.0f, static_cast<float>(getWidth()));
}

void WaveEditor::drawInfoBackground(juce::Graphics& g)
{
    WaveValueRuler::RulerInput in;
    in.axis = valueAxis();
    in.vertical = vertical();
    in.rulerSize = container != nullptr ? container->getRangeRulerSize() : 0;
    in.width = getWidth();
    in.height = getHeight();
    in.viewMin = viewMin;
    in.viewMax = viewMax;
    in.viewSpan = viewRange;
    in.dataMin = dataMin;
    in.frameCount = frameCount(true);
    in.font = font;
    in.background = backgroundColor;
    in.foreground = foregroundColor;
    in.edge = rulerEdgeColour;
    in.opacity = opacity;
    WaveValueRuler::drawRuler(g, in);
}

void WaveEditor::drawRangeRulerGrid(juce::Graphics& g)
{
    if (container == nullptr || !container->isRangeRulerGridVisible())
        return;
    if (isSuperposedView() && container->getIndexOfView(this) != container->getForemost())
        return;
    WaveValueRuler::drawGrid(g, valueAxis(), viewMin, viewMax, viewRange, getWidth(), getHeight(),
                             chainBackground().contrasting(0.2f));
}
