/*
 * Paints the matrix as coloured cells, and the overlay shown while a cell is dragged.
 * paintEditorForeground borrows the data, turns the visible columns into strips and passes them to
 * drawStrips, which takes the visible rows from rowLayout and draws either one cell per row or one
 * line per group of rows. Cell edges may run in either direction on screen, so rectangles are
 * normalised before they are filled. paint puts the cached images on screen and draws the drag
 * overlay over them, with the dragged value read afresh.
 */
#include "editors/plots/PixelsEditor.h"
#include "editors/framework/core/DirectCanvas.h"

#include "editors/plots/PixelsRecord.h"

#include <algorithm>
#include <cmath>

namespace
{
// Fills a rectangle given by a corner and an extent that may be negative: the pixels
// between the two edges on each axis.
void fillExtent(juce::Graphics& g, int x, int y, int w, int h)
{
    // With x 10 and w -4 the rectangle becomes x 6 and w 4, covering pixels 6 to 9. drawStrips
    // relies on this when the edge of row r + 1 lies before that of row r.
    if (w < 0)
    {
        x += w;
        w = -w;
    }
    if (h < 0)
    {
        y += h;
        h = -h;
    }
    g.fillRect(x, y, w, h);
}
} // namespace

void PixelsEditor::paint(juce::Graphics& g)
{
    if (!backgroundImage.isValid() || backgroundImageDirty)
        updateBackgroundOffscreens();
    if (!opacityImage.isValid() || opacityImageDirty)
    {
        updateOpacityOffscreen();
        opacityImageDirty = false;
    }
    // A superposed view that is not foremost leaves out its opacity image, unless the container's
    // opacity is progressive; its matrix image is drawn either way.
    const bool hiddenBehind =
        isSuperposedView() && !container->getOpacityProgressive() && !foremost;
    if (!hiddenBehind && opacityImage.isValid())
        DirectCanvas::drawImageAt(g, opacityImage, 0, 0);
    if (backgroundImage.isValid())
        DirectCanvas::drawImageAt(g, backgroundImage, 0, 0);
    paintForemostFrame(g);
    if (movingSelection)
        drawDragOverlay(g);
}

void PixelsEditor::resized()
{
    if (markImagesForNewSize())
        setPlaceholder(visible);
}

void PixelsEditor::paintEditorBackground(juce::Graphics& g)
{
    g.fillAll(backgroundColor.withAlpha(0.0f));
}

void PixelsEditor::drawInfoBackground(juce::Graphics& g)
{
    const juce::Rectangle<int> clip = g.getClipBounds();
    const int w = clip.getWidth();
    const int h = clip.getHeight();
    // opacity caps the alpha: an opaque background with opacity 0.8 is filled at 0.8, while one
    // whose own alpha is 0.3 keeps it.
    g.fillAll(backgroundColor.getFloatAlpha() > opacity ? backgroundColor.withAlpha(opacity)
                                                        : backgroundColor);
    const auto fw = static_cast<float>(w);
    const auto fh = static_cast<float>(h);
    if (container->isVertical())
    {
        g.setColour(darkShade);
        g.drawHorizontalLine(h - 2, 0.0f, fw);
        g.setColour(lightShade);
        g.drawHorizontalLine(h - 1, 0.0f, fw);
    }
    else
    {
        g.setColour(darkShade);
        g.drawVerticalLine(w - 1, 0.0f, fh);
        g.setColour(lightShade);
        g.drawVerticalLine(w, 0.0f, fh);
    }
}

// ---- the matrix

void PixelsEditor::paintEditorForeground(juce::Graphics& g, void* object)
{
    const int columns = pixels::columnsOf(record, object, dataHandle);
    const int dataRows = pixels::rowsOf(record, object, dataHandle);
    float* data = nullptr;
    // The pointer is borrowed until release_data_ptr below, so the code between must not return
    // early.
    if (record->get_data_ptr != nullptr)
        record->get_data_ptr(object, dataHandle, &data);
    if (data != nullptr && columns > 0 && dataRows > 0)
    {
        const bool vertical = container->isVertical();
        const int size = vertical ? getHeight() : getWidth();
        const auto edge = [this, vertical](int c)
        { return vertical ? editorGetY(c) : editorGetX(c); };
        const auto columnAt = [this, vertical](int p)
        { return vertical ? editorGetInvY(p) : editorGetInvX(p); };
        const int first = juce::jmax(0, DralUtilities::saturateToInt(columnAt(0)));
        const int last = juce::jmin(DralUtilities::saturateToInt(columnAt(size)), columns - 1);
        // Columns per pixel: a range of 1000 at zoom 1 over 200 pixels gives 5.
        const auto ratio = static_cast<float>(container->getRangeMax() /
                                              (container->getZoom() * static_cast<double>(size)));
        strips.clear();
        // The negated test also sends a NaN ratio, as from 0 / 0, this way. Each strip ends on the
        // edge where the next begins, which leaves no gap between neighbours.
        if (!(ratio >= 1.5f))
        {
            for (int c = first; c <= last; ++c)
                strips.push_back({edge(c), edge(c + 1), c});
        }
        else if (first < columns && edge(last) >= 0)
        {
            // Denser than 1.5 columns per pixel: one column per pixel.
            const int end = juce::jmin(edge(last), size);
            auto position = static_cast<float>(first);
            for (int p = 0; p <= end; ++p)
            {
                // The ratio is added before the column is picked: with first 0 and a ratio of 5,
                // pixels 0 and 1 stand at positions 5 and 10. The columns between are skipped, not
                // averaged as dense rows are.
                position += ratio;
                const int c = DralUtilities::saturateToInt(static_cast<double>(position + 0.5f));
                // drawStrips uses the column as an index without checking it, so a position past
                // the last column has to end the loop.
                if (c >= columns)
                    break;
                strips.push_back({p, p + 1, c});
            }
        }
        drawStrips(g, strips.data(), static_cast<int>(strips.size()), data, columns, dataRows);
    }
    if (record->release_data_ptr != nullptr)
        record->release_data_ptr(object, dataHandle);
    // Comes after the matrix so that the grid lies on top, and is drawn even without data.
    drawDomainRulerGrid(g);
}

