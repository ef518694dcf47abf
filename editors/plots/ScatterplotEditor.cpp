/*
 * Turns the rows of a track into nodes and connections, and keeps them in step with the data, the
 * parameter mapping and the colours. Changes run in one direction: columns are looked up, bounds
 * measured, display ranges and axis extents derived, then the models built, each step reading what
 * the one before it stored. The track's own object has ownModel, while all-buffers mode adds one
 * model per shown buffer. Colour and font changes refresh existing models, but a rebuild replaces
 * the nodes, so the selection and any gesture are carried across it by key.
 */
#include "editors/plots/ScatterplotEditor.h"

#include <cmath>

using namespace scatterplot;

namespace
{
// The groups decide how much work a change costs: groupRefresh recolours the existing models for a
// member of this one, refreshes fonts for fontGroup and rebuilds the models for any other
// parameter. Together the three groups are also what initParametersBounds measures, so a parameter
// left out of them gets no bounds there.
const int colourGroup[] = {edgecolor,  edgeopacity,  fillcolor,       fillopacity,
                           labelcolor, labelopacity, connectioncolor, connectionopacity};
const int fontGroup[] = {labelfontsize, labelfontstyle};
const int geometryGroup[] = {fixedwidth,    fixedheight,     angle,              type,
                             labelxoffset,  labelyoffset,    labelposition,      connectionstyle,
                             connectionthickness};

// N is deduced from the array, so a group can gain an entry without a separate count to keep in
// step.
template <size_t N>
juce::Array<int> listOf(const int (&group)[N])
{
    return juce::Array<int>(group, static_cast<int>(N));
}

bool inGroup(const juce::Array<int>& group, int parameter) { return group.contains(parameter); }

// Search order of setParameterDataRange by name: offsets before the position, style before
// size.
int findForDataRange(const Parameters& p, int column, const juce::String& name)
{
    const int order[] = {fixedwidth,     fixedheight,    angle,          edgecolor,
                         edgeopacity,    fillcolor,      fillopacity,    type,
                         labelcolor,     labelopacity,   labelfontstyle, labelfontsize,
                         labelxoffset,   labelyoffset,   labelposition,  connectionstyle,
                         connectioncolor, connectionopacity, connectionthickness};
    const bool byColumn = isMappedIndex(column);
    // A mapped index is compared alone and the name is then ignored; otherwise either the column's
    // name or the parameter's own name will do. The first hit wins: if column 3 feeds both angle
    // and fillcolor, angle is returned.
    for (int k : order)
        if (byColumn ? p.columnIndex[k] == column : (p.columnName[k] == name || name == parameterName(k)))
            return k;
    return -1;
}
} // namespace

ScatterplotEditor::ScatterplotEditor(void* object, void* handle,
                                     _dral_guiInterfaceScatterplot* scatterRecord,
                                     DralContainer* owner, DralEditorListener* editorListener)
    : DralEditor(object, handle, editorListener, owner),
      lightShade(owner->getBackgroundColor().brighter(0.2f)),
      darkShade(owner->getBackgroundColor().darker(0.2f)), record(scatterRecord)
{
    opacity = owner->getOpacity();
    // This has to precede the extents, because axisExtent reads the fixedWidth and fixedHeight
    // flags set here. The constructor passes false throughout, so these steps do not take the data
    // lock themselves.
    init_column_indexes(false);
    DralEditor::initOriginalLength(false);
    // Named in full to go past this class's override, which would also draw the range ruler.
    DralEditor::init_v_range(false, DralTypes::autobounds_mode(1));
    defaultEdge = defaultFill = defaultLabel = defaultConnection = foregroundColor;
    // The false leaves out mouse events of child components.
    if (auto* toolListener = owner->getCurrentToolListener())
        addMouseListener(toolListener, false);
    interfaceName = DralUtilities::textFromUTF8(record->name);
    viewName = interfaceName;
    // Comes last because the build reads the column mapping and the default colours set above.
    buildScatterplotModel();
}

ScatterplotEditor::~ScatterplotEditor()
{
    // Stopped before any model goes: a tick must never find freed nodes.
    drawingTimer.reset();
    // The selections and the two node pointers refer to nodes owned by the models, so they are
    // emptied before bufferModels frees its share.
    selectedNodes.clear();
    selectedConnections.clear();
    pressedNode = sourceNode = nullptr;
    bufferModels.clear();
    bufferList.clear();
}

