// The adapters that bind the widgets to a real EditorContainer: the widgets themselves
// know only their owner interfaces.
#include "editors/framework/container/EditorContainer.h"

#include "editors/framework/container/EditorContainerWidgets.h"

namespace
{
// The toolbar's view of a real editor container.
class ContainerToolbarOwner : public EditorToolbarOwner
{
public:
    // The pointer is stored unchecked and nearly every method dereferences it, so the container
    // must not be null and must outlive the widget that holds this adapter.
    explicit ContainerToolbarOwner(EditorContainer* c) : container(c) {}
    // The container itself serves as the parent component, so EditorContainer has to stay
    // convertible to juce::Component.
    juce::Component* getToolbarParent() override { return container; }
    bool isVertical() override { return container->isVertical(); }
    DralEditor* getCurrentEditor() override { return container->getCurrentEditor(); }
    // The listener is registered with the container directly. The adapter keeps no record of it,
    // so destroying the adapter does not unregister anything.
    void addEditorContainerListener(EditorContainerListener* l) override
    {
        container->addEditorContainerListener(l);
    }
    DralTypes::position_type getToolbarPosition() override
    {
        return container->getToolbarPosition();
    }
    DralTypes::toolbar_visibility getToolbarVisibility() override
    {
        return container->getToolbarVisibility();
    }
    bool isToolbarRetracted() override { return container->isToolbarRetracted(); }
    // Nothing is cached here: the new state lives in the container, and the next
    // isToolbarRetracted call asks the container again.
    void setToolbarRetracted(bool r) override { container->setToolbarRetracted(r); }
    DralTypes::tool_name getCurrentToolName() override { return container->getCurrentToolName(); }
    void setTool(DralTypes::tool_name tool) override { container->setTool(tool); }
    juce::Image getInterfaceImage(DralTypes::interface_name name) override
    {
        return container->getInterfaceImage(name);
    }
    juce::Image getToolImage(DralTypes::tool_name tool) override
    {
        return container->getToolImage(tool);
    }
    DralEditorListener* getDralListener() override { return container->getDralListener(); }

private:
    // Borrowed, not owned: the adapter has no destructor that would delete it.
    EditorContainer* container;
};

// The scroll bar's view of a real editor container.
class ContainerScrollbarOwner : public EditorDomainScrollbarOwner
{
public:
    explicit ContainerScrollbarOwner(EditorContainer* c) : container(c) {}
    // The container is itself the scroll and zoom listener, so calls made through this pointer
    // reach it without passing through the adapter.
    ScrollZoomListener* getScrollZoomListener() override { return container; }
    double getRangeMin() override { return container->getRangeMin(); }
    double getRangeMax() override { return container->getRangeMax(); }
    double getRange() override { return container->getRange(); }
    double getVisibleMin() override { return container->getVisibleMin(); }
    double getVisibleRange() override { return container->getVisibleRange(); }
    juce::Colour getBackgroundColor() override { return container->getBackgroundColor(); }
    // Both flags are plain bools handed on in the order received. Swapping them would still
    // compile, and the same holds for updateContainer below.
    void setZooming(bool z, bool b) override { container->setZooming(z, b); }
    void updateContainer(bool relayout, bool keepDomain) override
    {
        container->updateContainer(relayout, keepDomain);
    }
    DralEditorListener* getDralListener() override { return container->getDralListener(); }

private:
    EditorContainer* container;
};

// The range ruler's view of a real editor container.
class ContainerRangeRulerOwner : public EditorRangeRulerOwner
{
public:
    explicit ContainerRangeRulerOwner(EditorContainer* c) : container(c) {}
    // Passes on the container's reference without copying the array, so a caller that keeps it
    // depends on the lifetime of the container's array.
    const juce::Array<DralEditor*>& getEditors() override { return container->getEditors(); }
    bool isVertical() override { return container->isVertical(); }
    bool isLayoutSuperposed() override { return container->isLayoutSuperposed(); }
    bool isLayoutJuxtaposed() override { return container->isLayoutJuxtaposed(); }
    int getForemost() override { return container->getForemost(); }
    void setForemost(DralEditor* view) override { container->setForemost(view); }
    int getIndexOfView(juce::Component* view) override { return container->getIndexOfView(view); }
    EditorTabbedContainer* getTabbedContainer() override { return container->getTabbedContainer(); }
    // The interface and the container use different names for this query; the result is passed
    // through unchanged.
    bool isIndexChooserVisible() override { return container->isIndexChooserShown(); }
    DralTypes::position_type getIndexChooserPosition() override
    {
        return container->getIndexChooserPosition();
    }
    int getIndexChooserSize() override { return container->getIndexChooserSize(); }
    juce::Colour getBackgroundColor() override { return container->getBackgroundColor(); }
    void setViewBounds(int view, double min, double max) override
    {
        // The view index and the bounds go through as given, with no range or order check at this
        // level.
        container->setViewBounds(view, min, max);
    }
    void setViewBoundsToContent(int view) override { container->setViewBoundsToContent(view); }
    void containerRefresh(int view, bool dirty, bool rebuild) override
    {
        container->containerRefresh(view, dirty, rebuild);
    }
    void refresh() override { container->refresh(); }
    // Maps to the component's repaint, which in JUCE marks the area dirty and paints later,
    // whereas refresh above calls the container's own method of that name.
    void repaintContainer() override { container->repaint(); }
    DralEditorListener* getDralListener() override { return container->getDralListener(); }
    void addEditorContainerListener(EditorContainerListener* l) override
    {
        container->addEditorContainerListener(l);
    }

private:
    EditorContainer* container;
};

} // namespace

// Returns a raw pointer from new, so the caller has to see to it that the toolbar is deleted.
EditorToolbar* createEditorToolbar(EditorContainer* container, bool showTools)
{
    // The adapter is handed over as a unique_ptr, so the widget side takes ownership of it while
    // the container stays borrowed.
    return new EditorToolbar(std::make_unique<ContainerToolbarOwner>(container), showTools);
}

// Ownership works as in createEditorToolbar: the caller receives the widget, and the widget
// receives its adapter.
EditorDomainScrollbar* createEditorDomainScrollbar(EditorContainer* container, bool vertical)
{
    return new EditorDomainScrollbar(std::make_unique<ContainerScrollbarOwner>(container),
                                     vertical);
}

// The ruler takes no orientation argument; its adapter offers isVertical, which asks the container
// at the time of the call.
EditorRangeRuler* createRangeRuler(EditorContainer* container)
{
    return new EditorRangeRuler(std::make_unique<ContainerRangeRulerOwner>(container));
}
