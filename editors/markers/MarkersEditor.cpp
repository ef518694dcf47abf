/*
 * Connects the markers editor to its data and keeps its derived state in step. Small helpers turn
 * a null record or an absent slot into neutral values, and the code after them builds on that.
 * Construction resolves the column names before measuring the length, because the length call
 * takes the column indexes; later column changes keep the same order. When the data changes,
 * selections that no longer fit are dropped before the repaint.
 */
#include "editors/markers/MarkersEditor.h"

#include <algorithm>

// ---------------------------------------------------------------- record access

MarkersEditor::RecordLock::RecordLock(MarkersEditor& e, void* o)
    : DralRecordLock(e.record, o, e.dataHandle)
{
}

bool MarkersEditor::isVectorMode(void* obj)
{
    return dralRecordIsVector(record, obj, dataHandle);
}

int MarkersEditor::sizeOf(void* obj)
{
    return dralRecordSize(record, obj, dataHandle);
}

double MarkersEditor::timeAt(void* obj, int index)
{
    // A missing slot gives 0.0, which is also a valid time, so callers should check the count
    // first.
    if (record == nullptr || record->get_time_by_index == nullptr)
        return 0.0;
    return record->get_time_by_index(obj, dataHandle, index);
}

void* MarkersEditor::readMarker(void* obj, int index, MarkerValues& v)
{
    // Resetting first means that whatever the record leaves unwritten reads as the MarkerValues
    // defaults, not as values of the marker read before.
    v = MarkerValues();
    if (record == nullptr || record->get_by_index == nullptr)
        return nullptr;
    // Unresolved columns are passed as -1. The label column's index is not part of this call.
    return record->get_by_index(obj, dataHandle, index, &v.time, &v.duration, &v.offset, &v.cue,
                                &v.cue2, &v.label, columnIndexes[durationColumn],
                                columnIndexes[offsetColumn], columnIndexes[cueColumn],
                                columnIndexes[cue2Column]);
}

void* MarkersEditor::firstEvent(void* obj, MarkerValues& v)
{
    v = MarkerValues();
    if (record == nullptr || record->get_first_event == nullptr)
        return nullptr;
    return record->get_first_event(obj, dataHandle, &v.time, &v.duration, &v.offset, &v.cue,
                                   &v.cue2, &v.label);
}

void* MarkersEditor::nextEvent(void* obj, void* event, MarkerValues& v)
{
    // A loop can reuse one v for the whole list, since no label or cue carries over from the
    // previous event.
    v = MarkerValues();
    if (record == nullptr || record->get_next_event == nullptr)
        return nullptr;
    return record->get_next_event(obj, dataHandle, event, &v.time, &v.duration, &v.offset, &v.cue,
                                  &v.cue2, &v.label);
}

void MarkersEditor::eventValues(void* obj, void* event, MarkerValues& v)
{
    // The slot fills time, duration and offset only, so the cues stay at -1.0 and the label stays
    // null.
    v = MarkerValues();
    if (record != nullptr && record->get_event_values != nullptr)
        record->get_event_values(obj, dataHandle, event, &v.time, &v.duration, &v.offset);
}

bool MarkersEditor::vertical()
{
    // Without a container the time axis is horizontal.
    return container != nullptr && container->isVertical();
}

// ---------------------------------------------------------------- life cycle

MarkersEditor::MarkersEditor(void* object, void* handle, _dralGuiInterfaceMarkers* markersRecord,
                             DralContainer* editorContainer, DralEditorListener* editorListener)
    : DralEditor(object, handle, editorListener, editorContainer), record(markersRecord)
{
    const juce::Colour bg =
        container != nullptr ? container->getBackgroundColor() : juce::Colours::white;
    lightEdgeColour = bg.brighter(0.2f);
    darkEdgeColour = bg.darker(0.2f);
    selectionBandColour = contrastColor.brighter(0.7f);
    selectionColour = foregroundColor.withAlpha(0.4f);
    markerFillColour = foregroundColor.withAlpha(0.2f);
    faintFillColour = foregroundColor.withAlpha(0.1f);
    midFillColour = foregroundColor.withAlpha(0.3f);
    if (container != nullptr)
        opacity = container->getOpacity();
    // The order must match the Column enum, whose values index this list, columnNames and
    // columnIndexes alike.
    defaultColumnNames = {"duration", "offset", "cue", "cue2", "label"};
    columnNames = defaultColumnNames;
    // Must run before the length is measured, since get_duration receives the duration and offset
    // indexes found here.
    init_column_indexes(false);
    DralEditor::initOriginalLength(false);
    markersFont = juce::Font(static_cast<float>(fontSize), juce::Font::italic);
    // The base has added the container's current tool as mouse listener.
    interfaceName =
        record != nullptr && record->name != nullptr ? juce::String(record->name) : juce::String();
    viewName = interfaceName;
    if (record != nullptr && record->get_default_config != nullptr)
    {
        // Applied last so that the record's own settings override the defaults set above; a null
        // or empty string changes nothing.
        const char* config = record->get_default_config(dataObject, dataHandle);
        if (config != nullptr && *config != 0)
            setConfigByString(DralUtilities::textFromUTF8(config));
    }
}

