/*
 * Paints a scatter plot view in layers: offscreen images hold the plot itself, and paint puts them
 * on screen and adds the selection, highlight and drag feedback that change often. Each model is
 * drawn nodes first, then connections, then labels. Nodes and markers go through cached stamps
 * where they can and through direct drawing where they can't, and both routes end in the same
 * shape code so they look alike. A vertical container exchanges the two screen axes, so position,
 * size, marker and label code all branch on it.
 */
#include "editors/plots/ScatterplotEditor.h"
#include "editors/framework/core/DralUtilities.h"
#include "editors/framework/core/DirectCanvas.h"

#include <algorithm>
#include <cmath>

using namespace scatterplot;

namespace
{
// Stamped node sizes and turns keep to 1/32 pixel: an edge moves by 1/64 pixel at most, a few
// levels of anti-aliasing.
constexpr double stampSteps = 32.0;
enum LookKind
{
    ellipseLook = 1,
    turnedEllipseLook,
    markerLook
};

// Takes the message manager lock while measuring, which lets a painting thread other than the
// message thread call it. The message thread must therefore not block waiting for such a caller,
// or both would wait forever.
float measure(const juce::Font& font, const juce::String& text)
{
    const juce::MessageManagerLock lock;
    return font.getStringWidthFloat(text);
}
} // namespace

// A mixed juxtaposed container counts only when this view's own group is "superposed"; the other
// two layouts count for every view they hold.
bool ScatterplotEditor::isSuperposedLike()
{
    return container->isLayoutSuperposed() || container->isLayoutMixedSuperposed()
           || (container->isLayoutMixedJuxtaposed() && mixedLayoutGroup == "superposed");
}

// In a vertical container the data y value runs along the screen's x axis and the data x value
// along its y axis, so the two coordinates trade mapping functions.
juce::Point<int> ScatterplotEditor::nodeCentre(const Node& node)
{
    if (container->isVertical())
        return {editorGetX(node.y), editorGetY(node.x)};
    return {editorGetX(node.x), editorGetY(node.y)};
}

// Clamps the signed value to the data range first and takes the magnitude afterwards, so a
// negative size is clamped as a negative number. With bounds 0 to 10 and a display range of 2 to
// 12, a size of 5 gives 5 * 10 / 10 + 2 = 7 pixels. Equal bounds skip the rescale, which would
// divide by zero.
double ScatterplotEditor::shapeFixedSize(double size, int parameter) const
{
    const RangeRecord& r = parameters.ranges[parameter];
    if (r.hasDataRange)
        size = r.dataMin > size ? r.dataMin : std::min(r.dataMax, size);
    size = std::abs(size);
    if (r.hasDisplayRange && r.boundsMax != r.boundsMin)
        size = size * (r.displayMax - r.displayMin) / (r.boundsMax - r.boundsMin) + r.displayMin;
    return size;
}

// The components follow the data axes, not the screen: x holds the pixel of data x = 0 even when
// that is a screen row. nodePixelSize subtracts them from values mapped the same way, so both must
// swap together.
juce::Point<int> ScatterplotEditor::pixelOrigin()
{
    if (container->isVertical())
        return {editorGetY(0.0), editorGetX(0.0)};
    return {editorGetX(0.0), editorGetY(0.0)};
}

juce::Point<double> ScatterplotEditor::nodePixelSize(const Node& node)
{
    return nodePixelSize(node, pixelOrigin(), container->isVertical());
}

// Width and height are handled independently: a fixed one is already in pixels, the other is the
// pixel distance between the mapped size and the mapped zero, so it follows the zoom. A caller
// looping over nodes passes the origin in, which saves mapping zero again for each node.
juce::Point<double> ScatterplotEditor::nodePixelSize(const Node& node, juce::Point<int> origin,
                                                     bool vertical)
{
    const auto xMap = [this, vertical](double v) { return vertical ? editorGetY(v) : editorGetX(v); };
    const auto yMap = [this, vertical](double v) { return vertical ? editorGetX(v) : editorGetY(v); };
    // A size of 0 maps onto the origin itself: no mapping needed (the common case).
    const double w = fixedWidth          ? shapeFixedSize(node.width, fixedwidth)
                     : node.width == 0.0 ? 0.0
                                         : std::abs(static_cast<double>(xMap(node.width) - origin.x));
    const double h = fixedHeight          ? shapeFixedSize(node.height, fixedheight)
                     : node.height == 0.0 ? 0.0
                                          : std::abs(static_cast<double>(yMap(node.height) - origin.y));
    return {w, h};
}

