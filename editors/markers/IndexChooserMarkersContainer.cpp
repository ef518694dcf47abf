/*
 * Shows a marker editor with a ruler along one side, both following one domain window that this
 * container keeps. Zoom and scroll calls change the window first and then redraw both children.
 * Pixels are turned into values through the editor, whose answer depends on the window, so the
 * order of window changes and readings matters. The chooser listener supplies the current index
 * and the ruler's side and receives the user's picks; painting compares its index and the record's
 * marker count with the values last seen.
 */
#include "editors/markers/IndexChooserMarkersContainer.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int rulerSize = 10;
}

IndexChooserMarkersContainer* createIndexChooserMarkersContainer(
    void* object, void* handle, _dralGuiInterfaceBufferChooserMarkers* record,
    DralContainer* parent, DralEditorListener* editorListener, IndexChooserListener* listener)
{
    // Nothing here keeps the new container: it belongs to the caller.
    return new IndexChooserMarkersContainer(object, handle, record, parent, editorListener,
                                            listener);
}

IndexChooserMarkersContainer::IndexChooserMarkersContainer(
    void* object, void* handle, _dralGuiInterfaceBufferChooserMarkers* markersRecord,
    DralContainer* parentContainer, DralEditorListener* editorListener,
    IndexChooserListener* chooserListener)
    : parent(parentContainer), dataObject(object), dataHandle(handle), record(markersRecord),
      listener(chooserListener)
{
    // Stays 0 without a record or its duration function, and the window then starts empty.
    window.extentMax = 0.0;
    if (record != nullptr && record->get_duration != nullptr)
        window.extentMax = record->get_duration(dataObject, dataHandle, -1, -1);
    if (record != nullptr && record->get_size != nullptr)
        markerCount = record->get_size(dataObject, dataHandle);
    // The window opens on the whole extent, and is set before the editor and ruler are created
    // because both are handed this container.
    window.max = window.range = window.extentMax;

    tool.reset(createEditTool(this, this));
    editor.reset(
        createIndexChooserMarkersEditor(dataObject, dataHandle, record, this, editorListener));
    editor->setShape("solid");
    editor->removeSelectionListener(this);
    editor->addSelectionListener(this);
    ruler.reset(createEditorDomainRuler(this));
    ruler->setDomainRulerTimeUnit(DralTypes::time_seconds);
    currentIndex = listener != nullptr ? listener->getCurrentIndex() : 0;
    // Needs the editor, so it cannot come before the editor's creation.
    selectCurrent();
    rulerPosition = listener != nullptr ? listener->getRulerPosition() : 0;
    addAndMakeVisible(editor.get());
    addAndMakeVisible(ruler.get());
}

IndexChooserMarkersContainer::~IndexChooserMarkersContainer()
{
    // Unregistered first, so that taking the editor down cannot report a selection to a container
    // being destroyed. The children are then freed in the reverse order of their creation, while
    // the container they were given still exists.
    editor->removeSelectionListener(this);
    removeChildComponent(editor.get());
    removeChildComponent(ruler.get());
    ruler.reset();
    editor.reset();
    tool.reset();
}

void IndexChooserMarkersContainer::selectCurrent()
{
    // The container's own choice notifies nobody: the listener already knows it.
    editor->removeSelectionListener(this);
    editor->setSelection(juce::Array<int>{currentIndex}, false);
    editor->addSelectionListener(this);
}

// ---------------------------------------------------------------- component

void IndexChooserMarkersContainer::paint(juce::Graphics&)
{
    // Nothing is drawn here: a repaint is the moment when changes made elsewhere to the markers or
    // the index are noticed.
    const int n = record != nullptr && record->get_size != nullptr
                      ? record->get_size(dataObject, dataHandle)
                      : 0;
    const int c = listener != nullptr ? listener->getCurrentIndex() : currentIndex;
    if (n != markerCount)
    {
        // Stores the new count, so the next paint does not find the same difference again.
        updateIndexChooserMarkersContainer();
        editor->objectChanged(static_cast<DralTypes::change_type>(4));
    }
    // After a changed count the update above has already taken the listener's index, so this
    // mostly serves a change of index alone. Without a listener the two are equal.
    if (c != currentIndex)
    {
        currentIndex = c;
        selectCurrent();
    }
}