// Defined here because destroying the unique_ptr needs the complete MarkersInspector, which the
// header defines only after this class.
MarkersEditor::~MarkersEditor() = default;

MarkersEditor* createMarkersEditor(void* object, void* handle, _dralGuiInterfaceMarkers* record,
                                   DralContainer* container, DralEditorListener* listener)
{
    return new MarkersEditor(object, handle, record, container, listener);
}

void MarkersEditor::replaceObject(void* object, _dral_guiInterface* newRecord)
{
    // The new object and record must be in place before the length and the selection are read
    // again. A null record keeps the current one.
    dataObject = object;
    if (newRecord != nullptr)
        record = static_cast<_dralGuiInterfaceMarkers*>(newRecord);
    DralEditor::initOriginalLength(true);
    // Handles belong to the old object and are all dropped, while indexes that still fit the new
    // one survive.
    dropStaleSelection(true);
    // The table gets the new object too but keeps its own record, which differs from this
    // editor's.
    if (inspector != nullptr)
        if (DralEditor* table = inspector->getTableEditor())
            table->replaceObject(object, table->getInterface());
    objectChanged(DralTypes::change_other);
}

void MarkersEditor::objectChanged(DralTypes::change_type change)
{
    backgroundImageDirty = true;
    // Only a reset measures the length again; other changes keep the known one.
    if (change == DralTypes::change_reset)
        DralEditor::initOriginalLength(true);
    dropStaleSelection(false);
    if (inspector != nullptr)
        inspector->getTableEditor()->objectChanged(change);
    repaint();
}

void MarkersEditor::dropStaleSelection(bool objectReplaced)
{
    RecordLock lock(*this, dataObject);
    const int n = sizeOf(dataObject);
    // With three markers, indexes 0 to 2 stay, and 3 or -1 go.
    auto beyond = [n](int i) { return i < 0 || i >= n; };
    selectedIndexes.removeIf(beyond);
    highlightedIndexes.removeIf(beyond);
    if (objectReplaced || n == 0)
    {
        selectedEvents.clear();
        return;
    }
    // The walk below costs a pass over the whole list, so it is skipped when there are no handles
    // to check.
    if (selectedEvents.isEmpty() || isVectorMode())
        return;
    // Keep the handles the list still holds.
    juce::Array<void*> listed;
    MarkerValues v;
    // The count bounds the walk, so it ends even if the record keeps returning events.
    for (void* e = firstEvent(dataObject, v); e != nullptr && listed.size() < n;
         e = nextEvent(dataObject, e, v))
        listed.add(e);
    selectedEvents.removeIf([&listed](void* e) { return !listed.contains(e); });
}

void MarkersEditor::resized()
{
    // Nothing is laid out again unless the size has changed in a way that matters to the images.
    if (!markImagesForNewSize())
        return;
    const int w = getWidth();
    const int h = getHeight();
    // The inspector takes the lower part: at a height of 300 and a relative size of 0.25 its top
    // is at 225 and its height is 75.
    if (inspector != nullptr && inspector->isVisible())
        inspector->setBounds(0, static_cast<int>((1.0 - inspectorRelativeSize) * h), w,
                             static_cast<int>(inspectorRelativeSize * h));
    setPlaceholder(visible);
}