ScatterplotEditor* createScatterplotEditor(void* object, void* handle,
                                           _dral_guiInterfaceScatterplot* record,
                                           DralContainer* container, DralEditorListener* listener)
{
    return new ScatterplotEditor(object, handle, record, container, listener);
}

// Colours, font and view index are copied, so a context made before a colour change keeps the old
// values. The parameters are only pointed to, so a context must not outlive the editor.
ReadContext ScatterplotEditor::readContext() const
{
    ReadContext c;
    c.record = record;
    c.handle = dataHandle;
    c.parameters = &parameters;
    c.linkedView = linkedViewIndex;
    c.labelFont = labelFont;
    c.edgeColour = defaultEdge;
    c.fillColour = defaultFill;
    c.labelColour = defaultLabel;
    c.connectionColour = defaultConnection;
    return c;
}

// Gives zero-based indexes in both cases. The entries of visibleBuffers count from 1, so a list of
// 1 and 3 becomes 0 and 2.
juce::Array<int> ScatterplotEditor::shownBufferIndexes()
{
    juce::Array<int> indexes;
    if (allBufferIndices)
    {
        const int n = record->get_num_buffers(dataObject, dataHandle);
        for (int i = 0; i < n; ++i)
            indexes.add(i);
    }
    else
    {
        for (int k : visibleBuffers)
            indexes.add(k - 1);
    }
    return indexes;
}

const BufferModel* ScatterplotEditor::getBufferModel(void* object) const
{
    // Looked up with find, since operator[] would add an empty entry for an unknown object.
    const auto it = bufferModels.find(object);
    return it != bufferModels.end() ? it->second.get() : nullptr;
}

// ---- data changes

void ScatterplotEditor::replaceObject(void* object, _dral_guiInterface* newRecord)
{
    dataObject = object;
    // The cast is unchecked: newRecord has to be a scatterplot record.
    record = static_cast<_dral_guiInterfaceScatterplot*>(newRecord);
    initParametersBounds(true);
    DralEditor::initOriginalLength(true);
    objectChanged(DralTypes::change_type(5));
}

// The change type is ignored and everything is derived again. Columns come first because the
// bounds depend on them, automatic display ranges follow from the bounds, and the models are built
// last from all of these.
void ScatterplotEditor::objectChanged(DralTypes::change_type)
{
    backgroundImageDirty = true;
    init_column_indexes(true);
    updateParametersDisplayRange();
    init_v_range(true, autoboundsMode);
    buildScatterplotModel();
    repaint();
}

// ---- model

void ScatterplotEditor::init_column_indexes(bool lock)
{
    connectionsEnabled =
        lookUpColumns(record, dataObject, dataHandle, parameters, linkedViewIndex, lock);
    // A size in data units takes precedence: the fixed size applies only when width has no column
    // and fixedwidth has one. The same goes for the height.
    fixedWidth = !parameters.mapped(width) && parameters.mapped(fixedwidth);
    fixedHeight = !parameters.mapped(height) && parameters.mapped(fixedheight);
    initParametersBounds(lock);
}

// The own model is tried first, and its object is skipped in bufferList, where all-buffers mode
// can list it a second time. Pointers found through here therefore refer to one model per object.
const BufferModel* ScatterplotEditor::modelOfBuffer(int bufferIndex) const
{
    if (ownModel.bufferIndex == bufferIndex)
        return &ownModel;
    for (void* object : bufferList)
        if (object != dataObject)
            if (const BufferModel* model = getBufferModel(object))
                if (model->bufferIndex == bufferIndex)
                    return model;
    return nullptr;
}

