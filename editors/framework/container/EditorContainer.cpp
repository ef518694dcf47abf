/*
 * Builds the widgets around a panel's views, takes them down again, and passes settings and
 * queries on to them. Settings kept in the parts value go through showPart to showParts, which
 * works out what changed and lays out; others, such as the ruler colours, are handed straight to a
 * widget if it exists and are not kept by the container. One mouse tool at a time listens on the
 * views, and setTool moves that registration. Views, tools and listeners are linked by raw
 * pointers, so registrations must go before the objects they point to.
 */
#include "editors/framework/container/EditorContainer.h"

#include "editors/framework/widgets/EditorRangeRuler.h"
#include "editors/framework/widgets/EditorTabbedContainer.h"
#include "editors/framework/container/EditorContainerWidgets.h"
#include "editors/framework/container/EditorFactoryTable.h"
#include "editors/framework/widgets/EditorToolbarImages.h"

// ---------------------------------------------------------------- life cycle

EditorContainer::EditorContainer(DralEditorListener* containerListener)
    : listener(containerListener)
{
    setOpaque(false);
    setBufferedToImage(true);
    setCursorColor(juce::Colours::red);
    // Sets the domain window and cursor before the widgets are made, as each maker below is handed
    // this container and may read them.
    InitContainer();

    initRangeRuler();
    initEditorDomainRuler();
    InitTools();
    InitToolbar();
    createDomainScrollbar();
    InitIndexChooser();
    initTabbedContainer();
}

EditorContainer::~EditorContainer()
{
    // Widgets going away must not call back into a half-destroyed container.
    tabChangeBlocked = true;
    // Alignment is recorded on both sides: each partner holds a raw pointer to this container and
    // must drop it before the memory goes.
    for (EditorContainer* other : alignedWith)
        other->alignedWith.removeAllInstancesOf(this);
    alignedWith.clear();
    removeDomainScrollbar();
    // The views go while the tools still exist, because a view holds the current tool as a raw
    // mouse listener.
    deleteEditorsAndReplacements();
    cursorOffscreen = juce::Image();
    highlightOffscreen = juce::Image();
    currentToolListener = nullptr;
    editTool.reset();
    drawTool.reset();
    scrollZoomTool.reset();
    regionTool.reset();
    cursorTool.reset();
    lockTool.reset();
    while (!splitBars.empty())
        splitBars.pop_back();
    // The widgets below listen to the container; they must not be called while going.
    containerListeners.clear();
    // Goes through removeCursorListener instead of clearing the array, since a listener also keeps
    // the containers it is registered with and would otherwise be left pointing here. The loop
    // ends only because each call takes the last listener out.
    while (!cursorListeners.isEmpty())
        removeCursorListener(cursorListeners.getLast());
    toolbar.reset();
    tabbedContainer.reset();
    // Deletes its buffers tables; the container's weak slots clear themselves.
    indexChooser.reset();
    domainRuler.reset();
    rangeRuler.reset();
    juxtaposedGroup.reset();
}

void EditorContainer::InitContainer()
{
    // An unplaced cursor (time -1) is neither drawn nor grabbed, so nothing shows until the cursor
    // is first moved.
    cursorTime = unplacedCursorTime;
    cursorValue = 0.0;
    // The extent starts as 0 to 1 at zoom 1, while the shown min, max and range are all 0: no
    // window has been set yet.
    window.extentMax = 1.0;
    window.extentMin = 0.0;
    window.zoom = 1.0;
    window.transposition = 0.0;
    window.range = window.max = window.min = 0.0;
}

void EditorContainer::initRangeRuler()
{
    // On a rebuild the old ruler leaves the listener array and the child list before it is
    // deleted; the array holds raw pointers and would otherwise call a dead widget at the next
    // notification.
    if (rangeRuler != nullptr)
    {
        containerListeners.removeAllInstancesOf(rangeRuler.get());
        removeChildComponent(rangeRuler.get());
    }
    // The new ruler is made before reset deletes the old one, so during the call getRangeRuler
    // still gives the old one.
    rangeRuler.reset(createRangeRuler(this));
    if (parts.rangeRulerVisible)
        addAndMakeVisible(rangeRuler.get());
}