void MarkersEditor::initOriginalLength(bool lock, void* obj, double* end, double* start)
{
    // The lock is optional because the caller may hold it already or, as in the constructor, ask
    // for none.
    const DralRecordLock guard(lock ? record : nullptr, obj, dataHandle);
    // An absent slot or a duration of zero or less ends up as 1.0, so the end is always positive.
    double d = 0.0;
    if (record != nullptr && record->get_duration != nullptr)
        d = record->get_duration(obj, dataHandle, columnIndexes[durationColumn],
                                 columnIndexes[offsetColumn]);
    *end = d > 0.0 ? d : 1.0;
    double t = 0.0;
    // The check avoids asking an empty object for its first marker. Since markers are in time
    // order, the first has the earliest time: one at -2 moves the start to -2, one at 3 leaves it
    // at 0.
    if (sizeOf(obj) > 0)
    {
        if (isVectorMode(obj))
        {
            t = timeAt(obj, 0);
        }
        else
        {
            MarkerValues v;
            firstEvent(obj, v);
            t = v.time;
        }
    }
    *start = std::min(0.0, t);
}

// ---------------------------------------------------------------- columns and shape

void MarkersEditor::init_column_indexes(bool lock)
{
    // Named columns fall back to -1 when the record cannot look them up.
    int found[columnCount] = {-1, -1, -1, -1, -1};
    if (record != nullptr && record->get_column_indexes != nullptr)
    {
        // Held through a pointer so that an optional lock lasts until the lookup below has
        // returned.
        std::unique_ptr<RecordLock> held;
        if (lock)
            held = std::make_unique<RecordLock>(*this, dataObject);
        // The raw UTF-8 pointers passed below point into these strings, so columnNames must not
        // change during the call.
        const juce::String& d = columnNames[durationColumn];
        const juce::String& o = columnNames[offsetColumn];
        const juce::String& c = columnNames[cueColumn];
        const juce::String& c2 = columnNames[cue2Column];
        const juce::String& l = columnNames[labelColumn];
        record->get_column_indexes(dataObject, dataHandle, d.toRawUTF8(), o.toRawUTF8(),
                                   c.toRawUTF8(), c2.toRawUTF8(), l.toRawUTF8(), &found[0],
                                   &found[1], &found[2], &found[3], &found[4]);
    }
    // A column given by number keeps its index.
    for (int k = 0; k < columnCount; ++k)
        if (columnNames[k] != "-")
            columnIndexes[k] = found[k];
}

void MarkersEditor::setParameterColumnNames(juce::StringArray names, juce::Array<int> indexes)
{
    // An empty list is no request to reset: names and indexes stay as they are.
    if (names.isEmpty())
        return;
    // Names "dur" and "-" with indexes 0 and 3 look up the duration by name and take column 3 as
    // the offset. Both cues are switched off, and the label goes back to its default name.
    for (int k = 0; k < columnCount; ++k)
    {
        if (k < names.size())
        {
            columnNames.set(k, names[k]);
            // Numbers are matched to names by position; a list of numbers that is too short gives
            // column 0.
            if (names[k] == "-")
                columnIndexes[k] = k < indexes.size() ? indexes[k] : 0;
        }
        else if (k == labelColumn)
        {
            columnNames.set(k, defaultColumnNames[k]);
            columnIndexes[k] = -1;
        }
        else
        {
            // The dash keeps the lookup from touching this column, so -1 stays and means no
            // column.
            columnNames.set(k, "-");
            columnIndexes[k] = -1;
        }
    }
    // Resolve first, then measure: the length depends on the new duration and offset columns.
    init_column_indexes(true);
    DralEditor::initOriginalLength(true);
    backgroundImageDirty = true;
}

void MarkersEditor::setParameterColumn(juce::String column, int index, juce::String name)
{
    // The column is addressed by its default name, even after it has been renamed. An unknown one
    // changes no column, but the lookup and measuring below still run.
    const int k = defaultColumnNames.indexOf(column);
    if (k >= 0)
    {
        // A name takes precedence, and the index is then ignored.
        if (name.isNotEmpty())
        {
            columnNames.set(k, name);
        }
        else
        {
            // Without the slot the number of columns is unknown: the index is kept.
            if (record != nullptr && record->get_num_columns != nullptr)
                index = std::min(index, record->get_num_columns(dataObject, dataHandle) - 1);
            // With three columns, an index of 7 has become 2 by now; a negative one passes through
            // as it is.
            columnIndexes[k] = index;
            columnNames.set(k, "-");
        }
    }
    init_column_indexes(true);
    DralEditor::initOriginalLength(true);
    backgroundImageDirty = true;
}

juce::Array<int> MarkersEditor::getParameterColumnIndexes()
{
    juce::Array<int> list;
    for (int k = 0; k < columnCount; ++k)
        list.add(columnIndexes[k]);
    return list;
}