void ScatterplotEditor::buildScatterplotModel()
{
    // The rebuild frees every node and connection: keep what names them in the data and
    // look them up in the new models.
    const auto keyOfNode = [](const Node* node) {
        // Row -1 stands for no node, and findNode below returns null for it without searching.
        return node != nullptr ? NodeKey{node->bufferIndex, node->row} : NodeKey{-1, -1};
    };
    juce::Array<NodeKey> selectedKeys;
    juce::Array<ConnectionKey> connectionKeys;
    for (auto* node : selectedNodes)
        selectedKeys.add(keyOfNode(node));
    // A connection's key is worked out from its model, so this must happen while the old models
    // are still intact.
    for (auto* connection : selectedConnections)
        if (const BufferModel* model = modelOfBuffer(connection->bufferIndex))
            connectionKeys.add(keyOf(*model, *connection));
    const NodeKey pressedKey = keyOfNode(pressedNode), sourceKey = keyOfNode(sourceNode);
    selectedNodes.clearQuick();
    selectedConnections.clearQuick();
    pressedNode = sourceNode = nullptr;

    const ReadContext context = readContext();
    if (allBuffersVisible)
    {
        bufferList.clearQuick();
        for (int i : shownBufferIndexes())
        {
            void* object = record->get_buffer(dataObject, dataHandle, i);
            // A buffer index without an object is passed over, so bufferList holds no null
            // entries.
            if (object == nullptr)
                continue;
            // operator[] creates an empty entry for an object seen for the first time; a known
            // object keeps its BufferModel and only has the contents rebuilt.
            auto& model = bufferModels[object];
            if (model == nullptr)
                model = std::make_unique<BufferModel>();
            buildBufferModel(context, object, *model, i);
            bufferList.add(object);
        }
    }
    // Built in both modes, even if the loop has just made a model for the same object, because
    // modelOfBuffer and the restored selection rely on ownModel.
    buildBufferModel(context, dataObject, ownModel,
                     record->get_buffer_index(dataObject, dataHandle));

    const auto findNode = [this](const NodeKey& key) -> Node* {
        const BufferModel* model = key.row >= 0 ? modelOfBuffer(key.buffer) : nullptr;
        return model != nullptr ? model->nodeAtRow(key.row) : nullptr;
    };
    // Rows that no longer exist simply drop out of the selection.
    for (const auto& key : selectedKeys)
        if (Node* node = findNode(key))
            selectedNodes.addIfNotAlreadyThere(node);
    for (const auto& key : connectionKeys)
        if (const BufferModel* model = modelOfBuffer(key.buffer))
            if (Connection* connection = findConnection(*model, key))
                selectedConnections.addIfNotAlreadyThere(connection);
    pressedNode = findNode(pressedKey);
    sourceNode = findNode(sourceKey);
    // A gesture whose node went is over.
    if ((pressedKey.row >= 0 && pressedNode == nullptr)
        || (sourceKey.row >= 0 && sourceNode == nullptr))
        resetGesture();
}

// Passes only the own model to appendLastRow. Bounds, display ranges and the models of other
// buffers are not gone through here, which makes this much less work than a rebuild.
void ScatterplotEditor::appendPointToModel()
{
    appendLastRow(readContext(), dataObject, ownModel,
                  record->get_buffer_index(dataObject, dataHandle));
}

// Works on models that already exist: a buffer without one is skipped, not built. The track's own
// object is left out of the loop because ownModel is refreshed at the end in either mode.
void ScatterplotEditor::refreshModels(void (*refresh)(const ReadContext&, void*, BufferModel&))
{
    const ReadContext context = readContext();
    if (allBuffersVisible)
        for (int i : shownBufferIndexes())
        {
            void* object = record->get_buffer(dataObject, dataHandle, i);
            const auto it = bufferModels.find(object);
            if (object != nullptr && object != dataObject && it != bufferModels.end())
                refresh(context, object, *it->second);
        }
    refresh(context, dataObject, ownModel);
}

void ScatterplotEditor::updateColorsInScatterplotModel()
{
    // The bounds are measured again first, so that the refresh works with current ones.
    initColorParametersBounds(true);
    refreshModels(refreshColours);
}

void ScatterplotEditor::updateFontsInScatterplotModel()
{
    initFontsParametersBounds(true);
    refreshModels(refreshFonts);
}

void ScatterplotEditor::updateDefaultColors()
{
    struct Entry
    {
        int colour, alpha;
        juce::Colour* target;
    };
    const Entry entries[] = {{edgecolor, edgeopacity, &defaultEdge},
                             {fillcolor, fillopacity, &defaultFill},
                             {labelcolor, labelopacity, &defaultLabel},
                             {connectioncolor, connectionopacity, &defaultConnection}};
    for (const auto& e : entries)
    {
        const double value = parameters.defaults[e.colour];
        // The none value follows the foreground colour, with the opacity default as its alpha.
        // Without a column the default is read as a hue at full saturation and brightness with
        // alpha 0.9, so 0.5 gives cyan. With a column it goes through the same colour mapping as
        // the data.
        if (value == noneColour)
            *e.target = foregroundColor.withAlpha(static_cast<float>(parameters.defaults[e.alpha]));
        else if (!parameters.mapped(e.colour))
            *e.target = juce::Colour(static_cast<float>(value), 1.0f, 1.0f, 0.9f);
        else
            *e.target = parameters.colourOf(e.colour, value);
    }
}