void ScatterplotEditor::paint(juce::Graphics& g)
{
    // While a selection is drawn or moved, a dirty but valid image is kept, so the drag repaints
    // cheaply over the old picture. An invalid image is rebuilt even then, since there would be
    // nothing to show.
    if (!backgroundImage.isValid() || (backgroundImageDirty && !selecting && !movingSelection))
        updateBackgroundOffscreens();
    if (!opacityImage.isValid() || opacityImageDirty)
    {
        updateOpacityOffscreen();
        opacityImageDirty = false;
    }
    // The opacity image lies beneath the background image, so it must be drawn first. Overlaid
    // layouts with progressive opacity leave it out here.
    if (!(isSuperposedLike() && container->getOpacityProgressive()) && opacityImage.isValid())
        DirectCanvas::drawImageAt(g, opacityImage, 0, 0);
    if (backgroundImage.isValid())
        DirectCanvas::drawImageAt(g, backgroundImage, 0, 0);
    if (!selectedNodes.isEmpty() || !selectedConnections.isEmpty())
        drawSelection(g);
    paintForemostFrame(g);
    // Drawn at the view's own origin whatever part of it is repainted.
    if (isHighlighted() && !container->isHighlightDisplayOptimized())
        drawHighlightAt(g, 1.0f, {});
    // The colour set here also serves the translucent shapes below, as setOpacity changes only the
    // alpha of the current colour. Captions are drawn before the opacity is lowered, so their text
    // stays at full strength.
    g.setColour(contrastColor);
    const bool horizontal = !container->isVertical();
    const auto caption = [&](const juce::String& text) {
        g.setFont(textFont);
        if (horizontal)
            g.drawText(text, 2, 2, getWidth() - 4, 10, juce::Justification::centredLeft, true);
    };
    // At most one kind of feedback is shown, and the order of the tests sets the priority: a
    // selection rectangle wins over a moving selection, that over a dragged connection, and that
    // over a plain position change.
    if (selecting)
    {
        g.setOpacity(0.3f);
        g.fillRect(selectionRect);
    }
    else if (movingSelection)
    {
        caption(getDraggingCoordinatesString());
        g.setOpacity(0.5f);
        if (sizeChange)
            drawScatterplotSelectedDiametreChange(g);
        else
            drawScatterplotMovingSelection(g);
    }
    else if (connectionDrag)
    {
        g.setOpacity(0.5f);
        drawScatterplotMovingConnection(g);
    }
    else if (changingPosition)
        caption(getMovingCoordinatesString());
    if (container->doRegionSelection(this))
        drawRegionSelection(g);
}

void ScatterplotEditor::paintEditorBackground(juce::Graphics& g)
{
    // Overlaid views fill with a fully transparent colour, so the view beneath shows through;
    // other views get an opaque base from backgroundColor as it stands.
    g.fillAll(isSuperposedLike() ? backgroundColor.withAlpha(0.0f) : backgroundColor);
    drawViewDomainBounds(g);
    drawDomainRulerGrid(g);
    drawRangeRulerGrid(g);
}

void ScatterplotEditor::paintEditorForeground(juce::Graphics& g, void* object)
{
    // The object decides which model is drawn: the view's own data uses ownModel, another object
    // uses its buffer model, and an object without one draws nothing.
    if (object == dataObject)
    {
        drawScatterplotView(g, ownModel);
        return;
    }
    if (const BufferModel* model = getBufferModel(object))
        drawScatterplotView(g, *model);
}

