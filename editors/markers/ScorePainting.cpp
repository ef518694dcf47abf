/*
 * Draws a score either as musical staves or as a piano roll, with pitch running up the page in the
 * horizontal layout and across it in the vertical one. The paint method refreshes cached images
 * when they are stale, composes them, and then lays the selection rectangle or the outlines of a
 * drag on top. Backgrounds and notes are drawn by separate entry points, each choosing its routine
 * by shape or by storage mode. Lines, note bars and symbols are computed in 64-bit coordinates and
 * reach the renderer through small helpers that test them against the clip area. The visible-range
 * searches limit which notes are visited.
 */
#include "editors/markers/ScoreEditor.h"
#include "editors/framework/core/DirectCanvas.h"

#include "editors/markers/DralEditorData.h"
#include "editors/framework/core/LargePicture.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <cmath>

namespace
{
enum RowKind
{
    greyStaff,
    blackStaff,
    middleC
};

enum Clef
{
    noClef,
    bassClef,
    trebleClef
};

// The staff system in drawing order. With bounds following content a row is drawn when
// view maximum >= minTop and view minimum <= maxBottom.
struct StaffRow
{
    RowKind kind;
    int a; // bottom line at 320 - 8a (horizontal)
    Clef clef;
    int minTop;
    int maxBottom;
};

// Order matters: a grey staff shares its outer lines with the black staves on both sides, so each
// grey row comes before those neighbours and their darker lines end up on top. For example grey 5
// has lines at 288 to 264, black 0 ends at 288 and black 7 begins at 264. The pitch ranges join
// without gap or overlap, so a view of 48 to 72 picks black 14, middle C and black 20.
constexpr StaffRow staffRows[] = {
    {greyStaff, 5, noClef, 10, 18},
    {blackStaff, 0, bassClef, INT_MIN, 9},
    {greyStaff, 12, noClef, 34, 42},
    {blackStaff, 7, bassClef, 19, 33},
    {middleC, 0, noClef, 58, 62},
    {blackStaff, 14, bassClef, 43, 57},
    {greyStaff, 25, noClef, 79, 86},
    {blackStaff, 20, trebleClef, 63, 78},
    {greyStaff, 32, noClef, 103, 110},
    {blackStaff, 27, trebleClef, 87, 102},
    {blackStaff, 34, trebleClef, 111, INT_MAX},
};

// Far-off notes have saturated pixels, which JUCE's renderer cannot take: every shape is
// cut to the clip area in 64 bits first, so only visible parts reach it.
std::optional<juce::Rectangle<int>> visiblePart(juce::Graphics& g, int64_t x, int64_t y, int64_t w,
                                                int64_t h)
{
    // An empty box is dropped here, which lets callers pass computed sizes that come out zero or
    // negative.
    if (w <= 0 || h <= 0)
        return std::nullopt;
    const juce::Rectangle<int> clip = g.getClipBounds();
    const int64_t left = std::max<int64_t>(x, clip.getX());
    const int64_t top = std::max<int64_t>(y, clip.getY());
    const int64_t right = std::min<int64_t>(x + w, clip.getRight());
    const int64_t bottom = std::min<int64_t>(y + h, clip.getBottom());
    if (right <= left || bottom <= top)
        return std::nullopt;
    // The narrowing casts cannot overflow, because all four edges now lie within the int clip
    // rectangle.
    return juce::Rectangle<int>(static_cast<int>(left), static_cast<int>(top),
                                static_cast<int>(right - left), static_cast<int>(bottom - top));
}

void fillBox(juce::Graphics& g, int64_t x, int64_t y, int64_t w, int64_t h)
{
    if (const auto r = visiblePart(g, x, y, w, h))
        g.fillRect(*r);
}

// An outline `thickness` wide inside the box.
void outlineBox(juce::Graphics& g, int64_t x, int64_t y, int64_t w, int64_t h, int64_t thickness)
{
    if (w <= 0 || h <= 0)
        return;
    // The side strips are shortened by the thickness at both ends so that the corners are painted
    // once; a translucent colour would otherwise show darker there. A box 5 high with thickness 2
    // gets rows 0-1 and 3-4 from the horizontal strips and only row 2 from the sides.
    fillBox(g, x, y, w, thickness);
    fillBox(g, x, y + h - thickness, w, thickness);
    fillBox(g, x, y + thickness, thickness, h - 2 * thickness);
    fillBox(g, x + w - thickness, y + thickness, thickness, h - 2 * thickness);
}

void picture(juce::Graphics& g, const unsigned char* data, int size, int64_t x, int64_t y)
{
    const juce::Image image = juce::ImageCache::getFromMemory(data, size);
    // Here the clipped rectangle serves only as a test, and the whole image is drawn. Passing the
    // test also means x and y are close enough to the clip area to fit an int. An image that
    // failed to load has zero size and is skipped.
    if (visiblePart(g, x, y, image.getWidth(), image.getHeight()))
        DirectCanvas::drawImageAt(g, image, static_cast<int>(x), static_cast<int>(y));
}

void hLine(juce::Graphics& g, int64_t y, int64_t x1, int64_t x2)
{
    // The ends may come in either order. The larger one is exclusive, so equal ends draw nothing
    // and callers add 1 where the last pixel must be covered.
    fillBox(g, std::min(x1, x2), y, std::max(x1, x2) - std::min(x1, x2), 1);
}

void vLine(juce::Graphics& g, int64_t x, int64_t y1, int64_t y2)
{
    fillBox(g, x, std::min(y1, y2), 1, std::max(y1, y2) - std::min(y1, y2));
}

bool isBlackKey(int pitch)
{
    // The remainder is negative for negative pitches in C++, so it is shifted into 0 to 11 first:
    // -2 gives 10, a black key.
    const int c = ((pitch % 12) + 12) % 12;
    return c == 1 || c == 3 || c == 6 || c == 8 || c == 10;
}
} // namespace