// ---- bounds

void ScatterplotEditor::boundsOver(bool lock, const juce::Array<int>& list)
{
    // Cleared first, so the bounds read 0 to 0 rather than keep old values when there is no object
    // to measure.
    for (int k : list)
        parameters.ranges[k].boundsMin = parameters.ranges[k].boundsMax = 0.0;
    juce::Array<void*> objects;
    if (allBuffersVisible)
        objects = collectBuffers();
    else
        objects.add(dataObject);
    for (int i = 0; i < objects.size(); ++i)
    {
        // The lock is held for one object at a time, never for several at once. Callers that
        // already hold it pass false.
        if (lock)
            record->lock_data(objects[i], dataHandle, 0);
        accumulateBounds(record, objects[i], dataHandle, parameters, list, i == 0);
        if (lock)
            record->unlock_data(objects[i], dataHandle);
    }
}

void ScatterplotEditor::initParametersBounds(bool lock)
{
    juce::Array<int> all = listOf(colourGroup);
    all.addArray(listOf(fontGroup));
    all.addArray(listOf(geometryGroup));
    boundsOver(lock, all);
}

void ScatterplotEditor::initColorParametersBounds(bool lock) { boundsOver(lock, listOf(colourGroup)); }

void ScatterplotEditor::initFontsParametersBounds(bool lock) { boundsOver(lock, listOf(fontGroup)); }

bool ScatterplotEditor::applyAutoRange(int parameter)
{
    juce::Array<void*> objects;
    if (allBuffersVisible)
        objects = collectBuffers();
    else
        objects.add(dataObject);
    updateBoundsOver(record, objects, dataHandle, parameters, parameter);
    parameters.displayRangeFromBounds(parameter);
    // A fixed size in use widens the axis extents by half a node, so its new display range means
    // measuring the length and value range again.
    if ((parameter == fixedwidth && fixedWidth) || (parameter == fixedheight && fixedHeight))
    {
        DralEditor::initOriginalLength(true);
        DralEditor::init_v_range(true, DralTypes::autobounds_mode(1));
    }
    return true;
}

// Applies every active automatic range before refreshing anything, so several changed parameters
// cost one pass. A geometry change rebuilds the models completely, which makes separate colour and
// font refreshes unnecessary.
void ScatterplotEditor::updateParametersDisplayRange()
{
    bool geometry = false, colours = false, fonts = false;
    for (int k = 0; k < numParameters; ++k)
    {
        if (!isRanged(k) || parameters.ranges[k].autoMode == 0)
            continue;
        applyAutoRange(k);
        geometry |= inGroup(listOf(geometryGroup), k);
        colours |= inGroup(listOf(colourGroup), k);
        fonts |= inGroup(listOf(fontGroup), k);
    }
    if (geometry)
        buildScatterplotModel();
    else
    {
        if (colours)
            updateColorsInScatterplotModel();
        if (fonts)
            updateFontsInScatterplotModel();
    }
}

// ---- parameter operations

void ScatterplotEditor::refreshAfterParameterChange()
{
    backgroundImageDirty = true;
    init_column_indexes(true);
    DralEditor::initOriginalLength(true);
    init_v_range(true, autoboundsMode);
    buildScatterplotModel();
}

void ScatterplotEditor::groupRefresh(int parameter)
{
    if (inGroup(listOf(colourGroup), parameter))
        updateColorsInScatterplotModel();
    else if (inGroup(listOf(fontGroup), parameter))
        updateFontsInScatterplotModel();
    else
        buildScatterplotModel();
    backgroundImageDirty = true;
    repaint();
}

void ScatterplotEditor::setParameterColumnNames(juce::StringArray names, juce::Array<int> indexes)
{
    parameters.setColumnNames(names, indexes, record->get_num_columns(dataObject, dataHandle));
    refreshAfterParameterChange();
}