void PixelsEditor::pixels_draw_column(juce::Graphics& g, int from, int to, int column, int columns,
                                      float* data, int dataRows)
{
    if (data == nullptr || column < 0 || column >= columns)
        return;
    const Strip strip{from, to, column};
    drawStrips(g, &strip, 1, data, columns, dataRows);
}

PixelsEditor::RowLayout PixelsEditor::rowLayout()
{
    RowLayout l;
    const int rows = pixels::rowsOf(record, dataObject, dataHandle);
    // Truncating viewMin keeps a row that is partly in view: 20.7 starts at row 20. A viewMax of 0
    // or less means all rows to the end.
    l.first = viewMin > 0.0 && viewMin < rows ? static_cast<int>(viewMin) : 0;
    l.last = viewMax > 0.0
                 ? DralUtilities::saturateToInt(juce::jmin(viewMax, static_cast<double>(rows)))
                 : rows;
    l.size = container->isVertical() ? getWidth() : getHeight();
    const int count = l.last - l.first;
    if (count <= 0 || l.size <= 0)
    {
        // An empty span makes the row loops in drawStrips run zero times, and returning here
        // avoids dividing by zero below.
        l.last = l.first;
        return l;
    }
    // 30 rows in 300 pixels get cells. In 12 pixels they do not, and the step is 2.5 + 0.5 = 3
    // rows per line; at exactly one pixel per row it is 1.
    l.cells = static_cast<float>(l.size) / static_cast<float>(count) > 1.0f;
    if (!l.cells)
        l.step = juce::jmax(
            1, static_cast<int>(static_cast<float>(count) / static_cast<float>(l.size) + 0.5f));
    return l;
}

void PixelsEditor::drawStrips(juce::Graphics& g, const Strip* list, int count, const float* data,
                              int columns, int dataRows)
{
    if (count <= 0)
        return;
    const RowLayout l = rowLayout();
    const bool vertical = container->isVertical();
    // The rows shown follow the own matrix; another buffer's matrix is read within its own.
    const int end = juce::jmin(l.last, dataRows);
    // Rows lie one after another, each holding columns values. The offset is computed in size_t,
    // as 50000 rows of 50000 columns exceed the range of a 32-bit int.
    const auto rowData = [data, columns](int r)
    { return data + static_cast<size_t>(r) * static_cast<size_t>(columns); };
    if (l.cells)
    {
        for (int r = l.first; r < end; ++r)
        {
            const int e0 = vertical ? editorGetX(r) : editorGetY(r);
            const int e1 = vertical ? editorGetX(r + 1) : editorGetY(r + 1);
            const float* row = rowData(r);
            for (int s = 0; s < count; ++s)
            {
                const Strip& strip = list[s];
                g.setColour(pixels_valuecolor(row[strip.column]));
                if (vertical)
                    fillExtent(g, e1, strip.from, e0 - e1, strip.to - strip.from);
                else
                    fillExtent(g, strip.from, e0, strip.to - strip.from, e1 - e0);
            }
        }
        return;
    }
    // Rows at least as dense as pixels: one line per group of rows, in the colour of the
    // group's mean over the rows it has (the last group may be short).
    sums.assign(static_cast<size_t>(count), 0.0);
    const int H = getHeight();
    for (int start = l.first, line = 0; start < l.last && line < l.size; start += l.step, ++line)
    {
        const int stop = juce::jmin(start + l.step, end);
        // A buffer with fewer rows than the own matrix can run out here, and the mean below would
        // have no rows to divide by.
        if (stop <= start)
            break;
        std::fill(sums.begin(), sums.end(), 0.0);
        for (int r = start; r < stop; ++r)
        {
            const float* row = rowData(r);
            for (int s = 0; s < count; ++s)
                sums[static_cast<size_t>(s)] += static_cast<double>(row[list[s].column]);
        }
        const double n = stop - start;
        for (int s = 0; s < count; ++s)
        {
            const Strip& strip = list[s];
            g.setColour(pixels_valuecolor(static_cast<float>(sums[static_cast<size_t>(s)] / n)));
            if (vertical)
                g.fillRect(line, juce::jmin(strip.from, strip.to), 1,
                           std::abs(strip.to - strip.from));
            else
                g.fillRect(juce::jmin(strip.from, strip.to), H - 1 - line,
                           std::abs(strip.to - strip.from), 1);
        }
    }
}

