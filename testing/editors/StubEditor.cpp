/*
 * Logs the gestures sent to an editor as text in `calls`, such as "startDragging 3 4 5 6 1 0", so
 * that a test can check order and arguments by comparing strings. Return values and extents come
 * from public members filled in beforehand, and painting leaves counters and plain colours to look
 * at. Ending a selection or a move also drops its state flag, while setSelectingRegion and
 * endDrawing hand on to the base class after logging.
 */
#include "testing/editors/StubEditor.h"

namespace
{
juce::String xy(int x, int y)
{
    return juce::String(x) + " " + juce::String(y);
}
juce::String b(bool v)
{
    return juce::String(int(v));
}
} // namespace

StubEditor::StubEditor(void* object, void* handle, _dral_guiInterface* r, DralEditorListener* l,
                       DralContainer* c)
    : DralEditor(object, handle, l, c), record(r)
{
    // A null record is allowed and leaves both names empty.
    interfaceName = r != nullptr ? juce::String(r->name) : juce::String();
    viewName = interfaceName;
}

StubEditor::~StubEditor()
{
    // The flag is not owned here and must outlive the editor, since it is written during
    // destruction.
    if (destroyedFlag != nullptr)
        *destroyedFlag = true;
}

void StubEditor::replaceObject(void* object, _dral_guiInterface* r)
{
    dataObject = object;
    record = r;
}

void StubEditor::drawInfoBackground(juce::Graphics& g)
{
    g.fillAll(juce::Colours::green);
}

void StubEditor::paintEditorBackground(juce::Graphics& g)
{
    g.fillAll(backgroundColor);
}

void StubEditor::paintEditorForeground(juce::Graphics& g, void* object)
{
    ++paintForegroundCount;
    paintedObjects.add(object);
    g.setColour(foregroundBand);
    // The band takes the top quarter, 25 rows of 100, so the background stays visible below it.
    // The minimum of 1 keeps a band in a view 3 rows high, where 3 / 4 gives 0.
    g.fillRect(0, 0, getWidth(), juce::jmax(1, getHeight() / 4));
}

void StubEditor::addToLocation(int x, int y, bool alt)
{
    calls.add("addToLocation " + xy(x, y) + " " + b(alt));
}
void StubEditor::commandAltInteraction(int x, int y, bool shift)
{
    calls.add("commandAltInteraction " + xy(x, y) + " " + b(shift));
}
bool StubEditor::clickOnData(int x, int y)
{
    calls.add("clickOnData " + xy(x, y));
    return clickOnDataAnswer;
}
void StubEditor::startDragging(int x, int y, int dx, int dy, bool shift, bool alt)
{
    calls.add("startDragging " + xy(x, y) + " " + xy(dx, dy) + " " + b(shift) + " " + b(alt));
}
void StubEditor::setSelectingRegion(bool v)
{
    calls.add("setSelectingRegion " + b(v));
    DralEditor::setSelectingRegion(v);
}
void StubEditor::setSelectionRect(int x, int y, int dx, int dy)
{
    calls.add("setSelectionRect " + xy(x, y) + " " + xy(dx, dy));
}
void StubEditor::dragSelection(int x, int y, int dx, int dy, bool shift, bool alt)
{
    calls.add("dragSelection " + xy(x, y) + " " + xy(dx, dy) + " " + b(shift) + " " + b(alt));
}
void StubEditor::dragWithCommand(int x, int y, int dx, int dy)
{
    calls.add("dragWithCommand " + xy(x, y) + " " + xy(dx, dy));
}
void StubEditor::endSelecting()
{
    calls.add("endSelecting");
    selecting = false;
}
void StubEditor::endSelectingRegion()
{
    calls.add("endSelectingRegion");
    selectingRegion = false;
}
void StubEditor::endMovingSelection()
{
    calls.add("endMovingSelection");
    movingSelection = false;
}
void StubEditor::endDrawing()
{
    calls.add("endDrawing");
    DralEditor::endDrawing();
}
bool StubEditor::changePosition(int x, int y, bool flag)
{
    calls.add("changePosition " + xy(x, y) + " " + b(flag));
    return changePositionAnswer;
}
void StubEditor::doubleClick(int x, int y, bool command, bool shift)
{
    calls.add("doubleClick " + xy(x, y) + " " + b(command) + " " + b(shift));
}
void StubEditor::mouseExitFromEditor(int x, int y, bool flag)
{
    calls.add("mouseExitFromEditor " + xy(x, y) + " " + b(flag));
}

void StubEditor::initOriginalLength(bool, void* object, double* length, double* start)
{
    // find adds nothing, whereas operator[] would insert a default extent for an unknown object
    // and its values would replace the caller's.
    auto it = extents.find(object);
    if (it == extents.end())
        return;
    *length = it->second.length;
    *start = it->second.start;
}

void StubEditor::init_v_range(bool, void* object, double* min, double* max)
{
    auto it = extents.find(object);
    if (it == extents.end())
        return;
    *min = it->second.min;
    *max = it->second.max;
}

void StubWaveEditor::paint(juce::Graphics& g)
{
    // The null test covers a first paint after clearImageFlags, when the image counts as clean but
    // does not exist yet.
    if (isBackgroundImageDirty() || getBackgroundImage().isNull())
        updateBackgroundOffscreens();
    g.drawImageAt(getBackgroundImage(), 0, 0);
    // Drawn onto g after the cached image, not into it, so the selection can change without a
    // rebuild.
    if (getContainer() != nullptr && getContainer()->doRegionSelection(this))
        drawRegionSelection(g);
}