// ---------------------------------------------------------------- paint

void ScoreEditor::paint(juce::Graphics& g)
{
    // A stale background is kept while a selection or a move is in progress, so dragging does not
    // redraw all notes on every repaint. It is rebuilt on the first paint after the drag, or at
    // once if there is no image at all.
    if (!backgroundImage.isValid() || (backgroundImageDirty && !selecting && !movingSelection))
        updateBackgroundOffscreens();
    if (!opacityImage.isValid() || opacityImageDirty)
        updateOpacityOffscreen();

    const bool progressive = container != nullptr && container->getOpacityProgressive();
    // The opacity image lies beneath the background image, so it must be drawn first. It is left
    // out only for a superposed view that is neither foremost nor in a container with progressive
    // opacity.
    if (!(isSuperposedView() && !progressive && !foremost) && opacityImage.isValid())
        DirectCanvas::drawImageAt(g, opacityImage, 0, 0);
    if (backgroundImage.isValid())
        DirectCanvas::drawImageAt(g, backgroundImage, 0, 0);

    paintForemostFrame(g);

    g.setColour(contrastColor);
    if (selecting)
    {
        g.setOpacity(0.3f);
        g.fillRect(selectionRect);
    }
    else if (movingSelection)
    {
        g.setColour(backgroundColor.contrasting(0.15f).withMultipliedAlpha(0.3f));
        // Held for the whole walk over the selected notes in either drawing call. The colour set
        // just above is the one the outlines use.
        RecordLock lock(*this);
        if (durationMode)
            scoreDrawSelectedDurationChange(g);
        else
            scoreDrawSelection(g);
    }

    if (container != nullptr && container->doRegionSelection(this))
        drawRegionSelection(g);
}

// ---------------------------------------------------------------- shape backgrounds

void ScoreEditor::paintEditorBackground(juce::Graphics& g)
{
    if (shape == 1)
    {
        createAndDrawStavesBackgroundImages();
        if (stavesImage.isValid())
            DirectCanvas::drawImageAt(g, stavesImage, 0, 0);
    }
    else
    {
        createAndDrawPianorollBackgroundImages();
        if (pianorollImage.isValid())
            DirectCanvas::drawImageAt(g, pianorollImage, 0, 0);
    }
}