void EditorContainer::initEditorDomainRuler()
{
    if (domainRuler != nullptr)
    {
        containerListeners.removeAllInstancesOf(domainRuler.get());
        removeChildComponent(domainRuler.get());
    }
    domainRuler.reset(createEditorDomainRuler(this));
    if (parts.domainRulerVisible)
    {
        // A ruler built while hidden is neither a child nor registered here, yet it exists, so the
        // colour and dash setters still reach it.
        addAndMakeVisible(domainRuler.get());
        addEditorContainerListener(domainRuler.get());
    }
}

void EditorContainer::InitToolbar()
{
    if (toolbar != nullptr)
    {
        containerListeners.removeAllInstancesOf(toolbar.get());
        removeChildComponent(toolbar.get());
    }
    toolbar.reset(createEditorToolbar(this, true));
    // Placed even when the toolbar stays hidden. During construction the container has no size
    // yet, so the bounds come out empty.
    placeToolbarRelative();
    if (parts.toolbarVisibility != DralTypes::toolbar_invisible)
        addAndMakeVisible(toolbar.get());
}

// (0, 0.8, 1, 0.2) of the container; set by hand, as JUCE's relative bounds ask the desktop
// for the size of a component without a parent.
void EditorContainer::placeToolbarRelative()
{
    // For a container of 400 by 300 the toolbar gets y 240, width 400 and height 60. At height 13,
    // 10.4 rounds to 10 and 2.6 to 3, so the two parts still fill the height exactly.
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    toolbar->setBounds(0, juce::roundToInt(0.8f * h), juce::roundToInt(w),
                       juce::roundToInt(0.2f * h));
}

// Makes the chooser only when there is none, and returns false when no factory is registered or
// the factory gives null. Callers must test the result before using indexChooser.
bool EditorContainer::ensureIndexChooser()
{
    if (indexChooser == nullptr)
        if (auto factory = EditorFactoryTable::indexChooserFactory())
        {
            indexChooser.reset(factory(this, nullptr));
            // A new chooser draws itself for the side and thickness it is placed at.
            if (indexChooser != nullptr)
            {
                indexChooser->setPosition(parts.indexChooserPosition);
                indexChooser->setSize(parts.indexChooserSize);
                indexChooser->setShape(parts.indexChooserShape);
            }
        }
    return indexChooser != nullptr;
}

void EditorContainer::closeBuffersTables()
{
    if (indexChooser == nullptr)
        return;
    // The flags are the container's own, kept by setSideEditorVisible, so a chooser with no table
    // open gets no call. The info table is considered only when the summary is not shown.
    if (buffersSummaryVisible)
        indexChooser->setBuffersSummaryVisible(false);
    else if (buffersInfoVisible)
        indexChooser->setBuffersInfoVisible(false);
}

void EditorContainer::InitIndexChooser()
{
    if (indexChooser != nullptr)
    {
        // The tables belong to the chooser, so they are closed while it is still alive and can
        // take them out of the container.
        closeBuffersTables();
        containerListeners.removeAllInstancesOf(indexChooser.get());
        removeChildComponent(indexChooser.get());
        // Must be null here: ensureIndexChooser keeps an existing chooser and would otherwise hand
        // back the old one.
        indexChooser.reset();
    }
    if (ensureIndexChooser() && parts.indexChooserVisible)
        addAndMakeVisible(indexChooser.get());
}

// Does nothing when a scroll bar exists. The orientation is read only when the bar is made, so
// after an orientation change removeDomainScrollbar has to come first.
void EditorContainer::createDomainScrollbar()
{
    if (domainScrollbar != nullptr)
        return;
    domainScrollbar.reset(createEditorDomainScrollbar(this, isVertical()));
    domainScrollbar->updateToListeners(false);
    addAndMakeVisible(domainScrollbar.get());
}

void EditorContainer::removeDomainScrollbar()
{
    if (domainScrollbar == nullptr)
        return;
    removeChildComponent(domainScrollbar.get());
    domainScrollbar.reset();
}

