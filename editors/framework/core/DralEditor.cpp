/*
 * Holds the state and behaviour that the editors share: colours, value bounds, buffer choices,
 * cached images, shortcuts and listeners. An editor may show another one inside itself, and the
 * resulting chain matters throughout, since colours are passed down it and refreshes mark each
 * link before asking the container of the innermost editor to refresh. Many setters only store a
 * value and mark images dirty, leaving the drawing to a later paint. The placeholder is a small
 * bevelled bar with the editor's name, and a double click on it asks the container to show the
 * view.
 */
#include "editors/framework/core/DralEditor.h"

#include "editors/framework/core/DralRecordCalls.h"

#include <cmath>

// ---------------------------------------------------------------- placeholder

DralEditor::EditorPlaceholder::EditorPlaceholder(DralEditor* ownerEditor,
                                                 DralContainer* ownerContainer)
    : owner(ownerEditor), container(ownerContainer), font("Verdana", 8.0f, juce::Font::plain)
{
    // Reads the owner's colours at once, so the owner must have set them before it makes its
    // placeholder.
    updateColors();
}

DralEditor::EditorPlaceholder::~EditorPlaceholder() = default;

// Takes the colours of the innermost editor, not of the owner itself, with that editor's fixed
// colours going first. Nothing is repainted here.
void DralEditor::EditorPlaceholder::updateColors()
{
    DralEditor* last = owner->getLastInnerEditor();
    background = last->fixedColors ? last->fixedBackground : last->backgroundColor;
    darkBevel = background.darker(0.3f);
    lightBevel = background.brighter(0.3f);
    foreground = last->fixedColors ? last->fixedForeground : last->foregroundColor;
}

void DralEditor::EditorPlaceholder::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const float fw = static_cast<float>(w);
    const float fh = static_cast<float>(h);
    g.fillAll(background);
    g.setColour(darkBevel);
    g.drawRect(1, 1, w - 2, h - 2, 1);
    g.setColour(lightBevel);
    g.drawLine(2.0f, 2.0f, 2.0f, fh - 2.0f);
    g.drawLine(2.0f, 2.0f, fw - 2.0f, 2.0f);
    g.setColour(darkBevel);
    g.drawLine(2.0f, fh - 3.0f, fw - 2.0f, fh - 3.0f);
    g.drawLine(fw - 3.0f, 2.0f, fw - 3.0f, fh - 2.0f);

    g.setColour(foreground);
    g.setFont(font);
    const juce::String name = owner->interfaceName;
    if (container != nullptr && container->isVertical())
    {
        const float width = static_cast<float>(font.getStringWidth(name) + 2);
        auto layout = getTextLayout(name, font, foreground, width);
        juce::Graphics::ScopedSaveState state(g);
        // A quarter turn sends (x, y) to (-y, x), which puts the text left of the origin; the
        // shift by the font height brings it back. At height 8 the shift is 10, so the text's
        // lower left corner (0, 8) lands at (2, 3).
        g.addTransform(juce::AffineTransform::rotation(juce::MathConstants<float>::halfPi)
                           .translated(std::floor(font.getHeight()) + 2.0f, 3.0f));
        layout.draw(g, {0.0f, 0.0f, width, font.getHeight()});
    }
    else
    {
        g.drawSingleLineText(name, 3, h - 3, juce::Justification::left);
    }
}

void DralEditor::EditorPlaceholder::mouseDoubleClick(const juce::MouseEvent&)
{
    // The index is looked up at the moment of the click, so it need not be kept in step with the
    // order of the views.
    if (container != nullptr)
        container->setViewVisible(container->getIndexOfView(owner), 1);
}

// ---------------------------------------------------------------- life cycle