// Returns false when the component has no area, and callers must then not draw. An image of the
// right size is reused, so it has to be cleared of the previous drawing; in a superposed view it
// is cleared to transparent so that what lies below shows through.
bool ScoreEditor::prepareShapeImage(juce::Image& image)
{
    const int w = getWidth();
    const int h = getHeight();
    if (w < 1 || h < 1)
        return false;
    if (!image.isValid() || image.getWidth() != w || image.getHeight() != h)
        image = newPicture(juce::Image::ARGB, w, h);
    image.clear(image.getBounds(),
                isSuperposedView() ? backgroundColor.withAlpha(0.0f) : backgroundColor);
    return true;
}

void ScoreEditor::createAndDrawStavesBackgroundImages()
{
    if (!prepareShapeImage(stavesImage))
        return;
    {
        // The inner block ends the Graphics, and with it the drawing into the image, before the
        // ruler background is made.
        juce::Graphics g(stavesImage);
        drawStavesBackground(g);
    }
    createAndDrawRangeRulerBackground();
}

void ScoreEditor::createAndDrawPianorollBackgroundImages()
{
    if (!prepareShapeImage(pianorollImage))
        return;
    {
        juce::Graphics g(pianorollImage);
        drawPianorollBackground(g);
    }
    createAndDrawRangeRulerBackground();
}

// Draws a line of constant pitch, from and to being measured along the time axis. Together with
// barLine, its perpendicular counterpart, it lets the staff code ignore the layout.
void ScoreEditor::pitchLine(juce::Graphics& g, int64_t position, int64_t from, int64_t to)
{
    if (vertical())
        vLine(g, position, from, to);
    else
        hLine(g, position, from, to);
}

void ScoreEditor::barLine(juce::Graphics& g, int64_t position, int64_t from, int64_t to)
{
    if (vertical())
        hLine(g, position, from, to);
    else
        vLine(g, position, from, to);
}

void ScoreEditor::drawStavesBackground(juce::Graphics& g)
{
    drawDomainRulerGrid(g);
    drawStaffRows(g, 0, timeExtent(), false);
}

void ScoreEditor::drawStavesInfoBackground(juce::Graphics& g)
{
    fillRulerBackground(g);
    const int size = container != nullptr ? container->getRangeRulerSize() : 0;
    drawStaffRows(g, 7, size, true);
}

void ScoreEditor::fillRulerBackground(juce::Graphics& g)
{
    // Caps the alpha at opacity without ever raising it: with opacity 0.4, an alpha of 1.0 becomes
    // 0.4 while 0.2 stays.
    g.fillAll(backgroundColor.getFloatAlpha() > opacity ? backgroundColor.withAlpha(opacity)
                                                        : backgroundColor);
}

void ScoreEditor::drawStaffRows(juce::Graphics& g, int from, int to, bool inRuler)
{
    const int top = DralUtilities::saturateToInt(viewMax);
    const int bottom = DralUtilities::saturateToInt(viewMin);
    const int adjust = topAdjustment();
    const bool v = vertical();
    const int w = getWidth();
    for (const StaffRow& row : staffRows)
    {
        // Rows are culled by pitch only when the bounds follow the content; otherwise the whole
        // system is drawn.
        if (boundsFollowContent && !(top >= row.minTop && bottom <= row.maxBottom))
            continue;
        if (row.kind == blackStaff)
        {
            drawBlackStaff(g, row.a, from, to, adjust, row.clef, inRuler);
            continue;
        }
        if (row.kind == greyStaff)
        {
            drawGrayStaff(g, row.a, from, to, adjust, inRuler);
            continue;
        }
        // This is the position staffBase would give for a = 19, one 8-pixel step from the top line
        // of staff 14 (176) and from the bottom line of staff 20 (160).
        const int64_t c = v ? int64_t{w} + adjust - 168 : 168 - int64_t{adjust};
        g.setColour(lightStaveColour);
        if (!inRuler)
        {
            pitchLine(g, c, from, to);
            continue;
        }
        // In the ruler the line starts at the left bar, and the two bars below span 160 to 176,
        // closing the gap between the bars of the neighbouring staves.
        pitchLine(g, c, 7, v ? getHeight() : w);
        // Bars of 16 pixels centred on the line.
        barLine(g, 34, c - 8, c + 8);
        g.setColour(staveColor);
        barLine(g, 7, c - 8, c + 8);
    }
}