void EditorContainer::InitTools()
{
    // Takes the current tool off the views before the resets below delete it. On the call from the
    // constructor there are no views and no tool, so the loop does nothing.
    for (DralEditor* view : editors)
        if (currentToolListener != nullptr)
            view->removeMouseListener(currentToolListener);
    editTool.reset(createEditTool(this, this));
    drawTool.reset(createDrawTool(this, this));
    scrollZoomTool.reset(createScrollZoomTool(this, this));
    regionTool.reset(createRegionTool(this, this));
    cursorTool.reset(createCursorTool(this, this));
    lockTool.reset(createLockTool(this, this));
    // Points into one of the six owned tools and must always match currentTool, because setTool
    // returns early when the name is unchanged.
    currentToolListener = editTool.get();
    currentTool = DralTypes::tool_edit;
    // Goes back to the default interval, dropping one given earlier through setToolInterval.
    toolInterval = 200.0;
}

void EditorContainer::deleteEditorsAndReplacements()
{
    while (!editors.isEmpty())
    {
        // Taken out of the array before it is deleted, so code that runs during the deletion does
        // not find a dying view in editors. The foremost index is left alone; foremostView checks
        // it against the array size.
        DralEditor* view = editors.removeAndReturn(0);
        view->deleteReplacements();
        delete view;
    }
}

void EditorContainer::notifyEditorContainerListeners()
{
    // A listener may register another one while being told; index the live array.
    for (int i = 0; i < containerListeners.size(); ++i)
        containerListeners.getUnchecked(i)->containerChanged();
}

void EditorContainer::addEditorContainerListener(EditorContainerListener* l)
{
    // Not owned and not checked for duplicates: a listener added twice is told twice, which is why
    // the widgets are removed with removeAllInstancesOf.
    containerListeners.add(l);
}

// ---------------------------------------------------------------- tools

void EditorContainer::setTool(DralTypes::tool_name tool)
{
    // Choosing the tool already in use changes nothing and tells no listener.
    if (tool == currentTool)
        return;
    // Has to run before the switch, while currentToolListener still names the old tool. Otherwise
    // the old tool would stay on the views and go on receiving their mouse events.
    for (DralEditor* view : editors)
        view->removeMouseListener(currentToolListener);
    currentTool = tool;
    switch (tool)
    {
    case DralTypes::tool_draw:
        currentToolListener = drawTool.get();
        break;
    case DralTypes::tool_scrollzoom:
        currentToolListener = scrollZoomTool.get();
        break;
    case DralTypes::tool_cursor:
        currentToolListener = cursorTool.get();
        break;
    case DralTypes::tool_region:
        currentToolListener = regionTool.get();
        break;
    case DralTypes::tool_lock:
        currentToolListener = lockTool.get();
        break;
    case DralTypes::tool_edit:
    // An unknown value gets the edit tool's behaviour, while currentTool keeps the value as given.
    default:
        currentToolListener = editTool.get();
        break;
    }
    // The true also asks for events from nested child components, so a press on an inner editor
    // reaches the tool.
    for (DralEditor* view : editors)
        view->addMouseListener(currentToolListener, true);
    notifyEditorContainerListeners();
}

// Gives the foremost view's inner editor when it has one, else the view itself, and null when
// there is no foremost view; callers must allow for null.
DralEditor* EditorContainer::getCurrentEditor()
{
    DralEditor* view = foremostView();
    if (view == nullptr)
        return nullptr;
    DralEditor* inner = view->getInnerEditor();
    return inner != nullptr ? inner : view;
}

DralEditor* EditorContainer::foremostView()
{
    // The index can name no view: it starts at 0 while editors is empty, and it is not adjusted
    // when the views are deleted.
    return foremost >= 0 && foremost < editors.size() ? editors.getUnchecked(foremost) : nullptr;
}

// ---------------------------------------------------------------- images