DralEditor::DralEditor(void* object, void* handle, DralEditorListener* editorListener,
                       DralContainer* editorContainer)
    : dataObject(object), dataHandle(handle), listener(editorListener), container(editorContainer)
{
    // The container's background comes first because the contrast colour, the gradient end and the
    // placeholder below are all derived from it.
    backgroundColor = container != nullptr ? container->getBackgroundColor() : juce::Colours::white;
    contrastColor = juce::Colour::contrasting(backgroundColor, foregroundColor);
    staveColor = foregroundColor;
    gradientStart = foregroundColor;
    gradientEnd = backgroundColor;

    setOpaque(false);
    setInterceptsMouseClicks(true, true);
    setWantsKeyboardFocus(true);
    setMouseClickGrabsKeyboardFocus(true);
    setFocusContainerType(juce::Component::FocusContainerType::focusContainer);
    if (container != nullptr)
        if (auto* tool = container->getCurrentToolListener())
            addMouseListener(tool, false);

    placeholder = std::make_unique<EditorPlaceholder>(this, container);
    visible = true;
    rangeRulerImage = juce::Image();
    rangeRulerImageDirty = opacityImageDirty = backgroundImageDirty = true;
    selecting = selectingRegion = movingSelection = drawing = false;
    linkedViewIndex = -1;
    linkedViewName = juce::String();
}

// Detaches the placeholder before deleting it and deletes the inner bar. The inner editor is not
// deleted here.
DralEditor::~DralEditor()
{
    if (placeholder != nullptr)
        removeChildComponent(placeholder.get());
    placeholder.reset();
    parentEditor = nullptr;
    rangeRulerImage = juce::Image();
    opacityImage = juce::Image();
    backgroundImage = juce::Image();
    innerBar.reset();
}

// Gives this editor itself when it has no inner one. The chain must end in null: a loop in it
// would keep this walk, and markChainDirty, from returning.
DralEditor* DralEditor::getLastInnerEditor()
{
    DralEditor* e = this;
    while (e->innerEditor != nullptr)
        e = e->innerEditor;
    return e;
}

void DralEditor::showInnerEditor(DralEditor* inner, const juce::String& caption, int index,
                                 juce::Component* bar)
{
    // Linked first, so that chain walks set off by the calls below already reach the inner editor.
    innerEditor = inner;
    inner->setViewName(caption);
    inner->setDataOnset(index);
    inner->setOpacity(1.0f);
    inner->setParentEditor(this);
    // The inner editor gets an opaque version of the colour, whatever the alpha of this one.
    inner->setBackgroundColor(backgroundColor.withAlpha(1.0f));
    inner->setViewBounds(viewMin, viewMax);
    inner->setShape(getShape());
    addAndMakeVisible(inner);
    // Takes ownership of the bar and deletes the one held before.
    innerBar.reset(bar);
    addAndMakeVisible(innerBar.get());
    if (container != nullptr)
        container->updateContainer(true, false);
    // Comes last, when both the inner editor and its bar are children and can be laid out.
    resized();
}

juce::Colour DralEditor::chainBackground()
{
    DralEditor* last = getLastInnerEditor();
    return last->fixedColors ? last->fixedBackground : last->backgroundColor;
}

// Repaints this component directly and, unlike refreshChain, does not call on the container.
void DralEditor::drawAnew()
{
    redrawPending = true;
    opacityImageDirty = true;
    markChainDirty();
    repaint();
}

// Marks this editor and each one inside it, and returns the innermost so that callers can go on
// with its container.
DralEditor* DralEditor::markChainDirty()
{
    DralEditor* e = this;
    e->backgroundImageDirty = true;
    while (e->innerEditor != nullptr)
    {
        e = e->innerEditor;
        e->backgroundImageDirty = true;
    }
    return e;
}

void DralEditor::refreshChain()
{
    DralEditor* e = markChainDirty();
    if (e->container != nullptr)
        e->container->refresh();
}

// Goes further than refreshChain: the innermost editor also redraws its ruler background and its
// opacity image is marked. The opacity images of the outer editors are left as they are.
void DralEditor::refreshWalk()
{
    DralEditor* e = markChainDirty();
    e->opacityImageDirty = true;
    e->createAndDrawRangeRulerBackground();
    if (e->container != nullptr)
        e->container->refresh();
}

// Without a container the view counts as superposed. In the mixed juxtaposed layout the answer
// depends on the view's own group, so two views of one container can differ.
bool DralEditor::isSuperposedView()
{
    if (container == nullptr)
        return true;
    return container->isLayoutSuperposed() || container->isLayoutMixedSuperposed() ||
           (container->isLayoutMixedJuxtaposed() && mixedLayoutGroup == "superposed");
}