namespace
{
// First line of staff a and the direction of higher pitches.
int64_t staffBase(bool vertical, int w, int a, int adjust)
{
    // The vertical result is the width minus the horizontal one, which is why the adjustment
    // changes sign: with a = 14 and no adjustment the line is at 208, or at w - 208.
    return vertical ? int64_t{w} + 8 * a + adjust - 320 : 320 - 8 * a - int64_t{adjust};
}
} // namespace

void ScoreEditor::drawBlackStaff(juce::Graphics& g, int a, int from, int to, int adjust, int clef,
                                 bool withClef)
{
    const bool v = vertical();
    const int64_t base = staffBase(v, getWidth(), a, adjust);
    // Higher pitches lie towards smaller y in the horizontal layout and towards larger x in the
    // vertical one.
    const int64_t up = v ? 8 : -8;
    g.setColour(staveColor);
    for (int k = 0; k < 5; ++k)
        pitchLine(g, base + up * k, from, to);
    if (!withClef)
        return;
    const int64_t last = base + up * 4;
    barLine(g, 7, base, last);
    g.setColour(lightStaveColour);
    barLine(g, 34, base, last);
    // JUCE applies the opacity of the current colour to images as well, so it is reset before the
    // clef is drawn.
    g.setOpacity(1.0f);
    if (clef == bassClef)
    {
        if (v)
            picture(g, DralEditorData::bass_h_png, DralEditorData::bass_h_pngSize, base + 6, 12);
        else
            picture(g, DralEditorData::bass_v_png, DralEditorData::bass_v_pngSize, 12, last);
    }
    else if (clef == trebleClef)
    {
        if (v)
            picture(g, DralEditorData::violin_h_png, DralEditorData::violin_h_pngSize, base - 12,
                    10);
        else
            picture(g, DralEditorData::violin_v_png, DralEditorData::violin_v_pngSize, 11,
                    last - 11);
    }
}

void ScoreEditor::drawGrayStaff(juce::Graphics& g, int a, int from, int to, int adjust,
                                bool withBars)
{
    const bool v = vertical();
    const int64_t up = v ? 8 : -8;
    // Starts one step below the base so that the four lines include the outer lines of both
    // adjacent black staves; only the middle two are new. For a = 5 the lines are 288, 280, 272
    // and 264.
    const int64_t first = staffBase(v, getWidth(), a, adjust) - up;
    g.setColour(lightStaveColour);
    for (int k = 0; k < 4; ++k)
        pitchLine(g, first + up * k, from, to);
    if (!withBars)
        return;
    const int64_t last = first + up * 3;
    g.setColour(staveColor);
    barLine(g, 7, first, last);
    g.setColour(lightStaveColour);
    barLine(g, 34, first, last);
}

namespace
{
// The integer pitches of [bottom, top] that can reach a view of `extent` pixels at 3 pixels
// a semitone below `viewMax` (a few beyond on each side): huge bounds cost no more than the
// view.
void visiblePitchSpan(double viewMax, int extent, int bottom, int top, int64_t* lo, int64_t* hi)
{
    // The clamp keeps the conversion to int64_t defined for extreme values while still covering
    // the whole int range. With viewMax 100, extent 90 and a hugely negative bottom, lo becomes
    // 100 - 30 - 12 = 58. If lo ends up above hi, the callers' loops simply do not run.
    const double vm = std::clamp(viewMax, -4.0e9, 4.0e9);
    *lo = std::max<int64_t>(bottom, static_cast<int64_t>(vm - extent / 3.0) - 12);
    *hi = std::min<int64_t>(top, static_cast<int64_t>(vm) + 12);
}
} // namespace