// Draws one model in three passes over the same graphics context: nodes with their markers, then
// connections, then labels. Later passes cover earlier ones, so a label is never hidden by a node
// or line of its own model.
void ScatterplotEditor::drawScatterplotView(juce::Graphics& g, const BufferModel& model)
{
    const bool vertical = container->isVertical();
    // The first node's buffer index speaks for the entire model, which relies on a model holding
    // the nodes of one buffer. An empty model has no first node and counts as active.
    const bool inactive =
        !model.nodes.isEmpty() && inactiveBuffers.contains(model.nodes[0]->bufferIndex);
    const int width = getWidth(), height = getHeight();
    const juce::Point<int> origin = pixelOrigin();
    // The area handed to the stamps reaches beyond the view on each side, because a node whose
    // centre or corner is outside can still show a part inside. When stamping is off or can't
    // begin, every shape below is drawn directly.
    const bool stamping =
        nodeStamping && stamps.begin(g, getLocalBounds().expanded(2 * NodeStamps::maxSide));
    for (const Node* node : model.nodes)
    {
        const juce::Point<int> c = nodeCentre(*node);
        juce::Point<double> size = nodePixelSize(*node, origin, vertical);
        double w = size.x, h = size.y;
        // Two zero sizes mean no size was given and the defaults apply; one zero size copies the
        // other, which gives a circle. A node of 6 by 0 is drawn as 6 by 6.
        if (w == 0.0 && h == 0.0)
        {
            w = parameters.defaults[fixedwidth];
            h = parameters.defaults[fixedheight];
        }
        else if (h == 0.0)
            h = w;
        else if (w == 0.0)
            w = h;
        const int left = DralUtilities::truncateOrZero(c.x - w / 2.0),
                  top = DralUtilities::truncateOrZero(c.y - h / 2.0);
        // The whole-pixel sizes serve only the visibility test; the shape keeps its fractional w
        // and h. A node 0.6 pixels wide has wi = 0 and is skipped with its marker, while its
        // connections and label are still drawn by the later passes.
        const int wi = DralUtilities::truncateOrZero(w), hi = DralUtilities::truncateOrZero(h);
        if (!(top < height && left < width && left + wi > 0 && top + hi > 0 && wi > 0 && hi > 0
              && width > 0 && height > 0))
            continue;

        juce::Colour fill = node->fillColour, edge = node->edgeColour;
        const bool dimmed = (foremostVisibleBuffer >= 0 && foremostVisibleBuffer != node->bufferIndex)
                            || inactive;
        // The alpha replaces the colour's own alpha instead of multiplying it, so all dimmed nodes
        // end up equally transparent: a buffersOpacity of 0.7 leaves an alpha of 0.3.
        if (dimmed)
        {
            if (inactive && useOtherBuffersColor)
                fill = edge = otherBuffersColor;
            fill = fill.withAlpha(1.0f - buffersOpacity);
            edge = edge.withAlpha(1.0f - buffersOpacity);
        }
        const bool turned = node->angle != 0.0;
        const double a = node->angle + (vertical ? 0.5 : 0.0);
        // A node that can't be stamped is drawn directly, but only after a flush. Without it,
        // stamps put earlier could land on top of this node and break the model order in which
        // later nodes cover earlier ones. The marker below follows the same rule.
        if (!(stamping && stampNode({left, top}, c, w, h, turned, a, fill, edge)))
        {
            if (stamping)
                stamps.flush(g);
            const juce::Rectangle<float> box(static_cast<float>(left), static_cast<float>(top),
                                             static_cast<float>(w), static_cast<float>(h));
            g.setColour(fill);
            paintNodeShape(g, box, turned, a, c.toFloat(), 0);
            g.setColour(edge);
            paintNodeShape(g, box, turned, a, c.toFloat(), 1);
        }
        if (node->markerType != 0 && !(stamping && stampMarker(c, node->markerType, vertical)))
        {
            if (stamping)
                stamps.flush(g);
            drawMarkerType(g, c.x, c.y, static_cast<scatterplot_marker_type>(node->markerType));
        }
    }
    // The remaining stamps must be on the canvas before the connections are drawn, or nodes could
    // cover the lines.
    if (stamping)
        stamps.flush(g);
    for (const Connection* connection : model.connections)
        drawScatterplotPointLine(g, connection, model);
    for (int i = 0; i < model.nodes.size(); ++i)
    {
        const juce::Point<int> c = nodeCentre(*model.nodes[i]);
        drawScatterplotPointLabel(g, i, c.x, c.y, model.nodes[i]);
    }
}