// ---------------------------------------------------------------- virtual operations

void DralEditor::replaceInnerEditor(juce::Component*, juce::Component*) {}

// The order is the stacking order: the data covers the background, and the name and bounds lie on
// top of both.
void DralEditor::paintEditor(juce::Graphics& g)
{
    paintEditorBackground(g);
    paintEditorForeground(g, dataObject);
    drawViewName(g);
    drawViewBounds(g);
}

void DralEditor::setBackgroundColor(juce::Colour c)
{
    backgroundColor = c;
    backgroundColorChanged();
    // The inner editors go first because updateColors reads the innermost one. Each level runs its
    // own refreshWalk, so a chain of three refreshes three times.
    if (innerEditor != nullptr)
        innerEditor->setBackgroundColor(c);
    placeholder->updateColors();
    refreshWalk();
    // Marked once more after the refresh, so the image is dirty on return whatever the refresh did
    // with the flag.
    backgroundImageDirty = true;
}

void DralEditor::setForegroundColor(juce::Colour c)
{
    foregroundColor = c;
    foregroundColorChanged();
    if (innerEditor != nullptr)
        innerEditor->setForegroundColor(c);
    // Follows the recursion for the same reason as in setBackgroundColor: the placeholder shows
    // the innermost editor's foreground.
    placeholder->updateColors();
    refreshWalk();
    backgroundImageDirty = true;
}

void DralEditor::setStaveColor(juce::Colour c)
{
    staveColor = c;
    if (innerEditor != nullptr)
        innerEditor->setStaveColor(c);
    refreshWalk();
    backgroundImageDirty = true;
}

void DralEditor::setColorPattern(juce::Array<juce::Colour> colours, juce::StringArray names)
{
    colorPattern = colours;
    colorPatternNames = names;
}

void DralEditor::setColorGradientBounds(juce::Colour from, juce::Colour to)
{
    gradientStart = from;
    gradientEnd = to;
}

void DralEditor::setMixedLayoutGroup(juce::String group)
{
    mixedLayoutGroup = group;
    // isSuperposedView reads the group, so a change can alter how the view is drawn; no refresh is
    // started here.
    redrawPending = true;
}

void DralEditor::setOpacity(float value)
{
    if (value == opacity)
        return;
    opacity = value;
    // refreshWalk marks the opacity image of the innermost editor only, so this editor has to mark
    // its own.
    opacityImageDirty = true;
    refreshWalk();
}

void DralEditor::setViewOpacity(float value)
{
    // Values outside 0 to 1 are ignored, not clamped: 1.5 leaves the former opacity. NaN fails
    // both comparisons and is ignored as well.
    if (value >= 0.0f && value <= 1.0f)
        viewOpacity = value;
}

void DralEditor::setForemost(bool value)
{
    if (value == foremost)
        return;
    foremost = value;
    // Losing the foremost place clears the selection, except while isSelecting reports one in
    // progress.
    if (!value && !isSelecting())
        editorDeselectAll();
    // The picture shows whether the view is foremost (its bounds, its frame): it is made
    // again.
    refreshChain();
    repaint();
}

void DralEditor::setViewMin(double value)
{
    viewMin = value;
    // The absolute value keeps the range positive when the bounds are reversed: 1 and -1 give 2.
    // Setting the two bounds one after the other passes through a range made of one new and one
    // old value, which setViewBounds avoids.
    viewRange = std::abs(viewMax - viewMin);
}

void DralEditor::setViewMax(double value)
{
    viewMax = value;
    viewRange = std::abs(viewMax - viewMin);
}

void DralEditor::setViewBounds(double min, double max)
{
    viewMin = min;
    viewMax = max;
    viewRange = std::abs(viewMax - viewMin);
}

void DralEditor::getViewBounds(double* min, double* max)
{
    // Either pointer may be null when the caller wants only one bound.
    if (min != nullptr)
        *min = viewMin;
    if (max != nullptr)
        *max = viewMax;
}