namespace
{
// Points at picture data built into the program and owns nothing, so it can be copied freely.
struct PngData
{
    const unsigned char* data;
    int size;
};

// Pairs a picture with its size constant by pasting Size to the name: bpf_png becomes
// PngData{EditorToolbarImages::bpf_png, EditorToolbarImages::bpf_pngSize}.
#define MORVANE_PNG(name)                                                                          \
    PngData                                                                                        \
    {                                                                                              \
        EditorToolbarImages::name, EditorToolbarImages::name##Size                                 \
    }

// Horizontal and vertical forms by interface kind number; matrix has no vertical form.
const PngData interfaceImages[][2] = {
    {MORVANE_PNG(bpf_png), MORVANE_PNG(bpf_v_png)},
    {MORVANE_PNG(info_png), MORVANE_PNG(info_v_png)},
    {MORVANE_PNG(markers_png), MORVANE_PNG(markers_v_png)},
    {MORVANE_PNG(matrix_png), MORVANE_PNG(matrix_png)},
    {MORVANE_PNG(multibpf_png), MORVANE_PNG(multibpf_v_png)},
    {MORVANE_PNG(multiwave_png), MORVANE_PNG(multiwave_v_png)},
    {MORVANE_PNG(pixels_png), MORVANE_PNG(pixels_v_png)},
    {MORVANE_PNG(scatterplot_png), MORVANE_PNG(scatterplot_v_png)},
    {MORVANE_PNG(score_png), MORVANE_PNG(score_v_png)},
    {MORVANE_PNG(sonogram_png), MORVANE_PNG(sonogram_v_png)},
    {MORVANE_PNG(spline_png), MORVANE_PNG(spline_v_png)},
    {MORVANE_PNG(summary_png), MORVANE_PNG(summary_v_png)},
    {MORVANE_PNG(traces_png), MORVANE_PNG(traces_v_png)},
    {MORVANE_PNG(wave_png), MORVANE_PNG(wave_v_png)},
};

// Rows are picked by the tool's enum value, so their order must follow DralTypes::tool_name. The
// scroll-zoom and region tools use one picture for both orientations.
const PngData toolImages[][2] = {
    {MORVANE_PNG(edit_tool_png), MORVANE_PNG(edit_tool_v_png)},
    {MORVANE_PNG(draw_tool_png), MORVANE_PNG(draw_tool_v_png)},
    {MORVANE_PNG(scroll_zoom_tool_png), MORVANE_PNG(scroll_zoom_tool_png)},
    {MORVANE_PNG(cursor_tool_png), MORVANE_PNG(cursor_tool_v_png)},
    {MORVANE_PNG(region_tool_png), MORVANE_PNG(region_tool_png)},
    {MORVANE_PNG(lock_tool_png), MORVANE_PNG(lock_tool_v_png)},
};

#undef MORVANE_PNG

juce::Image load(const PngData& png)
{
    // The cache recognises a picture by its data address, so repeated calls share one decoded
    // image instead of decoding the PNG again.
    return juce::ImageCache::getFromMemory(png.data, png.size);
}
} // namespace

juce::Image EditorContainer::getInterfaceImage(DralTypes::interface_name name)
{
    // A value outside bpf to wave falls back to matrix, which keeps the index inside the table.
    const int kind = name >= DralTypes::bpf && name <= DralTypes::wave ? static_cast<int>(name)
                                                                       : DralTypes::matrix;
    return load(interfaceImages[kind][isVertical() ? 1 : 0]);
}

juce::Image EditorContainer::getToolImage(DralTypes::tool_name tool)
{
    // The same guard as for the interface pictures, with the edit tool as the fallback.
    const int n = tool >= DralTypes::tool_edit && tool <= DralTypes::tool_lock
                      ? static_cast<int>(tool)
                      : DralTypes::tool_edit;
    return load(toolImages[n][isVertical() ? 1 : 0]);
}

// Decodes the pictures ahead of use, in both orientations, and drops the results; only the image
// cache keeps them. The cache may release pictures nobody holds after a while, so this saves time
// but guarantees nothing.
void EditorContainer::InitToolbarImages()
{
    // The table has 14 rows, 0 to 13, so kind 14 lies past wave and asks for matrix again; the
    // cache answers the repeat. The tool loop does the same with 6, past its 6 rows, and the edit
    // tool.
    for (int form = 0; form < 2; ++form)
        for (int kind = 0; kind <= 14; ++kind)
            load(interfaceImages[kind <= DralTypes::wave ? kind : DralTypes::matrix][form]);
    for (int form = 0; form < 2; ++form)
        for (int tool = 0; tool <= 6; ++tool)
            load(toolImages[tool <= DralTypes::tool_lock ? tool : DralTypes::tool_edit][form]);
}

int EditorContainer::getContainerTextWidth(juce::String text, juce::Font textFont)
{
    // Lets a thread other than the message thread measure text. Such a caller waits for the
    // message thread, so it must not hold a lock that thread may be waiting for.
    const juce::MessageManagerLock lock;
    return textFont.getStringWidth(text);
}