// Channel 0 fills the ellipse and any other channel strokes a one-pixel outline, in the colour the
// caller has set. The rotation is negated because the screen's y axis points down: a positive
// angle then turns the shape anticlockwise. Shared by direct drawing and stamp masks, so a change
// here alters both.
void ScatterplotEditor::paintNodeShape(juce::Graphics& g, juce::Rectangle<float> box, bool turned,
                                       double angle, juce::Point<float> pivot, int channel)
{
    if (!turned)
    {
        if (channel == 0)
            g.fillEllipse(box);
        else
            g.drawEllipse(box, 1.0f);
        return;
    }
    juce::Path path;
    path.addEllipse(box);
    path.applyTransform(
        juce::AffineTransform::rotation(static_cast<float>(-angle), pivot.x, pivot.y));
    if (channel == 0)
        g.fillPath(path);
    else
        g.strokePath(path, juce::PathStrokeType(1.0f));
}

// Looks up a cached mask by rounded size, turn and pivot offset, paints it on a miss, and puts it
// at the anchor in the node's colours. Colours are not part of the key, so nodes that differ only
// in colour share a stamp. Returning false means the caller must draw the node itself.
bool ScatterplotEditor::stampNode(juce::Point<int> anchor, juce::Point<int> centre, double w,
                                  double h, bool turned, double angle, juce::Colour fill,
                                  juce::Colour edge)
{
    constexpr double size = NodeStamps::maxSide;
    // Written as a negated comparison so that a NaN size is refused too. An infinite or NaN angle
    // has to stop here, since the rounding below has no valid result for it.
    if (!(w <= size && h <= size) || (turned && !std::isfinite(angle)))
        return false;
    Look look;
    look.kind = turned ? turnedEllipseLook : ellipseLook;
    look.a = static_cast<int>(std::lround(w * stampSteps));
    look.b = static_cast<int>(std::lround(h * stampSteps));
    // The mask is painted from the rounded sizes, not from w and h, so it fits every node sharing
    // the key, whichever came first. A width of 4.01 gives 128 steps and is painted as 4.0.
    const double sw = look.a / stampSteps, sh = look.b / stampSteps;
    // One step of the turn moves no point of the shape by more than 1/32 pixel (the pivot
    // lies within a pixel of the ellipse's centre).
    const int turnSteps =
        turned ? static_cast<int>(std::ceil(2.0 * juce::MathConstants<double>::pi
                                            * (std::hypot(sw, sh) / 2.0 + 1.0) * stampSteps))
               : 0;
    // Angles are reduced to a fraction of one full turn from 0 up to 1, so equal directions share
    // a stamp. For a 3 by 4 ellipse the radius is 2.5 + 1 and a turn has 704 steps. A fraction
    // just below 1 can round up to 704, which the modulo brings back to 0.
    if (turned)
    {
        double turns = std::fmod(angle / (2.0 * juce::MathConstants<double>::pi), 1.0);
        if (turns < 0.0)
            turns += 1.0;
        look.c = static_cast<int>(std::lround(turns * turnSteps)) % turnSteps;
        // The anchor is a truncated corner, so the pivot's offset from it varies with the node's
        // size. It belongs in the key because the same ellipse turned about another pivot lands
        // elsewhere.
        look.d = centre.x - anchor.x;
        look.e = centre.y - anchor.y;
    }
    const NodeStamps::Stamp* stamp = stamps.find(look);
    if (stamp == nullptr)
    {
        const juce::Rectangle<float> box(0.0f, 0.0f, static_cast<float>(sw),
                                         static_cast<float>(sh));
        const double a = turned ? 2.0 * juce::MathConstants<double>::pi * look.c / turnSteps : 0.0;
        const juce::Point<float> pivot(static_cast<float>(look.d), static_cast<float>(look.e));
        juce::Rectangle<float> reach = box;
        if (turned)
            reach = box.transformedBy(
                juce::AffineTransform::rotation(static_cast<float>(-a), pivot.x, pivot.y));
        // The two extra pixels around the turned box leave room for the half of the outline that
        // lies outside the ellipse and for its anti-aliased rim. The two channels are the fill and
        // edge masks, coloured separately by put.
        stamp = stamps.add(look, reach.expanded(2.0f).getSmallestIntegerContainer(), 2,
                           [&](juce::Graphics& mask, int channel) {
                               paintNodeShape(mask, box, turned, a, pivot, channel);
                           });
        if (stamp == nullptr)
            return false;
    }
    return stamps.put(*stamp, anchor, fill, edge);
}