void ScoreEditor::drawPianorollBackground(juce::Graphics& g)
{
    drawDomainRulerGrid(g);
    const int e = DralUtilities::saturateToInt(viewMin);
    const int top = DralUtilities::saturateToInt(viewMax);
    const bool v = vertical();
    const int length = timeExtent();
    const int across = v ? getWidth() : getHeight();
    int64_t lo = 0;
    int64_t hi = 0;
    visiblePitchSpan(viewMax, across, e, top, &lo, &hi);

    g.setColour(lightStaveColour);
    const int64_t firstLight = 12 * (int64_t{e} / 12) + 3;
    int64_t p = firstLight;
    // Jumps to the first line at or above lo while keeping the 3-semitone phase. With viewMin 40
    // the start is 39, and lo = 40 moves it to 42.
    if (p < lo)
        p += (lo - p + 2) / 3 * 3;
    for (; p <= hi; p += 3)
        pitchLine(g, pitchPos(static_cast<double>(p)), 0, length);

    // The dark octave lines come after the light ones because every fourth light line falls on a
    // multiple of 12 and must be covered.
    g.setColour(staveColor);
    pitchLine(g, int64_t{pitchPos(e)} + (v ? -1 : 1), 0, length);
    int64_t c = 12 * (int64_t{e} / 12 + 1);
    // Same rounding with a step of 12: from c = 48 and lo = 100, 63 / 12 gives 5 steps, hence 108.
    if (c < lo)
        c += (lo - c + 11) / 12 * 12;
    const int64_t lastC = std::min<int64_t>(12 * (int64_t{top} / 12), hi);
    for (; c <= lastC; c += 12)
        pitchLine(g, pitchPos(static_cast<double>(c)), 0, length);
    // The two frame lines lie one pixel outside the 3-pixel bands that the ruler paints for the
    // lowest and highest keys, so grid and ruler line up.
    pitchLine(g, int64_t{pitchPos(top)} + (v ? 3 : -3), 0, length);
}

void ScoreEditor::drawPianorollInfoBackground(juce::Graphics& g)
{
    fillRulerBackground(g);
    const int e = DralUtilities::saturateToInt(viewMin);
    const int top = DralUtilities::saturateToInt(viewMax);
    const bool v = vertical();
    int64_t lo = 0;
    int64_t hi = 0;
    visiblePitchSpan(viewMax, v ? getWidth() : getHeight(), e, top, &lo, &hi);
    for (int64_t c = hi; c >= lo; --c)
    {
        // Fits an int, since visiblePitchSpan keeps the pitches between the two saturated bounds.
        const int pitch = static_cast<int>(c);
        const int64_t q = pitchPos(pitch);
        const bool black = isBlackKey(pitch);
        const int length = black ? 16 : 24;
        g.setColour(black ? staveColor : backgroundColor);
        // A key is 3 pixels thick, the height of a semitone, and grows away from pitchPos in the
        // direction of higher pitches, so neighbouring keys touch without overlapping.
        if (v)
            fillBox(g, q, 11, 3, length);
        else
            fillBox(g, 11, q - 2, length, 3);
    }
    // The frame is drawn last because its line at 34 runs over the end pixel of the white keys,
    // which cover 11 to 34. The extra pixel in the end coordinates closes the corners, as the line
    // ends are exclusive.
    g.setColour(staveColor);
    const int64_t pg = pitchPos(top);
    const int64_t pe = pitchPos(e);
    if (v)
    {
        vLine(g, pg + 3, 11, 35);
        vLine(g, pe - 1, 11, 35);
        hLine(g, 34, pe - 1, pg + 4);
        hLine(g, 10, pe - 1, pg + 4);
    }
    else
    {
        hLine(g, pg - 3, 11, 35);
        hLine(g, pe + 1, 11, 35);
        vLine(g, 34, pg - 3, pe + 2);
        vLine(g, 10, pg - 3, pe + 2);
    }
}