// ---------------------------------------------------------------- part properties

void EditorContainer::setCursorColor(juce::Colour colour)
{
    cursorColor = colour;
    cursorColorDark = colour.darker(0.6f);
    cursorColorBright = colour.brighter(0.4f);
    // The cursor picture is drawn in these shades, so it is made again along with them. While the
    // cursor is hidden only the colours are stored.
    if (cursorVisible)
    {
        initCursorOffscreen();
        repaint();
    }
}

void EditorContainer::reapplyJuxtaposedSizes()
{
    // Sizes left from an earlier juxtaposed layout are applied again even if the layout is now
    // another one. The array is passed by value, so the callee can rewrite juxtaposedSizes while
    // reading its argument.
    if (!editors.isEmpty() && (isLayoutJuxtaposed() || !juxtaposedSizes.isEmpty()))
        initJuxtaposedEditorsSizes(juxtaposedSizes);
}

void EditorContainer::setDomainScrollbarColor(bool useColour, juce::Colour colour)
{
    // The colour lives in the scroll bar alone: without a bar it is dropped, and a bar made later
    // does not get it.
    if (domainScrollbar != nullptr)
        domainScrollbar->setScrollbarColor(useColour, colour);
}

void EditorContainer::setDomainScrollbarVisible(bool visible)
{
    // showPart changes one field in a copy of parts and gives the copy to showParts, which
    // compares it with the parts shown. Writing to parts directly would hide the difference, and
    // nothing would be laid out.
    showPart(&ContainerParts::domainScrollbarVisible, visible);
}

void EditorContainer::setDomainScrollbarSize(int size)
{
    showPart(&ContainerParts::domainScrollbarSize, size);
}

void EditorContainer::setRangeRulerVisible(bool visible)
{
    showPart(&ContainerParts::rangeRulerVisible, visible);
}

void EditorContainer::setRangeRulerSize(int size)
{
    showPart(&ContainerParts::rangeRulerSize, size);
}

void EditorContainer::setRangeRulerGridVisible(bool visible)
{
    showPart(&ContainerParts::rangeRulerGridVisible, visible);
}

void EditorContainer::setDomainRulerVisible(bool visible)
{
    showPart(&ContainerParts::domainRulerVisible, visible);
}

void EditorContainer::setDomainRulerPosition(bool onTop)
{
    showPart(&ContainerParts::domainRulerOnTop, onTop);
}

void EditorContainer::setDomainRulerTimeUnit(DralTypes::time_unit_type unit)
{
    showPart(&ContainerParts::domainRulerTimeUnit, unit);
}

void EditorContainer::setDomainRulerGridVisible(bool visible)
{
    showPart(&ContainerParts::domainRulerGridVisible, visible);
}

void EditorContainer::setDomainRulerShowJustBounds(bool justBounds)
{
    // Kept by the ruler and not in parts, so showParts is not involved and the repaint is asked
    // for here.
    if (domainRuler != nullptr)
        domainRuler->setShowJustBounds(justBounds);
    repaint();
}

void EditorContainer::setDomainRulerSize(int size)
{
    showPart(&ContainerParts::domainRulerSize, size);
}

void EditorContainer::setDomainRulerForegroundColor(juce::Colour c)
{
    // Like the other settings passed straight to the ruler, it is lost when initEditorDomainRuler
    // builds a new one, while size, position, grid and time unit stay in parts.
    if (domainRuler != nullptr)
        domainRuler->setDomainRulerForegroundColor(c);
}

void EditorContainer::setDomainRulerBackgroundColor(juce::Colour c)
{
    if (domainRuler != nullptr)
        domainRuler->setDomainRulerBackgroundColor(c);
}

void EditorContainer::setDomainRulerDashesVisible(bool visible)
{
    if (domainRuler != nullptr)
        domainRuler->setDomainRulerDashesVisible(visible);
}

void EditorContainer::setDomainRulerTimeUnitVisible(bool visible)
{
    if (domainRuler != nullptr)
        domainRuler->setTimeUnitVisible(visible);
}