bool ScatterplotEditor::stampMarker(juce::Point<int> centre, int type, bool vertical)
{
    // True tells the caller the marker is dealt with; false would send it to the direct route for
    // nothing.
    if (type < marker_plus || type > marker_hexagram)
        return true; // no marker
    // Text is drawn heavier in light colours: a text marker's coverage depends on the colour.
    const juce::Colour ink = foregroundColor.withAlpha(1.0f);
    Look look;
    // The orientation is in the key because diamonds and triangles change with it. The colour is
    // added for text markers only, so a new foreground colour leaves the stamps of the other
    // shapes valid. Its alpha is made opaque in the mask, and put applies the real one.
    look.kind = markerLook;
    look.a = type;
    look.b = vertical ? 1 : 0;
    look.c = type <= marker_cross ? static_cast<std::int32_t>(ink.getARGB()) : 0;
    const NodeStamps::Stamp* stamp = stamps.find(look);
    if (stamp == nullptr)
        stamp = stamps.add(look, {-16, -16, 32, 32}, 1, [&](juce::Graphics& mask, int) {
            mask.setColour(ink);
            paintMarkerShape(mask, 0.0, 0.0, type);
        });
    return stamp != nullptr && stamps.put(*stamp, centre, foregroundColor, foregroundColor);
}

void ScatterplotEditor::drawMarkerType(juce::Graphics& g, double x, double y,
                                       scatterplot_marker_type type)
{
    g.setColour(foregroundColor);
    paintMarkerShape(g, x, y, static_cast<int>(type));
}

// Draws in the current colour, with all offsets relative to x and y, so a stamp mask and a direct
// call give the same shape. It asks the container for the orientation itself, so the flag
// stampMarker puts in its key has to agree with the container.
void ScatterplotEditor::paintMarkerShape(juce::Graphics& g, double x, double y, int type)
{
    const bool vertical = container->isVertical();
    const auto pt = [x, y](double dx, double dy) {
        return juce::Point<float>(static_cast<float>(x + dx), static_cast<float>(y + dy));
    };
    const auto polyline = [&g](std::initializer_list<juce::Point<float>> points, bool closed) {
        juce::Path path;
        bool first = true;
        for (const auto& p : points)
        {
            if (first)
                path.startNewSubPath(p);
            else
                path.lineTo(p);
            first = false;
        }
        if (closed)
            path.closeSubPath();
        g.strokePath(path, juce::PathStrokeType(1.0f));
    };
    const auto up = [&] { polyline({pt(-3, 2), pt(0, -3), pt(3, 2)}, false); };
    const auto down = [&] { polyline({pt(-3, -2), pt(0, 3), pt(3, -2)}, false); };
    const auto right = [&] { polyline({pt(-2, -3), pt(3, 0), pt(-2, 3)}, false); };
    const auto left = [&] { polyline({pt(2, -3), pt(-3, 0), pt(2, 3)}, false); };
    // The empty first entry lets the marker type index the table directly; types 1 to 5 are the
    // ones that reach it.
    const char* texts[] = {"", "+", "o", "*", ".", "x"};
    switch (type)
    {
    case 1: case 2: case 3: case 4: case 5:
    {
        const juce::String text(texts[type]);
        // Half the text width is cut to whole pixels to centre the glyph across. The baseline goes
        // 4 pixels below the centre, as text is placed by its baseline and not its middle.
        const int half = static_cast<int>(measure(textFont, text)) / 2;
        g.setFont(textFont);
        g.drawSingleLineText(text, DralUtilities::truncateOrZero(x - half),
                             DralUtilities::truncateOrZero(y + 4.0));
        break;
    }
    case 6:
        g.drawRect(DralUtilities::truncateOrZero(x - 3.0), DralUtilities::truncateOrZero(y - 3.0),
                   6, 6, 1);
        break;
    case 7:
        if (vertical)
            polyline({pt(-4, 0), pt(0, -3), pt(4, 0), pt(0, 3)}, true);
        else
            polyline({pt(-3, 0), pt(0, -4), pt(3, 0), pt(0, 4)}, true);
        break;
    // The directions swap as the axes do: a triangle pointing up along the value axis points right
    // when that axis runs across the screen.
    case 8: vertical ? right() : up(); break;
    case 9: vertical ? left() : down(); break;
    case 10: vertical ? down() : right(); break;
    case 11: vertical ? up() : left(); break;
    case 12:
        // One closed path visits the five points out of order, so its sides cross and form a star;
        // the next case lays two triangles over each other instead.
        polyline({pt(-3, 3), pt(0, -5), pt(3, 3), pt(-4, -2), pt(4, -2)}, true);
        break;
    case 13:
        polyline({pt(-3, 3), pt(0, -4), pt(3, 3)}, true);
        polyline({pt(-3, -2), pt(3, -2), pt(0, 5)}, true);
        break;
    default:
        break;
    }
}

