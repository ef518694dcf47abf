/*
 * Shows and hit-tests one break-point curve on top of the editing logic of CurveEditor. The shape
 * number picks the drawing method at each paint, the matching preview while a selection is moved,
 * and the rule by which a mouse position hits a point. The drawing methods all go through one
 * painter, which bundles the pixel map, the points and the style, and they differ in whether
 * points are read by index or through the record's own listing.
 */
#include "editors/curves/BpfEditor.h"


BpfEditor* createBpfEditor(void* dataObject, void* dataHandle, _dral_guiInterfaceBpf* record,
                           DralContainer* container, DralEditorListener* listener)
{
    return new BpfEditor(dataObject, dataHandle, record, container, listener);
}

// The slots are derived from the parameter, not from guiInterface, because the base class is
// constructed before that member is set.
BpfEditor::BpfEditor(void* object, void* handle, _dral_guiInterfaceBpf* record,
                     DralContainer* editorContainer, DralEditorListener* editorListener)
    : CurveEditor(object, handle, editorListener, editorContainer, CurvePointSlots::of(record)),
      guiInterface(record)
{
}

BpfEditor::~BpfEditor() = default;

bool BpfEditor::keyStateChanged(bool)
{
    if (listener != nullptr)
        listener->postError("keyStarteChanged");
    // False lets JUCE pass the key change on to the parent component.
    return false;
}

// The record must be a bpf record, as the cast is unchecked. Record and slots are exchanged before
// the base call, which renews the length and the value range, so that code reached from there
// finds the new record.
void BpfEditor::replaceObject(void* object, _dral_guiInterface* record)
{
    guiInterface = static_cast<_dral_guiInterfaceBpf*>(record);
    slots = CurvePointSlots::of(guiInterface);
    CurveEditor::replaceObject(object, record);
}

// The zero line comes first so that the curve is drawn over it. Shapes without a case of their
// own, 0 among them, are drawn as lines with points.
void BpfEditor::paintEditorForeground(juce::Graphics& g, void* object)
{
    drawZeroLine(g);
    // Asked at every paint: the data owner may list its points instead.
    const bool byIndex = slots.is_vector == nullptr || slots.is_vector(object, dataHandle) != 0;
    switch (shape)
    {
    case 1:
        byIndex ? drawBpfViewAsVector(g, object, false) : drawBpfViewAsPointList(g, object, false);
        break;
    case 2:
        byIndex ? drawPeeksViewAsVector(g, object) : drawPeeksViewAsPointList(g, object);
        break;
    case 3:
        byIndex ? drawStepsViewAsVector(g, object) : drawStepsViewAsPointList(g, object);
        break;
    case 4:
    case 5:
        byIndex ? drawEnvelopeViewAsVector(g, object, shape == 5)
                : drawEnvelopeViewAsPointList(g, object, shape == 5);
        break;
    default:
        byIndex ? drawBpfViewAsVector(g, object, true) : drawBpfViewAsPointList(g, object, true);
        break;
    }
}

// A listed painter works over the shared member listedPoints, so it has to finish before the next
// one is made; the drawing methods below use theirs within one expression.
CurveShapePainter BpfEditor::painter(juce::Graphics& g, void* object, bool listed,
                                     juce::Colour markColour)
{
    const CurvePixelMap m = viewPixelMap();
    const CurvePoints points =
        curvePointsOf(*this, object, dataOnset, listed ? &listedPoints : nullptr);
    CurveShapeStyle style;
    style.thickness = lineThickness;
    style.markerSize = pointMarkerSize;
    style.colour = foregroundColor;
    style.markColour = markColour;
    // Another buffer's data shows no selection.
    style.selection = object == dataObject ? &selection : nullptr;
    return CurveShapePainter(*this, g, m, points, style);
}

void BpfEditor::drawBpfViewAsVector(juce::Graphics& g, void* object, bool withPoints)
{
    painter(g, object, false, contrastColor).drawBpf(withPoints);
}

void BpfEditor::drawBpfViewAsPointList(juce::Graphics& g, void* object, bool withPoints)
{
    painter(g, object, true, contrastColor).drawBpf(withPoints);
}

void BpfEditor::drawPeeksViewAsVector(juce::Graphics& g, void* object)
{
    painter(g, object, false, contrastColor).drawPeaks();
}