void IndexChooserMarkersContainer::resized()
{
    // Read again at each layout, so a new ruler side takes effect at the next resize.
    if (listener != nullptr)
        rulerPosition = listener->getRulerPosition();
    const int w = getWidth();
    const int h = getHeight();
    // Under a vertical parent the ruler stands at the left whatever its position says.
    if (parent != nullptr && parent->isVertical())
    {
        editor->setBounds(rulerSize, 0, w - rulerSize, h);
        ruler->setBounds(0, 0, rulerSize, h);
        return;
    }
    // The ruler takes 10 pixels from one side and the editor the rest: at position 3 a width of
    // 200 gives the editor 190 and puts the ruler at x = 190.
    switch (rulerPosition)
    {
    case 0:
        ruler->setBounds(0, 0, w, rulerSize);
        editor->setBounds(0, rulerSize, w, h - rulerSize);
        break;
    case 1:
        editor->setBounds(0, 0, w, h - rulerSize);
        ruler->setBounds(0, h - rulerSize, w, rulerSize);
        break;
    case 2:
        ruler->setBounds(0, 0, rulerSize, h);
        editor->setBounds(rulerSize, 0, w - rulerSize, h);
        break;
    case 3:
        editor->setBounds(0, 0, w - rulerSize, h);
        ruler->setBounds(w - rulerSize, 0, rulerSize, h);
        break;
    // An unknown position leaves both children with the bounds they had.
    default:
        break;
    }
}

// ---------------------------------------------------------------- container

bool IndexChooserMarkersContainer::isVertical()
{
    const bool parentVertical = parent != nullptr && parent->isVertical();
    // A vertical parent swaps the reading: positions 0 and 1 count as vertical there, 2 and 3
    // elsewhere.
    if (parentVertical)
        return rulerPosition == 0 || rulerPosition == 1;
    return rulerPosition == 2 || rulerPosition == 3;
}

juce::Colour IndexChooserMarkersContainer::getBackgroundColor()
{
    return parent != nullptr ? parent->getBackgroundColor() : juce::Colours::white;
}

DralEditorListener* IndexChooserMarkersContainer::getDralListener()
{
    return parent != nullptr ? parent->getDralListener() : nullptr;
}

bool IndexChooserMarkersContainer::isRangeRulerVisible()
{
    return parent != nullptr && parent->isRangeRulerVisible();
}

bool IndexChooserMarkersContainer::isRangeRulerShown()
{
    return parent != nullptr && parent->isRangeRulerShown();
}

int IndexChooserMarkersContainer::getRangeRulerSize()
{
    return parent != nullptr ? parent->getRangeRulerSize() : 0;
}

void IndexChooserMarkersContainer::updateContainer(bool relayout, bool keepDomain)
{
    // The flags concern the parent alone; this container's own children are redrawn in either
    // case, even without a parent.
    if (parent != nullptr)
        parent->updateContainer(relayout, keepDomain);
    redraw();
}

void IndexChooserMarkersContainer::containerRefresh(int view, bool backgroundsDirty,
                                                    bool rebuildImages)
{
    if (parent != nullptr)
        parent->containerRefresh(view, backgroundsDirty, rebuildImages);
    redraw();
}

void IndexChooserMarkersContainer::redraw()
{
    editor->redrawChain();
    ruler->containerChanged();
    repaint();
}