// Finds both ends by row and draws nothing when either is missing. A node connected to itself gets
// a loop at its upper left; other connections get a straight line with an arrowhead at the target.
void ScatterplotEditor::drawScatterplotPointLine(juce::Graphics& g, const Connection* connection,
                                                 const BufferModel& model)
{
    const Node* source = model.nodeAtRow(connection->sourceRow);
    const Node* target = model.nodeAtRow(connection->targetRow);
    if (source == nullptr || target == nullptr)
        return;
    g.setColour(connection->colour);
    const float thickness = static_cast<float>(connection->thickness);
    const juce::Point<int> from = nodeCentre(*source);
    if (source == target)
    {
        juce::Point<double> size = nodePixelSize(*source);
        double w = size.x, h = size.y;
        if (w == 0.0 && h == 0.0)
            w = h = 4.0;
        else if (w == 0.0)
            w = h;
        else if (h == 0.0)
            h = w;
        const float pi = juce::MathConstants<float>::pi;
        juce::Path arc;
        // Small nodes get a fixed 7-pixel loop, pushed out as the node grows: a width of 4 gives r
        // = 8, a width of 12 gives r = 11. From 14 pixels on the loop scales with the node. Either
        // arc runs clockwise from its bottom through left and top to its right side, three
        // quarters of a circle.
        if (w < 14.0)
        {
            const double r = std::max(8.0, w / 2.0 + 5.0);
            arc.addArc(static_cast<float>(from.x - r), static_cast<float>(from.y - r), 7.0f, 7.0f,
                       pi, 2.5f * pi, true);
            g.strokePath(arc, juce::PathStrokeType(thickness));
        }
        else
        {
            arc.addArc(static_cast<float>(from.x - 0.75 * w), static_cast<float>(from.y - 0.75 * h),
                       static_cast<float>(0.5 * w), static_cast<float>(0.5 * h), pi, 2.5f * pi, true);
            juce::Path outline;
            juce::PathStrokeType(thickness).createStrokeWithArrowheads(outline, arc, 5.0f, 5.0f,
                                                                       1.0f, 1.0f);
            g.strokePath(outline, juce::PathStrokeType(thickness));
        }
        return;
    }
    const juce::Point<int> to = nodeCentre(*target);
    const juce::Line<float> line(from.toFloat(), to.toFloat());
    // The dash pattern alternates drawn and empty lengths, so it needs an even number of entries.
    // The head comes from a separate solid arrow over the last 8 pixels, since a dashed line has
    // none and a gap could fall at the tip.
    const auto dashed = [&](std::initializer_list<float> pattern) {
        g.drawDashedLine(line, pattern.begin(), static_cast<int>(pattern.size()), thickness);
        const float length = line.getLength();
        g.drawArrow({line.getPointAlongLine(length - 8.0f), line.getEnd()}, thickness, 5.0f, 10.0f);
    };
    switch (connection->style)
    {
    case 1: dashed({4.0f, 4.0f}); break;
    case 2: dashed({1.0f, 4.0f}); break;
    case 3: dashed({4.0f, 4.0f, 1.0f, 4.0f}); break;
    default: g.drawArrow(line, thickness, 5.0f, 10.0f); break;
    }
}

