/*
 * Builds the table shown inside a marker view, wraps it in a frame with a drag bar on top, and
 * shows, hides and resizes that frame. The frame is made on first demand from what the marker
 * record returns and is then kept, so hiding and showing reuse it. Selections run both ways: the
 * editor listens to the table, and the frame listens to the editor. Dragging the bar stores a
 * relative size; the layout itself is left to the editor's resized, which the drag calls straight
 * after.
 */
#include "editors/markers/MarkersEditor.h"

#include <algorithm>

namespace
{
constexpr int barHeight = 8;
}

// ---------------------------------------------------------------- editor side

MarkersEditor::MarkersInspector* MarkersEditor::getMarkersInspector()
{
    if (inspector == nullptr && record != nullptr && record->get_inspector_gui != nullptr)
    {
        _dral_guiInterface* r = nullptr;
        {
            // The lock covers the record's call and is released before the components are built. A
            // null answer leaves inspector empty, so the next call asks again.
            RecordLock lock(*this, dataObject);
            r = record->get_inspector_gui(dataObject, dataHandle);
        }
        if (r != nullptr)
            inspector.reset(createMarkersInspector(dataObject, dataHandle, r));
    }
    return inspector.get();
}

MarkersEditor::MarkersInspector* MarkersEditor::createMarkersInspector(void* obj, void* h,
                                                                       _dral_guiInterface* r)
{
    if (container == nullptr)
        return nullptr;
    DralEditor* table = container->createEditor(obj, h, r);
    if (table == nullptr)
        return nullptr;
    table->setViewName("inspector");
    table->setParentEditor(this);
    table->setToolbarVisible(DralTypes::toolbar_invisible);
    table->setBackgroundColor(juce::Colour(240, 240, 240));
    table->setHeaderFontStyle(juce::Font::bold);
    table->setGridColor(juce::Colour(228, 228, 228));
    // The caller takes over the new frame; getMarkersInspector puts it in inspector.
    return new MarkersInspector(table, this);
}

void MarkersEditor::showInspector()
{
    MarkersInspector* i = getMarkersInspector();
    if (i == nullptr)
        return;
    addAndMakeVisible(i);
    i->getTableEditor()->setSelection(getSelection(), false);
}

void MarkersEditor::hideInspector()
{
    inspectorShown = false;
    if (inspector != nullptr)
    {
        inspector->setVisible(false);
        removeChildComponent(inspector.get());
    }
}

void MarkersEditor::setInspectorVisible(bool v)
{
    if (v == inspectorShown)
        return;
    if (!v)
    {
        hideInspector();
        return;
    }
    inspectorShown = true;
    showInspector();
}

void MarkersEditor::setInspectorRelativeSize(double size)
{
    inspectorRelativeSize = size;
    resized();
}

void MarkersEditor::reset()
{
    hideInspector();
    resized();
}

// ---------------------------------------------------------------- frame

MarkersEditor::MarkersInspector::MarkersInspector(DralEditor* table, MarkersEditor* markers)
    : owner(markers), tableEditor(table)
{
    addAndMakeVisible(table);
    toolbar = std::make_unique<InspectorToolbar>(this);
    addAndMakeVisible(toolbar.get());
    // Each listener is removed before it is added, so that one already registered is not entered
    // twice.
    table->removeSelectionListener(owner);
    table->addSelectionListener(owner);
    owner->removeSelectionListener(this);
    owner->addSelectionListener(this);
}

MarkersEditor::MarkersInspector::~MarkersInspector()
{
    removeChildComponent(tableEditor.get());
    removeChildComponent(toolbar.get());
    tableEditor->removeSelectionListener(owner);
    owner->removeSelectionListener(this);
}

void MarkersEditor::MarkersInspector::resized()
{
    tableEditor->setBounds(0, barHeight, getWidth(), getHeight() - barHeight);
    toolbar->setBounds(0, 0, getWidth(), barHeight);
}

void MarkersEditor::MarkersInspector::selectionByIndexChanged(int, juce::Array<int> list)
{
    tableEditor->setSelection(list, false);
}

// ---------------------------------------------------------------- drag bar

MarkersEditor::MarkersInspector::InspectorToolbar::InspectorToolbar(MarkersInspector* owner)
    : inspector(owner)
{
}

void MarkersEditor::MarkersInspector::InspectorToolbar::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    g.fillAll(juce::Colours::lightgrey);
    g.setColour(juce::Colours::darkgrey);
    g.drawRect(1, 1, w - 2, h - 2, 1);
    // The bevel's lines cover whole pixels: column 2 and row 2 lit, row and column
    // h - 3 and w - 3 shaded.
    g.setColour(juce::Colours::lightgrey.brighter(0.3f));
    g.drawVerticalLine(2, 2.0f, static_cast<float>(h - 2));
    g.drawHorizontalLine(2, 2.0f, static_cast<float>(w - 2));
    // Shading comes last, so it wins the corner pixels it shares with the lit lines. In a bar 8
    // high the lit row is 2 and the shaded row is 5.
    g.setColour(juce::Colours::lightgrey.darker(0.3f));
    g.drawHorizontalLine(h - 3, 2.0f, static_cast<float>(w - 2));
    g.drawVerticalLine(w - 3, 2.0f, static_cast<float>(h - 2));
}

void MarkersEditor::MarkersInspector::InspectorToolbar::mouseDown(const juce::MouseEvent& e)
{
    dragStart = e.y;
}

void MarkersEditor::MarkersInspector::InspectorToolbar::mouseUp(const juce::MouseEvent&)
{
    dragStart = 0;
}

void MarkersEditor::MarkersInspector::InspectorToolbar::mouseDrag(const juce::MouseEvent& e)
{
    MarkersEditor* markers = inspector->getOwner();
    const int total = markers->getHeight();
    // An editor without height would make the share computed below a division by zero.
    if (total < 1)
        return;
    // Height from the frame's top to the editor's bottom, corrected by how far the pointer has
    // left the grabbed point. With total 400, the frame at 300, dragStart 3 and e.y -17 it is 400
    // - 300 + 17 + 3 = 120, a share of 0.3. The outer min wins in an editor lower than the bar:
    // total 5 gives 5.
    const int size =
        std::min(total, std::max(barHeight, total - inspector->getY() - e.y + dragStart));
    markers->inspectorRelativeSize = static_cast<double>(size) / total;
    markers->resized();
    markers->repaint();
}

void MarkersEditor::MarkersInspector::InspectorToolbar::mouseDoubleClick(const juce::MouseEvent&)
{
    MarkersEditor* markers = inspector->getOwner();
    if (markers->inspectorShown)
        markers->hideInspector();
    markers->resized();
}