void IndexChooserMarkersContainer::updateIndexChooserMarkersContainer()
{
    // Only the extent follows the record: the window's min, max and range stay, so the zoom is not
    // reset when the markers change.
    if (record != nullptr && record->get_duration != nullptr)
        window.extentMax = record->get_duration(dataObject, dataHandle, -1, -1);
    if (record != nullptr && record->get_size != nullptr)
        markerCount = record->get_size(dataObject, dataHandle);
    if (listener != nullptr)
        currentIndex = listener->getCurrentIndex();
    selectCurrent();
    ruler->containerChanged();
}

// ---------------------------------------------------------------- domain and zoom

void IndexChooserMarkersContainer::setDomainBounds(double min, double max)
{
    // An empty interval has no zoom: it is ignored.
    if (!(std::abs(max - min) > 0.0))
        return;
    // A NaN bound has failed the negated test above, but a reversed interval passes it and reaches
    // the window.
    window.frame(min, max);
    window.keepZoomAboveFloor();
    redraw();
}

void IndexChooserMarkersContainer::setZoom(double z)
{
    if (!window.setZoom(z))
        return;
    redraw();
}

void IndexChooserMarkersContainer::incrementXZoom(int steps)
{
    window.stepZoom(steps);
    redraw();
}

double IndexChooserMarkersContainer::inverse(double pixel)
{
    // Reads the value along the domain axis as the window stands now: the same pixel gives another
    // value once the window has changed.
    return isVertical() ? editor->editorGetInvY(pixel) : editor->editorGetInvX(pixel);
}

void IndexChooserMarkersContainer::incrementXZoomFixedPoint(int steps, int pixel)
{
    // The value under the pixel has to be read before the zoom, to be compared with the one found
    // there afterwards.
    const double a = inverse(pixel);
    window.stepZoom(steps);
    const double e = inverse(isVertical() ? getHeight() : getWidth());
    const double b = inverse(pixel);
    // Shifts the start by what the zoom moved under the pixel: if it read 4 and now reads 2, b - a
    // is -2 and a start of 0 becomes 2, which brings 4 back.
    window.moveTo(window.min - (b - a), e);
    // Taken from the start after the move, as scrollBarMoved compares against this value to tell
    // whether anything moved.
    window.transposition = -window.min;
    redraw();
}

void IndexChooserMarkersContainer::scrollBarMoved(double start)
{
    if (window.transposition == -start)
        return;
    window.transposition = -start;
    // The end is read through the view with the new start and the old length.
    window.min = start;
    // A view without a size cannot turn pixels into values, so the old end is kept.
    const double end = editor->getWidth() > 0 && editor->getHeight() != 0
                           ? inverse(isVertical() ? getHeight() : getWidth())
                           : window.max;
    window.moveTo(start, end);
    redraw();
}

void IndexChooserMarkersContainer::setZooming(bool z, bool)
{
    window.zooming = z;
    redraw();
}

void IndexChooserMarkersContainer::setDefaultZoom(bool)
{
    if (!window.fit())
        return;
    redraw();
}

double IndexChooserMarkersContainer::getVisibleMin()
{
    // Before the layout has given both components a size, the window's own bound stands in for the
    // one read through the editor.
    if (getWidth() <= 0 || getHeight() <= 0 || editor->getWidth() <= 0 || editor->getHeight() <= 0)
        return window.min;
    return inverse(0.0);
}

double IndexChooserMarkersContainer::getVisibleMax()
{
    if (getWidth() <= 0 || getHeight() <= 0 || editor->getWidth() <= 0 || editor->getHeight() <= 0)
        return window.max;
    // Under a horizontal parent the ruler's strip lies across the domain axis, so the container's
    // length is also the editor's.
    return inverse(isVertical() ? getHeight() : getWidth());
}

// ---------------------------------------------------------------- picks

void IndexChooserMarkersContainer::selectionByIndexChanged(int count, juce::Array<int> indexes)
{
    // A cleared selection is not passed on, and of several indexes only the first is. The current
    // index is not set here: the next paint takes it from the listener.
    if (count > 0 && listener != nullptr)
        listener->indexClicked(indexes.isEmpty() ? 0 : indexes.getFirst());
}