void ScoreEditor::drawInfoBackground(juce::Graphics& g)
{
    if (shape == 1)
        drawStavesInfoBackground(g);
    else
        drawPianorollInfoBackground(g);
}

// ---------------------------------------------------------------- notes

void ScoreEditor::paintEditorForeground(juce::Graphics& g, void* object)
{
    if (isVectorMode(object))
        drawScoreAsVector(g, object);
    else
        drawScoreAsList(g, object);
}

void ScoreEditor::drawNote(juce::Graphics& g, const ScoreNote& n, bool selected)
{
    const int64_t a = timePos(n.time);
    // The end is converted as a position of its own instead of converting the duration, so a note
    // that starts exactly where another ends meets it without a gap or overlap from rounding.
    const int64_t b = timePos(n.time + n.duration);
    const int64_t q = pitchPos(n.pitch);
    g.setColour(selected ? contrastColor : foregroundColor);
    if (vertical())
        fillBox(g, q - 1, a, 3, b - a);
    else
        fillBox(g, a, q - 1, b - a, 3);
    // Accidentals belong to the staff shape only; they sit 8 pixels before the start of the note
    // on the time axis.
    if (shape != 1)
        return;
    const int sign = accidentalOf(n.pitch);
    if (sign == 0)
        return;
    g.setOpacity(1.0f);
    if (vertical())
    {
        if (sign < 0)
            picture(g, DralEditorData::bemol_h_png, DralEditorData::bemol_h_pngSize, q - 3, a - 8);
        else
            picture(g, DralEditorData::diesis_h_png, DralEditorData::diesis_h_pngSize, q - 6,
                    a - 8);
    }
    else
    {
        if (sign < 0)
            picture(g, DralEditorData::bemol_v_png, DralEditorData::bemol_v_pngSize, a - 8, q - 9);
        else
            picture(g, DralEditorData::diesis_v_png, DralEditorData::diesis_v_pngSize, a - 8,
                    q - 6);
    }
}

void ScoreEditor::drawScoreAsVector(juce::Graphics& g, void* object)
{
    notationFont.setHeight(42.0f);
    g.setFont(notationFont);
    const int n = sizeOf(object);
    ScoreNote note;
    const int f = getFirstVisibleIndex(object, &note);
    const int l = getLastVisibleIndex(object);
    // Covers the empty score too, where the first index is 0 and the last is -1.
    if (f >= n || f > l)
        return;
    // The selection refers to dataObject, so equal indexes in another object must not be
    // highlighted.
    const bool own = object == dataObject;
    for (int i = f; i <= l && i < n; ++i)
        drawNote(g, noteAt(object, i), own && selectedIndexes.contains(i));
}

void ScoreEditor::drawScoreAsList(juce::Graphics& g, void* object)
{
    notationFont.setHeight(42.0f);
    g.setFont(notationFont);
    ScoreNote note;
    void* e = getFirstVisibleEvent(object, &note);
    void* z = getNextAfterLastVisibleEvent(object);
    // Both searches can meet at one event when the view falls in a gap. With a view of 10 to 20, a
    // note from 0 to 5 and the next at 25, both return the second event and nothing is drawn.
    if (e == nullptr || e == z)
        return;
    const bool own = object == dataObject;
    while (e != nullptr && e != z)
    {
        drawNote(g, note, own && selectedEvents.contains(e));
        // nextEvent also refills note, so the pointer and the note data advance together.
        e = nextEvent(object, e, note);
    }
}

// ---------------------------------------------------------------- visible range