void DralEditor::setDepth(juce::Array<double> values)
{
    depthMinima.clearQuick();
    depthMaxima.clearQuick();
    // The values are read as minimum and maximum pairs, and a last value without a partner is
    // dropped: five values give at most two layers. Pairs beyond depthLayerCount are ignored, and
    // fewer pairs leave the lists shorter than that count.
    for (int pair = 0; pair < depthLayerCount && 2 * pair + 1 < values.size(); ++pair)
    {
        depthMinima.add(values[2 * pair]);
        depthMaxima.add(values[2 * pair + 1]);
    }
}

void DralEditor::setLineThickness(int value)
{
    if (value == lineThickness)
        return;
    // Held to at least 1, so 0 or a negative thickness is stored as 1.
    lineThickness = juce::jmax(value, 1);
    refreshChain();
}

void DralEditor::setPointDiameter(double value)
{
    if (value == pointDiameter)
        return;
    // Held to at least 3, so asking for 1 stores 3.
    pointDiameter = juce::jmax(value, 3.0);
    refreshChain();
}

void DralEditor::setWeights(juce::Array<double> values)
{
    weights = values;
    // Only marks the image; no refresh is requested, so the weights show at the next redraw.
    backgroundImageDirty = true;
}

void DralEditor::setViewName(juce::String name)
{
    viewName = name;
    refreshWalk();
    backgroundImageDirty = true;
}

void DralEditor::setFontSize(int size)
{
    if (size == fontSize)
        return;
    fontSize = size;
    // fontSize and the font's height must change together, as the early return looks at fontSize
    // alone.
    font.setHeight(static_cast<float>(size));
    refreshWalk();
}

void DralEditor::setAllBuffersVisible(bool value)
{
    allBuffersVisible = value;
    // Numbers the full list again from the record's present buffer count. A list chosen entry by
    // entry is left untouched.
    if (value && allBufferIndices)
        setVisibleBufferIndices(true, visibleBuffers);
    refreshWalk();
}

namespace
{
// A record without a buffer counter, or no record, counts as having 0 buffers, so asking for all
// of them gives an empty list.
int recordBufferCount(_dral_guiInterface* record, void* object, void* handle)
{
    if (record == nullptr || record->get_num_buffers == nullptr)
        return 0;
    return record->get_num_buffers(object, handle);
}
} // namespace

// Chosen buffer lists are numbered from 1, as the box writes them; the readers ask
// get_buffer for entry - 1.
void DralEditor::setVisibleBufferIndices(bool all, juce::Array<int> list)
{
    const int n = recordBufferCount(getInterface(), dataObject, dataHandle);
    allBufferIndices = all;
    if (all)
    {
        visibleBuffers.clearQuick();
        for (int b = 1; b <= n; ++b)
            visibleBuffers.add(b);
        return;
    }
    juce::Array<int> chosen;
    for (int entry : list)
        if (bufferEntryValid(entry, n))
            chosen.addIfNotAlreadyThere(entry);
    // The entries are gathered aside so that a list with no valid entry keeps the former choice
    // instead of hiding every buffer. Duplicates collapse and the given order stays: 3, 1, 3
    // becomes 3, 1 if both are valid. By now allBufferIndices is already false.
    if (!chosen.isEmpty())
        visibleBuffers = chosen;
}

void DralEditor::setInactiveBufferIndices(bool all, juce::Array<int> list)
{
    const int n = recordBufferCount(getInterface(), dataObject, dataHandle);
    // Cleared first, unlike the visible list: here an empty or wholly invalid list means that no
    // buffer is inactive.
    inactiveBuffers.clearQuick();
    if (all)
    {
        for (int b = 1; b <= n; ++b)
            inactiveBuffers.add(b);
        return;
    }
    for (int entry : list)
        if (bufferEntryValid(entry, n))
            inactiveBuffers.addIfNotAlreadyThere(entry);
}

void DralEditor::exportAsPostScript(juce::Graphics& g)
{
    // The lock object lives until the end of the method and so spans the whole paint, which reads
    // the data object.
    const DralRecordLock lock(getInterface(), dataObject, dataHandle);
    paintEditor(g);
}

