/*
 * Draws the ruler strip of a scatterplot: background, labels for the two ends of the view,
 * labelled ticks and the short marks between them. drawInfoBackground gets the spacing from
 * getRangeValueSteps, lets rulerDecimals choose how many decimals fit the strip, then walks
 * upwards from the lowest value and maps values to pixels with editorGetX or editorGetY. When the
 * container is vertical the strip runs along the width and its text is turned by a quarter;
 * otherwise it runs along the height.
 */
#include "editors/framework/core/DralUtilities.h"
#include "editors/framework/widgets/ValueRulerLabels.h"
#include "editors/plots/ScatterplotEditor.h"

#include <cmath>
#include <limits>

namespace
{
juce::String cut(double value, int decimals)
{
    return DralUtilities::formatDecimalString(juce::String(value), decimals, true);
}
} // namespace

// Lengthens the text one decimal at a time until it no longer fits or stops getting wider. With
// rulerSize 50, tick 8 and text widths of 20, 30, 36 and 42 pixels for zero to three decimals, a
// width must stay below 38, so the result is 2.
int ScatterplotEditor::rulerDecimals(double probe, int rulerSize, int tick)
{
    const juce::String text(probe);
    const int dot = text.indexOfChar('.');
    int previous = ValueRulerLabels::textWidth(textFont, dot < 0 ? text : text.substring(0, dot));
    int decimals = 0;
    if (rulerSize <= previous + tick + 4)
        return 0;
    // Bounded: a double never has more than a few hundred decimals.
    while (decimals < 400)
    {
        const int w = ValueRulerLabels::textWidth(
            textFont, DralUtilities::formatDecimalString(text, decimals + 1, true));
        if (w <= previous || !(rulerSize > w + tick + 4))
            break;
        previous = w;
        ++decimals;
    }
    return decimals;
}