void ScatterplotEditor::setParameterColumn(juce::String parameterNameText, int index,
                                           juce::String columnName)
{
    int parameter = -1;
    for (int k = 0; k < numParameters && parameter < 0; ++k)
        if (parameterNameText == parameterName(k))
            parameter = k;
    if (parameter >= 0)
    {
        // A name takes precedence over the index. With an index alone the name becomes "-", and an
        // index past the end is lowered to the last column: 7 with 5 columns gives 4.
        if (columnName.isNotEmpty())
            parameters.columnName[parameter] = columnName;
        else
        {
            const int n = record->get_num_columns(dataObject, dataHandle);
            parameters.columnIndex[parameter] = index >= n ? n - 1 : index;
            parameters.columnName[parameter] = "-";
        }
    }
    refreshAfterParameterChange();
    // These three parameters affect the value range that the ruler shows, whereas x and its sizes
    // do not.
    if (parameter == y || parameter == height || parameter == fixedheight)
        createAndDrawRangeRulerBackground();
}

void ScatterplotEditor::setParameterDefault(juce::String name, double value)
{
    const int order[] = {width,           height,           fixedwidth,        fixedheight,
                         angle,           edgecolor,        edgeopacity,       fillcolor,
                         fillopacity,     type,             labelcolor,        labelopacity,
                         labelfontsize,   labelfontstyle,   labelposition,     labelxoffset,
                         labelyoffset,    connectionstyle,  connectioncolor,   connectionopacity,
                         connectionthickness};
    int parameter = -1;
    // A column name or a parameter name matches, and the first hit in the order above wins when
    // one column feeds several parameters.
    for (int k : order)
        if (parameters.columnName[k] == name || name == parameterName(k))
        {
            parameter = k;
            break;
        }
    if (parameter < 0)
        return;
    parameters.defaults[parameter] = value;
    // Must come before any rebuild, since the build copies the default colours through
    // readContext.
    if (isColourParameter(parameter))
        updateDefaultColors();
    const int* indexes = parameters.columnIndex;
    // A default shows only while the parameter has no column. For the fixed sizes the data-unit
    // size must be unmapped as well: with width on column 2, a new fixedwidth default is stored
    // but nothing is rebuilt.
    bool rebuild = indexes[parameter] < 0;
    if (parameter == fixedwidth)
        rebuild = indexes[width] < 0 && indexes[fixedwidth] < 0;
    if (parameter == fixedheight)
        rebuild = indexes[height] < 0 && indexes[fixedheight] < 0;
    if (rebuild)
        buildScatterplotModel();
}

juce::Array<int> ScatterplotEditor::getParameterColumnIndexes()
{
    return juce::Array<int>(parameters.columnIndex, numParameters);
}

juce::StringArray ScatterplotEditor::getParameterColumnNames()
{
    return juce::StringArray(parameters.columnName, numParameters);
}

void ScatterplotEditor::setParameterDataRange(int column, juce::String name, double min, double max)
{
    const int parameter = findForDataRange(parameters, column, name);
    if (parameter < 0)
        return;
    parameters.setDataRange(parameter, min, max);
    groupRefresh(parameter);
}

void ScatterplotEditor::setParameterDisplayRange(int column, juce::String name, double min,
                                                 double max)
{
    const int parameter = parameters.findRanged(column, name);
    if (parameter < 0)
        return;
    parameters.setDisplayRange(parameter, min, max);
    // The extents are brought up to date before groupRefresh, which rebuilds and asks for the
    // repaint.
    if ((parameter == fixedwidth && fixedWidth) || (parameter == fixedheight && fixedHeight))
    {
        DralEditor::initOriginalLength(true);
        DralEditor::init_v_range(true, DralTypes::autobounds_mode(1));
    }
    groupRefresh(parameter);
}

// When nothing matches, min and max are left untouched, so the caller should set them beforehand
// or ask hasParameterDisplayRange first.
void ScatterplotEditor::getParameterDisplayRange(int column, juce::String name, double* min,
                                                 double* max)
{
    const int parameter = parameters.findRanged(column, name);
    if (parameter < 0)
        return;
    *min = parameters.ranges[parameter].displayMin;
    *max = parameters.ranges[parameter].displayMax;
}