int ScoreEditor::getFirstVisibleIndex(void* object, ScoreNote* note)
{
    *note = ScoreNote();
    const int n = sizeOf(object);
    if (n < 2)
        return 0;
    double s = invTime(0);
    if (vertical())
        s = std::trunc(s);
    const float start = static_cast<float>(s);
    for (int i = 0; i <= n - 2; ++i)
    {
        const ScoreNote m = noteAt(object, i);
        if (m.time >= static_cast<double>(start))
        {
            // Steps back one note because the previous one may still extend into the view. The
            // scan stops at the first match and so relies on notes ordered by time: with starts 0,
            // 4, 8, 12 and a view from 5, the match is index 2 and the result 1.
            const int first = i > 0 ? i - 1 : 0;
            *note = i > 0 ? noteAt(object, first) : m;
            return first;
        }
    }
    // No match among all but the last note means drawing from the beginning; the clip test then
    // discards what lies outside.
    return 0;
}

int ScoreEditor::getLastVisibleIndex(void* object)
{
    const int n = sizeOf(object);
    if (n < 2)
        return n - 1;
    double u = invTime(timeExtent());
    if (vertical())
        u = std::trunc(u);
    const float end = static_cast<float>(u);
    // Stopping at n - 2 keeps i + 1 a valid index. The result is inclusive and may lie past the
    // view, which costs only a clipped draw.
    for (int i = 0; i <= n - 2; ++i)
        if (noteAt(object, i).time > static_cast<double>(end))
            return i + 1;
    return n - 1;
}

void* ScoreEditor::getFirstVisibleEvent(void* object, ScoreNote* note)
{
    double s = invTime(0);
    if (vertical())
        s = std::trunc(s);
    const double start = static_cast<double>(static_cast<float>(s));
    void* e = firstEvent(object, *note);
    while (e != nullptr && note->time + note->duration < start)
    {
        // Read into a separate variable so that note still describes e when there is no following
        // event. If no note reaches the view, the last event is returned; null comes back only for
        // an empty list.
        ScoreNote next;
        void* following = nextEvent(object, e, next);
        if (following == nullptr)
            break;
        e = following;
        *note = next;
    }
    return e;
}

void* ScoreEditor::getNextAfterLastVisibleEvent(void* object)
{
    double u = invTime(timeExtent());
    if (vertical())
        u = std::trunc(u);
    const double end = static_cast<double>(static_cast<float>(u));
    ScoreNote note;
    void* e = firstEvent(object, note);
    if (e == nullptr)
        return nullptr;
    // The search begins at the second event, so the first is never the end marker. The result is
    // exclusive, and null means that drawing runs to the end of the list.
    for (e = nextEvent(object, e, note); e != nullptr; e = nextEvent(object, e, note))
        if (note.time >= end)
            return e;
    return nullptr;
}

// ---------------------------------------------------------------- pictures of a drag

void ScoreEditor::scoreDrawSelection(juce::Graphics& g)
{
    drawSelectionOutlines(g, false);
}

void ScoreEditor::scoreDrawSelectedDurationChange(juce::Graphics& g)
{
    drawSelectionOutlines(g, true);
}

void ScoreEditor::drawSelectionOutlines(juce::Graphics& g, bool lengthened)
{
    const bool v = vertical();
    // Along the time axis a move shifts the outline, a duration change stretches it.
    const int timeOffset = v ? moveOffsetY : moveOffsetX;
    const int shiftAlong = lengthened ? 0 : timeOffset;
    const int stretch = lengthened ? timeOffset : 0;
    const int shiftAcross = lengthened ? 0 : (v ? moveOffsetX : moveOffsetY);
    forEachSelected(
        [&](int, void*, const ScoreNote& n)
        {
            const int64_t start = timePos(n.time);
            const int64_t a = start + shiftAlong;
            // Only the length takes the stretch: a 20-pixel note dragged by 6 is outlined at 26
            // from the same start. Dragging back past the start gives a length of zero or less,
            // for which outlineBox draws nothing.
            const int64_t length = timePos(n.time + n.duration) - start + stretch;
            // Widened before adding, so a saturated position plus the drag offset cannot overflow.
            // The outline is 5 pixels across, one more on each side than the note bar itself.
            const int64_t q = int64_t{pitchPos(n.pitch)} + shiftAcross;
            if (v)
                outlineBox(g, q - 2, a, 5, length, 2);
            else
                outlineBox(g, a, q - 2, length, 5, 2);
        });
}