void ScatterplotEditor::drawScatterplotPointLabel(juce::Graphics& g, int, int px, int py,
                                                  const Node* node)
{
    if (node->labelText.isEmpty())
        return;
    g.setColour(node->labelColour);
    g.setFont(node->labelFont);
    const int tw = static_cast<int>(measure(node->labelFont, node->labelText));
    // Tall fonts are reduced by a quarter for placement, so a height of 20 counts as 15 while 14
    // stays 14. All the vertical offsets below build on this value.
    int t = static_cast<int>(node->labelFont.getHeight());
    if (t >= 15)
        t -= t / 4;
    if (!container->isVertical())
    {
        // Label offsets are data values. Subtracting the mapped zero turns them into pixel
        // distances that grow and shrink with the zoom.
        const int xo = editorGetX(node->labelXOffset) - editorGetX(0.0);
        const int yo = editorGetY(node->labelYOffset) - editorGetY(0.0);
        const juce::Point<int> at = labelAnchor(node->labelPosition, px, py, tw, t);
        g.drawSingleLineText(node->labelText, at.x + xo, at.y + yo);
        return;
    }
    // For the vertical layout qx and qy are the top left corner of the text once turned, so tw
    // counts down the screen and t across it. The sides turn with the axes: position 1, above the
    // node in the horizontal layout, is to its right here.
    int qx = px - t / 2 + 1, qy = py - tw / 2;
    switch (node->labelPosition)
    {
    case 1: qx = px; qy = py - tw / 2; break;
    case 2: qx = px - t; qy = py - tw / 2; break;
    case 3: qx = px - t / 2; qy = py - 2 - tw; break;
    case 4: qx = px - t / 2; qy = py + 2; break;
    case 5: qx = px - 2; qy = py - 2 - tw; break;
    case 6: qx = px - 2; qy = py + 2; break;
    case 7: qx = px + 2 - t; qy = py - 2 - tw; break;
    case 8: qx = px + 2 - t; qy = py + 2; break;
    default: break;
    }
    // tw was cut to whole pixels, so the two extra pixels keep the last glyph from being wrapped
    // onto another line.
    const juce::TextLayout layout = getTextLayout(node->labelText, node->labelFont,
                                                  node->labelColour, static_cast<float>(tw + 2));
    // Restores the transform when the method returns, so the next label starts from the view's own
    // coordinates.
    const juce::Graphics::ScopedSaveState state(g);
    // A quarter turn clockwise makes the text run downwards and puts its height to the left of the
    // origin. Adding t moves it back, so qx is its left edge. The label's x and y offsets use the
    // exchanged axes, as nodeCentre does.
    g.addTransform(juce::AffineTransform::rotation(juce::MathConstants<float>::halfPi)
                       .translated(static_cast<float>(editorGetX(node->labelYOffset)
                                                      - editorGetX(0.0) + t + qx),
                                   static_cast<float>(editorGetY(node->labelXOffset)
                                                      - editorGetY(0.0) + qy)));
    layout.draw(g, {0.0f, 0.0f, static_cast<float>(tw + 2), static_cast<float>(t + 2)});
}

// Returns the left end of the text's baseline. For a node at 100, 50 with t = 12, position 4 gives
// 104, 53: four pixels to the right, with the baseline slightly below the centre. Positions 5 to 8
// are the corners, and unlisted values centre the text on the node.
juce::Point<int> ScatterplotEditor::labelAnchor(int position, int px, int py, int tw, int t)
{
    switch (position)
    {
    case 1: return {px - tw / 2, py - 3};
    case 2: return {px - tw / 2, py + t + 2};
    case 3: return {px - 4 - tw, py + t / 2 - 3};
    case 4: return {px + 4, py + t / 2 - 3};
    case 5: return {px - 2 - tw, py - 2};
    case 6: return {px + 2, py - 2};
    case 7: return {px - 2 - tw, py + t};
    case 8: return {px + 2, py + t};
    default: return {px - tw / 2, py + t / 2 - 2};
    }
}

void ScatterplotEditor::drawRangeRulerGrid(juce::Graphics& g)
{
    if (!container->isRangeRulerGridVisible())
        return;
    // In overlaid layouts only the foremost view draws the grid; otherwise each view would add its
    // own lines over the same area.
    if (isSuperposedLike() && container->getIndexOfView(this) != container->getForemost())
        return;
    double s = 1.0, subStep = 0.5;
    int labelEvery = 1, subDivisions = 2;
    getRangeValueSteps(&s, &labelEvery, &subStep, &subDivisions);
    g.setColour(chainBackground().contrasting(0.2f));
    const bool vertical = container->isVertical();
    // Never more lines than pixels along the axis.
    const int pixels = vertical ? getWidth() : getHeight();
    for (double v : rangeGridValues(std::min(dataMin, viewMin), viewMax, s, labelEvery, pixels + 1))
    {
        if (vertical)
            g.drawVerticalLine(editorGetX(v), 0.0f, static_cast<float>(getHeight()));
        else
            g.drawHorizontalLine(editorGetY(v), 0.0f, static_cast<float>(getWidth()));
    }
}