bool MarkersEditor::isParameterColumnNamesDefault()
{
    // Compares names only, so one column given by number is enough to make the set non-default.
    return columnNames == defaultColumnNames;
}

bool MarkersEditor::setShape(juce::String word)
{
    // Any word other than "solid" selects the slight shape.
    const int next = word == "solid" ? 1 : 0;
    const bool changed = next != shape;
    shape = next;
    // Nothing is redrawn here; the result tells the caller whether the shape differs.
    return changed;
}

juce::String MarkersEditor::getConfigAsString()
{
    juce::String s = "interface markers, " + getBasicConfigAsString();
    if (!isParameterColumnNamesDefault())
    {
        // A column given by number is written as its number, so that it reads back.
        juce::StringArray words;
        // A duration named "dur", offset column 3, no cues and the default label give "dur 3 - -
        // label". A column that is switched off keeps its dash.
        for (int k = 0; k < columnCount; ++k)
            words.add(columnNames[k] == "-" && columnIndexes[k] != -1
                          ? juce::String(columnIndexes[k])
                          : columnNames[k]);
        s << ", paramcols " << words.joinIntoString(" ");
    }
    if (lineThickness != 1)
        s << ", thickness " << juce::String(lineThickness);
    if (fontSize != 10)
        s << ", fontsize " << juce::String(fontSize);
    if (fontStyle != juce::Font::plain)
        s << ", fontstyle " << juce::String(static_cast<int>(fontStyle));
    if (shape != 0)
        s << ", shape " << getShape();
    return s;
}

// ---------------------------------------------------------------- font and colours

void MarkersEditor::setFontSize(int size)
{
    // Returning early spares the redraw of the whole editor chain when nothing changes.
    if (size == fontSize)
        return;
    fontSize = size;
    // The font has to follow fontSize, as text widths are measured with it.
    markersFont.setHeight(static_cast<float>(size));
    refreshWalk();
}

void MarkersEditor::setFontStyle(juce::Font::FontStyleFlags style)
{
    if (style == fontStyle)
        return;
    fontStyle = style;
    markersFont.setStyleFlags(style);
    refreshWalk();
}

void MarkersEditor::backgroundColorChanged()
{
    darkEdgeColour = backgroundColor.darker(0.2f);
    // The contrast colour depends on both background and foreground and must be renewed before the
    // band colour derived from it.
    contrastColor = juce::Colour::contrasting(backgroundColor, foregroundColor);
    selectionBandColour = contrastColor.brighter(0.7f);
    lightEdgeColour = backgroundColor.brighter(0.2f);
}

void MarkersEditor::foregroundColorChanged()
{
    contrastColor = juce::Colour::contrasting(backgroundColor, foregroundColor);
    selectionBandColour = contrastColor.brighter(0.7f);
    // These four fills are the foreground at different strengths, so a change of background leaves
    // them alone.
    selectionColour = foregroundColor.withAlpha(0.4f);
    markerFillColour = foregroundColor.withAlpha(0.2f);
    faintFillColour = foregroundColor.withAlpha(0.1f);
    midFillColour = foregroundColor.withAlpha(0.3f);
}

void MarkersEditor::drawInfoBackground(juce::Graphics& g)
{
    const auto clip = g.getClipBounds();
    const int w = clip.getWidth();
    const int h = clip.getHeight();
    // Opacity is an upper limit: at 0.4 an opaque background is drawn at 0.4, while one with alpha
    // 0.2 keeps 0.2.
    g.fillAll(backgroundColor.getFloatAlpha() > opacity ? backgroundColor.withAlpha(opacity)
                                                        : backgroundColor);
    // Whole pixel columns (rows), not lines on their borders that blur over two.
    if (!vertical())
    {
        g.setColour(darkEdgeColour);
        g.drawVerticalLine(w - 1, 0.0f, static_cast<float>(h));
        g.setColour(lightEdgeColour);
        g.drawVerticalLine(w, 0.0f, static_cast<float>(h));
    }
    else
    {
        g.setColour(darkEdgeColour);
        g.drawHorizontalLine(h - 1, 0.0f, static_cast<float>(w));
        g.setColour(lightEdgeColour);
        g.drawHorizontalLine(h, 0.0f, static_cast<float>(w));
    }
}

int MarkersEditor::getMarkerTextWidth(const juce::String& text)
{
    // JUCE font measuring is guarded here for calls from other threads. Off the message thread
    // this waits until that thread gives way, so expect it to block.
    const juce::MessageManagerLock lock;
    return markersFont.getStringWidth(text);
}
