#include "editors/curves/BpfEditor.h"

#include <cmath>

namespace
{
const char* const shapeWords[] = {"bpf", "lines", "peaks", "steps", "envelope", "envelopebpf"};
} // namespace

BpfEditor* createBpfEditor(void* dataObject, void* dataHandle, _dral_guiInterfaceBpf* record,
                           DralContainer* container, DralEditorListener* listener)
{
    return new BpfEditor(dataObject, dataHandle, record, container, listener);
}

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
    return false;
}

void BpfEditor::replaceObject(void* object, _dral_guiInterface* record)
{
    guiInterface = static_cast<_dral_guiInterfaceBpf*>(record);
    slots = CurvePointSlots::of(guiInterface);
    CurveEditor::replaceObject(object, record);
}

void BpfEditor::paintEditorForeground(juce::Graphics& g, void*)
{
    drawZeroLine(g);
}

bool BpfEditor::setShape(juce::String word)
{
    return setShapeByWord(shapeWords, 6, word);
}

juce::String BpfEditor::getShape()
{
    return shapeWord();
}

juce::String BpfEditor::shapeWord() const
{
    return shape >= 0 && shape < 6 ? shapeWords[shape] : "bpf";
}

int BpfEditor::bpfGetPointAt(int mx, int my, double* pointX, double* pointY)
{
    const int n = pointCount();
    if (n <= 0)
        return -1;
    const CurvePixelMap m = pixelMap();
    const int zero = m.valuePixel(0.0);
    const int t = pointsCrowded ? 1 : 4;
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
        const int after = nextDomainPixel;
        nextDomainPixel = d;
        // The domain-axis test first: most points fail it, and the value need not be mapped.
        switch (shape)
        {
        case 2:
            if (md < d - 2 || md >= d + 3)
                continue;
            break;
        case 3:
            if (md < d || md >= after)
                continue;
            break;
        default:
            if (md < d - t || md > d + t)
                continue;
            break;
        }
        const int v = m.valuePixel(y);
        bool hit = false;
        if (shape == 2 || shape == 3)
        {
            // The bar between the zero line and the value (peaks: 2 pixels more each side).
            const int margin = shape == 2 ? 2 : 0;
            const int span =
                static_cast<int>(std::abs(static_cast<double>(v) - zero) + 2.0 * margin);
            const int low = (m.vertical ? (y > 0.0 ? zero : v) : (y > 0.0 ? v : zero)) - margin;
            hit = low <= mv && mv < low + span;
        }
        else
            hit = v - t <= mv && mv <= v + t;
        if (hit)
        {
            *pointX = x;
            *pointY = y;
            return i;
        }
    }
    return -1;
}