// ---------------------------------------------------------------- shared layout and keys

bool DralEditor::markImagesForNewSize()
{
    const int w = getWidth();
    const int h = getHeight();
    // False tells the caller that there is no area to draw into. True says only that the size is
    // usable, not that anything was marked.
    if (w <= 0 || h <= 0)
        return false;
    // Without a valid image there is no old size to compare, and the flags stay as they are; the
    // constructor has set them to dirty.
    if (backgroundImage.isValid() &&
        (backgroundImage.getWidth() != w || backgroundImage.getHeight() != h))
        opacityImageDirty = backgroundImageDirty = true;
    return true;
}

void DralEditor::paintForemostFrame(juce::Graphics& g)
{
    // Only the fully superposed layout goes without the frame; the mixed layouts are not excluded
    // by this test.
    if (foremost && container != nullptr && !container->isLayoutSuperposed() &&
        container->isForemostSelectionVisible())
    {
        g.setColour(backgroundColor.contrasting(0.2f));
        g.drawRect(getLocalBounds(), 2);
    }
}

int DralEditor::shortcutLetter(const juce::KeyPress& key)
{
    juce::juce_wchar c = key.getTextCharacter();
    // Some key presses carry no text character, and then the key code stands in. Lowering the case
    // lets one switch label serve both "A" and "a".
    if (c == 0)
        c = static_cast<juce::juce_wchar>(key.getKeyCode());
    return static_cast<int>(juce::CharacterFunctions::toLowerCase(c));
}

// True means that the letter belongs to this set, not that something was done: a plain "c" without
// the command key returns true and copies nothing. A caller should try its own letters only after
// false.
bool DralEditor::handleSharedShortcut(int letter, const juce::ModifierKeys& mods,
                                      DralEditorListener* out, int view)
{
    const bool command = DralModifiers::isCommandDown(mods);
    const bool alt = DralModifiers::isAltDown(mods);
    switch (letter)
    {
    case 'a':
        if (command)
        {
            editorSelectAll();
            // Marked before the refresh is sent, so a redraw caused by it does not reuse the image
            // without the new selection.
            backgroundImageDirty = true;
            if (out != nullptr)
                out->doAction("refresh");
            repaint();
        }
        return true;
    case 'b':
        if (command && alt && out != nullptr)
            out->pasteAddBuffer();
        return true;
    case 'c':
    case 'x':
        if (command && out != nullptr)
        {
            const juce::Rectangle<double> bounds = getSelectionBounds();
            // The horizontal extent of the selection becomes start and length, and the last
            // argument is true for "x" and false for "c".
            out->copyFromView(view, bounds.getX(), bounds.getWidth(), letter == 'x');
        }
        return true;
    case 't':
        if (command && alt && out != nullptr)
            out->pasteAddTrack();
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------- listeners

void DralEditor::addAutoBoundsListener(DralEditorAutoBoundsListener* l)
{
    // Adding a listener twice keeps one entry.
    autoBoundsListeners.addIfNotAlreadyThere(l);
}

void DralEditor::removeAutoBoundsListener(DralEditorAutoBoundsListener* l)
{
    autoBoundsListeners.removeAllInstancesOf(l);
}

void DralEditor::removeSelectionListener(DralEditorSelectionListener* l)
{
    // Walks backwards so that removing an entry does not shift those still to be looked at;
    // repeated entries of the listener all go.
    for (int i = selectionListeners.size(); --i >= 0;)
        if (selectionListeners.getUnchecked(i) == l)
            selectionListeners.remove(i);
    selectionListeners.minimiseStorageOverheads();
}

// Walks the array of plain pointers directly, so a listener must stay alive until it is removed
// and must not change the list from within the callback. The same holds for the notice by event.
void DralEditor::notifySelectionListenersByIndex(int view, juce::Array<int> indexes)
{
    for (auto* l : selectionListeners)
        l->selectionByIndexChanged(view, indexes);
}

void DralEditor::notifySelectionListenersByEvent(int view, juce::Array<void*> events)
{
    for (auto* l : selectionListeners)
        l->selectionByEventChanged(view, events);
}