void BpfEditor::drawPeeksViewAsPointList(juce::Graphics& g, void* object)
{
    painter(g, object, true, contrastColor).drawPeaks();
}

void BpfEditor::drawStepsViewAsVector(juce::Graphics& g, void* object)
{
    painter(g, object, false, contrastColor).drawSteps();
}

void BpfEditor::drawStepsViewAsPointList(juce::Graphics& g, void* object)
{
    painter(g, object, true, lightShade).drawSteps();
}

void BpfEditor::drawEnvelopeViewAsVector(juce::Graphics& g, void* object, bool withPoints)
{
    painter(g, object, false, contrastColor).drawEnvelope(withPoints);
}

void BpfEditor::drawEnvelopeViewAsPointList(juce::Graphics& g, void* object, bool withPoints)
{
    painter(g, object, true, contrastColor).drawEnvelope(withPoints);
}

// The offsets are the clipped pixel distances of the running drag. The stored points stay
// unchanged until the button is released, so the preview is the only sign of the move.
void BpfEditor::drawBpfViewSelection(juce::Graphics& g, void* object, bool withPoints)
{
    painter(g, object, false, contrastColor).drawBpfPreview(withPoints, moveDeltaX, moveDeltaY, true);
}

void BpfEditor::drawPeeksViewSelection(juce::Graphics& g)
{
    painter(g, dataObject, false, contrastColor).drawPeaksPreview(moveDeltaX, moveDeltaY, true);
}

void BpfEditor::drawStepsViewSelection(juce::Graphics& g)
{
    painter(g, dataObject, false, contrastColor).drawStepsPreview(moveDeltaX, moveDeltaY, true);
}

// The envelope shapes have no preview of their own: 4 is shown as a plain line and 5, like 0, as a
// line with points.
void BpfEditor::drawSelectionOverlay(juce::Graphics& g)
{
    switch (shape)
    {
    case 1:
    case 4:
        drawBpfViewSelection(g, dataObject, false);
        break;
    case 2:
        drawPeeksViewSelection(g);
        break;
    case 3:
        drawStepsViewSelection(g);
        break;
    default:
        drawBpfViewSelection(g, dataObject, true);
        break;
    }
}

// The position of a word in the table is the shape number the switches above test, so the table's
// order must not change alone.
bool BpfEditor::setShape(juce::String word)
{
    return setShapeByWord(bpfShapeWords, 6, word);
}

juce::String BpfEditor::getShape()
{
    return shapeWord();
}

juce::String BpfEditor::shapeWord() const
{
    return shape >= 0 && shape < 6 ? bpfShapeWords[shape] : "bpf";
}

// Returns the index of the hit point, or -1 with pointX and pointY untouched. Points are read
// without a lock here; clickOnData and the press handling in CurveEditor hold the record lock
// around the call.
int BpfEditor::bpfGetPointAt(int mx, int my, double* pointX, double* pointY)
{
    const int n = pointCount();
    if (n <= 0)
        return -1;
    const CurvePixelMap m = pixelMap();
    const int zero = m.valuePixel(0.0);
    // Scanned from the last point down: the highest matching index wins, and the steps
    // shape finds the next point's pixel already read.
    int nextDomainPixel = m.domainExtent();
    // Mouse position along the domain axis (md) and along the value axis (mv).
    const int md = m.vertical ? my : mx;
    const int mv = m.vertical ? mx : my;
    for (int i = n - 1; i >= 0; --i)
    {
        double x = 0.0, y = 0.0;
        readPoint(i, &x, &y);
        const int d = m.domainPixel(x);
        // Takes the pixel of point i + 1 before it is overwritten; this has to happen before the
        // continue below. With points at pixels 10 and 40 in a view 100 long, point 1 gets 100 and
        // point 0 gets 40.
        const int after = nextDomainPixel;
        nextDomainPixel = d;
        // The domain-axis test first: most points fail it, and the value need not be mapped.
        if (!hitsAlongDomain(shape, pointsCrowded, md, d, after))
            continue;
        if (hitsAcrossValues(shape, pointsCrowded, m.vertical, mv, m.valuePixel(y), zero, y))
        {
            *pointX = x;
            *pointY = y;
            return i;
        }
    }
    return -1;
}