bool ScatterplotEditor::hasParameterDisplayRange(int column, juce::String name)
{
    const int parameter = parameters.findRanged(column, name);
    if (parameter < 0)
        return false;
    // A lookup by column index already implies a mapping; a lookup by name can find an unmapped
    // parameter, which does not count.
    return parameters.ranges[parameter].hasDisplayRange
           && (isMappedIndex(column) || parameters.mapped(parameter));
}

int ScatterplotEditor::getNumParametersWithDisplayRange()
{
    int count = 0;
    for (int k = 0; k < numParameters; ++k)
        count += isRanged(k) && parameters.ranges[k].hasDisplayRange && parameters.mapped(k);
    return count;
}

void ScatterplotEditor::setParameterAutoDisplayRange(int column, juce::String name,
                                                     DralTypes::param_autorange_mode mode)
{
    const int parameter = parameters.findRanged(column, name);
    if (parameter < 0)
        return;
    // The mode is stored so that updateParametersDisplayRange can apply it again at each data
    // change. Mode 0 only ends this, and the display range stays at its last values.
    parameters.ranges[parameter].autoMode = static_cast<int>(mode);
    if (mode == 0)
        return;
    applyAutoRange(parameter);
    groupRefresh(parameter);
}

int ScatterplotEditor::getNumParametersWithAutoDisplayRange()
{
    int count = 0;
    for (int k = 0; k < numParameters; ++k)
        count += isRanged(k) && parameters.ranges[k].autoMode != 0;
    return count;
}

bool ScatterplotEditor::hasParameterAutoDisplayRange(int column, juce::String name)
{
    const int parameter = parameters.findRanged(column, name);
    return parameter >= 0 && parameters.ranges[parameter].autoMode != 0;
}

void ScatterplotEditor::setLinkedViewName(juce::String name)
{
    linkedViewName = name;
    // An empty name clears the stored one but leaves the index in force.
    if (name.isEmpty())
        return;
    record->lock_data(dataObject, dataHandle, 0);
    const int index = record->get_view_index(dataObject, dataHandle, name.toRawUTF8());
    // Released before init_column_indexes(true), which does its own locking.
    record->unlock_data(dataObject, dataHandle);
    if (index != linkedViewIndex)
    {
        linkedViewIndex = index;
        init_column_indexes(true);
        buildScatterplotModel();
    }
}

void ScatterplotEditor::setLinkedViewIndex(int index)
{
    // An unchanged index returns early and saves a full lookup and rebuild.
    if (index == linkedViewIndex)
        return;
    linkedViewIndex = index;
    init_column_indexes(true);
    buildScatterplotModel();
}

void ScatterplotEditor::setAllBuffersVisible(bool shown)
{
    allBuffersVisible = shown;
    // The bounds depend on which buffers take part, so they are measured anew for the new set
    // before the length is derived.
    initParametersBounds(true);
    DralEditor::initOriginalLength(true);
    objectChanged(DralTypes::change_type(5));
    refreshWalk();
}

// ---- colours, bounds and configuration

void ScatterplotEditor::backgroundColorChanged()
{
    lightShade = backgroundColor.brighter(0.2f);
    darkShade = backgroundColor.darker(0.2f);
    contrastColor = juce::Colour::contrasting(backgroundColor, foregroundColor);
}

void ScatterplotEditor::foregroundColorChanged()
{
    contrastColor = juce::Colour::contrasting(backgroundColor, foregroundColor);
    // The defaults must change before the models are recoloured, because the refresh copies them
    // into its context.
    updateDefaultColors();
    updateColorsInScatterplotModel();
}

void ScatterplotEditor::setViewBoundsToContent()
{
    // Fits the range once without touching autoboundsMode, so the stored mode applies again at the
    // next data change.
    DralEditor::init_v_range(true, DralTypes::autobounds_mode(1));
}

void ScatterplotEditor::setViewAutoBounds(DralTypes::autobounds_mode mode)
{
    autoboundsMode = mode;
    init_v_range(true, mode);
}

void ScatterplotEditor::init_v_range(bool lock, DralTypes::autobounds_mode mode)
{
    // The base class updates viewMin and viewMax; comparing them with the old values spares
    // redrawing the ruler when the range has not moved.
    const double oldMin = viewMin, oldMax = viewMax;
    DralEditor::init_v_range(lock, mode);
    if (viewMin != oldMin || viewMax != oldMax)
        createAndDrawRangeRulerBackground();
}