// ---- drag overlay

int PixelsEditor::textWidth(const juce::String& text) const
{
    // Off the message thread this blocks until that thread lets it in, so a caller there must not
    // hold a lock the message thread may be waiting for. drawDragOverlay ends its record guard
    // before it measures text.
    const juce::MessageManagerLock lock;
    return valueFont.getStringWidth(text);
}

juce::String PixelsEditor::overlayText(float value, int extent) const
{
    // Precision is given up step by step, from two decimals to one to none, until the text fits.
    // The dots are returned unmeasured and may be wider than the cell.
    const juce::String written(value);
    juce::String text = DralUtilities::formatDecimalString(written, 2, true);
    if (textWidth(text) <= extent)
        return text;
    text = DralUtilities::formatDecimalString(written, 1, true);
    if (textWidth(text) <= extent)
        return text;
    text = DralUtilities::formatDecimalString(text, 0, false);
    if (textWidth(text) <= extent)
        return text;
    return "...";
}

void PixelsEditor::drawDragOverlay(juce::Graphics& g)
{
    if (draggedRow < 0 || draggedColumn < 0 || record->get_value == nullptr)
        return;
    double value = 0.0;
    {
        const pixels::RecordLock guard(record, dataObject, dataHandle, true);
        value = record->get_value(dataObject, dataHandle, draggedRow, draggedColumn);
    }
    const auto v = static_cast<float>(value);
    const int W = getWidth();
    const int H = getHeight();
    const int row = draggedRow;
    const int column = draggedColumn;
    g.setColour(
        colorModeIndex == 0
            ? juce::Colours::white
            : juce::Colour::contrasting(backgroundColor, foregroundColor).contrasting(1.0f));
    const bool vertical = container->isVertical();
    // The cell's column and row: four bands from the cell's edges to the view's.
    const auto veil = [&g, W, H](int left, int right, int top, int bottom)
    {
        fillExtent(g, left, 0, right - left, top);
        fillExtent(g, left, bottom, right - left, H - bottom);
        fillExtent(g, 0, top, left, bottom - top);
        fillExtent(g, right, top, W - right, bottom - top);
    };
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0; // horizontal: column and row edges
    int a = 0, b = 0, c = 0, d = 0;     // vertical: row edges a, c and column edges b, d
    int extent = 0;
    if (!vertical)
    {
        x0 = editorGetX(column);
        x1 = editorGetX(column + 1);
        y0 = editorGetY(row);
        y1 = editorGetY(row + 1);
        // setOpacity changes the alpha of the current colour, so it has to come after setColour.
        g.setOpacity(0.6f);
        veil(x0, x1, y0, y1);
        extent = x1 - x0;
    }
    else
    {
        a = editorGetX(row);
        c = editorGetX(row + 1);
        b = editorGetY(column);
        d = editorGetY(column + 1);
        g.setOpacity(0.5f);
        veil(c, a, b, d);
        extent = d - b;
    }
    const juce::String text = overlayText(v, extent);
    const int w = textWidth(text);
    const juce::Colour textColour = pixels_valuecolor(v).contrasting(1.0f);
    g.setColour(textColour);
    g.setFont(valueFont);
    const float fh = valueFont.getHeight();
    if (!vertical)
    {
        const int x = x0 + (x1 - x0 - w) / 2;
        // Puts the baseline half a font height below the cell's middle whichever way the row edges
        // run: with a font height of 12, edges 60 and 40 give 40 + 16 = 56, and edges 40 and 60
        // give 60 - 4 = 56.
        const auto baseline =
            static_cast<int>(static_cast<float>(y1) - (static_cast<float>(y1 - y0) - fh) / 2.0f);
        g.drawSingleLineText(text, x, baseline, juce::Justification::left);
        return;
    }
    const float tx = (static_cast<float>(a - c) - fh) * 0.5f + static_cast<float>(c);
    const auto ty = static_cast<float>(b + (d - b - w) / 2);
    const auto width = static_cast<float>(w + 2);
    auto layout = getTextLayout(text, valueFont, textColour, width);
    const juce::Graphics::ScopedSaveState state(g);
    // A quarter turn makes the text run down the screen, along the domain axis. It turns about the
    // origin, so the move to tx, ty must follow it; the saved state undoes both when the method
    // ends.
    g.addTransform(juce::AffineTransform::rotation(1.5707964f).translated(tx, ty));
    layout.draw(g, {0.0f, 0.0f, width, fh});
}