void EditorContainer::setIndexChooserVisible(bool visible)
{
    showPart(&ContainerParts::indexChooserVisible, visible);
}

void EditorContainer::setIndexChooserPosition(DralTypes::position_type position)
{
    showPart(&ContainerParts::indexChooserPosition, position);
}

void EditorContainer::setIndexChooserSize(int size)
{
    showPart(&ContainerParts::indexChooserSize, size);
}

void EditorContainer::setIndexChooserShape(DralTypes::indexchooser_shape shape)
{
    showPart(&ContainerParts::indexChooserShape, shape);
}

void EditorContainer::setIndexChooserListener(IndexChooserListener* chooserListener)
{
    // Dropped when there is no chooser. ensureIndexChooser gives a new chooser only position, size
    // and shape, so listener, range and colours must be set again after a rebuild.
    if (indexChooser != nullptr)
        indexChooser->setListener(chooserListener);
}

void EditorContainer::setIndexChooserRange(int first, int count)
{
    if (indexChooser != nullptr)
        indexChooser->setRange(first, count);
}

void EditorContainer::setIndexChooserForegroundColor(juce::Colour c)
{
    if (indexChooser != nullptr)
        indexChooser->setIndexChooserForegroundColor(c);
}

void EditorContainer::setIndexChooserBackgroundColor(juce::Colour c)
{
    if (indexChooser != nullptr)
        indexChooser->setIndexChooserBackgroundColor(c);
}

// Without a chooser: the colours a new one starts with.
juce::Colour EditorContainer::getIndexChooserBackground() const
{
    return indexChooser != nullptr ? indexChooser->getIndexChooserBackgroundColor()
                                   : juce::Colours::white;
}

juce::Colour EditorContainer::getIndexChooserForeground() const
{
    return indexChooser != nullptr ? indexChooser->getIndexChooserForegroundColor()
                                   : juce::Colours::black;
}

void EditorContainer::refreshIndexChooser()
{
    if (indexChooser != nullptr)
        indexChooser->refresh();
}

// Shared by the buffers summary and info editors, each with its own slot and flag. The container
// only parents the editor and never deletes it.
void EditorContainer::setSideEditorVisible(juce::Component::SafePointer<juce::Component>& slot,
                                           bool& shown, juce::Component* editor, bool visible)
{
    // Passing another editor while one is shown has no effect; hide the first, then show the
    // second.
    if (visible == shown)
        return;
    // Set before the editor is looked at, so showing a null editor still counts as shown, with an
    // empty slot.
    shown = visible;
    if (visible)
    {
        slot = editor;
        if (editor != nullptr)
            addAndMakeVisible(editor);
    }
    else if (slot != nullptr)
    {
        // Reached only while the editor is alive: the slot turns null by itself when the chooser
        // deletes the editor, and then just the flag and the layout change.
        removeChildComponent(slot.getComponent());
        slot = nullptr;
    }
    // The views gain or lose the side editor's room, so the layout runs after either change, but
    // not when the state was already as asked.
    resized();
}

void EditorContainer::setBuffersSummaryVisible(juce::Component* editor, bool visible)
{
    setSideEditorVisible(buffersSummaryEditor, buffersSummaryVisible, editor, visible);
}

void EditorContainer::setBuffersInfoVisible(juce::Component* editor, bool visible)
{
    setSideEditorVisible(buffersInfoEditor, buffersInfoVisible, editor, visible);
}

void EditorContainer::setToolbarVisible(DralTypes::toolbar_visibility visibility)
{
    showPart(&ContainerParts::toolbarVisibility, visibility);
}

void EditorContainer::setToolbarRetracted(bool retracted)
{
    // While this is set the layout reckons the toolbar at 5 pixels instead of toolbarSize (see
    // toolbarExtent); the stored size is kept for when it opens again.
    showPart(&ContainerParts::toolbarRetractable, retracted);
}

void EditorContainer::setToolbarPosition(DralTypes::position_type position)
{
    showPart(&ContainerParts::toolbarPosition, position);
}

void EditorContainer::setToolbarSize(int size)
{
    showPart(&ContainerParts::toolbarSize, size);
}

void EditorContainer::setToolbarBackgroundColor(juce::Colour c)
{
    if (toolbar != nullptr)
        toolbar->setToolbarBackgroundColor(c);
}