// Divides by the number of pixels per data unit. A size of 10 pixels on an axis of 200 pixels
// spanning 50 units gives 10 / 4 = 2.5 units, provided shapeFixedSize leaves the 10 as it is.
double ScatterplotEditor::extentSize(double size, int parameter, double pixelSpan,
                                     double span) const
{
    size = shapeFixedSize(size, parameter);
    // No pixels or no span: a pixel size has no extent in data units.
    if (!(pixelSpan > 0.0) || span == 0.0)
        return 0.0;
    return size / (pixelSpan / span);
}

bool ScatterplotEditor::axisExtent(bool lock, void* object, bool alongX, double* low,
                                   double* high)
{
    if (lock)
        record->lock_data(object, dataHandle, 0);
    const int n = record->get_num_points(object, dataHandle);
    // Without rows low and high are not written, and the two callers put in their own fallback.
    if (n > 0)
    {
        const bool fixed = alongX ? fixedWidth : fixedHeight;
        const int sizeParameter = alongX ? (fixed ? fixedwidth : width)
                                         : (fixed ? fixedheight : height);
        double min = 0.0, max = 0.0, atMin = 0.0, atMax = 0.0;
        // Yields the lowest and highest position and the node size at each. With positions 0 and
        // 10 and sizes 2 and 4, the extent becomes -1 to 12.
        record->get_bounds(object, dataHandle, &min, &max, &atMin, &atMax, fixed ? 1 : 0,
                           parameters.columnIndex[alongX ? x : y],
                           parameters.columnIndex[sizeParameter]);
        if (fixed)
        {
            // The x axis runs across the width in a horizontal container and along the height in a
            // vertical one; y is the other way round.
            const bool acrossWidth = alongX != container->isVertical();
            const double pixels = acrossWidth ? getWidth() : getHeight();
            atMin = extentSize(atMin, sizeParameter, pixels, max - min);
            atMax = extentSize(atMax, sizeParameter, pixels, max - min);
        }
        *low = min - atMin / 2.0;
        *high = max + atMax / 2.0;
    }
    if (lock)
        record->unlock_data(object, dataHandle);
    return n > 0;
}

// An object without rows gets 0 to 1, and an end at or below zero is raised to 1, so the end is
// always positive.
void ScatterplotEditor::initOriginalLength(bool lock, void* object, double* end, double* start)
{
    if (!axisExtent(lock, object, true, start, end))
    {
        *end = 1.0;
        *start = 0.0;
    }
    else if (*end <= 0.0)
        *end = 1.0;
}

// Keeps the range from being empty: equal values of 3 become 3 to 4, and no rows give 0 to 1.
void ScatterplotEditor::init_v_range(bool lock, void* object, double* min, double* max)
{
    if (!axisExtent(lock, object, false, min, max))
    {
        *min = 0.0;
        *max = 1.0;
    }
    else if (*min == *max)
        *max += 1.0;
}

juce::String ScatterplotEditor::getConfigAsString()
{
    juce::String text = "interface scatterplot, " + getBasicConfigAsString();
    // Column names are written only when they differ from the defaults, and a linked view's name
    // is preferred to its index.
    if (!isParameterColumnNamesDefault())
        text << ", paramcols " << getParameterColumnNamesAsString();
    if (linkedViewName.isNotEmpty())
        text << ", linkedviewid " << linkedViewName;
    else if (linkedViewIndex >= 0)
        text << ", linkedviewid " << linkedViewIndex;
    return text;
}

void ScatterplotEditor::getRangeValueSteps(double* valueStep, int* labelEvery, double* subStep,
                                           int* subDivisions)
{
    const bool vertical = container->isVertical();
    // Signed pixel distance from value 0 to v. Pixel y grows downwards, hence the swapped
    // subtraction: with 0 at pixel 200 and v at 150 the result is 50.
    const auto distance = [this, vertical](double v) {
        return vertical ? static_cast<double>(editorGetX(v) - editorGetX(0.0))
                        : static_cast<double>(editorGetY(0.0) - editorGetY(v));
    };
    const RangeSteps steps = computeRangeSteps(viewMin, viewMax, distance,
                                               static_cast<int>(textFont.getHeight()));
    *valueStep = steps.step;
    *labelEvery = steps.labelEvery;
    *subStep = steps.subStep;
    *subDivisions = steps.subDivisions;
}