void ScatterplotEditor::drawInfoBackground(juce::Graphics& g)
{
    const juce::Rectangle<int> clip = g.getClipBounds();
    g.fillAll(backgroundColor.getFloatAlpha() > opacity ? backgroundColor.withAlpha(opacity)
                                                       : backgroundColor);
    g.setFont(textFont);
    const int fh = static_cast<int>(textFont.getHeight());
    const int R = container->getRangeRulerSize();
    // A fifth of the strip, but at least 3 pixels: R = 40 gives 8, while 15 and 14 both give 3.
    const int T = R >= 15 ? R / 5 : 3;
    double lowest = std::min(dataMin, viewMin);
    double s = 1.0, m = static_cast<double>(0.1f);
    int n = 1, k = 1;
    getRangeValueSteps(&s, &n, &m, &k);
    const bool vertical = container->isVertical();
    const int d = rulerDecimals(vertical ? lowest + 2.0 * n * s : viewMax + 1.0, R, T);
    const juce::String minText = cut(viewMin, d), maxText = cut(viewMax, d);
    const int wMin = ValueRulerLabels::textWidth(textFont, minText),
              wMax = ValueRulerLabels::textWidth(textFont, maxText);
    g.setColour(foregroundColor);

    // A label that would run into its tick becomes dots, and width is measured again because the
    // callers place the text by it.
    const auto label = [&](double value, int& width) {
        juce::String text = cut(value, d);
        width = ValueRulerLabels::textWidth(textFont, text);
        if (width + T > R)
        {
            text = "...";
            width = ValueRulerLabels::textWidth(textFont, text);
        }
        return text;
    };
    // The quarter turn sends the text's x downwards and its y to the left, so tx is the right edge
    // of the turned text and ty its top.
    const auto rotated = [&](const juce::String& text, int width, float tx, float ty) {
        const juce::TextLayout layout =
            getTextLayout(text, textFont, foregroundColor, static_cast<float>(width + 2));
        const juce::Graphics::ScopedSaveState state(g);
        g.addTransform(
            juce::AffineTransform::rotation(juce::MathConstants<float>::halfPi).translated(tx, ty));
        layout.draw(g, {0.0f, 0.0f, static_cast<float>(width + 2), static_cast<float>(fh + 2)});
    };
    const float r = static_cast<float>(R), rt = static_cast<float>(R - T);
    const int along = vertical ? getWidth() : getHeight();
    // Rounds down to a multiple of s, below zero too: with s = 2, 7.3 gives 6 and -7.3 gives -8. A
    // step of zero gives NaN, which fails the loop's t > previous test, so no ticks are drawn.
    const auto firstTick = [s](double from) { return std::floor(from / s) * s; };

    if (!vertical)
    {
        const int H = getHeight();
        g.drawSingleLineText(minText,
                             std::max(0, DralUtilities::truncateOrZero(R - T - wMin - 2.0)), H);
        g.drawHorizontalLine(H - 1, rt, r);
        g.drawSingleLineText(
            maxText, std::max(0, DralUtilities::truncateOrZero(R - T - wMax - 2.0)), fh - 2);
        g.drawHorizontalLine(0, rt, r);
        g.setColour(darkShade);
        g.drawLine(static_cast<float>(clip.getWidth() - 1), 0.0f, r - 1.0f, static_cast<float>(H));
        g.setColour(lightShade);
        g.drawLine(static_cast<float>(clip.getWidth()), 0.0f, r, static_cast<float>(H));
        g.setColour(foregroundColor);
    }
    else
    {
        const int W = getWidth();
        rotated(minText, wMin, static_cast<float>(fh + 1),
                static_cast<float>(std::max(0, DralUtilities::truncateOrZero(R - T - wMin))));
        g.drawVerticalLine(W - 1, rt, r);
        rotated(maxText, wMax, static_cast<float>(W - fh / 2 + 2),
                static_cast<float>(std::max(0, DralUtilities::truncateOrZero(R - T - wMax))));
        g.drawVerticalLine(0, rt, r);
        g.setColour(darkShade);
        g.drawHorizontalLine(clip.getHeight() - 1, 0.0f, static_cast<float>(W));
        g.setColour(lightShade);
        g.drawHorizontalLine(clip.getHeight(), 0.0f, static_cast<float>(W));
        g.setColour(foregroundColor);
    }

    double t = firstTick(lowest);
    double previous = -std::numeric_limits<double>::infinity();
    // Huge values stop advancing; never more labelled ticks than pixels along the strip.
    for (int count = 0; count <= along && t > previous
                        && (vertical ? viewMax > t : viewMax >= t);
         ++count)
    {
        previous = t;
        if (!vertical)
        {
            if (t >= viewMin)
            {
                const int y = editorGetY(t);
                // Keeps the label clear of the two end labels: with fh = 12 and a height of 200, y
                // must lie from 19 to 181. The tick line below is drawn either way.
                if (y - fh / 2 > fh && y + fh / 2 < getHeight() - fh)
                {
                    int width = 0;
                    const juce::String text = label(t, width);
                    g.drawSingleLineText(
                        text, std::max(0, DralUtilities::truncateOrZero(R - T - width - 2.0)),
                        y + fh / 2 - 2);
                }
                g.drawHorizontalLine(y, rt, r);
            }
        }
        else if (t >= viewMin && t <= viewMax)
        {
            const int x = editorGetX(t);
            if (x + fh / 2 < getWidth() - fh && x - fh / 2 > fh)
            {
                int width = 0;
                const juce::String text = label(t, width);
                rotated(text, width, static_cast<float>(x + fh / 2),
                        static_cast<float>(
                            std::max(0, DralUtilities::truncateOrZero(R - T - width)) - 1));
            }
            g.drawVerticalLine(x, rt, r);
        }
        // Tested by the far end of the group, because a group that starts below viewMin can still
        // have marks in view. n = 2 and k = 4 give ten marks: five from t and five from t + s.
        if (t + n * s + k * m > viewMin && n > 0 && k >= 0)
            for (int i = 0; i < n; ++i)
                for (int j = 0; j <= k; ++j)
                {
                    const double v = t + i * s + j * m;
                    if (vertical)
                        g.drawVerticalLine(editorGetX(v), r - 2.0f, r);
                    else
                        g.drawHorizontalLine(editorGetY(v), r - 2.0f, r);
                }
        // One round covers n steps. Starting at 7.3 with s = 2 and n = 2, the labelled ticks fall
        // on 6, 10 and 14.
        lowest += n * s;
        t = firstTick(lowest);
    }
}