void EditorContainer::setUsePlaceholders(bool use)
{
    if (use == usePlaceholders)
        return;
    usePlaceholders = use;
    // With placeholders on, each juxtaposed view has to be a visible component, including those
    // hidden before.
    if (use && isLayoutJuxtaposed())
        for (DralEditor* view : editors)
            view->setVisible(true);
    // placeholderSize has just changed between 0 and 10, so the split bars and the view sizes are
    // worked out again from the same shares before resized places everything.
    initSplitBars();
    initJuxtaposedEditorsSizes(juxtaposedSizes);
    resized();
}

// ---------------------------------------------------------------- queries

void EditorContainer::outputViewAtoms(int view, int count, EditorAtom* atoms)
{
    // There is no null check: the container must have been made with a listener before atoms are
    // sent.
    listener->outputViewAtoms(view, count, atoms);
}

bool EditorContainer::isViewVisible(int index)
{
    // An index that names no view counts as not visible, so callers need not check the range
    // first.
    return index >= 0 && index < editors.size() && editors.getUnchecked(index)->isViewVisible();
}

juce::Colour EditorContainer::getViewForegroundColor(int index)
{
    if (index < 0 || index >= editors.size())
        return juce::Colours::black;
    // The colour comes from the innermost editor, and its fixed colours win over the foreground
    // set on it. An index out of range gives black.
    DralEditor* last = editors.getUnchecked(index)->getLastInnerEditor();
    return last->hasFixedColors() ? last->getFixedForeground() : last->getForegroundColor();
}

juce::StringArray EditorContainer::getChangedContainerProperties()
{
    juce::StringArray keys;
    // The values compared here repeat the member initialisers in the class (superposed, white,
    // opacity 0, foremost 0). If a default changes there, it must change here too, or an untouched
    // container reports it as changed.
    if (parts.orientation != DralTypes::orientation_horizontal)
        keys.add("orientation");
    if (layout != DralTypes::layout_superposed)
        keys.add("layout");
    if (backgroundColor != juce::Colours::white)
        keys.add("bgcolor");
    if (opacity != 0.0f)
        keys.add("opacity");
    if (getForemost() != 0)
        keys.add("foremost");
    return keys;
}

juce::StringArray EditorContainer::getChangedDomainScrollbarProperties()
{
    juce::StringArray keys;
    // The literals must agree with ContainerParts::defaults(): with a size of 10 nothing is added,
    // with 12 the key size is.
    if (parts.domainScrollbarSize != 10)
        keys.add("size");
    if (!parts.domainScrollbarVisible)
        keys.add("visible");
    // The colour is known only to the scroll bar, so without a bar it cannot be reported.
    if (domainScrollbar != nullptr && domainScrollbar->isScrollbarColourSet())
        keys.add("color");
    return keys;
}

juce::StringArray EditorContainer::getChangedTabsProperties()
{
    juce::StringArray keys;
    if (parts.tabsSize != 20)
        keys.add("size");
    // The tabs are shown by default, so the key means they were hidden.
    if (!parts.tabsVisible)
        keys.add("visible");
    return keys;
}

juce::StringArray EditorContainer::getChangedRulerProperties()
{
    juce::StringArray keys;
    // The other way round from the tabs and the scroll bar: the ruler is hidden by default, so
    // showing it is the change.
    if (parts.domainRulerVisible)
        keys.add("visible");
    if (!isDomainRulerOnTop())
        keys.add("position");
    if (parts.domainRulerSize != 15)
        keys.add("size");
    if (isDomainRulerGridVisible())
        keys.add("grid");
    // Asks whether a colour was set, not which one, so setting a colour equal to the default may
    // count as a change.
    if (domainRuler != nullptr && domainRuler->isForegroundColorSet())
        keys.add("fgcolor");
    if (domainRuler != nullptr && domainRuler->isBackgroundColorSet())
        keys.add("bgcolor");
    return keys;
}

EditorResizerBar* EditorContainer::getSplitBar(int index) const
{
    // Gives null for an index out of range. The container keeps ownership, so the pointer must not
    // be held across a rebuild of the split bars.
    return index >= 0 && index < getNumSplitBars() ? splitBars[static_cast<size_t>(index)].get()
                                                   : nullptr;
}
